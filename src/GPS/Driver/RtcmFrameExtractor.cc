/*
 * Skips bytes until a preamble, then collects a frame whose size is known once its three header
 * bytes are in. After addByte returns true, the caller takes frame() and frameSize() and then
 * calls reset() before adding more.
 */
#include "RtcmFrameExtractor.h"

#include "GPS/RTCM/RTCMFrameParser.h"

namespace {

constexpr int kInitialCapacity = 300;
constexpr uint8_t kPreamble = 0xD3;

} // namespace

RtcmFrameExtractor::RtcmFrameExtractor()
{
    reset();
}

void RtcmFrameExtractor::reset()
{
    if (_buffer.empty()) {
        _buffer.resize(kInitialCapacity);
    }
    _started = false;
    _collected = 0;
    _expectedSize = static_cast<uint16_t>(_buffer.size());
}

bool RtcmFrameExtractor::addByte(uint8_t byte)
{
    if (_collected >= _buffer.size()) {
        // A completed frame that nobody took.
        reset();
    }
    if (!_started) {
        if (byte != kPreamble) {
            return false;
        }
        _started = true;
    }
    _buffer[_collected++] = byte;
    if (_collected == 3) {
        // The payload length is 10 bits, and 3 header and 3 CRC bytes are added. A header of D3 00
        // 13 means 19 + 6 = 25 bytes; the largest frame is 1029.
        const int payloadLength = ((_buffer[1] & 0x03) << 8) | _buffer[2];
        _expectedSize = static_cast<uint16_t>(payloadLength + 6);
        if (_buffer.size() < _expectedSize) {
            _buffer.resize(_expectedSize);
        }
    }
    if (_collected >= 3 && _collected == _expectedSize) {
        // The CRC covers the header and payload and is sent high byte first.
        const int crcOffset = _expectedSize - 3;
        const uint32_t received = (uint32_t(_buffer[crcOffset]) << 16) | (uint32_t(_buffer[crcOffset + 1]) << 8) |
                                  _buffer[crcOffset + 2];
        if (RTCMFrameParser::crc24q(_buffer.data(), crcOffset) == received) {
            return true;
        }
        reset();
    }
    return false;
}
