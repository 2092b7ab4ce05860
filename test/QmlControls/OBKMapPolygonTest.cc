/*
 * Drives the editable map polygon the way an editor, a plan file and a map file would, and checks
 * the vertex list, the parallel model of vertex handles, the signals and the dirty flag after each
 * step. Shapes are laid out in metres around one origin, so expected areas and distances can be
 * worked out by hand. Some signals wait for the event loop and others fire inside the call, so
 * where a test runs the loop matters as much as what it counts. Tests that need files write them
 * to one temporary directory shared by the class, partly through external command-line tools.
 */
#include "QmlControls/OBKMapPolygon.h"
#include "QmlControls/OBKQGeoCoordinate.h"

#include "Utilities/Geo/GeoTestTools.h"
#include "Utilities/Geo/KMLDomDocument.h"
#include "Utilities/Geo/OBKGeo.h"
#include "common/LogLineRecorder.h"
#include "common/AppMessageRecorder.h"
#include "common/OBKTestMain.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/QJSEngine>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtXml/QDomElement>

using GeoList = QList<QGeoCoordinate>;

namespace {

const QGeoCoordinate kOrigin(47.0, 8.0);

// A point east/north metres from the origin, on the ellipsoid (Qt's own
// distance helpers use a sphere and would put a 100 m square 0.3 % off).
QGeoCoordinate at(double east, double north)
{
    QGeoCoordinate coordinate;
    // The conversion takes north before east, the reverse of this helper's own parameters, and
    // down as zero.
    OBKGeo::convertNedToGeodetic(north, east, 0.0, kOrigin, coordinate);
    // Rebuilt from two numbers so that the altitude is unset whatever the conversion wrote. The
    // vertices then compare equal to plain latitude and longitude pairs.
    return QGeoCoordinate(coordinate.latitude(), coordinate.longitude());
}

// A square of side metres, south-west corner at the origin.
GeoList square(double side, bool clockwise)
{
    // Corners run south-west, north-west, north-east, south-east. The counter-clockwise form keeps
    // the south-west corner at index 0 and walks the others backwards, so index 2 is the
    // north-east corner in both.
    const GeoList cw{at(0, 0), at(0, side), at(side, side), at(side, 0)};
    return clockwise ? cw : GeoList{cw.at(0), cw.at(3), cw.at(2), cw.at(1)};
}

// Gives a test a filled polygon that counts as unedited. Clearing the flag does not run the event
// loop, so a test that goes on to count signals across a pass of the loop drains it first with
// processEvents().
void load(OBKMapPolygon &polygon, const GeoList &vertices)
{
    polygon.appendVertices(vertices);
    polygon.setDirty(false);
}

} // namespace

// The editable polygon: one path signal per pass of the event loop, the centre,
// vertex editing and selection, plan-file exchange, geometry and map files.


class OBKMapPolygonTest : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this before the other slots and skips them all if it fails, so the file tests
    // can rely on the directory.
    void initTestCase() { QVERIFY(_dir.isValid()); }

    void appendsAnnounceOncePerPass();
    void center_data();
    void center();
    void removeVertex_data();
    void removeVertex();
    void badIndicesAreIgnored();
    void splitSegment_data();
    void splitSegment();
    void selectOutOfBounds();
    void setCenterMovesEveryVertex();
    void dragsAnnounceOnDragSignalsOnly();
    void clearShowsAtMostOneVertex();
    void vertexHandlesCarryDirtiness();
    void jsonRoundTrip();
    void badJsonKeepsPolygon_data();
    void badJsonKeepsPolygon();
    void offset_data();
    void offset();
    void offsetFailuresKeepPolygon_data();
    void offsetFailuresKeepPolygon();
    void containsCoordinate();
    void windingTurnsCounterClockwise();
    void kmlFromOgr2ogr();
    void shapefiles_data();
    void shapefiles();
    void unsupportedFileKeepsPolygon();
    void kmlPolygonElement();

private:
    QString writeShapefile(const QString &name, const QString &type, const QList<GeoList> &records);

    // Removed together with the test object. The tests share it, so each file name has to be
    // unique: the shapefiles take theirs from the row tag.
    QTemporaryDir _dir;
};

void OBKMapPolygonTest::appendsAnnounceOncePerPass()
{
    OBKMapPolygon polygon;
    QCOMPARE(polygon.count(), 0);
    QVERIFY(!polygon.isValid());
    QVERIFY(polygon.empty());
    QVERIFY(!polygon.center().isValid());
    QCOMPARE(polygon.selectedVertex(), -1);
    QVERIFY(!polygon.dirty());

    QSignalSpy pathSpy(&polygon, &OBKMapPolygon::pathChanged);
    QSignalSpy centerSpy(&polygon, &OBKMapPolygon::centerChanged);
    QSignalSpy countSpy(&polygon, &OBKMapPolygon::countChanged);
    // Three corners are the fewest that make the polygon valid.
    for (const QGeoCoordinate &vertex : square(100, true).mid(0, 3)) {
        polygon.appendVertex(vertex);
    }
    // The count is announced inside each append, while the path signal is held back. This check
    // and the zero below must come before anything that runs the event loop.
    QCOMPARE(countSpy.count(), 3);
    QCOMPARE(polygon.count(), 3);
    QVERIFY(polygon.isValid());
    QVERIFY(polygon.dirty());
    QCOMPARE(pathSpy.count(), 0);

    QTRY_COMPARE_WITH_TIMEOUT(pathSpy.count(), 1, 5000);
    // One more pass, so that a second queued path signal would arrive and be counted.
    QCoreApplication::processEvents();
    QCOMPARE(pathSpy.count(), 1);
    QCOMPARE(centerSpy.count(), 1);
    QVERIFY(polygon.center().isValid());
}

