#pragma once

#include "GPS/RTCM/RTCMFrameParser.h"

#include <QtCore/QByteArray>

// Well-formed RTCM 3 frames for the tests: the message number in the first 12 payload bits,
// the rest of the payload a counting pattern, and the right CRC-24Q.
namespace RTCMTestFrames {

inline QByteArray frame(int messageId, int payloadLength)
{
    QByteArray bytes;
    bytes.append(char(0xD3));
    bytes.append(char((payloadLength >> 8) & 0x03));
    bytes.append(char(payloadLength & 0xFF));
    for (int i = 0; i < payloadLength; ++i) {
        char c = char(i * 7 + 1);
        if (i == 0) {
            c = char(messageId >> 4);
        } else if (i == 1) {
            c = char(((messageId & 0x0F) << 4) | 0x03);
        }
        bytes.append(c);
    }
    const uint32_t crc = RTCMFrameParser::crc24q(reinterpret_cast<const uint8_t *>(bytes.constData()),
                                                 int(bytes.size()));
    bytes.append(char(crc >> 16));
    bytes.append(char(crc >> 8));
    bytes.append(char(crc));
    return bytes;
}

// The same frame with one payload bit flipped: its CRC no longer holds.
inline QByteArray corrupted(QByteArray frame)
{
    frame[4] = char(frame[4] ^ 0x10);
    return frame;
}

} // namespace RTCMTestFrames
