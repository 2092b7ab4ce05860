#include "OBKTimer.h"

#include "Utilities/Time/OBKClock.h"

#include <QtCore/QTimer>

OBKTimer::OBKTimer(QObject *parent)
    : QObject(parent)
{
}

OBKTimer::~OBKTimer()
{
    stop();
}

void OBKTimer::setInterval(int msecs)
{
    _intervalMsecs = qMax(0, msecs);
    if (isActive()) {
        start();
    }
}

void OBKTimer::start(int msecs)
{
    _intervalMsecs = qMax(0, msecs);
    start();
}

void OBKTimer::start()
{
    stop();
    OBKClock *clock = OBKClock::current();
    if (!clock->drivesCurrentThread()) {
        clock = OBKClock::system();
    }
    _clock = clock;
    _clock->armTimer(this, _intervalMsecs);
}

void OBKTimer::stop()
{
    if (_clock) {
        OBKClock *clock = std::exchange(_clock, nullptr);
        clock->disarmTimer(this);
    }
}

int OBKTimer::remainingTime() const
{
    return _clock ? _clock->remainingMsecs(this) : -1;
}

// A single-shot timer is no longer active by the time its handlers run, so a
// handler may start it again; a repeating one has already been rescheduled.
void OBKTimer::_fire()
{
    if (_singleShot) {
        _clock = nullptr;
    }
    emit timeout();
}

void OBKTimer::_release()
{
    _clock = nullptr;
}

QTimer *OBKTimer::_systemTimer()
{
    if (!_backing) {
        _backing = new QTimer(this);
        (void)connect(_backing, &QTimer::timeout, this, &OBKTimer::_fire);
    }
    return _backing;
}

OBKTimer *OBKTimer::_oneShotFor(const QObject *context)
{
    // A child of the context, so that it dies with it and never fires for it.
    auto *timer = new OBKTimer(const_cast<QObject *>(context));
    timer->setSingleShot(true);
    (void)connect(timer, &OBKTimer::timeout, timer, &QObject::deleteLater);
    return timer;
}
