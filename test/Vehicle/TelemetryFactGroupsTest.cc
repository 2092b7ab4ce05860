/*
 * Feeds hand-built MAVLink messages to a vehicle, or straight to one of its fact groups, and
 * compares the resulting facts with worked-out values. Tests that go through the vehicle also
 * cover which senders it accepts; those that call a group's own handler cover just the conversion.
 * Slots ending in _data supply rows, and Qt Test runs the matching slot once per row. Each run
 * builds its own vehicle or groups, so no fact values carry over, while inside a test the order of
 * messages often matters because later results build on earlier ones.
 */
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "FactSystem/FactGroupWithId.h"
#include "MAVLink/MAVLinkCodec.h"
#include "MAVLinkLib.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"
#include "Vehicle/FactGroups/BatteryFactGroup.h"
#include "Vehicle/FactGroups/BatteryFactGroupListModel.h"
#include "Vehicle/FactGroups/EscStatusFactGroup.h"
#include "Vehicle/FactGroups/EscStatusFactGroupListModel.h"
#include "Vehicle/FactGroups/RadioStatusFactGroup.h"
#include "Vehicle/FactGroups/VehicleEKFStatusFactGroup.h"
#include "Vehicle/FactGroups/VehicleGPS2FactGroup.h"
#include "Vehicle/FactGroups/VehicleGPSAggregateFactGroup.h"
#include "Vehicle/FactGroups/VehicleGeneratorFactGroup.h"
#include "Vehicle/FactGroups/VehicleWindFactGroup.h"
#include "Vehicle/Vehicle.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>

namespace {
// Every message as the vehicle's autopilot would send it, unless a sender is given.
template <typename T, typename Encode>
mavlink_message_t encoded(const T &payload, Encode encode, uint8_t sysid = 1, uint8_t compid = MAV_COMP_ID_AUTOPILOT1)
{
    // The MAVLink encode functions take system id, component id, the message to fill and the
    // payload, in that order. Payload fields a test does not set are zero, since the callers
    // value-initialise their structs.
    mavlink_message_t message{};
    encode(sysid, compid, &message, &payload);
    return message;
}

// Reads a fact by name as a double, so a bool fact gives 0 or 1 and NaN comes through as NaN. The
// name has to be one the group knows.
double raw(FactGroup *group, const char *name)
{
    return group->getFact(QString::fromLatin1(name))->rawValue().toDouble();
}
} // namespace

// The telemetry groups turn messages into facts with the conversions and markers the interface
// and the CSV log rely on.
class TelemetryFactGroupsTest : public QObject
{
    Q_OBJECT

private slots:
    void attitudeHeading_data();
    void attitudeHeading();
    void quaternionOffsetShiftsHeading();
    void attitudeFromOtherComponentIgnored();
    void rcRssiAverages();
    void vfrHudTuningAndTimeToHome();
    void navControllerSetpoints();
    void sensorReadings_data();
    void sensorReadings();
    void otherGroups_data();
    void otherGroups();
    void highLatency2Values_data();
    void highLatency2Values();
    void gpsRawMarkers();
    void gnssIntegrityPerReceiver();
    void aggregateAuthentication_data();
    void aggregateAuthentication();
    void aggregateTurnsStale();
    void batteriesInIdOrder();
    void batteryValues_data();
    void batteryValues();
    void batteryStatusFields_data();
    void batteryStatusFields();
    void escGroupsOfFour();
    void wind_data();
    void wind();
    void radioStatus_data();
    void radioStatus();
    void generatorFlags();
    void ekfFlags();
};

void TelemetryFactGroupsTest::attitudeHeading_data()
{
    QTest::addColumn<float>("yaw");
    QTest::addColumn<int>("heading");

    // Headings wrap into 0 to 360 and are then cut, not rounded: -0.4 becomes 359.6 and shows 359.
    QTest::newRow("-0.4 deg") << float(qDegreesToRadians(-0.4)) << 359;
    QTest::newRow("359.99 deg") << float(qDegreesToRadians(359.99)) << 359;
    QTest::newRow("pi") << float(M_PI) << 180;
    // float(M_PI) lies slightly above pi. The positive value is therefore just over 180 and cuts
    // to 180, while the negative one wraps to about 179.999995 and cuts to 179.
    QTest::newRow("-pi") << float(-M_PI) << 179;
    QTest::newRow("90 deg") << float(M_PI_2) << 90;
}

void TelemetryFactGroupsTest::attitudeHeading()
{
    QFETCH(float, yaw);
    QFETCH(int, heading);

    Vehicle vehicle(MAV_AUTOPILOT_GENERIC, MAV_TYPE_GENERIC);
    mavlink_attitude_t attitude{};
    attitude.yaw = yaw;
    // The ids are taken from the vehicle itself because attitude from another component is
    // ignored, as attitudeFromOtherComponentIgnored shows.
    vehicle.handleMessage(&vehicle, encoded(attitude, mavlink_msg_attitude_encode, vehicle.id(), vehicle.heartbeatComponentId()));
    QCOMPARE(vehicle.heading()->rawValue().toInt(), heading);
    QVERIFY(vehicle.telemetryAvailable());
}

