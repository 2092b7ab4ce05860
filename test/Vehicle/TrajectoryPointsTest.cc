/*
 * Feeds made-up position fixes to TrajectoryPoints and checks the points it keeps and the flight
 * distance it adds to its vehicle. Three tests call the coordinate slot of a separate trail
 * directly, so nothing but the given fixes reaches it. The last one uses the vehicle's own trail
 * and only emits signals or sets the armed state, so it covers the connections as well.
 */
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "MissionManager/MissionManager.h"
#include "Vehicle/VehicleCoreStateHandler.h"
#include "Vehicle/FactGroups/TrajectoryPoints.h"
#include "Vehicle/Vehicle.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// (azimuth in degrees, metres) from the previous fix.
using Steps = QList<QPair<double, double>>;

// The flown trail keeps one point per straight segment and adds every real step to the flight distance.
class TrajectoryPointsTest : public QObject
{
    Q_OBJECT

private slots:
    void thinsTrail_data();
    void thinsTrail();
    void smallStepChangesNothing();
    void listIsACopy();
    void recordsWhileArmed();
};

void TrajectoryPointsTest::thinsTrail_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<int>("points");

    // Four steps on one azimuth only move the end of the segment: start and end make 2 points.
    QTest::newRow("straight") << Steps{{90, 10}, {90, 10}, {90, 10}, {90, 10}} << 2;
    // Start, the corner after 20 m and the end make 3 points.
    QTest::newRow("90 degree turn") << Steps{{90, 10}, {90, 10}, {0, 10}, {0, 10}} << 3;
    // 359 and 1 degree lie 2 degrees apart across north, and each swing still counts as a turn:
    // the start plus four steps gives 5.
    QTest::newRow("oscillating about north")
        << Steps{{359, 10}, {1, 10}, {359, 10}, {1, 10}} << 5;
}

void TrajectoryPointsTest::thinsTrail()
{
    QFETCH(Steps, steps);
    QFETCH(int, points);

    Vehicle vehicle(MAV_AUTOPILOT_GENERIC, MAV_TYPE_GENERIC);
    TrajectoryPoints trail(&vehicle);
    QGeoCoordinate fix(47.0, 8.0);
    trail._vehicleCoordinateChanged(fix);
    double flown = 0;
    for (const auto &[azimuth, metres] : steps) {
        const QGeoCoordinate next = fix.atDistanceAndAzimuth(metres, azimuth);
        // Summed from measured distances rather than the nominal metres, so that rounding in the
        // projected coordinates cannot upset the comparison.
        flown += fix.distanceTo(next);
        fix = next;
        trail._vehicleCoordinateChanged(fix);
    }
    QCOMPARE(trail.list().size(), points);
    // However much the trail is thinned, its last point is the newest fix.
    QCOMPARE(trail.list().last().value<QGeoCoordinate>(), fix);
    QVERIFY(std::fabs(vehicle.flightDistance()->rawValue().toDouble() - flown) < 1e-6);
}

void TrajectoryPointsTest::smallStepChangesNothing()
{
    Vehicle vehicle(MAV_AUTOPILOT_GENERIC, MAV_TYPE_GENERIC);
    TrajectoryPoints trail(&vehicle);
    const QGeoCoordinate first(47.0, 8.0);
    trail._vehicleCoordinateChanged(first);
    QSignalSpy added(&trail, &TrajectoryPoints::pointAdded);
    QSignalSpy moved(&trail, &TrajectoryPoints::updateLastPoint);
    trail._vehicleCoordinateChanged(first.atDistanceAndAzimuth(1.9, 45));
    // Counts cannot be negative, so a zero sum means that neither signal fired for the 1.9 m step.
    QCOMPARE(added.count() + moved.count(), 0);
    QCOMPARE(vehicle.flightDistance()->rawValue().toDouble(), 0.0);
    QCOMPARE(trail.list().last().value<QGeoCoordinate>(), first);
}

void TrajectoryPointsTest::listIsACopy()
{
    Vehicle vehicle(MAV_AUTOPILOT_GENERIC, MAV_TYPE_GENERIC);
    TrajectoryPoints trail(&vehicle);
    trail._vehicleCoordinateChanged(QGeoCoordinate(47.0, 8.0));
    const QVariantList copy = trail.list();
    QSignalSpy cleared(&trail, &TrajectoryPoints::pointsCleared);
    trail.clear();
    QCOMPARE(cleared.count(), 1);
    QCOMPARE(copy.size(), 1);
    QVERIFY(trail.list().isEmpty());
    // The first fix after clearing starts a new trail wherever it is.
    trail._vehicleCoordinateChanged(QGeoCoordinate(47.0, 8.0000001));
    QCOMPARE(trail.list().size(), 1);
}

void TrajectoryPointsTest::recordsWhileArmed()
{
    Vehicle vehicle(MAV_AUTOPILOT_GENERIC, MAV_TYPE_GENERIC);
    TrajectoryPoints *trail = vehicle.trajectoryPoints();
    QGeoCoordinate fix(47.0, 8.0);
    // The fix moves on even while nothing is recorded, as a real vehicle's would.
    const auto fly = [&](double azimuth) {
        fix = fix.atDistanceAndAzimuth(10, azimuth);
        emit vehicle.coordinateChanged(fix);
    };
    fly(90);
    QVERIFY(trail->list().isEmpty());

    vehicle.coreStateHandler()->setArmed(true);
    fly(90);
    fly(0);
    // The fix flown before arming is not in the trail: the first armed fix starts it and the
    // second adds a point.
    QCOMPARE(trail->list().size(), 2);
    vehicle.coreStateHandler()->setArmed(false);
    fly(180);
    // Disarming stops the recording but keeps the trail that was flown.
    QCOMPARE(trail->list().size(), 2);

    // Each arming starts a new trail; a mission sent or read empties it.
    vehicle.coreStateHandler()->setArmed(true);
    QVERIFY(trail->list().isEmpty());
    fly(90);
    emit vehicle.missionManager()->sendComplete(true);
    QVERIFY(trail->list().isEmpty());
    fly(90);
    emit vehicle.missionManager()->newMissionItemsAvailable(false);
    QVERIFY(trail->list().isEmpty());
    // The vehicle is still armed, so recording goes on after the trail was emptied.
    fly(90);
    QCOMPARE(trail->list().size(), 1);
}

OBK_REGISTER_TEST(TrajectoryPointsTest);
#include "TrajectoryPointsTest.moc"
