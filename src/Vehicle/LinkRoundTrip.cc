#include "LinkRoundTrip.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <limits>

OBK_LOGGING_CATEGORY(LinkRoundTripLog, "Vehicle.LinkRoundTrip")

void LinkRoundTrip::addSample(qint64 msecs)
{
    const double sample = double(qBound<qint64>(0, msecs, kMaxSampleMsecs));
    if (_smoothedMsecs < 0) {
        _smoothedMsecs = sample;
        _variationMsecs = sample / 2;
        qCDebug(LinkRoundTripLog) << "first round trip" << sample << "ms";
    } else {
        _variationMsecs = 0.75 * _variationMsecs + 0.25 * qAbs(_smoothedMsecs - sample);
        _smoothedMsecs = 0.875 * _smoothedMsecs + 0.125 * sample;
    }
    if (_samples < std::numeric_limits<int>::max()) {
        ++_samples;
    }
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