void OBKMapPolygonTest::center_data()
{
    QTest::addColumn<GeoList>("vertices");
    QTest::addColumn<QPointF>("expected"); // east, north metres; NaN for invalid

    // NaN marks a row whose centre must be invalid; center() tests for it with qIsNaN, since NaN
    // equals nothing, not even itself.
    const double nan = qQNaN();
    QTest::newRow("two vertices") << GeoList{at(0, 0), at(100, 0)} << QPointF(nan, nan);
    // The area centroid, not the mean of the vertices (which would be 40, 40).
    QTest::newRow("triangle") << GeoList{at(0, 0), at(0, 120), at(120, 0)} << QPointF(40, 40);
    // A 200 m square without its north-east 100 m quarter: (40000 * 100 - 10000 * 150) / 30000 =
    // 83.3 on both axes. The mean of the six vertices would be 100.
    QTest::newRow("L shape") << GeoList{at(0, 0), at(0, 200), at(100, 200), at(100, 100), at(200, 100), at(200, 0)}
                             << QPointF(250.0 / 3.0, 250.0 / 3.0);
    // Points on one line enclose no area, so an area centroid would divide by zero; the mean is (0
    // + 30 + 90) / 3 = 40.
    QTest::newRow("collinear gives the mean") << GeoList{at(0, 0), at(30, 0), at(90, 0)} << QPointF(40, 0);
}

void OBKMapPolygonTest::center()
{
    QFETCH(GeoList, vertices);
    QFETCH(QPointF, expected);

    OBKMapPolygon polygon;
    polygon.appendVertices(vertices);
    // The centre is read straight after the append, with no pass of the event loop: only its
    // signal waits, the value is already up to date.
    if (qIsNaN(expected.x())) {
        QVERIFY(!polygon.center().isValid());
        return;
    }
    QVERIFY(polygon.center().isValid());
    QVERIFY2(polygon.center().distanceTo(at(expected.x(), expected.y())) < 0.05,
             qPrintable(QString::number(polygon.center().distanceTo(at(expected.x(), expected.y())))));
}

void OBKMapPolygonTest::removeVertex_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("selectedAfter");

    // The selection follows the vertex and not the number: with 2 selected, removing 0 shifts that
    // vertex to 1, and removing 3 leaves it at 2. Removing the selected vertex itself leaves -1,
    // no selection.
    QTest::newRow("below the selection") << 2 << 0 << 1;
    QTest::newRow("the selection") << 2 << 2 << -1;
    QTest::newRow("above the selection") << 2 << 3 << 2;
}

void OBKMapPolygonTest::removeVertex()
{
    QFETCH(int, selected);
    QFETCH(int, removed);
    QFETCH(int, selectedAfter);

    OBKMapPolygon polygon;
    const GeoList vertices = square(100, true);
    load(polygon, vertices);
    polygon.selectVertex(selected);
    QSignalSpy pathSpy(&polygon, &OBKMapPolygon::pathChanged);

    polygon.removeVertex(removed);
    // Unlike an append, a removal announces the path before it returns; the event loop has not run
    // here.
    QCOMPARE(pathSpy.count(), 1);
    QCOMPARE(polygon.selectedVertex(), selectedAfter);
    GeoList expected = vertices;
    expected.removeAt(removed);
    QCOMPARE(polygon.coordinateList(), expected);
    QCOMPARE(polygon.pathModel()->count(), 3);
    // Checks that the handle model lost the same entry as the path. After removing vertex 3 the
    // last index is 2, so that row looks there; the others look at the vertex that moved into the
    // gap.
    QCOMPARE(polygon.pathModel()->value<OBKQGeoCoordinate *>(removed == 3 ? 2 : removed)->coordinate(),
             expected.at(removed == 3 ? 2 : removed));
    QVERIFY(polygon.dirty());

    // A triangle never loses a vertex, and says nothing about it.
    polygon.removeVertex(0);
    QCOMPARE(polygon.count(), 3);
}

