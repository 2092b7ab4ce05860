/*
 * Holds one distance per supported sensor direction, and one pair of range limits for the whole
 * group. QML reads the facts through properties whose pointers never change; the values inside
 * change when handleMessage() gets a distance report. Two sensors facing the same way share a
 * fact, so the later report replaces the earlier one. A further direction takes a fact, an
 * accessor and a property here, plus an entry in the constructor's list and a case in the switch.
 */
#pragma once

#include "FactSystem/Fact.h"
#include "FactSystem/FactGroup.h"

// Last distance per sensor orientation, shared by every distance sensor.
class VehicleDistanceSensorFactGroup : public FactGroup
{
    Q_OBJECT
    Q_PROPERTY(Fact *rotationNone READ rotationNone CONSTANT)
    Q_PROPERTY(Fact *rotationYaw45 READ rotationYaw45 CONSTANT)
    Q_PROPERTY(Fact *rotationYaw90 READ rotationYaw90 CONSTANT)
    Q_PROPERTY(Fact *rotationYaw135 READ rotationYaw135 CONSTANT)
    Q_PROPERTY(Fact *rotationYaw180 READ rotationYaw180 CONSTANT)
    Q_PROPERTY(Fact *rotationYaw225 READ rotationYaw225 CONSTANT)
    Q_PROPERTY(Fact *rotationYaw270 READ rotationYaw270 CONSTANT)
    Q_PROPERTY(Fact *rotationYaw315 READ rotationYaw315 CONSTANT)
    Q_PROPERTY(Fact *rotationPitch90 READ rotationPitch90 CONSTANT)
    Q_PROPERTY(Fact *rotationPitch270 READ rotationPitch270 CONSTANT)
    Q_PROPERTY(Fact *minDistance READ minDistance CONSTANT)
    Q_PROPERTY(Fact *maxDistance READ maxDistance CONSTANT)

public:
    explicit VehicleDistanceSensorFactGroup(QObject *parent = nullptr);

    // The accessors hand out addresses of members, so a caller must not delete them or keep them
    // beyond the life of the group.
    Fact *rotationNone() { return &_rotationNoneFact; }
    Fact *rotationYaw45() { return &_rotationYaw45Fact; }
    Fact *rotationYaw90() { return &_rotationYaw90Fact; }
    Fact *rotationYaw135() { return &_rotationYaw135Fact; }
    Fact *rotationYaw180() { return &_rotationYaw180Fact; }
    Fact *rotationYaw225() { return &_rotationYaw225Fact; }
    Fact *rotationYaw270() { return &_rotationYaw270Fact; }
    Fact *rotationYaw315() { return &_rotationYaw315Fact; }
    Fact *rotationPitch90() { return &_rotationPitch90Fact; }
    Fact *rotationPitch270() { return &_rotationPitch270Fact; }
    Fact *minDistance() { return &_minDistanceFact; }
    Fact *maxDistance() { return &_maxDistanceFact; }

    void handleMessage(Vehicle *vehicle, const mavlink_message_t &message) override;

private:
    // In metres. A direction that stops reporting keeps its last distance, as handleMessage() does
    // not clear it.
    Fact _rotationNoneFact{0, QStringLiteral("rotationNone"), FactMetaData::valueTypeDouble};
    Fact _rotationYaw45Fact{0, QStringLiteral("rotationYaw45"), FactMetaData::valueTypeDouble};
    Fact _rotationYaw90Fact{0, QStringLiteral("rotationYaw90"), FactMetaData::valueTypeDouble};
    Fact _rotationYaw135Fact{0, QStringLiteral("rotationYaw135"), FactMetaData::valueTypeDouble};
    Fact _rotationYaw180Fact{0, QStringLiteral("rotationYaw180"), FactMetaData::valueTypeDouble};
    Fact _rotationYaw225Fact{0, QStringLiteral("rotationYaw225"), FactMetaData::valueTypeDouble};
    Fact _rotationYaw270Fact{0, QStringLiteral("rotationYaw270"), FactMetaData::valueTypeDouble};
    Fact _rotationYaw315Fact{0, QStringLiteral("rotationYaw315"), FactMetaData::valueTypeDouble};
    Fact _rotationPitch90Fact{0, QStringLiteral("rotationPitch90"), FactMetaData::valueTypeDouble};
    Fact _rotationPitch270Fact{0, QStringLiteral("rotationPitch270"), FactMetaData::valueTypeDouble};
    // Not tied to a direction: with one sensor of 0.2 to 10 m and another of 0.5 to 40 m, the pair
    // shows whichever reported last.
    Fact _minDistanceFact{0, QStringLiteral("minDistance"), FactMetaData::valueTypeDouble};
    Fact _maxDistanceFact{0, QStringLiteral("maxDistance"), FactMetaData::valueTypeDouble};
};
