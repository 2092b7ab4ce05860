/*
 * Gathers a recovery policy through chained setters and hands it over in build(), which creates
 * the state under the machine and writes the values straight into its members. Nothing reaches the
 * machine before build(), so the order of the setters does not matter.
 */
#include "ErrorRecoveryBuilder.h"

#include "Utilities/StateMachine/OBKStateMachine.h"
#include "Utilities/StateMachine/States/ErrorRecoveryState.h"

ErrorRecoveryBuilder::ErrorRecoveryBuilder(OBKStateMachine *machine, const QString &name)
    : _machine(machine)
    , _name(name)
{
}

ErrorRecoveryBuilder &ErrorRecoveryBuilder::setAction(std::function<bool()> action)
{
    _action = std::move(action);
    return *this;
}

ErrorRecoveryBuilder &ErrorRecoveryBuilder::setFallback(std::function<bool()> fallback)
{
    _fallback = std::move(fallback);
    return *this;
}

ErrorRecoveryBuilder &ErrorRecoveryBuilder::setRollback(std::function<void()> rollback)
{
    _rollback = std::move(rollback);
    return *this;
}

ErrorRecoveryBuilder &ErrorRecoveryBuilder::setMaxRetries(int maxRetries)
{
    // Negative values are raised to 0 here and in the next two setters, so -3 retries becomes 0.
    _maxRetries = qMax(0, maxRetries);
    return *this;
}

ErrorRecoveryBuilder &ErrorRecoveryBuilder::setRetryDelay(int msecs)
{
    _retryDelayMsecs = qMax(0, msecs);
    return *this;
}

ErrorRecoveryBuilder &ErrorRecoveryBuilder::setTimeout(int msecs)
{
    _timeoutMsecs = qMax(0, msecs);
    return *this;
}

ErrorRecoveryBuilder &ErrorRecoveryBuilder::setExhaustedBehavior(ExhaustedBehavior behavior)
{
    _behavior = behavior;
    return *this;
}

ErrorRecoveryState *ErrorRecoveryBuilder::build()
{
    if (!_machine) {
        return nullptr;
    }
    auto *state = new ErrorRecoveryState(_name, _machine);
    // The callbacks are moved out, so a builder serves for one build(); the numbers are copied.
    state->_action = std::move(_action);
    state->_fallback = std::move(_fallback);
    state->_rollback = std::move(_rollback);
    state->_maxRetries = _maxRetries;
    state->_retryDelayMsecs = _retryDelayMsecs;
    state->_timeoutMsecs = _timeoutMsecs;
    state->_behavior = _behavior;
    // Covers a global error state set before build(); one set later is not connected here.
    _machine->wireGlobalErrorState(state);
    return state;
}
