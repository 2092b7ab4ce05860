/*
 * Checks the geodetic conversions against GeographicLib's command-line programs instead of stored
 * numbers. In the grid, local-frame and geodesic tests a row's coordinates go both to OBKGeo and,
 * as text, to the matching tool, whose output is split up and compared within a small tolerance.
 * Round trips feed OBKGeo's own result back in and must return to the starting position. The angle
 * and fuzzy-compare tests at the end use fixed expected values. The tools have to be installed,
 * since one that cannot run yields no output and fails the row.
 */
#include "common/OBKTestMain.h"

#include "GeoTestTools.h"
#include "Utilities/Geo/OBKGeo.h"

#include <QtGui/QVector3D>
#include <QtPositioning/QGeoCoordinate>
#include <QtTest/QtTest>

#include <cmath>
#include <limits>

// GeographicLib's own command-line tools are the reference: GeoConvert for the
// grid forms, GeodSolve for geodesics and CartConvert for local frames.
class OBKGeoTest : public QObject
{
    Q_OBJECT

private:
    // Runs a program on one line of input and returns the white-space separated tokens of its
    // output. On failure the error is logged and the list is empty, so callers check the size
    // before they index, and that check is what fails the test.
    static QStringList tool(const QString &program, const QStringList &args, const QString &input)
    {
        QByteArray out;
        QString error;
        if (!GeoTestTools::run(program, args, input.toLatin1() + '\n', out, error)) {
            qWarning().noquote() << error;
            return {};
        }
        return QString::fromLatin1(out).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    }

    // GeoConvert writes "33s" for UTM and a bare "n"/"s" for the polar grid.
    static void parseZone(const QString &token, int &zone, bool &south)
    {
        // "33s" gives zone 33 and south. A bare "n" leaves no digits and gives zone 0, the number
        // used for the polar grid throughout this test. The token must not be empty.
        const QString digits = token.left(token.size() - 1);
        zone = digits.isEmpty() ? 0 : digits.toInt();
        south = token.endsWith(QLatin1Char('s'));
    }

