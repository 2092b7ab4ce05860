/*
 * Turns position, high-latency, servo, camera, orbit and obstacle messages into the vehicle's
 * state, Facts and signals, writing many of the vehicle's own fields directly. Several sources can
 * report the same thing, so flags remember which better source has been seen and silence the
 * weaker one: global position over raw GPS, image captures over camera feedback. Both high-latency
 * messages are first brought to one report in common units and then applied by the same code. The
 * orbit has no end message here; a timer that each status restarts decides when it is over.
 */
#include "VehiclePositionHandler.h"

#include "FactSystem/Fact.h"
#include "FirmwarePlugin/FirmwarePlugin.h"
#include "QmlControls/OBKMapCircle.h"
#include "QmlControls/OBKQGeoCoordinate.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "MissionManager/MissionManager.h"
#include "Vehicle/VehicleObjectAvoidance.h"
#include "Vehicle.h"

#include "MAVLinkLib.h"

#include <QtCore/QtMath>

#include <cmath>

OBK_LOGGING_CATEGORY(VehiclePositionHandlerLog, "Vehicle.VehiclePositionHandler")

namespace {

// MAVLink sends latitude and longitude as integers in units of 1e-7 degree: 473977420 is
// 47.397742.
constexpr double degE7 = 1e7;
constexpr uint16_t servoNoValue = UINT16_MAX;
constexpr uint8_t ardupilotArmedBit = MAV_MODE_FLAG_SAFETY_ARMED;

// High-latency failure bits and the sensor bits they stand for.
constexpr struct {
    uint16_t failure;
    uint32_t sensor;
} failureToSensor[] = {
    {HL_FAILURE_FLAG_GPS, MAV_SYS_STATUS_SENSOR_GPS},
    {HL_FAILURE_FLAG_DIFFERENTIAL_PRESSURE, MAV_SYS_STATUS_SENSOR_DIFFERENTIAL_PRESSURE},
    {HL_FAILURE_FLAG_ABSOLUTE_PRESSURE, MAV_SYS_STATUS_SENSOR_ABSOLUTE_PRESSURE},
    {HL_FAILURE_FLAG_3D_ACCEL, MAV_SYS_STATUS_SENSOR_3D_ACCEL},
    {HL_FAILURE_FLAG_3D_GYRO, MAV_SYS_STATUS_SENSOR_3D_GYRO},
    {HL_FAILURE_FLAG_3D_MAG, MAV_SYS_STATUS_SENSOR_3D_MAG},
};

// Both NaN count as equal, one NaN as unequal.
bool sameRadius(double a, double b)
{
    // NaN never compares equal, so without this case a repeated NaN radius would look like a
    // change on each message.
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b);
    }
    // The tolerance is relative to the smaller value, so 0 matches nothing but 0.
    return qFuzzyCompare(a, b);
}

} // namespace

VehiclePositionHandler::VehiclePositionHandler(Vehicle *vehicle)
    : QObject(vehicle)
    , _vehicle(vehicle)
    , _orbitMapCircle(new OBKMapCircle(this))
{
    _orbitTelemetryTimer.setSingleShot(false);
    _orbitTelemetryTimer.setInterval(defaultOrbitTelemetryMsecs);
    (void) connect(&_orbitTelemetryTimer, &OBKTimer::timeout, this, &VehiclePositionHandler::_orbitTelemetryTimeout);

    // A new or uploaded mission starts a new set of photos.
    if (MissionManager *missions = vehicle->missionManager()) {
        (void) connect(missions, &MissionManager::newMissionItemsAvailable, this,
                       &VehiclePositionHandler::resetCameraTriggerPoints);
        (void) connect(missions, &MissionManager::sendComplete, this,
                       &VehiclePositionHandler::resetCameraTriggerPoints);
    }
}

// Other components can share the vehicle's system id and send the same messages; their positions
// must not move the vehicle.
bool VehiclePositionHandler::_fromDefaultComponent(const mavlink_message_t &message) const
{
    return message.compid == _vehicle->_defaultComponentId;
}

void VehiclePositionHandler::_setCoordinate(double latitude, double longitude, double altitude)
{
    const QGeoCoordinate coordinate(latitude, longitude, altitude);
    // Repeated reports of the same place do not signal again.
    if (coordinate != _vehicle->_coordinate) {
        _vehicle->_coordinate = coordinate;
        emit _vehicle->coordinateChanged(coordinate);
    }
}

