/*
 * Drives a vehicle through landed and in-air reports while a fake pressure sensor supplies
 * readings, and checks which values the vehicle holds after take-off. The fake backend has to be
 * in place before the sensor is used, and a reading has to be pushed before the take-off that
 * should pick it up.
 */
#include "PeerVehicleFixture.h"
#include "common/FakeSensorBackend.h"
#include "common/OBKTestMain.h"

#include "Utilities/Sensors/OBKPressure.h"
#include "Vehicle/Vehicle.h"

#include <QtSensors/QPressureReading>
#include <QtTest/QTest>

// At take-off a vehicle keeps the ground station's barometer reading, and nothing while the
// barometer has given none (its 0 Pa is no ground pressure).
class VehicleTakeoffConditionsTest : public QObject
{
    Q_OBJECT

private slots:
    void takeoffCopiesGcsBarometer();

private:
    // Returns whether the flush succeeded, so a caller's QVERIFY ensures the report was delivered
    // before flying() or the take-off values are read.
    bool landedState(PeerVehicleFixture &fixture, int state);
};

bool VehicleTakeoffConditionsTest::landedState(PeerVehicleFixture &fixture, int state)
{
    fixture.peer().command({{"do", "send"},
                            {"name", "EXTENDED_SYS_STATE"},
                            {"fields", QJsonObject{{"landed_state", state}, {"vtol_state", 0}}}});
    return fixture.flushFromPeer();
}

void VehicleTakeoffConditionsTest::takeoffCopiesGcsBarometer()
{
    FakeSensorBackendFactory<QPressureReading> backend("QPressureSensor");
    PeerVehicleFixture fixture;
    QString error;
    QVERIFY2(fixture.start({}, &error, false, MAV_AUTOPILOT_PX4), qPrintable(error));
    Vehicle *vehicle = fixture.vehicle();

    constexpr int onGround = 1;
    constexpr int inAir = 2;
    // First take-off without any reading: both values must be NaN, not 0.
    QVERIFY(landedState(fixture, inAir));
    QVERIFY(vehicle->flying());
    QVERIFY(qIsNaN(vehicle->takeoffGcsPressure()));
    QVERIFY(qIsNaN(vehicle->takeoffGcsTemperature()));

    QVERIFY(backend.last);
    backend.last->push([](QPressureReading &reading) {
        reading.setPressure(96500.0);
        reading.setTemperature(12.5);
    });
    // The reading must have reached the shared sensor object first; otherwise a failure below
    // could not be told from one in the vehicle. The value stays in pascals, 96500 Pa being 965
    // hPa.
    QCOMPARE(OBKSensors::OBKPressure::instance()->pressure(), 96500.0);
    QVERIFY(landedState(fixture, onGround));
    QVERIFY(!vehicle->flying());
    // Still NaN although a reading now exists: landing copies nothing, the next take-off does.
    QVERIFY(qIsNaN(vehicle->takeoffGcsPressure()));
    QVERIFY(landedState(fixture, inAir));
    QCOMPARE(vehicle->takeoffGcsPressure(), 96500.0);
    QCOMPARE(vehicle->takeoffGcsTemperature(), 12.5);

    // A dropped reading leaves the last good one.
    backend.last->push([](QPressureReading &reading) { reading.setPressure(qQNaN()); });
    // A full landing and take-off follows the NaN reading, so the value is checked after a new
    // take-off and not merely left over from the last.
    QVERIFY(landedState(fixture, onGround));
    QVERIFY(landedState(fixture, inAir));
    QCOMPARE(vehicle->takeoffGcsPressure(), 96500.0);
}

OBK_REGISTER_TEST(VehicleTakeoffConditionsTest);
#include "VehicleTakeoffConditionsTest.moc"
