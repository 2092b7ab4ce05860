/*
 * Copies VIBRATION messages into three level facts and three clipping counters.
 */
#include "VehicleVibrationFactGroup.h"

#include "MAVLinkLib.h"

#include <QtCore/QtMath>

VehicleVibrationFactGroup::VehicleVibrationFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/VibrationFact.json"), parent)
{
    for (Fact *fact : {&_xAxisFact, &_yAxisFact, &_zAxisFact, &_clipCount1Fact, &_clipCount2Fact, &_clipCount3Fact}) {
        _addFact(fact, fact->name());
    }
    // Only the levels start as NaN. The counters are integers, which have no NaN, and keep the
    // value they were constructed with until a message arrives.
    for (Fact *fact : {&_xAxisFact, &_yAxisFact, &_zAxisFact}) {
        fact->setRawValue(qQNaN());
    }
}

void VehicleVibrationFactGroup::handleMessage(Vehicle *, const mavlink_message_t &message)
{
    if (message.msgid != MAVLINK_MSG_ID_VIBRATION) {
        return;
    }
    mavlink_vibration_t vibration;
    mavlink_msg_vibration_decode(&message, &vibration);
    _xAxisFact.setRawValue(vibration.vibration_x);
    _yAxisFact.setRawValue(vibration.vibration_y);
    _zAxisFact.setRawValue(vibration.vibration_z);
    // The message counts its clipping fields from 0 and the facts count from 1, so clipping_0
    // belongs to clipCount1.
    _clipCount1Fact.setRawValue(vibration.clipping_0);
    _clipCount2Fact.setRawValue(vibration.clipping_1);
    _clipCount3Fact.setRawValue(vibration.clipping_2);
    _setTelemetryAvailable();
}
