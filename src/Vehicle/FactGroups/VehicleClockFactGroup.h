/*
 * Presents the wall clock as a fact group, so that a display can bind to it as it does to
 * telemetry. The timer is a member and calls _tick(), which refreshes the facts after
 * construction.
 */
#pragma once

#include "FactSystem/Fact.h"
#include "FactSystem/FactGroup.h"
#include "Utilities/Time/OBKTimer.h"

// Local time, UTC time and date, refreshed by the group's own timer.
class VehicleClockFactGroup : public FactGroup
{
    Q_OBJECT
    Q_PROPERTY(Fact *currentTime READ currentTime CONSTANT)
    Q_PROPERTY(Fact *currentUTCTime READ currentUTCTime CONSTANT)
    Q_PROPERTY(Fact *currentDate READ currentDate CONSTANT)

public:
    explicit VehicleClockFactGroup(QObject *parent = nullptr);

    Fact *currentTime() { return &_currentTimeFact; }
    Fact *currentUTCTime() { return &_currentUTCTimeFact; }
    Fact *currentDate() { return &_currentDateFact; }

private:
    void _tick();

    OBKTimer _tickTimer;
    // The facts hold finished text, not time values, so they suit display and not arithmetic.
    Fact _currentTimeFact{0, QStringLiteral("currentTime"), FactMetaData::valueTypeString};
    Fact _currentUTCTimeFact{0, QStringLiteral("currentUTCTime"), FactMetaData::valueTypeString};
    Fact _currentDateFact{0, QStringLiteral("currentDate"), FactMetaData::valueTypeString};
};
