#include "OBKClock.h"

#include "Utilities/Time/OBKSystemClock.h"
#include "Utilities/Time/OBKTimer.h"

#include <QtCore/QDateTime>

#include <atomic>
#include <thread>

namespace {

std::atomic<OBKClock *> currentClock{nullptr};
// Readings under way on any thread (link workers read the clock too). A clock taken out of the
// current place waits until they are done, so that a reader that took it just before is never
// left inside a clock being destroyed.
std::atomic<int> readers{0};

template <typename Reading>
auto readCurrent(Reading reading)
{
    (void)readers.fetch_add(1, std::memory_order_seq_cst);
    OBKClock *const clock = OBKClock::current();
    auto value = reading(clock);
    (void)readers.fetch_sub(1, std::memory_order_release);
    return value;
}

void waitForReaders()
{
    while (readers.load(std::memory_order_acquire) != 0) {
        std::this_thread::yield();
    }
}

} // namespace

// A clock that goes while still current leaves the system clock in its place
// rather than a dangling one.
OBKClock::~OBKClock()
{
    OBKClock *self = this;
    if (currentClock.compare_exchange_strong(self, nullptr, std::memory_order_seq_cst)) {
        waitForReaders();
    }
}

OBKClock *OBKClock::system()
{
    // Never destroyed: a thread that ends after main returns (a log replay's worker whose
    // timer stops on its way out) may still read it while static objects are torn down.
    static OBKSystemClock *const clock = new OBKSystemClock;
    return clock;
}

OBKClock *OBKClock::current()
{
    OBKClock *clock = currentClock.load(std::memory_order_acquire);
    return clock ? clock : system();
}

qint64 OBKClock::nowMsecs()
{
    return readCurrent([](const OBKClock *clock) { return clock->msecs(); });
}

QDateTime OBKClock::nowUtc()
{
    return readCurrent([](const OBKClock *clock) { return clock->utc(); });
}

OBKClock *OBKClock::install(OBKClock *clock)
{
    OBKClock *previous = currentClock.exchange(clock == system() ? nullptr : clock, std::memory_order_seq_cst);
    waitForReaders();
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
