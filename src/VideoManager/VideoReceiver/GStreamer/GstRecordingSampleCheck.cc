/*
 * Walks a sample's length-prefixed units until one is a coded slice, and spaces decoding times by
 * at least one step.
 */
#include "GstRecordingSampleCheck.h"

bool GstRecordingSampleCheck::holdsPicture(const uint8_t *data, size_t size) const
{
    if (_codec == Codec::Other || !data) {
        return true;
    }
    size_t offset = 0;
    while (offset + 4 < size) {
        const size_t length = (size_t(data[offset]) << 24) | (size_t(data[offset + 1]) << 16) | (size_t(data[offset + 2]) << 8)
                              | size_t(data[offset + 3]);
        if (length == 0 || length > size - offset - 4) {
            // Not length-prefixed as expected: left to the muxer as it is.
            return true;
        }
        const uint8_t header = data[offset + 4];
        // Coded slices: H.264 types 1 to 5, H.265 types 0 to 31.
        const bool slice = _codec == Codec::H264 ? (header & 0x1f) >= 1 && (header & 0x1f) <= 5 : ((header >> 1) & 0x3f) <= 31;
        if (slice) {
            return true;
        }
        offset += 4 + length;
    }
    // Reaching the exact end means no unit was a slice, as with an empty sample; 1 to 4 left-over
    // bytes count as unreadable.
    return offset != size;
}

int64_t GstRecordingSampleCheck::decodingTime(int64_t dts)
{
    if (dts == none) {
        return none;
    }
    // After 5000000, a time of 5300000 becomes 6000000, while 7000000 stays.
    const int64_t time = _last != none && dts < _last + stepNs ? _last + stepNs : dts;
    _last = time;
    return time;
}
