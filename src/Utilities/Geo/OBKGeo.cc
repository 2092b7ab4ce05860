/*
 * Converts positions between geodetic coordinates, local metric frames, UTM/UPS grid values and
 * MGRS text by way of GeographicLib, and adds distance, path and angle helpers. The frame
 * conversions build a LocalCartesian at the origin for the call and reorder its axes where needed.
 * Both forward grid conversions pass through gridForward, and reading MGRS ends in
 * convertUtmToGeo. The grid and MGRS functions catch the library's exceptions and report failure
 * by return value.
 */
#include "OBKGeo.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <GeographicLib/Geocentric.hpp>
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>
#include <GeographicLib/LocalCartesian.hpp>
#include <GeographicLib/MGRS.hpp>
#include <GeographicLib/UTMUPS.hpp>

#include <QtCore/QString>
#include <QtGui/QVector3D>
#include <QtPositioning/QGeoCoordinate>

#include <cfloat>
#include <cmath>
#include <exception>

OBK_LOGGING_CATEGORY(OBKGeoLog, "Utilities.OBKGeo")

namespace OBKGeo {

namespace Detail {

// Frames are tangent to the ellipsoid at the origin; GeographicLib's WGS-84
// model is a function-local constant, so building a frame is cheap and thread-safe.
GeographicLib::LocalCartesian localFrame(double lat, double lon, double alt)
{
    return GeographicLib::LocalCartesian(lat, lon, alt, GeographicLib::Geocentric::WGS84());
}

double altitudeOrZero(const QGeoCoordinate &coord)
{
    const double alt = coord.altitude();
    return std::isnan(alt) ? 0.0 : alt;
}

constexpr int maxInterpolationPoints = 10000;

struct GridPosition
{
    int zone = 0;
    bool northp = false;
    double x = 0.0;
    double y = 0.0;
};

// Forward UTM/UPS with the standard zone. A NaN position does not throw: the
// library hands back an invalid zone and NaN grid values, which must not pass
// for a result. Bad input otherwise throws GeographicLib's error.
bool gridForward(const QGeoCoordinate &coord, GridPosition &grid)
{
    GeographicLib::UTMUPS::Forward(coord.latitude(), coord.longitude(), grid.zone, grid.northp, grid.x, grid.y);
    if (grid.zone == GeographicLib::UTMUPS::INVALID) {
        qCDebug(OBKGeoLog) << "no grid position for" << coord;
        return false;
    }
    return true;
}

} // namespace Detail

void convertGeodeticToNed(const QGeoCoordinate &coord, const QGeoCoordinate &origin,
                          double &x, double &y, double &z)
{
    if (coord == origin) {
        // Avoid round-off: the origin is exactly the frame's centre.
        x = y = z = 0.0;
        return;
    }

    const GeographicLib::LocalCartesian frame =
        Detail::localFrame(origin.latitude(), origin.longitude(), Detail::altitudeOrZero(origin));
    double east = 0.0;
    double north = 0.0;
    double up = 0.0;
    frame.Forward(coord.latitude(), coord.longitude(), Detail::altitudeOrZero(coord), east, north, up);
    // The library answers east, north, up; the result wants north, east, down. A point 10 m
    // straight above the origin has up = 10 and so z = -10.
    x = north;
    y = east;
    z = -up;
}

void convertNedToGeodetic(double x, double y, double z, const QGeoCoordinate &origin, QGeoCoordinate &coord)
{
    const GeographicLib::LocalCartesian frame =
        Detail::localFrame(origin.latitude(), origin.longitude(), Detail::altitudeOrZero(origin));
    double lat = 0.0;
    double lon = 0.0;
    double alt = 0.0;
    frame.Reverse(y, x, -z, lat, lon, alt);
    coord.setLatitude(lat);
    coord.setLongitude(lon);
    coord.setAltitude(alt);
}

QVector3D convertGeodeticToEnu(const QGeoCoordinate &coord, const QGeoCoordinate &origin)
{
    // Altitudes go in as they are, without altitudeOrZero, so that a missing one shows up as NaN
    // instead of passing for height 0.
    const GeographicLib::LocalCartesian frame =
        Detail::localFrame(origin.latitude(), origin.longitude(), origin.altitude());
    double east = 0.0;
    double north = 0.0;
    double up = 0.0;
    frame.Forward(coord.latitude(), coord.longitude(), coord.altitude(), east, north, up);
    return QVector3D(static_cast<float>(east), static_cast<float>(north), static_cast<float>(up));
}

int convertGeoToUtm(const QGeoCoordinate &coord, double &easting, double &northing)
{
    try {
        Detail::GridPosition grid;
        if (!Detail::gridForward(coord, grid)) {
            return 0;
        }
        // Written only now, after the zone check: a throw or an invalid zone leaves the caller's
        // values alone. The hemisphere is not handed back, so a caller wanting to reverse the
        // conversion has to know it.
        easting = grid.x;
        northing = grid.y;
        return grid.zone;
    } catch (const std::exception &e) {
        qCDebug(OBKGeoLog) << e.what();
        return 0;
    }
}

bool convertUtmToGeo(double easting, double northing, int zone, bool southhemi, QGeoCoordinate &coord)
{
    try {
        double lat = 0.0;
        double lon = 0.0;
        GeographicLib::UTMUPS::Reverse(zone, !southhemi, easting, northing, lat, lon);
        // An invalid zone yields NaN here without an exception. coord is written after this test,
        // and its altitude is left as it was.
        if (std::isnan(lat) || std::isnan(lon)) {
            qCDebug(OBKGeoLog) << "convertUtmToGeo: no position for zone" << zone << easting << northing;
            return false;
        }
        coord.setLatitude(lat);
        coord.setLongitude(lon);
        return true;
    } catch (const std::exception &e) {
        qCDebug(OBKGeoLog) << e.what();
        return false;
    }
}

QString convertGeoToMgrs(const QGeoCoordinate &coord)
{
    std::string raw;
    try {
        Detail::GridPosition grid;
        if (!Detail::gridForward(coord, grid)) {
            return QString();
        }
        // The latitude is passed along so that the library need not work it out again from the
        // grid values to choose the band letter; 5 digits per axis give 1 m.
        GeographicLib::MGRS::Forward(grid.zone, grid.northp, grid.x, grid.y, coord.latitude(), 5, raw);
    } catch (const std::exception &e) {
        qCDebug(OBKGeoLog) << e.what();
        return QString();
    }

    // "32UMD1234567890" -> "32UMD 12345 67890": split the trailing digits in two halves.
    const QString text = QString::fromStdString(raw);
    qsizetype n = text.size() - 1;
    while (n >= 0 && text.at(n).isDigit()) {
        --n;
    }
    if (n < 0) {
        return text;
    }
    // For the 15 characters above, n stops at index 4, the D, so m = (15 - 4 - 1) / 2 = 5 and the
    // halves start at 5 and 10. Scanning from the end keeps the zone digits out of the count.
    const qsizetype m = (text.size() - n - 1) / 2;
    return text.left(n + 1) + QLatin1Char(' ') + text.mid(n + 1, m) + QLatin1Char(' ') + text.mid(n + 1 + m);
}

bool convertMgrsToGeo(const QString &mgrs, QGeoCoordinate &coord)
{
    const QString compact = mgrs.simplified().remove(QLatin1Char(' '));
    int zone = 0;
    bool northp = false;
    double x = 0.0;
    double y = 0.0;
    try {
        int prec = 0;
        // The last argument asks for the centre of the square, so a 1 m reference comes back half
        // a metre in from its south-west corner on both axes.
        GeographicLib::MGRS::Reverse(compact.toStdString(), zone, northp, x, y, prec, true);
    } catch (const std::exception &e) {
        qCDebug(OBKGeoLog) << e.what();
        return false;
    }
    // The library reads the text "INVALID" as an invalid zone rather than an error.
    if (zone == GeographicLib::UTMUPS::INVALID) {
        qCDebug(OBKGeoLog) << "convertMgrsToGeo: invalid reference" << mgrs;
        return false;
    }
    return convertUtmToGeo(x, y, zone, !northp, coord);
}

double geodesicDistance(const QGeoCoordinate &from, const QGeoCoordinate &to)
{
    double s12 = 0.0;
    GeographicLib::Geodesic::WGS84().Inverse(from.latitude(), from.longitude(), to.latitude(), to.longitude(), s12);
    return s12;
}

QList<QGeoCoordinate> interpolatePath(const QGeoCoordinate &from, const QGeoCoordinate &to, int numPoints)
{
    // At least two points also keeps numPoints - 1 below from being zero.
    if (numPoints < 2) {
        numPoints = 2;
    } else if (numPoints > Detail::maxInterpolationPoints) {
        qCWarning(OBKGeoLog) << "interpolatePath: numPoints" << numPoints << "exceeds maximum, clamping to"
                             << Detail::maxInterpolationPoints;
        numPoints = Detail::maxInterpolationPoints;
    }

    QList<QGeoCoordinate> path;
    path.reserve(numPoints);
    // Equality includes altitude, so two points one above the other still go through the line: its
    // length is 0 and just the altitude changes.
    if (from == to) {
        path.fill(from, numPoints);
        return path;
    }

    using GeographicLib::Geodesic;
    const GeographicLib::GeodesicLine line = Geodesic::WGS84().InverseLine(
        from.latitude(), from.longitude(), to.latitude(), to.longitude(),
        Geodesic::LATITUDE | Geodesic::LONGITUDE | Geodesic::DISTANCE_IN);
    const double length = line.Init() ? line.Distance() : std::nan("");
    const double altDelta = to.altitude() - from.altitude();

    for (int i = 0; i < numPoints; ++i) {
        // Five points give t = 0, 0.25, 0.5, 0.75 and 1. A missing altitude at either end makes
        // the whole path's altitudes NaN.
        const double t = static_cast<double>(i) / static_cast<double>(numPoints - 1);
        double lat = 0.0;
        double lon = 0.0;
        line.Position(t * length, lat, lon);
        path.append(QGeoCoordinate(lat, lon, from.altitude() + t * altDelta));
    }
    return path;
}

} // namespace OBKGeo

