/*
 * Moves a simulated ground station by a hand-driven clock and compares its steps with exact
 * figures, so no case waits for real time. The home cases need no vehicle: they pass a home and a
 * function that makes the connection, and this class's own signal plays the vehicle's part. The
 * last case puts the source into the shared position manager and takes it out again before
 * deleting it.
 */
#include "common/OBKTestMain.h"

#include "PositionManager/OBKPositionManager.h"
#include "PositionManager/SimulatedPosition.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The simulated ground station: its pace (never faster than a second), its walk north-east,
// its start at the first vehicle's home, and that the manager never publishes it as a position.
class SimulatedPositionTest : public QObject
{
    Q_OBJECT

signals:
    // Stands in for a vehicle's home signal in startsAtVehicleHome().
    void homeChanged(const QGeoCoordinate &home);

private slots:
    void walksOncePerSecond();
    void startsAtVehicleHome();
    void managerDoesNotPublishIt();
};

void SimulatedPositionTest::walksOncePerSecond()
{
    // Declared first and so destroyed last: the scope and the source both use this clock.
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    SimulatedPosition position;
    const QGeoCoordinate start = position.lastKnownPosition().coordinate();
    QCOMPARE(start, QGeoCoordinate(47.397742, 8.5455941, 488.0));
    QSignalSpy updates(&position, &QGeoPositionInfoSource::positionUpdated);
    // Asks for half a second; the first update still comes at 1000 ms and not at 999.
    position.setUpdateInterval(500);
    position.startUpdates();
    clock.advance(999);
    QCOMPARE(updates.size(), 0);
    clock.advance(1);
    QCOMPARE(updates.size(), 1);
    const QGeoPositionInfo info = updates.first().at(0).value<QGeoPositionInfo>();
    // One step is 0.5 m on the ground at 45° and 0.1 m up, from 488.0 to 488.1.
    QVERIFY(qAbs(start.distanceTo(info.coordinate()) - 0.5) < 1e-3);
    QVERIFY(qAbs(start.azimuthTo(info.coordinate()) - 45.0) < 0.01);
    QVERIFY(qAbs(info.coordinate().altitude() - 488.1) < 1e-6);
    QCOMPARE(info.attribute(QGeoPositionInfo::GroundSpeed), 0.5);
    // Without this attribute the manager does not take the position, which
    // managerDoesNotPublishIt() relies on.
    QVERIFY(!info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy));

    position.stopUpdates();
    // Five seconds would bring five more updates if the timer were still running.
    clock.advance(5000);
    QCOMPARE(updates.size(), 1);

    QSignalSpy errors(&position, &QGeoPositionInfoSource::errorOccurred);
    // 100 ms is shorter than the pace of one second, so the request fails at once, without the
    // clock moving.
    position.requestUpdate(100);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().at(0).value<QGeoPositionInfoSource::Error>(), QGeoPositionInfoSource::UpdateTimeoutError);
}

void SimulatedPositionTest::startsAtVehicleHome()
{
    SimulatedPosition position;
    const QGeoCoordinate home(46.5, 7.25, 600.0);
    // A vehicle with a home moves the start at once.
    position.vehicleAdded(home, [] { return QMetaObject::Connection(); });
    QCOMPARE(position.lastKnownPosition().coordinate(), home);

    // Without one, the first valid home it reports does, and later ones do not.
    int watches = 0;
    // The source calls this to connect itself to the home signal; the count shows that it did so
    // for each vehicle without a home.
    const auto watch = [this, &position, &watches] {
        ++watches;
        return connect(this, &SimulatedPositionTest::homeChanged, &position,
                       &SimulatedPosition::_vehicleHomePositionChanged);
    };
    position.vehicleAdded(QGeoCoordinate(), watch);
    position.vehicleAdded(QGeoCoordinate(), watch);
    QCOMPARE(watches, 2);
    // An invalid home is passed over and does not end the watch, or the next one would be missed.
    emit homeChanged(QGeoCoordinate());
    QCOMPARE(position.lastKnownPosition().coordinate(), home);
    const QGeoCoordinate later(45.0, 6.0, 100.0);
    emit homeChanged(later);
    QCOMPARE(position.lastKnownPosition().coordinate(), later);
    // Two vehicles were being watched, and the one valid home ended the wait for both.
    emit homeChanged(QGeoCoordinate(44.0, 5.0, 50.0));
    QCOMPARE(position.lastKnownPosition().coordinate(), later);
}

void SimulatedPositionTest::managerDoesNotPublishIt()
{
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    OBKPositionManager *positions = OBKPositionManager::instance();
    auto *position = new SimulatedPosition(positions);
    positions->setSimulatedSource(position);
    positions->setPositionSource(OBKPositionManager::Simulated);
    QSignalSpy updates(positions, &OBKPositionManager::positionInfoUpdated);
    clock.advance(1000);
    QCOMPARE(updates.size(), 1);
    // The update reaches listeners and is kept as the last one, yet the station's position stays
    // unset.
    QVERIFY(positions->geoPositionInfo().isValid());
    QVERIFY(!positions->gcsPosition().isValid());

    // The manager outlives this test, so it must drop the source before the delete.
    positions->setSimulatedSource(nullptr);
    positions->setPositionSource(OBKPositionManager::Simulated);
    delete position;
}

OBK_REGISTER_TEST(SimulatedPositionTest);
#include "SimulatedPositionTest.moc"
