#include "CircuitBreakerState.h"

#include "Utilities/StateMachine/OBKStateMachine.h"

CircuitBreakerState::CircuitBreakerState(const QString &name, QState *parent, std::function<bool()> action,
                                         int failureThreshold, int resetTimeoutMsecs)
    : OBKState(name, parent)
    , _action(std::move(action))
    , _failureThreshold(qMax(1, failureThreshold))
    , _resetTimeoutMsecs(qMax(0, resetTimeoutMsecs))
{
}

void CircuitBreakerState::onEnter()
{
    if (_state == Open) {
        if (_openedClock.elapsed() < _resetTimeoutMsecs) {
            qCDebug(OBKStateMachineLog).noquote() << stateName() << "circuit open, failing fast";
            emit failed();
            emit error();
            return;
        }
        qCDebug(OBKStateMachineLog).noquote() << stateName() << "circuit half open, trying once";
        _state = HalfOpen;
    }

    if (_action && _action()) {
        const bool recovered = _state == HalfOpen;
        _state = Closed;
        _failureCount = 0;
        if (recovered) {
            qCDebug(OBKStateMachineLog).noquote() << stateName() << "circuit closed again";
            emit circuitReset();
        }
        emit succeeded();
        emit advance();
        return;
    }

    ++_failureCount;
    emit failed();
    if (_state == HalfOpen || _failureCount >= _failureThreshold) {
        _trip();
    }
    emit error();
}

void CircuitBreakerState::_trip()
{
    qCDebug(OBKStateMachineLog).noquote() << stateName() << "circuit opened after" << _failureCount << "failures";
    _state = Open;
    _openedClock.start();
    emit tripped();
}
