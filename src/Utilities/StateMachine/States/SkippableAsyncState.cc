/*
 * Asks the predicate at the start of the wait and then runs either the skip action or the job. The
 * job receives the state itself, so it can register a completion signal or end the wait directly.
 */
#include "SkippableAsyncState.h"

#include "Utilities/StateMachine/OBKStateMachine.h"

SkippableAsyncState::SkippableAsyncState(const QString &name, QState *parent, SkipPredicate skipPredicate,
                                         Action action, SkipAction skipAction, int timeoutMsecs)
    : WaitStateBase(name, parent, timeoutMsecs)
    , _skipPredicate(std::move(skipPredicate))
    , _action(std::move(action))
    , _skipAction(std::move(skipAction))
{
}

void SkippableAsyncState::onWaitEntered()
{
    _skipped = false;
    // Without a predicate the job runs.
    if (_skipPredicate && _skipPredicate()) {
        qCDebug(OBKStateMachineLog).noquote() << "Skip condition met, skipping" << stateName();
        _skipped = true;
        if (_skipAction) {
            _skipAction();
        }
        // Queued so that the machine leaves only after the entry has finished.
        queueInEntry([this] { emit skipped(); });
        return;
    }
    qCDebug(OBKStateMachineLog).noquote() << "Condition not met, executing" << stateName();
    if (_action) {
        _action(this);
    }
}

// Nothing to connect yet: the action names its sender through connectToCompletion() while it runs.
void SkippableAsyncState::connectWaitSignal()
{
}

void SkippableAsyncState::disconnectWaitSignal()
{
    // Re-arming the wait does not bring this connection back, so a retry action that relies on it
    // has to call connectToCompletion() again.
    _completion.drop();
}
