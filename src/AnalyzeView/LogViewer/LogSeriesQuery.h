#pragma once

#include "LogSeriesSet.h"

#include <QtCore/QString>
#include <QtCore/QVariant>

// The chart queries both log parsers answer over a parsed log's series, segments and events.
namespace LogSeriesQuery {

QVariantList fieldSamples(const LogSeriesSet &series, const QString &fieldName);
// The value of the sample nearest in time (the earlier one on a tie); NaN without samples.
double fieldValueAt(const LogSeriesSet &series, const QString &fieldName, double t);
QString modeAt(const QVariantList &modeSegments, double t);
QVariantList eventsNear(const QVariantList &events, double t, double threshold);

} // namespace LogSeriesQuery
