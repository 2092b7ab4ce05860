#pragma once

#include "MAVLink/MAVLinkCodec.h"
#include "mavlink_enums.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>

// MAVLink frames for the link and receive-path tests, built with a status record of their
// own, so that the sequence number, the framing and the signature are the test's choice and
// no channel of the program is touched.
namespace CommsTestFrames {

struct Options {
    uint8_t seq = 0;
    uint8_t sysid = 1;
    uint8_t compid = 1;
    int version = 2;
    QByteArray signingKey; // 32 bytes: the frame is signed
};

QByteArray frame(uint32_t msgid, const void *payload, size_t size, const Options &options = {});
QByteArray heartbeat(const Options &options = {}, uint8_t baseMode = 0, uint8_t autopilot = MAV_AUTOPILOT_PX4,
                     uint8_t type = MAV_TYPE_QUADROTOR);
QByteArray setupSigning(const Options &options = {});

// The frames of a telemetry log: every record is an 8-byte time stamp and one frame.
struct LogRecord {
    quint64 timestampUs = 0;
    mavlink_message_t message{};
};
// Empty when the bytes are not a sequence of whole records of good frames.
QList<LogRecord> parseTelemetryLog(const QByteArray &bytes);

} // namespace CommsTestFrames