void OBKMapPolygonTest::badIndicesAreIgnored()
{
    OBKMapPolygon polygon;
    load(polygon, square(100, true));
    const GeoList before = polygon.coordinateList();

    // ignoreMessage has to be set up before the call, and it fails the test if this exact text
    // never comes. The text ends with the index and the vertex count, here 5 and 4.
    QTest::ignoreMessage(QtWarningMsg, "Call to removePolygonCoordinate with bad vertexIndex:count 5 4");
    polygon.removeVertex(5);
    {
        // This warning is read back through its logging category instead. The block ends the
        // recorder before the next ignoreMessage is set up.
        LogLineRecorder log(QStringLiteral("QMLControls.OBKMapPolygon"));
        QVERIFY(!polygon.vertexCoordinate(-1).isValid());
        QCOMPARE(log.linesAtLeast(QtWarningMsg), QStringList{QStringLiteral("OBKMapPolygon::vertexCoordinate bad vertex requested:count -1 4")});
    }
    // Index 4 is one past the last vertex, the nearest value that must be refused.
    QTest::ignoreMessage(QtWarningMsg, "adjustVertex bad vertexIndex:count 4 4");
    polygon.adjustVertex(4, kOrigin);
    QTest::ignoreMessage(QtWarningMsg, "splitPolygonSegment bad vertexIndex:count -1 4");
    polygon.splitPolygonSegment(-1);

    // A refused call leaves path, handles and dirty flag alone, so a stray index from the
    // interface cannot mark a plan as edited.
    QCOMPARE(polygon.coordinateList(), before);
    QCOMPARE(polygon.pathModel()->count(), 4);
    QVERIFY(!polygon.dirty());
}

void OBKMapPolygonTest::splitSegment_data()
{
    QTest::addColumn<int>("vertexIndex");
    QTest::addColumn<int>("newIndex");
    QTest::addColumn<int>("selectedAfter");

    // Edge i runs from vertex i to the next one, and the new vertex takes index i + 1. Splitting
    // edge 0 therefore pushes the selected vertex from 2 to 3.
    QTest::newRow("first edge") << 0 << 1 << 3;
    // Edge 3 leads from the last vertex back to vertex 0. Its midpoint goes to the end of the
    // list, at 4, and not to the front, so the selection stays at 2.
    QTest::newRow("closing edge appends") << 3 << 4 << 2;
}

void OBKMapPolygonTest::splitSegment()
{
    QFETCH(int, vertexIndex);
    QFETCH(int, newIndex);
    QFETCH(int, selectedAfter);

    OBKMapPolygon polygon;
    const GeoList vertices = square(100, true);
    load(polygon, vertices);
    polygon.selectVertex(2);

    polygon.splitPolygonSegment(vertexIndex);
    QCOMPARE(polygon.count(), 5);
    QCOMPARE(polygon.pathModel()->count(), 5);
    // Taken from the local list, which still has the four corners from before the split; the
    // modulo wraps the closing edge back to vertex 0.
    const QGeoCoordinate &from = vertices.at(vertexIndex);
    const QGeoCoordinate &to = vertices.at((vertexIndex + 1) % 4);
    const QGeoCoordinate added = polygon.vertexCoordinate(newIndex);
    // Half the edge length from both ends, to 1 cm, leaves no room for a point beside the edge.
    QVERIFY(qAbs(added.distanceTo(from) - from.distanceTo(to) * 0.5) < 0.01);
    QVERIFY(qAbs(added.distanceTo(to) - from.distanceTo(to) * 0.5) < 0.01);
    QCOMPARE(polygon.pathModel()->value<OBKQGeoCoordinate *>(newIndex)->coordinate(), added);
    QCOMPARE(polygon.selectedVertex(), selectedAfter);
    // Whatever the index became, it must still name the original north-east corner.
    QCOMPARE(polygon.vertexCoordinate(polygon.selectedVertex()), vertices.at(2));
}

void OBKMapPolygonTest::selectOutOfBounds()
{
    OBKMapPolygon polygon;
    load(polygon, square(100, true));
    QSignalSpy spy(&polygon, &OBKMapPolygon::selectedVertexChanged);
    QTest::ignoreMessage(QtWarningMsg, "OBKMapPolygon: Selected vertex index (-2) is out of bounds! Polygon vertices "
                                       "indexes range is [0..3].");
    // Out of range falls back to no selection rather than keeping the old one, and the signal is
    // sent although nothing was selected before.
    polygon.selectVertex(-2);
    QCOMPARE(polygon.selectedVertex(), -1);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), -1);
}

void OBKMapPolygonTest::setCenterMovesEveryVertex()
{
    OBKMapPolygon polygon;
    const GeoList vertices = square(100, true);
    load(polygon, vertices);
    // Lets the path signal from loading go out before the spies are attached; otherwise the zero
    // checks below would count it.
    QCoreApplication::processEvents();
    QSignalSpy pathSpy(&polygon, &OBKMapPolygon::pathChanged);
    QSignalSpy dragSpy(&polygon, &OBKMapPolygon::dragPathChanged);

    // Moving to the present centre is no move: no signal even after a pass of the loop, and no
    // dirty flag.
    polygon.setCenter(polygon.center());
    QCoreApplication::processEvents();
    QCOMPARE(pathSpy.count(), 0);
    QVERIFY(!polygon.dirty());

    const QGeoCoordinate oldCenter = polygon.center();
    const QGeoCoordinate newCenter = oldCenter.atDistanceAndAzimuth(500.0, 30.0);
    polygon.setCenter(newCenter);
    QTRY_COMPARE_WITH_TIMEOUT(pathSpy.count(), 1, 5000);
    QCoreApplication::processEvents();
    QCOMPARE(pathSpy.count(), 1);
    QCOMPARE(dragSpy.count(), 0);
    for (int i = 0; i < vertices.size(); ++i) {
        // The whole shape shifts by the same 500 m as its centre, so each vertex is compared with
        // its own old place to within 1 cm.
        QVERIFY(qAbs(vertices.at(i).distanceTo(polygon.vertexCoordinate(i)) - 500.0) < 0.01);
    }
    QVERIFY(polygon.center().distanceTo(newCenter) < 0.5);
    QVERIFY(polygon.dirty());
}

