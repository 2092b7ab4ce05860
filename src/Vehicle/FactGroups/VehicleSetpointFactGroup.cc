/*
 * Converts ATTITUDE_TARGET into facts in degrees: the attitude goes from quaternion to Euler
 * angles first, while the body rates only change unit.
 */
#include "VehicleSetpointFactGroup.h"

#include "MAVLinkLib.h"
#include "VehicleFactGroup.h"

#include <QtCore/QtMath>

VehicleSetpointFactGroup::VehicleSetpointFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/SetpointFact.json"), parent)
{
    for (Fact *fact : {&_rollFact, &_pitchFact, &_yawFact, &_rollRateFact, &_pitchRateFact, &_yawRateFact}) {
        _addFact(fact, fact->name());
        fact->setRawValue(qQNaN());
    }
}

void VehicleSetpointFactGroup::handleMessage(Vehicle *, const mavlink_message_t &message)
{
    if (message.msgid != MAVLINK_MSG_ID_ATTITUDE_TARGET) {
        return;
    }
    mavlink_attitude_target_t target;
    mavlink_msg_attitude_target_decode(&message, &target);
    // MAVLink orders the quaternion w, x, y, z, and the result is in radians.
    const VehicleFactGroup::Euler euler = VehicleFactGroup::quaternionToEuler(target.q[0], target.q[1], target.q[2], target.q[3]);
    constexpr float kDegrees = 57.29578f;
    // Moves a negative yaw up by one full turn, so the fact reads like a compass heading: -1.5708
    // becomes 4.7124, shown as about 270 degrees. Roll and pitch keep their sign.
    const float yaw = euler.yaw < 0 ? euler.yaw + 6.2831855f : euler.yaw;
    _rollFact.setRawValue(euler.roll * kDegrees);
    _pitchFact.setRawValue(euler.pitch * kDegrees);
    _yawFact.setRawValue(yaw * kDegrees);
    _rollRateFact.setRawValue(target.body_roll_rate * kDegrees);
    _pitchRateFact.setRawValue(target.body_pitch_rate * kDegrees);
    _yawRateFact.setRawValue(target.body_yaw_rate * kDegrees);
    _setTelemetryAvailable();
}