void TelemetryFactGroupsTest::quaternionOffsetShiftsHeading()
{
    Vehicle vehicle(MAV_AUTOPILOT_GENERIC, MAV_TYPE_GENERIC);
    // Sends a level, north-facing attitude (q1 = 1 is the identity rotation) with a roll rate of 1
    // rad/s. Without the offset, repr_offset_q stays all zero, which has to count as no offset
    // rather than as a rotation.
    const auto send = [&](bool withOffset) {
        mavlink_attitude_quaternion_t attitude{};
        attitude.q1 = 1;
        attitude.rollspeed = 1;
        if (withOffset) {
            // A quaternion holds half the angle: cos and sin of 45 degrees in the first and last
            // element make a turn of 90 degrees about the vertical axis.
            attitude.repr_offset_q[0] = float(std::cos(M_PI_4));
            attitude.repr_offset_q[3] = float(std::sin(M_PI_4));
        }
        vehicle.handleMessage(&vehicle, encoded(attitude, mavlink_msg_attitude_quaternion_encode, vehicle.id(),
                                                vehicle.heartbeatComponentId()));
    };
    send(false);
    QCOMPARE(vehicle.heading()->rawValue().toInt(), 0);
    // 1 rad/s is 57.29578 deg/s. The expected value is the float constant widened to double,
    // because the double 57.29578 differs from it by more than QCOMPARE tolerates.
    QCOMPARE(vehicle.rollRate()->rawValue().toDouble(), double(57.29578f));

    send(true);
    QCOMPARE(vehicle.heading()->rawValue().toInt(), 90);
    // The roll rate turns into a pitch rate under a 90 degree yaw offset.
    QVERIFY(std::fabs(vehicle.rollRate()->rawValue().toDouble()) < 1e-3);
    // A tolerance is needed here, as the rounded sine and cosine of 45 degrees do not turn the
    // rate by exactly 90 degrees.
    QVERIFY(std::fabs(vehicle.pitchRate()->rawValue().toDouble() - 57.29578) < 1e-3);

    // Once quaternions arrive, plain ATTITUDE no longer counts.
    mavlink_attitude_t attitude{};
    // Were this message taken, the heading would jump to 180.
    attitude.yaw = float(M_PI);
    vehicle.handleMessage(&vehicle, encoded(attitude, mavlink_msg_attitude_encode, vehicle.id(), vehicle.heartbeatComponentId()));
    QCOMPARE(vehicle.heading()->rawValue().toInt(), 90);
}

void TelemetryFactGroupsTest::attitudeFromOtherComponentIgnored()
{
    Vehicle vehicle(MAV_AUTOPILOT_GENERIC, MAV_TYPE_GENERIC);
    mavlink_attitude_t attitude{};
    attitude.roll = 0.5f;
    // The system id matches and just the component differs, so the component alone must cause the
    // message to be dropped.
    vehicle.handleMessage(&vehicle, encoded(attitude, mavlink_msg_attitude_encode, vehicle.id(), MAV_COMP_ID_GIMBAL));
    QCOMPARE(vehicle.roll()->rawValue().toDouble(), 0.0);
    // An ignored message must not mark the vehicle's telemetry as available either.
    QVERIFY(!vehicle.telemetryAvailable());
}

void TelemetryFactGroupsTest::rcRssiAverages()
{
    Vehicle vehicle(MAV_AUTOPILOT_GENERIC, MAV_TYPE_GENERIC);
    // 255 stands for "no value" and is what the fact holds before the first sample.
    QCOMPARE(vehicle.rcRSSI()->rawValue().toInt(), 255);
    // Pairs of sample and shown value; their order matters. The average keeps nine tenths of the
    // old value: after 80, a sample of 0 gives 0.9 * 80 = 72. The marker 255 is shown as it is but
    // does not enter the average, so the following 50 gives 0.9 * 72 + 0.1 * 50 = 69.8, shown as
    // 70. The very first 80 counts in full and is not mixed with the initial 255.
    const QList<QPair<int, int>> samples = {{80, 80}, {80, 80}, {0, 72}, {255, 255}, {50, 70}};
    for (const auto &[sample, shown] : samples) {
        vehicle.updateRcRssi(uint8_t(sample));
        QCOMPARE(vehicle.rcRSSI()->rawValue().toInt(), shown);
    }
}

void TelemetryFactGroupsTest::vfrHudTuningAndTimeToHome()
{
    Vehicle vehicle(MAV_AUTOPILOT_GENERIC, MAV_TYPE_GENERIC);
    // Set directly, so that the message has to supply just the ground speed: 120 m at 10 m/s gives
    // 12 s.
    vehicle.distanceToHome()->setRawValue(120.0);
    mavlink_vfr_hud_t hud{};
    hud.alt = 412.0f;
    hud.airspeed = NAN;
    hud.groundspeed = 10;
    vehicle.handleMessage(&vehicle, encoded(hud, mavlink_msg_vfr_hud_encode));
    // The first altitude becomes the zero point for the tuning altitude, so 412 shows as 0 and the
    // later 415.5 as 3.5.
    QCOMPARE(vehicle.altitudeTuning()->rawValue().toDouble(), 0.0);
    // An airspeed of NaN is shown as 0.
    QCOMPARE(vehicle.airSpeed()->rawValue().toDouble(), 0.0);
    QCOMPARE(vehicle.timeToHome()->rawValue().toDouble(), 12.0);

    hud.alt = 415.5f;
    hud.groundspeed = NAN;
    vehicle.handleMessage(&vehicle, encoded(hud, mavlink_msg_vfr_hud_encode));
    QCOMPARE(vehicle.altitudeTuning()->rawValue().toDouble(), 3.5);
    // A ground speed of NaN leaves the earlier time to home in place.
    QCOMPARE(vehicle.timeToHome()->rawValue().toDouble(), 12.0);
}

