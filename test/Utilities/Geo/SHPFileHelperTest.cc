/*
 * Builds small shapefiles with external command-line tools, loads them back through SHPFileHelper
 * and compares coordinates, logged warnings and exact error texts. Test slots put their files in
 * one shared temporary directory, so each picks base names of its own. The usual path is a list of
 * numbers turned into arguments, a tool run that writes the geometry, a projection file beside it,
 * then a load or validate call. Expected log messages must be announced before the call that logs
 * them, because QtTest fails a test whose announced message never arrives. Slots ending in _data
 * supply the rows for the slot of the same name.
 */
#include "common/OBKTestMain.h"

#include "GeoTestTools.h"
#include "Utilities/Geo/SHPFileHelper.h"

#include <QtCore/QTemporaryDir>
#include <QtPositioning/QGeoCoordinate>
#include <QtTest/QtTest>

#include <cmath>
#include <memory>

using GeoList = QList<QGeoCoordinate>;
using GeoLists = QList<QList<QGeoCoordinate>>;

// Shapefiles come from the real tools: ogr2ogr (reprojecting with PROJ, so UTM
// files also check our grid conversion) and shapelib's shpcreate/shpadd, which
// write rings exactly as given. Projection files come from gdalsrsinfo.
class SHPFileHelperTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir _dir;
    // Keyed by the system name as passed in, such as "EPSG:4326", and kept for the whole run
    // because QtTest uses one object for all slots.
    QHash<QString, QByteArray> _wkt;

    QString path(const QString &name) const { return _dir.filePath(name); }

    // Runs one program and turns failure into a logged warning plus false, so the caller's QVERIFY
    // stops the test where the tool was needed. The output argument is optional and is left
    // untouched when the run fails.
    static bool tool(const QString &program, const QStringList &args, QByteArray *output = nullptr)
    {
        QByteArray out;
        QString error;
        if (!GeoTestTools::run(program, args, {}, out, error)) {
            qWarning().noquote() << error;
            return false;
        }
        if (output) {
            *output = out;
        }
        return true;
    }

    // The ESRI form of an EPSG system, as GDAL writes it into ".prj" files.
    // GDAL takes a while to start, so each system is asked for once.
    QByteArray esriWkt(const QString &srs)
    {
        auto it = _wkt.find(srs);
        if (it == _wkt.end()) {
            QByteArray wkt;
            // The result is not checked here. After a failed run wkt stays empty and a lone
            // newline is cached, so the trouble shows up in the test that uses the projection,
            // next to the warning from tool().
            tool(QStringLiteral("gdalsrsinfo"), {QStringLiteral("--single-line"), QStringLiteral("-o"), QStringLiteral("wkt_esri"), srs}, &wkt);
            it = _wkt.insert(srs, wkt.trimmed() + '\n');
        }
        return *it;
    }

    // shpcreate + one shpadd per record; a record is shpadd's argument list.
    bool shapelibFile(const QString &shp, const QString &type, const QList<QStringList> &records, const QString &srs)
    {
        // Drops the four characters of ".shp", because the tools and the ".prj" name work from the
        // bare base name. The argument must therefore end in a four-character extension.
        const QString base = shp.left(shp.size() - 4);
        if (!tool(QStringLiteral("shpcreate"), {base, type})) {
            return false;
        }
        // Records are appended in list order, so the position in the list is the entity number
        // that appears in the loader's messages.
        for (const QStringList &record : records) {
            if (!tool(QStringLiteral("shpadd"), QStringList{base} + record)) {
                return false;
            }
        }
        // An empty srs means success without a ".prj", which fileErrors() uses to test a shapefile
        // that has no projection.
        return srs.isEmpty() || GeoTestTools::writeFile(base + QStringLiteral(".prj"), esriWkt(srs));
    }

    // Fixed notation with six decimals keeps large grid values exact. The default format has six
    // significant digits and would turn 5200001 into 5.2e+06, losing the single metre that
    // filterKeepsMinimum() depends on.
    static QStringList numbers(std::initializer_list<double> values)
    {
        QStringList list;
        for (double v : values) {
            list << QString::number(v, 'f', 6);
        }
        return list;
    }

    // Compares position only; altitude is checked separately. The tolerance of 1e-8 degrees is
    // about a millimetre of latitude, enough for rounding in a grid conversion and back. A
    // coordinate with NaN members fails, since comparisons with NaN are false.
    static bool near(const QGeoCoordinate &a, const QGeoCoordinate &b)
    {
        return std::abs(a.latitude() - b.latitude()) < 1e-8 && std::abs(a.longitude() - b.longitude()) < 1e-8;
    }

