/*
 * Exercises the map circle, both geofence shapes and the bounding cube through QtTest slots. Each
 * slot builds its own objects, so no state carries over between them. Change checks follow one
 * pattern: set a shape up, clear its dirty flag, attach signal spies, then make an edit and count
 * what was emitted. The two slots ending in _data run before their namesakes and feed them rows of
 * input and expected result.
 */
#include "QmlControls/OBKFenceCircle.h"
#include "QmlControls/OBKFencePolygon.h"
#include "QmlControls/OBKGeoBoundingCube.h"

#include "FactSystem/FactMetaData.h"
#include "common/OBKTestMain.h"

#include <QtCore/QMetaType>
#include <QtPositioning/QGeoCoordinate>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// The circle and the geofence shapes (dirty tracking, copies, inclusion) and the
// geographic bounding cube.
class OBKMapCircleTest : public QObject
{
    Q_OBJECT

private slots:
    void newCircle();
    void dirtyTracking();
    void fenceCircleCopies();
    void fencePolygonInclusion();
    void cubeMeasures();
    void cubeValidity_data();
    void cubeValidity();
    void cubeOutline_data();
    void cubeOutline();
};

void OBKMapCircleTest::newCircle()
{
    OBKMapCircle circle;
    QVERIFY(circle.clockwiseRotation());
    QVERIFY(!circle.showRotation());
    QVERIFY(!circle.interactive());
    QVERIFY(!circle.dirty());
    FactMetaData *meta = circle.radius()->metaData();
    QVERIFY(meta);
    QCOMPARE(meta->name(), QStringLiteral("Radius"));
    QCOMPARE(meta->rawMin().toDouble(), 0.1);
    QCOMPARE(meta->decimalPlaces(), 1);
    QCOMPARE(meta->rawUnits(), QStringLiteral("m"));
    // A fractional radius stays as given.
    circle.radius()->setRawValue(12.5);
    QCOMPARE(circle.radius()->rawValue().toDouble(), 12.5);
}

void OBKMapCircleTest::dirtyTracking()
{
    OBKMapCircle circle;
    // This move marks the circle dirty; the flag is cleared before the spies exist, so their
    // counts start from a clean circle.
    circle.setCenter(QGeoCoordinate(47.0, 8.0));
    circle.setDirty(false);
    QSignalSpy dirtySpy(&circle, &OBKMapCircle::dirtyChanged);
    QSignalSpy centerSpy(&circle, &OBKMapCircle::centerChanged);

    // An equal coordinate in a new object is no change, so neither signal may fire.
    circle.setCenter(QGeoCoordinate(47.0, 8.0));
    QCOMPARE(dirtySpy.count(), 0);
    QCOMPARE(centerSpy.count(), 0);

    circle.setCenter(QGeoCoordinate(47.1, 8.0));
    QCOMPARE(dirtySpy.count(), 1);
    QCOMPARE(dirtySpy.at(0).at(0).toBool(), true);
    QCOMPARE(centerSpy.count(), 1);

    circle.setDirty(false);
    dirtySpy.clear();
    // The radius is edited through its fact, not a circle setter, and must still mark the circle.
    // The spy then holds two entries, true from the edit and false from the reset, so index 1 is
    // the reset.
    circle.radius()->setRawValue(30.0);
    QVERIFY(circle.dirty());
    circle.setDirty(false);
    QCOMPARE(dirtySpy.count(), 2);
    QCOMPARE(dirtySpy.at(1).at(0).toBool(), false);
}

