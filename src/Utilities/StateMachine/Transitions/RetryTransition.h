#pragma once

#include "Utilities/StateMachine/Transitions/OBKSignalTransition.h"

#include <functional>

class WaitStateBase;

// On a waiting state's timedOut(): keeps the state active and re-arms its wait
// for up to maxRetries time-outs, running the retry action each time, and only
// then lets the machine move on to the target. The count starts afresh each
// time the source is entered. Add it to the source with QState::addTransition.
class RetryTransition : public OBKSignalTransition
{
    Q_OBJECT

public:
    RetryTransition(WaitStateBase *source, QAbstractState *target, std::function<void()> retryAction,
                    int maxRetries);

    int retryCount() const { return _retryCount; }
    int maxRetries() const { return _maxRetries; }

protected:
    bool eventTest(QEvent *event) override;
    void onTransition(QEvent *event) override;

private:
    std::function<void()> _retryAction;
    int _maxRetries = 0;
    int _retryCount = 0;
};
