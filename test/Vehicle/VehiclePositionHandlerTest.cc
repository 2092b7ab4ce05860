/*
 * Feeds hand-packed MAVLink messages to a vehicle's handlers and compares the coordinate, facts,
 * flight mode, arming state, lists and signals that result. Outside the final test, a payload
 * struct is filled, packed by encoded() and passed straight to a handler, except for ALTITUDE,
 * which goes through the vehicle's own handleMessage. The handlers remember earlier messages:
 * which source leads the position, whether captures have replaced feedback, the running RSSI
 * average. The order of messages inside a test is therefore part of what it checks, and a fresh
 * vehicle per test or data row keeps that memory from leaking.
 */
#include "PeerVehicleFixture.h"
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "FirmwarePlugin/FirmwarePlugin.h"
#include "MAVLinkLib.h"
#include "QmlControls/OBKMapCircle.h"
#include "QmlControls/OBKQGeoCoordinate.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/VehicleCoreStateHandler.h"
#include "Vehicle/VehicleMessageSender.h"
#include "Vehicle/VehiclePositionHandler.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtQml/QJSEngine>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>

namespace {
// Encode is deduced from the mavlink_msg_*_encode function passed in, so one helper serves each
// message type. The payload must be the struct belonging to that function, or the call does not
// compile.
template <typename T, typename Encode>
mavlink_message_t encoded(const T &payload, Encode encode, uint8_t compid)
{
    mavlink_message_t message{};
    // The sender is system 1 throughout; the component id is left to the caller because some
    // handlers filter on it.
    encode(1, compid, &message, &payload);
    return message;
}

// One position message of a sequence; compid -1 means the vehicle's default component.
struct PositionStep {
    // The kind picks the message to build, and fields that message lacks are ignored:
    // relativeAltMm matters for GlobalPosition alone, fixType for GpsRaw alone. Latitude and
    // longitude are in 1e-7 degrees, so 470000000 is 47 degrees.
    enum Kind { GpsRaw, GlobalPosition, Altitude } kind;
    int lat;
    int lon;
    int altMm;
    int relativeAltMm = 0;
    int fixType = GPS_FIX_TYPE_3D_FIX;
    int compid = -1;
};

} // namespace

// Lets a test-data column carry a whole sequence of steps and QFETCH read it back. The macro has
// to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<PositionStep>)

// The vehicle's own handlers of its position, high-latency reports, servo outputs, photo
// points and orbit; the last test runs them through the dispatch with the scripted vehicle.
class VehiclePositionHandlerTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests, in this order; a slot ending in _data is not a test
    // but supplies the rows for the slot of the same name without the suffix.
    void positionAndAltitudes_data();
    void positionAndAltitudes();
    void highLatency2_data();
    void highLatency2();
    void highLatency2SensorFailures();
    void highLatencyArmsAndNeverDisarms();
    void servoOutputs();
    void cameraTriggerPoints();
    void orbitCircleAndTimeout();
    void rcChannelsFeedRssi_data();
    void rcChannelsFeedRssi();
    void dispatchReachesHandlers();
};

