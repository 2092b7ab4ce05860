/*
 * Answers chart lookups by time or field name over data that is already parsed, keeping no state
 * between calls. Field lookups go through LogSeriesSet::find(), which gives null for unknown and
 * empty series alike, so the code after that check can count on at least one sample.
 */
#include "LogSeriesQuery.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <algorithm>
#include <cmath>
#include <limits>

OBK_LOGGING_CATEGORY(LogSeriesQueryLog, "AnalyzeView.LogSeriesQuery")

namespace LogSeriesQuery {

QVariantList fieldSamples(const LogSeriesSet &series, const QString &fieldName)
{
    QVariantList list;
    const LogSeries *found = series.find(fieldName);
    if (!found) {
        return list;
    }
    list.reserve(found->size());
    for (qsizetype i = 0; i < found->size(); ++i) {
        list.append(found->at(i));
    }
    return list;
}

double fieldValueAt(const LogSeriesSet &series, const QString &fieldName, double t)
{
    const LogSeries *points = series.find(fieldName);
    if (!points) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    // First sample at or after t. For times 10 and 20, t = 15 is a tie and gives the value at 10,
    // while t = 16 gives the one at 20; a t outside the range gets the first or last value.
    const qsizetype i = points->lowerBound(t);
    if (i == 0) {
        return points->value(0);
    }
    if (i >= points->size()) {
        return points->value(points->size() - 1);
    }
    const double after = std::abs(points->time(i) - t);
    const double before = std::abs(points->time(i - 1) - t);
    return before <= after ? points->value(i - 1) : points->value(i);
}

QString modeAt(const QVariantList &modeSegments, double t)
{
    // Both ends of a segment count as inside, so at a shared boundary the segment earlier in the
    // list wins. An empty string means no segment covers t.
    for (const QVariant &segment : modeSegments) {
        const QVariantMap map = segment.toMap();
        if (map.value(QStringLiteral("start")).toDouble() <= t && t <= map.value(QStringLiteral("end")).toDouble()) {
            return map.value(QStringLiteral("mode")).toString();
        }
    }
    return QString();
}

QVariantList eventsNear(const QVariantList &events, double t, double threshold)
{
    const double thr = threshold > 0 ? threshold : 0.0;
    const auto timeOf = [](const QVariant &event) { return event.toMap().value(QStringLiteral("time")).toDouble(); };
    // The binary search and the early stop below both need events sorted by time. With t = 10 and
    // a threshold of 2, events at 7, 8, 12 and 13 yield those at 8 and 12.
    const auto begin = std::lower_bound(events.cbegin(), events.cend(), t - thr,
                                        [&](const QVariant &e, double v) { return timeOf(e) < v; });
    QVariantList near;
    for (auto it = begin; it != events.cend() && timeOf(*it) <= t + thr; ++it) {
        near.append(*it);
    }
    return near;
}

} // namespace LogSeriesQuery
