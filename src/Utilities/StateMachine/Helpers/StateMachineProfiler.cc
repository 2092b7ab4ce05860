/*
 * Adds up the time between state entries and exits per state name and measures each run with a
 * second timer. Entries restart the state timer and exits read it without stopping it, so the
 * figures rest on the order of the signals. The statistics are not cleared at a run start and grow
 * over the machine's runs.
 */
#include "StateMachineProfiler.h"

#include "Utilities/StateMachine/OBKStateMachine.h"

StateMachineProfiler::StateMachineProfiler(OBKStateMachine *machine)
    : StateMachineDiagnostic(machine)
{
}

void StateMachineProfiler::_onMachineStarted()
{
    if (!isEnabled()) {
        return;
    }
    // Stopped so that an exit before the first entry of this run counts 0 ms.
    _stateTimer.invalidate();
    _machineTimer.start();
    qCDebug(OBKStateMachineLog).noquote() << "Profiler: Machine started -" << machine()->objectName();
}

void StateMachineProfiler::_onMachineStopped()
{
    if (!isEnabled()) {
        return;
    }
    _totalRuntimeMs = _machineTimer.elapsed();
    qCDebug(OBKStateMachineLog).noquote() << "Profiler: Machine stopped -" << machine()->objectName()
                                          << "total runtime:" << _totalRuntimeMs << "ms";
}

void StateMachineProfiler::_onStateEntered()
{
    const auto *state = qobject_cast<QAbstractState *>(sender());
    if (!isEnabled() || !state) {
        return;
    }
    _lastStateName = state->objectName();
    _stateTimer.start();
    StateStats &stats = _stats[_lastStateName];
    stats.stateName = _lastStateName;
    ++stats.entryCount;
    stats.lastEntryTimeMs = _machineTimer.elapsed();
    ++_stateEntryCount;
}

void StateMachineProfiler::_onStateExited()
{
    const auto *state = qobject_cast<QAbstractState *>(sender());
    if (!isEnabled() || !state) {
        return;
    }
    const qint64 duration = _stateTimer.elapsed();
    StateStats &stats = _stats[state->objectName()];
    stats.totalTimeMs += duration;
    // The minimum starts at the largest qint64, so a first duration of 40 sets both bounds to 40.
    stats.minTimeMs = qMin(stats.minTimeMs, duration);
    stats.maxTimeMs = qMax(stats.maxTimeMs, duration);
}
