/*
 * Measures from a stored start on OBKClock's milliseconds; a separate flag marks it as started,
 * since 0 may be a real start time.
 */
#include "StateMachineClock.h"

#include "Utilities/Time/OBKClock.h"

qint64 StateMachineClock::now()
{
    return OBKClock::nowMsecs();
}

void StateMachineClock::start()
{
    _start = now();
    _valid = true;
}

void StateMachineClock::invalidate()
{
    _valid = false;
    _start = 0;
}

qint64 StateMachineClock::elapsed() const
{
    return _valid ? now() - _start : 0;
}
