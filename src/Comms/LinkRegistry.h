#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QObject>

#include <memory>

class LinkInterface;
using SharedLinkInterfacePtr = std::shared_ptr<LinkInterface>;

// "Comms.LinkManager", defined with the link manager.
OBK_DECLARE_LOGGING_CATEGORY(LinkManagerLog)

// The core of the link manager that links, the receive path and the signing-key store rely
// on: the list of live links with the mutex that guards it, the look-ups on that list, the
// mask of MAVLink channels in use with their allocation, and whether the support forwarding
// link exists. LinkManager derives from it; instance() is the link manager once it exists.
class LinkRegistry : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool mavlinkSupportForwardingEnabled READ mavlinkSupportForwardingEnabled NOTIFY mavlinkSupportForwardingEnabledChanged)

public:
    explicit LinkRegistry(QObject *parent = nullptr);
    ~LinkRegistry() override;

    // The registry of the running program (the link manager), null when none exists.
    static LinkRegistry *instance();

    // The lowest free channel (1 to 15: channel 0 is kept for the replay scanner), set to idle
    // and to send MAVLink 1 until its link says otherwise; 255 when all are taken.
    uint8_t allocateMavlinkChannel();
    void freeMavlinkChannel(uint8_t channel);

    SharedLinkInterfacePtr sharedLinkInterfacePointerForLink(const LinkInterface *link) const;
    QList<SharedLinkInterfacePtr> links() const;

    // The first live UDP link with exactly this configuration name, for forwarding.
    SharedLinkInterfacePtr udpLinkNamed(const QString &name) const;

    bool mavlinkSupportForwardingEnabled() const { return _mavlinkSupportForwardingEnabled; }

signals:
    void mavlinkSupportForwardingEnabledChanged();

protected:
    void _setMavlinkSupportForwardingEnabled(bool enabled);

    bool _mavlinkSupportForwardingEnabled = false;
    uint32_t _usedChannelMask = 1; // bit 0 set: channel 0 is never handed out
    mutable QMutex _linksMutex;
    QList<SharedLinkInterfacePtr> _links;
};
