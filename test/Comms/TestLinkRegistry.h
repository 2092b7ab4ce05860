/*
 * Lets tests put links into the inherited list and take them out directly, under the mutex that
 * guards it, and exposes the channel mask and the support forwarding switch.
 */
#pragma once

#include "common/TestLink.h"

#include "Comms/LinkRegistry.h"

// The registry with its link list open to the tests.
class TestLinkRegistry : public LinkRegistry
{
    Q_OBJECT

public:
    void addLink(const SharedLinkInterfacePtr &link)
    {
        QMutexLocker locker(&_linksMutex);
        _links.append(link);
    }
    void removeLink(const SharedLinkInterfacePtr &link)
    {
        QMutexLocker locker(&_linksMutex);
        _links.removeAll(link);
    }
    uint32_t usedChannelMask() const { return _usedChannelMask; }
    void enableSupportForwarding() { _setMavlinkSupportForwardingEnabled(true); }
};
