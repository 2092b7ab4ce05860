#pragma once

#include "MAVLink/MAVLinkCodec.h"

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QString>

#include <array>

class QReadWriteLock;

// The signing state of one MAVLink channel: the record and stream table the codec signs and
// verifies with while a key is installed, guarded by the channel's read-write lock, which is
// the codec's signing lock of that channel.
struct SigningChannel {
    explicit SigningChannel(mavlink_channel_t channel)
        : channel(channel), lock(mavlink_get_channel_signing_lock(channel))
    {
    }

    struct DetectionInfo {
        QString keyName;
        bool backoffRunning = false;
        bool pendingVerification = false;
    };

    // Installs `key` (32 bytes or more) or, with an empty key, removes signing. A stored
    // timestamp is resumed a minute later so that no frame of an earlier run is repeated.
    bool init(QByteArrayView key, mavlink_accept_unsigned_t callback, uint64_t initialTimestamp,
              const QString &name, bool signOutgoing);
    bool setAcceptUnsignedCallback(mavlink_accept_unsigned_t callback);
    DetectionInfo detectionInfo() const;
    // Starts or expires the pause after a key detection that matched nothing.
    void setDetectionBackoff(qint64 msecs);

    // The 6-byte signature `message` should carry under `key` (the first 6 bytes of the digest).
    static std::array<uint8_t, 6> computeSignature(const uint8_t key[32], const mavlink_message_t &message);
    // The operator's text for the last signed frame a channel examined; empty when none.
    static QString statusText(mavlink_channel_t channel);

    // The frame re-encoded without signing, for the telemetry log and forwarding: a MAVLink 2
    // frame loses its signed flag and signature, its trailing zero payload bytes are dropped
    // and its CRC is recomputed; a MAVLink 1 frame is packed unchanged.
    static QByteArray unsignedFrameBytes(const mavlink_message_t &message);

    // Milliseconds since 2015-01-01 00:00 UTC in 10-microsecond units, on the program's clock.
    static uint64_t currentTimestamp();

    // While established only radio status may arrive unsigned (radios cannot sign); while a
    // change is pending the vehicle's heartbeat and status texts may still be unsigned.
    static bool acceptUnsignedWhenSigning(const mavlink_status_t *status, uint32_t msgid);
    static bool acceptUnsignedWhilePending(const mavlink_status_t *status, uint32_t msgid);

    static constexpr uint64_t resumeMarginUnits = 6000000; // 60 s

    mavlink_channel_t channel;
    QReadWriteLock *lock;
    mavlink_signing_t record{};
    mavlink_signing_streams_t streams{};
    QString keyName;
    bool active = false;
    bool pendingVerification = false;
    // Monotonic milliseconds (program clock) until which detection is not tried.
    qint64 detectionBackoffUntil = 0;
    int lastStatusSeen = 0;
};
