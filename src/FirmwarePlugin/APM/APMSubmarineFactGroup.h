/*
 * Keeps submarine telemetry as one Fact per value and hands out pointers to them, to QML through
 * the properties and to C++ through the getters. Telemetry enters through handleSubMessage(), so a
 * reader holds a Fact pointer and follows its value instead of parsing messages. The Facts are
 * members of the group: their pointers stay valid until the group is destroyed and are not the
 * caller's to delete.
 */
#pragma once

#include "FactSystem/Fact.h"
#include "FactSystem/FactGroup.h"

// A forward declaration is enough for the reference in handleSubMessage(), so users of this header
// need not pull in the MAVLink headers.
typedef struct __mavlink_message mavlink_message_t;

// Telemetry of an ArduSub vehicle that has no MAVLink message of its own: the
// camera tilt, tether, lights, pilot gain and input hold values arrive as
// NAMED_VALUE_FLOAT, the downward range as RANGEFINDER.
class APMSubmarineFactGroup : public FactGroup
{
    Q_OBJECT
    Q_PROPERTY(Fact *camTilt READ camTilt CONSTANT)
    Q_PROPERTY(Fact *tetherTurns READ tetherTurns CONSTANT)
    Q_PROPERTY(Fact *lightsLevel1 READ lightsLevel1 CONSTANT)
    Q_PROPERTY(Fact *lightsLevel2 READ lightsLevel2 CONSTANT)
    Q_PROPERTY(Fact *pilotGain READ pilotGain CONSTANT)
    Q_PROPERTY(Fact *inputHold READ inputHold CONSTANT)
    Q_PROPERTY(Fact *rangefinderDistance READ rangefinderDistance CONSTANT)
    Q_PROPERTY(Fact *rangefinderTarget READ rangefinderTarget CONSTANT)

public:
    explicit APMSubmarineFactGroup(QObject *parent = nullptr);

    Fact *camTilt() { return &_cameraTiltFact; }
    Fact *tetherTurns() { return &_tetherTurnsFact; }
    Fact *lightsLevel1() { return &_lights1Fact; }
    Fact *lightsLevel2() { return &_lights2Fact; }
    Fact *pilotGain() { return &_pilotGainFact; }
    Fact *inputHold() { return &_inputHoldFact; }
    Fact *rollPitchToggle() { return &_rollPitchToggleFact; }
    Fact *rangefinderDistance() { return &_rangefinderDistanceFact; }
    Fact *rangefinderTarget() { return &_rangefinderTargetFact; }

    // Takes RANGEFINDER (173) and NAMED_VALUE_FLOAT (251); other ids are ignored.
    void handleSubMessage(const mavlink_message_t &message);

    // Public so that a caller can compare ids and skip other messages before it looks up a group.
    static constexpr int rangefinderMessageId = 173;

private:
    // A Fact's own name can differ from its property: camTilt is the Fact "cameraTilt",
    // lightsLevel1 is "lights1". Changing a string here changes that name, not the property.
    Fact _cameraTiltFact{0, QStringLiteral("cameraTilt"), FactMetaData::valueTypeDouble};
    Fact _tetherTurnsFact{0, QStringLiteral("tetherTurns"), FactMetaData::valueTypeDouble};
    Fact _lights1Fact{0, QStringLiteral("lights1"), FactMetaData::valueTypeDouble};
    Fact _lights2Fact{0, QStringLiteral("lights2"), FactMetaData::valueTypeDouble};
    Fact _pilotGainFact{0, QStringLiteral("pilotGain"), FactMetaData::valueTypeDouble};
    Fact _inputHoldFact{0, QStringLiteral("inputHold"), FactMetaData::valueTypeDouble};
    Fact _rollPitchToggleFact{0, QStringLiteral("rollPitchToggle"), FactMetaData::valueTypeDouble};
    Fact _rangefinderDistanceFact{0, QStringLiteral("rangefinderDistance"), FactMetaData::valueTypeDouble};
    Fact _rangefinderTargetFact{0, QStringLiteral("rangefinderTarget"), FactMetaData::valueTypeDouble};
};
