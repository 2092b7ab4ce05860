/*
 * Feeds KML text and files to KMLHelper and checks the polygons, polylines, error strings and log
 * warnings that come back. Small writers put GeoJSON or hand-made KML into one shared temporary
 * directory and return the path; ogr2ogr turns the GeoJSON into real KML, and the loaders read it.
 * The parser and the vertex filter are also called directly, without a file. An expected warning
 * has to be registered before the call that logs it, because Qt Test fails a test whose registered
 * message does not arrive. Table-driven tests take their rows from the slot of the same name plus
 * _data.
 */
#include "common/OBKTestMain.h"

#include "GeoTestTools.h"
#include "Utilities/Geo/KMLHelper.h"

#include <QtCore/QTemporaryDir>
#include <QtPositioning/QGeoCoordinate>
#include <QtTest/QtTest>
#include <QtXml/QDomDocument>

using GeoList = QList<QGeoCoordinate>;
using GeoLists = QList<QList<QGeoCoordinate>>;

class KMLHelperTest : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests below and deleted with its contents when the test object goes. Nothing
    // may write missing.kml here, since loadFileErrors relies on its absence.
    QTemporaryDir _dir;

    QString writeFile(const QString &name, const QByteArray &content)
    {
        const QString path = _dir.filePath(name);
        // A failed write is only logged and the path is still returned, so it shows up later as a
        // load error in the calling test.
        if (!GeoTestTools::writeFile(path, content)) {
            qWarning() << "cannot write" << path;
        }
        return path;
    }

    // A placemark document around the given geometry markup.
    QString writeKml(const QString &name, const QByteArray &geometry)
    {
        return writeFile(name, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n"
                               "<Document>\n<Placemark>\n"
                               + geometry + "\n</Placemark>\n</Document>\n</kml>\n");
    }

    static QByteArray polygonXml(const QByteArray &coordinates, const QByteArray &altitudeMode = {})
    {
        // An empty mode leaves the element out altogether instead of writing an empty
        // altitudeMode.
        const QByteArray mode = altitudeMode.isEmpty() ? QByteArray() : "<altitudeMode>" + altitudeMode + "</altitudeMode>\n";
        return "<Polygon>\n" + mode + "<outerBoundaryIs><LinearRing><coordinates>" + coordinates
               + "</coordinates></LinearRing></outerBoundaryIs>\n</Polygon>";
    }

    // The GeoJSON that ogr2ogr turns into KML: a counter-clockwise closed square
    // with altitudes, a multipolygon (closed triangle; square with a hole) and a line.
    QString writeGeoJson()
    {
        // GeoJSON and KML write longitude first, while QGeoCoordinate takes latitude first, so
        // [8.0,47.01,120] is expected back as QGeoCoordinate(47.01, 8.0, 120). The multipolygon
        // has no altitudes, and its vertices are expected with altitude 0.
        return writeFile(QStringLiteral("shapes.geojson"), R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"ccw"},"geometry":{"type":"Polygon","coordinates":[[[8.0,47.0,100],[8.01,47.0,100],[8.01,47.01,110],[8.0,47.01,120],[8.0,47.0,100]]]}},
{"type":"Feature","properties":{"name":"multi"},"geometry":{"type":"MultiPolygon","coordinates":[[[[9,46],[9,46.01],[9.01,46.01],[9,46]]],[[[10,45],[10,45.01],[10.01,45.01],[10.01,45],[10,45]],[[10.002,45.002],[10.004,45.002],[10.004,45.004],[10.002,45.002]]]]}},
{"type":"Feature","properties":{"name":"line"},"geometry":{"type":"LineString","coordinates":[[8,47,5],[8.1,47.1,6],[8.2,47.0,7]]}}
]})");
    }

    // Gives the 1-based number of the first line containing the needle, case included, or -1 if
    // the file cannot be opened or no line matches.
    static int lineOf(const QString &path, const QByteArray &needle)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return -1;
        }
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (int i = 0; i < lines.size(); ++i) {
            if (lines.at(i).contains(needle)) {
                return i + 1;
            }
        }
        return -1;
    }

