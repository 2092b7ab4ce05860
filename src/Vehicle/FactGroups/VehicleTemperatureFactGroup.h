/*
 * Offers three independent temperatures in degrees Celsius, each of which keeps its last value
 * until its own source reports again.
 */
#pragma once

#include "FactSystem/Fact.h"
#include "FactSystem/FactGroup.h"

// Temperatures of up to three barometers (the air temperature on a high-latency link).
class VehicleTemperatureFactGroup : public FactGroup
{
    Q_OBJECT
    Q_PROPERTY(Fact *temperature1 READ temperature1 CONSTANT)
    Q_PROPERTY(Fact *temperature2 READ temperature2 CONSTANT)
    Q_PROPERTY(Fact *temperature3 READ temperature3 CONSTANT)

public:
    explicit VehicleTemperatureFactGroup(QObject *parent = nullptr);

    // The only one of the three that high-latency messages update; on such a link the other two
    // stay at NaN or at their last value.
    Fact *temperature1() { return &_temperature1Fact; }
    Fact *temperature2() { return &_temperature2Fact; }
    Fact *temperature3() { return &_temperature3Fact; }

    void handleMessage(Vehicle *vehicle, const mavlink_message_t &message) override;

private:
    Fact _temperature1Fact{0, QStringLiteral("temperature1"), FactMetaData::valueTypeDouble};
    Fact _temperature2Fact{0, QStringLiteral("temperature2"), FactMetaData::valueTypeDouble};
    Fact _temperature3Fact{0, QStringLiteral("temperature3"), FactMetaData::valueTypeDouble};
};
