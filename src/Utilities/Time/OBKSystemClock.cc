#include "OBKSystemClock.h"

#include "Utilities/Time/OBKTimer.h"

#include <QtCore/QDateTime>
#include <QtCore/QTimer>

#include <chrono>

namespace {
// Coarse timers may run up to 5 % late; below this a time-out that is seconds
// long would drift noticeably, so short intervals get a precise timer.
constexpr int preciseBelowMsecs = 20000;
}

qint64 OBKSystemClock::msecs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QDateTime OBKSystemClock::utc() const
{
    return QDateTime::currentDateTimeUtc();
}

void OBKSystemClock::armTimer(OBKTimer *timer, int intervalMsecs)
{
    QTimer *backing = timer->_systemTimer();
    backing->setSingleShot(timer->isSingleShot());
    backing->setTimerType(intervalMsecs < preciseBelowMsecs ? Qt::PreciseTimer : Qt::CoarseTimer);
    backing->start(intervalMsecs);
}

void OBKSystemClock::disarmTimer(OBKTimer *timer)
{
    if (QTimer *backing = timer->_systemTimerIfAny()) {
        backing->stop();
    }
}

int OBKSystemClock::remainingMsecs(const OBKTimer *timer) const
{
    const QTimer *backing = timer->_systemTimerIfAny();
    return backing ? backing->remainingTime() : -1;
}
