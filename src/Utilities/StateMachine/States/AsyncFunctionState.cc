#include "AsyncFunctionState.h"

#include "Utilities/StateMachine/OBKStateMachine.h"

AsyncFunctionState::AsyncFunctionState(const QString &name, QState *parent, SetupFunction setupFunction,
                                       int timeoutMsecs)
    : WaitStateBase(name, parent, timeoutMsecs)
    , _setupFunction(std::move(setupFunction))
{
}

void AsyncFunctionState::onWaitEntered()
{
    if (_setupFunction) {
        _setupFunction(this);
    }
    if (!_completion.isValid() && effectiveTimeoutMsecs() == 0 && !isWaitCompleted()) {
        qCCritical(OBKStateMachineLog).noquote()
            << stateName() << "has no completion connection and no timeout - state may hang indefinitely";
    }
}

void AsyncFunctionState::connectWaitSignal()
{
}

void AsyncFunctionState::disconnectWaitSignal()
{
    _completion.drop();
}
