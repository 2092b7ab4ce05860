/*
 * The transition acts as its own signal sender: expiry of the timer is passed on as its own
 * timeout(), which is the signal the state machine waits for.
 */
#include "TimeoutTransition.h"

#include <QtStateMachine/QAbstractState>
#include <QtStateMachine/QState>

TimeoutTransition::TimeoutTransition(QState *source, QAbstractState *target, int timeoutMsecs)
    : OBKSignalTransition(source)
    , _timeoutMsecs(qMax(0, timeoutMsecs))
{
    setSenderObject(this);
    // setSignal() takes the text form that SIGNAL() makes, here "2timeout()", so the signal code
    // is put before the signature.
    setSignal(QMetaMethod::fromSignal(&TimeoutTransition::timeout).methodSignature().prepend('0' + QSIGNAL_CODE));
    setTargetState(target);

    _timer.setSingleShot(true);
    connect(&_timer, &OBKTimer::timeout, this, &TimeoutTransition::timeout);
    if (source) {
        connect(source, &QAbstractState::entered, this, &TimeoutTransition::_onSourceStateEntered);
        connect(source, &QAbstractState::exited, this, &TimeoutTransition::_onSourceStateExited);
    }
}

void TimeoutTransition::_onSourceStateEntered()
{
    _timer.start(_timeoutMsecs);
}

void TimeoutTransition::_onSourceStateExited()
{
    _timer.stop();
}