float wrapAngleRadians(double angle)
{
    // Single-precision constants: attitude arrives as float, and the band must
    // match what the float conversion below can represent.
    constexpr float piF = static_cast<float>(M_PI);
    constexpr double bound = static_cast<double>(piF + FLT_EPSILON);
    constexpr double turn = static_cast<double>(static_cast<float>(2.0 * M_PI));
    constexpr double directLimit = 20.0 * M_PI;

    // Written as a negation so that NaN takes this branch too; it then fails both loop tests and
    // is returned as NaN. Beyond the limit fmod replaces what could be a very long run of
    // subtractions; within it about ten suffice, and 7.0 needs one to reach 0.717.
    if (!(angle > -directLimit && angle < directLimit)) {
        angle = std::fmod(angle, turn);
    }
    while (angle > bound) {
        angle -= turn;
    }
    while (angle <= -bound) {
        angle += turn;
    }
    return static_cast<float>(angle);
}

bool fuzzyCompareDoubles(double value1, double value2)
{
    const bool nan1 = std::isnan(value1);
    const bool nan2 = std::isnan(value2);
    if (nan1 || nan2) {
        return nan1 && nan2;
    }
    // Needed for equal infinities, whose difference is NaN and fails the relative test.
    if (value1 == value2) {
        return true;
    }
    // The tolerance scales with the smaller magnitude, so 0 against a non-zero value is unequal.
    return qFuzzyCompare(value1, value2);
}
