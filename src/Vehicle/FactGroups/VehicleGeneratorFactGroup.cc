/*
 * Turns GENERATOR_STATUS messages into facts. A change of the status fact triggers
 * _updateGeneratorFlags through a signal, so the flag list follows the fact without a call from
 * handleMessage.
 */
#include "VehicleGeneratorFactGroup.h"

#include "MAVLinkLib.h"

#include <QtCore/QtMath>

#include <limits>

namespace {
// Bits 0 to 22 are expanded; a status bit above that stays visible only in the status fact.
constexpr int kGeneratorFlagCount = 23;

// Integer fields carry a "not provided" marker; it is shown as NaN.
template <typename T>
QVariant valueOrNaN(T value, T notProvided)
{
    // Only the exact marker becomes NaN, so a real 0 stays 0: for a uint16_t speed, 65535 gives
    // NaN and 3000 gives 3000.
    return value == notProvided ? QVariant(qQNaN()) : QVariant::fromValue(value);
}
} // namespace

VehicleGeneratorFactGroup::VehicleGeneratorFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/GeneratorFact.json"), parent)
{
    for (Fact *fact : {&_statusFact, &_genSpeedFact, &_batteryCurrentFact, &_loadCurrentFact, &_powerGeneratedFact,
                       &_busVoltageFact, &_rectifierTempFact, &_batCurrentSetpointFact, &_genTempFact, &_runtimeFact,
                       &_timeMaintenanceFact}) {
        _addFact(fact, fact->name());
        // These first values are set before the status signal is connected below, so they do not
        // reach the flag expansion.
        fact->setRawValue(qQNaN());
    }
    (void) connect(&_statusFact, &Fact::rawValueChanged, this, &VehicleGeneratorFactGroup::_updateGeneratorFlags);
}

void VehicleGeneratorFactGroup::handleMessage(Vehicle *, const mavlink_message_t &message)
{
    if (message.msgid != MAVLINK_MSG_ID_GENERATOR_STATUS) {
        return;
    }
    mavlink_generator_status_t status;
    mavlink_msg_generator_status_decode(&message, &status);
    // The explicit quint64 matters where uint64_t is a different type, such as unsigned long on
    // 64-bit Linux.
    _statusFact.setRawValue(QVariant::fromValue<quint64>(status.status));
    _genSpeedFact.setRawValue(valueOrNaN<uint16_t>(status.generator_speed, std::numeric_limits<uint16_t>::max()));
    // The float fields need no marker test, because the message itself uses NaN for a value that
    // is not provided.
    _batteryCurrentFact.setRawValue(status.battery_current);
    _loadCurrentFact.setRawValue(status.load_current);
    _powerGeneratedFact.setRawValue(status.power_generated);
    _busVoltageFact.setRawValue(status.bus_voltage);
    _rectifierTempFact.setRawValue(valueOrNaN<int16_t>(status.rectifier_temperature, std::numeric_limits<int16_t>::max()));
    _batCurrentSetpointFact.setRawValue(status.bat_current_setpoint);
    _genTempFact.setRawValue(valueOrNaN<int16_t>(status.generator_temperature, std::numeric_limits<int16_t>::max()));
    _runtimeFact.setRawValue(valueOrNaN<uint32_t>(status.runtime, std::numeric_limits<uint32_t>::max()));
    _timeMaintenanceFact.setRawValue(valueOrNaN<int32_t>(status.time_until_maintenance, std::numeric_limits<int32_t>::max()));
    _setTelemetryAvailable();
}

void VehicleGeneratorFactGroup::_updateGeneratorFlags(const QVariant &value)
{
    const int flags = value.toInt();
    if (flags == _lastExpandedFlags) {
        return;
    }
    _lastExpandedFlags = flags;
    _flagsListGenerator.clear();
    for (int bit = 0; bit < kGeneratorFlagCount; ++bit) {
        // The list index is the bit number: flags 5 (binary 101) gives 1, 0, 1 and then twenty
        // zeros.
        _flagsListGenerator.append((flags >> bit) & 1);
    }
    // Emitted after the loop, so a listener that reads the list at once finds it complete.
    emit flagsListGeneratorChanged();
}