void VehiclePositionHandler::handleGpsRawInt(const mavlink_message_t &message)
{
    if (!_fromDefaultComponent(message)) {
        return;
    }
    mavlink_gps_raw_int_t gps;
    mavlink_msg_gps_raw_int_decode(&message, &gps);
    // Set before the fix is checked: it records that the message arrives at all, not that it holds
    // a usable position.
    _gpsRawIntSeen = true;
    // GLOBAL_POSITION_INT is the better source; GPS_RAW_INT stands in only until it comes.
    if (gps.fix_type < GPS_FIX_TYPE_3D_FIX || _globalPositionIntSeen) {
        return;
    }
    // GPS altitude arrives in millimetres, so 488000 becomes 488 m.
    _setCoordinate(gps.lat / degE7, gps.lon / degE7, gps.alt / 1000.0);
    // Once ALTITUDE messages have been seen, the altitude Facts are left to them; the coordinate
    // above still gets its altitude.
    if (!_vehicle->altitudeMessageSeen()) {
        _vehicle->altitudeAMSL()->setRawValue(gps.alt / 1000.0);
    }
}

void VehiclePositionHandler::handleGlobalPositionInt(const mavlink_message_t &message)
{
    if (!_fromDefaultComponent(message)) {
        return;
    }
    mavlink_global_position_int_t position;
    mavlink_msg_global_position_int_decode(&message, &position);
    // Comes before the position test, so altitudes are shown even while the autopilot does not
    // know where it is.
    if (!_vehicle->altitudeMessageSeen()) {
        _vehicle->altitudeRelative()->setRawValue(position.relative_alt / 1000.0);
        _vehicle->altitudeAMSL()->setRawValue(position.alt / 1000.0);
    }
    // 0, 0 is what an autopilot sends before it knows where it is.
    if (position.lat == 0 && position.lon == 0) {
        return;
    }
    // Set only for a real position. If a 0, 0 message set it, GPS_RAW_INT would be shut out while
    // nothing better had come.
    _globalPositionIntSeen = true;
    _setCoordinate(position.lat / degE7, position.lon / degE7, position.alt / 1000.0);
}

void VehiclePositionHandler::handleHighLatency(const mavlink_message_t &message)
{
    mavlink_high_latency_t highLatency;
    mavlink_msg_high_latency_decode(&message, &highLatency);

    HighLatencyReport report;
    // Just the custom-mode flag is given, so the mode name is looked up from the custom mode. The
    // armed field keeps the report's default, as this handler does not fill it.
    report.baseMode = MAV_MODE_FLAG_CUSTOM_MODE_ENABLED;
    // The plug-ins read the low 16 bits.
    report.customMode = _vehicle->_firmwarePlugin->customModeFromHighLatency(uint16_t(highLatency.custom_mode));
    report.latitude = highLatency.latitude / degE7;
    report.longitude = highLatency.longitude / degE7;
    report.altitudeAMSL = highLatency.altitude_amsl;
    report.airSpeed = highLatency.airspeed;
    report.groundSpeed = highLatency.groundspeed;
    report.climbRate = highLatency.climb_rate;
    // The heading comes in hundredths of a degree: 9000 is 90.
    report.heading = highLatency.heading / 100.0;
    _applyHighLatency(report);
}

void VehiclePositionHandler::handleHighLatency2(const mavlink_message_t &message)
{
    mavlink_high_latency2_t highLatency;
    mavlink_msg_high_latency2_decode(&message, &highLatency);

    const bool ardupilot = highLatency.autopilot == MAV_AUTOPILOT_ARDUPILOTMEGA;
    // ArduPilot puts its base mode in custom0.
    const uint8_t custom0 = uint8_t(highLatency.custom0);
    HighLatencyReport report;
    report.baseMode = ardupilot ? custom0 : uint8_t(MAV_MODE_FLAG_CUSTOM_MODE_ENABLED);
    report.customMode = _vehicle->_firmwarePlugin->customModeFromHighLatency(highLatency.custom_mode);
    // The cast to unsigned above keeps the bit pattern: a custom0 of -127 is 129, which is 128 +
    // 1, so the armed bit is set. Autopilots other than ArduPilot are taken as armed whenever this
    // message comes.
    report.armed = !ardupilot || (custom0 & ardupilotArmedBit);
    report.latitude = highLatency.latitude / degE7;
    report.longitude = highLatency.longitude / degE7;
    report.altitudeAMSL = highLatency.altitude;
    // The fields are scaled to fit one byte: an airspeed of 75 is 15 m/s, a climb rate of 12 is
    // 1.2 m/s and a heading of 45 is 90 degrees. Dividing by a floating-point number keeps the
    // fractions.
    report.airSpeed = highLatency.airspeed / 5.0;
    report.groundSpeed = highLatency.groundspeed / 5.0;
    report.climbRate = highLatency.climb_rate / 10.0;
    report.heading = highLatency.heading * 2.0;
    _applyHighLatency(report);

    uint32_t sensors = 0;
    // Builds the set from nothing on each message, so a flag that has cleared drops out. Failure
    // flags without a row in the table add no bit.
    for (const auto &bits : failureToSensor) {
        if (highLatency.failure_flags & bits.failure) {
            sensors |= bits.sensor;
        }
    }
    // The health set is left as it is; SYS_STATUS owns it and the signals.
    if (sensors != _vehicle->_sensorsEnabledBits) {
        _vehicle->_sensorsEnabledBits = sensors;
        _vehicle->_sensorsPresentBits = sensors;
        _vehicle->_sensorsUnhealthyBits = 0;
    }
}

