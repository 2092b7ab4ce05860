#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QString>
#include <QtCore/QVariant>

// The chart queries both log parsers answer over a parsed log's series, segments and events.
namespace LogSeriesQuery {

using Series = QHash<QString, QList<QPointF>>;

// First point at or after t.
qsizetype lowerBound(const QList<QPointF> &points, double t);
QVariantList fieldSamples(const Series &series, const QString &fieldName);
// The value of the sample nearest in time (the earlier one on a tie); NaN without samples.
double fieldValueAt(const Series &series, const QString &fieldName, double t);
QString modeAt(const QVariantList &modeSegments, double t);
QVariantList eventsNear(const QVariantList &events, double t, double threshold);

} // namespace LogSeriesQuery