void OBKMapPolygonTest::dragsAnnounceOnDragSignalsOnly()
{
    OBKMapPolygon polygon;
    load(polygon, square(100, true));
    QCoreApplication::processEvents();
    QSignalSpy pathSpy(&polygon, &OBKMapPolygon::pathChanged);
    QSignalSpy dragSpy(&polygon, &OBKMapPolygon::dragPathChanged);
    QSignalSpy centerSpy(&polygon, &OBKMapPolygon::centerChanged);
    QSignalSpy dragCenterSpy(&polygon, &OBKMapPolygon::dragCenterChanged);

    // Centre drag: only the drag signals until the drag ends.
    polygon.setCenterDrag(true);
    // The second move starts from the centre the first one left, so positions update at once
    // during a drag while the two moves share one signal.
    polygon.setCenter(polygon.center().atDistanceAndAzimuth(50.0, 90.0));
    polygon.setCenter(polygon.center().atDistanceAndAzimuth(50.0, 90.0));
    QTRY_COMPARE_WITH_TIMEOUT(dragSpy.count(), 1, 5000);
    QCoreApplication::processEvents();
    QCOMPARE(dragSpy.count(), 1);
    QCOMPARE(dragCenterSpy.count(), 1);
    QCOMPARE(pathSpy.count(), 0);
    QCOMPARE(centerSpy.count(), 0);
    // Ending the drag sends the held-back path signal before returning. The centre may be
    // announced more than once, so only a lower bound is checked.
    polygon.setCenterDrag(false);
    QCOMPARE(pathSpy.count(), 1);
    QVERIFY(centerSpy.count() >= 1);

    // Vertex drag: two moves in one pass give one drag signal; ending gives the path.
    pathSpy.clear();
    dragSpy.clear();
    // Drag mode has to be on before the first move, or the move would be announced as an ordinary
    // path change.
    polygon.setVertexDrag(true);
    polygon.adjustVertex(0, at(-5, -5));
    polygon.adjustVertex(0, at(-10, -10));
    QTRY_COMPARE_WITH_TIMEOUT(dragSpy.count(), 1, 5000);
    QCoreApplication::processEvents();
    QCOMPARE(dragSpy.count(), 1);
    QCOMPARE(pathSpy.count(), 0);
    polygon.setVertexDrag(false);
    QCOMPARE(pathSpy.count(), 1);
    // The handle shows the last of the two positions.
    QCOMPARE(polygon.pathModel()->value<OBKQGeoCoordinate *>(0)->coordinate(), at(-10, -10));
}

void OBKMapPolygonTest::clearShowsAtMostOneVertex()
{
    OBKMapPolygon polygon;
    load(polygon, square(100, true));
    QList<int> seenCounts;
    // Records how many vertices a listener finds in the path at each signal; once clear() has
    // returned, only the end state could be seen.
    connect(&polygon, &OBKMapPolygon::pathChanged, this, [&]() { seenCounts.append(polygon.path().size()); });
    QSignalSpy clearedSpy(&polygon, &OBKMapPolygon::cleared);

    polygon.clear();
    QVERIFY(!seenCounts.isEmpty());
    // The first signal must already find the path cut from four vertices to one, so a listener is
    // not called with a half-emptied polygon of three or two. The loop has not run, so the signal
    // comes from inside clear().
    QCOMPARE(seenCounts.first(), 1);
    QCOMPARE(polygon.count(), 0);
    QCOMPARE(polygon.pathModel()->count(), 0);
    QCOMPARE(clearedSpy.count(), 1);
    QVERIFY(polygon.dirty());
}

