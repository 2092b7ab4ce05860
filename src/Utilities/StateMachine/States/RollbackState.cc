/*
 * Does all its work within the entry: the result of the forward action selects either advance() or
 * the rollback path.
 */
#include "RollbackState.h"

#include "Utilities/StateMachine/OBKStateMachine.h"

RollbackState::RollbackState(const QString &name, QState *parent, std::function<bool()> forward,
                             std::function<void()> rollback)
    : OBKState(name, parent)
    , _forward(std::move(forward))
    , _rollback(std::move(rollback))
{
}

void RollbackState::onEnter()
{
    // An empty forward action counts as failed, so the rollback runs.
    if (_forward && _forward()) {
        emit forwardSucceeded();
        emit advance();
        return;
    }
    qCDebug(OBKStateMachineLog).noquote() << stateName() << "forward action failed, rolling back";
    emit forwardFailed();
    emit rollingBack();
    if (_rollback) {
        _rollback();
    }
    // Emitted even without a rollback action; the rollback returns no result that could be
    // checked.
    emit rollbackComplete();
    emit error();
}
