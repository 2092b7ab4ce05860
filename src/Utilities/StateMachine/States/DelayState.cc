#include "DelayState.h"

DelayState::DelayState(const QString &name, QState *parent, int delayMsecs)
    : OBKState(name, parent)
    , _delayMsecs(qMax(0, delayMsecs))
{
    _timer.setSingleShot(true);
    connect(&_timer, &OBKTimer::timeout, this, [this] {
        emit delayComplete();
        emit advance();
    });
}

void DelayState::onEnter()
{
    _timer.start(_delayMsecs);
}

void DelayState::onLeave()
{
    _timer.stop();
}
