#pragma once

#include "MAVLink/MAVLinkCodec.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

class QReadWriteLock;

// The signing state of one MAVLink channel: the record and stream table the codec signs and
// verifies with while a key is installed, guarded by the channel's read-write lock, which is
// the codec's signing lock of that channel.
struct SigningChannel {
    explicit SigningChannel(mavlink_channel_t channel)
        : channel(channel), lock(mavlink_get_channel_signing_lock(channel))
    {
    }

    mavlink_channel_t channel;
    QReadWriteLock *lock;
    mavlink_signing_t record{};
    mavlink_signing_streams_t streams{};
    QString keyName;
    bool active = false;

    // The frame re-encoded without signing, for the telemetry log and forwarding: a MAVLink 2
    // frame loses its signed flag and signature, its trailing zero payload bytes are dropped
    // and its CRC is recomputed; a MAVLink 1 frame is packed unchanged.
    static QByteArray unsignedFrameBytes(const mavlink_message_t &message);

    // Milliseconds since 2015-01-01 00:00 UTC in 10-microsecond units.
    static uint64_t currentTimestamp();
};
