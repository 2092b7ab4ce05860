#pragma once

#include "Utilities/StateMachine/States/OBKState.h"

// Runs a function on entry, then advances.
class FunctionState : public OBKState
{
    Q_OBJECT

public:
    FunctionState(const QString &name, QState *parent, std::function<void()> function);

private:
    std::function<void()> _function;
};
