/*
 * Gathers temperatures from three pressure messages and two high-latency messages. Each pressure
 * message has its own fact, but both high-latency messages write temperature1, the fact of the
 * first barometer. Where several of these sources are received, the latest one decides what
 * temperature1 shows.
 */
#include "VehicleTemperatureFactGroup.h"

#include "MAVLinkLib.h"

#include <QtCore/QtMath>

VehicleTemperatureFactGroup::VehicleTemperatureFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/TemperatureFact.json"), parent)
{
    for (Fact *fact : {&_temperature1Fact, &_temperature2Fact, &_temperature3Fact}) {
        _addFact(fact, fact->name());
        // NaN marks a barometer that has not reported, as 0 is an ordinary temperature.
        fact->setRawValue(qQNaN());
    }
}

void VehicleTemperatureFactGroup::handleMessage(Vehicle *, const mavlink_message_t &message)
{
    switch (message.msgid) {
    case MAVLINK_MSG_ID_SCALED_PRESSURE: {
        mavlink_scaled_pressure_t pressure;
        mavlink_msg_scaled_pressure_decode(&message, &pressure);
        // Hundredths of a degree Celsius in the message, and signed: -525 becomes -5.25. The
        // divisor is a double, so the fraction is kept.
        _temperature1Fact.setRawValue(pressure.temperature / 100.0);
        break;
    }
    case MAVLINK_MSG_ID_SCALED_PRESSURE2: {
        mavlink_scaled_pressure2_t pressure;
        mavlink_msg_scaled_pressure2_decode(&message, &pressure);
        _temperature2Fact.setRawValue(pressure.temperature / 100.0);
        break;
    }
    case MAVLINK_MSG_ID_SCALED_PRESSURE3: {
        mavlink_scaled_pressure3_t pressure;
        mavlink_msg_scaled_pressure3_decode(&message, &pressure);
        _temperature3Fact.setRawValue(pressure.temperature / 100.0);
        break;
    }
    case MAVLINK_MSG_ID_HIGH_LATENCY: {
        mavlink_high_latency_t highLatency;
        mavlink_msg_high_latency_decode(&message, &highLatency);
        // Already in whole degrees Celsius, so it must not be divided by 100 like the pressure
        // messages.
        _temperature1Fact.setRawValue(highLatency.temperature_air);
        break;
    }
    case MAVLINK_MSG_ID_HIGH_LATENCY2: {
        mavlink_high_latency2_t highLatency;
        mavlink_msg_high_latency2_decode(&message, &highLatency);
        _temperature1Fact.setRawValue(highLatency.temperature_air);
        break;
    }
    default:
        // Leaves before the group is marked as available, since no fact was written.
        return;
    }
    _setTelemetryAvailable();
}
