/*
 * Describes a latitude, longitude and altitude box by two corners and derives its centre, outline
 * and sizes from them. A reset box holds inverted extremes that growing code replaces; isValid
 * recognises leftovers of them. The derived values all ask isValid first and give an invalid
 * coordinate, an empty list or 0 for an unfilled box.
 */
#include "OBKGeoBoundingCube.h"

#include <QtCore/QCoreApplication>
#include <QtQml/qqml.h>

#include <cmath>

static void obkRegisterGeoBoundingCubeQmlType()
{
    qmlRegisterUncreatableType<OBKGeoBoundingCube>("OBK", 1, 0, "OBKGeoBoundingCube", QString());
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterGeoBoundingCubeQmlType)

OBKGeoBoundingCube::OBKGeoBoundingCube(QObject *parent)
    : QObject(parent)
{
    reset();
}

OBKGeoBoundingCube::OBKGeoBoundingCube(const QGeoCoordinate &nw, const QGeoCoordinate &se, QObject *parent)
    : QObject(parent)
    , pointNW(nw)
    , pointSE(se)
{
}

void OBKGeoBoundingCube::reset()
{
    // Inverted on purpose: the north edge starts at -90, so the maximum with any real latitude,
    // say 47, gives 47.
    pointNW = QGeoCoordinate(MaxSouth, MaxEast, MaxAlt);
    pointSE = QGeoCoordinate(MaxNorth, MaxWest, MinAlt);
}

bool OBKGeoBoundingCube::isValid() const
{
    // A missing altitude is NaN and fails both comparisons.
    return pointNW.isValid() && pointSE.isValid() && pointNW.latitude() != MaxSouth && pointSE.latitude() != MaxNorth
           && pointNW.longitude() != MaxEast && pointSE.longitude() != MaxWest && pointNW.altitude() < MaxAlt
           && pointSE.altitude() > MinAlt;
}

QGeoCoordinate OBKGeoBoundingCube::center() const
{
    if (!isValid()) {
        return QGeoCoordinate();
    }
    // Shifting to ranges from zero and back leaves the mean unchanged: latitudes 10 and 20 give
    // (100 + 110) / 2 - 90 = 15.
    const double latitude = ((pointSE.latitude() + 90.0) + (pointNW.latitude() + 90.0)) * 0.5 - 90.0;
    const double longitude = ((pointSE.longitude() + 180.0) + (pointNW.longitude() + 180.0)) * 0.5 - 180.0;
    const double altitude = (pointSE.altitude() + pointNW.altitude()) * 0.5;
    return QGeoCoordinate(latitude, longitude, altitude);
}

QList<QGeoCoordinate> OBKGeoBoundingCube::polygon2D(double clipTo) const
{
    if (!isValid()) {
        return {};
    }
    QGeoCoordinate nw = pointNW;
    QGeoCoordinate se = pointSE;
    double altitude = pointSE.altitude();
    if (clipTo > 0.0 && clipTo < area()) {
        const QGeoCoordinate middle = center();
        const double side = std::sqrt(clipTo);
        // The corners lie half a diagonal from the centre. For clipTo = 4 the side is 2 km and
        // half the diagonal is the root of 2, so they are placed about 1414 m away, to the
        // north-west and south-east.
        const double halfDiagonal = std::sqrt(std::pow(side * 0.5, 2.0) * 2.0);
        nw = middle.atDistanceAndAzimuth(halfDiagonal * 1000.0, 315.0);
        se = middle.atDistanceAndAzimuth(halfDiagonal * 1000.0, 135.0);
        // The clipped corners inherit the centre's altitude; the full box uses that of pointSE.
        altitude = se.altitude();
    }
    return {QGeoCoordinate(nw.latitude(), nw.longitude(), altitude), QGeoCoordinate(nw.latitude(), se.longitude(), altitude),
            QGeoCoordinate(se.latitude(), se.longitude(), altitude), QGeoCoordinate(se.latitude(), nw.longitude(), altitude),
            QGeoCoordinate(nw.latitude(), nw.longitude(), altitude)};
}

double OBKGeoBoundingCube::width() const
{
    return isValid() ? pointNW.distanceTo(QGeoCoordinate(pointNW.latitude(), pointSE.longitude())) : 0.0;
}

double OBKGeoBoundingCube::height() const
{
    return isValid() ? pointNW.distanceTo(QGeoCoordinate(pointSE.latitude(), pointNW.longitude())) : 0.0;
}

double OBKGeoBoundingCube::area() const
{
    // Metres become kilometres on each side: 2000 m by 3000 m gives 6.
    return isValid() ? width() / 1000.0 * height() / 1000.0 : 0.0;
}

double OBKGeoBoundingCube::radius() const
{
    // Half the ground diagonal in metres; distanceTo leaves altitude out.
    return isValid() ? pointNW.distanceTo(pointSE) * 0.5 : 0.0;
}
