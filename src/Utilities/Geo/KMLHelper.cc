/*
 * Turns KML files into lists of outer polygon rings or polylines. The two public loaders share
 * loadGeometries, which gets a DOM tree from loadFile, logs odd altitude modes, hands the
 * coordinate text to parseCoordinateString, normalises polygon rings and then thins the vertices
 * with filterVertices. A bad tuple costs just that tuple and a bad geometry just that geometry; a
 * load fails when the file cannot be read or parsed, has no matching element or leaves no usable
 * geometry. No state is kept between calls.
 */
#include "KMLHelper.h"

#include "KMLSchemaValidator.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtPositioning/QGeoCoordinate>
#include <QtXml/QDomDocument>

#include <algorithm>
#include <charconv>
#include <cmath>

OBK_LOGGING_CATEGORY(KMLHelperLog, "Utilities.KMLHelper")

namespace KMLHelper {

namespace Detail {

QString loadFailed(const QString &inner)
{
    return QCoreApplication::translate("KMLHelper", "KML file load failed. %1").arg(inner);
}

QString lineText(const QDomNode &node)
{
    return QStringLiteral("(line %1)").arg(node.lineNumber());
}

// "nan" and "inf" convert, but are no position. Plain ASCII numbers go through
// std::from_chars: Qt's reader was a fifth of loading a large boundary. Whatever
// from_chars refuses goes to Qt's reader, which then decides.
bool toFiniteDouble(QStringView text, double &value)
{
    // At most 63 characters fit the fast path; longer text goes to Qt. The buffer gets no
    // terminator, since from_chars works on a begin and an end pointer.
    char buffer[64];
    const qsizetype size = text.size();
    bool ascii = size > 0 && size < static_cast<qsizetype>(sizeof(buffer));
    for (qsizetype i = 0; ascii && i < size; ++i) {
        const char16_t c = text.at(i).unicode();
        ascii = c < 0x80;
        buffer[i] = static_cast<char>(c);
    }
    if (ascii) {
        const char *begin = buffer;
        const char *end = buffer + size;
        // Qt takes one leading plus sign; from_chars takes none.
        if (*begin == '+' && size > 1 && begin[1] != '-' && begin[1] != '+') {
            // The sign test above keeps "+-5" from losing its plus and passing as -5; from_chars
            // refuses the plus and Qt decides.
            ++begin;
        }
        const auto [next, error] = std::from_chars(begin, end, value);
        // The whole text has to be consumed: "12abc" converts to 12 but stops early, so it falls
        // through to Qt's reader instead of passing as 12.
        if (error == std::errc() && next == end) {
            return std::isfinite(value);
        }
    }
    bool ok = false;
    value = text.toDouble(&ok);
    return ok && std::isfinite(value);
}

// Shoelace sum in the longitude/latitude plane: negative means counter-clockwise.
bool isCounterClockwise(const QList<QGeoCoordinate> &ring)
{
    double sum = 0.0;
    for (qsizetype j = 0; j < ring.size(); ++j) {
        const QGeoCoordinate &a = ring.at(j);
        // The modulo joins the last vertex back to the first, so an open ring is summed as closed.
        // For lon,lat (0,0) (1,0) (1,1) (0,1) only the edge from (1,1) to (0,1) counts,
        // (1+1)*(0-1) = -2, hence counter-clockwise.
        const QGeoCoordinate &b = ring.at((j + 1) % ring.size());
        sum += (b.latitude() + a.latitude()) * (b.longitude() - a.longitude());
    }
    return sum < 0.0;
}

enum class GeometryKind { Polygon, Polyline };

// The index in the log messages counts matching elements in the document, skipped ones included,
// so it can differ from the position in geometries. On a false return geometries is empty; on true
// errorString is empty.
bool loadGeometries(GeometryKind kind, const QString &file, QList<QList<QGeoCoordinate>> &geometries,
                    QString &errorString, double filterMeters)
{
    const bool polygon = kind == GeometryKind::Polygon;
    const QString elementName = polygon ? QStringLiteral("Polygon") : QStringLiteral("LineString");
    const int minVertices = polygon ? 3 : 2;

    errorString.clear();
    geometries.clear();

    const QDomDocument doc = loadFile(file, errorString);
    if (!errorString.isEmpty()) {
        return false;
    }

    // The search covers the whole tree, so geometries nested in folders or a MultiGeometry are
    // found too.
    const QDomNodeList nodes = doc.elementsByTagName(elementName);
    if (nodes.isEmpty()) {
        errorString = loadFailed(polygon ? QCoreApplication::translate("KML", "Unable to find Polygon node in KML")
                                         : QCoreApplication::translate("KML", "Unable to find LineString node in KML"));
        return false;
    }

    for (int i = 0; i < nodes.count(); ++i) {
        const QDomNode node = nodes.at(i);
        checkAltitudeMode(node, elementName, i);

        // Asking a null element for a child gives another null element, so one test after the
        // chain covers a missing outerBoundaryIs, LinearRing or coordinates.
        const QDomElement coordinatesNode =
            polygon ? node.firstChildElement(QStringLiteral("outerBoundaryIs"))
                          .firstChildElement(QStringLiteral("LinearRing"))
                          .firstChildElement(QStringLiteral("coordinates"))
                    : node.firstChildElement(QStringLiteral("coordinates"));
        if (coordinatesNode.isNull()) {
            qCWarning(KMLHelperLog).noquote() << elementName << i << lineText(node) << "missing coordinates node, skipping";
            continue;
        }

        QList<QGeoCoordinate> vertices;
        if (!parseCoordinateString(coordinatesNode.text(), vertices, errorString)) {
            qCWarning(KMLHelperLog).noquote() << elementName << i << lineText(coordinatesNode)
                                              << "failed to parse coordinates:" << errorString;
            // The text has been logged and must not linger: a later geometry may succeed, and the
            // function would then return true with an error set.
            errorString.clear();
            continue;
        }

        if (vertices.size() < minVertices) {
            qCWarning(KMLHelperLog).noquote() << elementName << i << lineText(node)
                                              << QStringLiteral("has fewer than %1 vertices, skipping").arg(minVertices);
            continue;
        }

        if (polygon) {
            // KML rings repeat their first vertex at the end; the plan's polygons are open.
            if (vertices.size() > 3 && vertices.last().latitude() == vertices.first().latitude()
                && vertices.last().longitude() == vertices.first().longitude()) {
                // A triangle stored as A, B, C, A has four entries and becomes A, B, C. The size
                // test stops the removal from going below three vertices, and altitude plays no
                // part in the comparison.
                vertices.removeLast();
            }
            if (isCounterClockwise(vertices)) {
                std::reverse(vertices.begin(), vertices.end());
            }
        }

        // Thinning comes after opening the ring; otherwise the repeated closing vertex would count
        // towards minVertices.
        filterVertices(vertices, filterMeters, minVertices);
        geometries.append(vertices);
    }

    if (geometries.isEmpty()) {
        errorString = loadFailed(polygon ? QCoreApplication::translate("KML", "No valid polygons found in KML file")
                                         : QCoreApplication::translate("KML", "No valid polylines found in KML file"));
        return false;
    }
    return true;
}

} // namespace Detail

QDomDocument loadFile(const QString &file, QString &errorString)
{
    errorString.clear();

    QFile kmlFile(file);
    if (!kmlFile.exists()) {
        errorString = Detail::loadFailed(QCoreApplication::translate("KML", "File not found: %1").arg(file));
        return QDomDocument();
    }
    if (!kmlFile.open(QIODevice::ReadOnly)) {
        errorString = Detail::loadFailed(
            QCoreApplication::translate("KML", "Unable to open file: %1 error: %2").arg(file, kmlFile.errorString()));
        return QDomDocument();
    }

    // No namespace processing: names are matched as written, so a prefixed
    // "kml:Polygon" is not a Polygon here.
    QDomDocument doc;
    QString errorMessage;
    int errorLine = 0;
    if (!doc.setContent(&kmlFile, false, &errorMessage, &errorLine)) {
        errorString = Detail::loadFailed(QCoreApplication::translate("KML", "Unable to parse KML file: %1 error: %2 line: %3")
                                             .arg(file, errorMessage)
                                             .arg(errorLine));
        return QDomDocument();
    }
    return doc;
}

// Succeeds if at least one tuple is usable, so coords may hold fewer points than the text has
// tuples. Tuples are split at white space alone: "8.5, 47.4" is two tuples, the first with an
// empty latitude and the second without a comma, and both are dropped.
bool parseCoordinateString(const QString &coordinatesString, QList<QGeoCoordinate> &coords, QString &errorString)
{
    coords.clear();
    // Walked in place: a boundary holds hundreds of thousands of tuples, and
    // splitting the text into strings cost more than reading the numbers.
    const QStringView text(coordinatesString);
    const qsizetype length = text.size();
    bool anyTuple = false;
    qsizetype pos = 0;
    while (pos < length) {
        while (pos < length && text.at(pos).isSpace()) {
            ++pos;
        }
        const qsizetype start = pos;
        while (pos < length && !text.at(pos).isSpace()) {
            ++pos;
        }
        // White space after the last tuple moves pos to the end without finding text. Without this
        // exit an empty tuple would be logged as invalid, and a blank string would count as having
        // tuples.
        if (start == pos) {
            break;
        }
        anyTuple = true;
        const QStringView tuple = text.sliced(start, pos - start);

        const qsizetype firstComma = tuple.indexOf(QLatin1Char(','));
        if (firstComma < 0) {
            qCWarning(KMLHelperLog) << "Invalid coordinate format, expected lon,lat[,alt]:" << tuple;
            continue;
        }
        const qsizetype secondComma = tuple.indexOf(QLatin1Char(','), firstComma + 1);
        // In "8.5,47.4,400" the commas sit at 3 and 8, so the longitude is the first 3 characters
        // and the latitude the 8 - 3 - 1 = 4 characters from index 4.
        const QStringView lonText = tuple.first(firstComma);
        const QStringView latText = secondComma < 0 ? tuple.sliced(firstComma + 1)
                                                    : tuple.sliced(firstComma + 1, secondComma - firstComma - 1);

        double lon = 0.0;
        double lat = 0.0;
        if (!Detail::toFiniteDouble(lonText, lon) || !Detail::toFiniteDouble(latText, lat)) {
            qCWarning(KMLHelperLog) << "Failed to parse coordinate values:" << tuple;
            continue;
        }
        if (lat < -90.0 || lat > 90.0) {
            qCWarning(KMLHelperLog) << "Latitude out of range [-90, 90]:" << lat << "in:" << tuple;
            continue;
        }
        if (lon < -180.0 || lon > 180.0) {
            qCWarning(KMLHelperLog) << "Longitude out of range [-180, 180]:" << lon << "in:" << tuple;
            continue;
        }

        // Altitude is optional: a missing or unreadable one becomes 0 without a log entry and the
        // tuple is kept. Anything after a third comma is ignored.
        double alt = 0.0;
        if (secondComma >= 0) {
            const qsizetype thirdComma = tuple.indexOf(QLatin1Char(','), secondComma + 1);
            const QStringView altText = thirdComma < 0 ? tuple.sliced(secondComma + 1)
                                                       : tuple.sliced(secondComma + 1, thirdComma - secondComma - 1);
            if (!Detail::toFiniteDouble(altText, alt)) {
                alt = 0.0;
            }
        }
        // KML writes longitude first, QGeoCoordinate takes latitude first.
        coords.append(QGeoCoordinate(lat, lon, alt));
    }

    if (!anyTuple) {
        errorString = Detail::loadFailed(QCoreApplication::translate("KML", "Empty coordinates string"));
        return false;
    }
    if (coords.isEmpty()) {
        errorString = Detail::loadFailed(QCoreApplication::translate("KML", "No valid coordinates found"));
        return false;
    }
    return true;
}

void filterVertices(QList<QGeoCoordinate> &vertices, double filterMeters, int minVertices)
{
    if (filterMeters <= 0.0 || vertices.size() <= minVertices) {
        return;
    }

    // Runs of close vertices collapse onto the first of the run; the first vertex stays.
    // One pass compacting in place: removing vertices one by one made large
    // shapefiles take seconds.
    const qsizetype count = vertices.size();
    qsizetype kept = 1;
    for (qsizetype next = 1; next < count; ++next) {
        // The vertices already kept plus those not yet judged, next included; dropping next is
        // allowed while this exceeds minVertices. With five vertices all close together and a
        // minimum of 3, indices 1 and 2 go (5, then 4 remaining), and 3 and 4 stay because
        // remaining is 3.
        const qsizetype remaining = kept + (count - next);
        if (remaining > minVertices && vertices.at(kept - 1).distanceTo(vertices.at(next)) < filterMeters) {
            continue;
        }
        if (kept != next) {
            vertices[kept] = vertices.at(next);
        }
        ++kept;
    }
    vertices.resize(kept);
}

// Only logs; the coordinates are used as they are whatever the mode. An absent or empty mode
// passes silently.
void checkAltitudeMode(const QDomNode &geometryNode, const QString &geometryName, int geometryIndex)
{
    const QDomElement modeNode = geometryNode.firstChildElement(QStringLiteral("altitudeMode"));
    if (modeNode.isNull()) {
        return;
    }
    const QString mode = modeNode.text();
    if (mode.isEmpty()) {
        return;
    }

    const QString enumType = QStringLiteral("altitudeModeEnumType");
    const KMLSchemaValidator *validator = KMLSchemaValidator::instance();
    // A validator without a schema accepts every value, so an unknown mode then gets the first
    // warning. The second needs a loaded enumeration, which means its list of values is not empty.
    if (validator->isValidEnumValue(enumType, mode)) {
        if (mode != QLatin1String("absolute")) {
            qCWarning(KMLHelperLog).noquote() << geometryName << geometryIndex << Detail::lineText(modeNode)
                                              << "uses altitudeMode:" << mode
                                              << "- OBK will treat coordinates as absolute (AMSL)";
        }
    } else {
        qCWarning(KMLHelperLog).noquote() << geometryName << geometryIndex << Detail::lineText(modeNode)
                                          << "has invalid altitudeMode:" << mode << "- valid values are:"
                                          << validator->validEnumValues(enumType).join(QStringLiteral(", "));
    }
}

bool loadPolygonFromFile(const QString &file, QList<QList<QGeoCoordinate>> &polygons, QString &errorString,
                         double filterMeters)
{
    return Detail::loadGeometries(Detail::GeometryKind::Polygon, file, polygons, errorString, filterMeters);
}

bool loadPolylineFromFile(const QString &file, QList<QList<QGeoCoordinate>> &polylines, QString &errorString,
                          double filterMeters)
{
    return Detail::loadGeometries(Detail::GeometryKind::Polyline, file, polylines, errorString, filterMeters);
}

} // namespace KMLHelper