void VehiclePositionHandlerTest::positionAndAltitudes_data()
{
    // Each row holds the messages in sending order and the state expected after the last one. A
    // default QGeoCoordinate is invalid and stands for a position that was never set.
    QTest::addColumn<QList<PositionStep>>("steps");
    QTest::addColumn<QGeoCoordinate>("coordinate");
    QTest::addColumn<double>("altitudeRelative");
    QTest::addColumn<double>("altitudeAMSL");

    using S = PositionStep;
    QTest::newRow("GPS 2D fix: nothing but the seen flag")
        << QList<S>{{S::GpsRaw, 470000000, 80000000, 500000, 0, GPS_FIX_TYPE_2D_FIX}} << QGeoCoordinate() << 0.0 << 0.0;
    QTest::newRow("GPS 3D fix: coordinate and AMSL")
        << QList<S>{{S::GpsRaw, 470000000, 80000000, 500000}} << QGeoCoordinate(47, 8, 500) << 0.0 << 500.0;
    // Altitudes travel in millimetres and are stored in metres: 500000 becomes 500 and 25000
    // becomes 25.
    QTest::newRow("global position")
        << QList<S>{{S::GlobalPosition, 470000000, 80000000, 500000, 25000}} << QGeoCoordinate(47, 8, 500) << 25.0
        << 500.0;
    // A latitude and longitude of exactly 0 count as no position, yet the altitudes in the same
    // message are still used.
    QTest::newRow("global position 0,0: altitudes only")
        << QList<S>{{S::GlobalPosition, 0, 0, 500000, 25000}} << QGeoCoordinate() << 25.0 << 500.0;
    QTest::newRow("GPS no longer moves the vehicle once global position came")
        << QList<S>{{S::GlobalPosition, 470000000, 80000000, 500000, 25000}, {S::GpsRaw, 460000000, 70000000, 600000}}
        << QGeoCoordinate(47, 8, 500) << 25.0 << 500.0;
    // The 0,0 message does not take the lead, so the later GPS fix sets the coordinate and moves
    // AMSL from 500 to 600. The relative altitude stays 25 because GPS_RAW_INT does not supply one
    // here.
    QTest::newRow("global position 0,0 leaves GPS in charge")
        << QList<S>{{S::GlobalPosition, 0, 0, 500000, 25000}, {S::GpsRaw, 460000000, 70000000, 600000}}
        << QGeoCoordinate(46, 7, 600) << 25.0 << 600.0;
    // Once ALTITUDE has been seen, both facts keep the 0 the test wrote into them, while the
    // coordinate still follows GLOBAL_POSITION_INT.
    QTest::newRow("after ALTITUDE the position messages leave the altitudes alone")
        << QList<S>{{S::Altitude, 0, 0, 0},
                    {S::GlobalPosition, 470000000, 80000000, 500000, 25000},
                    {S::GpsRaw, 460000000, 70000000, 600000}}
        << QGeoCoordinate(47, 8, 500) << 0.0 << 0.0;
    // Component 42 is not the vehicle's default component, so neither message may touch the
    // coordinate or the altitudes.
    QTest::newRow("other component ignored")
        << QList<S>{{S::GlobalPosition, 470000000, 80000000, 500000, 25000, 0, 42},
                    {S::GpsRaw, 470000000, 80000000, 500000, 0, GPS_FIX_TYPE_3D_FIX, 42}}
        << QGeoCoordinate() << 0.0 << 0.0;
}

void VehiclePositionHandlerTest::positionAndAltitudes()
{
    QFETCH(QList<PositionStep>, steps);
    QFETCH(QGeoCoordinate, coordinate);
    QFETCH(double, altitudeRelative);
    QFETCH(double, altitudeAMSL);

    Vehicle vehicle(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    QSignalSpy coordinateChanged(&vehicle, &Vehicle::coordinateChanged);
    for (const PositionStep &step : steps) {
        // The default component is read from the vehicle under test, so the rows need not know its
        // number.
        const uint8_t compid = uint8_t(step.compid < 0 ? vehicle.defaultComponentId() : step.compid);
        switch (step.kind) {
        case PositionStep::GpsRaw: {
            mavlink_gps_raw_int_t gps{};
            gps.lat = step.lat;
            gps.lon = step.lon;
            gps.alt = step.altMm;
            gps.fix_type = uint8_t(step.fixType);
            vehicle.positionHandler()->handleGpsRawInt(encoded(gps, mavlink_msg_gps_raw_int_encode, compid));
            break;
        }
        case PositionStep::GlobalPosition: {
            mavlink_global_position_int_t position{};
            position.lat = step.lat;
            position.lon = step.lon;
            position.alt = step.altMm;
            position.relative_alt = step.relativeAltMm;
            vehicle.positionHandler()->handleGlobalPositionInt(
                encoded(position, mavlink_msg_global_position_int_encode, compid));
            break;
        }
        case PositionStep::Altitude: {
            mavlink_altitude_t altitude{};
            // ALTITUDE enters through the vehicle's dispatch rather than the position handler,
            // since what matters is that the vehicle has seen it before the next steps run.
            vehicle.handleMessage(&vehicle, encoded(altitude, mavlink_msg_altitude_encode, compid));
            // Only the position messages are checked: the ALTITUDE values go back to 0.
            vehicle.altitudeRelative()->setRawValue(0);
            vehicle.altitudeAMSL()->setRawValue(0);
            break;
        }
        }
    }
    QCOMPARE(vehicle.coordinate(), coordinate);
    // The change signal has to fire exactly in the rows that end with a valid coordinate; a signal
    // without a position fails here too.
    QCOMPARE(coordinateChanged.isEmpty(), !coordinate.isValid());
    QCOMPARE(vehicle.altitudeRelative()->rawValue().toDouble(), altitudeRelative);
    QCOMPARE(vehicle.altitudeAMSL()->rawValue().toDouble(), altitudeAMSL);
}

void VehiclePositionHandlerTest::highLatency2_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<QList<int>>("custom0s");
    QTest::addColumn<QList<bool>>("armedAfter");

    // custom0 carries the base mode for this autopilot. 0x80 is the armed flag and
    // MAV_MODE_FLAG_CUSTOM_MODE_ENABLED is 0x1, so the first report says armed (0x81) and the
    // second disarmed (0x1).
    QTest::newRow("ArduPilot armed, then disarmed")
        << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << QList<int>{0x80 | MAV_MODE_FLAG_CUSTOM_MODE_ENABLED, 0x1}
        << QList<bool>{true, false};
    // custom0 is 0 in both reports, so arming here cannot come from a flag in the message;
    // receiving the report is enough.
    QTest::newRow("PX4 always armed") << int(MAV_AUTOPILOT_PX4) << QList<int>{0, 0} << QList<bool>{true, true};
}

