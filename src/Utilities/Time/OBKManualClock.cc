/*
 * Keeps waiting timers in an unsorted list of deadlines and moves time only inside advance(),
 * which picks the earliest entry again and again, sets the clock to its deadline and fires it.
 * Timers enter the list through armTimer() and leave it when stopped, when a single shot fires or
 * when the clock is destroyed. The list has no lock, so it relies on drivesCurrentThread() to keep
 * the timers of other threads out.
 */
#include "OBKManualClock.h"

#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Time/OBKTimer.h"

#include <QtCore/QThread>

#include <algorithm>

OBK_LOGGING_CATEGORY(OBKManualClockLog, "Utilities.Time.OBKManualClock")

OBKManualClock::OBKManualClock(qint64 startMsecs, QDateTime utcAtStart)
    : _startMsecs(startMsecs)
    , _now(startMsecs)
    , _utcAtStart(std::move(utcAtStart))
    , _thread(QThread::currentThread())
{
}

// Timers still waiting lose their clock and become inactive. Still being
// current means the clock went before its scope: a fault in the test.
OBKManualClock::~OBKManualClock()
{
    if (OBKClock::current() == this) {
        qCWarning(OBKManualClockLog) << "destroyed while still the current clock";
    }
    // Releasing clears the timer's clock pointer, so a later stop() does not call into this
    // destroyed clock.
    for (const Pending &pending : std::exchange(_pending, {})) {
        releaseTimer(pending.timer);
    }
}

bool OBKManualClock::drivesCurrentThread() const
{
    return QThread::currentThread() == _thread;
}

void OBKManualClock::armTimer(OBKTimer *timer, int intervalMsecs)
{
    _schedule(timer, msecs() + intervalMsecs);
}

void OBKManualClock::_schedule(OBKTimer *timer, qint64 deadline)
{
    // A timer has at most one entry, so starting it again replaces the old deadline and also moves
    // it behind others due at the same time.
    const auto it = _find(timer);
    if (it != _pending.end()) {
        _pending.erase(it);
    }
    _pending.push_back(Pending{timer, deadline, _nextOrder++});
}

void OBKManualClock::disarmTimer(OBKTimer *timer)
{
    const auto it = _find(timer);
    if (it != _pending.end()) {
        _pending.erase(it);
    }
}

int OBKManualClock::remainingMsecs(const OBKTimer *timer) const
{
    const auto it = const_cast<OBKManualClock *>(this)->_find(timer);
    // A deadline of 150 read at time 120 gives 30; a timer that is due but not yet fired gives 0,
    // which stays distinct from -1 for not waiting.
    return it == _pending.end() ? -1 : int(qMax<qint64>(0, it->deadline - msecs()));
}

qint64 OBKManualClock::nextDeadline() const
{
    const auto next = std::min_element(_pending.begin(), _pending.end(),
                                       [](const Pending &a, const Pending &b) { return a.deadline < b.deadline; });
    return next == _pending.end() ? -1 : next->deadline;
}

std::vector<OBKManualClock::Pending>::iterator OBKManualClock::_find(const OBKTimer *timer)
{
    return std::find_if(_pending.begin(), _pending.end(), [timer](const Pending &p) { return p.timer == timer; });
}

void OBKManualClock::advance(qint64 byMsecs)
{
    // A nested call would move time past the outer target, and the outer call would then set it
    // back.
    if (_advancing) {
        qCWarning(OBKManualClockLog) << "advance() from a timer handler is ignored";
        return;
    }
    if (byMsecs < 0) {
        qCWarning(OBKManualClockLog) << "cannot go back in time:" << byMsecs;
        return;
    }
    _advancing = true;
    const qint64 target = msecs() + byMsecs;
    // With a repeating 40 ms timer started at 0, advance(100) fires at 40 and 80, leaves the next
    // deadline at 120 and ends at 100. The search starts afresh each round because handlers may
    // start or stop timers and so invalidate iterators.
    for (;;) {
        const auto next = std::min_element(_pending.begin(), _pending.end(), [](const Pending &a, const Pending &b) {
            return a.deadline != b.deadline ? a.deadline < b.deadline : a.order < b.order;
        });
        if (next == _pending.end() || next->deadline > target) {
            break;
        }
        // Taken out first, since both branches below change the list and invalidate `next`.
        OBKTimer *timer = next->timer;
        // The handler must see the time at which its timer fell due, and timers it starts count
        // from there.
        _now = qMax(msecs(), next->deadline);
        if (timer->isSingleShot()) {
            _pending.erase(next);
        } else {
            // At least 1 ms apart, so a repeating 0-ms timer cannot hold the advance forever.
            _schedule(timer, msecs() + qMax(1, timer->interval()));
        }
        // The list is already up to date here, so a handler can stop a repeating timer or restart
        // a single shot without its change being overwritten.
        fireTimer(timer);
    }
    _now = target;
    _advancing = false;
}