void OBKMapCircleTest::fenceCircleCopies()
{
    // Copyable for the fence manager's lists; a default one is an inclusion.
    const int type = qRegisterMetaType<OBKFenceCircle>();
    // create() returns an untyped pointer to a default-built object; the cast is valid because the
    // id was registered for this very type, and the unique_ptr then deletes it.
    std::unique_ptr<OBKFenceCircle> made(static_cast<OBKFenceCircle *>(QMetaType(type).create()));
    QVERIFY(made->inclusion());

    const OBKFenceCircle source(QGeoCoordinate(47.0, 8.0), 75.5, false);
    QCOMPARE(source.radius()->rawValue().toDouble(), 75.5);
    QVERIFY(!source.dirty());

    OBKFenceCircle target;
    // Both flags are moved off their defaults so that an assignment which overwrote them would
    // show; they stay with the target.
    target.setShowRotation(true);
    target.setClockwiseRotation(false);
    target = source;
    QCOMPARE(target.center(), source.center());
    QCOMPARE(target.radius()->rawValue().toDouble(), 75.5);
    QVERIFY(!target.inclusion());
    // Assignment counts as an edit of the target, while the copy constructed below starts clean.
    QVERIFY(target.dirty());
    QVERIFY(target.showRotation());
    QVERIFY(!target.clockwiseRotation());

    const OBKFenceCircle copy(source);
    QCOMPARE(copy.radius()->rawValue().toDouble(), 75.5);
    QCOMPARE(copy.radius()->metaData()->name(), QStringLiteral("Radius"));
    QVERIFY(!copy.inclusion());
    QVERIFY(!copy.dirty());
}

void OBKMapCircleTest::fencePolygonInclusion()
{
    OBKFencePolygon polygon(true);
    polygon.appendVertices(QList<QGeoCoordinate>{QGeoCoordinate(47, 8), QGeoCoordinate(47.01, 8), QGeoCoordinate(47, 8.01)});
    polygon.setDirty(false);
    QVERIFY(!polygon.pathModel()->dirty());
    QSignalSpy inclusionSpy(&polygon, &OBKFencePolygon::inclusionChanged);
    QSignalSpy dirtySpy(&polygon, &OBKMapPolygon::dirtyChanged);
    // Inclusion belongs to the polygon and not to its vertices: the polygon turns dirty, its
    // vertex model stays clean.
    polygon.setInclusion(false);
    QCOMPARE(inclusionSpy.count(), 1);
    QCOMPARE(dirtySpy.count(), 1);
    QVERIFY(polygon.dirty());
    QVERIFY(!polygon.pathModel()->dirty());

    OBKFencePolygon copy(polygon);
    QVERIFY(!copy.inclusion());
    QCOMPARE(copy.coordinateList(), polygon.coordinateList());
    OBKFencePolygon assigned;
    assigned = polygon;
    QVERIFY(!assigned.inclusion());
    QCOMPARE(assigned.count(), 3);
    QVERIFY(assigned.dirty());
}

void OBKMapCircleTest::cubeMeasures()
{
    // North-west corner first, then south-east; the centre averages all three values, so altitudes
    // 0 and 100 give 50.
    const OBKGeoBoundingCube cube(QGeoCoordinate(10, 20, 0), QGeoCoordinate(9, 21, 100));
    QVERIFY(cube.isValid());
    QCOMPARE(cube.center(), QGeoCoordinate(9.5, 20.5, 50));
    QVERIFY(cube.width() > 100000.0);
    QVERIFY(qFuzzyCompare(cube.area(), cube.width() * cube.height() / 1e6));
    // Half the ground diagonal: distanceTo ignores altitude, so the 100 m of height play no part.
    QVERIFY(qFuzzyCompare(cube.radius(), QGeoCoordinate(10, 20).distanceTo(QGeoCoordinate(9, 21)) * 0.5));

    OBKGeoBoundingCube reset;
    QVERIFY(!reset.isValid());
    QCOMPARE(reset.width(), 0.0);
    QCOMPARE(reset.height(), 0.0);
    QCOMPARE(reset.area(), 0.0);
    QCOMPARE(reset.radius(), 0.0);
    QVERIFY(!reset.center().isValid());
    QVERIFY(reset.polygon2D().isEmpty());
}

