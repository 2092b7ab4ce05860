/*
 * Checks an editable map line against points measured from one fixed origin, counting its signals
 * with spies. Each test builds its own line, changes it through public calls, then compares the
 * coordinates it returns and, in several tests, the model of vertex objects, which has to stay in
 * step with them. Appending announces at once, while adjusting a vertex announces later from the
 * event loop, so the tests that adjust must let events run before they count.
 */
#include "QmlControls/OBKMapPolyline.h"
#include "QmlControls/OBKQGeoCoordinate.h"

#include "Utilities/Geo/GeoTestTools.h"
#include "common/LogLineRecorder.h"
#include "common/AppMessageRecorder.h"
#include "common/OBKTestMain.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtPositioning/QGeoCoordinate>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using GeoList = QList<QGeoCoordinate>;

namespace {

// Latitude and longitude differ in sign and size, so a swapped pair cannot pass unnoticed: 151 is
// no valid latitude.
const QGeoCoordinate kLineOrigin(-33.0, 151.0);

QGeoCoordinate lineAt(double east, double north)
{
    // Steps north first, then east from there, both in metres. A negative distance runs backwards
    // along its azimuth, so lineAt(0, -10) lies 10 m south of the origin.
    return kLineOrigin.atDistanceAndAzimuth(north, 0.0).atDistanceAndAzimuth(east, 90.0);
}

} // namespace

// The editable line: announcements, vertex editing, the offset line, plan-file
// exchange and map files.


class OBKMapPolylineTest : public QObject
{
    Q_OBJECT

private slots:
    // A failure here makes QtTest skip every test function, so none runs without its folder.
    void initTestCase() { QVERIFY(_dir.isValid()); }
    void editing();
    void adjustAnnouncesOncePerPass();
    void clearAnnouncesEmptyPath();
    void offsetPolyline_data();
    void offsetPolyline();
    void jsonRoundTripAndBadInput();
    void kmlFirstLineOnly();

private:
    // Removed with its contents when the test object is destroyed, so files written here need no
    // clean-up.
    QTemporaryDir _dir;
};

void OBKMapPolylineTest::editing()
{
    OBKMapPolyline line;
    QCOMPARE(line.count(), 0);
    QVERIFY(!line.isValid());
    QVERIFY(line.empty());
    QVERIFY(!line.dirty());
    // -1 stands for no selected vertex.
    QCOMPARE(line.selectedVertex(), -1);

    QSignalSpy pathSpy(&line, &OBKMapPolyline::pathChanged);
    line.appendVertex(lineAt(0, 0));
    QCOMPARE(pathSpy.count(), 1);
    line.appendVertex(lineAt(100, 0));
    QCOMPARE(pathSpy.count(), 2);
    QVERIFY(line.isValid());
    QVERIFY(line.dirty());

    // Two vertices are the least a line keeps; a bad index is refused aloud.
    line.removeVertex(0);
    QCOMPARE(line.count(), 2);
    // Has to be set before the call, and fails the test if the warning never comes. With two
    // vertices the valid indexes are 0 and 1, so 2 is the first bad one.
    QTest::ignoreMessage(QtWarningMsg, "Call to removeVertex with bad vertexIndex:count 2 2");
    line.removeVertex(2);
    QCOMPARE(line.count(), 2);

    // The last vertex has no segment to split.
    line.splitSegment(1);
    QCOMPARE(line.count(), 2);
    // The midpoint goes in at index 1: between 0 m and 100 m east that is 50 m, and the old vertex
    // 1 becomes vertex 2.
    line.splitSegment(0);
    QCOMPARE(line.count(), 3);
    QVERIFY(line.vertexCoordinate(1).distanceTo(lineAt(50, 0)) < 0.01);
    QCOMPARE(line.pathModel()->value<OBKQGeoCoordinate *>(1)->coordinate(), line.vertexCoordinate(1));

    // Selection follows the vertex, not the number: with vertex 0 gone, the selected last vertex
    // moves from index 2 to 1.
    line.selectVertex(2);
    line.removeVertex(0);
    QCOMPARE(line.selectedVertex(), 1);
    QCOMPARE(line.pathModel()->count(), 2);

    {
        LogLineRecorder log(QStringLiteral("QMLControls.OBKMapPolyline"));
        QVERIFY(!line.vertexCoordinate(7).isValid());
        // Comparing the whole list proves that exactly one line of warning level or above was
        // logged.
        QCOMPARE(log.linesAtLeast(QtWarningMsg), QStringList{QStringLiteral("OBKMapPolyline::vertexCoordinate bad vertex requested")});
    }
    QTest::ignoreMessage(QtWarningMsg, "adjustVertex bad vertexIndex:count -1 2");
    line.adjustVertex(-1, kLineOrigin);
    QCOMPARE(line.count(), 2);
}

