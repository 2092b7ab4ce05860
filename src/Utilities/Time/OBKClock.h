#pragma once

#include <QtCore/QtGlobal>

class OBKTimer;
class QDateTime;

// The program's one source of time: a monotonic reading in milliseconds, the
// wall-clock time, and the scheduling of every OBKTimer. The current clock is
// process-wide; it is the system clock unless a test installs a manual one
// through OBKClockScope.
//
// A timer binds to the clock that is current when it is started (not when it
// is constructed), and stays with it until it fires for the last time, is
// stopped, or that clock goes away. Objects built before a test installs its
// clock therefore still run on the test's clock once they start their timers.
class OBKClock
{
public:
    virtual ~OBKClock();

    // Milliseconds on a monotonic scale; only differences matter.
    virtual qint64 msecs() const = 0;
    virtual QDateTime utc() const = 0;

    static OBKClock *current();
    static OBKClock *system();
    // Readings of the current clock.
    static qint64 nowMsecs();
    static QDateTime nowUtc();

protected:
    OBKClock() = default;

    // Whether timers started on the calling thread may be driven by this
    // clock; others run on the system clock.
    virtual bool drivesCurrentThread() const { return true; }
    // Schedules `timer` to fire after `intervalMsecs`; replaces an earlier schedule.
    virtual void armTimer(OBKTimer *timer, int intervalMsecs) = 0;
    virtual void disarmTimer(OBKTimer *timer) = 0;
    virtual int remainingMsecs(const OBKTimer *timer) const = 0;

    // For the clocks: a fired timer's delivery and the loss of its clock.
    static void fireTimer(OBKTimer *timer);
    static void releaseTimer(OBKTimer *timer);

private:
    friend class OBKTimer;
    friend class OBKClockScope;
    Q_DISABLE_COPY_MOVE(OBKClock)

    // Makes `clock` current (nullptr: the system clock) and returns the previous one.
    static OBKClock *install(OBKClock *clock);
};
