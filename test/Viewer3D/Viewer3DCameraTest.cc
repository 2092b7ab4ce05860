/*
 * Exercises the orbit camera without a window: a test sets a viewport size and a pose, performs a
 * gesture in pixel coordinates, and reads back the state or the change signals. The anchoring
 * tests share one pattern, in which groundPointAt() is asked before and after the gesture and must
 * give the same ground point. Since groundPointAt() can return nothing, its result is verified
 * before it is dereferenced. The viewport has to be set first, as the last test shows by leaving
 * it out.
 */
#include "common/OBKTestMain.h"

#include "Viewer3D/Viewer3DCameraController.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>

// The orbit camera: its clamped state, the size of a pixel on the ground, and gestures that stay
// anchored to the ground point under the cursor.
class Viewer3DCameraTest : public QObject
{
    Q_OBJECT

private slots:
    void resetViewPixelSize();
    void clampedWrites_data();
    void clampedWrites();
    void zoomStopsAtNearestDistance();
    void zoomKeepsGroundPointUnderCursor_data();
    void zoomKeepsGroundPointUnderCursor();
    void panFollowsGrabbedPoint();
    void orbitAtMaximumTiltTurnsOnlyHeading();
    void rotationKeepsPivotUnderCursor_data();
    void rotationKeepsPivotUnderCursor();
    void withoutViewportGesturesDoNothing();
};

namespace {

// A failed QVERIFY2 returns from this helper only: the failure is recorded, but the calling test
// runs on.
void fuzzyVector(const QVector3D &actual, const QVector3D &expected, float tolerance)
{
    QVERIFY2((actual - expected).length() <= tolerance,
             qPrintable(QStringLiteral("(%1, %2, %3) instead of (%4, %5, %6)")
                            .arg(actual.x()).arg(actual.y()).arg(actual.z())
                            .arg(expected.x()).arg(expected.y()).arg(expected.z())));
}

} // namespace

void Viewer3DCameraTest::resetViewPixelSize()
{
    Viewer3DCameraController camera;
    // A pose that differs from the reset state in centre, heading, tilt and distance, so that each
    // comparison below can fail.
    camera.lookAt(QVector3D(5, 5, 0), 30, 40, 900);
    camera.setViewportSize(QSizeF(1500, 1000));
    camera.reset();
    QCOMPARE(camera.orbitCenter(), QVector3D());
    QCOMPARE(camera.heading(), 0.0);
    QCOMPARE(camera.tilt(), 0.0);
    QCOMPARE(camera.distance(), 1500.0);
    // The visible height at the centre divided by the pixels: 2 * 1500 * tan(30°) / 1000 =
    // 1.7320508, which corresponds to a vertical view angle of 60°. It also shows that reset()
    // keeps the viewport size.
    QVERIFY(std::abs(camera.sceneUnitsPerPixel() - 1.7320508) < 1e-6);
    // Straight above the centre: the middle of the view sees the centre.
    const auto middle = camera.groundPointAt(QPointF(750, 500));
    QVERIFY(middle);
    fuzzyVector(*middle, QVector3D(), 1e-3f);
}

void Viewer3DCameraTest::clampedWrites_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<double>("written");
    QTest::addColumn<double>("stored");

    // The stored column gives the limits: tilt from 0 to 85, distance from 50 to 50000. Heading
    // has none, so 725 stays 725 and does not become 5.
    QTest::newRow("tilt above the limit") << QByteArray("tilt") << 90.0 << 85.0;
    QTest::newRow("tilt below zero") << QByteArray("tilt") << -5.0 << 0.0;
    QTest::newRow("distance too near") << QByteArray("distance") << 10.0 << 50.0;
    QTest::newRow("distance too far") << QByteArray("distance") << 1e6 << 50000.0;
    QTest::newRow("heading is not wrapped") << QByteArray("heading") << 725.0 << 725.0;
}

void Viewer3DCameraTest::clampedWrites()
{
    QFETCH(QByteArray, property);
    QFETCH(double, written);
    QFETCH(double, stored);

    Viewer3DCameraController camera;
    // Starts away from zero. In the row that writes -5 the stored value becomes 0, which must
    // count as a change for the signal check to work.
    camera.setTilt(30);
    // The leading "2" is the code that Qt's SIGNAL() macro puts before a signature, needed because
    // the name is built at run time: "2tiltChanged()".
    const QByteArray signal = QByteArray("2") + property + "Changed()";
    QSignalSpy changed(&camera, signal.constData());
    // setProperty() returns true only for a declared property, so a misspelt name fails here.
    QVERIFY(camera.setProperty(property.constData(), written));
    QCOMPARE(camera.property(property.constData()).toDouble(), stored);
    // The same value again changes nothing.
    QVERIFY(camera.setProperty(property.constData(), written));
    // Comparison happens after clamping: writing 90 a second time gives 85 again, equal to the
    // stored value, so the count stays at 1.
    QCOMPARE(changed.count(), 1);
}

