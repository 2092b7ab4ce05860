/*
 * Keeps the signing key of one MAVLink channel and lends it to the codec. init fills the record
 * and stream table and gives the codec pointers to them, so the codec then works on this struct's
 * own members, and the non-static methods take the channel's lock before touching them. The two
 * accept callbacks are what the codec is given to decide whether an unsigned frame may pass.
 * Signature calculation and re-encoding of frames need no channel state and work from the message
 * alone.
 */
#include "SigningChannel.h"

#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Time/OBKClock.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDateTime>
#include <QtCore/QReadLocker>
#include <QtCore/QWriteLocker>

#include <algorithm>

OBK_LOGGING_CATEGORY(SigningChannelLog, "MAVLink.SigningChannel")

namespace {
constexpr uint32_t channelHeartbeatId = 0;
constexpr uint32_t channelRadioStatusId = 109;
constexpr uint32_t channelStatusTextId = 253;
constexpr int channelKeyLength = 32;
} // namespace

// The checks come before the first write, so a false return leaves an earlier key installed and
// working. Neither outcome touches pendingVerification or the detection pause; their owners reset
// them separately.
bool SigningChannel::init(QByteArrayView key, mavlink_accept_unsigned_t callback, uint64_t initialTimestamp,
                          const QString &name, bool signOutgoing)
{
    QWriteLocker locker(lock);
    if (!key.isEmpty() && !callback) {
        qCWarning(SigningChannelLog) << "[ch" << channel << "] callback must be specified when enabling";
        return false;
    }
    mavlink_status_t *status = mavlink_get_channel_status(channel);
    if (!status) {
        qCWarning(SigningChannelLog) << "[ch" << channel << "] invalid channel (no MAVLink status)";
        return false;
    }
    if (key.isEmpty()) {
        // The codec lets go of the record and stream table first, then the key bytes are wiped.
        mavlink_set_channel_signing(channel, nullptr, nullptr);
        memset(record.secret_key, 0, sizeof(record.secret_key));
        record.accept_unsigned_callback = nullptr;
        record.flags = 0;
        streams = {};
        keyName.clear();
        active = false;
        return true;
    }
    if (key.size() < channelKeyLength) {
        qCWarning(SigningChannelLog) << "[ch" << channel << "] key too short:" << key.size() << "bytes (need"
                                     << channelKeyLength << ")";
        return false;
    }
    // The stream table holds the last timestamp seen from each sender, so a newly installed key
    // starts without that history.
    streams = {};
    record.link_id = uint8_t(channel);
    record.flags = signOutgoing ? MAVLINK_SIGNING_FLAG_SIGN_OUTGOING : 0;
    record.accept_unsigned_callback = callback;
    memcpy(record.secret_key, key.data(), channelKeyLength);
    // Timestamps under one key must not go back, even if the clock did. With a stored 1000000 the
    // floor is 7000000; a clock reading of 5000000 gives 7000000, and one of 9000000 gives
    // 9000000.
    record.timestamp = std::max(currentTimestamp(), initialTimestamp + resumeMarginUnits);
    keyName = name;
    mavlink_set_channel_signing(channel, &record, &streams);
    active = true;
    return true;
}

bool SigningChannel::setAcceptUnsignedCallback(mavlink_accept_unsigned_t callback)
{
    QWriteLocker locker(lock);
    if (!active) {
        return false;
    }
    record.accept_unsigned_callback = callback;
    return true;
}

SigningChannel::DetectionInfo SigningChannel::detectionInfo() const
{
    QReadLocker locker(lock);
    return {keyName, OBKClock::nowMsecs() < detectionBackoffUntil, pendingVerification};
}

void SigningChannel::setDetectionBackoff(qint64 msecs)
{
    QWriteLocker locker(lock);
    // With the clock at 10000 and a pause of 3000, detection is held off until 13000 and is
    // allowed again at exactly that value. Zero or less ends the pause at once.
    detectionBackoffUntil = msecs > 0 ? OBKClock::nowMsecs() + msecs : 0;
}

