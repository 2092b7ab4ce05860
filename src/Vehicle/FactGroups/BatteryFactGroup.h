#pragma once

#include "FactSystem/FactGroupWithId.h"

// One battery of the vehicle, keyed by its battery id.
class BatteryFactGroup : public FactGroupWithId
{
    Q_OBJECT
    Q_PROPERTY(Fact *function READ function CONSTANT)
    Q_PROPERTY(Fact *type READ type CONSTANT)
    Q_PROPERTY(Fact *voltage READ voltage CONSTANT)
    Q_PROPERTY(Fact *current READ current CONSTANT)
    Q_PROPERTY(Fact *mahConsumed READ mahConsumed CONSTANT)
    Q_PROPERTY(Fact *temperature READ temperature CONSTANT)
    Q_PROPERTY(Fact *percentRemaining READ percentRemaining CONSTANT)
    Q_PROPERTY(Fact *timeRemaining READ timeRemaining CONSTANT)
    Q_PROPERTY(Fact *timeRemainingStr READ timeRemainingStr CONSTANT)
    Q_PROPERTY(Fact *chargeState READ chargeState CONSTANT)
    Q_PROPERTY(Fact *instantPower READ instantPower CONSTANT)

public:
    explicit BatteryFactGroup(uint32_t batteryId, QObject *parent = nullptr);

    Fact *function() { return &_batteryFunctionFact; }
    Fact *type() { return &_batteryTypeFact; }
    Fact *voltage() { return &_voltageFact; }
    Fact *current() { return &_currentFact; }
    Fact *mahConsumed() { return &_mahConsumedFact; }
    Fact *temperature() { return &_temperatureFact; }
    Fact *percentRemaining() { return &_percentRemainingFact; }
    Fact *timeRemaining() { return &_timeRemainingFact; }
    Fact *timeRemainingStr() { return &_timeRemainingStrFact; }
    Fact *chargeState() { return &_chargeStateFact; }
    Fact *instantPower() { return &_instantPowerFact; }

    void handleMessage(Vehicle *vehicle, const mavlink_message_t &message) override;

private slots:
    void _timeRemainingChanged(const QVariant &value);

private:
    void _handleBatteryStatus(const mavlink_message_t &message);

    Fact _batteryFunctionFact{0, QStringLiteral("batteryFunction"), FactMetaData::valueTypeUint8};
    Fact _batteryTypeFact{0, QStringLiteral("batteryType"), FactMetaData::valueTypeUint8};
    Fact _voltageFact{0, QStringLiteral("voltage"), FactMetaData::valueTypeDouble};
    Fact _currentFact{0, QStringLiteral("current"), FactMetaData::valueTypeDouble};
    Fact _mahConsumedFact{0, QStringLiteral("mahConsumed"), FactMetaData::valueTypeDouble};
    Fact _temperatureFact{0, QStringLiteral("temperature"), FactMetaData::valueTypeDouble};
    Fact _percentRemainingFact{0, QStringLiteral("percentRemaining"), FactMetaData::valueTypeDouble};
    Fact _timeRemainingFact{0, QStringLiteral("timeRemaining"), FactMetaData::valueTypeDouble};
    Fact _timeRemainingStrFact{0, QStringLiteral("timeRemainingStr"), FactMetaData::valueTypeString};
    Fact _chargeStateFact{0, QStringLiteral("chargeState"), FactMetaData::valueTypeUint8};
    Fact _instantPowerFact{0, QStringLiteral("instantPower"), FactMetaData::valueTypeDouble};
};
