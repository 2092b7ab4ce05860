#pragma once

#include <cstdint>
#include <vector>

// Collects one RTCM 3 frame at a time out of a receiver's byte stream, checking its CRC-24Q.
class RtcmFrameExtractor
{
public:
    RtcmFrameExtractor();

    // True exactly when the byte completed a frame with a matching CRC.
    bool addByte(uint8_t byte);
    void reset();

    const uint8_t *frame() const { return _buffer.data(); }
    int frameSize() const { return _expectedSize; }

private:
    std::vector<uint8_t> _buffer;
    uint16_t _collected = 0;
    uint16_t _expectedSize = 0;
    bool _started = false;
};
