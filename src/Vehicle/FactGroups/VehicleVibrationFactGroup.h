/*
 * Pairs two signs of a shaken airframe: how strong the vibration is on each axis, and how often an
 * accelerometer went past its range. A single message updates all six facts.
 */
#pragma once

#include "FactSystem/Fact.h"
#include "FactSystem/FactGroup.h"

// Vibration levels and accelerometer clipping counts.
class VehicleVibrationFactGroup : public FactGroup
{
    Q_OBJECT
    Q_PROPERTY(Fact *xAxis READ xAxis CONSTANT)
    Q_PROPERTY(Fact *yAxis READ yAxis CONSTANT)
    Q_PROPERTY(Fact *zAxis READ zAxis CONSTANT)
    Q_PROPERTY(Fact *clipCount1 READ clipCount1 CONSTANT)
    Q_PROPERTY(Fact *clipCount2 READ clipCount2 CONSTANT)
    Q_PROPERTY(Fact *clipCount3 READ clipCount3 CONSTANT)

public:
    explicit VehicleVibrationFactGroup(QObject *parent = nullptr);

    Fact *xAxis() { return &_xAxisFact; }
    Fact *yAxis() { return &_yAxisFact; }
    Fact *zAxis() { return &_zAxisFact; }
    // The numbers stand for accelerometers, not for axes: clipCount1 has no special link to xAxis.
    Fact *clipCount1() { return &_clipCount1Fact; }
    Fact *clipCount2() { return &_clipCount2Fact; }
    Fact *clipCount3() { return &_clipCount3Fact; }

    void handleMessage(Vehicle *vehicle, const mavlink_message_t &message) override;

private:
    Fact _xAxisFact{0, QStringLiteral("xAxis"), FactMetaData::valueTypeDouble};
    Fact _yAxisFact{0, QStringLiteral("yAxis"), FactMetaData::valueTypeDouble};
    Fact _zAxisFact{0, QStringLiteral("zAxis"), FactMetaData::valueTypeDouble};
    // Unsigned 32-bit like the message field, so the full count fits. The sender does the
    // counting; the group stores the total it receives and adds nothing up itself.
    Fact _clipCount1Fact{0, QStringLiteral("clipCount1"), FactMetaData::valueTypeUint32};
    Fact _clipCount2Fact{0, QStringLiteral("clipCount2"), FactMetaData::valueTypeUint32};
    Fact _clipCount3Fact{0, QStringLiteral("clipCount3"), FactMetaData::valueTypeUint32};
};
