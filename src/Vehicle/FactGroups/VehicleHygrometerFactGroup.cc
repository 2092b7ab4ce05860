/*
 * Fills the three hygrometer facts from HYGROMETER_SENSOR and ignores other messages, which
 * therefore do not mark the group as available.
 */
#include "VehicleHygrometerFactGroup.h"

#include "MAVLinkLib.h"

#include <QtCore/QtMath>

VehicleHygrometerFactGroup::VehicleHygrometerFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/HygrometerFact.json"), parent)
{
    for (Fact *fact : {&_temperatureFact, &_humidityFact, &_hygrometeridFact}) {
        _addFact(fact, fact->name());
    }
    // NaN tells a missing reading from a measured 0.
    _temperatureFact.setRawValue(qQNaN());
    _humidityFact.setRawValue(qQNaN());
    _hygrometeridFact.setRawValue(0);
}

void VehicleHygrometerFactGroup::handleMessage(Vehicle *, const mavlink_message_t &message)
{
    if (message.msgid != MAVLINK_MSG_ID_HYGROMETER_SENSOR) {
        return;
    }
    mavlink_hygrometer_sensor_t sensor;
    mavlink_msg_hygrometer_sensor_decode(&message, &sensor);
    // Both readings arrive in hundredths: 2350 becomes 23.5 degrees Celsius, and a humidity of
    // 4550 becomes 45.5 percent.
    _temperatureFact.setRawValue(sensor.temperature / 100.0f);
    _humidityFact.setRawValue(sensor.humidity / 100.0);
    _hygrometeridFact.setRawValue(sensor.id);
    _setTelemetryAvailable();
}