private slots:
    // When this slot fails QtTest runs none of the others, so they can rely on the directory being
    // there.
    void initTestCase() { QVERIFY(_dir.isValid()); }

    // Covers geographic and UTM systems, both hemispheres, and types with and without heights. The
    // row name also becomes the file name and the layer type decides what is expected, so both
    // must stay unique and well formed.
    void loadsOgr2ogrShapefiles_data()
    {
        QTest::addColumn<QString>("srs");
        QTest::addColumn<double>("lon0");
        QTest::addColumn<double>("lat0");
        QTest::addColumn<QString>("layerType");
        QTest::newRow("WGS 84 PolygonZ") << QStringLiteral("EPSG:4326") << 9.0 << 47.0 << QStringLiteral("POLYGONZ");
        QTest::newRow("WGS 84 Polygon") << QStringLiteral("EPSG:4326") << -122.3 << 47.6 << QStringLiteral("POLYGON");
        QTest::newRow("WGS 84 ArcZ") << QStringLiteral("EPSG:4326") << 9.0 << 47.0 << QStringLiteral("LINESTRINGZ");
        QTest::newRow("UTM 32N PolygonZ") << QStringLiteral("EPSG:32632") << 9.0 << 47.0 << QStringLiteral("POLYGONZ");
        QTest::newRow("UTM 32N Arc") << QStringLiteral("EPSG:32632") << 9.0 << 47.0 << QStringLiteral("LINESTRING");
        QTest::newRow("UTM 33S Polygon") << QStringLiteral("EPSG:32733") << 15.5 << -34.0 << QStringLiteral("POLYGON");
        QTest::newRow("UTM 33S ArcZ") << QStringLiteral("EPSG:32733") << 15.5 << -34.0 << QStringLiteral("LINESTRINGZ");
    }

    void loadsOgr2ogrShapefiles()
    {
        QFETCH(QString, srs);
        QFETCH(double, lon0);
        QFETCH(double, lat0);
        QFETCH(QString, layerType);
        // Both facts are read from the layer type: "POLYGONZ" gives polygon and hasZ, "LINESTRING"
        // gives neither. They choose the geometry written, the loader called and the altitude
        // check.
        const bool polygon = layerType.startsWith(QLatin1String("POLYGON"));
        const bool hasZ = layerType.endsWith(QLatin1Char('Z'));

        // A counter-clockwise closed square with altitudes, or a three-point line.
        const QGeoCoordinate a(lat0, lon0, 100), b(lat0, lon0 + 0.01, 100), c(lat0 + 0.01, lon0 + 0.01, 110), d(lat0 + 0.01, lon0, 120);
        const QGeoCoordinate p0(lat0, lon0, 5), p1(lat0 + 0.01, lon0 + 0.01, 6), p2(lat0, lon0 + 0.02, 7);
        // GeoJSON puts longitude first while QGeoCoordinate takes latitude first, so the order is
        // swapped here. Point a of the first row becomes [9.000000,47.000000,100].
        const auto position = [](const QGeoCoordinate &q) {
            return QStringLiteral("[%1,%2,%3]").arg(q.longitude(), 0, 'f', 6).arg(q.latitude(), 0, 'f', 6).arg(q.altitude());
        };
        // The first position is used again at the end of the polygon text, since a GeoJSON ring
        // has to repeat its first point.
        const QString geometry = polygon
            ? QStringLiteral("{\"type\":\"Polygon\",\"coordinates\":[[%1,%2,%3,%4,%1]]}")
                  .arg(position(a), position(b), position(c), position(d))
            : QStringLiteral("{\"type\":\"LineString\",\"coordinates\":[%1,%2,%3]}").arg(position(p0), position(p1), position(p2));
        const QString source = path(QStringLiteral("source.geojson"));
        QVERIFY(GeoTestTools::writeFile(source, QStringLiteral("{\"type\":\"Feature\",\"properties\":{},\"geometry\":%1}").arg(geometry).toUtf8()));

        // Each row gets its own output, for example "UTM_32N_Arc.shp", so ogr2ogr does not meet a
        // file left by an earlier row. The GeoJSON source is shared and rewritten each time.
        const QString shp = path(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')) + QStringLiteral(".shp"));
        // The -t_srs option reprojects the longitudes and latitudes into the row's system, and
        // -nlt forces the layer type. The source always has heights, so a type without Z is what
        // drops them.
        QVERIFY(tool(QStringLiteral("ogr2ogr"), {QStringLiteral("-f"), QStringLiteral("ESRI Shapefile"), QStringLiteral("-t_srs"), srs,
                                                 QStringLiteral("-nlt"), layerType, shp, source}));

        GeoLists shapes;
        QString error;
        const bool ok = polygon ? SHPFileHelper::loadPolygonFromFile(shp, shapes, error, 0.0)
                                : SHPFileHelper::loadPolylineFromFile(shp, shapes, error, 0.0);
        QVERIFY2(ok, qPrintable(error));
        QVERIFY(error.isEmpty());
        QCOMPARE(shapes.size(), 1);

        // The file holds the ring clockwise and closed; it comes back open.
        const GeoList expected = polygon ? GeoList{a, d, c, b} : GeoList{p0, p1, p2};
        const GeoList &shape = shapes.first();
        // The sizes must match before the loop, which indexes both lists with the same counter;
        // QCOMPARE leaves the function on a mismatch.
        QCOMPARE(shape.size(), expected.size());
        for (qsizetype i = 0; i < shape.size(); ++i) {
            QVERIFY2(near(shape.at(i), expected.at(i)), qPrintable(QStringLiteral("vertex %1").arg(i)));
            if (hasZ) {
                QCOMPARE(shape.at(i).altitude(), expected.at(i).altitude());
            } else {
                // A type without Z must give NaN, the QGeoCoordinate mark for no altitude, and not
                // a height of zero.
                QVERIFY(std::isnan(shape.at(i).altitude()));
            }
        }
        if (polygon) {
            QVERIFY(GeoTestTools::isClockwise(shape));
        }
    }

    // Four records go in and three polygons come out: rings are turned clockwise, the repeated
    // last point is removed, holes are ignored and a record with too few points is skipped without
    // failing the load.
    void polygonRings()
    {
        const QString shp = path(QStringLiteral("rings.shp"));
        // The "+" argument makes shpadd start a new part, so entity 1 holds an outer ring of five
        // points and a hole of four. The expected debug message counts those five, closing point
        // included.
        QVERIFY(shapelibFile(shp, QStringLiteral("polygon"),
                             {// counter-clockwise, closed
                              numbers({8, 47, 8.01, 47, 8.01, 47.01, 8, 47.01, 8, 47}),
                              // outer ring and a hole
                              numbers({9, 46, 9, 46.01, 9.01, 46.01, 9.01, 46, 9, 46}) + QStringList{QStringLiteral("+")}
                                  + numbers({9.002, 46.002, 9.004, 46.002, 9.004, 46.004, 9.002, 46.002}),
                              // a triangle written closed
                              numbers({10, 45, 10, 45.01, 10.01, 45.01, 10, 45}),
                              // not a ring at all
                              numbers({11, 44, 11.01, 44.01})},
                             QStringLiteral("EPSG:4326")));

        // The message about extra parts is logged at debug level, so the category is switched on
        // for this one load; otherwise the announced message might never arrive.
        QLoggingCategory::setFilterRules(QStringLiteral("Utilities.SHPFileHelper.debug=true"));
        QTest::ignoreMessage(QtDebugMsg, "Polygon entity 1 has 2 parts; using outer ring only ( 5 vertices)");
        QTest::ignoreMessage(QtWarningMsg, "Skipping polygon entity 3 with less than 3 vertices");
        GeoLists polygons;
        QString error;
        const bool ok = SHPFileHelper::loadPolygonFromFile(shp, polygons, error, 0.0);
        // The rules are reset before ok is checked, because QVERIFY2 returns on failure and would
        // leave debug logging on for the following tests.
        QLoggingCategory::setFilterRules(QString());
        QVERIFY2(ok, qPrintable(error));

        QCOMPARE(polygons.size(), 3);
        // Written counter-clockwise from (47, 8), the ring comes back reversed but still begins at
        // the same corner.
        QCOMPARE(polygons.at(0), (GeoList{QGeoCoordinate(47, 8), QGeoCoordinate(47.01, 8), QGeoCoordinate(47.01, 8.01), QGeoCoordinate(47, 8.01)}));
        QCOMPARE(polygons.at(1), (GeoList{QGeoCoordinate(46, 9), QGeoCoordinate(46.01, 9), QGeoCoordinate(46.01, 9.01), QGeoCoordinate(46, 9.01)}));
        // Four written points lose the closing one and leave three, the smallest ring that is
        // accepted.
        QCOMPARE(polygons.at(2), (GeoList{QGeoCoordinate(45, 10), QGeoCoordinate(45.01, 10), QGeoCoordinate(45.01, 10.01)}));
        for (const GeoList &ring : polygons) {
            QVERIFY(GeoTestTools::isClockwise(ring));
            QVERIFY(std::isnan(ring.first().altitude()));
        }
    }

    // In a UTM file the vertices are metres apart, exactly as written.
    void filterKeepsMinimum()
    {
        const QString shp = path(QStringLiteral("filter.shp"));
        // The first ring has five distinct corners, and (500001, 5200100) lies 1 m from the one
        // before it. With a 5 m filter it goes and four remain. The second ring has sides of 1 m,
        // 1 m and about 1.4 m, yet must keep all three corners, or it would no longer be a
        // polygon.
        QVERIFY(shapelibFile(shp, QStringLiteral("polygon"),
                             {numbers({500000, 5200000, 500000, 5200100, 500001, 5200100, 500100, 5200100, 500100, 5200000, 500000, 5200000}),
                              numbers({500000, 5200000, 500000, 5200001, 500001, 5200001, 500000, 5200000})},
                             QStringLiteral("EPSG:32632")));
        GeoLists polygons;
        QString error;
        QVERIFY2(SHPFileHelper::loadPolygonFromFile(shp, polygons, error, 5.0), qPrintable(error));
        QCOMPARE(polygons.size(), 2);
        QCOMPARE(polygons.at(0).size(), 4);
        QCOMPARE(polygons.at(1).size(), 3);

        const QString arc = path(QStringLiteral("filterline.shp"));
        // Three points 1 m apart all fall under the 5 m filter, but a line needs two. The
        // altitudes 10, 11 and 12 show which survive: the first and the last.
        QVERIFY(shapelibFile(arc, QStringLiteral("arcz"),
                             {QStringList{QStringLiteral("-z")} + numbers({500000, 5200000, 10, 500001, 5200000, 11, 500002, 5200000, 12})},
                             QStringLiteral("EPSG:32632")));
        GeoLists polylines;
        QVERIFY2(SHPFileHelper::loadPolylineFromFile(arc, polylines, error, 5.0), qPrintable(error));
        QCOMPARE(polylines.size(), 1);
        QCOMPARE(polylines.first().size(), 2);
        QCOMPARE(polylines.first().at(0).altitude(), 10.0);
        QCOMPARE(polylines.first().at(1).altitude(), 12.0);
    }

    // A vertex that gives no valid position is dropped with a warning and the rest of its shape is
    // kept. The load fails only when no usable shape is left.
    void badVerticesAreSkipped()
    {
        // Zone 33 south: an easting far outside the zone cannot be converted.
        const QString utm = path(QStringLiteral("badutm.shp"));
        QVERIFY(shapelibFile(utm, QStringLiteral("arc"), {numbers({500000, 6200000, 500100, 6200000, 50000000, 6200000})},
                             QStringLiteral("EPSG:32733")));
        QTest::ignoreMessage(QtWarningMsg, "UTM conversion failed for entity 0 vertex 2");
        GeoLists polylines;
        QString error;
        QVERIFY2(SHPFileHelper::loadPolylineFromFile(utm, polylines, error, 0.0), qPrintable(error));
        QCOMPARE(polylines.first().size(), 2);
        // Shows that the hemisphere came from the projection. Southern northings count down from
        // 10000000 at the equator, so 6200000 is 3800 km south of it, near latitude -34; read as
        // northern it would be positive.
        QVERIFY(polylines.first().first().latitude() < 0.0);

        // Projected numbers under a geographic ".prj" are no positions.
        const QString geo = path(QStringLiteral("badgeo.shp"));
        QVERIFY(shapelibFile(geo, QStringLiteral("arc"), {numbers({8, 47, 500000, 5200000, 8.1, 47.1})}, QStringLiteral("EPSG:4326")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Invalid coordinate for entity 0 vertex 1 ")));
        // The list still holds the line from the previous load, so comparing first() also proves
        // that old results are replaced and not appended to.
        QVERIFY2(SHPFileHelper::loadPolylineFromFile(geo, polylines, error, 0.0), qPrintable(error));
        QCOMPARE(polylines.first(), (GeoList{QGeoCoordinate(47, 8), QGeoCoordinate(47.1, 8.1)}));

        // Dropping the bad vertex leaves one of two points, too few for a line. The entity is then
        // skipped as well, hence two warnings in this order and a failed load.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Invalid coordinate for entity 0 vertex 1 ")));
        QTest::ignoreMessage(QtWarningMsg, "Skipping polyline entity 0 with less than 2 vertices");
        const QString lone = path(QStringLiteral("lone.shp"));
        QVERIFY(shapelibFile(lone, QStringLiteral("arc"), {numbers({8, 47, 500000, 5200000})}, QStringLiteral("EPSG:4326")));
        QVERIFY(!SHPFileHelper::loadPolylineFromFile(lone, polylines, error, 0.0));
        QCOMPARE(error, QStringLiteral("SHP file load failed. No valid polylines found."));
        QVERIFY(polylines.isEmpty());
    }

    void unreadableRecordIsSkipped()
    {
        const QString shp = path(QStringLiteral("truncated.shp"));
        // A shapefile has a 100-byte header, and each of these four-point records takes 120 bytes,
        // 340 in all. Cutting 90 leaves 250, so the first record, ending at 220, is whole and the
        // second has only 30 bytes. Changing the number of points means working out the cut again.
        QVERIFY(shapelibFile(shp, QStringLiteral("polygon"),
                             {numbers({8, 47, 8, 47.01, 8.01, 47.01, 8, 47}), numbers({9, 46, 9, 46.01, 9.01, 46.01, 9, 46})},
                             QStringLiteral("EPSG:4326")));
        // Cut the file inside the second record; the index still lists it.
        QVERIFY(QFile::resize(shp, QFileInfo(shp).size() - 90));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^SHP Error: ")));
        QTest::ignoreMessage(QtWarningMsg, "Failed to read polygon entity 1");
        GeoLists polygons;
        QString error;
        // One unreadable record is not an error for the load as long as another polygon was read.
        QVERIFY2(SHPFileHelper::loadPolygonFromFile(shp, polygons, error, 0.0), qPrintable(error));
        QCOMPARE(polygons, GeoLists{(GeoList{QGeoCoordinate(47, 8), QGeoCoordinate(47.01, 8), QGeoCoordinate(47.01, 8.01)})});
    }

    // Each row pairs a valid file with a loader that must refuse it, together with the exact
    // message. The -z and -m options make shpadd read three numbers per vertex instead of two.
    void wrongShapeType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("record");
        QTest::addColumn<bool>("asPolygon");
        QTest::addColumn<QString>("error");
        QTest::newRow("Arc as polygon") << QStringLiteral("arc") << numbers({8, 47, 9, 48}) << true
                                        << QStringLiteral("SHP file load failed. File contains Arc, expected Polygon.");
        QTest::newRow("PointZ as polyline") << QStringLiteral("pointz") << (QStringList{QStringLiteral("-z")} + numbers({8, 47, 3})) << false
                                            << QStringLiteral("SHP file load failed. File contains PointZ, expected Arc.");
        QTest::newRow("Polygon as polyline") << QStringLiteral("polygon") << numbers({8, 47, 8, 48, 9, 48, 8, 47}) << false
                                             << QStringLiteral("SHP file load failed. File contains Polygon, expected Arc.");
        // Measured polygons are refused even by the polygon loader, although the Z variant is
        // accepted in loadsOgr2ogrShapefiles().
        QTest::newRow("PolygonM as polygon") << QStringLiteral("polygonm") << (QStringList{QStringLiteral("-m")} + numbers({8, 47, 1, 8, 48, 2, 9, 48, 3, 8, 47, 1}))
                                             << true << QStringLiteral("SHP file load failed. File contains PolygonM, expected Polygon.");
    }

    void wrongShapeType()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, record);
        QFETCH(bool, asPolygon);
        QFETCH(QString, error);
        const QString shp = path(type + QStringLiteral("type.shp"));
        QVERIFY(shapelibFile(shp, type, {record}, QStringLiteral("EPSG:4326")));
        // Starts with a dummy shape so that the final isEmpty() check proves the loader clears the
        // list on failure.
        GeoLists shapes{GeoList{QGeoCoordinate(1, 1)}};
        QString errorString;
        QVERIFY(!(asPolygon ? SHPFileHelper::loadPolygonFromFile(shp, shapes, errorString, 0.0)
                            : SHPFileHelper::loadPolylineFromFile(shp, shapes, errorString, 0.0)));
        QCOMPARE(errorString, error);
        QVERIFY(shapes.isEmpty());
    }

    // Zone 0 stands for a geographic system and is also expected in every row with an error. An
    // empty error text marks a row that must be accepted.
    void projectionFile_data()
    {
        QTest::addColumn<QByteArray>("prj");
        QTest::addColumn<int>("zone");
        QTest::addColumn<bool>("south");
        QTest::addColumn<QString>("error");
        const QString utmFormat = QStringLiteral("SHP file load failed. UTM projection is not in supported format. Must be PROJCS[\"WGS_1984_UTM_Zone_##N/S");
        const QString supported = QStringLiteral("Supported projections are: WGS84 (GEOGCS[\"GCS_WGS_1984\"]) and UTM (PROJCS[\"WGS_1984_UTM_Zone_##N/S\"]).");
        QTest::newRow("WGS 84") << esriWkt(QStringLiteral("EPSG:4326")) << 0 << false << QString();
        QTest::newRow("UTM 33 south") << esriWkt(QStringLiteral("EPSG:32733")) << 33 << true << QString();
        QTest::newRow("UTM 1 north") << esriWkt(QStringLiteral("EPSG:32601")) << 1 << false << QString();
        QTest::newRow("UTM 60 south") << esriWkt(QStringLiteral("EPSG:32760")) << 60 << true << QString();
        // The second line would be an unsupported projection if it were read, so success with zone
        // 0 shows that it is ignored.
        QTest::newRow("only the first line counts") << QByteArray("GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\"]]\nPROJCS[\"x\"]\n") << 0 << false
                                                    << QString();
        // esriWkt() returns a copy, so replace() changes only this row's text and the cached
        // projection stays intact for other tests. Zones 0 and 61 lie just outside the valid range
        // of 1 to 60.
        QTest::newRow("UTM zone 0") << esriWkt(QStringLiteral("EPSG:32633")).replace("Zone_33N", "Zone_0N") << 0 << false << utmFormat;
        QTest::newRow("UTM zone 61") << esriWkt(QStringLiteral("EPSG:32733")).replace("Zone_33S", "Zone_61S") << 0 << false << utmFormat;
        QTest::newRow("UTM without hemisphere") << QByteArray("PROJCS[\"WGS_1984_UTM_Zone_33\",GEOGCS[]]") << 0 << false << utmFormat;
        QTest::newRow("national grid") << esriWkt(QStringLiteral("EPSG:2056")) << 0 << false
                                       << QStringLiteral("SHP file load failed. Unsupported projection: CH1903+_LV95. ") + supported.chopped(1)
                                              + QStringLiteral(". Convert your shapefile to WGS84 using QGIS or ogr2ogr.");
        // This system is geographic too, but on another datum. It must be refused by name and not
        // taken for WGS 84 because it has no grid.
        QTest::newRow("other datum") << esriWkt(QStringLiteral("EPSG:4269")) << 0 << false
                                     << QStringLiteral("SHP file load failed. Unsupported projection: GCS_North_American_1983. ")
                                            + supported.chopped(1) + QStringLiteral(". Convert your shapefile to WGS84 using QGIS or ogr2ogr.");
        QTest::newRow("not WKT") << QByteArray("hello\n") << 0 << false
                                 << QStringLiteral("SHP file load failed. Unable to parse projection from PRJ file. ") + supported;
        QTest::newRow("empty") << QByteArray() << 0 << false
                               << QStringLiteral("SHP file load failed. Unable to parse projection from PRJ file. ") + supported;
    }

    void projectionFile()
    {
        QFETCH(QByteArray, prj);
        QFETCH(int, zone);
        QFETCH(bool, south);
        QFETCH(QString, error);
        const QString shp = path(QStringLiteral("proj.shp"));
        // Only the ".prj" is written, as validation works without the ".shp" itself being there.
        // Each row replaces the text left by the one before.
        QVERIFY(GeoTestTools::writeFile(path(QStringLiteral("proj.prj")), prj));
        // Both start with values no row expects, so a result that was never written cannot pass.
        // The zone is compared after errors too, the hemisphere only after success.
        int utmZone = -1;
        bool utmSouth = !south;
        QString errorString;
        QCOMPARE(SHPFileHelper::validatePrjFile(shp, utmZone, utmSouth, errorString), error.isEmpty());
        QCOMPARE(errorString, error);
        QCOMPARE(utmZone, zone);
        if (error.isEmpty()) {
            QCOMPARE(utmSouth, south);
        }
    }

    void fileErrors()
    {
        int zone = 0;
        bool south = false;
        QString error;

        // The file is never created, so the message shows that the extension is checked before
        // anything is looked for on disk.
        const QString kml = path(QStringLiteral("area.kml"));
        QVERIFY(!SHPFileHelper::validatePrjFile(kml, zone, south, error));
        QCOMPARE(error, QStringLiteral("SHP file load failed. File is not a .shp file: %1").arg(kml));

        const QString noPrj = path(QStringLiteral("noprj.shp"));
        QVERIFY(shapelibFile(noPrj, QStringLiteral("polygon"), {numbers({8, 47, 8, 48, 9, 48, 8, 47})}, QString()));
        GeoLists polygons;
        QVERIFY(!SHPFileHelper::loadPolygonFromFile(noPrj, polygons, error, 0.0));
        QCOMPARE(error, QStringLiteral("SHP file load failed. File not found: %1").arg(path(QStringLiteral("noprj.prj"))));

        // A folder where the ".prj" should be: present, but not readable as a file.
        const QString folderPrj = path(QStringLiteral("dirprj.shp"));
        QVERIFY(QDir().mkpath(path(QStringLiteral("dirprj.prj"))));
        QVERIFY(!SHPFileHelper::validatePrjFile(folderPrj, zone, south, error));
        // Only the start is compared, because the rest gives the reason for the failed open and
        // can differ between systems.
        QVERIFY2(error.startsWith(QStringLiteral("SHP file load failed. PRJ file open failed: ")), qPrintable(error));

        // Not a shapefile inside: shapelib refuses it and says why.
        const QString junk = path(QStringLiteral("junk.shp"));
        // Index and projection are supplied as well, so that the load gets past the ".prj" check
        // and fails on the content alone.
        QVERIFY(GeoTestTools::writeFile(junk, QByteArray(200, 'x')));
        QVERIFY(GeoTestTools::writeFile(path(QStringLiteral("junk.shx")), QByteArray(200, 'x')));
        QVERIFY(GeoTestTools::writeFile(path(QStringLiteral("junk.prj")), esriWkt(QStringLiteral("EPSG:4326"))));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^SHP Error: ")));
        QVERIFY(!SHPFileHelper::loadPolygonFromFile(junk, polygons, error, 0.0));
        QCOMPARE(error, QStringLiteral("SHP file load failed. SHPOpen failed."));

        // The index file is missing.
        const QString noShx = path(QStringLiteral("noshx.shp"));
        QVERIFY(shapelibFile(noShx, QStringLiteral("polygon"), {numbers({8, 47, 8, 48, 9, 48, 8, 47})}, QStringLiteral("EPSG:4326")));
        QVERIFY(QFile::remove(path(QStringLiteral("noshx.shx"))));
        // The index is tried with a lower-case and then an upper-case extension. Each failed
        // attempt logs its own warning before shapelib reports the error.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to open file: .*noshx\\.shx")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to open file: .*noshx\\.SHX")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^SHP Error: ")));
        QVERIFY(!SHPFileHelper::loadPolygonFromFile(noShx, polygons, error, 0.0));
        QCOMPARE(error, QStringLiteral("SHP file load failed. SHPOpen failed."));
    }

    void unicodeAndUpperCaseNames()
    {
        const QString folder = path(QStringLiteral("Flächen Ørsted"));
        QVERIFY(QDir().mkpath(folder));
        const QString made = folder + QStringLiteral("/made.shp");
        QVERIFY(shapelibFile(made, QStringLiteral("polygon"), {numbers({8, 47, 8, 47.01, 8.01, 47.01, 8, 47})}, QStringLiteral("EPSG:4326")));

        // AREA.SHP: shapelib finds AREA.SHP and AREA.SHX; the projection is always AREA.prj.
        for (const char *suffix : {"shp", "shx"}) {
            // Name and extension both become upper case, "made.shx" turning into "AREA.SHX", while
            // the projection below keeps a lower-case extension.
            QVERIFY(QFile::rename(folder + QStringLiteral("/made.") + QLatin1String(suffix),
                                  folder + QStringLiteral("/AREA.") + QLatin1String(suffix).toString().toUpper()));
        }
        QVERIFY(QFile::rename(folder + QStringLiteral("/made.prj"), folder + QStringLiteral("/AREA.prj")));
        // Lower-case extensions are tried first, and each miss is logged before the upper-case
        // name is found. The test thus needs a file system that tells the two apart, or the
        // announced warnings would not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to open file: .*AREA\\.shp")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to open file: .*AREA\\.shx")));
        GeoLists polygons;
        QString error;
        QVERIFY2(SHPFileHelper::loadPolygonFromFile(folder + QStringLiteral("/AREA.SHP"), polygons, error, 0.0), qPrintable(error));
        QCOMPARE(polygons, GeoLists{(GeoList{QGeoCoordinate(47, 8), QGeoCoordinate(47.01, 8), QGeoCoordinate(47.01, 8.01)})});
    }

    // The hooks refuse every write, so a handle can never change the file.
    void handleIsReadOnly()
    {
        const QString shp = path(QStringLiteral("readonly.shp"));
        QVERIFY(shapelibFile(shp, QStringLiteral("arc"), {numbers({8, 47, 9, 48})}, QStringLiteral("EPSG:4326")));
        QFile before(shp);
        QVERIFY(before.open(QIODevice::ReadOnly));
        // The bytes are taken before the handle is opened, to be compared with the file after the
        // handle has been closed.
        const QByteArray original = before.readAll();
        before.close();

        // Set to the opposite of what a WGS 84 file must give, so the checks below prove that
        // openShapeFile() fills them in.
        int zone = -1;
        bool south = true;
        QString error;
        std::unique_ptr<SHPInfo, SHPFileHelper::HandleDeleter> handle(SHPFileHelper::openShapeFile(shp, zone, south, error));
        QVERIFY2(handle, qPrintable(error));
        QCOMPARE(zone, 0);
        QVERIFY(!south);

        double x[] = {1.0, 2.0};
        double y[] = {3.0, 4.0};
        std::unique_ptr<SHPObject, SHPFileHelper::ObjectDeleter> object(
            SHPCreateSimpleObject(SHPT_ARC, 2, x, y, nullptr));
        QTest::ignoreMessage(QtWarningMsg, "QFile write not supported - shapefiles are read-only in OBK");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^SHP Error: ")));
        // As an argument, -1 asks shapelib to append a new shape; as a result, it means that the
        // write failed.
        QCOMPARE(SHPWriteObject(handle.get(), -1, object.get()), -1);
        // Closing tries to rewrite the header of the changed file, and fails too.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^SHP Error: SHPWriteHeader failed")));
        // Closes the handle here and not at the end of the scope, so that the warning just
        // announced is logged in time and the file is read back only after the last attempt to
        // write.
        handle.reset();

        QFile after(shp);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), original);
    }
};

OBK_REGISTER_TEST(SHPFileHelperTest);
#include "SHPFileHelperTest.moc"
