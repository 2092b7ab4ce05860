/*
 * Checks the instance data at two levels: the entries as they were added, and the byte buffer
 * handed to Qt Quick 3D, which table() turns back into rows. Selection colouring is visible only
 * in the second, so those checks go through the buffer. Signal counts are compared as well, since
 * they tell whether an operation announced a change or was ignored. The last test is independent
 * of the table and covers the conversion from geographic to local coordinates.
 */
#include "common/OBKTestMain.h"

#include "Viewer3D/Viewer3DGeoCoordinateType.h"
#include "Viewer3D/Viewer3DInstancing.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>

// The instancing table of the mission drawing, as the renderer reads it, and the conversion of
// coordinates into the 3D view's local frame.
class Viewer3DInstancingTest : public QObject
{
    Q_OBJECT

private slots:
    void lineSegmentStretchesCylinder();
    void degenerateSegmentAddsNothing();
    void selectedEntryDrawnYellow();
    void localCoordinateOfPointNorth();
};

namespace {

using Entry = QQuick3DInstancing::InstanceTableEntry;

QList<Entry> table(Viewer3DInstancing &instancing)
{
    // Stays -1 if the callee does not fill it in, which the check below treats as failure.
    int count = -1;
    const QByteArray buffer = instancing.instanceBuffer(&count);
    // The buffer must hold exactly count rows, or the copy below would run past one of the two
    // blocks. An empty list makes the callers' size checks fail.
    if (count < 0 || buffer.size() != qsizetype(count) * qsizetype(sizeof(Entry))) {
        return {};
    }
    QList<Entry> entries(count);
    std::memcpy(entries.data(), buffer.constData(), size_t(buffer.size()));
    return entries;
}

bool near(const QVector3D &a, const QVector3D &b, float tolerance = 1e-4f)
{
    return (a - b).length() <= tolerance;
}

} // namespace

void Viewer3DInstancingTest::lineSegmentStretchesCylinder()
{
    Viewer3DInstancing instancing;
    QSignalSpy countChanged(&instancing, &Viewer3DInstancing::countChanged);
    // Expected from these values: the midpoint (0, 0, 50) as position, and a y scale of 1 for
    // length 100, since Qt's built-in cylinder is 100 units tall. The width 8 gives 0.016 in x and
    // z.
    instancing.addLineSegment(QVector3D(0, 0, 0), QVector3D(0, 0, 100), 8, Qt::red);
    QCOMPARE(instancing.count(), 1);
    QCOMPARE(countChanged.count(), 1);

    const Viewer3DInstancing::Entry &entry = instancing.entries().constFirst();
    QVERIFY(near(entry.position, QVector3D(0, 0, 50)));
    QVERIFY(near(entry.scale, QVector3D(0.016f, 1.0f, 0.016f), 1e-6f));
    // The cylinder stands along y, so its rotation must carry the y axis onto the segment's
    // direction, here z.
    QVERIFY(near(entry.rotation.rotatedVector(QVector3D(0, 1, 0)), QVector3D(0, 0, 1)));

    // What the renderer gets: one 80-byte row with the same place, size and colour.
    const QList<Entry> rows = table(instancing);
    QCOMPARE(rows.size(), 1);
    // Five vectors of four floats, 5 * 16 bytes: three matrix rows, the colour and the custom
    // data.
    QCOMPARE(sizeof(Entry), size_t(80));
    QVERIFY(near(rows.first().getPosition(), QVector3D(0, 0, 50)));
    QVERIFY(near(rows.first().getScale(), QVector3D(0.016f, 1.0f, 0.016f), 1e-5f));
    QCOMPARE(rows.first().getColor(), QColor(Qt::red));
}

