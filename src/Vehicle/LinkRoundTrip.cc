#include "LinkRoundTrip.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <limits>

OBK_LOGGING_CATEGORY(LinkRoundTripLog, "Vehicle.LinkRoundTrip")

namespace {

// While fewer than kRestartSamples samples are in, one below the smoothed round trip divided by
// kRestartBelow starts the estimate over from it. Later on, a link whose round trip varies that
// much keeps the waits its variation needs.
constexpr int kRestartBelow = 4;
constexpr int kRestartSamples = 8;

} // namespace

void LinkRoundTrip::addSample(qint64 msecs)
{
    const double sample = double(qBound<qint64>(0, msecs, kMaxSampleMsecs));
    if (_smoothedMsecs < 0 || (_samples < kRestartSamples && sample * kRestartBelow < _smoothedMsecs)) {
        // A first sample, or one of the first few showing the link answer in a small share of
        // what was learned (the first answers came while the link or this program was far
        // busier): moved an eighth at a time, three early samples of 40-50 ms kept the waits of a
        // whole parameter load at 200 ms while the vehicle answered in 3.
        qCDebug(LinkRoundTripLog) << (_smoothedMsecs < 0 ? "first round trip" : "round trip starts over at") << sample << "ms";
        _smoothedMsecs = sample;
        _variationMsecs = sample / 2;
    } else {
        _variationMsecs = 0.75 * _variationMsecs + 0.25 * qAbs(_smoothedMsecs - sample);
        _smoothedMsecs = 0.875 * _smoothedMsecs + 0.125 * sample;
    }
    if (_samples < std::numeric_limits<int>::max()) {
        ++_samples;
    }
    qCDebug(LinkRoundTripLog) << "round trip sample" << sample << "ms: smoothed" << _smoothedMsecs << "variation"
                              << _variationMsecs;
}

void LinkRoundTrip::reset()
{
    _smoothedMsecs = -1;
    _variationMsecs = 0;
    _samples = 0;
}

int LinkRoundTrip::timeoutMsecs(int floorMsecs, int ceilingMsecs, int unknownMsecs) const
{
    if (!known()) {
        return unknownMsecs;
    }
    const double sized = 2 * _smoothedMsecs + 4 * _variationMsecs;
    return qBound(qMin(floorMsecs, ceilingMsecs), int(qMin(sized, double(ceilingMsecs))), ceilingMsecs);
}
