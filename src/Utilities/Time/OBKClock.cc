#include "OBKClock.h"

#include "Utilities/Time/OBKSystemClock.h"
#include "Utilities/Time/OBKTimer.h"

#include <QtCore/QDateTime>

#include <atomic>

namespace {
std::atomic<OBKClock *> currentClock{nullptr};
}

// A clock that goes while still current leaves the system clock in its place
// rather than a dangling one.
OBKClock::~OBKClock()
{
    OBKClock *self = this;
    (void)currentClock.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

OBKClock *OBKClock::system()
{
    static OBKSystemClock clock;
    return &clock;
}

OBKClock *OBKClock::current()
{
    OBKClock *clock = currentClock.load(std::memory_order_acquire);
    return clock ? clock : system();
}

qint64 OBKClock::nowMsecs()
{
    return current()->msecs();
}

QDateTime OBKClock::nowUtc()
{
    return current()->utc();
}

OBKClock *OBKClock::install(OBKClock *clock)
{
    OBKClock *previous = currentClock.exchange(clock == system() ? nullptr : clock, std::memory_order_acq_rel);
    return previous ? previous : system();
}

void OBKClock::fireTimer(OBKTimer *timer)
{
    timer->_fire();
}

void OBKClock::releaseTimer(OBKTimer *timer)
{
    timer->_release();
}
