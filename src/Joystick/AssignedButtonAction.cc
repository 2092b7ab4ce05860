#include "AssignedButtonAction.h"

#include "Joystick.h"
#include "Utilities/Time/OBKClock.h"

AssignedButtonAction::AssignedButtonAction(const QString &action_, bool repeat_)
    : action(action_)
    , repeat(repeat_)
{
    qCDebug(JoystickVerboseLog) << "AssignedButtonAction" << action << "repeat:" << repeat;
}

void AssignedButtonAction::startRepeatTimer()
{
    _lastStartMsecs = OBKClock::nowMsecs();
    _nextDueMsecs = -1;
}

bool AssignedButtonAction::repeatDue(qint64 nowMsecs, int intervalMsecs, bool freshPress)
{
    if (_lastStartMsecs < 0) {
        return false;
    }
    if (_nextDueMsecs < 0) {
        _nextDueMsecs = _lastStartMsecs + intervalMsecs;
    }
    if (nowMsecs < _nextDueMsecs) {
        return false;
    }
    // While held the deadline moves by whole intervals, so a pass that comes late does not lower
    // the rate; after a press, or a stall longer than an interval, the cadence restarts from now.
    _nextDueMsecs += intervalMsecs;
    if (freshPress || _nextDueMsecs <= nowMsecs) {
        _nextDueMsecs = nowMsecs + intervalMsecs;
    }
    return true;
}
