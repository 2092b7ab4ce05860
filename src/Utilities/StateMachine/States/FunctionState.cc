#include "FunctionState.h"

#include "Utilities/StateMachine/OBKStateMachine.h"

FunctionState::FunctionState(const QString &name, QState *parent, std::function<void()> function)
    : OBKState(name, parent)
    , _function(std::move(function))
{
    Q_ASSERT_X(_function, "FunctionState", "a function state needs a function");
    connect(this, &QAbstractState::entered, this, [this] {
        if (_function) {
            _function();
        }
        emit advance();
    });
}