void TelemetryFactGroupsTest::navControllerSetpoints()
{
    Vehicle vehicle(MAV_AUTOPILOT_GENERIC, MAV_TYPE_GENERIC);
    mavlink_vfr_hud_t hud{};
    hud.airspeed = 20;
    hud.alt = 100;
    // The first message sets the zero point at 100, the second brings the tuning altitude to 12.5.
    // Both must come before the controller output, whose setpoints are worked out from the current
    // airspeed and tuning altitude.
    vehicle.handleMessage(&vehicle, encoded(hud, mavlink_msg_vfr_hud_encode));
    hud.alt = 112.5f;
    vehicle.handleMessage(&vehicle, encoded(hud, mavlink_msg_vfr_hud_encode));

    // Errors are setpoint minus current: the setpoints are the current values less the errors.
    mavlink_nav_controller_output_t output{};
    output.aspd_error = 3;
    output.alt_error = -4.5f;
    output.xtrack_error = 6.25f;
    output.wp_dist = 250;
    vehicle.handleMessage(&vehicle, encoded(output, mavlink_msg_nav_controller_output_encode));
    // 20 - 3 = 17 for the airspeed, and 12.5 - (-4.5) = 17 for the altitude, which is relative to
    // the zero point and not to sea level.
    QCOMPARE(raw(&vehicle, "airSpeedSetpoint"), 17.0);
    QCOMPARE(raw(&vehicle, "altitudeTuningSetpoint"), 17.0);
    // Cross-track error and waypoint distance are passed on unchanged.
    QCOMPARE(raw(&vehicle, "xTrackError"), 6.25);
    QCOMPARE(raw(&vehicle, "distanceToNextWP"), 250.0);
}

void TelemetryFactGroupsTest::sensorReadings_data()
{
    QTest::addColumn<int>("messageId");
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("fact");
    QTest::addColumn<double>("shown");

    // The IMU temperature shows whole degrees, cut towards zero: 23.45 becomes 23, and -12.5
    // becomes -12 where rounding down would give -13.
    QTest::newRow("IMU centi-degrees") << int(MAVLINK_MSG_ID_RAW_IMU) << 2345.0f << "imuTemp" << 23.0;
    QTest::newRow("IMU below zero") << int(MAVLINK_MSG_ID_RAW_IMU) << -1250.0f << "imuTemp" << -12.0;
    QTest::newRow("rangefinder") << int(MAVLINK_MSG_ID_RANGEFINDER) << 7.75f << "rangeFinderDist" << 7.75;
    // A missing distance shows as 0, not as NaN.
    QTest::newRow("rangefinder without reading") << int(MAVLINK_MSG_ID_RANGEFINDER) << float(NAN) << "rangeFinderDist"
                                                 << 0.0;
}

void TelemetryFactGroupsTest::sensorReadings()
{
    QFETCH(int, messageId);
    QFETCH(float, value);
    QFETCH(QString, fact);
    QFETCH(double, shown);

    Vehicle vehicle(MAV_AUTOPILOT_GENERIC, MAV_TYPE_GENERIC);
    // Starts the fact at a value no row expects, so an expected 0 has to come from the message and
    // cannot be left over from construction.
    vehicle.getFact(fact)->setRawValue(99);
    if (messageId == MAVLINK_MSG_ID_RAW_IMU) {
        mavlink_raw_imu_t imu{};
        imu.temperature = int16_t(value);
        vehicle.handleMessage(&vehicle, encoded(imu, mavlink_msg_raw_imu_encode));
    } else {
        mavlink_rangefinder_t rangefinder{};
        rangefinder.distance = value;
        // Differs from the distances in the rows, so a mix-up of the two fields would be noticed.
        rangefinder.voltage = 1.5f;
        vehicle.handleMessage(&vehicle, encoded(rangefinder, mavlink_msg_rangefinder_encode));
    }
    QCOMPARE(raw(&vehicle, qPrintable(fact)), shown);
    // Holds for the row without a reading too: receiving the message is what counts, not a usable
    // value in it.
    QVERIFY(vehicle.telemetryAvailable());
}

