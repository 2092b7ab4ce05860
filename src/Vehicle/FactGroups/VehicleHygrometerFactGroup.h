/*
 * Offers a single set of hygrometer facts, which every matching message overwrites whatever sensor
 * it comes from.
 */
#pragma once

#include "FactSystem/Fact.h"
#include "FactSystem/FactGroup.h"

// Temperature and humidity of the last hygrometer that reported.
class VehicleHygrometerFactGroup : public FactGroup
{
    Q_OBJECT
    Q_PROPERTY(Fact *hygroTemp READ hygroTemp CONSTANT)
    Q_PROPERTY(Fact *hygroHumi READ hygroHumi CONSTANT)
    Q_PROPERTY(Fact *hygroID READ hygroID CONSTANT)

public:
    explicit VehicleHygrometerFactGroup(QObject *parent = nullptr);

    Fact *hygroTemp() { return &_temperatureFact; }
    Fact *hygroHumi() { return &_humidityFact; }
    // Tells which sensor the other two facts currently describe, so read it together with them
    // when several sensors report.
    Fact *hygroID() { return &_hygrometeridFact; }

    void handleMessage(Vehicle *vehicle, const mavlink_message_t &message) override;

private:
    // The fact is named temperature while the property is hygroTemp; the constructor registers the
    // fact name.
    Fact _temperatureFact{0, QStringLiteral("temperature"), FactMetaData::valueTypeDouble};
    Fact _humidityFact{0, QStringLiteral("humidity"), FactMetaData::valueTypeDouble};
    Fact _hygrometeridFact{0, QStringLiteral("hygrometerid"), FactMetaData::valueTypeUint16};
};