private slots:
    // Qt Test runs this before the other slots and skips them if it fails, so no test works in a
    // directory that was not created.
    void initTestCase() { QVERIFY(_dir.isValid()); }

    void loadsOgr2ogrOutput_data()
    {
        QTest::addColumn<QString>("driver");
        // The driver name serves as the ogr2ogr output format and as the file name, so the two
        // rows write KML.kml and LIBKML.kml and do not meet each other's output.
        QTest::newRow("KML driver") << QStringLiteral("KML");
        QTest::newRow("LIBKML driver") << QStringLiteral("LIBKML");
    }

    void loadsOgr2ogrOutput()
    {
        QFETCH(QString, driver);
        const QString kml = _dir.filePath(driver + QStringLiteral(".kml"));
        QByteArray out;
        QString error;
        // ogr2ogr takes the destination before the source. writeGeoJson() runs while the argument
        // list is built, so the input exists by the time the tool starts.
        QVERIFY2(GeoTestTools::run(QStringLiteral("ogr2ogr"), {QStringLiteral("-f"), driver, kml, writeGeoJson()}, {}, out, error),
                 qPrintable(error));

        GeoLists polygons;
        // A filter distance of 0.0 switches off the thinning of close vertices. Call the first
        // square A, B, C, D, A: dropping the repeat leaves A, B, C, D, and turning it gives D, C,
        // B, A, with altitudes 120, 110, 100, 100.
        QVERIFY2(KMLHelper::loadPolygonFromFile(kml, polygons, error, 0.0), qPrintable(error));
        QVERIFY(error.isEmpty());
        // Document order; the second and third come from one MultiGeometry.
        QCOMPARE(polygons.size(), 3);
        // Counter-clockwise and closed: the repeat goes, the order turns.
        QCOMPARE(polygons.at(0), (GeoList{QGeoCoordinate(47.01, 8.0, 120), QGeoCoordinate(47.01, 8.01, 110),
                                          QGeoCoordinate(47.0, 8.01, 100), QGeoCoordinate(47.0, 8.0, 100)}));
        // A closed triangle of 4 tuples keeps 3, already clockwise.
        QCOMPARE(polygons.at(1), (GeoList{QGeoCoordinate(46.0, 9.0, 0), QGeoCoordinate(46.01, 9.0, 0), QGeoCoordinate(46.01, 9.01, 0)}));
        // Only the outer ring of a polygon with a hole.
        QCOMPARE(polygons.at(2), (GeoList{QGeoCoordinate(45.0, 10.0, 0), QGeoCoordinate(45.01, 10.0, 0), QGeoCoordinate(45.01, 10.01, 0),
                                          QGeoCoordinate(45.0, 10.01, 0)}));
        for (const GeoList &polygon : polygons) {
            QVERIFY(GeoTestTools::isClockwise(polygon));
        }

        GeoLists polylines;
        // The polygons in the same file must not turn up among the polylines. A line is not
        // turned, so its vertices are expected in file order.
        QVERIFY2(KMLHelper::loadPolylineFromFile(kml, polylines, error, 0.0), qPrintable(error));
        QCOMPARE(polylines,
                 GeoLists{(GeoList{QGeoCoordinate(47.0, 8.0, 5), QGeoCoordinate(47.1, 8.1, 6), QGeoCoordinate(47.0, 8.2, 7)})});
    }

    void altitudeModeFromOgr2ogrIsReported()
    {
        const QString kml = _dir.filePath(QStringLiteral("relative.kml"));
        QByteArray out;
        QString error;
        QVERIFY2(GeoTestTools::run(QStringLiteral("ogr2ogr"),
                                   {QStringLiteral("-f"), QStringLiteral("KML"), QStringLiteral("-dsco"),
                                    QStringLiteral("AltitudeMode=relativeToGround"), kml, writeGeoJson()},
                                   {}, out, error),
                 qPrintable(error));
        // The multipolygon becomes one MultiGeometry, so polygons 1 and 2 share a line number in
        // the warnings. The check on both numbers also catches -1 from lineOf(): firstLine must be
        // positive and multiLine larger still.
        const int firstLine = lineOf(kml, "<Polygon><altitudeMode>");
        const int multiLine = lineOf(kml, "<MultiGeometry>");
        QVERIFY(firstLine > 0 && multiLine > firstLine);
        const char *tail = "uses altitudeMode: relativeToGround - OBK will treat coordinates as absolute (AMSL)";
        // One registration is used up by one message, hence three of them. The index counts
        // polygons from 0 in document order and runs on through the MultiGeometry.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Polygon 0 (line %1) %2").arg(firstLine).arg(QLatin1String(tail))));
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Polygon 1 (line %1) %2").arg(multiLine).arg(QLatin1String(tail))));
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Polygon 2 (line %1) %2").arg(multiLine).arg(QLatin1String(tail))));
        GeoLists polygons;
        QVERIFY2(KMLHelper::loadPolygonFromFile(kml, polygons, error, 0.0), qPrintable(error));
        // Once the ring is turned, its first vertex is the fourth tuple of the input,
        // [8.0,47.01,120], which is where the 120 below comes from.
        QCOMPARE(polygons.size(), 3);
        // Altitudes stay as written: they are taken as absolute.
        QCOMPARE(polygons.at(0).first().altitude(), 120.0);
    }

    void altitudeModeChecks()
    {
        // Valid "absolute" says nothing; a wrong letter case is invalid.
        const QString path = writeKml(QStringLiteral("modes.kml"),
                                      "<MultiGeometry>\n" + polygonXml("8,47 8,47.1 8.1,47.1", "absolute") + "\n"
                                          + polygonXml("8,47 8,47.1 8.1,47.1", "RelativeToGround") + "\n"
                                          + polygonXml("8,47 8,47.1 8.1,47.1", "") + "\n</MultiGeometry>");
        const int badLine = lineOf(path, "RelativeToGround");
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Polygon 1 (line %1) has invalid altitudeMode: RelativeToGround "
                                                                     "- valid values are: clampToGround, relativeToGround, absolute")
                                                          .arg(badLine)));
        GeoLists polygons;
        QString error;
        // An invalid mode costs a warning but not the polygon: the load succeeds and the three
        // rings arrive.
        QVERIFY2(KMLHelper::loadPolygonFromFile(path, polygons, error, 0.0), qPrintable(error));
        QCOMPARE(polygons.size(), 3);
    }

    void parseCoordinateString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<GeoList>("expected");
        // These are regular expressions, not plain text, which is why the rows escape brackets and
        // plus signs.
        QTest::addColumn<QStringList>("warnings");
        QTest::newRow("altitude only where given") << QStringLiteral("8.5,47.1,10 8.6,47.1 8.6,47.2")
                                                   << GeoList{QGeoCoordinate(47.1, 8.5, 10), QGeoCoordinate(47.1, 8.6, 0),
                                                              QGeoCoordinate(47.2, 8.6, 0)}
                                                   << QStringList();
        // Any run of white space separates tuples. In the last one the third field is not a number
        // and a fourth follows: the position is kept, the altitude becomes 0 and no warning is
        // expected.
        QTest::newRow("tabs and line breaks") << QStringLiteral("\n\t8.5,47.1,10\t\t8.6,47.1\r\n   8.6,47.2,abc,9\n")
                                              << GeoList{QGeoCoordinate(47.1, 8.5, 10), QGeoCoordinate(47.1, 8.6, 0),
                                                         QGeoCoordinate(47.2, 8.6, 0)}
                                              << QStringList();
        // Eight tuples, six of them rejected with a warning each; the limits themselves, -180,-90
        // and 180,90, are accepted. A bad tuple does not stop the ones after it, and nan and inf
        // count as unparsable rather than out of range.
        QTest::newRow("bad tuples skipped")
            << QStringLiteral("8.5 x,47 8,91 181,47 -180,-90,5 nan,47 8,inf 180,90")
            << GeoList{QGeoCoordinate(-90, -180, 5), QGeoCoordinate(90, 180, 0)}
            << QStringList{QStringLiteral("^Invalid coordinate format, expected lon,lat\\[,alt\\]: \"8.5\"$"),
                           QStringLiteral("^Failed to parse coordinate values: \"x,47\"$"),
                           QStringLiteral("^Latitude out of range \\[-90, 90\\]: 91 in: \"8,91\"$"),
                           QStringLiteral("^Longitude out of range \\[-180, 180\\]: 181 in: \"181,47\"$"),
                           QStringLiteral("^Failed to parse coordinate values: \"nan,47\"$"),
                           QStringLiteral("^Failed to parse coordinate values: \"8,inf\"$")};
        // A leading plus, an exponent (4.71e1 is 47.1) and a missing digit before the point are
        // valid, a double sign is not. An altitude that overflows, 1e400, falls back to 0 and its
        // tuple stays, whereas a bad latitude drops the tuple.
        QTest::newRow("number forms") << QStringLiteral("+8.5,4.71e1,-0.5 .5,+-1 8.25,47.125,1e400 8,-.5,+2")
                                      << GeoList{QGeoCoordinate(47.1, 8.5, -0.5), QGeoCoordinate(47.125, 8.25, 0),
                                                 QGeoCoordinate(-0.5, 8, 2)}
                                      << QStringList{QStringLiteral("^Failed to parse coordinate values: \".5,\\+-1\"$")};
    }

    void parseCoordinateString()
    {
        QFETCH(QString, text);
        QFETCH(GeoList, expected);
        QFETCH(QStringList, warnings);
        for (const QString &warning : warnings) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
        }
        // The unrelated vertex shows that the parser replaces the contents of the list instead of
        // appending to them.
        GeoList coords{QGeoCoordinate(1, 1)};
        QString error;
        QVERIFY(KMLHelper::parseCoordinateString(text, coords, error));
        QCOMPARE(coords, expected);
        for (qsizetype i = 0; i < coords.size(); ++i) {
            QCOMPARE(coords.at(i).altitude(), expected.at(i).altitude());
        }
    }

    void parseCoordinateStringFailures()
    {
        GeoList coords{QGeoCoordinate(1, 1)};
        QString error;
        QVERIFY(!KMLHelper::parseCoordinateString(QStringLiteral(" \n\t "), coords, error));
        QCOMPARE(error, QStringLiteral("KML file load failed. Empty coordinates string"));
        QVERIFY(coords.isEmpty());

        // The only tuple is skipped with its warning, since 95 lies above 90. Nothing usable is
        // left, and that turns the call into a failure with its own text, distinct from the one
        // for empty input.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Latitude out of range")));
        QVERIFY(!KMLHelper::parseCoordinateString(QStringLiteral("8,95"), coords, error));
        QCOMPARE(error, QStringLiteral("KML file load failed. No valid coordinates found"));
    }

    void filterVertices_data()
    {
        // About 1 m and 10 m east of the origin at latitude 47.
        const QGeoCoordinate o(47.0, 8.0);
        // Azimuth 90 points east and 0 north. These three lie 1, 2 and 3 m from the origin, inside
        // the 5 m filter of most rows; far1 and far2 are 100 m away in different directions, and
        // far2b is 1 m beyond far2.
        const QGeoCoordinate east1 = o.atDistanceAndAzimuth(1.0, 90.0);
        const QGeoCoordinate east2 = o.atDistanceAndAzimuth(2.0, 90.0);
        const QGeoCoordinate east3 = o.atDistanceAndAzimuth(3.0, 90.0);
        const QGeoCoordinate far1 = o.atDistanceAndAzimuth(100.0, 0.0);
        const QGeoCoordinate far2 = o.atDistanceAndAzimuth(100.0, 90.0);
        const QGeoCoordinate far2b = far2.atDistanceAndAzimuth(1.0, 90.0);

        QTest::addColumn<GeoList>("vertices");
        QTest::addColumn<double>("filter");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<GeoList>("expected");
        QTest::newRow("no filter") << GeoList{o, east1, far1} << 0.0 << 2 << GeoList{o, east1, far1};
        QTest::newRow("vertices 2 and 3 1 m apart") << GeoList{o, far1, far2, far2b} << 5.0 << 3 << GeoList{o, far1, far2};
        // The vertices are 1 m apart, but the list is already at its minimum of 3, so nothing is
        // dropped.
        QTest::newRow("triangle keeps its vertices") << GeoList{o, east1, east2} << 5.0 << 3 << GeoList{o, east1, east2};
        QTest::newRow("run collapses onto its first") << GeoList{o, east1, east2, east3, far1, far2} << 5.0 << 2
                                                      << GeoList{o, far1, far2};
        // Dropping east1 and east2 leaves two vertices, so east3 stays although it is only 3 m
        // from the origin.
        QTest::newRow("stops at the minimum") << GeoList{o, east1, east2, east3} << 5.0 << 2 << GeoList{o, east3};
        QTest::newRow("not above the minimum") << GeoList{o, east1} << 5.0 << 2 << GeoList{o, east1};
        // Distances count from the vertex kept last, not from the neighbour.
        const auto east = [&o](double meters) { return o.atDistanceAndAzimuth(meters, 90.0); };
        // The vertex at 3 m goes, 6 m stays, 9 m is 3 m from the kept one and goes, 12 m stays.
        // Measured from the neighbour, each step would be 3 m and the vertex at 6 m would go too.
        QTest::newRow("measured from the kept vertex") << GeoList{o, east(3), east(6), east(9), east(12)} << 5.0 << 2
                                                       << GeoList{o, east(6), east(12)};
        QTest::newRow("minimum reached inside a run") << GeoList{o, east1, east2, east3, far1} << 5.0 << 3
                                                      << GeoList{o, east3, far1};
        // The last vertex repeats the first and still stays: it is compared with far2, the vertex
        // kept before it and 100 m away. The filter does not treat the list as a ring.
        QTest::newRow("close pairs after far vertices")
            << GeoList{o, far1, far1.atDistanceAndAzimuth(1.0, 0.0), far2, far2b, o} << 5.0 << 3
            << GeoList{o, far1, far2, o};
    }

    void filterVertices()
    {
        QFETCH(GeoList, vertices);
        QFETCH(double, filter);
        QFETCH(int, minimum);
        QFETCH(GeoList, expected);
        KMLHelper::filterVertices(vertices, filter, minimum);
        QCOMPARE(vertices, expected);
    }

    // A million vertices in clusters of ten, 0.1 m apart, the clusters
    // alternating between two places 50 m apart: each cluster keeps its first.
    void filterVerticesLargeInput()
    {
        const QGeoCoordinate a(47.0, 8.0);
        const QGeoCoordinate b = a.atDistanceAndAzimuth(50.0, 90.0);
        constexpr qsizetype count = 1000000;
        GeoList vertices;
        GeoList expected;
        vertices.reserve(count);
        for (qsizetype i = 0; i < count; ++i) {
            // Integer division picks the cluster: i from 0 to 9 gives a, 10 to 19 gives b, 20 to
            // 29 a again. Inside a cluster the vertices run north from 0 to 0.9 m, well within the
            // 5 m filter.
            const QGeoCoordinate &base = (i / 10) % 2 ? b : a;
            vertices.append(base.atDistanceAndAzimuth(0.1 * static_cast<double>(i % 10), 0.0));
            if (i % 10 == 0) {
                expected.append(vertices.last());
            }
        }
        // Nine of ten vertices go, 900000 in total. A filter that moved the rest of the list for
        // each removal would do work growing with the square of the count.
        KMLHelper::filterVertices(vertices, 5.0, 3);
        QCOMPARE(vertices.size(), count / 10);
        QCOMPARE(vertices, expected);
    }

    void closingVertexAndFilterOnLoad_data()
    {
        QTest::addColumn<QByteArray>("coordinates");
        QTest::addColumn<double>("filter");
        QTest::addColumn<int>("count");
        QTest::newRow("closed ring of 5") << QByteArray("8,47 8,47.1 8.1,47.1 8.1,47 8,47") << 0.0 << 4;
        QTest::newRow("closed triangle of 4") << QByteArray("8,47 8,47.1 8.1,47.1 8,47") << 0.0 << 3;
        // Dropping the repeat would leave two vertices, too few for a polygon, so this ring keeps
        // its three.
        QTest::newRow("3 with last repeating first") << QByteArray("8,47 8,47.1 8,47") << 0.0 << 3;
        QTest::newRow("open ring kept") << QByteArray("8,47 8,47.1 8.1,47.1 8.1,47") << 0.0 << 4;
        // The closing vertex is recognised by latitude and longitude alone: altitudes 0 and 30
        // differ, yet the last vertex goes and 5 become 4.
        QTest::newRow("same place, other altitude") << QByteArray("8,47,0 8,47.1 8.1,47.1 8.1,47 8,47,30") << 0.0 << 4;
        // 0.00001 degrees of latitude is about 1.1 m, under the 5 m limit, so the fourth vertex
        // goes. The ring is open, so no closing vertex is dropped as well.
        QTest::newRow("5 m filter drops near vertex") << QByteArray("8,47 8,47.1 8.1,47.1 8.1,47.10001 8.1,47") << 5.0 << 4;
    }

    void closingVertexAndFilterOnLoad()
    {
        QFETCH(QByteArray, coordinates);
        QFETCH(double, filter);
        QFETCH(int, count);
        const QString path = writeKml(QStringLiteral("ring.kml"), polygonXml(coordinates));
        GeoLists polygons;
        QString error;
        QVERIFY2(KMLHelper::loadPolygonFromFile(path, polygons, error, filter), qPrintable(error));
        QCOMPARE(polygons.size(), 1);
        QCOMPARE(polygons.first().size(), count);
        // A ring that runs out and back on the same line encloses no area and has no direction, so
        // a first vertex equal to the third is accepted instead. The count test comes before at(2)
        // and keeps that index in range.
        QVERIFY(GeoTestTools::isClockwise(polygons.first()) || count < 3 || polygons.first().at(0) == polygons.first().at(2));
    }

    void loadFailures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("polygon");
        // A text starting with ^ is matched as a regular expression, any other must equal the
        // result. The warning column is a pattern throughout, and an empty one means that none is
        // registered.
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("warning");
        QTest::newRow("only points") << QStringLiteral("points.kml")
                                     << QByteArray("<kml><Document><Placemark><Point><coordinates>8,47</coordinates></Point>"
                                                   "</Placemark></Document></kml>")
                                     << true << QStringLiteral("KML file load failed. Unable to find Polygon node in KML") << QString();
        // Elements are looked up by their written tag name: kml:LineString does not count as
        // LineString, even though the prefix is bound to the KML namespace.
        QTest::newRow("prefixed names") << QStringLiteral("prefixed.kml")
                                        << QByteArray("<kml:kml xmlns:kml=\"http://www.opengis.net/kml/2.2\"><kml:Placemark>"
                                                      "<kml:LineString><kml:coordinates>8,47 9,48</kml:coordinates></kml:LineString>"
                                                      "</kml:Placemark></kml:kml>")
                                        << false << QStringLiteral("KML file load failed. Unable to find LineString node in KML")
                                        << QString();
        QTest::newRow("malformed XML") << QStringLiteral("broken.kml") << QByteArray("<kml>\n<Document>\n<Polygon>\n</kml>\n") << true
                                       << QStringLiteral("^KML file load failed. Unable to parse KML file: .*broken\\.kml error: .+ line: 4$")
                                       << QString();
        // In this row and those after it the element is found but unusable. It is skipped with a
        // warning, and having no geometry left is the error.
        QTest::newRow("polygon without coordinates")
            << QStringLiteral("nocoords.kml") << QByteArray("<kml>\n<Polygon><outerBoundaryIs/></Polygon>\n</kml>") << true
            << QStringLiteral("KML file load failed. No valid polygons found in KML file")
            << QStringLiteral("^Polygon 0 \\(line 2\\) missing coordinates node, skipping$");
        QTest::newRow("polygon of two vertices")
            << QStringLiteral("two.kml")
            << QByteArray("<kml>\n<Polygon><outerBoundaryIs><LinearRing><coordinates>8,47 9,48</coordinates></LinearRing>"
                          "</outerBoundaryIs></Polygon>\n</kml>")
            << true << QStringLiteral("KML file load failed. No valid polygons found in KML file")
            << QStringLiteral("^Polygon 0 \\(line 2\\) has fewer than 3 vertices, skipping$");
        QTest::newRow("polyline of one vertex")
            << QStringLiteral("one.kml") << QByteArray("<kml>\n\n<LineString><coordinates>8,47</coordinates></LineString>\n</kml>") << false
            << QStringLiteral("KML file load failed. No valid polylines found in KML file")
            << QStringLiteral("^LineString 0 \\(line 3\\) has fewer than 2 vertices, skipping$");
        QTest::newRow("empty coordinates")
            << QStringLiteral("emptycoords.kml") << QByteArray("<kml>\n<LineString>\n<coordinates>  </coordinates></LineString>\n</kml>")
            << false << QStringLiteral("KML file load failed. No valid polylines found in KML file")
            << QStringLiteral("^LineString 0 \\(line 3\\) failed to parse coordinates: KML file load failed. Empty coordinates string$");
    }

    void loadFailures()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(bool, polygon);
        QFETCH(QString, error);
        QFETCH(QString, warning);
        const QString path = writeFile(file, content);
        if (!warning.isEmpty()) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
        }
        // The leftover geometry shows that a failed load clears the list instead of returning old
        // contents along with false.
        GeoLists geometries{GeoList{QGeoCoordinate(1, 1)}};
        QString errorString;
        const bool ok = polygon ? KMLHelper::loadPolygonFromFile(path, geometries, errorString, 0.0)
                                : KMLHelper::loadPolylineFromFile(path, geometries, errorString, 0.0);
        QVERIFY(!ok);
        QVERIFY(geometries.isEmpty());
        if (error.startsWith(QLatin1Char('^'))) {
            QVERIFY2(QRegularExpression(error).match(errorString).hasMatch(), qPrintable(errorString));
        } else {
            QCOMPARE(errorString, error);
        }
    }

    void loadFileErrors()
    {
        QString error;
        const QString missing = _dir.filePath(QStringLiteral("missing.kml"));
        QVERIFY(KMLHelper::loadFile(missing, error).isNull());
        QCOMPARE(error, QStringLiteral("KML file load failed. File not found: %1").arg(missing));

        // A folder exists but cannot be opened as a file, whoever runs the test.
        const QString folder = _dir.filePath(QStringLiteral("folder.kml"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(KMLHelper::loadFile(folder, error).isNull());
        QVERIFY2(error.startsWith(QStringLiteral("KML file load failed. Unable to open file: %1 error: ").arg(folder)), qPrintable(error));

        const QString good = writeKml(QStringLiteral("good.kml"), polygonXml("8,47 8,47.1 8.1,47.1"));
        // The error string still holds the text of the failed open above, so the next check shows
        // that a successful load clears it.
        const QDomDocument doc = KMLHelper::loadFile(good, error);
        QVERIFY(error.isEmpty());
        QCOMPARE(doc.documentElement().tagName(), QStringLiteral("kml"));
    }
};

// The class with Q_OBJECT is defined in a .cc file, so moc's output has to be included below it;
// without that the meta-object would be undefined at link time.
OBK_REGISTER_TEST(KMLHelperTest);
#include "KMLHelperTest.moc"