void OBKMapPolygonTest::vertexHandlesCarryDirtiness()
{
    OBKMapPolygon polygon;
    load(polygon, square(100, true));
    polygon.splitPolygonSegment(0);   // a handle inserted after the bulk load
    polygon.setDirty(false);
    QmlObjectListModel *model = polygon.pathModel();
    QSignalSpy modelDirtySpy(model, &ObjectItemModelBase::dirtyChanged);
    QSignalSpy dirtySpy(&polygon, &OBKMapPolygon::dirtyChanged);

    // A handle moved by the map editor marks its model and so the polygon.
    for (const int index : {0, 1, 4}) {
        auto *handle = model->value<OBKQGeoCoordinate *>(index);
        QVERIFY(handle);
        QCOMPARE(handle->parent(), &polygon);
        handle->setCoordinate(handle->coordinate().atDistanceAndAzimuth(5.0, 0.0));
        QVERIFY(handle->dirty());
        QVERIFY2(model->dirty(), qPrintable(QString::number(index)));
        QVERIFY(polygon.dirty());
        QCOMPARE(modelDirtySpy.last().first().toBool(), true);
        QCOMPARE(dirtySpy.last().first().toBool(), true);

        // Clearing goes the other way, from the polygon down through the model to each handle; a
        // handle left dirty could not report its next move as a change.
        polygon.setDirty(false);
        QVERIFY(!handle->dirty());
        QVERIFY(!model->dirty());
        // Emptied so that last() in the next round can only return signals of that round.
        modelDirtySpy.clear();
        dirtySpy.clear();
    }

    // A removed handle no longer speaks for the polygon, even before it is deleted.
    QPointer<OBKQGeoCoordinate> removed = model->value<OBKQGeoCoordinate *>(4);
    polygon.removeVertex(4);
    // Removing a vertex is itself an edit, so the flag is cleared again before the detached handle
    // is moved.
    polygon.setDirty(false);
    modelDirtySpy.clear();
    // The handle must outlive the removal for the next step to mean anything. The event loop must
    // not run between these lines, since a deferred delete would then null the pointer.
    QVERIFY(removed);
    removed->setCoordinate(kOrigin);
    QCOMPARE(modelDirtySpy.count(), 0);
    QVERIFY(!polygon.dirty());

    // What QML fetches through the model stays out of the collector's reach.
    QCOMPARE(QJSEngine::objectOwnership(model->get(0)), QJSEngine::CppOwnership);
}

void OBKMapPolygonTest::jsonRoundTrip()
{
    OBKMapPolygon polygon;
    GeoList vertices = square(100, true);
    // The vertices get an altitude only to show that saving without it drops it.
    for (QGeoCoordinate &vertex : vertices) {
        vertex.setAltitude(33.0);
    }
    polygon.appendVertices(vertices);
    QVERIFY(polygon.dirty());

    QJsonObject json;
    polygon.saveToJson(json);
    // Saving counts as the plan being up to date, so it clears the flag on the polygon and its
    // handle model.
    QVERIFY(!polygon.dirty());
    QVERIFY(!polygon.pathModel()->dirty());
    const QJsonArray array = json.value(QStringLiteral("polygon")).toArray();
    QCOMPARE(array.size(), 4);
    // Two numbers for a vertex, latitude and longitude; the altitude of 33 was not written.
    QCOMPARE(array.at(0).toArray().size(), 2);

    OBKMapPolygon loaded;
    // An earlier vertex shows that loading replaces the content: the count below must be 4, not 5.
    loaded.appendVertex(kOrigin);
    QString error;
    QVERIFY2(loaded.loadFromJson(json, false, error), qPrintable(error));
    QVERIFY(!loaded.dirty());
    QCOMPARE(loaded.count(), 4);
    QCOMPARE(loaded.pathModel()->count(), 4);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(loaded.vertexCoordinate(i).latitude(), vertices.at(i).latitude());
        QCOMPARE(loaded.vertexCoordinate(i).longitude(), vertices.at(i).longitude());
        // The file held no altitude, so it comes back unset rather than as zero.
        QVERIFY(qIsNaN(loaded.vertexCoordinate(i).altitude()));
    }
}

void OBKMapPolygonTest::badJsonKeepsPolygon_data()
{
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<QString>("error");

    QTest::newRow("no key") << QJsonObject{{QStringLiteral("polyline"), QJsonArray{}}}
                            << QStringLiteral("The following required keys are missing: polygon");
    // The first vertex is good and the second has one number too many, so a loader that stored
    // vertices as it read them would leave a partial shape. The row gives no text, so any error
    // message will do.
    QTest::newRow("three numbers") << QJsonObject{{QStringLiteral("polygon"),
                                                   QJsonArray{QJsonArray{47.0, 8.0}, QJsonArray{47.1, 8.0, 10.0}}}}
                                   << QString();
}

void OBKMapPolygonTest::badJsonKeepsPolygon()
{
    QFETCH(QJsonObject, json);
    QFETCH(QString, error);

    OBKMapPolygon polygon;
    const GeoList vertices = square(100, true);
    load(polygon, vertices);
    QSignalSpy pathSpy(&polygon, &OBKMapPolygon::pathChanged);

    QString errorString;
    QVERIFY(!polygon.loadFromJson(json, false, errorString));
    QVERIFY(!errorString.isEmpty());
    if (!error.isEmpty()) {
        QCOMPARE(errorString, error);
    }
    // A bad plan leaves the shape that was there.
    QCOMPARE(polygon.coordinateList(), vertices);
    // The handles are checked along with the path, as a failed load could otherwise empty one and
    // keep the other.
    QCOMPARE(polygon.pathModel()->count(), 4);
    QCOMPARE(pathSpy.count(), 0);
    QVERIFY(!polygon.dirty());
}

void OBKMapPolygonTest::offset_data()
{
    QTest::addColumn<bool>("clockwise");
    QTest::addColumn<double>("distance");
    QTest::addColumn<double>("side");

    // Each side moves by the distance, so a 100 m square becomes 100 + 2 * 10 = 120 or 100 - 2 *
    // 10 = 80. The sign is tied to the winding: positive is outward for clockwise vertices and
    // inward for counter-clockwise ones.
    QTest::newRow("clockwise grows") << true << 10.0 << 120.0;
    QTest::newRow("clockwise shrinks") << true << -10.0 << 80.0;
    QTest::newRow("counter-clockwise shrinks") << false << 10.0 << 80.0;
    QTest::newRow("counter-clockwise grows") << false << -10.0 << 120.0;
}

