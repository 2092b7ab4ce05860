#pragma once

#include "Utilities/StateMachine/States/OBKState.h"

#include "Utilities/Time/OBKTimer.h"

class RetryTransition;

// Base of every state that waits for something. Owns the single-shot time-out
// timer, applies the machine's per-state time-out override, counts time-outs
// in the machine, and ends a wait at most once per entry.
class WaitStateBase : public OBKState
{
    Q_OBJECT

public:
    // A negative time-out is taken as 0: wait without a time limit.
    WaitStateBase(const QString &name, QState *parent, int timeoutMsecs);

    int timeoutMsecs() const { return _timeoutMsecs; }
    // The time-out this state runs with: the machine's override when set.
    int effectiveTimeoutMsecs() const;
    bool isWaitCompleted() const { return _completed; }

    // Ends the wait successfully: completed(), then advance().
    void waitComplete();
    // Ends the wait with error().
    void waitFailed();

signals:
    void completed();
    void timeout();
    void timedOut();

protected:
    virtual void onWaitEntered();
    virtual void onWaitExited();
    virtual void onWaitTimeout();
    virtual void connectWaitSignal() = 0;
    virtual void disconnectWaitSignal() = 0;

private slots:
    void _onEntered();
    void _onExited();
    void _onTimeout();

private:
    // RetryTransition re-arms the wait of its source without leaving it.
    friend class RetryTransition;
    void _rearm();
    bool _endWait();

    int _timeoutMsecs = 0;
    OBKTimer _timer;
    bool _completed = false;
};
