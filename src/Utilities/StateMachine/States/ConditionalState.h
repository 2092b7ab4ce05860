#pragma once

#include "Utilities/StateMachine/States/OBKState.h"

// Runs its action and advances when the condition holds on entry; otherwise
// emits skipped(). Both results arrive from the event loop.
class ConditionalState : public OBKState
{
    Q_OBJECT

public:
    ConditionalState(const QString &name, QState *parent, std::function<bool()> condition,
                     std::function<void()> action = {});

signals:
    void skipped();

private slots:
    void _onEntered();

private:
    std::function<bool()> _condition;
    std::function<void()> _action;
};