void TelemetryFactGroupsTest::otherGroups_data()
{
    QTest::addColumn<QString>("group");
    // The encoded message itself is the column, which lets every row use a different message type
    // with one test body.
    QTest::addColumn<mavlink_message_t>("message");
    QTest::addColumn<QString>("fact");
    QTest::addColumn<double>("value");

    mavlink_distance_sensor_t sensor{};
    // The orientation selects the fact that takes the distance; 250 cm then shows as 2.5 m.
    sensor.orientation = MAV_SENSOR_ROTATION_YAW_45;
    sensor.current_distance = 250;
    QTest::newRow("distance by orientation, in metres")
        << "distanceSensor" << encoded(sensor, mavlink_msg_distance_sensor_encode) << "rotationYaw45" << 2.5;
    mavlink_vibration_t vibration{};
    // Three different counts reveal a wrong index. The facts count from 1 and the message fields
    // from 0, so clipCount2 holds clipping_1.
    vibration.clipping_0 = 1;
    vibration.clipping_1 = 2;
    vibration.clipping_2 = 3;
    QTest::newRow("second clip count") << "vibration" << encoded(vibration, mavlink_msg_vibration_encode) << "clipCount2"
                                       << 2.0;
    mavlink_scaled_pressure2_t pressure{};
    // Unlike the IMU temperature, this one keeps its fraction: 2345 gives 23.45.
    pressure.temperature = 2345;
    QTest::newRow("second barometer, centi-degrees")
        << "temperature" << encoded(pressure, mavlink_msg_scaled_pressure2_encode) << "temperature2" << 23.45;
    mavlink_estimator_status_t estimator{};
    // One flag alone is set; the bool fact reads as 1.0 through raw().
    estimator.flags = ESTIMATOR_POS_HORIZ_REL;
    QTest::newRow("estimator flag by its bit") << "estimatorStatus"
                                               << encoded(estimator, mavlink_msg_estimator_status_encode)
                                               << "goodHorizPosRelEstimate" << 1.0;
    mavlink_local_position_ned_t local{};
    local.vx = 1.5f;
    local.vy = -2.25f;
    QTest::newRow("local north speed") << "localPosition" << encoded(local, mavlink_msg_local_position_ned_encode) << "vx"
                                       << 1.5;
    mavlink_attitude_target_t target{};
    // The identity rotation, since four zeros would not describe an attitude.
    target.q[0] = 1;
    target.body_pitch_rate = 0.25f;
    // 0.5 rad/s is about 28.65 deg/s. The row computes it in float so that the widened result
    // agrees with the fact, and the pitch rate differs so that swapped axes would show.
    target.body_yaw_rate = 0.5f;
    QTest::newRow("setpoint yaw rate") << "setpoint" << encoded(target, mavlink_msg_attitude_target_encode) << "yawRate"
                                       << double(0.5f * 57.29578f);
    mavlink_hygrometer_sensor_t hygrometer{};
    // Sent in hundredths of a percent: 4550 is 45.5.
    hygrometer.humidity = 4550;
    QTest::newRow("humidity in percent") << "hygrometer" << encoded(hygrometer, mavlink_msg_hygrometer_sensor_encode)
                                         << "humidity" << 45.5;
}

// What the other telemetry groups take from their messages, one conversion each.
void TelemetryFactGroupsTest::otherGroups()
{
    QFETCH(QString, group);
    QFETCH(mavlink_message_t, message);
    QFETCH(QString, fact);
    QFETCH(double, value);

    Vehicle vehicle(MAV_AUTOPILOT_GENERIC, MAV_TYPE_GENERIC);
    // The name in the row must be one the vehicle has registered; the check below ends the test
    // before a null group is used.
    FactGroup *facts = vehicle.getFactGroup(group);
    QVERIFY(facts);
    // Handed to the group's own handler, so the vehicle's choice of senders plays no part here.
    facts->handleMessage(&vehicle, message);
    QCOMPARE(raw(facts, qPrintable(fact)), value);
}

void TelemetryFactGroupsTest::highLatency2Values_data()
{
    QTest::addColumn<int>("battery");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("fact");
    QTest::addColumn<double>("value");

    // The same message each time (eph 15, air at -12 degrees), one value read from it.
    QTest::newRow("battery empty") << 0 << "battery" << "percentRemaining" << 0.0;
    // 0 is a real reading and must stay 0, while -1 marks an unknown charge and becomes NaN.
    QTest::newRow("battery unknown") << -1 << "battery" << "percentRemaining" << qQNaN();
    // The dilution arrives in tenths here, 15 for 1.5, whereas GPS_RAW_INT sends hundredths.
    QTest::newRow("horizontal dilution in tenths") << 37 << "gps" << "hdop" << 1.5;
    QTest::newRow("air temperature in degrees") << 37 << "temperature" << "temperature1" << -12.0;
}

// What a satellite link's HIGH_LATENCY2 gives the groups that show it.
void TelemetryFactGroupsTest::highLatency2Values()
{
    QFETCH(int, battery);
    QFETCH(QString, group);
    QFETCH(QString, fact);
    QFETCH(double, value);

    mavlink_high_latency2_t highLatency{};
    highLatency.battery = int8_t(battery);
    highLatency.eph = 15;
    highLatency.epv = 255;
    highLatency.temperature_air = -12;
    const mavlink_message_t message = encoded(highLatency, mavlink_msg_high_latency2_encode);
    Vehicle vehicle(MAV_AUTOPILOT_GENERIC, MAV_TYPE_GENERIC);
    // The battery group is built by hand with id 0; the other groups in the rows are looked up on
    // the vehicle by name.
    BatteryFactGroup batteryGroup(0);
    FactGroup *facts = group == QLatin1String("battery") ? &batteryGroup : vehicle.getFactGroup(group);
    QVERIFY(facts);
    facts->handleMessage(&vehicle, message);
    const double shown = raw(facts, qPrintable(fact));
    if (std::isnan(value)) {
        QVERIFY(std::isnan(shown));
    } else {
        QCOMPARE(shown, value);
    }
}