void Viewer3DCameraTest::zoomStopsAtNearestDistance()
{
    Viewer3DCameraController camera;
    camera.setViewportSize(QSizeF(800, 600));
    camera.setDistance(60);
    QSignalSpy distanceChanged(&camera, &Viewer3DCameraController::distanceChanged);
    QSignalSpy centreChanged(&camera, &Viewer3DCameraController::orbitCenterChanged);
    // 60 * 0.5 would be 30 and is held at 50. The cursor is in the middle of the view, so the
    // anchored point is the orbit centre and the centre does not move.
    camera.zoomBy(0.5, QPointF(400, 300));
    QCOMPARE(camera.distance(), 50.0);
    // Off centre this time, yet nothing changes: the distance is already at its limit, and the
    // centre must not drift when the zoom has no effect.
    camera.zoomBy(0.5, QPointF(100, 100));
    QCOMPARE(camera.distance(), 50.0);
    QCOMPARE(distanceChanged.count(), 1);
    QCOMPARE(centreChanged.count(), 0);

    // A wheel notch towards the view zooms in by exp(-0.12); a zero or negative factor is nothing.
    camera.setDistance(1000);
    camera.zoom(120, QPointF(400, 300));
    // The step of 120 is one wheel notch in Qt's units; here it takes 1000 to about 886.9.
    QVERIFY(std::abs(camera.distance() - 1000 * std::exp(-0.12)) < 1e-9);
    const double before = camera.distance();
    camera.zoomBy(0, QPointF(400, 300));
    camera.zoomBy(-2, QPointF(400, 300));
    QCOMPARE(camera.distance(), before);
}

void Viewer3DCameraTest::zoomKeepsGroundPointUnderCursor_data()
{
    QTest::addColumn<double>("heading");
    QTest::addColumn<double>("tilt");
    QTest::addColumn<QPointF>("cursor");
    QTest::addColumn<double>("factor");

    // The cursors are off centre and in the lower half of the 600 pixel view. Rays there point
    // below the centre ray, so they meet the ground at any allowed tilt.
    QTest::newRow("from above, in") << 0.0 << 0.0 << QPointF(100, 450) << 0.5;
    QTest::newRow("tilted and turned, in") << 37.0 << 60.0 << QPointF(620, 500) << 0.7;
    QTest::newRow("tilted and turned, out") << -120.0 << 45.0 << QPointF(200, 400) << 1.8;
}

void Viewer3DCameraTest::zoomKeepsGroundPointUnderCursor()
{
    QFETCH(double, heading);
    QFETCH(double, tilt);
    QFETCH(QPointF, cursor);
    QFETCH(double, factor);

    Viewer3DCameraController camera;
    camera.setViewportSize(QSizeF(800, 600));
    camera.lookAt(QVector3D(300, -200, 0), heading, tilt, 2000);
    const auto before = camera.groundPointAt(cursor);
    QVERIFY(before);
    camera.zoomBy(factor, cursor);
    // The results are 1000, 1400 and 3600, well inside the distance limits, so clamping cannot
    // spoil the anchor.
    QCOMPARE(camera.distance(), 2000 * factor);
    const auto after = camera.groundPointAt(cursor);
    QVERIFY(after);
    fuzzyVector(*after, *before, 0.05f);
}

void Viewer3DCameraTest::panFollowsGrabbedPoint()
{
    Viewer3DCameraController camera;
    camera.setViewportSize(QSizeF(800, 600));
    camera.lookAt(QVector3D(), 20, 50, 1500);
    const QPointF press(300, 400);
    const QPointF release(500, 350);
    const auto grabbed = camera.groundPointAt(press);
    QVERIFY(grabbed);
    camera.beginPan(press);
    // An intermediate step, as in a real drag: the final position must still match the point
    // grabbed at the press, without error gathered on the way.
    camera.panTo(QPointF(400, 380));
    camera.panTo(release);
    const auto under = camera.groundPointAt(release);
    QVERIFY(under);
    fuzzyVector(*under, *grabbed, 0.05f);

    // Grabbed above the horizon: no ground, no pan.
    camera.setTilt(85);
    const QVector3D centre = camera.orbitCenter();
    // This press must also drop the point grabbed earlier. If it were kept, the move to y = 500,
    // which does see ground, would shift the centre.
    camera.beginPan(QPointF(400, 0));
    camera.panTo(QPointF(400, 500));
    QCOMPARE(camera.orbitCenter(), centre);
}

