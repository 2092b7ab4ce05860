#pragma once

#include <QtCore/QList>

class QDomDocument;
class QDomNode;
class QGeoCoordinate;
class QString;

// Reads polygons and polylines from KML files. Loaders return false with one
// operator-facing text in errorString; problems with single geometries or
// tuples are logged and skipped.
namespace KMLHelper {

QDomDocument loadFile(const QString &file, QString &errorString);
bool parseCoordinateString(const QString &coordinatesString, QList<QGeoCoordinate> &coords, QString &errorString);
// Drops vertices closer than filterMeters to the vertex kept before them, never
// going below minVertices. Also used for shapefiles.
void filterVertices(QList<QGeoCoordinate> &vertices, double filterMeters, int minVertices);
void checkAltitudeMode(const QDomNode &geometryNode, const QString &geometryName, int geometryIndex);

// Every Polygon's outer ring, closed rings opened and turned clockwise.
bool loadPolygonFromFile(const QString &file, QList<QList<QGeoCoordinate>> &polygons, QString &errorString,
                         double filterMeters);
bool loadPolylineFromFile(const QString &file, QList<QList<QGeoCoordinate>> &polylines, QString &errorString,
                          double filterMeters);

} // namespace KMLHelper
