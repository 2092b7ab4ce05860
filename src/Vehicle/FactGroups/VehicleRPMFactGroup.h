/*
 * Keeps six speeds side by side, in two sets that are filled by different messages. A vehicle may
 * send only one of the two, so readers should expect NaN in the other set.
 */
#pragma once

#include "FactSystem/Fact.h"
#include "FactSystem/FactGroup.h"

// Rotor speeds from the raw RPM channels and the two RPM sensors.
class VehicleRPMFactGroup : public FactGroup
{
    Q_OBJECT
    Q_PROPERTY(Fact *rpm1 READ rpm1 CONSTANT)
    Q_PROPERTY(Fact *rpm2 READ rpm2 CONSTANT)
    Q_PROPERTY(Fact *rpm3 READ rpm3 CONSTANT)
    Q_PROPERTY(Fact *rpm4 READ rpm4 CONSTANT)
    Q_PROPERTY(Fact *rpmSensor1 READ rpmSensor1 CONSTANT)
    Q_PROPERTY(Fact *rpmSensor2 READ rpmSensor2 CONSTANT)

public:
    explicit VehicleRPMFactGroup(QObject *parent = nullptr);

    // The channel facts count from 1 while the message index counts from 0, so rpm1 shows index 0.
    Fact *rpm1() { return &_rpm1Fact; }
    Fact *rpm2() { return &_rpm2Fact; }
    Fact *rpm3() { return &_rpm3Fact; }
    Fact *rpm4() { return &_rpm4Fact; }
    // Both sensor facts are written from the same message, so they belong to the same moment; the
    // four channels above are updated one by one.
    Fact *rpmSensor1() { return &_rpmSensor1Fact; }
    Fact *rpmSensor2() { return &_rpmSensor2Fact; }

    void handleMessage(Vehicle *vehicle, const mavlink_message_t &message) override;

private:
    Fact _rpm1Fact{0, QStringLiteral("rpm1"), FactMetaData::valueTypeDouble};
    Fact _rpm2Fact{0, QStringLiteral("rpm2"), FactMetaData::valueTypeDouble};
    Fact _rpm3Fact{0, QStringLiteral("rpm3"), FactMetaData::valueTypeDouble};
    Fact _rpm4Fact{0, QStringLiteral("rpm4"), FactMetaData::valueTypeDouble};
    Fact _rpmSensor1Fact{0, QStringLiteral("rpmSensor1"), FactMetaData::valueTypeDouble};
    Fact _rpmSensor2Fact{0, QStringLiteral("rpmSensor2"), FactMetaData::valueTypeDouble};
};
