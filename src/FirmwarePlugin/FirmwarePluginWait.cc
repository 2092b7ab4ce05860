/*
 * Repeats a check on a timer until it holds or the rounds run out, then reports the outcome once
 * and deletes itself.
 */
#include "FirmwarePluginWait.h"

#include "Utilities/Time/OBKTimer.h"

FirmwarePluginWait::FirmwarePluginWait(QObject *watched, int rounds, Condition condition, BeforeCheck beforeCheck,
                                       Completion completion)
    : QObject(watched)
    , _timer(new OBKTimer(this))
    , _rounds(rounds)
    , _condition(std::move(condition))
    , _beforeCheck(std::move(beforeCheck))
    , _completion(std::move(completion))
{
    (void)connect(_timer, &OBKTimer::timeout, this, &FirmwarePluginWait::_onTimeout);
}

void FirmwarePluginWait::start(QObject *watched, int rounds, int roundMsecs, Condition condition,
                               BeforeCheck beforeCheck, Completion completion)
{
    auto *wait = new FirmwarePluginWait(watched, rounds, std::move(condition), std::move(beforeCheck),
                                        std::move(completion));
    // The timer starts only if round 0 failed; after a success the wait is already due for
    // deletion.
    if (!wait->_runRound()) {
        wait->_timer->start(roundMsecs);
    }
}

bool FirmwarePluginWait::_runRound()
{
    if (_beforeCheck) {
        _beforeCheck(_round);
    }
    if (_condition()) {
        _finish(true);
        return true;
    }
    return false;
}

void FirmwarePluginWait::_onTimeout()
{
    // With 3 rounds, timeouts raise _round to 1, 2 and 3; the third reports failure without
    // another check.
    if (++_round >= _rounds) {
        _finish(false);
        return;
    }
    (void)_runRound();
}

void FirmwarePluginWait::_finish(bool success)
{
    _timer->stop();
    // The completion may delete the watched object; this wait must not go with it mid-call.
    setParent(nullptr);
    deleteLater();
    // Moved to a local so the callback doesn't depend on this object while it runs.
    const Completion completion = std::move(_completion);
    if (completion) {
        completion(success);
    }
}
