/*
 * Provides one MAVLink channel, allocated per link registry, and the mutex that guards packing on
 * it.
 */
#include "APMReencodeChannel.h"

#include "Comms/LinkRegistry.h"
#include "MAVLink/MAVLinkCodec.h"

#include <QtCore/QPointer>

uint8_t APMReencodeChannel::channel()
{
    static QMutex allocationMutex;
    static QPointer<LinkRegistry> owner;
    static uint8_t channel = noChannel;

    QMutexLocker locker(&allocationMutex);
    LinkRegistry *registry = LinkRegistry::instance();
    if (!registry) {
        return noChannel;
    }
    // The QPointer turns null when its registry is destroyed, so a new registry at the same
    // address still gets a fresh allocation.
    if (owner != registry) {
        channel = registry->allocateMavlinkChannel();
        owner = registry;
        if (channel != noChannel) {
            mavlink_set_proto_version(channel, 2);
        }
    }
    return channel;
}

QMutex &APMReencodeChannel::mutex()
{
    static QMutex reencodeMutex;
    return reencodeMutex;
}
