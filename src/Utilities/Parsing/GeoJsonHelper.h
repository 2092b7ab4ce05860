#pragma once

#include <QtCore/QJsonValue>
#include <QtCore/QString>
#include <QtCore/QVariantList>

class QGeoCoordinate;

// Geographic coordinates as JSON arrays [latitude, longitude(, altitude)],
// the form used in plan files and map shapes. Null elements stand for NaN.
namespace GeoJsonHelper {

bool loadGeoCoordinate(const QJsonValue &value, bool altitudeRequired, QGeoCoordinate &coordinate,
                       QString &errorString);
void saveGeoCoordinate(const QGeoCoordinate &coordinate, bool writeAltitude, QJsonValue &value);
bool loadGeoCoordinateArray(const QJsonValue &value, bool altitudeRequired, QVariantList &points,
                            QString &errorString);
void saveGeoCoordinateArray(const QVariantList &points, QJsonValue &value);

} // namespace GeoJsonHelper