void OBKMapCircleTest::cubeValidity_data()
{
    QTest::addColumn<QGeoCoordinate>("nw");
    QTest::addColumn<QGeoCoordinate>("se");
    QTest::addColumn<bool>("valid");

    // A coordinate built from two numbers has no altitude, and the cube needs one.
    QTest::newRow("no altitudes") << QGeoCoordinate(10, 20) << QGeoCoordinate(9, 21) << false;
    // -90 and -180 are legal degrees to Qt, so it is the cube itself that must refuse them as
    // corners.
    QTest::newRow("sentinel south") << QGeoCoordinate(-90, 20, 0) << QGeoCoordinate(9, 21, 1) << false;
    QTest::newRow("sentinel west") << QGeoCoordinate(10, 20, 0) << QGeoCoordinate(9, -180, 1) << false;
    QTest::newRow("sentinel altitude") << QGeoCoordinate(10, 20, 1000000) << QGeoCoordinate(9, 21, 1) << false;
    // Coinciding corners are still valid; zero size is not the same as unset.
    QTest::newRow("one point") << QGeoCoordinate(10, 20, 5) << QGeoCoordinate(10, 20, 5) << true;
}

void OBKMapCircleTest::cubeValidity()
{
    QFETCH(QGeoCoordinate, nw);
    QFETCH(QGeoCoordinate, se);
    QFETCH(bool, valid);
    QCOMPARE(OBKGeoBoundingCube(nw, se).isValid(), valid);
}

void OBKMapCircleTest::cubeOutline_data()
{
    QTest::addColumn<double>("clipTo");
    QTest::addColumn<bool>("clipped");

    QTest::newRow("no clip") << 0.0 << false;
    QTest::newRow("negative") << -5.0 << false;
    // The limit is in square kilometres. One degree each way near 10 degrees north covers roughly
    // 12,000, so 1e9 cuts nothing.
    QTest::newRow("at the area") << 1e9 << false;
    QTest::newRow("four square kilometres") << 4.0 << true;
}

void OBKMapCircleTest::cubeOutline()
{
    QFETCH(double, clipTo);
    QFETCH(bool, clipped);

    const OBKGeoBoundingCube cube(QGeoCoordinate(10, 20, 0), QGeoCoordinate(9, 21, 100));
    const QList<QGeoCoordinate> ring = cube.polygon2D(clipTo);
    QCOMPARE(ring.size(), 5);
    QCOMPARE(ring.first(), ring.last());
    if (!clipped) {
        QCOMPARE(ring, (QList<QGeoCoordinate>{QGeoCoordinate(10, 20, 100), QGeoCoordinate(10, 21, 100), QGeoCoordinate(9, 21, 100),
                                              QGeoCoordinate(9, 20, 100), QGeoCoordinate(10, 20, 100)}));
        return;
    }
    // Points 0 to 1 run along the north edge and 1 to 2 down the east edge; a limit of 4 accepts
    // 3.96 to 4.04.
    const double width = ring.at(0).distanceTo(ring.at(1));
    const double height = ring.at(1).distanceTo(ring.at(2));
    QVERIFY2(qAbs(width * height / 1e6 - clipTo) < clipTo * 0.01, qPrintable(QString::number(width * height / 1e6)));
    QVERIFY(ring.at(0).latitude() > ring.at(2).latitude());
    QVERIFY(ring.at(0).longitude() < ring.at(1).longitude());
    // A clipped outline lies at the centre altitude, (0 + 100) / 2, and not at 100 as the full one
    // does.
    QCOMPARE(ring.at(2).altitude(), 50.0);
    const QGeoCoordinate middle((ring.at(0).latitude() + ring.at(2).latitude()) / 2, (ring.at(0).longitude() + ring.at(2).longitude()) / 2);
    QVERIFY(middle.distanceTo(cube.center()) < 5.0);
}

OBK_REGISTER_TEST(OBKMapCircleTest);
#include "OBKMapCircleTest.moc"
