#pragma once

#include <QtCore/QLineF>
#include <QtCore/QList>
#include <QtCore/QPointF>

class QGeoCoordinate;
class QString;

// The flat local frame the map shapes measure in: (east, north) metres around a
// tangent origin, plus the sideways moves and file import the polygon and the
// polyline share.
namespace OBKShapeGeometry {

// One point per coordinate, around the first one; empty for no coordinates.
QList<QPointF> toEnu(const QList<QGeoCoordinate> &coordinates);
QGeoCoordinate fromEnu(const QPointF &point, const QGeoCoordinate &origin);
// The segment from..to moved distance metres to its left (north up, east right);
// a zero-length segment stays where it is and so never intersects anything.
QLineF offsetSegment(const QPointF &from, const QPointF &to, double distance);
// Half way along the geodesic, no vertical change.
QGeoCoordinate midpoint(const QGeoCoordinate &from, const QGeoCoordinate &to);
// The first polygon or line of a KML file or shapefile, thinned at 5 m. Every
// failure is shown to the operator; noneFoundText when the file holds none.
bool loadFirstShape(const QString &file, bool polygon, const QString &noneFoundText, QList<QGeoCoordinate> &shape);

} // namespace OBKShapeGeometry
