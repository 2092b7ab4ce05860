/*
 * Presents the state of a fuel-injected engine as facts for QML and other code. A value goes from
 * the EFI_STATUS message through handleMessage() into a member fact, and from there to whoever
 * holds the pointer that an accessor or property returned. Many names are shorter than those in
 * the message, and handleMessage() is where the two are matched. A new value needs a member, an
 * accessor, a property, an entry in the constructor's list and a line in handleMessage().
 */
#pragma once

#include "FactSystem/Fact.h"
#include "FactSystem/FactGroup.h"

// Engine (fuel injection) status.
class VehicleEFIFactGroup : public FactGroup
{
    Q_OBJECT
    Q_PROPERTY(Fact *health READ health CONSTANT)
    Q_PROPERTY(Fact *ecuIndex READ ecuIndex CONSTANT)
    Q_PROPERTY(Fact *rpm READ rpm CONSTANT)
    Q_PROPERTY(Fact *fuelConsumed READ fuelConsumed CONSTANT)
    Q_PROPERTY(Fact *fuelFlow READ fuelFlow CONSTANT)
    Q_PROPERTY(Fact *engineLoad READ engineLoad CONSTANT)
    Q_PROPERTY(Fact *throttlePos READ throttlePos CONSTANT)
    Q_PROPERTY(Fact *sparkTime READ sparkTime CONSTANT)
    Q_PROPERTY(Fact *baroPress READ baroPress CONSTANT)
    Q_PROPERTY(Fact *intakePress READ intakePress CONSTANT)
    Q_PROPERTY(Fact *intakeTemp READ intakeTemp CONSTANT)
    Q_PROPERTY(Fact *cylinderTemp READ cylinderTemp CONSTANT)
    Q_PROPERTY(Fact *ignTime READ ignTime CONSTANT)
    Q_PROPERTY(Fact *injTime READ injTime CONSTANT)
    Q_PROPERTY(Fact *exGasTemp READ exGasTemp CONSTANT)
    Q_PROPERTY(Fact *throttleOut READ throttleOut CONSTANT)
    Q_PROPERTY(Fact *ptComp READ ptComp CONSTANT)
    Q_PROPERTY(Fact *ignVoltage READ ignVoltage CONSTANT)
    Q_PROPERTY(Fact *fuelPressure READ fuelPressure CONSTANT)

public:
    explicit VehicleEFIFactGroup(QObject *parent = nullptr);

    // Each accessor returns the address of a member; the group keeps ownership.
    Fact *health() { return &_healthFact; }
    Fact *ecuIndex() { return &_ecuIndexFact; }
    Fact *rpm() { return &_rpmFact; }
    Fact *fuelConsumed() { return &_fuelConsumedFact; }
    Fact *fuelFlow() { return &_fuelFlowFact; }
    Fact *engineLoad() { return &_engineLoadFact; }
    Fact *throttlePos() { return &_throttlePosFact; }
    Fact *sparkTime() { return &_sparkTimeFact; }
    Fact *baroPress() { return &_baroPressFact; }
    Fact *intakePress() { return &_intakePressFact; }
    Fact *intakeTemp() { return &_intakeTempFact; }
    Fact *cylinderTemp() { return &_cylinderTempFact; }
    Fact *ignTime() { return &_ignTimeFact; }
    Fact *injTime() { return &_injTimeFact; }
    Fact *exGasTemp() { return &_exGasTempFact; }
    Fact *throttleOut() { return &_throttleOutFact; }
    Fact *ptComp() { return &_ptCompFact; }
    Fact *ignVoltage() { return &_ignVoltageFact; }
    Fact *fuelPressure() { return &_fuelPressureFact; }

    // Replaces all engine facts from one message, so together they describe the same report.
    void handleMessage(Vehicle *vehicle, const mavlink_message_t &message) override;

private:
    // The one whole-number fact here; the others are floats, as in the message.
    Fact _healthFact{0, QStringLiteral("health"), FactMetaData::valueTypeInt8};
    // A float even though it is an index, because the message sends it as one.
    Fact _ecuIndexFact{0, QStringLiteral("ecuIndex"), FactMetaData::valueTypeFloat};
    Fact _rpmFact{0, QStringLiteral("rpm"), FactMetaData::valueTypeFloat};
    Fact _fuelConsumedFact{0, QStringLiteral("fuelConsumed"), FactMetaData::valueTypeFloat};
    Fact _fuelFlowFact{0, QStringLiteral("fuelFlow"), FactMetaData::valueTypeFloat};
    Fact _engineLoadFact{0, QStringLiteral("engineLoad"), FactMetaData::valueTypeFloat};
    Fact _throttlePosFact{0, QStringLiteral("throttlePos"), FactMetaData::valueTypeFloat};
    // Filled from spark_dwell_time: how long the coil is charged, not when the spark fires.
    Fact _sparkTimeFact{0, QStringLiteral("sparkTime"), FactMetaData::valueTypeFloat};
    Fact _baroPressFact{0, QStringLiteral("baroPress"), FactMetaData::valueTypeFloat};
    Fact _intakePressFact{0, QStringLiteral("intakePress"), FactMetaData::valueTypeFloat};
    Fact _intakeTempFact{0, QStringLiteral("intakeTemp"), FactMetaData::valueTypeFloat};
    Fact _cylinderTempFact{0, QStringLiteral("cylinderTemp"), FactMetaData::valueTypeFloat};
    // Filled from ignition_timing, which is a crank angle in degrees and not a duration.
    Fact _ignTimeFact{0, QStringLiteral("ignTime"), FactMetaData::valueTypeFloat};
    Fact _injTimeFact{0, QStringLiteral("injTime"), FactMetaData::valueTypeFloat};
    Fact _exGasTempFact{0, QStringLiteral("exGasTemp"), FactMetaData::valueTypeFloat};
    // Kept apart from throttlePos: this one is the output throttle, the other the throttle
    // position.
    Fact _throttleOutFact{0, QStringLiteral("throttleOut"), FactMetaData::valueTypeFloat};
    Fact _ptCompFact{0, QStringLiteral("ptComp"), FactMetaData::valueTypeFloat};
    Fact _ignVoltageFact{0, QStringLiteral("ignVoltage"), FactMetaData::valueTypeFloat};
    Fact _fuelPressureFact{0, QStringLiteral("fuelPressure"), FactMetaData::valueTypeFloat};
};
