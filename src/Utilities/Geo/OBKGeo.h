#pragma once

#include <QtCore/QList>

class QGeoCoordinate;
class QString;
class QVector3D;

// Conversions between geodetic positions and local frames, the UTM/UPS grid and
// MGRS text, plus geodesic measures, all on the WGS-84 ellipsoid. Functions are
// reentrant; a QGeoCoordinate whose altitude is NaN has no altitude.
namespace OBKGeo {

// North-east-down offsets of coord from origin, in metres. Missing altitudes count as 0.
void convertGeodeticToNed(const QGeoCoordinate &coord, const QGeoCoordinate &origin,
                          double &x, double &y, double &z);
// Inverse of convertGeodeticToNed: the altitude comes back in the origin's reference.
void convertNedToGeodetic(double x, double y, double z, const QGeoCoordinate &origin,
                          QGeoCoordinate &coord);
// East-north-up offsets; a missing altitude on either side gives NaN components.
QVector3D convertGeodeticToEnu(const QGeoCoordinate &coord, const QGeoCoordinate &origin);

// Returns the zone (1..60 UTM, 0 UPS) or 0 on failure, leaving the outs untouched.
int convertGeoToUtm(const QGeoCoordinate &coord, double &easting, double &northing);
bool convertUtmToGeo(double easting, double northing, int zone, bool southhemi, QGeoCoordinate &coord);

// MGRS at 1 m precision, written as "32UMD 12345 67890"; blanks are ignored on input.
QString convertGeoToMgrs(const QGeoCoordinate &coord);
bool convertMgrsToGeo(const QString &mgrs, QGeoCoordinate &coord);

double geodesicDistance(const QGeoCoordinate &from, const QGeoCoordinate &to);
// Points evenly spaced along the geodesic from..to (2..10000 of them), altitude linear.
QList<QGeoCoordinate> interpolatePath(const QGeoCoordinate &from, const QGeoCoordinate &to, int numPoints);

} // namespace OBKGeo

// Folds an angle into (-pi, pi] using single-precision pi, as the vehicle attitude uses.
float wrapAngleRadians(double angle);
// Relative comparison of doubles in which NaN equals NaN.
bool fuzzyCompareDoubles(double value1, double value2);