void TelemetryFactGroupsTest::gpsRawMarkers()
{
    VehicleGPSFactGroup gps;
    mavlink_gps_raw_int_t fix{};
    // Degrees times ten million: 473977418 is 47.3977418 degrees.
    fix.lat = 473977418;
    fix.lon = 85455939;
    // The largest value of each field means "unknown": 255 satellites show as 0, while 65535 for
    // eph and cog becomes NaN. epv carries a real value in hundredths, 150 for 1.5, so one unknown
    // dilution must not blank the other.
    fix.satellites_visible = 255;
    fix.eph = 65535;
    fix.epv = 150;
    fix.cog = 65535;
    fix.fix_type = GPS_FIX_TYPE_3D_FIX;
    // No vehicle is passed, so the group must handle this message without one.
    gps.handleMessage(nullptr, encoded(fix, mavlink_msg_gps_raw_int_encode));
    QCOMPARE(gps.count()->rawValue().toInt(), 0);
    QVERIFY(std::isnan(raw(&gps, "hdop")));
    QCOMPARE(raw(&gps, "vdop"), 1.5);
    QVERIFY(std::isnan(raw(&gps, "courseOverGround")));
    QCOMPARE(raw(&gps, "lat"), 47.3977418);
    QCOMPARE(gps.lock()->rawValue().toInt(), 3);
    // The grid reference is derived from the position; the test asks that there is one, not what
    // it says.
    QVERIFY(!gps.mgrs()->rawValue().toString().isEmpty());
    QVERIFY(gps.telemetryAvailable());
}

void TelemetryFactGroupsTest::gnssIntegrityPerReceiver()
{
    VehicleGPSFactGroup gps;
    VehicleGPS2FactGroup gps2;
    mavlink_gnss_integrity_t integrity{};
    // The id picks the receiver, counted from 0, so 1 addresses the second one.
    integrity.id = 1;
    integrity.spoofing_state = 3;
    const mavlink_message_t message = encoded(integrity, mavlink_msg_gnss_integrity_encode);
    // Set up before the messages are handled, as a spy records just the signals sent after its
    // creation.
    QSignalSpy received2(&gps2, &VehicleGPSFactGroup::gnssIntegrityReceived);
    gps.handleMessage(nullptr, message);
    gps2.handleMessage(nullptr, message);
    // The first receiver sees the same message but keeps 255, its "never reported" value.
    QCOMPARE(gps.spoofingState()->rawValue().toInt(), 255);
    QCOMPARE(gps2.spoofingState()->rawValue().toInt(), 3);
    QCOMPARE(received2.count(), 1);
    // An integrity report alone does not count as telemetry from the receiver.
    QVERIFY(!gps2.telemetryAvailable());
}

void TelemetryFactGroupsTest::aggregateAuthentication_data()
{
    QTest::addColumn<int>("state1");
    QTest::addColumn<int>("state2");
    QTest::addColumn<int>("aggregate");

    // The merge is neither a plain minimum nor a plain maximum: error (2) wins over ok (3), yet
    // disabled (4) wins over unknown (0). 255 means nothing was reported and gives way to whatever
    // the other receiver has.
    QTest::newRow("ok and error") << 3 << 2 << 2;
    QTest::newRow("disabled and unknown") << 4 << 0 << 4;
    QTest::newRow("both initializing") << 1 << 1 << 1;
    QTest::newRow("first never reported") << 255 << 3 << 3;
    QTest::newRow("neither reported") << 255 << 255 << 255;
}

void TelemetryFactGroupsTest::aggregateAuthentication()
{
    QFETCH(int, state1);
    QFETCH(int, state2);
    QFETCH(int, aggregate);

    VehicleGPSFactGroup gps;
    VehicleGPS2FactGroup gps2;
    gps.authenticationState()->setRawValue(state1);
    gps2.authenticationState()->setRawValue(state2);
    VehicleGPSAggregateFactGroup group;
    // The states are set before binding and no message follows, so binding itself has to work out
    // the combined state.
    group.bindToGps(&gps, &gps2);
    QCOMPARE(group.authenticationState()->rawValue().toInt(), aggregate);
}

void TelemetryFactGroupsTest::aggregateTurnsStale()
{
    // Installed before the groups exist, so the timing of the aggregate runs on this clock from
    // the start.
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    VehicleGPSFactGroup gps;
    VehicleGPSAggregateFactGroup group;
    // The second receiver may be null, in which case the first one alone feeds the aggregate.
    group.bindToGps(&gps, nullptr);
    // Without a report the aggregate counts as stale from the beginning.
    QVERIFY(group.isStale()->rawValue().toBool());

    mavlink_gnss_integrity_t integrity{};
    integrity.jamming_state = 1;
    gps.handleMessage(nullptr, encoded(integrity, mavlink_msg_gnss_integrity_encode));
    QVERIFY(!group.isStale()->rawValue().toBool());
    // The second report comes at 3 s and restarts the wait, although its content is the same as
    // before.
    clock.advance(3000);
    gps.handleMessage(nullptr, encoded(integrity, mavlink_msg_gnss_integrity_encode));
    // Now 7.9 s after the first report but 4.9 s after the second, so the aggregate must still be
    // fresh.
    clock.advance(4900);
    QCOMPARE(group.jammingState()->rawValue().toInt(), 1);
    QVERIFY(!group.isStale()->rawValue().toBool());
    // Reaches exactly 5 s since the last report. The aggregate turns stale and its state falls
    // back to 255.
    clock.advance(100);
    QCOMPARE(group.jammingState()->rawValue().toInt(), 255);
    QVERIFY(group.isStale()->rawValue().toBool());
    // The receiver keeps its last report.
    QCOMPARE(gps.jammingState()->rawValue().toInt(), 1);

    // A new report ends the stale state at once, with no clock step in between.
    integrity.jamming_state = 2;
    gps.handleMessage(nullptr, encoded(integrity, mavlink_msg_gnss_integrity_encode));
    QCOMPARE(group.jammingState()->rawValue().toInt(), 2);
    QVERIFY(!group.isStale()->rawValue().toBool());
}

