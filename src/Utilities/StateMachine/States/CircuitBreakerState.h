#pragma once

#include "Utilities/StateMachine/Helpers/StateMachineClock.h"
#include "Utilities/StateMachine/States/OBKState.h"

// Runs an action on each entry unless repeated failures opened the circuit:
// while open, entries fail at once without calling the action; after the
// reset time one trial call (half open) decides whether it closes again.
// The circuit's state survives across entries.
class CircuitBreakerState : public OBKState
{
    Q_OBJECT

public:
    enum State { Closed = 0, Open = 1, HalfOpen = 2 };
    Q_ENUM(State)

    CircuitBreakerState(const QString &name, QState *parent, std::function<bool()> action,
                        int failureThreshold, int resetTimeoutMsecs);

    State circuitState() const { return _state; }
    int failureCount() const { return _failureCount; }

signals:
    void tripped();
    void circuitReset();
    void succeeded();
    void failed();

protected:
    void onEnter() override;

private:
    void _trip();

    std::function<bool()> _action;
    int _failureThreshold = 1;
    int _resetTimeoutMsecs = 0;
    State _state = Closed;
    int _failureCount = 0;
    StateMachineClock _openedClock;
};
