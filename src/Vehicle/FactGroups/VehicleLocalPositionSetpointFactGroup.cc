#include "VehicleLocalPositionSetpointFactGroup.h"

#include "MAVLinkLib.h"

#include <QtCore/QtMath>

VehicleLocalPositionSetpointFactGroup::VehicleLocalPositionSetpointFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/LocalPositionSetpointFact.json"), parent)
{
    for (Fact *fact : {&_xFact, &_yFact, &_zFact, &_vxFact, &_vyFact, &_vzFact}) {
        _addFact(fact, fact->name());
        fact->setRawValue(qQNaN());
    }
}

void VehicleLocalPositionSetpointFactGroup::handleMessage(Vehicle *, const mavlink_message_t &message)
{
    if (message.msgid != MAVLINK_MSG_ID_POSITION_TARGET_LOCAL_NED) {
        return;
    }
    mavlink_position_target_local_ned_t position;
    mavlink_msg_position_target_local_ned_decode(&message, &position);
    _xFact.setRawValue(position.x);
    _yFact.setRawValue(position.y);
    _zFact.setRawValue(position.z);
    _vxFact.setRawValue(position.vx);
    _vyFact.setRawValue(position.vy);
    _vzFact.setRawValue(position.vz);
    _setTelemetryAvailable();
}