void OBKMapPolylineTest::adjustAnnouncesOncePerPass()
{
    OBKMapPolyline line;
    line.appendVertices(GeoList{lineAt(0, 0), lineAt(100, 0)});
    // Both spies start after the append, so its announcements are not counted.
    QSignalSpy pathSpy(&line, &OBKMapPolyline::pathChanged);
    QSignalSpy dragSpy(&line, &OBKMapPolyline::dragPathChanged);

    // Two adjustments before the event loop runs must merge into a single pathChanged.
    line.adjustVertex(0, lineAt(0, 5));
    line.adjustVertex(1, lineAt(100, 5));
    QTRY_COMPARE_WITH_TIMEOUT(pathSpy.count(), 1, 5000);
    // One more pass gives a surplus queued signal the chance to arrive; without it the count of 1
    // could be read too early.
    QCoreApplication::processEvents();
    QCOMPARE(pathSpy.count(), 1);

    pathSpy.clear();
    // While a drag is on, adjustments announce dragPathChanged only, again merged; pathChanged is
    // held back until the drag ends.
    line.setVertexDrag(true);
    line.adjustVertex(0, lineAt(0, 10));
    line.adjustVertex(0, lineAt(0, 15));
    QTRY_COMPARE_WITH_TIMEOUT(dragSpy.count(), 1, 5000);
    QCoreApplication::processEvents();
    QCOMPARE(dragSpy.count(), 1);
    QCOMPARE(pathSpy.count(), 0);
    // Ending the drag announces the path directly, with no event loop pass in between.
    line.setVertexDrag(false);
    QCOMPARE(pathSpy.count(), 1);
    QCOMPARE(line.pathModel()->value<OBKQGeoCoordinate *>(0)->coordinate(), lineAt(0, 15));
}

void OBKMapPolylineTest::clearAnnouncesEmptyPath()
{
    OBKMapPolyline line;
    line.appendVertices(GeoList{lineAt(0, 0), lineAt(100, 0)});
    // Cleared first so that the dirty flag checked at the end can only come from clear().
    line.setDirty(false);
    QList<int> seen;
    // A spy would only count signals; this records how long the path is at the moment each one is
    // sent.
    connect(&line, &OBKMapPolyline::pathChanged, this, [&]() { seen.append(line.path().size()); });
    QSignalSpy clearedSpy(&line, &OBKMapPolyline::cleared);
    line.clear();
    // Listeners never see the old line.
    QVERIFY(!seen.isEmpty());
    for (int size : std::as_const(seen)) {
        QCOMPARE(size, 0);
    }
    QCOMPARE(clearedSpy.count(), 1);
    QCOMPARE(line.pathModel()->count(), 0);
    QVERIFY(line.dirty());
}

void OBKMapPolylineTest::offsetPolyline_data()
{
    QTest::addColumn<GeoList>("vertices");
    QTest::addColumn<double>("distance");
    QTest::addColumn<GeoList>("expected");

    QTest::newRow("west to east, left is north") << GeoList{lineAt(0, 0), lineAt(100, 0)} << 10.0 << GeoList{lineAt(0, 10), lineAt(100, 10)};
    QTest::newRow("negative is right") << GeoList{lineAt(0, 0), lineAt(100, 0)} << -10.0 << GeoList{lineAt(0, -10), lineAt(100, -10)};
    // Left of the eastward leg is north, left of the northward leg is west. The shifted legs meet
    // at 90 m east, 10 m north, so the corner stays one vertex.
    QTest::newRow("east then north") << GeoList{lineAt(0, 0), lineAt(100, 0), lineAt(100, 100)} << 10.0
                                     << GeoList{lineAt(0, 10), lineAt(90, 10), lineAt(90, 100)};
    // The two shifted segments lie on one straight line and have no single crossing point, yet the
    // middle vertex must still come out, moved sideways by 10 m.
    QTest::newRow("straight through a middle vertex") << GeoList{lineAt(0, 0), lineAt(50, 0), lineAt(100, 0)} << 10.0
                                                      << GeoList{lineAt(0, 10), lineAt(50, 10), lineAt(100, 10)};
    // One point gives no direction to be left of, so the result is empty.
    QTest::newRow("single vertex") << GeoList{lineAt(0, 0)} << 10.0 << GeoList{};
}

