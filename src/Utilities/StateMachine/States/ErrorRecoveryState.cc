#include "ErrorRecoveryState.h"

#include "Utilities/StateMachine/OBKStateMachine.h"

ErrorRecoveryState::ErrorRecoveryState(const QString &name, QState *parent)
    : OBKState(name, parent)
{
    _retryTimer.setSingleShot(true);
    _timeoutTimer.setSingleShot(true);
    connect(&_retryTimer, &OBKTimer::timeout, this, &ErrorRecoveryState::_executeAction);
    connect(&_timeoutTimer, &OBKTimer::timeout, this, &ErrorRecoveryState::_onTimeout);
}

void ErrorRecoveryState::onEnter()
{
    _attemptCount = 0;
    _fallbackTried = false;
    _recoveryPath.clear();
    if (_timeoutMsecs > 0) {
        _timeoutTimer.start(_timeoutMsecs);
    }
    _executeAction();
}

// Both timers belong to this entry: after the state is left no retry, time-out
// or rollback may run.
void ErrorRecoveryState::onLeave()
{
    _retryTimer.stop();
    _timeoutTimer.stop();
}

void ErrorRecoveryState::_executeAction()
{
    if (!isEntered()) {
        return;
    }
    ++_attemptCount;
    qCDebug(OBKStateMachineLog).noquote()
        << stateName() << "attempt" << _attemptCount << "of" << _maxRetries + 1;

    if (_action && _action()) {
        _succeed(QStringLiteral("primary"), "primary action succeeded");
        return;
    }

    if (_attemptCount <= _maxRetries) {
        qCDebug(OBKStateMachineLog).noquote() << stateName() << "retrying in" << _retryDelayMsecs << "ms";
        emit retrying(_attemptCount + 1, _maxRetries + 1);
        _retryTimer.start(_retryDelayMsecs);
        return;
    }

    if (!_fallback || _fallbackTried) {
        _handleExhausted();
        return;
    }
    _fallbackTried = true;
    qCDebug(OBKStateMachineLog).noquote() << stateName() << "trying fallback";
    emit tryingFallback();
    if (_fallback()) {
        _succeed(QStringLiteral("fallback"), "fallback succeeded");
    } else {
        _handleExhausted();
    }
}

void ErrorRecoveryState::_succeed(const QString &path, const char *message)
{
    _timeoutTimer.stop();
    _recoveryPath = path;
    qCDebug(OBKStateMachineLog).noquote() << stateName() << message;
    emit succeeded();
    emit advance();
}

// A time-out skips the remaining retries and the fallback.
void ErrorRecoveryState::_onTimeout()
{
    if (!isEntered()) {
        return;
    }
    qCDebug(OBKStateMachineLog).noquote() << stateName() << "operation timed out";
    _retryTimer.stop();
    _handleExhausted();
}

void ErrorRecoveryState::_handleExhausted()
{
    _timeoutTimer.stop();
    if (_rollback) {
        qCDebug(OBKStateMachineLog).noquote() << stateName() << "executing rollback";
        emit rollingBack();
        _rollback();
    }
    emit exhausted();

    switch (_behavior) {
    case ErrorRecoveryBuilder::EmitAdvance:
        qCDebug(OBKStateMachineLog).noquote() << stateName() << "all options exhausted, continuing anyway";
        emit advance();
        break;
    case ErrorRecoveryBuilder::LogAndEmitError:
        qCWarning(OBKStateMachineLog).noquote() << stateName() << "all recovery options exhausted";
        emit error();
        break;
    case ErrorRecoveryBuilder::LogAndContinue:
        qCWarning(OBKStateMachineLog).noquote() << stateName() << "all recovery options exhausted, continuing";
        emit advance();
        break;
    case ErrorRecoveryBuilder::EmitError:
    default:
        qCDebug(OBKStateMachineLog).noquote() << stateName() << "all options exhausted, emitting error";
        emit error();
        break;
    }
}
