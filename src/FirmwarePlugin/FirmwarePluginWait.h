#pragma once

#include <QtCore/QObject>

#include <functional>

class OBKTimer;

// A bounded wait for a vehicle to reach a state, in rounds on the program's
// clock instead of a nested event loop. It lives as a child of the watched
// object, so that object going away ends the wait (without calling the
// completion, which would concern the object that is gone).
class FirmwarePluginWait : public QObject
{
    Q_OBJECT

public:
    using Condition = std::function<bool()>;
    using BeforeCheck = std::function<void(int round)>;
    using Completion = std::function<void(bool success)>;

    // Round r (0 .. rounds-1) runs beforeCheck(r) (when given) and then checks
    // the condition; round 0 runs at once, each next one roundMsecs later. The
    // completion gets true at the first round that holds, false one round
    // interval after the last round failed.
    static void start(QObject *watched, int rounds, int roundMsecs, Condition condition, BeforeCheck beforeCheck,
                      Completion completion);

private:
    FirmwarePluginWait(QObject *watched, int rounds, Condition condition, BeforeCheck beforeCheck,
                       Completion completion);

    bool _runRound();
    void _onTimeout();
    void _finish(bool success);

    OBKTimer *_timer = nullptr;
    int _rounds = 0;
    int _round = 0;
    Condition _condition;
    BeforeCheck _beforeCheck;
    Completion _completion;
};