void Viewer3DInstancingTest::degenerateSegmentAddsNothing()
{
    Viewer3DInstancing instancing;
    QSignalSpy countChanged(&instancing, &Viewer3DInstancing::countChanged);
    // Both ends are equal, so there is no direction to turn the cylinder to, and neither an entry
    // nor a signal may result.
    instancing.addLineSegment(QVector3D(3, 4, 5), QVector3D(3, 4, 5), 8, Qt::red);
    QCOMPARE(instancing.count(), 0);
    QCOMPARE(countChanged.count(), 0);

    // clear() and four entries: five changes of the count.
    instancing.clear();
    for (int i = 0; i < 4; ++i) {
        instancing.addEntry(QVector3D(i, 0, 0), QVector3D(1, 1, 1), QQuaternion(), Qt::black);
    }
    QCOMPARE(instancing.count(), 4);
    QCOMPARE(countChanged.count(), 5);
}

void Viewer3DInstancingTest::selectedEntryDrawnYellow()
{
    Viewer3DInstancing instancing;
    const QList<QColor> colours{Qt::green, Qt::black, Qt::black};
    for (int i = 0; i < colours.size(); ++i) {
        instancing.addEntry(QVector3D(10 * i, 0, 0), QVector3D(0.1f, 0.1f, 0.1f), QQuaternion(), colours[i]);
    }
    // Reading the table before selecting also makes sure that a buffer built earlier is not served
    // again after the selection changes.
    QCOMPARE(table(instancing).at(2).getColor(), QColor(Qt::black));

    QSignalSpy selected(&instancing, &Viewer3DInstancing::selectedIndexChanged);
    instancing.setSelectedIndex(2);
    QList<Entry> rows = table(instancing);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(2).getColor(), QColor(255, 255, 0));
    QCOMPARE(rows.at(0).getColor(), QColor(Qt::green));
    QCOMPARE(rows.at(1).getColor(), QColor(Qt::black));

    // Selection outside the table highlights nothing; back to none restores the colour.
    instancing.setSelectedIndex(7);
    rows = table(instancing);
    QCOMPARE(rows.at(2).getColor(), QColor(Qt::black));
    instancing.setSelectedIndex(-1);
    instancing.setSelectedIndex(-1);
    // Three changes, to 2, to 7 and to -1; the repeated -1 is not signalled.
    QCOMPARE(selected.count(), 3);
    // clear() keeps the selection.
    instancing.setSelectedIndex(1);
    instancing.clear();
    QCOMPARE(instancing.selectedIndex(), 1);
}

void Viewer3DInstancingTest::localCoordinateOfPointNorth()
{
    const QGeoCoordinate ref(47.0, 8.0, 0.0);
    Viewer3DGeoCoordinateType geo;
    geo.setGpsRef(ref);
    // The spies are created after setGpsRef(), so changes caused by the reference are not counted.
    QSignalSpy local(&geo, &Viewer3DGeoCoordinateType::localCoordinateChanged);
    QSignalSpy coordinate(&geo, &Viewer3DGeoCoordinateType::coordinateChanged);
    // 100 m at azimuth 0, which is north, and 30 m up. In the local frame x is east, y north and z
    // up, hence (0, 100, 30).
    const QGeoCoordinate north = ref.atDistanceAndAzimuth(100.0, 0.0, 30.0);
    geo.setCoordinate(north);
    geo.setCoordinate(north);
    // The second call passes an equal coordinate and must not signal again.
    QCOMPARE(local.count(), 1);
    QCOMPARE(coordinate.count(), 1);
    QVERIFY2(near(geo.localCoordinate(), QVector3D(0, 100, 30), 0.05f),
             qPrintable(QStringLiteral("%1 %2 %3").arg(geo.localCoordinate().x()).arg(geo.localCoordinate().y())
                            .arg(geo.localCoordinate().z())));
    // A point without an altitude lies on the ground (a NaN would reach the scene); east and north still count.
    geo.setCoordinate(QGeoCoordinate(north.latitude(), north.longitude()));
    QVERIFY(near(geo.localCoordinate(), QVector3D(0, 100, 0), 0.05f));
}

OBK_REGISTER_TEST(Viewer3DInstancingTest);
#include "Viewer3DInstancingTest.moc"
