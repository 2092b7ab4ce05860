#pragma once

#include "Utilities/StateMachine/States/OBKState.h"

#include "Utilities/Time/OBKTimer.h"

// Waits a fixed time after entry, then emits delayComplete() and advance().
class DelayState : public OBKState
{
    Q_OBJECT

public:
    DelayState(const QString &name, QState *parent, int delayMsecs);

    int delayMsecs() const { return _delayMsecs; }

signals:
    void delayComplete();

protected:
    void onEnter() override;
    void onLeave() override;

private:
    int _delayMsecs = 0;
    OBKTimer _timer;
};
