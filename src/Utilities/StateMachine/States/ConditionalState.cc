#include "ConditionalState.h"

#include "Utilities/StateMachine/OBKStateMachine.h"

ConditionalState::ConditionalState(const QString &name, QState *parent, std::function<bool()> condition,
                                   std::function<void()> action)
    : OBKState(name, parent)
    , _condition(std::move(condition))
    , _action(std::move(action))
{
    connect(this, &QAbstractState::entered, this, &ConditionalState::_onEntered);
}

void ConditionalState::_onEntered()
{
    if (_condition && _condition()) {
        qCDebug(OBKStateMachineLog).noquote() << "Condition met, executing" << stateName();
        if (_action) {
            _action();
        }
        queueInEntry([this] { emit advance(); });
    } else {
        qCDebug(OBKStateMachineLog).noquote() << "Condition not met, skipping" << stateName();
        queueInEntry([this] { emit skipped(); });
    }
}
