#pragma once

#include <QtCore/QObject>

#include <chrono>
#include <utility>

class OBKClock;
class QTimer;

// A timer on the program's clock (see OBKClock): single-shot or repeating,
// emitting timeout(). It binds to the clock current at start(); on the system
// clock a QTimer runs it, on a manual clock it fires while the clock is
// advanced, on the advancing thread.
class OBKTimer : public QObject
{
    Q_OBJECT

public:
    explicit OBKTimer(QObject *parent = nullptr);
    ~OBKTimer() override;

    void setInterval(int msecs);
    void setInterval(std::chrono::milliseconds interval) { setInterval(int(interval.count())); }
    int interval() const { return _intervalMsecs; }
    void setSingleShot(bool singleShot) { _singleShot = singleShot; }
    bool isSingleShot() const { return _singleShot; }

    // (Re)starts from now, on the clock current at this call.
    void start();
    void start(int msecs);
    void start(std::chrono::milliseconds interval) { start(int(interval.count())); }
    void stop();
    bool isActive() const { return _clock != nullptr; }
    // Milliseconds until the next timeout; -1 when not active.
    int remainingTime() const;

    // Calls `slot` on `context` once after `msecs`, unless `context` is
    // destroyed first. Call it from the context's thread.
    template <typename Context, typename Slot>
    static void singleShot(int msecs, const Context *context, Slot &&slot)
    {
        OBKTimer *timer = _oneShotFor(context);
        (void)connect(timer, &OBKTimer::timeout, context, std::forward<Slot>(slot));
        timer->start(msecs);
    }
    template <typename Context, typename Slot>
    static void singleShot(std::chrono::milliseconds interval, const Context *context, Slot &&slot)
    {
        singleShot(int(interval.count()), context, std::forward<Slot>(slot));
    }

signals:
    void timeout();

private:
    friend class OBKClock;
    friend class OBKSystemClock;

    static OBKTimer *_oneShotFor(const QObject *context);
    void _fire();
    void _release();
    QTimer *_systemTimer();
    QTimer *_systemTimerIfAny() const { return _backing; }

    OBKClock *_clock = nullptr;
    QTimer *_backing = nullptr;
    int _intervalMsecs = 0;
    bool _singleShot = false;
};
