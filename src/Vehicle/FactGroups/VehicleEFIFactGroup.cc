/*
 * Copies each EFI_STATUS message field by field into the engine facts, and ignores other messages.
 */
#include "VehicleEFIFactGroup.h"

#include "MAVLinkLib.h"

#include <QtCore/QtMath>

VehicleEFIFactGroup::VehicleEFIFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/EFIFact.json"), parent)
{
    for (Fact *fact : {&_healthFact, &_ecuIndexFact, &_rpmFact, &_fuelConsumedFact, &_fuelFlowFact, &_engineLoadFact,
                       &_throttlePosFact, &_sparkTimeFact, &_baroPressFact, &_intakePressFact, &_intakeTempFact,
                       &_cylinderTempFact, &_ignTimeFact, &_injTimeFact, &_exGasTempFact, &_throttleOutFact,
                       &_ptCompFact, &_ignVoltageFact, &_fuelPressureFact}) {
        _addFact(fact, fact->name());
        // NaN stands for no reading yet; a zero would look like a measured value, such as an
        // engine at 0 rpm.
        fact->setRawValue(qQNaN());
    }
}

void VehicleEFIFactGroup::handleMessage(Vehicle *, const mavlink_message_t &message)
{
    if (message.msgid != MAVLINK_MSG_ID_EFI_STATUS) {
        return;
    }
    mavlink_efi_status_t efi;
    mavlink_msg_efi_status_decode(&message, &efi);
    // 127 is passed on as NaN and other values as they come, so 1 stays 1. Wrapping both arms in
    // QVariant keeps their types apart; without it the health would be turned into a double as
    // well.
    _healthFact.setRawValue(efi.health == 127 ? QVariant(qQNaN()) : QVariant(efi.health));
    // The rest is copied without scaling or checks, so a zero or NaN in the message is passed on
    // as it is.
    _ecuIndexFact.setRawValue(efi.ecu_index);
    _rpmFact.setRawValue(efi.rpm);
    _fuelConsumedFact.setRawValue(efi.fuel_consumed);
    _fuelFlowFact.setRawValue(efi.fuel_flow);
    _engineLoadFact.setRawValue(efi.engine_load);
    _throttlePosFact.setRawValue(efi.throttle_position);
    _sparkTimeFact.setRawValue(efi.spark_dwell_time);
    _baroPressFact.setRawValue(efi.barometric_pressure);
    _intakePressFact.setRawValue(efi.intake_manifold_pressure);
    _intakeTempFact.setRawValue(efi.intake_manifold_temperature);
    _cylinderTempFact.setRawValue(efi.cylinder_head_temperature);
    _ignTimeFact.setRawValue(efi.ignition_timing);
    _injTimeFact.setRawValue(efi.injection_time);
    _exGasTempFact.setRawValue(efi.exhaust_gas_temperature);
    _throttleOutFact.setRawValue(efi.throttle_out);
    _ptCompFact.setRawValue(efi.pt_compensation);
    _ignVoltageFact.setRawValue(efi.ignition_voltage);
    _fuelPressureFact.setRawValue(efi.fuel_pressure);
    _setTelemetryAvailable();
}
