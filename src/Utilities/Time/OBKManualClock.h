#pragma once

#include "Utilities/Time/OBKClock.h"

#include <QtCore/QDateTime>

#include <atomic>
#include <chrono>
#include <vector>

class QThread;

// A clock that moves only when told to, for tests. advance() fires every timer
// that falls due, in deadline order (start order among equal deadlines),
// synchronously on the calling thread; timers started by a handler fire too
// when they fall due inside the same advance. It drives the timers of the
// thread that created it; other threads keep real time.
class OBKManualClock final : public OBKClock
{
public:
    explicit OBKManualClock(qint64 startMsecs = 0,
                            QDateTime utcAtStart = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC));
    ~OBKManualClock() override;

    // Readable from any thread: workers measure time on the test's clock too.
    qint64 msecs() const override { return _now.load(std::memory_order_relaxed); }
    QDateTime utc() const override { return _utcAtStart.addMSecs(msecs() - _startMsecs); }

    void advance(qint64 byMsecs);
    void advance(std::chrono::milliseconds by) { advance(qint64(by.count())); }
    // Timers waiting on this clock.
    int pendingTimers() const { return int(_pending.size()); }
    // The clock time at which the earliest waiting timer falls due; -1 when none waits.
    qint64 nextDeadline() const;

protected:
    bool drivesCurrentThread() const override;
    void armTimer(OBKTimer *timer, int intervalMsecs) override;
    void disarmTimer(OBKTimer *timer) override;
    int remainingMsecs(const OBKTimer *timer) const override;

private:
    struct Pending
    {
        OBKTimer *timer = nullptr;
        qint64 deadline = 0;
        quint64 order = 0;
    };

    void _schedule(OBKTimer *timer, qint64 deadline);
    std::vector<Pending>::iterator _find(const OBKTimer *timer);

    qint64 _startMsecs = 0;
    std::atomic<qint64> _now{0};
    QDateTime _utcAtStart;
    QThread *_thread = nullptr;
    std::vector<Pending> _pending;
    quint64 _nextOrder = 0;
    bool _advancing = false;
};
