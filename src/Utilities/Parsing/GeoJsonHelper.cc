/*
 * Converts between QGeoCoordinate and JSON arrays, one point or a list at a time. The list
 * functions call the single-point ones for each element, so both share the same checks and layout.
 * Loaders return false with a translated reason; savers cannot fail.
 */
#include "GeoJsonHelper.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtPositioning/QGeoCoordinate>

#include <cmath>
#include <limits>

OBK_LOGGING_CATEGORY(GeoJsonHelperLog, "Utilities.GeoJsonHelper")

namespace GeoJsonHelper {

static QString obkGeoJsonTr(const char *text)
{
    return QCoreApplication::translate("GeoJsonHelper", text);
}

static double obkGeoJsonDouble(const QJsonValue &value)
{
    return value.isNull() ? std::numeric_limits<double>::quiet_NaN() : value.toDouble();
}

bool loadGeoCoordinate(const QJsonValue &value, bool altitudeRequired, QGeoCoordinate &coordinate,
                       QString &errorString)
{
    if (!value.isArray()) {
        errorString = obkGeoJsonTr("value for coordinate is not array");
        return false;
    }
    const QJsonArray array = value.toArray();
    const int expected = altitudeRequired ? 3 : 2;
    // The count must match exactly: three values are refused when no altitude is asked for, just
    // as two are when it is.
    if (array.count() != expected) {
        errorString = obkGeoJsonTr("Coordinate array must contain %1 values").arg(expected);
        return false;
    }
    for (const QJsonValue element : array) {
        // All elements are checked before the output is assigned, so a failed load leaves the
        // caller's coordinate as it was.
        if (element.type() != QJsonValue::Double && element.type() != QJsonValue::Null) {
            errorString = obkGeoJsonTr("Coordinate array may only contain double values, found: %1").arg(element.type());
            return false;
        }
    }
    // The setters keep a null (NaN) element next to valid ones; the
    // constructor would drop both values.
    coordinate = QGeoCoordinate();
    coordinate.setLatitude(obkGeoJsonDouble(array[0]));
    coordinate.setLongitude(obkGeoJsonDouble(array[1]));
    if (altitudeRequired) {
        coordinate.setAltitude(obkGeoJsonDouble(array[2]));
    }
    return true;
}

void saveGeoCoordinate(const QGeoCoordinate &coordinate, bool writeAltitude, QJsonValue &value)
{
    QJsonArray array{coordinate.latitude(), coordinate.longitude()};
    if (writeAltitude) {
        // A NaN altitude is written as null when the document becomes text, and the loader turns
        // that back into NaN.
        array.append(coordinate.altitude());
    }
    value = array;
}

bool loadGeoCoordinateArray(const QJsonValue &value, bool altitudeRequired, QVariantList &points,
                            QString &errorString)
{
    if (!value.isArray()) {
        errorString = obkGeoJsonTr("value for coordinate array is not array");
        return false;
    }
    // Old points go only once the value is known to be an array. If the third element is then bad,
    // the first two stay in the list, so the return value decides whether it may be used.
    points.clear();
    const QJsonArray array = value.toArray();
    for (const QJsonValue element : array) {
        QGeoCoordinate coordinate;
        if (!loadGeoCoordinate(element, altitudeRequired, coordinate, errorString)) {
            return false;
        }
        points.append(QVariant::fromValue(coordinate));
    }
    return true;
}

void saveGeoCoordinateArray(const QVariantList &points, QJsonValue &value)
{
    QJsonArray array;
    for (const QVariant &point : points) {
        QJsonValue element;
        // Altitude is left out for lists, so what is written here loads only with altitudeRequired
        // false.
        saveGeoCoordinate(point.value<QGeoCoordinate>(), false, element);
        array.append(element);
    }
    value = array;
}

} // namespace GeoJsonHelper
