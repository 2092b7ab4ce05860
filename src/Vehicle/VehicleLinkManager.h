#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

#include "MAVLink/MAVLinkCodec.h"

class LinkInterface;
class OBKTimer;
class Vehicle;

using SharedLinkInterfacePtr = std::shared_ptr<LinkInterface>;
using WeakLinkInterfacePtr = std::weak_ptr<LinkInterface>;

// The links one vehicle is heard on: which one it sends on, which have gone silent, and
// what the operator hears about it. A vehicle with no link left is reported with
// allLinksRemoved so that the vehicle manager can let it go.
class VehicleLinkManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString primaryLinkName READ primaryLinkName WRITE setPrimaryLinkByName NOTIFY primaryLinkChanged)
    Q_PROPERTY(QStringList linkNames READ linkNames NOTIFY linkNamesChanged)
    Q_PROPERTY(QStringList linkStatuses READ linkStatuses NOTIFY linkStatusesChanged)
    Q_PROPERTY(bool communicationLost READ communicationLost NOTIFY communicationLostChanged)
    Q_PROPERTY(bool communicationLostEnabled READ communicationLostEnabled WRITE setCommunicationLostEnabled NOTIFY
                   communicationLostEnabledChanged)
    Q_PROPERTY(bool autoDisconnect READ autoDisconnect WRITE setAutoDisconnect NOTIFY autoDisconnectChanged)

public:
    // A link is lost after this much silence, seen at the next check.
    static constexpr qint64 kHeartbeatMaxElapsedMsecs = 3500;
    static constexpr int kCommLostCheckMsecs = 1000;

    // Speaks one announcement; lower case by then.
    using Speaker = std::function<void(const QString &text)>;

    // `link` is the first link the vehicle is heard on; null for the offline-editing vehicle.
    VehicleLinkManager(Vehicle *vehicle, LinkInterface *link);
    ~VehicleLinkManager() override;

    // The vehicle's dispatcher calls this first for every message the vehicle accepts.
    void messageFromLink(LinkInterface *link, const mavlink_message_t &message);

    // Empty when the primary link is gone.
    SharedLinkInterfacePtr primaryLink() const { return _primaryLink.lock(); }
    // Index of the link's entry, -1 when the vehicle does not use it.
    int _linkEntryIndex(const LinkInterface *link) const;
    bool containsLink(const LinkInterface *link) const { return _linkEntryIndex(link) != -1; }
    // Every link the vehicle is heard on, primary or not.
    QList<SharedLinkInterfacePtr> links() const;
    // "Vehicle <id> " in front of what is spoken while more than one vehicle exists, else empty.
    QString speechVehiclePrefix() const;

    // Drops every link of the vehicle; the vehicle is then removed.
    void closeAllLinks();
    void closeVehicle() { closeAllLinks(); }

    QString primaryLinkName() const;
    // Every link configured under this name becomes primary in turn.
    void setPrimaryLinkByName(const QString &name);
    QStringList linkNames() const;
    QStringList linkStatuses() const;
    bool communicationLost() const { return _communicationLost; }
    bool communicationLostEnabled() const { return _communicationLostEnabled; }
    void setCommunicationLostEnabled(bool enabled);
    bool autoDisconnect() const { return _autoDisconnect; }
    void setAutoDisconnect(bool autoDisconnect);

    // Announcements go to the application's audio output unless a test listens instead.
    void setSpeaker(Speaker speaker);

signals:
    void primaryLinkChanged();
    void allLinksRemoved(Vehicle *vehicle);
    void communicationLostChanged(bool communicationLost);
    void communicationLostEnabledChanged(bool communicationLostEnabled);
    void linkNamesChanged();
    void linkStatusesChanged();
    void autoDisconnectChanged(bool autoDisconnect);

private slots:
    void _commLostCheck();

private:
    struct LinkEntry
    {
        SharedLinkInterfacePtr link;
        bool commLost = false;
        // Clock reading of the last message on the link; -1 while not timed (high latency).
        qint64 lastMessageMsecs = -1;
    };

    void _addLink(LinkInterface *link);
    void _removeLink(LinkInterface *link);
    void _linkDisconnected();
    bool _choosePrimaryLink();
    SharedLinkInterfacePtr _preferredLink() const;
    void _sendHighLatencyControl(bool start);
    void _say(const QString &text) const;
    QString _linkRole(const LinkInterface *link) const;
    static bool _isHighLatency(const LinkInterface *link);
    static QString _linkName(const LinkInterface *link);

    Vehicle *_vehicle = nullptr;
    OBKTimer *_commLostCheckTimer = nullptr;
    QList<LinkEntry> _links;
    WeakLinkInterfacePtr _primaryLink;
    bool _communicationLost = false;
    bool _communicationLostEnabled = true;
    bool _autoDisconnect = false;
    bool _allLinksRemovedSent = false;
    Speaker _speaker;
};
