#include "SigningChannel.h"

#include <QtCore/QDateTime>

QByteArray SigningChannel::unsignedFrameBytes(const mavlink_message_t &message)
{
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    if (message.magic == MAVLINK_STX_MAVLINK1) {
        return QByteArray(reinterpret_cast<const char *>(buffer), mavlink_msg_to_send_buffer(buffer, &message));
    }

    mavlink_message_t copy = message;
    copy.incompat_flags &= static_cast<uint8_t>(~MAVLINK_IFLAG_SIGNED);
    const char *payload = _MAV_PAYLOAD(&copy);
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
    crc_accumulate(entry ? entry->crc_extra : 0, &checksum);
    copy.checksum = checksum;
    return QByteArray(reinterpret_cast<const char *>(buffer), mavlink_msg_to_send_buffer(buffer, &copy));
}

uint64_t SigningChannel::currentTimestamp()
{
    static const qint64 epoch2015 = QDateTime(QDate(2015, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    return uint64_t(QDateTime::currentMSecsSinceEpoch() - epoch2015) * 100;
}