void TelemetryFactGroupsTest::batteriesInIdOrder()
{
    Vehicle owner(MAV_AUTOPILOT_GENERIC, MAV_TYPE_GENERIC);
    BatteryFactGroupListModel batteries;
    // Battery 3 comes first and comes twice: 1 has to be placed in front of it, and the repeat
    // must not add another entry.
    for (uint8_t id : {3, 1, 3}) {
        mavlink_battery_status_t status{};
        status.id = id;
        batteries.handleMessageForFactGroupCreation(&owner, encoded(status, mavlink_msg_battery_status_encode));
    }
    QCOMPARE(batteries.count(), 2);
    QCOMPARE(batteries.value<FactGroupWithId *>(0)->id()->rawValue().toUInt(), 1u);
    QCOMPARE(batteries.value<FactGroupWithId *>(1)->id()->rawValue().toUInt(), 3u);
    // Each battery is also registered with the vehicle under "battery" and its id, and that is the
    // same object as in the list, not a copy.
    QCOMPARE(owner.getFactGroup(QStringLiteral("battery1")), batteries.value<FactGroup *>(0));
    QCOMPARE(owner.getFactGroup(QStringLiteral("battery3")), batteries.value<FactGroup *>(1));
}

void TelemetryFactGroupsTest::batteryValues_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("timeRemaining");
    QTest::addColumn<double>("amps");
    QTest::addColumn<double>("watts");
    QTest::addColumn<QString>("timeText");

    // 1550 hundredths of an ampere are 15.5 A, and 12.3 V * 15.5 A = 190.65 W. 90061 s is 25 *
    // 3600 + 60 + 1, and the hours run past 24 without turning into days.
    QTest::newRow("15.5 A, 25 h") << 1550 << 90061 << 15.5 << 190.65 << QStringLiteral("25H:01M:01S");
    // An unknown current leaves the power unknown too, and a remaining time of 0 means "not
    // known", so dashes are shown.
    QTest::newRow("no current, no time") << -1 << 0 << qQNaN() << qQNaN() << QStringLiteral("––:––:––");
}

void TelemetryFactGroupsTest::batteryValues()
{
    QFETCH(int, current);
    QFETCH(int, timeRemaining);
    QFETCH(double, amps);
    QFETCH(double, watts);
    QFETCH(QString, timeText);

    BatteryFactGroup battery(0);
    mavlink_battery_status_t status{};
    // UINT16_MAX marks a cell that is not there. The three cells set below add up to 3 * 4.1 =
    // 12.3 V, and the extension cells left at 0 add nothing.
    std::fill(std::begin(status.voltages), std::end(status.voltages), UINT16_MAX);
    status.voltages[0] = status.voltages[1] = status.voltages[2] = 4100;
    status.current_battery = int16_t(current);
    status.time_remaining = timeRemaining;
    // INT16_MAX is the marker for an unknown temperature and must show as NaN.
    status.temperature = INT16_MAX;
    battery.handleMessage(nullptr, encoded(status, mavlink_msg_battery_status_encode));
    QVERIFY(std::fabs(battery.voltage()->rawValue().toDouble() - 12.3) < 1e-9);
    QVERIFY(std::isnan(battery.temperature()->rawValue().toDouble()));
    // NaN needs its own case, since a difference with NaN is never below the tolerance.
    const auto same = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || std::fabs(a - b) < 1e-9; };
    QVERIFY(same(battery.current()->rawValue().toDouble(), amps));
    QVERIFY(same(battery.instantPower()->rawValue().toDouble(), watts));
    QCOMPARE(battery.timeRemainingStr()->rawValue().toString(), timeText);

    // Another battery's status leaves this one alone.
    status.id = 1;
    // If this message were taken, the voltage would drop to 1.0 + 4.1 + 4.1 = 9.2 V.
    status.voltages[0] = 1000;
    battery.handleMessage(nullptr, encoded(status, mavlink_msg_battery_status_encode));
    QVERIFY(std::fabs(battery.voltage()->rawValue().toDouble() - 12.3) < 1e-9);
}

void TelemetryFactGroupsTest::batteryStatusFields_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("sent");
    QTest::addColumn<QString>("fact");
    QTest::addColumn<double>("shown");

    QTest::newRow("temperature in centi-degrees") << "temperature" << 2550 << "temperature" << 25.5;
    // An empty battery and an unknown one must stay distinguishable: 0 is shown as 0, -1 as NaN.
    QTest::newRow("empty") << "battery_remaining" << 0 << "percentRemaining" << 0.0;
    QTest::newRow("remaining unknown") << "battery_remaining" << -1 << "percentRemaining" << qQNaN();
    QTest::newRow("consumed unknown") << "current_consumed" << -1 << "mahConsumed" << qQNaN();
    // Three cells of 4.1 V, then two extension cells of 3.9 V.
    QTest::newRow("extension cells add up") << "voltages_ext" << 3900 << "voltage" << 20.1;
}

