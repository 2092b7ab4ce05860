/*
 * Turns the entry and exit signals of the machine's states into timed records, oldest first, and
 * trims the list after each append and each change of the limit.
 */
#include "StateHistoryRecorder.h"

#include "Utilities/Time/OBKClock.h"

#include <QtStateMachine/QAbstractState>

StateHistoryRecorder::StateHistoryRecorder(OBKStateMachine *machine)
    : StateMachineDiagnostic(machine)
{
}

void StateHistoryRecorder::setMaxEntries(int maxEntries)
{
    _maxEntries = qMax(0, maxEntries);
    _trim();
}

void StateHistoryRecorder::_onStateEntered()
{
    _record(Entered);
}

void StateHistoryRecorder::_onStateExited()
{
    _record(Exited);
}

void StateHistoryRecorder::_record(TransitionReason reason)
{
    // The slots carry no argument, so sender() tells which state fired; outside a signal it is
    // null and nothing is recorded.
    const auto *state = qobject_cast<QAbstractState *>(sender());
    if (!isEnabled() || !state) {
        return;
    }
    _entries.append(Entry{OBKClock::nowUtc().toLocalTime(), state->objectName(), reason, QString()});
    _trim();
}

void StateHistoryRecorder::_trim()
{
    if (_entries.size() > _maxEntries) {
        _entries.remove(0, _entries.size() - _maxEntries);
    }
}