void OBKMapPolygonTest::offset()
{
    QFETCH(bool, clockwise);
    QFETCH(double, distance);
    QFETCH(double, side);

    OBKMapPolygon polygon;
    const GeoList vertices = square(100, clockwise);
    load(polygon, vertices);
    QVERIFY2(qAbs(polygon.area() - 10000.0) < 10000.0 * 0.001, qPrintable(QString::number(polygon.area())));

    polygon.offset(distance);
    QCOMPARE(polygon.count(), 4);
    QCOMPARE(polygon.pathModel()->count(), 4);
    // Allows 0.2 percent: for a side of 120 that is 14400 square metres, give or take 28.8.
    QVERIFY2(qAbs(polygon.area() - side * side) < side * side * 0.002, qPrintable(QString::number(polygon.area())));
    // Vertex i is the corner of old vertex i, diagonally out or in by the distance.
    const double diagonal = std::sqrt(2.0) * qAbs(distance);
    // A 10 m offset moves each right-angled corner by 14.14 m. Matching index by index also
    // catches a result that has the right area but starts at another corner.
    for (int i = 0; i < 4; ++i) {
        QVERIFY(qAbs(polygon.vertexCoordinate(i).distanceTo(vertices.at(i)) - diagonal) < 0.1);
    }
    QVERIFY(polygon.dirty());
}

void OBKMapPolygonTest::offsetFailuresKeepPolygon_data()
{
    QTest::addColumn<GeoList>("vertices");
    QTest::addColumn<bool>("warns");

    // Too few vertices to offset is an ordinary case and is turned down without a warning.
    QTest::newRow("two vertices") << GeoList{at(0, 0), at(100, 0)} << false;
    // The repeated vertex makes an edge of zero length, which has no direction, so its offset line
    // cannot be intersected with its neighbours.
    QTest::newRow("coincident vertices") << GeoList{at(0, 0), at(0, 100), at(0, 100), at(100, 0)} << true;
}

void OBKMapPolygonTest::offsetFailuresKeepPolygon()
{
    QFETCH(GeoList, vertices);
    QFETCH(bool, warns);

    OBKMapPolygon polygon;
    load(polygon, vertices);
    QCoreApplication::processEvents();
    QSignalSpy pathSpy(&polygon, &OBKMapPolygon::pathChanged);
    if (warns) {
        QTest::ignoreMessage(QtWarningMsg, "Intersection failed");
    }
    polygon.offset(10.0);
    // The offset is all or nothing: one failed corner leaves every vertex in place, sends no
    // signal and does not mark the polygon.
    QCOMPARE(polygon.coordinateList(), vertices);
    QCOMPARE(pathSpy.count(), 0);
    QVERIFY(!polygon.dirty());
}

void OBKMapPolygonTest::containsCoordinate()
{
    OBKMapPolygon line;
    line.appendVertices(GeoList{at(0, 0), at(100, 0)});
    // The point lies on the line itself, yet two vertices enclose nothing.
    QVERIFY(!line.containsCoordinate(at(50, 0)));

    // A U opening north: the notch between the arms is outside.
    OBKMapPolygon u;
    u.appendVertices(GeoList{at(0, 0), at(0, 100), at(30, 100), at(30, 30), at(70, 30), at(70, 100), at(100, 100),
                             at(100, 0)});
    // In turn: the left arm, the base, the notch, and a point beyond the bounding box. The notch
    // lies inside both the box and the convex hull, so it needs a real test against the edges.
    QVERIFY(u.containsCoordinate(at(15, 50)));
    QVERIFY(u.containsCoordinate(at(50, 15)));
    QVERIFY(!u.containsCoordinate(at(50, 60)));
    QVERIFY(!u.containsCoordinate(at(150, 50)));
}

void OBKMapPolygonTest::windingTurnsCounterClockwise()
{
    OBKMapPolygon polygon;
    const GeoList ccw = square(100, false);
    load(polygon, ccw);
    QSignalSpy clearedSpy(&polygon, &OBKMapPolygon::cleared);
    polygon.verifyClockwiseWinding();
    QCOMPARE(clearedSpy.count(), 1);
    // A plain reversal, so vertex 0 changes too: south-west, south-east, north-east, north-west
    // becomes north-west, north-east, south-east, south-west.
    QCOMPARE(polygon.coordinateList(), GeoList(ccw.rbegin(), ccw.rend()));
    QVERIFY(GeoTestTools::isClockwise(polygon.coordinateList()));
    QVERIFY(polygon.dirty());

    polygon.setDirty(false);
    // Attached after the reversal. It stays at zero only if neither the load nor the reversal has
    // left a path signal queued, and if the second call finds nothing to turn.
    QSignalSpy pathSpy(&polygon, &OBKMapPolygon::pathChanged);
    polygon.verifyClockwiseWinding();
    QCoreApplication::processEvents();
    QCOMPARE(clearedSpy.count(), 1);
    QCOMPARE(pathSpy.count(), 0);
    QVERIFY(!polygon.dirty());
}

