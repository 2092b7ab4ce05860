#pragma once

#include <QtCore/QtGlobal>

class OBKClock;

// Makes a clock current for the scope's lifetime and puts the previous one
// back afterwards:  OBKManualClock clock; OBKClockScope scope(&clock);
class OBKClockScope
{
public:
    explicit OBKClockScope(OBKClock *clock);
    ~OBKClockScope();

private:
    Q_DISABLE_COPY_MOVE(OBKClockScope)

    OBKClock *_previous = nullptr;
};
