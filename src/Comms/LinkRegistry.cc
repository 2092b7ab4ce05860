/*
 * Publishes the one current registry through an atomic pointer, hands out MAVLink channels from a
 * bit mask, and looks links up in the shared list. The look-ups hold the mutex and return shared
 * pointers, so a link that was found stays alive for the caller after the lock is gone.
 */
#include "LinkRegistry.h"

#include "Comms/LinkConfiguration.h"
#include "Comms/LinkInterface.h"
#include "MAVLink/MAVLinkCodec.h"

#include <atomic>

namespace LinkRegistryInstance {
std::atomic<LinkRegistry *> current{nullptr};
}

LinkRegistry::LinkRegistry(QObject *parent) : QObject(parent)
{
    LinkRegistryInstance::current.store(this);
}

LinkRegistry::~LinkRegistry()
{
    // The exchange clears the pointer only while it still names this object; a registry built
    // later stays published.
    LinkRegistry *self = this;
    LinkRegistryInstance::current.compare_exchange_strong(self, nullptr);
}

LinkRegistry *LinkRegistry::instance()
{
    return LinkRegistryInstance::current.load();
}

uint8_t LinkRegistry::allocateMavlinkChannel()
{
    for (uint8_t channel = 0; channel < MAVLINK_COMM_NUM_BUFFERS; ++channel) {
        // With the starting mask of 1 the first call skips channel 0, returns 1 and leaves the
        // mask at 3.
        if (_usedChannelMask & (1u << channel)) {
            continue;
        }
        // An earlier link may have left a half-parsed frame on this channel.
        mavlink_reset_channel_status(channel);
        // Every channel starts out sending MAVLink 1; a link switches its own to MAVLink 2.
        mavlink_set_proto_version(channel, 1);
        _usedChannelMask |= 1u << channel;
        qCDebug(LinkManagerLog) << "allocateMavlinkChannel" << channel;
        return channel;
    }
    qCWarning(LinkManagerLog) << "allocateMavlinkChannel: all channels reserved!";
    return 255;
}

void LinkRegistry::freeMavlinkChannel(uint8_t channel)
{
    qCDebug(LinkManagerLog) << "freeMavlinkChannel" << channel;
    // The 255 of a failed allocation does not pass this test, so handing it back changes nothing.
    if (channel < MAVLINK_COMM_NUM_BUFFERS) {
        _usedChannelMask &= ~(1u << channel);
    }
}

SharedLinkInterfacePtr LinkRegistry::sharedLinkInterfacePointerForLink(const LinkInterface *link) const
{
    {
        QMutexLocker locker(&_linksMutex);
        for (const SharedLinkInterfacePtr &shared : _links) {
            // Only addresses are compared, so a link that is already destroyed is simply not
            // found.
            if (shared.get() == link) {
                return shared;
            }
        }
    }
    qCDebug(LinkManagerLog) << "link not in list (likely disconnected)";
    return nullptr;
}

QList<SharedLinkInterfacePtr> LinkRegistry::links() const
{
    QMutexLocker locker(&_linksMutex);
    return _links;
}

SharedLinkInterfacePtr LinkRegistry::udpLinkNamed(const QString &name) const
{
    QMutexLocker locker(&_linksMutex);
    for (const SharedLinkInterfacePtr &link : _links) {
        const SharedLinkConfigurationPtr config = link->linkConfiguration();
        if (config && config->linkType() == LinkConfiguration::TypeUdp && config->name() == name) {
            return link;
        }
    }
    return nullptr;
}

void LinkRegistry::_setMavlinkSupportForwardingEnabled(bool enabled)
{
    _mavlinkSupportForwardingEnabled = enabled;
    emit mavlinkSupportForwardingEnabledChanged();
}
