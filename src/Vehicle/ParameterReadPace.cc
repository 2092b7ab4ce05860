#include "ParameterReadPace.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <cmath>

OBK_LOGGING_CATEGORY(ParameterReadPaceLog, "Vehicle.ParameterReadPace")

void ParameterReadPace::answered(qint64 nowMsecs, qint64 sentMsecs, qint64 roundTripMsecs, bool measured)
{
    ++_answers;
    _lastAnswerAtMsecs = nowMsecs;
    if (!measured) {
        // Nor is it the previous answer of the next one measured: the gap it ends may have held
        // the wait for its lost copy.
        _window = qMin(kMaxWindow, _window + 1);
        return;
    }
    if (_lastAnswerMsecs >= 0) {
        const qint64 from = qMax(_lastAnswerMsecs, sentMsecs + roundTripMsecs);
        // The mean of the first sixteen, then smoothed over about as many: batches of five and a
        // pause come out as their mean. A gap far longer than those seen counts as a few of them.
        double gap = double(qMax<qint64>(0, nowMsecs - from));
        if (known()) {
            gap = qMin(gap, kOutlierFactor * qMax(_intervalMsecs, 1.0));
        }
        ++_samples;
        _intervalMsecs = _intervalMsecs < 0 ? gap : _intervalMsecs + (gap - _intervalMsecs) / qMin(_samples, 16);
        // The longest recent gap: a vehicle that answers in batches keeps the next read waiting
        // for the next batch, however few are ahead of it.
        _longestGapMsecs = qMax(gap, _longestGapMsecs - _longestGapMsecs / 16);
        qCDebug(ParameterReadPaceLog) << "answer after" << gap << "ms: interval" << _intervalMsecs << "longest gap" << _longestGapMsecs;
    }
    _lastAnswerMsecs = nowMsecs;
    _window = qMin(kMaxWindow, _window + 1);
}

void ParameterReadPace::waitRanOut()
{
    _window = qMax(kMinWindow, _window / 2);
    qCDebug(ParameterReadPaceLog) << "wait ran out, window" << _window << "interval" << _intervalMsecs;
}

void ParameterReadPace::reset()
{
    *this = ParameterReadPace();
}

qint64 ParameterReadPace::queueMsecs(int reads) const
{
    if (_intervalMsecs <= 0 || reads <= 0) {
        return 0;
    }
    return qint64(std::ceil(qMax(_intervalMsecs * reads, _longestGapMsecs)));
}
