#include "GstRecordingTimeline.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <algorithm>

OBK_LOGGING_CATEGORY(GstRecordingTimelineLog, "Video.GStreamer.GstRecordingTimeline")

void GstRecordingTimeline::reset()
{
    *this = GstRecordingTimeline();
}

GstRecordingTimeline::Times GstRecordingTimeline::stamp(int64_t pts, int64_t dts, int64_t arrival)
{
    // Decoding order is what must never go back: the decoding time where the stream has one.
    const int64_t in = dts != none ? dts : pts;
    // A presentation after the decoding time (reordered frames) keeps its distance.
    const int64_t lead = dts != none && pts != none && pts >= dts ? pts - dts : 0;
    if (!_started) {
        _started = true;
        _anchored = in != none;
        _offset = _anchored ? -in : 0;
        _last = 0;
        _lastArrival = arrival;
        return {lead, 0};
    }
    int64_t out = 0;
    const int64_t arrivalStep = std::max<int64_t>(0, arrival - _lastArrival);
    const int64_t candidate = in + _offset;
    const int64_t step = candidate - _last;
    if (in != none && _anchored && step > 0 && step <= arrivalStep + maxLeadNs) {
        out = candidate;
        if (step <= maxFrameNs) {
            _frameNs = step;
        }
    } else {
        // One frame interval on from the last frame. A time a frame or so behind (a repeated one)
        // leaves the stream's later times as they were; after a jump they follow from here.
        out = _last + _frameNs;
        if (in != none && (!_anchored || step > 0 || step <= -maxFrameNs)) {
            _offset = out - in;
            _anchored = true;
        }
        ++_repairs;
        if ((_repairs - 1) % 64 == 0) {
            qCDebug(GstRecordingTimelineLog) << "Recording: a frame" << (in == none ? "without a time" : "out of step with the one before")
                                             << "was set one frame interval on; such frames so far:" << _repairs;
        }
    }
    _last = out;
    _lastArrival = arrival;
    return {out + lead, out};
}
