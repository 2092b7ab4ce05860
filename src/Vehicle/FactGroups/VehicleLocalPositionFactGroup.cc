/*
 * Feeds the shared local NED facts from LOCAL_POSITION_NED, the vehicle's own estimate; the base
 * class stores the values and marks the group as available, so handleMessage only filters and
 * decodes.
 */
#include "VehicleLocalPositionFactGroup.h"

#include "MAVLinkLib.h"

VehicleLocalPositionFactGroup::VehicleLocalPositionFactGroup(QObject *parent)
    : VehicleLocalNedFactGroup(QStringLiteral(":/json/Vehicle/LocalPositionFact.json"), parent)
{
}

void VehicleLocalPositionFactGroup::handleMessage(Vehicle *, const mavlink_message_t &message)
{
    if (message.msgid != MAVLINK_MSG_ID_LOCAL_POSITION_NED) {
        return;
    }
    mavlink_local_position_ned_t ned;
    mavlink_msg_local_position_ned_decode(&message, &ned);
    _setLocalNed(ned.x, ned.y, ned.z, ned.vx, ned.vy, ned.vz);
}
