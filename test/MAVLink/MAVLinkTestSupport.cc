/*
 * Turns finalised messages into wire bytes, feeds bytes through a channel's buffer parser and
 * resets a channel for a fresh start.
 */
#include "MAVLinkTestSupport.h"

QByteArray MAVLinkTestSupport::frameBytes(const mavlink_message_t &msg)
{
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    const uint16_t length = mavlink_msg_to_send_buffer(buffer, &msg);
    // The byte array copies the stack buffer, cut to the length actually written.
    return QByteArray(reinterpret_cast<const char *>(buffer), length);
}

// Parser state stays in the channel between calls, so a frame cut off at the end of the bytes can
// complete in the next call.
QList<mavlink_message_t> MAVLinkTestSupport::parseBuffer(uint8_t chan, const QByteArray &bytes, int *badFrames)
{
    QList<mavlink_message_t> messages;
    int bad = 0;
    mavlink_parse_buffer(chan, reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()),
                         [&](uint8_t result, const mavlink_message_t &msg) {
                             if (result == MAVLINK_FRAMING_OK) {
                                 messages.append(msg);
                             } else {
                                 ++bad;
                             }
                         });
    // Overwrites the caller's count instead of adding to it.
    if (badFrames) {
        *badFrames = bad;
    }
    return messages;
}

void MAVLinkTestSupport::resetChannel(uint8_t chan)
{
    mavlink_set_channel_signing(chan, nullptr, nullptr);
    memset(mavlink_get_channel_status(chan), 0, sizeof(mavlink_status_t));
    memset(mavlink_get_channel_buffer(chan), 0, sizeof(mavlink_message_t));
}
