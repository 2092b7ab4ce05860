#pragma once

#include <cstdint>

// The times a recording gives the frames it writes: from zero at its first frame, never missing
// and never backwards, and following the stream's own times wherever they hold together. On a
// busy machine the jitter buffer hands on frames without a time, and its times jump back or
// ahead when it resets; a muxer refuses such a file ("Queued GOP time is negative").
class GstRecordingTimeline
{
public:
    static constexpr int64_t none = -1;

    struct Times
    {
        int64_t pts = 0;
        int64_t dts = 0;
    };

    // Starts again, for a new file.
    void reset();
    bool started() const { return _started; }
    // Frames whose time was made up or moved since the reset.
    int repairs() const { return _repairs; }

    // The file's times (ns) of the next frame in decoding order, from the stream's times of it
    // (`none` where it has none) and the monotonic time it arrived at, in ns.
    Times stamp(int64_t pts, int64_t dts, int64_t arrival);

private:
    // How far a frame's stream time may run ahead of its arrival, counted from the frame before:
    // more is a jump of the stream's clock, not a pause of the sender.
    static constexpr int64_t maxLeadNs = 1000000000;
    // A step between frames above this is a gap in the stream, not its frame interval.
    static constexpr int64_t maxFrameNs = 250000000;

    bool _started = false;
    bool _anchored = false;
    int64_t _offset = 0;
    int64_t _last = 0;
    int64_t _lastArrival = 0;
    int64_t _frameNs = 1000000000 / 30;
    int _repairs = 0;
};