// BATTERY_STATUS fields with their units and their "unknown" markers.
void TelemetryFactGroupsTest::batteryStatusFields()
{
    QFETCH(QString, field);
    QFETCH(int, sent);
    QFETCH(QString, fact);
    QFETCH(double, shown);

    BatteryFactGroup battery(0);
    mavlink_battery_status_t status{};
    std::fill(std::begin(status.voltages), std::end(status.voltages), UINT16_MAX);
    status.voltages[0] = status.voltages[1] = status.voltages[2] = 4100;
    // Each run starts from this message and overwrites one field, so the result can be traced to
    // the field named in the row.
    status.temperature = INT16_MAX;
    status.battery_remaining = 64;
    status.current_consumed = 1200;
    if (field == QLatin1String("temperature")) {
        status.temperature = int16_t(sent);
    } else if (field == QLatin1String("battery_remaining")) {
        status.battery_remaining = int8_t(sent);
    } else if (field == QLatin1String("current_consumed")) {
        status.current_consumed = sent;
    } else {
        // Every field name without a branch of its own ends up here, so a row for another field
        // needs its own branch above.
        status.voltages_ext[0] = status.voltages_ext[1] = uint16_t(sent);
    }
    battery.handleMessage(nullptr, encoded(status, mavlink_msg_battery_status_encode));
    const double value = raw(&battery, qPrintable(fact));
    if (std::isnan(shown)) {
        QVERIFY(std::isnan(value));
    } else {
        // Prints the value on failure, which a bare comparison with a tolerance would not show.
        QVERIFY2(std::fabs(value - shown) < 1e-9, qPrintable(QString::number(value)));
    }
}

void TelemetryFactGroupsTest::escGroupsOfFour()
{
    Vehicle owner(MAV_AUTOPILOT_GENERIC, MAV_TYPE_GENERIC);
    EscStatusFactGroupListModel escs;
    mavlink_esc_status_t status{};
    // The index is the number of the first ESC in the message, so its four entries describe ESCs 4
    // to 7 and entry 1 is ESC 5.
    status.index = 4;
    status.rpm[1] = 1234;
    status.current[1] = 2.5f;
    const mavlink_message_t message = encoded(status, mavlink_msg_esc_status_encode);
    escs.handleMessageForFactGroupCreation(&owner, message);
    // One message creates entries for its whole group of four, including those whose values are
    // zero.
    QCOMPARE(escs.count(), 4);
    for (int i = 0; i < escs.count(); ++i) {
        auto *esc = escs.value<EscStatusFactGroup *>(i);
        QCOMPARE(esc->id()->rawValue().toInt(), 4 + i);
        // Each entry gets the full message and has to pick its own values out of it by its id.
        esc->handleMessage(nullptr, message);
    }
    QCOMPARE(owner.getFactGroup(QStringLiteral("escStatus5")), escs.value<FactGroup *>(1));
    auto *esc5 = escs.value<EscStatusFactGroup *>(1);
    QCOMPARE(esc5->rpm()->rawValue().toInt(), 1234);
    QCOMPARE(esc5->current()->rawValue().toDouble(), 2.5);
    // The neighbour stays at 0, so the value in entry 1 did not spill over to ESC 4.
    QCOMPARE(escs.value<EscStatusFactGroup *>(0)->rpm()->rawValue().toInt(), 0);

    // ESC 0, outside the message's group of four, takes nothing.
    EscStatusFactGroup esc0(0);
    esc0.handleMessage(nullptr, message);
    QVERIFY(!esc0.telemetryAvailable());
}

void TelemetryFactGroupsTest::wind_data()
{
    QTest::addColumn<QByteArray>("kind");
    // What these two columns mean depends on the kind: direction and speed for WIND, the x and y
    // parts for WIND_COV, and the raw heading and speed bytes for HIGH_LATENCY2.
    QTest::addColumn<float>("a");
    QTest::addColumn<float>("b");
    QTest::addColumn<double>("direction");
    QTest::addColumn<double>("speed");

    // Directions are brought into 0 to 360, so -90 shows as 270.
    QTest::newRow("WIND -90") << QByteArray("wind") << -90.0f << 4.0f << 270.0 << 4.0;
    // The length of (0, -3) is 3, and its angle atan2(-3, 0) is -90 degrees, shown as 270.
    QTest::newRow("WIND_COV (0, -3)") << QByteArray("cov") << 0.0f << -3.0f << 270.0 << 3.0;
    // The heading comes in steps of 2 degrees and the speed in fifths of a metre per second: 45 *
    // 2 = 90 and 26 / 5 = 5.2.
    QTest::newRow("HIGH_LATENCY2 45, 26") << QByteArray("hl2") << 45.0f << 26.0f << 90.0 << 5.2;
}

