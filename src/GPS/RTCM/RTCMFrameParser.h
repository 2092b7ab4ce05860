#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QSet>

#include <array>
#include <cstdint>

// Finds RTCM 3 frames in a byte stream of any alignment and checks their CRC-24Q. A value
// class: its state carries over between calls, so a frame may arrive in any number of pieces.
class RTCMFrameParser
{
public:
    enum State : int {
        WaitingForPreamble = 0,
        ReadingLength = 1,
        ReadingPayload = 2,
        ReadingCrc = 3,
    };

    static constexpr uint8_t kPreamble = 0xD3;
    static constexpr int kHeaderSize = 3;
    static constexpr int kCrcSize = 3;
    static constexpr int kMaxPayload = 1023;
    static constexpr int kBufferSize = kHeaderSize + kMaxPayload;

    // True when the third CRC byte of a frame was stored; the caller then reads the frame
    // and calls reset() before the next byte.
    bool addByte(uint8_t byte);
    bool validateCrc() const;

    const uint8_t *frameData() const { return _buffer.data(); }
    uint16_t messageLength() const { return _payloadLength; }
    const uint8_t *crcBytes() const { return _crc.data(); }
    uint16_t messageId() const;
    State state() const { return _state; }

    bool isWhitelisted(int messageId) const { return _whitelist.isEmpty() || _whitelist.contains(messageId); }
    void setWhitelist(const QList<int> &ids) { _whitelist = QSet<int>(ids.cbegin(), ids.cend()); }

    // Keeps the whitelist.
    void reset();

    // Every complete frame with a good CRC in `data`, back to back and unchanged; the whitelist
    // is not consulted. The counts are for this call only.
    QByteArray extractValidFrames(const QByteArray &data, int *validCount = nullptr, int *invalidCount = nullptr);

    static uint32_t crc24q(const uint8_t *data, int size);

private:
    QSet<int> _whitelist;
    State _state = WaitingForPreamble;
    std::array<uint8_t, kBufferSize> _buffer{};
    uint16_t _payloadLength = 0;
    uint16_t _position = 0;
    uint16_t _lengthCount = 0;
    std::array<uint8_t, 2> _lengthBytes{};
    uint16_t _crcCount = 0;
    std::array<uint8_t, kCrcSize> _crc{};
};
