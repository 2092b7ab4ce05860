#pragma once

#include "Utilities/Time/OBKClock.h"

// Real time: the steady clock for readings, a QTimer behind every timer.
class OBKSystemClock final : public OBKClock
{
public:
    OBKSystemClock() = default;

    qint64 msecs() const override;
    QDateTime utc() const override;

protected:
    void armTimer(OBKTimer *timer, int intervalMsecs) override;
    void disarmTimer(OBKTimer *timer) override;
    int remainingMsecs(const OBKTimer *timer) const override;
};
