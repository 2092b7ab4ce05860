#pragma once

#include "Utilities/StateMachine/Transitions/OBKSignalTransition.h"

#include <functional>

// A signal transition taken only when its guard holds at the time the signal
// arrives.
class GuardedTransition : public OBKSignalTransition
{
    Q_OBJECT

public:
    template<typename Sender, typename Signal>
    GuardedTransition(const Sender *sender, Signal signal, QAbstractState *target, std::function<bool()> guard)
        : OBKSignalTransition(sender, signal)
        , _guard(std::move(guard))
    {
        setTargetState(target);
    }

protected:
    bool eventTest(QEvent *event) override;

private:
    std::function<bool()> _guard;
};