void VehiclePositionHandler::_applyHighLatency(const HighLatencyReport &report)
{
    Vehicle *v = _vehicle;
    const FirmwarePlugin *plugin = v->_firmwarePlugin;
    // While both mode numbers are still zero no mode has been reported, so the previous name is
    // empty and the first named mode counts as a change. The old name must be read before the
    // fields below are overwritten.
    const QString previous = (v->_baseMode == 0 && v->_customMode == 0) ? QString()
                                                                          : plugin->flightMode(v->_baseMode, v->_customMode);
    v->_baseMode = report.baseMode;
    v->_customMode = report.customMode;
    const QString current = plugin->flightMode(v->_baseMode, v->_customMode);
    // Names are compared, not numbers: two mode numbers with the same name raise no signal.
    if (current != previous) {
        v->_flightMode = current;
        emit v->flightModeChanged(current);
    }

    // Written directly: the listeners of armedChanged run, the arming bookkeeping does not.
    if (report.armed != v->_armed) {
        v->_armed = report.armed;
        emit v->armedChanged(report.armed);
    }

    // Unlike _setCoordinate(), this signals on each report, even when the vehicle has not moved.
    v->_coordinate = QGeoCoordinate(report.latitude, report.longitude, report.altitudeAMSL);
    emit v->coordinateChanged(v->_coordinate);

    v->airSpeed()->setRawValue(report.airSpeed);
    v->groundSpeed()->setRawValue(report.groundSpeed);
    v->climbRate()->setRawValue(report.climbRate);
    v->heading()->setRawValue(report.heading);
    // The report has no relative altitude; NaN keeps an older value from passing for a current
    // one.
    v->altitudeRelative()->setRawValue(qQNaN());
    v->altitudeAMSL()->setRawValue(report.altitudeAMSL);
}

void VehiclePositionHandler::handleServoOutputRaw(const mavlink_message_t &message)
{
    mavlink_servo_output_raw_t servos;
    mavlink_msg_servo_output_raw_decode(&message, &servos);
    // Gathers the separate message fields so that one loop can treat them alike. Outputs 9 to 16
    // are MAVLink 2 extension fields, which decode as 0 when the sender leaves them out, so they
    // then read 0 and not -1.
    const uint16_t values[servoOutputCount] = {
        servos.servo1_raw,  servos.servo2_raw,  servos.servo3_raw,  servos.servo4_raw,
        servos.servo5_raw,  servos.servo6_raw,  servos.servo7_raw,  servos.servo8_raw,
        servos.servo9_raw,  servos.servo10_raw, servos.servo11_raw, servos.servo12_raw,
        servos.servo13_raw, servos.servo14_raw, servos.servo15_raw, servos.servo16_raw,
    };
    for (int i = 0; i < servoOutputCount; ++i) {
        // -1 stands for an output without a value; no real reading can be negative, as the raw
        // type is unsigned.
        _servoOutputs[i] = values[i] == servoNoValue ? -1 : int(values[i]);
    }
    emit _vehicle->servoOutputsChanged(_servoOutputs);
}

void VehiclePositionHandler::_appendCameraTriggerPoint(double latitude, double longitude, double altitude)
{
    // The vehicle is the parent, so points still in the list are freed with it;
    // resetCameraTriggerPoints() deletes them earlier.
    _vehicle->_cameraTriggerPoints->append(new OBKQGeoCoordinate(QGeoCoordinate(latitude, longitude, altitude), _vehicle));
}

