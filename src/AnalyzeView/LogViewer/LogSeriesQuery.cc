#include "LogSeriesQuery.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <algorithm>
#include <cmath>
#include <limits>

OBK_LOGGING_CATEGORY(LogSeriesQueryLog, "AnalyzeView.LogSeriesQuery")

namespace LogSeriesQuery {

qsizetype lowerBound(const QList<QPointF> &points, double t)
{
    return std::lower_bound(points.cbegin(), points.cend(), t, [](const QPointF &p, double v) { return p.x() < v; })
           - points.cbegin();
}

QVariantList fieldSamples(const Series &series, const QString &fieldName)
{
    QVariantList list;
    const auto it = series.constFind(fieldName);
    if (it == series.constEnd()) {
        return list;
    }
    list.reserve(it->size());
    for (const QPointF &point : *it) {
        list.append(point);
    }
    return list;
}

double fieldValueAt(const Series &series, const QString &fieldName, double t)
{
    const auto it = series.constFind(fieldName);
    if (it == series.constEnd() || it->isEmpty()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const QList<QPointF> &points = *it;
    const qsizetype i = lowerBound(points, t);
    if (i == 0) {
        return points.first().y();
    }
    if (i >= points.size()) {
        return points.last().y();
    }
    const double after = std::abs(points.at(i).x() - t);
    const double before = std::abs(points.at(i - 1).x() - t);
    return before <= after ? points.at(i - 1).y() : points.at(i).y();
}

QString modeAt(const QVariantList &modeSegments, double t)
{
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
    const auto begin = std::lower_bound(events.cbegin(), events.cend(), t - thr,
                                        [&](const QVariant &e, double v) { return timeOf(e) < v; });
    QVariantList near;
    for (auto it = begin; it != events.cend() && timeOf(*it) <= t + thr; ++it) {
        near.append(*it);
    }
    return near;
}

} // namespace LogSeriesQuery