// The digest runs over key, header from the magic byte, payload, CRC, then link id and timestamp
// (the first 7 signature bytes). The caller must have filled all of these, the CRC in ck included,
// before calling.
std::array<uint8_t, 6> SigningChannel::computeSignature(const uint8_t key[32], const mavlink_message_t &message)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(key, channelKeyLength));
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(&message) + offsetof(mavlink_message_t, magic),
                                MAVLINK_NUM_HEADER_BYTES));
    hash.addData(QByteArrayView(_MAV_PAYLOAD(&message), message.len));
    hash.addData(QByteArrayView(message.ck, 2));
    hash.addData(QByteArrayView(message.signature, 7));
    std::array<uint8_t, 6> signature{};
    memcpy(signature.data(), hash.resultView().constData(), signature.size());
    return signature;
}

QString SigningChannel::statusText(mavlink_channel_t channel)
{
    const mavlink_status_t *status = mavlink_get_channel_status(channel);
    if (!status) {
        return QString();
    }
    QReadLocker locker(mavlink_get_channel_signing_lock(channel));
    if (!status->signing) {
        return QString();
    }
    switch (status->signing->last_status) {
    case MAVLINK_SIGNING_STATUS_OK:
        return QCoreApplication::translate("SigningChannel", "OK");
    case MAVLINK_SIGNING_STATUS_BAD_SIGNATURE:
        return QCoreApplication::translate("SigningChannel", "Bad Signature");
    case MAVLINK_SIGNING_STATUS_NO_STREAMS:
        return QCoreApplication::translate("SigningChannel", "No Streams");
    case MAVLINK_SIGNING_STATUS_TOO_MANY_STREAMS:
        return QCoreApplication::translate("SigningChannel", "Too Many Streams");
    case MAVLINK_SIGNING_STATUS_OLD_TIMESTAMP:
        return QCoreApplication::translate("SigningChannel", "Stale Timestamp");
    case MAVLINK_SIGNING_STATUS_REPLAY:
        return QCoreApplication::translate("SigningChannel", "Replay Detected");
    default:
        return QString();
    }
}

QByteArray SigningChannel::unsignedFrameBytes(const mavlink_message_t &message)
{
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    if (message.magic == MAVLINK_STX_MAVLINK1) {
        return QByteArray(reinterpret_cast<const char *>(buffer), mavlink_msg_to_send_buffer(buffer, &message));
    }

    mavlink_message_t copy = message;
    copy.incompat_flags &= static_cast<uint8_t>(~MAVLINK_IFLAG_SIGNED);
    const char *payload = _MAV_PAYLOAD(&copy);
    // Trimming has to precede the CRC, which covers both the length byte and the payload. A
    // payload of 7 0 3 0 0 shrinks from 5 bytes to 3, while one of zeros only keeps a single byte.
    while (copy.len > 1 && payload[copy.len - 1] == 0) {
        copy.len--;
    }
    const uint8_t header[MAVLINK_CORE_HEADER_LEN] = {
        copy.len, copy.incompat_flags, copy.compat_flags, copy.seq, copy.sysid, copy.compid,
        static_cast<uint8_t>(copy.msgid & 0xFF), static_cast<uint8_t>((copy.msgid >> 8) & 0xFF),
        static_cast<uint8_t>((copy.msgid >> 16) & 0xFF)};
    uint16_t checksum = X25_INIT_CRC;
    crc_accumulate_buffer(&checksum, reinterpret_cast<const char *>(header), sizeof(header));
    crc_accumulate_buffer(&checksum, payload, copy.len);
    const mavlink_msg_entry_t *entry = mavlink_get_msg_entry(copy.msgid);
    // The per-message seed ends the CRC; an id without an entry in the codec's table is given 0.
    crc_accumulate(entry ? entry->crc_extra : 0, &checksum);
    copy.checksum = checksum;
    return QByteArray(reinterpret_cast<const char *>(buffer), mavlink_msg_to_send_buffer(buffer, &copy));
}

uint64_t SigningChannel::currentTimestamp()
{
    static const qint64 epoch2015 = QDateTime(QDate(2015, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    // One second after the epoch is 1000 ms, which becomes 100000 units.
    return uint64_t(OBKClock::nowUtc().toMSecsSinceEpoch() - epoch2015) * 100;
}

bool SigningChannel::acceptUnsignedWhenSigning(const mavlink_status_t *, uint32_t msgid)
{
    return msgid == channelRadioStatusId;
}

bool SigningChannel::acceptUnsignedWhilePending(const mavlink_status_t *, uint32_t msgid)
{
    return msgid == channelHeartbeatId || msgid == channelRadioStatusId || msgid == channelStatusTextId;
}