    // Fixed notation keeps small values out of exponent form. Nine decimals of a degree are about
    // 0.1 mm on the ground.
    static QString number(double v) { return QString::number(v, 'f', 9); }

private slots:
    void gridConversionsMatchGeoConvert_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::newRow("equator, prime meridian") << 0.0 << 0.0;
        // Zones are normally 6 degrees wide, so this row and the next, a fraction of a degree
        // apart, must land in zones 31 and 32.
        QTest::newRow("zone 31 east edge") << 10.0 << 5.9999999;
        QTest::newRow("zone 32 west edge") << 10.0 << 6.0;
        // By width alone 3.5 degrees east is zone 31, but off south-west Norway zone 32 is widened
        // to start at 3 degrees. Around Svalbard zone 32 is not used: 31 reaches to 9 degrees and
        // 33 starts there.
        QTest::newRow("Norway exception") << 56.5 << 3.5;
        QTest::newRow("Svalbard zone 31") << 78.0 << 8.9999999;
        QTest::newRow("Svalbard zone 33") << 78.0 << 9.0;
        QTest::newRow("antimeridian east") << -45.0 << 179.9999999;
        QTest::newRow("antimeridian west") << -45.0 << -180.0;
        QTest::newRow("southern hemisphere") << -33.9249 << 18.4241;
        QTest::newRow("western hemisphere") << 47.6062 << -122.3321;
        // UTM covers latitudes from -80 up to, but not including, 84 degrees; beyond that the
        // polar grid takes over and the zone is 0. This row and the next three sit on either side
        // of both limits.
        QTest::newRow("last UTM latitude north") << 83.9999999 << 10.0;
        QTest::newRow("first UPS latitude north") << 84.0 << 10.0;
        QTest::newRow("last UTM latitude south") << -80.0 << 10.0;
        QTest::newRow("first UPS latitude south") << -80.0000001 << 10.0;
        QTest::newRow("near north pole") << 89.5 << -135.0;
        QTest::newRow("north pole") << 90.0 << 0.0;
        QTest::newRow("south pole") << -90.0 << 0.0;
    }

    void gridConversionsMatchGeoConvert()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        const QGeoCoordinate coord(lat, lon);
        const QString latLon = number(lat) + QLatin1Char(' ') + number(lon);

        // Forward to UTM/UPS.
        const QStringList utm = tool(QStringLiteral("GeoConvert"), {QStringLiteral("-u"), QStringLiteral("-p"), QStringLiteral("4")}, latLon);
        QCOMPARE(utm.size(), 3);
        int refZone = -1;
        bool refSouth = false;
        parseZone(utm.at(0), refZone, refSouth);
        // The equator counts as northern, so a latitude of 0 must not come out as south.
        QCOMPARE(refSouth, lat < 0);
        double easting = 0.0;
        double northing = 0.0;
        QCOMPARE(OBKGeo::convertGeoToUtm(coord, easting, northing), refZone);
        // With -p 4 the tool prints metres to four decimals, which matches the 0.1 mm tolerance
        // here.
        QVERIFY2(std::abs(easting - utm.at(1).toDouble()) < 1e-4, qPrintable(QString::number(easting, 'f', 4)));
        QVERIFY2(std::abs(northing - utm.at(2).toDouble()) < 1e-4, qPrintable(QString::number(northing, 'f', 4)));

        // Back from the grid, with the hemisphere taken from the latitude's sign.
        const QString grid = (refZone ? QString::number(refZone) : QString()) + (refSouth ? QStringLiteral("s ") : QStringLiteral("n "))
                             + number(easting) + QLatin1Char(' ') + number(northing);
        // In a UTM zone the text reads like "33s easting northing"; on the polar grid the number
        // is left out and only the hemisphere letter remains.
        const QStringList back = tool(QStringLiteral("GeoConvert"), {QStringLiteral("-g"), QStringLiteral("-p"), QStringLiteral("9")}, grid);
        QCOMPARE(back.size(), 2);
        // The altitude of 123 is a marker: a grid position carries no height, so the conversion
        // must leave the one it finds.
        QGeoCoordinate reverse(1.0, 2.0, 123.0);
        QVERIFY(OBKGeo::convertUtmToGeo(easting, northing, refZone, lat < 0, reverse));
        QVERIFY(std::abs(reverse.latitude() - back.at(0).toDouble()) < 1e-9);
        QVERIFY(std::abs(reverse.latitude() - lat) < 1e-9);
        // At a pole any longitude names the same point, so only the latitude is compared there.
        if (std::abs(lat) < 90.0) {
            QVERIFY(std::abs(reverse.longitude() - back.at(1).toDouble()) < 1e-9);
        }
        QCOMPARE(reverse.altitude(), 123.0);

        // MGRS at 1 m: the same reference, written with a blank before each digit group.
        const QStringList mgrsRef = tool(QStringLiteral("GeoConvert"), {QStringLiteral("-m"), QStringLiteral("-p"), QStringLiteral("0")}, latLon);
        QCOMPARE(mgrsRef.size(), 1);
        const QString mgrs = OBKGeo::convertGeoToMgrs(coord);
        QCOMPARE(QString(mgrs).remove(QLatin1Char(' ')), mgrsRef.at(0));
        const QStringList groups = mgrs.split(QLatin1Char(' '));
        // One metre needs five digits for each axis, as in "32UMD 12345 67890". The first group
        // must end in a letter on the polar grid too, where it has no zone number.
        QCOMPARE(groups.size(), 3);
        QCOMPARE(groups.at(1).size(), 5);
        QCOMPARE(groups.at(2).size(), 5);
        QVERIFY(!groups.at(0).back().isDigit());

        // MGRS back to a position: the centre of the 1 m square.
        const QStringList centre = tool(QStringLiteral("GeoConvert"), {QStringLiteral("-g"), QStringLiteral("-p"), QStringLiteral("9")}, mgrsRef.at(0));
        // A reference names a square, not a point. The result can lie half a metre from the row's
        // position on each axis, so it is compared with the tool's centre and not with lat and
        // lon.
        QCOMPARE(centre.size(), 2);
        QGeoCoordinate fromMgrs;
        QVERIFY(OBKGeo::convertMgrsToGeo(mgrs, fromMgrs));
        QVERIFY(std::abs(fromMgrs.latitude() - centre.at(0).toDouble()) < 1e-9);
        QVERIFY(std::abs(fromMgrs.longitude() - centre.at(1).toDouble()) < 1e-9);
    }

    void mgrsTextForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reference");
        QTest::newRow("blanks as written") << QStringLiteral("32UMD 12345 67890") << QStringLiteral("32UMD1234567890");
        QTest::newRow("no blanks") << QStringLiteral("32UMD1234567890") << QStringLiteral("32UMD1234567890");
        QTest::newRow("outer and inner white space") << QStringLiteral(" \t32U MD 12345  67890 \n") << QStringLiteral("32UMD1234567890");
        QTest::newRow("blanks inside the letters") << QStringLiteral("3 2 U M D 1234567890") << QStringLiteral("32UMD1234567890");
        // Two digits for each axis name a 1 km square, so the position is 500 m in from its
        // south-west corner both ways. The next row has no digits and means the middle of a 100 km
        // square, 50 km in.
        QTest::newRow("reduced precision is the centre") << QStringLiteral("32UMD 12 67") << QStringLiteral("32UMD1267");
        QTest::newRow("100 km square only") << QStringLiteral("33HVD") << QStringLiteral("33HVD");
        QTest::newRow("southern UTM") << QStringLiteral("34H BH 59583 45888") << QStringLiteral("34HBH5958345888");
        QTest::newRow("north polar grid") << QStringLiteral("ZAH 00000 00000") << QStringLiteral("ZAH0000000000");
        QTest::newRow("south polar grid") << QStringLiteral("BAN 12345 67890") << QStringLiteral("BAN1234567890");
    }

    void mgrsTextForms()
    {
        QFETCH(QString, text);
        QFETCH(QString, reference);
        const QStringList centre = tool(QStringLiteral("GeoConvert"), {QStringLiteral("-g"), QStringLiteral("-p"), QStringLiteral("9")}, reference);
        QCOMPARE(centre.size(), 2);
        QGeoCoordinate coord(1.0, 2.0, 3.0);
        QVERIFY(OBKGeo::convertMgrsToGeo(text, coord));
        QVERIFY(std::abs(coord.latitude() - centre.at(0).toDouble()) < 1e-9);
        QVERIFY(std::abs(coord.longitude() - centre.at(1).toDouble()) < 1e-9);
        QCOMPARE(coord.altitude(), 3.0);
    }

    void badGridInputFails()
    {
        const QGeoCoordinate untouched(1.0, 2.0, 3.0);
        QGeoCoordinate coord = untouched;
        // Zones 61 and -1 are outside the valid numbers. The two calls after them have a valid
        // zone and fail on the easting alone, one far too large and one NaN.
        QVERIFY(!OBKGeo::convertUtmToGeo(500000.0, 4000000.0, 61, false, coord));
        QVERIFY(!OBKGeo::convertUtmToGeo(500000.0, 4000000.0, -1, false, coord));
        QVERIFY(!OBKGeo::convertUtmToGeo(5.0e7, 4000000.0, 33, false, coord));
        QVERIFY(!OBKGeo::convertUtmToGeo(std::nan(""), 4000000.0, 33, false, coord));
        // Nine or eleven digits cannot be split evenly between easting and northing, and zone 61
        // does not exist. INVALID is the text GeographicLib itself uses for an undefined position,
        // so it is a case apart from plain garbage.
        for (const char *bad : {"", "   ", "garbage", "32UMD123456789", "32UMD12345678901", "61UMD1234567890", "INVALID"}) {
            QVERIFY2(!OBKGeo::convertMgrsToGeo(QString::fromLatin1(bad), coord), bad);
        }
        // The same coordinate went through the failing calls above, so one comparison shows that
        // none of them wrote to it.
        QCOMPARE(coord, untouched);
        QCOMPARE(coord.altitude(), 3.0);

        // A position without coordinates is no grid position.
        double easting = 7.0;
        double northing = 8.0;
        // Zone 0 is also the result for polar positions, so the test checks as well that easting
        // and northing keep their values.
        QCOMPARE(OBKGeo::convertGeoToUtm(QGeoCoordinate(), easting, northing), 0);
        QCOMPARE(easting, 7.0);
        QCOMPARE(northing, 8.0);
        QVERIFY(OBKGeo::convertGeoToMgrs(QGeoCoordinate()).isEmpty());
    }

    void localFramesMatchCartConvert_data()
    {
        QTest::addColumn<QGeoCoordinate>("origin");
        QTest::addColumn<QGeoCoordinate>("coord");
        QTest::newRow("both with altitude") << QGeoCoordinate(47.0, 8.0, 400.0) << QGeoCoordinate(47.1, 8.5, 1200.0);
        QTest::newRow("southern, west") << QGeoCoordinate(-33.9, -70.6, 20.0) << QGeoCoordinate(-34.0, -70.5, -15.0);
        QTest::newRow("below origin, no altitude") << QGeoCoordinate(47.0, 8.0, 100.0) << QGeoCoordinate(47.0, 8.0);
        QTest::newRow("origin without altitude") << QGeoCoordinate(47.0, 8.0) << QGeoCoordinate(47.001, 8.002, 50.0);
        QTest::newRow("across the antimeridian") << QGeoCoordinate(-16.5, 179.99, 0.0) << QGeoCoordinate(-16.5, -179.99, 0.0);
    }

    void localFramesMatchCartConvert()
    {
        QFETCH(QGeoCoordinate, origin);
        QFETCH(QGeoCoordinate, coord);
        // QGeoCoordinate reports a missing altitude as NaN. The NED functions are expected to
        // count it as 0, so the reference tool is given 0 as well.
        const auto orZero = [](double alt) { return std::isnan(alt) ? 0.0 : alt; };
        const QStringList enu = tool(QStringLiteral("CartConvert"),
                                     {QStringLiteral("-l"), number(origin.latitude()), number(origin.longitude()),
                                      number(orZero(origin.altitude())), QStringLiteral("-p"), QStringLiteral("9")},
                                     number(coord.latitude()) + QLatin1Char(' ') + number(coord.longitude()) + QLatin1Char(' ')
                                         + number(orZero(coord.altitude())));
        QCOMPARE(enu.size(), 3);
        const double east = enu.at(0).toDouble();
        const double north = enu.at(1).toDouble();
        const double up = enu.at(2).toDouble();

        double x = 0.0;
        double y = 0.0;
        double z = 0.0;
        OBKGeo::convertGeodeticToNed(coord, origin, x, y, z);
        // The tool answers in the order east, north, up, while NED is north, east, down: x pairs
        // with north, y with east, and z is the negative of up. With the origin at 100 m and a
        // point without altitude at the same place, up is -100 and z is 100.
        QVERIFY(std::abs(x - north) < 1e-6);
        QVERIFY(std::abs(y - east) < 1e-6);
        QVERIFY(std::abs(z + up) < 1e-6);

        // Back again: same place, altitude in the origin's reference.
        QGeoCoordinate back;
        OBKGeo::convertNedToGeodetic(x, y, z, origin, back);
        QVERIFY(std::abs(back.latitude() - coord.latitude()) < 1e-9);
        QVERIFY(std::abs(back.longitude() - coord.longitude()) < 1e-9);
        // A missing altitude comes back as 0 and not as NaN, because it entered the frame as 0.
        QVERIFY(std::abs(back.altitude() - orZero(coord.altitude())) < 1e-6);

        // ENU keeps missing altitudes missing.
        const QVector3D v = OBKGeo::convertGeodeticToEnu(coord, origin);
        if (std::isnan(origin.altitude()) || std::isnan(coord.altitude())) {
            QVERIFY(std::isnan(v.x()) && std::isnan(v.y()) && std::isnan(v.z()));
        } else {
            // QVector3D holds floats, so the tolerance grows with the value. At 38 km neighbouring
            // floats are about 4 mm apart, and the allowance is about 39 mm.
            QVERIFY(std::abs(v.x() - east) <= std::abs(east) * 1e-6 + 1e-3);
            QVERIFY(std::abs(v.y() - north) <= std::abs(north) * 1e-6 + 1e-3);
            QVERIFY(std::abs(v.z() - up) <= std::abs(up) * 1e-6 + 1e-3);
        }
    }

    void nedOfOriginIsExactlyZero()
    {
        for (const QGeoCoordinate &origin : {QGeoCoordinate(47.3977419, 8.5455938, 488.0), QGeoCoordinate(-89.9, 123.0)}) {
            // Starting from 1.0 shows that the three outputs are really written.
            double x = 1.0;
            double y = 1.0;
            double z = 1.0;
            OBKGeo::convertGeodeticToNed(origin, origin, x, y, z);
            // QCOMPARE's margin for doubles is relative to the smaller value, so against 0.0 there
            // is none and the result has to be exactly zero.
            QCOMPARE(x, 0.0);
            QCOMPARE(y, 0.0);
            QCOMPARE(z, 0.0);
        }
    }

    void geodesicDistanceMatchesGeodSolve_data()
    {
        QTest::addColumn<QGeoCoordinate>("from");
        QTest::addColumn<QGeoCoordinate>("to");
        QTest::newRow("short hop") << QGeoCoordinate(47.397742, 8.545594) << QGeoCoordinate(47.398, 8.546);
        QTest::newRow("transatlantic") << QGeoCoordinate(40.64, -73.78) << QGeoCoordinate(1.36, 103.99);
        QTest::newRow("across the antimeridian") << QGeoCoordinate(-16.5, 179.5) << QGeoCoordinate(-17.0, -179.5);
        // Nearly opposite points are the hard case for geodesics, where simple iterative solutions
        // may fail to converge.
        QTest::newRow("nearly antipodal") << QGeoCoordinate(0.0, 0.0) << QGeoCoordinate(0.5, 179.7);
        QTest::newRow("pole to pole") << QGeoCoordinate(90.0, 0.0) << QGeoCoordinate(-90.0, 0.0);
        QTest::newRow("altitudes ignored") << QGeoCoordinate(10.0, 10.0, 0.0) << QGeoCoordinate(10.0, 10.1, 9000.0);
    }

    void geodesicDistanceMatchesGeodSolve()
    {
        QFETCH(QGeoCoordinate, from);
        QFETCH(QGeoCoordinate, to);
        const QStringList ref = tool(QStringLiteral("GeodSolve"), {QStringLiteral("-i"), QStringLiteral("-p"), QStringLiteral("6")},
                                     QStringList{number(from.latitude()), number(from.longitude()), number(to.latitude()),
                                                 number(to.longitude())}
                                         .join(QLatin1Char(' ')));
        // For the inverse problem GeodSolve prints the azimuths at both ends and then the distance
        // in metres, hence index 2 below.
        QCOMPARE(ref.size(), 3);
        const double distance = OBKGeo::geodesicDistance(from, to);
        QVERIFY2(std::abs(distance - ref.at(2).toDouble()) < 1e-5, qPrintable(QString::number(distance, 'f', 6)));
    }

    void interpolatePathFollowsGeodesic_data()
    {
        QTest::addColumn<QGeoCoordinate>("from");
        QTest::addColumn<QGeoCoordinate>("to");
        QTest::addColumn<int>("numPoints");
        QTest::addColumn<int>("expected");
        QTest::newRow("five points, climbing") << QGeoCoordinate(47.0, 8.0, 10.0) << QGeoCoordinate(47.2, 8.3, 50.0) << 5 << 5;
        QTest::newRow("long line, descending") << QGeoCoordinate(51.47, -0.45, 3000.0) << QGeoCoordinate(40.64, -73.78, 0.0) << 7 << 7;
        // A path has at least its two ends, so 0, 1 and -4 are raised to 2.
        QTest::newRow("zero becomes two") << QGeoCoordinate(-33.0, 151.0, 5.0) << QGeoCoordinate(-33.1, 151.2, 6.0) << 0 << 2;
        QTest::newRow("one becomes two") << QGeoCoordinate(-33.0, 151.0, 5.0) << QGeoCoordinate(-33.1, 151.2, 6.0) << 1 << 2;
        QTest::newRow("negative becomes two") << QGeoCoordinate(-33.0, 151.0, 5.0) << QGeoCoordinate(-33.1, 151.2, 6.0) << -4 << 2;
        QTest::newRow("missing altitude at one end") << QGeoCoordinate(10.0, 10.0) << QGeoCoordinate(10.5, 10.5, 100.0) << 4 << 4;
    }

    void interpolatePathFollowsGeodesic()
    {
        QFETCH(QGeoCoordinate, from);
        QFETCH(QGeoCoordinate, to);
        QFETCH(int, numPoints);
        QFETCH(int, expected);

        const QList<QGeoCoordinate> path = OBKGeo::interpolatePath(from, to, numPoints);
        QCOMPARE(path.size(), expected);

        const QString ends = QStringList{number(from.latitude()), number(from.longitude()), number(to.latitude()), number(to.longitude())}
                                 .join(QLatin1Char(' '));
        const QStringList inverse = tool(QStringLiteral("GeodSolve"), {QStringLiteral("-i"), QStringLiteral("-p"), QStringLiteral("9")}, ends);
        QCOMPARE(inverse.size(), 3);
        const double length = inverse.at(2).toDouble();
        QStringList distances;
        for (int i = 0; i < expected; ++i) {
            // The reference points are evenly spaced in distance: five points on a line of length
            // L sit at 0, L/4, L/2, 3L/4 and L. The rows expect 2 points or more, so the divisor
            // is not zero.
            distances << number(length * i / (expected - 1));
        }
        QByteArray out;
        QString error;
        // With -I the tool takes the end points from its arguments, reads one distance per input
        // line and answers with one line for each. tool() would merge those lines into a single
        // token list, so the program is run directly.
        QVERIFY2(GeoTestTools::run(QStringLiteral("GeodSolve"),
                                   QStringList{QStringLiteral("-I")} + ends.split(QLatin1Char(' ')) + QStringList{QStringLiteral("-p"), QStringLiteral("9")},
                                   distances.join(QLatin1Char('\n')).toLatin1() + '\n', out, error),
                 qPrintable(error));
        const QStringList lines = QString::fromLatin1(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), expected);

        // Altitude is expected to change linearly with the point number. If either end has none,
        // climb is NaN and so is the altitude of each point, the first included, because NaN times
        // 0 is still NaN.
        const double climb = to.altitude() - from.altitude();
        for (int i = 0; i < expected; ++i) {
            const QStringList ref = lines.at(i).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            QVERIFY(std::abs(path.at(i).latitude() - ref.at(0).toDouble()) < 1e-9);
            QVERIFY(std::abs(path.at(i).longitude() - ref.at(1).toDouble()) < 1e-9);
            const double alt = from.altitude() + climb * i / (expected - 1);
            if (std::isnan(alt)) {
                QVERIFY(std::isnan(path.at(i).altitude()));
            } else {
                QVERIFY(std::abs(path.at(i).altitude() - alt) < 1e-9);
            }
        }
        QCOMPARE(path.first().latitude(), from.latitude());
        QCOMPARE(path.first().longitude(), from.longitude());
    }

    void interpolatePathLimits()
    {
        const QGeoCoordinate a(47.0, 8.0, 10.0);
        const QGeoCoordinate b(47.1, 8.1, 20.0);
        // Too large a count is cut down with a warning and still gives a path; it is not an error.
        QTest::ignoreMessage(QtWarningMsg, "interpolatePath: numPoints 20000 exceeds maximum, clamping to 10000");
        QCOMPARE(OBKGeo::interpolatePath(a, b, 20000).size(), 10000);

        // A line of zero length has no direction, yet the requested count holds: six copies of the
        // point, altitude included.
        const QList<QGeoCoordinate> same = OBKGeo::interpolatePath(a, a, 6);
        QCOMPARE(same, QList<QGeoCoordinate>(6, a));
    }

    void wrapAngleRadians_data()
    {
        QTest::addColumn<double>("angle");
        QTest::addColumn<double>("expected");
        QTest::newRow("in band") << 1.0 << 1.0;
        QTest::newRow("zero") << 0.0 << 0.0;
        // One turn is the float value 6.2831855, so 3.5 becomes 3.5 - 6.2831855 = -2.7831855.
        QTest::newRow("just above pi") << 3.5 << -2.7831855;
        // The band is open below and closed above, with limits a little beyond pi. The lower limit
        // therefore moves up by one turn to 3.1415925, while the upper limit in the next row stays
        // where it is.
        QTest::newRow("open lower bound moves up") << -3.1415929794311523 << 3.1415925;
        QTest::newRow("closed upper bound stays") << 3.1415929794311523 << 3.1415929794311523;
        QTest::newRow("below minus pi") << -4.0 << 2.2831853;
        QTest::newRow("several turns") << 20.0 << 1.1504437;
        // Far out the turn is the float one, so the remainder drifts from the exact 2*pi one.
        QTest::newRow("one hundred") << 100.0 << -0.5309677;
        // The float turn exceeds 2*pi by about 1.7e-7. Over the 159 turns taken off 1000 this adds
        // up to about 2.8e-5, more than the 2e-6 tolerance, so a reduction by the exact 2*pi would
        // fail this row.
        QTest::newRow("beyond twenty pi") << 1000.0 << 0.9735084;
        QTest::newRow("far negative") << -1.0e6 << 0.3853917;
    }

    void wrapAngleRadians()
    {
        QFETCH(double, angle);
        QFETCH(double, expected);
        // The leading :: is needed because this slot has the same name and hides the function
        // inside the class.
        const float wrapped = ::wrapAngleRadians(angle);
        QVERIFY2(std::abs(wrapped - expected) < 2e-6, qPrintable(QString::number(wrapped, 'g', 10)));
        QVERIFY(wrapped > -3.1415929794311523f && wrapped <= 3.1415929794311523f);

        // Whatever the path, the result differs from the input by whole float turns.
        const double turns = (angle - wrapped) / 6.2831854820251465;
        // For 3.5 this is (3.5 + 2.7831855) / 6.2831855, which is one turn. The check does not
        // depend on the expected column.
        QVERIFY(std::abs(turns - std::round(turns)) < 1e-3);
    }

    void wrapAngleRadiansNaN()
    {
        QVERIFY(std::isnan(::wrapAngleRadians(std::nan(""))));
        // Infinity has no remainder, so it gives NaN as well instead of some value in the band.
        QVERIFY(std::isnan(::wrapAngleRadians(std::numeric_limits<double>::infinity())));
    }

    void fuzzyCompareDoubles_data()
    {
        const double nan = std::nan("");
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<bool>("equal");
        // Two NaN values count as equal here, unlike with ==, while NaN against a number is
        // different.
        QTest::newRow("NaN, NaN") << nan << nan << true;
        QTest::newRow("NaN, 1") << nan << 1.0 << false;
        QTest::newRow("1, NaN") << 1.0 << nan << false;
        QTest::newRow("0, 0") << 0.0 << 0.0 << true;
        QTest::newRow("0, -0") << 0.0 << -0.0 << true;
        // The margin scales with the values compared, so at zero it vanishes and even 1e-300 is
        // different. Near 1 it lies between the 1e-13 and 1e-11 of the next two rows.
        QTest::newRow("0, tiny") << 0.0 << 1e-300 << false;
        QTest::newRow("within 1e-12") << 1.0 << 1.0 + 1e-13 << true;
        QTest::newRow("beyond 1e-12") << 1.0 << 1.0 + 1e-11 << false;
        QTest::newRow("large values") << 6378137.0 << 6378137.0000000001 << true;
        QTest::newRow("opposite signs") << 1.0 << -1.0 << false;
    }

    void fuzzyCompareDoubles()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(bool, equal);
        QCOMPARE(::fuzzyCompareDoubles(a, b), equal);
        // The arguments are swapped to show that the result does not depend on their order, which
        // matters most for the rows with one NaN or one zero.
        QCOMPARE(::fuzzyCompareDoubles(b, a), equal);
    }
};

OBK_REGISTER_TEST(OBKGeoTest);
#include "OBKGeoTest.moc"
