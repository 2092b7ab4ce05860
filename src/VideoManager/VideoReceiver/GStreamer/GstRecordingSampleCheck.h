#pragma once

#include <cstddef>
#include <cstdint>

// The last look at a recording's samples, as the muxer is about to take them. The parser in front
// of the muxer finds the access units again in what comes in; where a jitter buffer that lost
// packets on a busy machine handed on two units in one buffer, or a unit's delimiter on its own,
// it hands on the extra one with the time of the one before; and frames whose times the recording
// had to mend may come a few microseconds apart, the same time in the file's units (a tenth of a
// millisecond). A file with such a sample plays, but a muxer that copies it refuses it ("Could not
// multiplex stream"): a sample without a picture is left out, and one with a picture that is not a
// step after the one before is set a step after it.
class GstRecordingSampleCheck
{
public:
    static constexpr int64_t none = -1;
    // How far a sample is set after the one before when its own time is not that much later:
    // several of the file's time units.
    static constexpr int64_t stepNs = 1000000;

    enum class Codec : uint8_t { H264, H265, Other };

    explicit GstRecordingSampleCheck(Codec codec)
        : _codec(codec)
    {
    }

    // Whether a sample of length-prefixed units (4-byte lengths, as the parser hands them to the
    // muxer) carries a coded picture. A sample that cannot be read so is taken to carry one.
    bool holdsPicture(const uint8_t *data, size_t size) const;

    // The decoding time (ns) the sample gets: its own when at least a step after the last, else the
    // last plus a step. `none` stays `none`.
    int64_t decodingTime(int64_t dts);

private:
    Codec _codec;
    int64_t _last = none;
};