void VehiclePositionHandlerTest::highLatency2()
{
    QFETCH(int, autopilot);
    QFETCH(QList<int>, custom0s);
    QFETCH(QList<bool>, armedAfter);

    // The vehicle is PX4 in both rows and the report's autopilot field is what varies, so the
    // different arming results follow from the message, not from the vehicle's own type.
    Vehicle vehicle(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    QSignalSpy armedChanged(&vehicle, &Vehicle::armedChanged);
    QSignalSpy modeChanged(&vehicle, &Vehicle::flightModeChanged);
    QSignalSpy coordinateChanged(&vehicle, &Vehicle::coordinateChanged);

    mavlink_high_latency2_t report{};
    report.autopilot = uint8_t(autopilot);
    // A mode the PX4 plug-in names ("Hold"): its name does not change with the base mode.
    report.custom_mode = 0x0304;
    report.latitude = 470000000;
    report.longitude = -80000000;
    report.altitude = 120;
    // HIGH_LATENCY2 scales its small fields: heading counts 2 degree steps (90 is 180 degrees),
    // speeds are in fifths of a m/s (50 is 10, 25 is 5) and climb rate is in tenths (-15 is -1.5).
    report.heading = 90;
    report.airspeed = 50;
    report.groundspeed = 25;
    report.climb_rate = -15;
    for (qsizetype i = 0; i < custom0s.size(); ++i) {
        // The field is signed, so 0x81 is stored as -127; the bit pattern is unchanged and the
        // armed bit survives.
        report.custom0 = int8_t(custom0s.at(i));
        vehicle.positionHandler()->handleHighLatency2(encoded(report, mavlink_msg_high_latency2_encode, 1));
        QCOMPARE(vehicle.armed(), armedAfter.at(i));
    }

    // Each change of arming is announced once; the unchanged mode once; the position every time.
    QCOMPARE(armedChanged.count(), armedAfter.first() != armedAfter.last() ? 2 : 1);
    QCOMPARE(modeChanged.count(), 1);
    // The expected mode name needs the same base mode the handler uses: custom0 for ArduPilot, the
    // bare custom-mode flag for PX4, whose custom0 is 0 in this test.
    const uint8_t baseMode = autopilot == MAV_AUTOPILOT_ARDUPILOTMEGA ? uint8_t(custom0s.first())
                                                                       : uint8_t(MAV_MODE_FLAG_CUSTOM_MODE_ENABLED);
    const FirmwarePlugin *plugin = vehicle.firmwarePlugin();
    QCOMPARE(modeChanged.first().first().toString(), plugin->flightMode(baseMode, plugin->customModeFromHighLatency(0x0304)));
    QCOMPARE(coordinateChanged.count(), custom0s.size());
    QCOMPARE(vehicle.coordinate(), QGeoCoordinate(47, -8, 120));
    QCOMPARE(vehicle.airSpeed()->rawValue().toDouble(), 10.0);
    QCOMPARE(vehicle.groundSpeed()->rawValue().toDouble(), 5.0);
    QCOMPARE(vehicle.climbRate()->rawValue().toDouble(), -1.5);
    QCOMPARE(vehicle.heading()->rawValue().toDouble(), 180.0);
    // The report has no height above home, so the fact must read NaN, an unknown value, rather
    // than a plausible 0.
    QVERIFY(std::isnan(vehicle.altitudeRelative()->rawValue().toDouble()));
    QCOMPARE(vehicle.altitudeAMSL()->rawValue().toDouble(), 120.0);
}

void VehiclePositionHandlerTest::highLatency2SensorFailures()
{
    Vehicle vehicle(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    const auto sendFailures = [&](uint16_t failureFlags) {
        mavlink_high_latency2_t report{};
        report.failure_flags = failureFlags;
        vehicle.positionHandler()->handleHighLatency2(encoded(report, mavlink_msg_high_latency2_encode, 1));
    };
    QSignalSpy presentChanged(&vehicle, &Vehicle::sensorsPresentBitsChanged);
    QSignalSpy enabledChanged(&vehicle, &Vehicle::sensorsEnabledBitsChanged);
    QSignalSpy unhealthyChanged(&vehicle, &Vehicle::sensorsUnhealthyBitsChanged);

    sendFailures(HL_FAILURE_FLAG_GPS | HL_FAILURE_FLAG_3D_MAG);
    // Failure flags and sensor bits are numbered differently. GPS is failure bit 0x01 but sensor
    // bit 0x20, and the magnetometer is 0x20 but sensor bit 0x04, which gives 0x24.
    QCOMPARE(vehicle.sensorsPresentBits(), 0x24);
    QCOMPARE(vehicle.sensorsEnabledBits(), 0x24);
    QCOMPARE(vehicle.sensorsUnhealthyBits(), 0);
    QVERIFY(presentChanged.isEmpty() && enabledChanged.isEmpty() && unhealthyChanged.isEmpty());

    // SYS_STATUS reports the magnetometer unhealthy; the same failures again change nothing.
    mavlink_sys_status_t sysStatus{};
    sysStatus.onboard_control_sensors_present = 0x24;
    sysStatus.onboard_control_sensors_enabled = 0x24;
    // Only GPS (0x20) is reported healthy. Of the present and enabled 0x24, that leaves 0x24 &
    // ~0x20 = 0x4, the magnetometer, as unhealthy.
    sysStatus.onboard_control_sensors_health = 0x20;
    vehicle.coreStateHandler()->handleSysStatus(
        encoded(sysStatus, mavlink_msg_sys_status_encode, uint8_t(vehicle.defaultComponentId())));
    QCOMPARE(vehicle.sensorsUnhealthyBits(), 0x4);
    sendFailures(HL_FAILURE_FLAG_GPS | HL_FAILURE_FLAG_3D_MAG);
    QCOMPARE(vehicle.sensorsUnhealthyBits(), 0x4);

    // Every failure bit lands on its sensor bit; the health set stays SYS_STATUS's.
    sendFailures(0x3F);
    QCOMPARE(vehicle.sensorsEnabledBits(), 0x3F);
    QCOMPARE(vehicle.sensorsPresentBits(), 0x3F);
    QCOMPARE(vehicle.sensorsUnhealthyBits(), 0);
    QCOMPARE(vehicle.sensorsHealthBits(), 0x20);
}

void VehiclePositionHandlerTest::highLatencyArmsAndNeverDisarms()
{
    Vehicle vehicle(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    mavlink_camera_feedback_t feedback{};
    // Places one photo point before any arming. It is the witness for the check below that this
    // way of arming leaves the list alone.
    vehicle.positionHandler()->handleCameraFeedback(encoded(feedback, mavlink_msg_camera_feedback_encode, 1));
    QSignalSpy armedChanged(&vehicle, &Vehicle::armedChanged);

    mavlink_high_latency_t report{};
    report.custom_mode = 0x10042;
    report.latitude = -330000000;
    report.longitude = 1510000000;
    report.altitude_amsl = 300;
    // HIGH_LATENCY uses other units than HIGH_LATENCY2: heading is in hundredths of a degree (4550
    // is 45.5), while the speeds and climb rate are whole m/s.
    report.heading = 4550;
    report.airspeed = 12;
    report.groundspeed = 10;
    report.climb_rate = -3;
    const mavlink_message_t message = encoded(report, mavlink_msg_high_latency_encode, 1);
    vehicle.positionHandler()->handleHighLatency(message);
    // The identical second report must not announce arming again, hence the single armedChanged
    // below.
    vehicle.positionHandler()->handleHighLatency(message);

    QCOMPARE(armedChanged.count(), 1);
    QVERIFY(vehicle.armed());
    // Arming from a high-latency report skips the arming bookkeeping: the photo points stay.
    QCOMPARE(vehicle.cameraTriggerPoints()->count(), 1);
    // The plug-ins read the low 16 bits of the mode.
    const FirmwarePlugin *plugin = vehicle.firmwarePlugin();
    // 0x10042 was sent; dropping everything above the low 16 bits leaves 0x42, and the expected
    // name is built from that.
    QCOMPARE(vehicle.flightMode(),
             plugin->flightMode(MAV_MODE_FLAG_CUSTOM_MODE_ENABLED, plugin->customModeFromHighLatency(0x42)));
    QCOMPARE(vehicle.coordinate(), QGeoCoordinate(-33, 151, 300));
    QCOMPARE(vehicle.heading()->rawValue().toDouble(), 45.5);
    QCOMPARE(vehicle.airSpeed()->rawValue().toDouble(), 12.0);
    QCOMPARE(vehicle.groundSpeed()->rawValue().toDouble(), 10.0);
    QCOMPARE(vehicle.climbRate()->rawValue().toDouble(), -3.0);
    QVERIFY(std::isnan(vehicle.altitudeRelative()->rawValue().toDouble()));
    QCOMPARE(vehicle.altitudeAMSL()->rawValue().toDouble(), 300.0);
}

void VehiclePositionHandlerTest::servoOutputs()
{
    Vehicle vehicle(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    QSignalSpy servoOutputsChanged(&vehicle, &Vehicle::servoOutputsChanged);
    mavlink_servo_output_raw_t servos{};
    servos.servo1_raw = 1500;
    // The highest 16-bit value marks an output without a value and must come out as -1. Servos
    // that are not set here stay at the 0 of the empty struct and are expected as 0.
    servos.servo3_raw = UINT16_MAX;
    servos.servo16_raw = 1900;
    const mavlink_message_t message = encoded(servos, mavlink_msg_servo_output_raw_encode, 1);
    vehicle.positionHandler()->handleServoOutputRaw(message);
    vehicle.positionHandler()->handleServoOutputRaw(message);

    QList<int> expected(16, 0);
    expected[0] = 1500;
    expected[2] = -1;
    expected[15] = 1900;
    // The second message is identical, yet the signal fires again: servo outputs are announced per
    // message, not per change.
    QCOMPARE(servoOutputsChanged.count(), 2);
    QCOMPARE(servoOutputsChanged.last().first().value<QList<int>>(), expected);
    QCOMPARE(vehicle.positionHandler()->servoOutputs(), expected);
}

void VehiclePositionHandlerTest::cameraTriggerPoints()
{
    Vehicle vehicle(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    VehiclePositionHandler *handler = vehicle.positionHandler();
    QmlObjectListModel *points = vehicle.cameraTriggerPoints();
    const auto feedback = [&](int latE7) {
        mavlink_camera_feedback_t message{};
        message.lat = latE7;
        message.lng = 80000000;
        // CAMERA_FEEDBACK gives the altitude as a float in metres, CAMERA_IMAGE_CAPTURED in
        // integer millimetres. 410.5 is exact in a float, so the comparison with a double holds.
        message.alt_msl = 410.5F;
        handler->handleCameraFeedback(encoded(message, mavlink_msg_camera_feedback_encode, 100));
    };
    const auto captured = [&](int latE7, int result) {
        mavlink_camera_image_captured_t message{};
        message.lat = latE7;
        message.lon = 80000000;
        message.alt = 420000;
        message.capture_result = int8_t(result);
        handler->handleCameraImageCaptured(encoded(message, mavlink_msg_camera_image_captured_encode, 100));
    };
    // An entry of another type yields an invalid coordinate, so the comparison fails with a
    // message instead of dereferencing null.
    const auto pointAt = [&](int index) {
        auto *point = qobject_cast<OBKQGeoCoordinate *>(points->get(index));
        return point ? point->coordinate() : QGeoCoordinate();
    };

    feedback(470000000);
    QCOMPARE(points->count(), 1);
    QCOMPARE(pointAt(0), QGeoCoordinate(47, 8, 410.5));
    auto *first = points->get(0);
    QCOMPARE(first->parent(), &vehicle);
    // The point is reachable from QML, so it is owned by C++ and parented to the vehicle;
    // otherwise the QML garbage collector could delete it while the list still holds it.
    QCOMPARE(QJSEngine::objectOwnership(first), QJSEngine::CppOwnership);

    // The first capture repeats the photo the feedback placed; from then on captures count.
    captured(471000000, 1);
    QCOMPARE(points->count(), 1);
    captured(472000000, 1);
    QCOMPARE(points->count(), 2);
    QCOMPARE(pointAt(1), QGeoCoordinate(47.2, 8, 420));
    // Both calls must leave the count at 2: a capture with result 0 was not taken, and feedback no
    // longer adds points once captures have taken over.
    captured(473000000, 0);
    feedback(474000000);
    QCOMPARE(points->count(), 2);

    // Arming starts afresh: feedback counts again.
    vehicle._setArmed(true);
    QCOMPARE(points->count(), 0);
    feedback(475000000);
    QCOMPARE(points->count(), 1);

    // Without earlier points the first capture adds its own.
    vehicle._setArmed(false);
    vehicle._setArmed(true);
    captured(476000000, 1);
    QCOMPARE(points->count(), 1);
    QCOMPARE(pointAt(0), QGeoCoordinate(47.6, 8, 420));
}

void VehiclePositionHandlerTest::orbitCircleAndTimeout()
{
    // The clock and its scope come before the vehicle, so the orbit timeout runs on manual time.
    // Locals are destroyed in reverse order, so the clock also outlives the vehicle.
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    Vehicle vehicle(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    auto *circle = qobject_cast<OBKMapCircle *>(vehicle.orbitMapCircle());
    QVERIFY(circle);
    QCOMPARE(vehicle.property("orbitMapCircle").value<QObject *>(), circle);
    QSignalSpy activeChanged(&vehicle, &Vehicle::orbitActiveChanged);
    QSignalSpy clockwiseChanged(circle, &OBKMapCircle::clockwiseRotationChanged);
    const auto status = [&](float radius) {
        mavlink_orbit_execution_status_t message{};
        // The sign of the radius carries the direction: -50 means a 50 m circle flown
        // counter-clockwise, 30 a 30 m circle flown clockwise.
        message.radius = radius;
        message.x = 470000000;
        message.y = 85000000;
        vehicle.positionHandler()->handleOrbitExecutionStatus(
            encoded(message, mavlink_msg_orbit_execution_status_encode, 1));
    };

    status(-50);
    QCOMPARE(circle->radius()->rawValue().toDouble(), 50.0);
    QVERIFY(!circle->clockwiseRotation());
    QCOMPARE(circle->center(), QGeoCoordinate(47, 8.5));
    QVERIFY(circle->showRotation());
    QVERIFY(vehicle.orbitActive());
    QCOMPARE(activeChanged.count(), 1);

    // A new status restarts the 3000 ms.
    clock.advance(2000);
    status(-50);
    // This is 4999 ms after the first status but 2999 ms after the second, so the orbit is still
    // active only because the wait was restarted. One more millisecond reaches 3000.
    clock.advance(2999);
    QVERIFY(vehicle.orbitActive());
    QCOMPARE(activeChanged.count(), 1);
    clock.advance(1);
    QVERIFY(!vehicle.orbitActive());
    QCOMPARE(activeChanged.count(), 2);
    QCOMPARE(activeChanged.last().first().toBool(), false);
    // The circle stays as last reported, and the timeout repeats while no status comes.
    QCOMPARE(circle->radius()->rawValue().toDouble(), 50.0);
    QVERIFY(circle->showRotation());
    clock.advance(3000);
    QCOMPARE(activeChanged.count(), 3);

    status(30);
    QVERIFY(circle->clockwiseRotation());
    // Two changes in total: the first status turned the circle from its clockwise start to
    // counter-clockwise, and this one turns it back. The repeated -50 added none.
    QCOMPARE(clockwiseChanged.count(), 2);
    QCOMPARE(circle->radius()->rawValue().toDouble(), 30.0);
    QVERIFY(vehicle.orbitActive());
}

void VehiclePositionHandlerTest::rcChannelsFeedRssi_data()
{
    QTest::addColumn<int>("absentChannel");
    QTest::addColumn<QList<int>>("rssiSamples");
    QTest::addColumn<QList<int>>("rcRssi");

    // Channels 1 to 8 present; one more absent channel, or none (0).
    QTest::newRow("contiguous channels average the samples")
        << 0 << QList<int>{80, 80, 0} << QList<int>{80, 80, 72};
    QTest::newRow("no signal") << 0 << QList<int>{255} << QList<int>{255};
    // Channel 3 is missing between present ones, so the sample of 80 is not used and the fact
    // reads 255, the same value as for no signal.
    QTest::newRow("non-contiguous channels publish no RSSI") << 3 << QList<int>{80} << QList<int>{255};
}

void VehiclePositionHandlerTest::rcChannelsFeedRssi()
{
    QFETCH(int, absentChannel);
    QFETCH(QList<int>, rssiSamples);
    QFETCH(QList<int>, rcRssi);

    Vehicle vehicle(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    mavlink_rc_channels_t channels{};
    // The struct has a separate field per channel; the table of pointers lets the loop below fill
    // them by index. absentChannel counts from 1, hence the minus 1 when it is used.
    uint16_t *values[] = {&channels.chan1_raw,  &channels.chan2_raw,  &channels.chan3_raw,  &channels.chan4_raw,
                          &channels.chan5_raw,  &channels.chan6_raw,  &channels.chan7_raw,  &channels.chan8_raw,
                          &channels.chan9_raw,  &channels.chan10_raw, &channels.chan11_raw, &channels.chan12_raw,
                          &channels.chan13_raw, &channels.chan14_raw, &channels.chan15_raw, &channels.chan16_raw,
                          &channels.chan17_raw, &channels.chan18_raw};
    for (int i = 0; i < 18; ++i) {
        *values[i] = i < 8 ? 1500 : UINT16_MAX;
    }
    if (absentChannel > 0) {
        *values[absentChannel - 1] = UINT16_MAX;
    }
    for (qsizetype i = 0; i < rssiSamples.size(); ++i) {
        channels.rssi = uint8_t(rssiSamples.at(i));
        vehicle.messageSender()->handleRCChannels(encoded(channels, mavlink_msg_rc_channels_encode, 1));
        // Checked after each sample, because the average depends on the ones before it.
        QCOMPARE(vehicle.rcRSSI()->rawValue().toInt(), rcRssi.at(i));
    }
}

void VehiclePositionHandlerTest::dispatchReachesHandlers()
{
    PeerVehicleFixture fixture;
    QString error;
    QVERIFY2(fixture.start(QJsonObject(), &error), qPrintable(error));
    const auto send = [&](const char *name, const QJsonObject &fields) {
        fixture.peer().command({{"do", "send"}, {"name", name}, {"fields", fields}});
    };
    send("GLOBAL_POSITION_INT", {{"lat", 473977420}, {"lon", 85455940}, {"alt", 488000}, {"relative_alt", 12000}});
    send("SERVO_OUTPUT_RAW", {{"servo1_raw", 1100}, {"servo2_raw", 65535}});
    send("ORBIT_EXECUTION_STATUS", {{"radius", -50}, {"x", 473977420}, {"y", 85455940}});
    send("CAMERA_FEEDBACK", {{"lat", 473977420}, {"lng", 85455940}, {"alt_msl", 500}});
    send("RC_CHANNELS", {{"chan1_raw", 1500}, {"rssi", 80}});
    // The messages arrive through the peer's link, so they have to be drained before the vehicle
    // is read; checking earlier would see the old state.
    QVERIFY(fixture.flushFromPeer());

    Vehicle *vehicle = fixture.vehicle();
    QCOMPARE(vehicle->coordinate(), QGeoCoordinate(47.397742, 8.545594, 488));
    QCOMPARE(vehicle->altitudeRelative()->rawValue().toDouble(), 12.0);
    QCOMPARE(vehicle->positionHandler()->servoOutputs().mid(0, 2), (QList<int>{1100, -1}));
    QVERIFY(vehicle->orbitActive());
    QCOMPARE(vehicle->cameraTriggerPoints()->count(), 1);
    QCOMPARE(vehicle->rcRSSI()->rawValue().toInt(), 80);

    // Every answer is in: the orbit may now time out on the test's clock.
    QSignalSpy activeChanged(vehicle, &Vehicle::orbitActiveChanged);
    fixture.clock().advance(VehiclePositionHandler::defaultOrbitTelemetryMsecs);
    QCOMPARE(activeChanged.count(), 1);
    QVERIFY(!vehicle->orbitActive());
}

// The class with Q_OBJECT lives in this source file, so the moc output has to be included at its
// end, after the class definition.
OBK_REGISTER_TEST(VehiclePositionHandlerTest);
#include "VehiclePositionHandlerTest.moc"