void Viewer3DCameraTest::orbitAtMaximumTiltTurnsOnlyHeading()
{
    Viewer3DCameraController camera;
    camera.setViewportSize(QSizeF(800, 600));
    camera.lookAt(QVector3D(), 10, 85, 1500);
    QSignalSpy tiltChanged(&camera, &Viewer3DCameraController::tiltChanged);
    camera.beginOrbit(QPointF(400, 300));
    // Upwards would tilt further: only the heading moves. A drag across the whole width turns once.
    camera.orbitTo(QPointF(400, 200));
    camera.orbitTo(QPointF(1200, 200));
    QCOMPARE(tiltChanged.count(), 0);
    // From x = 400 to 1200 is 800 pixels, the viewport width, so the heading grows by 360: 10
    // becomes 370, unwrapped.
    QVERIFY(std::abs(camera.heading() - 370.0) < 1e-9);
    QCOMPARE(camera.tilt(), 85.0);
}

void Viewer3DCameraTest::rotationKeepsPivotUnderCursor_data()
{
    QTest::addColumn<bool>("turn");
    QTest::addColumn<double>("degrees");
    QTest::addColumn<QPointF>("cursor");

    // The view is 1280 by 720 with its middle at (640, 360), so both cursors are well away from
    // the orbit centre. The tilt rows end at 52 and 20, clear of the limits.
    QTest::newRow("turn about a point right of centre") << true << 25.0 << QPointF(1000, 500);
    QTest::newRow("turn back about a point low left") << true << -140.0 << QPointF(150, 650);
    QTest::newRow("tilt about a point right of centre") << false << 12.0 << QPointF(1000, 500);
    QTest::newRow("tilt down about a point low left") << false << -20.0 << QPointF(150, 650);
}

void Viewer3DCameraTest::rotationKeepsPivotUnderCursor()
{
    QFETCH(bool, turn);
    QFETCH(double, degrees);
    QFETCH(QPointF, cursor);

    Viewer3DCameraController camera;
    camera.setViewportSize(QSizeF(1280, 720));
    const QVector3D centre(300, -200, 0);
    camera.lookAt(centre, 30, 40, 2000);
    const std::optional<QVector3D> pivot = camera.groundPointAt(cursor);
    QVERIFY(pivot);
    if (turn) {
        camera.rotateBy(degrees, cursor);
        QVERIFY(std::abs(camera.heading() - (30 + degrees)) < 1e-9);
        // A turn about the vertical keeps the centre's ground distance to the pivot.
        QVERIFY(std::abs((camera.orbitCenter() - *pivot).length() - (centre - *pivot).length()) < 1e-2f);
    } else {
        camera.tiltBy(degrees, cursor);
        QVERIFY(std::abs(camera.tilt() - (40 + degrees)) < 1e-9);
    }
    // The centre moved, about the pivot rather than about itself.
    QVERIFY((camera.orbitCenter() - centre).length() > 1.0f);
    const std::optional<QVector3D> after = camera.groundPointAt(cursor);
    QVERIFY(after);
    // The tolerance is one pixel on the ground, about 3.2 units for a distance of 2000 and a
    // height of 720.
    QVERIFY2((*after - *pivot).length() < camera.sceneUnitsPerPixel(),
             qPrintable(QStringLiteral("%1 units off").arg((*after - *pivot).length())));
}

void Viewer3DCameraTest::withoutViewportGesturesDoNothing()
{
    // setViewportSize() is deliberately not called, so pixels have no size and cannot be mapped to
    // the ground.
    Viewer3DCameraController camera;
    QSignalSpy centreChanged(&camera, &Viewer3DCameraController::orbitCenterChanged);
    QSignalSpy distanceChanged(&camera, &Viewer3DCameraController::distanceChanged);
    QSignalSpy headingChanged(&camera, &Viewer3DCameraController::headingChanged);
    camera.zoomBy(0.5, QPointF(1, 1));
    camera.zoom(500, QPointF(1, 1));
    camera.rotateBy(30, QPointF(1, 1));
    camera.tiltBy(30, QPointF(1, 1));
    camera.beginOrbit(QPointF(1, 1));
    camera.orbitTo(QPointF(50, 50));
    camera.beginPan(QPointF(1, 1));
    camera.panTo(QPointF(50, 50));
    // Zero stands for "no viewport" and is not the result of a division.
    QCOMPARE(camera.sceneUnitsPerPixel(), 0.0);
    QCOMPARE(centreChanged.count() + distanceChanged.count() + headingChanged.count(), 0);
}

OBK_REGISTER_TEST(Viewer3DCameraTest);
#include "Viewer3DCameraTest.moc"
