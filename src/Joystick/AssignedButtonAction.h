#pragma once

#include <QtCore/QString>
#include <QtCore/QtGlobal>

// The action assigned to one button, with its repeat flag and repeat deadline. Owned by the
// joystick; read by the button pass under the joystick's assignment lock.
class AssignedButtonAction
{
public:
    AssignedButtonAction(const QString &action, bool repeat);

    QString action;
    bool repeat = false;

    // Repeats run on a deadline of the program's clock, so a rate of N Hz gives N firings a second
    // while held. Invalid (-1) until started.
    void startRepeatTimer();
    // True when a repeat is due at `nowMsecs`, and moves the deadline on. `freshPress` is the pass
    // that saw the button go down: a due press fires at once and the cadence counts from it.
    bool repeatDue(qint64 nowMsecs, int intervalMsecs, bool freshPress);

private:
    qint64 _lastStartMsecs = -1;
    qint64 _nextDueMsecs = -1;
};