void OBKMapPolylineTest::offsetPolyline()
{
    QFETCH(GeoList, vertices);
    QFETCH(double, distance);
    QFETCH(GeoList, expected);

    OBKMapPolyline line;
    line.appendVertices(vertices);
    const GeoList result = line.offsetPolyline(distance);
    // Sizes are compared first because a mismatch leaves the function, which keeps at(i) below
    // within range.
    QCOMPARE(result.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QVERIFY2(result.at(i).distanceTo(expected.at(i)) < 0.05, qPrintable(QString::number(result.at(i).distanceTo(expected.at(i)))));
    }
    // The offset is returned as a new list; the line itself keeps its vertices.
    QCOMPARE(line.coordinateList(), vertices);
}

void OBKMapPolylineTest::jsonRoundTripAndBadInput()
{
    OBKMapPolyline line;
    line.appendVertices(GeoList{QGeoCoordinate(-33.0, 151.0, 20.0), QGeoCoordinate(-33.001, 151.002, 30.0)});
    QJsonObject json;
    line.saveToJson(json);
    QVERIFY(!line.dirty());
    // The vertices carry altitudes of 20 and 30, but each is saved as two numbers, so altitude is
    // lost in the plan file. Saving also clears the dirty flag.
    QCOMPARE(json.value(QStringLiteral("polyline")).toArray().at(1).toArray().size(), 2);

    OBKMapPolyline loaded;
    QString error;
    QVERIFY2(loaded.loadFromJson(json, true, error), qPrintable(error));
    QCOMPARE(loaded.count(), 2);
    QCOMPARE(loaded.pathModel()->count(), 2);
    QCOMPARE(loaded.vertexCoordinate(1).longitude(), 151.002);
    QVERIFY(!loaded.dirty());

    // A bad element leaves the line that was there.
    const QJsonObject bad{{QStringLiteral("polyline"), QJsonArray{QJsonArray{1.0, 2.0}, QJsonArray{1.0}}}};
    // The first pair is complete and the second has one number; the load is refused as a whole.
    QVERIFY(!loaded.loadFromJson(bad, true, error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(loaded.count(), 2);
    QCOMPARE(loaded.pathModel()->count(), 2);
    // A missing key is an error even with the second argument false.
    QVERIFY(!loaded.loadFromJson(QJsonObject{}, false, error));
    QCOMPARE(error, QStringLiteral("The following required keys are missing: polyline"));
    QCOMPARE(loaded.count(), 2);
}

void OBKMapPolylineTest::kmlFirstLineOnly()
{
    const QString kml = _dir.filePath(QStringLiteral("lines.kml"));
    // KML writes longitude before latitude, so "151,-33,0" must come back as latitude -33,
    // longitude 151, altitude 0.
    QVERIFY(GeoTestTools::writeFile(kml, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                         "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>\n"
                                         "<Placemark><LineString><coordinates>151,-33,0 151.01,-33,0 151.01,-33.01,0</coordinates></LineString></Placemark>\n"
                                         "<Placemark><LineString><coordinates>150,-32,0 150.01,-32,0</coordinates></LineString></Placemark>\n"
                                         "</Document></kml>\n"));
    AppMessageRecorder messages;
    OBKMapPolyline line;
    // This vertex must be replaced, not extended: the result has three points, not four.
    line.appendVertex(kLineOrigin);
    QVERIFY(line.loadKMLOrSHPFile(kml));
    QVERIFY(messages.messages().isEmpty());
    QCOMPARE(line.coordinateList(), (GeoList{QGeoCoordinate(-33, 151, 0), QGeoCoordinate(-33, 151.01, 0), QGeoCoordinate(-33.01, 151.01, 0)}));

    // No such file is written; the refusal names the file type and leaves the loaded line alone.
    QVERIFY(!line.loadKMLOrSHPFile(_dir.filePath(QStringLiteral("lines.gpx"))));
    QCOMPARE(messages.texts(),
             QStringList{QStringLiteral("Shape file load failed. Unsupported file type. Only kml and shp are supported.")});
    QCOMPARE(line.count(), 3);
}

// The class is declared in a source file, so its moc output has to be included below for Q_OBJECT
// to link.
OBK_REGISTER_TEST(OBKMapPolylineTest);
#include "OBKMapPolylineTest.moc"
