/*
 * Runs the action directly on entry and, after each failure, again from a single-shot timer until
 * it succeeds or the attempts are used up. The attempt count decides between another timer start
 * and the final result, and leaving the state stops the timer.
 */
#include "RetryState.h"

#include "Utilities/StateMachine/OBKStateMachine.h"

RetryState::RetryState(const QString &name, QState *parent, std::function<bool()> action, int maxRetries,
                       int retryDelayMsecs, ExhaustedBehavior behavior)
    : OBKState(name, parent)
    , _action(std::move(action))
    , _maxRetries(qMax(0, maxRetries))
    , _retryDelayMsecs(qMax(0, retryDelayMsecs))
    , _behavior(behavior)
{
    _retryTimer.setSingleShot(true);
    connect(&_retryTimer, &OBKTimer::timeout, this, &RetryState::_executeAction);
}

void RetryState::onEnter()
{
    _attemptCount = 0;
    _skipped = false;
    _executeAction();
}

// A pending retry belongs to this entry only: once the state is left it must
// not run the action again.
void RetryState::onLeave()
{
    _retryTimer.stop();
}

void RetryState::_executeAction()
{
    if (!isEntered()) {
        return;
    }
    ++_attemptCount;
    qCDebug(OBKStateMachineLog).noquote()
        << stateName() << "attempt" << _attemptCount << "of" << _maxRetries + 1;

    // An empty action counts as a failure and goes through all the retries.
    if (_action && _action()) {
        qCDebug(OBKStateMachineLog).noquote() << stateName() << "succeeded on attempt" << _attemptCount;
        emit succeeded();
        emit advance();
        return;
    }

    // The count already includes the run that just failed. With _maxRetries at 2, runs 1 and 2
    // start the timer and run 3 falls through to the exhausted branch.
    if (_attemptCount <= _maxRetries) {
        qCDebug(OBKStateMachineLog).noquote()
            << stateName() << "failed, retrying in" << _retryDelayMsecs << "ms";
        // Announces the coming attempt, not the failed one: after the first failure with two
        // retries it emits 2 and 3.
        emit retrying(_attemptCount + 1, _maxRetries + 1);
        _retryTimer.start(_retryDelayMsecs);
        return;
    }

    qCDebug(OBKStateMachineLog).noquote() << stateName() << "all retries exhausted";
    emit exhausted();
    if (_behavior == EmitAdvance) {
        // Set before skipped() and advance(), so that their slots can already read wasSkipped().
        _skipped = true;
        emit skipped();
        emit advance();
    } else {
        emit error();
    }
}