void TelemetryFactGroupsTest::wind()
{
    QFETCH(QByteArray, kind);
    QFETCH(float, a);
    QFETCH(float, b);
    QFETCH(double, direction);
    QFETCH(double, speed);

    VehicleWindFactGroup group;
    if (kind == "wind") {
        mavlink_wind_t wind{};
        wind.direction = a;
        wind.speed = b;
        group.handleMessage(nullptr, encoded(wind, mavlink_msg_wind_encode));
    } else if (kind == "cov") {
        mavlink_wind_cov_t wind{};
        wind.wind_x = a;
        wind.wind_y = b;
        group.handleMessage(nullptr, encoded(wind, mavlink_msg_wind_cov_encode));
    } else {
        mavlink_high_latency2_t highLatency{};
        highLatency.wind_heading = uint8_t(a);
        highLatency.windspeed = uint8_t(b);
        group.handleMessage(nullptr, encoded(highLatency, mavlink_msg_high_latency2_encode));
        // This message has no vertical wind, which must read as unknown and not as 0.
        QVERIFY(std::isnan(raw(&group, "verticalSpeed")));
    }
    QCOMPARE(raw(&group, "direction"), direction);
    // The speed passes through float on its way, so it is compared with a tolerance.
    QVERIFY(std::fabs(raw(&group, "speed") - speed) < 1e-6);
    QVERIFY(group.telemetryAvailable());
}

void TelemetryFactGroupsTest::radioStatus_data()
{
    QTest::addColumn<int>("sysid");
    QTest::addColumn<int>("compid");
    QTest::addColumn<int>("rssi");
    QTest::addColumn<int>("dbm");

    // System id 51 with component id 68 identifies a SiK radio, whose scale is converted as 200 /
    // 1.9 - 127 = -21.7, rounded to -22.
    QTest::newRow("SiK 200") << 51 << 68 << 200 << -22;
    // The formula would give -127 for 0 and about 7 for 255; the results are limited to the range
    // -120 to 0.
    QTest::newRow("SiK 0") << 51 << 68 << 0 << -120;
    QTest::newRow("SiK 255") << 51 << 68 << 255 << 0;
    // From another sender the byte is read as a signed number, so 200 is 200 - 256 = -56.
    QTest::newRow("other sender 200") << 1 << 1 << 200 << -56;
}

void TelemetryFactGroupsTest::radioStatus()
{
    QFETCH(int, sysid);
    QFETCH(int, compid);
    QFETCH(int, rssi);
    QFETCH(int, dbm);

    RadioStatusFactGroup group;
    mavlink_radio_status_t status{};
    status.rssi = uint8_t(rssi);
    status.remrssi = uint8_t(rssi);
    status.noise = 200;
    group.handleMessage(nullptr, encoded(status, mavlink_msg_radio_status_encode, uint8_t(sysid), uint8_t(compid)));
    QCOMPARE(group.lrssi()->rawValue().toInt(), dbm);
    QCOMPARE(group.rrssi()->rawValue().toInt(), dbm);
    // The noise is read as a signed byte in every row, SiK radio or not, so 200 is -56 throughout.
    QCOMPARE(group.lNoise()->rawValue().toInt(), -56);
}

void TelemetryFactGroupsTest::generatorFlags()
{
    VehicleGeneratorFactGroup group;
    // Before the first message the list is empty, not filled with zeros.
    QVERIFY(group.flagsListGenerator().isEmpty());
    QSignalSpy changed(&group, &VehicleGeneratorFactGroup::flagsListGeneratorChanged);
    mavlink_generator_status_t status{};
    // 0x5 has bits 0 and 2 set. The list has one entry per bit, lowest first, so it starts 1, 0, 1
    // and goes on with zeros up to 23 entries.
    status.status = 0x5;
    status.generator_speed = UINT16_MAX;
    status.runtime = UINT32_MAX;
    group.handleMessage(nullptr, encoded(status, mavlink_msg_generator_status_encode));
    QVariantList expected{1, 0, 1};
    while (expected.size() < 23) {
        expected.append(0);
    }
    QCOMPARE(group.flagsListGenerator(), expected);
    QCOMPARE(changed.count(), 1);
    // The not-provided markers are not shown as values; the integer facts hold NaN as 0.
    QCOMPARE(raw(&group, "genSpeed"), 0.0);
    QCOMPARE(raw(&group, "runtime"), 0.0);

    group.handleMessage(nullptr, encoded(status, mavlink_msg_generator_status_encode));
    // The same flags again must not send the signal a second time, so the count stays at 1.
    QCOMPARE(changed.count(), 1);
}

void TelemetryFactGroupsTest::ekfFlags()
{
    VehicleEKFStatusFactGroup group;
    mavlink_ekf_status_report_t report{};
    // The highest of the 16 flag bits, and the one that belongs to gpsGlitching.
    report.flags = 0x8000;
    group.handleMessage(nullptr, encoded(report, mavlink_msg_ekf_status_report_encode));
    // Walks through the group's own list of names, so a bool fact added later is checked too: each
    // must be false except gpsGlitching. Facts of other types are passed over, since they do not
    // come from the flags.
    for (const QString &name : group.factNames()) {
        Fact *fact = group.getFact(name);
        if (fact->type() == FactMetaData::valueTypeBool) {
            QCOMPARE(fact->rawValue().toBool(), name == QStringLiteral("gpsGlitching"));
        }
    }
}

OBK_REGISTER_TEST(TelemetryFactGroupsTest);
#include "TelemetryFactGroupsTest.moc"
