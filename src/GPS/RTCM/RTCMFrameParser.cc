/*
 * Cuts RTCM 3 frames out of a byte stream with a state machine that takes one byte at a time.
 * addByte() reports a full frame, validateCrc() and messageId() then read it from the shared
 * buffers, and reset() must follow before the next byte. extractValidFrames() runs that cycle over
 * a whole block.
 */
#include "RTCMFrameParser.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(RTCMFrameParserLog, "GPS.RTCMFrameParser")

namespace {

// CRC-24Q table for polynomial 0x1864CFB, most significant bit first.
constexpr std::array<uint32_t, 256> makeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i << 16;
        for (int bit = 0; bit < 8; ++bit) {
            // Bit 24 is the bit just shifted out. The polynomial has that bit set too, so the XOR
            // clears it: entry 1 reaches 0x1000000 on the last shift and becomes 0x864CFB.
            crc <<= 1;
            if (crc & 0x1000000u) {
                crc ^= 0x1864CFBu;
            }
        }
        table[i] = crc & 0xFFFFFFu;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = makeCrcTable();

} // namespace

uint32_t RTCMFrameParser::crc24q(const uint8_t *data, int size)
{
    uint32_t crc = 0;
    for (int i = 0; i < size; ++i) {
        // The old top byte has been used in the index, and the mask drops it after the shift to
        // keep 24 bits.
        crc = ((crc << 8) ^ kCrcTable[((crc >> 16) ^ data[i]) & 0xFFu]) & 0xFFFFFFu;
    }
    return crc;
}

bool RTCMFrameParser::addByte(uint8_t byte)
{
    switch (_state) {
    case WaitingForPreamble:
        if (byte != kPreamble) {
            return false;
        }
        _buffer[0] = byte;
        _position = 1;
        _lengthCount = 0;
        _state = ReadingLength;
        return false;
    case ReadingLength:
        _lengthBytes[_lengthCount++] = byte;
        _buffer[_position++] = byte;
        if (_lengthCount == 2) {
            // The length has 10 bits, and the upper six bits of the first byte are ignored: 0x01
            // 0x2C gives 300.
            _payloadLength = uint16_t(((_lengthBytes[0] & 0x03) << 8) | _lengthBytes[1]);
            if (_payloadLength == 0) {
                reset();
                return false;
            }
            _state = ReadingPayload;
        }
        return false;
    case ReadingPayload:
        if (_position >= kBufferSize) {
            reset();
            return addByte(byte);
        }
        _buffer[_position++] = byte;
        // The longest payload, 1023 bytes, ends at position 1026, which exactly fills the buffer.
        if (_position == _payloadLength + kHeaderSize) {
            _crcCount = 0;
            _state = ReadingCrc;
        }
        return false;
    case ReadingCrc:
        _crc[_crcCount++] = byte;
        // _crc is now full, so another byte without reset() would be written past its end.
        return _crcCount == kCrcSize;
    }
    return false;
}

bool RTCMFrameParser::validateCrc() const
{
    if (_payloadLength == 0 || _position < _payloadLength + kHeaderSize) {
        return false;
    }
    const uint32_t expected = (uint32_t(_crc[0]) << 16) | (uint32_t(_crc[1]) << 8) | _crc[2];
    return crc24q(_buffer.data(), kHeaderSize + _payloadLength) == expected;
}

uint16_t RTCMFrameParser::messageId() const
{
    if (_payloadLength < 2) {
        return 0;
    }
    // The id is the first 12 bits of the payload: 0x3E 0xD0 gives 0x3ED, which is 1005.
    return uint16_t((_buffer[kHeaderSize] << 4) | (_buffer[kHeaderSize + 1] >> 4));
}

void RTCMFrameParser::reset()
{
    _state = WaitingForPreamble;
    _payloadLength = 0;
    _position = 0;
    _lengthCount = 0;
    _crcCount = 0;
}

QByteArray RTCMFrameParser::extractValidFrames(const QByteArray &data, int *validCount, int *invalidCount)
{
    QByteArray frames;
    int valid = 0;
    int invalid = 0;
    for (const char c : data) {
        if (!addByte(uint8_t(c))) {
            continue;
        }
        if (validateCrc()) {
            frames.append(reinterpret_cast<const char *>(_buffer.data()), kHeaderSize + _payloadLength);
            frames.append(reinterpret_cast<const char *>(_crc.data()), kCrcSize);
            ++valid;
        } else {
            qCDebug(RTCMFrameParserLog) << "CRC mismatch in message" << messageId();
            ++invalid;
        }
        // Comes after the appends because it clears _payloadLength, which they need. A frame still
        // incomplete when the data ends is kept for the next call.
        reset();
    }
    if (validCount) {
        *validCount = valid;
    }
    if (invalidCount) {
        *invalidCount = invalid;
    }
    return frames;
}
