/*
 * Runs one wait per entry: entered() connects the signal, calls the hook and starts the timer, and
 * exited() undoes this. waitComplete() and waitFailed() both pass through _endWait(), which lets
 * only the first of them through. A time-out does not mark the wait as completed, so
 * RetryTransition can arm it again.
 */
#include "WaitStateBase.h"

#include "Utilities/StateMachine/OBKStateMachine.h"

WaitStateBase::WaitStateBase(const QString &name, QState *parent, int timeoutMsecs)
    : OBKState(name, parent)
    , _timeoutMsecs(qMax(0, timeoutMsecs))
{
    _timer.setSingleShot(true);
    connect(&_timer, &OBKTimer::timeout, this, &WaitStateBase::_onTimeout);
    connect(this, &QAbstractState::entered, this, &WaitStateBase::_onEntered);
    connect(this, &QAbstractState::exited, this, &WaitStateBase::_onExited);
}

int WaitStateBase::effectiveTimeoutMsecs() const
{
    const OBKStateMachine *m = obkMachine();
    return m ? m->effectiveTimeout(objectName(), _timeoutMsecs) : _timeoutMsecs;
}

void WaitStateBase::_onEntered()
{
    _completed = false;
    // Connected before the hook, so that a signal set off by work started there is not missed.
    connectWaitSignal();
    onWaitEntered();

    const int msecs = effectiveTimeoutMsecs();
    const OBKStateMachine *m = obkMachine();
    if (m && m->timeoutOverride(objectName()) >= 0) {
        qCDebug(OBKStateMachineLog).noquote()
            << stateName() << "using timeout override:" << msecs << "ms";
    }
    if (msecs > 0) {
        _timer.start(msecs);
    }
}

void WaitStateBase::_onExited()
{
    _timer.stop();
    disconnectWaitSignal();
    onWaitExited();
}

void WaitStateBase::_onTimeout()
{
    // The timer starts after onWaitEntered(), so it can be running although the hook has already
    // completed the wait; such a time-out is dropped.
    if (_completed) {
        return;
    }
    qCDebug(OBKStateMachineLog).noquote() << "Timeout" << stateName();
    if (OBKStateMachine *m = obkMachine()) {
        m->recordTimeout(objectName());
    }
    disconnectWaitSignal();
    onWaitTimeout();
}

// Starts the connection and the full time-out over, but does not call onWaitEntered() again.
void WaitStateBase::_rearm()
{
    disconnectWaitSignal();
    connectWaitSignal();
    const int msecs = effectiveTimeoutMsecs();
    if (msecs > 0) {
        _timer.start(msecs);
    }
}

// A completion or failure that arrives after the state was left belongs to
// an old wait and is ignored.
bool WaitStateBase::_endWait()
{
    if (_completed || !isEntered()) {
        return false;
    }
    // Set before the callers emit anything, so that a slot calling waitComplete() or waitFailed()
    // again has no effect.
    _completed = true;
    _timer.stop();
    disconnectWaitSignal();
    return true;
}

void WaitStateBase::waitComplete()
{
    if (_endWait()) {
        emit completed();
        emit advance();
    }
}

void WaitStateBase::waitFailed()
{
    if (_endWait()) {
        emit error();
    }
}

void WaitStateBase::onWaitEntered()
{
}

void WaitStateBase::onWaitExited()
{
}

void WaitStateBase::onWaitTimeout()
{
    // RetryTransition listens to timedOut(), so an override that does not emit it gets no retries.
    emit timeout();
    emit timedOut();
}