void OBKMapPolygonTest::kmlFromOgr2ogr()
{
    // A counter-clockwise 100 m square as GeoJSON, turned into KML by ogr2ogr;
    // the upper-case suffix must still read as KML.
    QString ring;
    // GeoJSON wants a closed ring, so the first corner is repeated at the end, and longitude comes
    // before latitude.
    for (const QGeoCoordinate &vertex : square(100, false) + GeoList{square(100, false).first()}) {
        ring += QStringLiteral("[%1,%2],").arg(vertex.longitude(), 0, 'f', 9).arg(vertex.latitude(), 0, 'f', 9);
    }
    // Drops the comma after the last point, which JSON does not allow.
    ring.chop(1);
    const QString geoJson = _dir.filePath(QStringLiteral("square.geojson"));
    QVERIFY(GeoTestTools::writeFile(
        geoJson, QStringLiteral(R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{},)"
                                R"("geometry":{"type":"Polygon","coordinates":[[%1]]}}]})")
                     .arg(ring)
                     .toUtf8()));
    const QString kml = _dir.filePath(QStringLiteral("square.KML"));
    QByteArray out;
    QString error;
    // The tool takes its destination before its source. It runs as an external program, so it has
    // to be installed where the test runs.
    QVERIFY2(GeoTestTools::run(QStringLiteral("ogr2ogr"), {QStringLiteral("-f"), QStringLiteral("KML"), kml, geoJson}, {},
                               out, error),
             qPrintable(error));

    AppMessageRecorder messages;
    OBKMapPolygon polygon;
    // This vertex must be gone after the import, which the count of 4 shows along with the dropped
    // closing point.
    polygon.appendVertex(kOrigin);
    QVERIFY(polygon.loadKMLOrSHPFile(kml));
    QVERIFY(messages.messages().isEmpty());
    QCOMPARE(polygon.count(), 4);
    // The ring went in counter-clockwise and must come out clockwise; that is why a positive
    // offset grows the polygon below.
    QVERIFY(GeoTestTools::isClockwise(polygon.coordinateList()));
    QVERIFY(qAbs(polygon.area() - 10000.0) < 50.0);

    // Each offset works on its own copy, since offsetting changes the polygon in place: 120 * 120
    // = 14400 and 80 * 80 = 6400, both within 0.5 percent.
    OBKMapPolygon grown(polygon);
    grown.offset(10.0);
    QVERIFY2(qAbs(grown.area() - 14400.0) < 72.0, qPrintable(QString::number(grown.area())));
    OBKMapPolygon shrunk(polygon);
    shrunk.offset(-10.0);
    QVERIFY2(qAbs(shrunk.area() - 6400.0) < 32.0, qPrintable(QString::number(shrunk.area())));
}

// Builds a shapefile with two command-line tools: shpcreate makes an empty set of the given type,
// then one shpadd call adds each record. Returns the path of the .shp file, or an empty string
// when a tool or the last write fails, so the caller has to check it.
QString OBKMapPolygonTest::writeShapefile(const QString &name, const QString &type, const QList<GeoList> &records)
{
    const QString base = _dir.filePath(name);
    QByteArray out;
    QString error;
    if (!GeoTestTools::run(QStringLiteral("shpcreate"), {base, type}, {}, out, error)) {
        qWarning().noquote() << error;
        return QString();
    }
    for (const GeoList &record : records) {
        QStringList args{base};
        for (const QGeoCoordinate &vertex : record) {
            // Shapefile points are x then y, so longitude goes first. Nine decimals keep a point
            // to well under a millimetre.
            args << QString::number(vertex.longitude(), 'f', 9) << QString::number(vertex.latitude(), 'f', 9);
        }
        if (!GeoTestTools::run(QStringLiteral("shpadd"), args, {}, out, error)) {
            qWarning().noquote() << error;
            return QString();
        }
    }
    // The projection file goes beside the .shp under the same base name and declares the numbers
    // to be WGS 84 degrees.
    const QByteArray prj = "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
                           "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]\n";
    if (!GeoTestTools::writeFile(base + QStringLiteral(".prj"), prj)) {
        return QString();
    }
    return base + QStringLiteral(".shp");
}

void OBKMapPolygonTest::shapefiles_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QList<GeoList>>("records");
    QTest::addColumn<GeoList>("expected"); // empty: the load fails
    QTest::addColumn<QString>("message");

    const GeoList cw = square(100, true);
    const GeoList closed = cw + GeoList{cw.first()};
    // The ring is stored with five points, and the polygon must hold four, since it closes itself.
    QTest::newRow("closed five-point ring") << QStringLiteral("polygon") << QList<GeoList>{closed} << cw << QString();
    // The second record is a triangle 500 m to the east; only the first may be loaded, neither
    // merged nor replaced.
    QTest::newRow("two entities: the first") << QStringLiteral("polygon")
                                             << QList<GeoList>{closed, GeoList{at(500, 0), at(500, 50), at(550, 0), at(500, 0)}}
                                             << cw << QString();
    // Of vertices closer than 5 m to the one before only the first is kept.
    const GeoList near{at(0, 0), at(0, 20), at(3, 20), at(20, 20), at(20, 0)};
    QTest::newRow("vertex 3 m on dropped") << QStringLiteral("polygon") << QList<GeoList>{near + GeoList{near.first()}}
                                           << GeoList{near.at(0), near.at(1), near.at(3), near.at(4)} << QString();
    // The type of the file is checked before its content, and the message names both the type
    // found and the one expected.
    QTest::newRow("arc") << QStringLiteral("arc") << QList<GeoList>{GeoList{at(0, 0), at(100, 0)}} << GeoList{}
                         << QStringLiteral("SHP file load failed. File contains Arc, expected Polygon.");
    QTest::newRow("two usable vertices") << QStringLiteral("polygon")
                                         << QList<GeoList>{GeoList{at(0, 0), at(100, 0)}} << GeoList{}
                                         << QStringLiteral("SHP file load failed. No valid polygons found.");
}

