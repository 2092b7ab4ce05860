/*
 * Shows what the attitude controller is asked to reach, as three angles and three rates. One
 * message sets all six facts together, so they describe the same target.
 */
#pragma once

#include "FactSystem/Fact.h"
#include "FactSystem/FactGroup.h"

// Attitude and body-rate setpoints the autopilot is flying to.
class VehicleSetpointFactGroup : public FactGroup
{
    Q_OBJECT
    Q_PROPERTY(Fact *roll READ roll CONSTANT)
    Q_PROPERTY(Fact *pitch READ pitch CONSTANT)
    Q_PROPERTY(Fact *yaw READ yaw CONSTANT)
    Q_PROPERTY(Fact *rollRate READ rollRate CONSTANT)
    Q_PROPERTY(Fact *pitchRate READ pitchRate CONSTANT)
    Q_PROPERTY(Fact *yawRate READ yawRate CONSTANT)

public:
    explicit VehicleSetpointFactGroup(QObject *parent = nullptr);

    // Angles in degrees; roll and pitch are signed, and yaw is brought to the positive range
    // before it is stored.
    Fact *roll() { return &_rollFact; }
    Fact *pitch() { return &_pitchFact; }
    Fact *yaw() { return &_yawFact; }
    // Rates about the body axes in degrees per second. They are not the time derivatives of the
    // three angles above, except near level flight.
    Fact *rollRate() { return &_rollRateFact; }
    Fact *pitchRate() { return &_pitchRateFact; }
    Fact *yawRate() { return &_yawRateFact; }

    void handleMessage(Vehicle *vehicle, const mavlink_message_t &message) override;

private:
    // The names given here are the keys under which the constructor registers the facts.
    Fact _rollFact{0, QStringLiteral("roll"), FactMetaData::valueTypeDouble};
    Fact _pitchFact{0, QStringLiteral("pitch"), FactMetaData::valueTypeDouble};
    Fact _yawFact{0, QStringLiteral("yaw"), FactMetaData::valueTypeDouble};
    Fact _rollRateFact{0, QStringLiteral("rollRate"), FactMetaData::valueTypeDouble};
    Fact _pitchRateFact{0, QStringLiteral("pitchRate"), FactMetaData::valueTypeDouble};
    Fact _yawRateFact{0, QStringLiteral("yawRate"), FactMetaData::valueTypeDouble};
};
