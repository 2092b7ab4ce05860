/*
 * Geometry helpers for shapes made of coordinates: conversion to and from flat east/north metres
 * around an origin, parallel shifting of a segment in that plane, midpoints, and loading a shape
 * from a file. An offset is worked out by taking points through toEnu, offsetSegment and fromEnu
 * with the same origin, the first coordinate.
 */
#include "OBKShapeGeometry.h"

#include "Utilities/Geo/OBKGeo.h"
#include "Utilities/Geo/ShapeFileHelper.h"
#include "Utilities/OBKAppMessages.h"

#include <QtCore/QString>
#include <QtPositioning/QGeoCoordinate>

#include <cmath>

namespace OBKShapeGeometry {

QList<QPointF> toEnu(const QList<QGeoCoordinate> &coordinates)
{
    QList<QPointF> points;
    if (coordinates.isEmpty()) {
        return points;
    }
    points.reserve(coordinates.size());
    const QGeoCoordinate &origin = coordinates.first();
    for (const QGeoCoordinate &coordinate : coordinates) {
        double north = 0.0;
        double east = 0.0;
        double down = 0.0;
        // The origin, and any vertex equal to it, stays at exactly (0, 0) without a conversion.
        if (coordinate != origin) {
            OBKGeo::convertGeodeticToNed(coordinate, origin, north, east, down);
        }
        points.append(QPointF(east, north));
    }
    return points;
}

QGeoCoordinate fromEnu(const QPointF &point, const QGeoCoordinate &origin)
{
    QGeoCoordinate coordinate;
    // x is east and y is north, while the conversion takes north first.
    OBKGeo::convertNedToGeodetic(point.y(), point.x(), 0.0, origin, coordinate);
    return coordinate;
}

QLineF offsetSegment(const QPointF &from, const QPointF &to, double distance)
{
    const QPointF direction = to - from;
    const double length = std::hypot(direction.x(), direction.y());
    // Without a length there is no direction to shift in, and the division below would be by zero.
    if (length <= 0.0) {
        return QLineF(from, to);
    }
    // Left-hand normal of (dx, dy) is (-dy, dx).
    const QPointF shift(-direction.y() / length * distance, direction.x() / length * distance);
    // From (0, 0) to (10, 0) with distance 2 the shift is (0, 2): walking east, left is north.
    return QLineF(from + shift, to + shift);
}

QGeoCoordinate midpoint(const QGeoCoordinate &from, const QGeoCoordinate &to)
{
    return from.atDistanceAndAzimuth(from.distanceTo(to) * 0.5, from.azimuthTo(to));
}

bool loadFirstShape(const QString &file, bool polygon, const QString &noneFoundText, QList<QGeoCoordinate> &shape)
{
    constexpr double filterMeters = 5.0;
    QString errorString;
    QList<QList<QGeoCoordinate>> shapes;
    const bool loaded = polygon ? ShapeFileHelper::loadPolygonFromFile(file, shapes, errorString, filterMeters)
                                : ShapeFileHelper::loadPolylineFromFile(file, shapes, errorString, filterMeters);
    if (!loaded) {
        showAppMessage(errorString);
        return false;
    }
    if (shapes.isEmpty()) {
        showAppMessage(noneFoundText);
        return false;
    }
    // Further shapes in the file are ignored. The caller's list is written only here, so a failed
    // load leaves it unchanged.
    shape = shapes.first();
    return true;
}

} // namespace OBKShapeGeometry