void OBKMapPolygonTest::shapefiles()
{
    QFETCH(QString, type);
    QFETCH(QList<GeoList>, records);
    QFETCH(GeoList, expected);
    QFETCH(QString, message);

    // The row tag gives each row its own file in the shared directory; "two entities: the first"
    // becomes two_entities_the_first.
    const QString shp = writeShapefile(QStringLiteral("%1").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))
                                           .remove(QLatin1Char(':')),
                                       type, records);
    QVERIFY(!shp.isEmpty());

    AppMessageRecorder messages;
    OBKMapPolygon polygon;
    // A small triangle a kilometre to the west, so that left-over vertices cannot pass for the
    // expected ones.
    const GeoList before{at(-1000, 0), at(-1000, 10), at(-990, 0)};
    load(polygon, before);
    // One check for both outcomes: the load must succeed exactly when the row lists vertices.
    QCOMPARE(polygon.loadKMLOrSHPFile(shp), !expected.isEmpty());
    if (expected.isEmpty()) {
        // The whole list is compared, so a failure must give the user one message and no more.
        QCOMPARE(messages.texts(), QStringList{message});
        QCOMPARE(messages.messages().first().title, QString());
        QCOMPARE(polygon.coordinateList(), before);
        QVERIFY(!polygon.dirty());
        return;
    }
    QVERIFY(messages.messages().isEmpty());
    QCOMPARE(polygon.count(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QVERIFY(polygon.vertexCoordinate(i).distanceTo(expected.at(i)) < 0.01);
    }
}

void OBKMapPolygonTest::unsupportedFileKeepsPolygon()
{
    AppMessageRecorder messages;
    OBKMapPolygon polygon;
    load(polygon, square(100, true));
    // This test never creates the file, yet the message is about the type, so the suffix is judged
    // before anything is opened.
    QVERIFY(!polygon.loadKMLOrSHPFile(_dir.filePath(QStringLiteral("boundary.txt"))));
    QCOMPARE(messages.texts(),
             QStringList{QStringLiteral("Shape file load failed. Unsupported file type. Only kml and shp are supported.")});
    QCOMPARE(polygon.count(), 4);
    QVERIFY(!polygon.dirty());
}

void OBKMapPolygonTest::kmlPolygonElement()
{
    OBKMapPolygon polygon;
    // Only the first vertex has an altitude, so both ways of writing one are covered.
    const GeoList triangle{QGeoCoordinate(47.0, 8.0, 12.345), QGeoCoordinate(47.001, 8.0), QGeoCoordinate(47.0, 8.001)};
    polygon.appendVertices(triangle);
    KMLDomDocument document(QStringLiteral("test"));
    const QDomElement element = polygon.kmlPolygonElement(document);

    QCOMPARE(element.tagName(), QStringLiteral("Polygon"));
    // The element is created by the document but not placed in it; the caller has to append it.
    QVERIFY(element.parentNode().isNull());
    QCOMPARE(element.firstChildElement().tagName(), QStringLiteral("altitudeMode"));
    QCOMPARE(element.firstChildElement().text(), QStringLiteral("clampToGround"));
    const QDomElement ring = element.firstChildElement(QStringLiteral("outerBoundaryIs")).firstChildElement(QStringLiteral("LinearRing"));
    const QStringList lines = ring.firstChildElement(QStringLiteral("coordinates")).text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Longitude, latitude, altitude, with seven decimals for degrees and two for metres: 12.345
    // becomes 12.35 and an unset altitude 0.00. The first vertex is written again at the end
    // because a KML ring has to be closed, so three vertices give four lines.
    QCOMPARE(lines, (QStringList{QStringLiteral("8.0000000,47.0000000,12.35"), QStringLiteral("8.0000000,47.0010000,0.00"),
                                 QStringLiteral("8.0010000,47.0000000,0.00"), QStringLiteral("8.0000000,47.0000000,12.35")}));

    // An empty polygon gives an empty ring rather than reading past the path.
    OBKMapPolygon empty;
    QVERIFY(empty.kmlPolygonElement(document)
                .firstChildElement(QStringLiteral("outerBoundaryIs"))
                .firstChildElement(QStringLiteral("LinearRing"))
                .firstChildElement(QStringLiteral("coordinates"))
                .text()
                .isEmpty());
}

OBK_REGISTER_TEST(OBKMapPolygonTest);
#include "OBKMapPolygonTest.moc"
