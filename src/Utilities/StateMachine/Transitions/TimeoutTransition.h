#pragma once

#include "Utilities/StateMachine/Transitions/OBKSignalTransition.h"

#include "Utilities/Time/OBKTimer.h"

// Leaves its source for the target when the source has been active for the
// time-out: the timer runs from each entry of the source and stops on exit.
class TimeoutTransition : public OBKSignalTransition
{
    Q_OBJECT

public:
    TimeoutTransition(QState *source, QAbstractState *target, int timeoutMsecs);

    int timeoutMsecs() const { return _timeoutMsecs; }

signals:
    void timeout();

private slots:
    void _onSourceStateEntered();
    void _onSourceStateExited();

private:
    int _timeoutMsecs = 0;
    OBKTimer _timer;
};
