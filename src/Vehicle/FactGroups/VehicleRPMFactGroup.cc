/*
 * Collects rotor speeds from two messages: RAW_RPM carries one channel at a time, RPM carries both
 * sensors at once.
 */
#include "VehicleRPMFactGroup.h"

#include "MAVLinkLib.h"

#include <QtCore/QtMath>

VehicleRPMFactGroup::VehicleRPMFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/RPMFact.json"), parent)
{
    for (Fact *fact : {&_rpm1Fact, &_rpm2Fact, &_rpm3Fact, &_rpm4Fact, &_rpmSensor1Fact, &_rpmSensor2Fact}) {
        _addFact(fact, fact->name());
        // A channel that never reports stays NaN, which keeps it apart from a stopped rotor at 0.
        fact->setRawValue(qQNaN());
    }
}

void VehicleRPMFactGroup::handleMessage(Vehicle *, const mavlink_message_t &message)
{
    switch (message.msgid) {
    case MAVLINK_MSG_ID_RAW_RPM: {
        mavlink_raw_rpm_t raw;
        mavlink_msg_raw_rpm_decode(&message, &raw);
        Fact *const channels[] = {&_rpm1Fact, &_rpm2Fact, &_rpm3Fact, &_rpm4Fact};
        // The index comes from the message and is checked before it selects a fact: 0 writes rpm1,
        // 3 writes rpm4, and 4 or more writes none.
        if (raw.index < std::size(channels)) {
            channels[raw.index]->setRawValue(raw.frequency);
        }
        break;
    }
    case MAVLINK_MSG_ID_RPM: {
        mavlink_rpm_t rpm;
        mavlink_msg_rpm_decode(&message, &rpm);
        _rpmSensor1Fact.setRawValue(rpm.rpm1);
        _rpmSensor2Fact.setRawValue(rpm.rpm2);
        break;
    }
    default:
        return;
    }
    _setTelemetryAvailable();
}
