/*
 * Builds serialized MAVLink frames from a raw payload and splits a telemetry log back into time
 * stamps and messages. The heartbeat and signing setup builders fill a payload struct and pass it
 * to the general builder, which takes lengths and the checksum seed from the MAVLink message
 * table. Building uses local status records, while parsing uses the shared parser state of channel
 * 0, so two logs must not be parsed at the same time.
 */
#include "CommsTestFrames.h"

#include "MAVLink/Signing/SigningChannel.h"
#include "mavlink_msg_heartbeat.h"
#include "mavlink_msg_setup_signing.h"

#include <QtCore/QtEndian>

QByteArray CommsTestFrames::frame(uint32_t msgid, const void *payload, size_t size, const Options &options)
{
    const mavlink_msg_entry_t *entry = mavlink_get_msg_entry(msgid);
    // The id must be in the message table, and the payload may be shorter than the maximum: the
    // zeroed message supplies the remaining bytes.
    Q_ASSERT(entry && size <= entry->max_msg_len);
    mavlink_message_t message{};
    message.msgid = msgid;
    memcpy(_MAV_PAYLOAD_NON_CONST(&message), payload, size);

    mavlink_status_t status{};
    // The sequence number advances only in this local record, so two calls with the same options
    // carry the same number.
    status.current_tx_seq = options.seq;
    if (options.version == 1) {
        status.flags = MAVLINK_STATUS_FLAG_OUT_MAVLINK1;
    }
    mavlink_signing_t signing{};
    // A key of another length leaves the frame unsigned. Version 1 framing has no signature, so a
    // key has no effect there.
    if (options.signingKey.size() == 32) {
        signing.flags = MAVLINK_SIGNING_FLAG_SIGN_OUTGOING;
        signing.link_id = 3;
        signing.timestamp = SigningChannel::currentTimestamp();
        memcpy(signing.secret_key, options.signingKey.constData(), 32);
        status.signing = &signing;
    }
    (void) mavlink_finalize_message_buffer(&message, options.sysid, options.compid, &status, entry->min_msg_len,
                                           entry->max_msg_len, entry->crc_extra);
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    return QByteArray(reinterpret_cast<const char *>(buffer), mavlink_msg_to_send_buffer(buffer, &message));
}

QByteArray CommsTestFrames::heartbeat(const Options &options, uint8_t baseMode, uint8_t autopilot, uint8_t type)
{
    mavlink_heartbeat_t heartbeat{};
    heartbeat.type = type;
    heartbeat.autopilot = autopilot;
    heartbeat.base_mode = baseMode;
    heartbeat.system_status = MAV_STATE_STANDBY;
    heartbeat.mavlink_version = 3;
    return frame(MAVLINK_MSG_ID_HEARTBEAT, &heartbeat, sizeof(heartbeat), options);
}

QByteArray CommsTestFrames::setupSigning(const Options &options)
{
    mavlink_setup_signing_t setup{};
    setup.initial_timestamp = SigningChannel::currentTimestamp();
    setup.target_system = 1;
    setup.target_component = 1;
    // Gives a recognisable key running from 0xA0 to 0xBF, since 0xA0 + 31 is 0xBF.
    for (uint8_t i = 0; i < 32; ++i) {
        setup.secret_key[i] = uint8_t(0xA0 + i);
    }
    return frame(MAVLINK_MSG_ID_SETUP_SIGNING, &setup, sizeof(setup), options);
}

QList<CommsTestFrames::LogRecord> CommsTestFrames::parseTelemetryLog(const QByteArray &bytes)
{
    // Channel 0 is never a link's: the log is read there, as the replay scanner does.
    mavlink_reset_channel_status(MAVLINK_COMM_0);
    QList<LogRecord> records;
    qsizetype offset = 0;
    while (offset < bytes.size()) {
        // A record needs its 8-byte stamp and at least one frame byte, so 8 or fewer bytes left
        // over reject the whole log.
        if (bytes.size() - offset < qsizetype(sizeof(quint64)) + 1) {
            return {};
        }
        LogRecord record;
        record.timestampUs = qFromBigEndian<quint64>(bytes.constData() + offset);
        offset += sizeof(quint64);
        bool complete = false;
        while (offset < bytes.size() && !complete) {
            mavlink_status_t status{};
            // Feeding one byte at a time leaves the offset just past the frame's last byte, which
            // is where the next stamp begins.
            const uint8_t result = mavlink_parse_char(MAVLINK_COMM_0, uint8_t(bytes.at(offset++)), &record.message, &status);
            complete = result == MAVLINK_FRAMING_OK;
        }
        if (!complete) {
            return {};
        }
        records.append(record);
    }
    return records;
}
