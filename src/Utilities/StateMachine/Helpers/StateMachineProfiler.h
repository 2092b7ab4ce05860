#pragma once

#include "Utilities/StateMachine/Helpers/StateMachineClock.h"
#include "Utilities/StateMachine/Helpers/StateMachineDiagnostic.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <limits>

// Measures a machine's run time and the time spent in each state.
class StateMachineProfiler : public StateMachineDiagnostic
{
    Q_OBJECT

public:
    struct StateStats
    {
        QString stateName;
        int entryCount = 0;
        qint64 totalTimeMs = 0;
        qint64 minTimeMs = std::numeric_limits<qint64>::max();
        qint64 maxTimeMs = 0;
        qint64 lastEntryTimeMs = 0; // on the machine timer
    };

    explicit StateMachineProfiler(OBKStateMachine *machine);

    QHash<QString, StateStats> statistics() const { return _stats; }
    qint64 totalRuntimeMs() const { return _totalRuntimeMs; }
    int stateEntryCount() const { return _stateEntryCount; }
    QString lastStateName() const { return _lastStateName; }

public slots:
    void _onMachineStarted() override;
    void _onMachineStopped() override;

protected slots:
    void _onStateEntered() override;
    void _onStateExited() override;

private:
    QHash<QString, StateStats> _stats;
    StateMachineClock _machineTimer;
    // One for the whole machine: a state's time on exit runs from the most
    // recent entry of any state.
    StateMachineClock _stateTimer;
    qint64 _totalRuntimeMs = 0;
    int _stateEntryCount = 0;
    QString _lastStateName;
};