void VehiclePositionHandler::handleCameraFeedback(const mavlink_message_t &message)
{
    // Once captures are reported they are the better record of where photos were taken.
    if (_cameraImageCapturedSeen) {
        return;
    }
    mavlink_camera_feedback_t feedback;
    mavlink_msg_camera_feedback_decode(&message, &feedback);
    // Feedback altitude is already in metres, while the capture message below gives millimetres.
    const QGeoCoordinate coordinate(feedback.lat / degE7, feedback.lng / degE7, feedback.alt_msl);
    qCDebug(VehiclePositionHandlerLog) << "_handleCameraFeedback coord:index" << coordinate << feedback.img_idx;
    _appendCameraTriggerPoint(coordinate.latitude(), coordinate.longitude(), coordinate.altitude());
}

void VehiclePositionHandler::handleCameraImageCaptured(const mavlink_message_t &message)
{
    // The first capture after feedback points would repeat the photo the feedback already placed.
    if (!_cameraImageCapturedSeen) {
        // From here on feedback is ignored. Say photos 1 and 2 were placed by feedback: the
        // capture of photo 2 only sets this flag and returns, and photo 3 is placed from its own
        // capture. With an empty list the first capture is placed like the others.
        _cameraImageCapturedSeen = true;
        if (_vehicle->_cameraTriggerPoints->count() > 0) {
            return;
        }
    }
    mavlink_camera_image_captured_t captured;
    mavlink_msg_camera_image_captured_decode(&message, &captured);
    const QGeoCoordinate coordinate(captured.lat / degE7, captured.lon / degE7, captured.alt / 1000.0);
    qCDebug(VehiclePositionHandlerLog) << "_handleCameraFeedback coord:index" << coordinate << captured.image_index
                                       << captured.capture_result;
    // 1 means the photo was taken. A failed capture adds no point but has still set the flag
    // above.
    if (captured.capture_result == 1) {
        _appendCameraTriggerPoint(coordinate.latitude(), coordinate.longitude(), coordinate.altitude());
    }
}

void VehiclePositionHandler::resetCameraTriggerPoints()
{
    // Feedback may place points again until the next capture arrives, so a camera that sends
    // nothing else keeps working after a new mission.
    _cameraImageCapturedSeen = false;
    _vehicle->_cameraTriggerPoints->clearAndDeleteContents();
}

void VehiclePositionHandler::handleOrbitExecutionStatus(const mavlink_message_t &message)
{
    mavlink_orbit_execution_status_t status;
    mavlink_msg_orbit_execution_status_decode(&message, &status);

    // The sign of the radius is the direction.
    const double radius = std::fabs(double(status.radius));
    Fact *radiusFact = _orbitMapCircle->radius();
    // Status messages repeat, so the Fact is written only when the radius has really changed.
    if (!sameRadius(radiusFact->rawValue().toDouble(), radius)) {
        radiusFact->setRawValue(radius);
    }
    _orbitMapCircle->setClockwiseRotation(status.radius > 0);
    _orbitMapCircle->setCenter(QGeoCoordinate(status.x / degE7, status.y / degE7));

    // The signal goes out on the first status of an orbit, not on each one, after the circle has
    // been filled in, so listeners find it ready.
    if (!_vehicle->_orbitActive) {
        _vehicle->_orbitActive = true;
        _orbitMapCircle->setShowRotation(true);
        emit _vehicle->orbitActiveChanged(true);
    }
    // Restarts the countdown on each status, so the orbit ends only after a full interval without
    // one.
    _orbitTelemetryTimer.start();
}

void VehiclePositionHandler::_orbitTelemetryTimeout()
{
    // The circle stays as last reported; only the orbit reads as over.
    _vehicle->_orbitActive = false;
    emit _vehicle->orbitActiveChanged(false);
}

void VehiclePositionHandler::handleObstacleDistance(const mavlink_message_t &message)
{
    mavlink_obstacle_distance_t obstacle;
    mavlink_msg_obstacle_distance_decode(&message, &obstacle);
    // The sectors turn with the vehicle's setpoint yaw.
    const FactGroup *setpoint = _vehicle->setpointFactGroup();
    const QString yawName = QStringLiteral("yaw");
    // Without a yaw setpoint the sectors are laid out as if the vehicle pointed at 0 degrees.
    const double yaw = setpoint && setpoint->factExists(yawName) ? setpoint->getFact(yawName)->rawValue().toDouble() : 0.0;
    _vehicle->objectAvoidance()->handleObstacleDistance(obstacle, yaw);
}
