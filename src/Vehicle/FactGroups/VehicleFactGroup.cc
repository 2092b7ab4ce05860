/*
 * Turns MAVLink telemetry into Fact values for attitude, speeds, altitudes, throttle, IMU
 * temperature and range. handleMessage switches on the message id and passes the message to one
 * decoder, which writes its Facts and then calls _setTelemetryAvailable. Some state carries over
 * between messages: the first VFR_HUD altitude becomes the zero of the tuning altitude,
 * NAV_CONTROLLER_OUTPUT turns its errors into setpoints with the values VFR_HUD left behind, and
 * an accepted ATTITUDE_QUATERNION silences ATTITUDE. RC signal strength comes in separately,
 * through updateRcRssi.
 */
#include "VehicleFactGroup.h"

#include "MAVLinkLib.h"
#include "Utilities/Geo/OBKGeo.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QtMath>

#include <cmath>

namespace {
// The float factor keeps the body rates in float arithmetic; the double one is for the angles,
// which are converted in double.
constexpr float kRadToDegF = 57.29578f;
constexpr double kRadToDeg = 57.29577951308232;
constexpr float kHalfPi = 1.5707964f;

// NaN is how a sender marks a missing reading; it becomes 0 here, so the Facts fed through this
// never hold NaN.
double zeroIfNaN(float value)
{
    return std::isnan(value) ? 0.0 : double(value);
}

// The scalar part comes first. The brace initialisers below rely on this order.
struct Quaternion {
    float w, x, y, z;
};

// Hamilton product. It is not commutative: a * b turns by b first and then by a, so swapping the
// arguments gives a different rotation.
Quaternion multiply(const Quaternion &a, const Quaternion &b)
{
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

// r v r⁻¹ for a unit quaternion r.
void rotate(const Quaternion &r, float v[3])
{
    // The vector enters as a quaternion with w = 0. Negating x, y and z gives the conjugate, which
    // equals the inverse only at unit length; any other length would also scale the vector by its
    // square.
    const Quaternion p = multiply(multiply(r, {0, v[0], v[1], v[2]}), {r.w, -r.x, -r.y, -r.z});
    v[0] = p.x;
    v[1] = p.y;
    v[2] = p.z;
}
} // namespace

VehicleFactGroup::VehicleFactGroup(QObject *parent)
    : FactGroup(100, QStringLiteral(":/json/Vehicle/VehicleFact.json"), parent)
    , _altitudeTuningOffset(qQNaN())
{
    // A Fact left out of this list still has its accessor but is not registered with the group, so
    // a new member has to be added here too.
    for (Fact *fact : {&_rollFact, &_pitchFact, &_headingFact, &_rollRateFact, &_pitchRateFact, &_yawRateFact,
                       &_groundSpeedFact, &_airSpeedFact, &_airSpeedSetpointFact, &_climbRateFact,
                       &_altitudeRelativeFact, &_altitudeAMSLFact, &_altitudeAboveTerrFact, &_altitudeTuningFact,
                       &_altitudeTuningSetpointFact, &_xTrackErrorFact, &_rangeFinderDistFact, &_flightDistanceFact,
                       &_flightTimeFact, &_distanceToHomeFact, &_timeToHomeFact, &_missionItemIndexFact,
                       &_headingToNextWPFact, &_distanceToNextWPFact, &_headingToHomeFact, &_headingFromHomeFact,
                       &_headingFromGCSFact, &_distanceToGCSFact, &_hobbsFact, &_throttlePctFact, &_imuTempFact,
                       &_rcRSSIFact}) {
        _addFact(fact, fact->name());
    }
    // Dashes are shown until a real reading is written; none of the handlers below writes this
    // Fact.
    _hobbsFact.setRawValue(QStringLiteral("––––:––:––"));
    // 255 lies outside 0 to 100 and means no signal, as in updateRcRssi.
    _rcRSSIFact.setRawValue(255);
}

void VehicleFactGroup::handleMessage(Vehicle *vehicle, const mavlink_message_t &message)
{
    switch (message.msgid) {
    case MAVLINK_MSG_ID_RAW_IMU:
        _handleRawImu(message);
        break;
    case MAVLINK_MSG_ID_ATTITUDE:
        _handleAttitude(vehicle, message);
        break;
    case MAVLINK_MSG_ID_ATTITUDE_QUATERNION:
        _handleAttitudeQuaternion(vehicle, message);
        break;
    case MAVLINK_MSG_ID_NAV_CONTROLLER_OUTPUT:
        _handleNavControllerOutput(message);
        break;
    case MAVLINK_MSG_ID_VFR_HUD:
        _handleVfrHud(message);
        break;
    case MAVLINK_MSG_ID_ALTITUDE:
        _handleAltitude(message);
        break;
    case MAVLINK_MSG_ID_RANGEFINDER:
        _handleRangefinder(message);
        break;
    default:
        break;
    }
}

void VehicleFactGroup::_handleRawImu(const mavlink_message_t &message)
{
    mavlink_raw_imu_t imu;
    mavlink_msg_raw_imu_decode(&message, &imu);
    // Hundredths of a degree become whole degrees, with the fraction cut off toward zero: 2575
    // gives 25.75 and is stored as 25.
    _imuTempFact.setRawValue(int16_t(imu.temperature * 0.01));
    _setTelemetryAvailable();
}

void VehicleFactGroup::_handleAttitude(Vehicle *vehicle, const mavlink_message_t &message)
{
    // Gimbals and companions of the same system send their own attitude; only the autopilot's counts.
    if (_receivingAttitudeQuaternion || message.sysid != vehicle->id()
        || message.compid != vehicle->heartbeatComponentId()) {
        // Once quaternions are being received ATTITUDE is dropped, so that two sources do not
        // write the same Facts in turn.
        return;
    }
    mavlink_attitude_t attitude;
    mavlink_msg_attitude_decode(&message, &attitude);
    _setAttitude(attitude.roll, attitude.pitch, attitude.yaw);
    _setTelemetryAvailable();
}

void VehicleFactGroup::_handleAttitudeQuaternion(Vehicle *vehicle, const mavlink_message_t &message)
{
    if (message.sysid != vehicle->id() || message.compid != vehicle->heartbeatComponentId()) {
        return;
    }
    // Set after the sender check, so a quaternion from a gimbal cannot switch off the autopilot's
    // ATTITUDE.
    _receivingAttitudeQuaternion = true;

    mavlink_attitude_quaternion_t attitude;
    mavlink_msg_attitude_quaternion_decode(&message, &attitude);
    Quaternion q{attitude.q1, attitude.q2, attitude.q3, attitude.q4};
    float rates[3] = {attitude.rollspeed, attitude.pitchspeed, attitude.yawspeed};
    const Quaternion offset{attitude.repr_offset_q[0], attitude.repr_offset_q[1], attitude.repr_offset_q[2],
                            attitude.repr_offset_q[3]};
    // An all-zero offset means the sender gave none.
    const float offsetLength = std::sqrt(offset.w * offset.w + offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
    // A usable rotation has a length near 1 and the absent one has 0, so 0.5 separates them.
    // Multiplying by the all-zero offset would wipe out q.
    if (offsetLength >= 0.5f) {
        // Attitude and rates are both turned by the offset, so that they keep describing the same
        // frame.
        q = multiply(q, offset);
        rotate(offset, rates);
    }
    const Euler euler = quaternionToEuler(q.w, q.x, q.y, q.z);
    _setAttitude(euler.roll, euler.pitch, euler.yaw);
    // Radians per second become degrees per second: 0.1 gives about 5.73.
    _rollRateFact.setRawValue(rates[0] * kRadToDegF);
    _pitchRateFact.setRawValue(rates[1] * kRadToDegF);
    _yawRateFact.setRawValue(rates[2] * kRadToDegF);
    _setTelemetryAvailable();
}

void VehicleFactGroup::_handleNavControllerOutput(const mavlink_message_t &message)
{
    mavlink_nav_controller_output_t output;
    mavlink_msg_nav_controller_output_decode(&message, &output);
    // The message carries errors, not setpoints, so the setpoint is the last known value minus the
    // error: a tuning altitude of 3.5 with an error of 0.5 gives 3.0. The air speed setpoint below
    // is derived in the same way.
    _altitudeTuningSetpointFact.setRawValue(_altitudeTuningFact.rawValue().toDouble() - output.alt_error);
    _xTrackErrorFact.setRawValue(output.xtrack_error);
    _airSpeedSetpointFact.setRawValue(_airSpeedFact.rawValue().toDouble() - output.aspd_error);
    _distanceToNextWPFact.setRawValue(output.wp_dist);
    _setTelemetryAvailable();
}

void VehicleFactGroup::_handleVfrHud(const mavlink_message_t &message)
{
    mavlink_vfr_hud_t hud;
    mavlink_msg_vfr_hud_decode(&message, &hud);
    _airSpeedFact.setRawValue(zeroIfNaN(hud.airspeed));
    _groundSpeedFact.setRawValue(zeroIfNaN(hud.groundspeed));
    _climbRateFact.setRawValue(zeroIfNaN(hud.climb));
    _throttlePctFact.setRawValue(hud.throttle);
    // NaN marks that no sample has come yet. The first altitude becomes the zero point: after 100
    // first, a later 103.5 is stored as 3.5.
    if (std::isnan(_altitudeTuningOffset)) {
        _altitudeTuningOffset = hud.alt;
    }
    _altitudeTuningFact.setRawValue(hud.alt - _altitudeTuningOffset);
    const double distanceToHome = _distanceToHomeFact.rawValue().toDouble();
    // The raw field is tested because the ground speed Fact already has NaN replaced by 0. If
    // either input is NaN, the last time to home stays.
    if (!std::isnan(hud.groundspeed) && !std::isnan(distanceToHome)) {
        _timeToHomeFact.setRawValue(distanceToHome / hud.groundspeed);
    }
    _setTelemetryAvailable();
}

void VehicleFactGroup::_handleAltitude(const mavlink_message_t &message)
{
    mavlink_altitude_t altitude;
    mavlink_msg_altitude_decode(&message, &altitude);
    // Lets altitudeMessageSeen tell other code that this message now supplies the altitudes.
    _altitudeMessageAvailable = true;
    _altitudeRelativeFact.setRawValue(altitude.altitude_relative);
    _altitudeAMSLFact.setRawValue(altitude.altitude_amsl);
    _setTelemetryAvailable();
}

void VehicleFactGroup::_handleRangefinder(const mavlink_message_t &message)
{
    mavlink_rangefinder_t rangefinder;
    mavlink_msg_rangefinder_decode(&message, &rangefinder);
    _rangeFinderDistFact.setRawValue(zeroIfNaN(rangefinder.distance));
    _setTelemetryAvailable();
}

VehicleFactGroup::Euler VehicleFactGroup::quaternionToEuler(float w, float x, float y, float z)
{
    // Entries of the rotation matrix, named by row and column. For a yaw of 90° w and z are about
    // 0.7071, so d10 is 1 and d00 is 0, and atan2(1, 0) gives π/2.
    const float d00 = w * w + x * x - y * y - z * z;
    const float d01 = 2 * (x * y - w * z);
    const float d02 = 2 * (x * z + w * y);
    const float d10 = 2 * (x * y + w * z);
    const float d11 = w * w - x * x + y * y - z * z;
    const float d12 = 2 * (y * z - w * x);
    const float d20 = 2 * (x * z - w * y);
    const float d21 = 2 * (y * z + w * x);
    const float d22 = w * w - x * x - y * y + z * z;

    Euler euler{};
    euler.pitch = std::asin(-d20);
    // At ±90° pitch roll and yaw are one rotation; all of it is given to yaw.
    if (std::fabs(euler.pitch - kHalfPi) < 0.001f || std::fabs(euler.pitch + kHalfPi) < 0.001f) {
        euler.roll = 0;
        euler.yaw = std::atan2(d12 - d01, d02 + d11);
    } else {
        euler.roll = std::atan2(d21, d22);
        euler.yaw = std::atan2(d10, d00);
    }
    return euler;
}

void VehicleFactGroup::_setAttitude(double roll, double pitch, double yaw)
{
    _rollFact.setRawValue(wrapAngleRadians(roll) * kRadToDeg);
    _pitchFact.setRawValue(wrapAngleRadians(pitch) * kRadToDeg);
    double heading = wrapAngleRadians(yaw) * kRadToDeg;
    // Moves the western half into compass range: a yaw of -90° becomes 270.
    if (heading < 0) {
        heading += 360;
    }
    // Truncated, not rounded: 359.8 is stored as 359, where rounding would show 360.
    _headingFact.setRawValue(std::trunc(heading));
}

void VehicleFactGroup::updateRcRssi(uint8_t rssi)
{
    // Only the shown value changes on signal loss. The running average is kept, so the first good
    // sample afterwards is blended with it.
    if (rssi > 100) {
        if (_rcRSSIFact.rawValue().toInt() != 255) {
            _rcRSSIFact.setRawValue(255);
        }
        return;
    }
    // The first sample seeds the average; otherwise the display would sink slowly from 255.
    if (_rcRssiSmoothed == 255.0) {
        _rcRssiSmoothed = rssi;
    }
    // Each sample counts for a tenth: 80 followed by 55 gives 5.5 + 72 = 77.5, shown as 78.
    _rcRssiSmoothed = 0.1 * rssi + 0.9 * _rcRssiSmoothed;
    // Rounding up alone would hold the display at 1 while the average decays toward 0, so anything
    // below 0.1 is shown as 0.
    const uint8_t shown = _rcRssiSmoothed < 0.1 ? 0 : uint8_t(std::ceil(_rcRssiSmoothed));
    if (_rcRSSIFact.rawValue().toInt() != shown) {
        _rcRSSIFact.setRawValue(shown);
    }
}
