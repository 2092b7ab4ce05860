/*
 * Feeds the shared local NED facts from POSITION_TARGET_LOCAL_NED, the target instead of the
 * estimate; it differs from the estimate's group only in the metadata file and the message it
 * accepts.
 */
#include "VehicleLocalPositionSetpointFactGroup.h"

#include "MAVLinkLib.h"

VehicleLocalPositionSetpointFactGroup::VehicleLocalPositionSetpointFactGroup(QObject *parent)
    : VehicleLocalNedFactGroup(QStringLiteral(":/json/Vehicle/LocalPositionSetpointFact.json"), parent)
{
}

void VehicleLocalPositionSetpointFactGroup::handleMessage(Vehicle *, const mavlink_message_t &message)
{
    if (message.msgid != MAVLINK_MSG_ID_POSITION_TARGET_LOCAL_NED) {
        return;
    }
    mavlink_position_target_local_ned_t ned;
    mavlink_msg_position_target_local_ned_decode(&message, &ned);
    _setLocalNed(ned.x, ned.y, ned.z, ned.vx, ned.vy, ned.vz);
}
