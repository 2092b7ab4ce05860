#pragma once

#include "Utilities/StateMachine/Transitions/OBKSignalTransition.h"

#include <functional>

// Runs an action on a signal without leaving the source state: no exit, no
// entry, no timers restarted.
class InternalTransition : public OBKSignalTransition
{
    Q_OBJECT

public:
    template<typename Sender, typename Signal>
    InternalTransition(const Sender *sender, Signal signal, std::function<void()> action)
        : OBKSignalTransition(sender, signal)
        , _action(std::move(action))
    {
        setTransitionType(QAbstractTransition::InternalTransition);
    }

protected:
    void onTransition(QEvent *event) override;

private:
    std::function<void()> _action;
};
