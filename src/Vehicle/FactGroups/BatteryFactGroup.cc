#include "BatteryFactGroup.h"

#include "MAVLinkLib.h"

#include <QtCore/QtMath>

#include <cmath>

BatteryFactGroup::BatteryFactGroup(uint32_t batteryId, QObject *parent)
    : FactGroupWithId(QStringLiteral(":/json/Vehicle/BatteryFact.json"), parent)
{
    for (Fact *fact : {&_batteryFunctionFact, &_batteryTypeFact, &_voltageFact, &_currentFact, &_mahConsumedFact,
                       &_temperatureFact, &_percentRemainingFact, &_timeRemainingFact, &_timeRemainingStrFact,
                       &_chargeStateFact, &_instantPowerFact}) {
        _addFact(fact, fact->name());
    }
    _idFact.setRawValue(batteryId);
    _batteryFunctionFact.setRawValue(MAV_BATTERY_FUNCTION_UNKNOWN);
    _batteryTypeFact.setRawValue(MAV_BATTERY_TYPE_UNKNOWN);
    for (Fact *fact : {&_voltageFact, &_currentFact, &_mahConsumedFact, &_temperatureFact, &_percentRemainingFact,
                       &_timeRemainingFact}) {
        fact->setRawValue(qQNaN());
    }
    _chargeStateFact.setRawValue(MAV_BATTERY_CHARGE_STATE_UNDEFINED);
    _instantPowerFact.setRawValue(qQNaN());
    (void) connect(&_timeRemainingFact, &Fact::rawValueChanged, this, &BatteryFactGroup::_timeRemainingChanged);
}

void BatteryFactGroup::handleMessage(Vehicle *, const mavlink_message_t &message)
{
    switch (message.msgid) {
    case MAVLINK_MSG_ID_BATTERY_STATUS:
        _handleBatteryStatus(message);
        return;
    case MAVLINK_MSG_ID_HIGH_LATENCY: {
        mavlink_high_latency_t highLatency;
        mavlink_msg_high_latency_decode(&message, &highLatency);
        _percentRemainingFact.setRawValue(highLatency.battery_remaining == UINT8_MAX ? qQNaN()
                                                                                     : highLatency.battery_remaining);
        break;
    }
    case MAVLINK_MSG_ID_HIGH_LATENCY2: {
        mavlink_high_latency2_t highLatency;
        mavlink_msg_high_latency2_decode(&message, &highLatency);
        _percentRemainingFact.setRawValue(highLatency.battery == -1 ? qQNaN() : highLatency.battery);
        break;
    }
    default:
        return;
    }
    _setTelemetryAvailable();
}

void BatteryFactGroup::_handleBatteryStatus(const mavlink_message_t &message)
{
    mavlink_battery_status_t status;
    mavlink_msg_battery_status_decode(&message, &status);
    if (status.id != _idFact.rawValue().toUInt()) {
        return;
    }

    double voltage = qQNaN();
    for (int cell = 0; cell < 10 && status.voltages[cell] != UINT16_MAX; ++cell) {
        voltage = (cell == 0 ? 0.0 : voltage) + status.voltages[cell] / 1000.0;
    }
    for (int cell = 0; cell < 4 && status.voltages_ext[cell] != 0; ++cell) {
        voltage += status.voltages_ext[cell] / 1000.0;
    }

    _batteryFunctionFact.setRawValue(status.battery_function);
    _batteryTypeFact.setRawValue(status.type);
    _temperatureFact.setRawValue(status.temperature == INT16_MAX ? qQNaN() : status.temperature / 100.0);
    _voltageFact.setRawValue(voltage);
    _currentFact.setRawValue(status.current_battery == -1 ? qQNaN() : status.current_battery / 100.0);
    _mahConsumedFact.setRawValue(status.current_consumed == -1 ? qQNaN() : status.current_consumed);
    _percentRemainingFact.setRawValue(status.battery_remaining == -1 ? qQNaN() : status.battery_remaining);
    _timeRemainingFact.setRawValue(status.time_remaining == 0 ? qQNaN() : status.time_remaining);
    _chargeStateFact.setRawValue(status.charge_state);
    _instantPowerFact.setRawValue(_currentFact.rawValue().toDouble() * voltage);
    _setTelemetryAvailable();
}

void BatteryFactGroup::_timeRemainingChanged(const QVariant &value)
{
    const double seconds = value.toDouble();
    if (std::isnan(seconds)) {
        _timeRemainingStrFact.setRawValue(QStringLiteral("––:––:––"));
        return;
    }
    const qint64 s = qint64(seconds);
    _timeRemainingStrFact.setRawValue(QString::asprintf("%02lldH:%02lldM:%02lldS", s / 3600, (s % 3600) / 60, s % 60));
}
