#include "VehicleLocalPositionFactGroup.h"

#include "MAVLinkLib.h"

#include <QtCore/QtMath>

VehicleLocalPositionFactGroup::VehicleLocalPositionFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/LocalPositionFact.json"), parent)
{
    for (Fact *fact : {&_xFact, &_yFact, &_zFact, &_vxFact, &_vyFact, &_vzFact}) {
        _addFact(fact, fact->name());
        fact->setRawValue(qQNaN());
    }
}

void VehicleLocalPositionFactGroup::handleMessage(Vehicle *, const mavlink_message_t &message)
{
    if (message.msgid != MAVLINK_MSG_ID_LOCAL_POSITION_NED) {
        return;
    }
    mavlink_local_position_ned_t position;
    mavlink_msg_local_position_ned_decode(&message, &position);
    _xFact.setRawValue(position.x);
    _yFact.setRawValue(position.y);
    _zFact.setRawValue(position.z);
    _vxFact.setRawValue(position.vx);
    _vyFact.setRawValue(position.vy);
    _vzFact.setRawValue(position.vz);
    _setTelemetryAvailable();
}
