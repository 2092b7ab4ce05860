#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtPositioning/QGeoCoordinate>

// The geographic box around a set of coordinates (a mission, a complex item),
// for fitting the map to it. pointNW holds the northernmost latitude, the
// westernmost longitude and the lowest altitude; pointSE the opposite ends.
class OBKGeoBoundingCube : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QGeoCoordinate pointNW MEMBER pointNW CONSTANT)
    Q_PROPERTY(QGeoCoordinate pointSE MEMBER pointSE CONSTANT)

public:
    explicit OBKGeoBoundingCube(QObject *parent = nullptr);
    OBKGeoBoundingCube(const QGeoCoordinate &pointNW, const QGeoCoordinate &pointSE, QObject *parent = nullptr);

    // The empty box: every field holds what any real coordinate replaces when
    // the box is grown with maxima and minima.
    Q_INVOKABLE void reset();
    Q_INVOKABLE bool isValid() const;
    Q_INVOKABLE QGeoCoordinate center() const;
    // A closed ring NW, NE, SE, SW, NW; with 0 < clipTo < area() a square of
    // clipTo square kilometres around the centre instead.
    Q_INVOKABLE QList<QGeoCoordinate> polygon2D(double clipTo) const;
    Q_INVOKABLE QList<QGeoCoordinate> polygon2D() const { return polygon2D(0.0); }
    // Metres along the northern and the western edge.
    Q_INVOKABLE double width() const;
    Q_INVOKABLE double height() const;
    // Square kilometres.
    Q_INVOKABLE double area() const;
    Q_INVOKABLE double radius() const;

    QGeoCoordinate pointNW;
    QGeoCoordinate pointSE;

    static constexpr double MaxAlt = 1000000.0;
    static constexpr double MinAlt = -1000000.0;
    static constexpr double MaxNorth = 90.0;
    static constexpr double MaxSouth = -90.0;
    static constexpr double MaxWest = -180.0;
    static constexpr double MaxEast = 180.0;
};
