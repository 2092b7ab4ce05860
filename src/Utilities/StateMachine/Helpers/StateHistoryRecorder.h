#pragma once

#include "Utilities/StateMachine/Helpers/StateMachineDiagnostic.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

// Keeps a bounded list of timed entry and exit records of a machine's states.
class StateHistoryRecorder : public StateMachineDiagnostic
{
    Q_OBJECT

public:
    enum TransitionReason { Entered = 0, Exited = 1, Timeout = 2, Error = 3, Signal = 4, Event = 5, Unknown = 6 };
    Q_ENUM(TransitionReason)

    struct Entry
    {
        QDateTime timestamp;
        QString stateName;
        TransitionReason reason = Unknown;
        QString detail;
    };

    explicit StateHistoryRecorder(OBKStateMachine *machine);

    // Drops the oldest records beyond the new limit.
    void setMaxEntries(int maxEntries);
    int maxEntries() const { return _maxEntries; }

    QList<Entry> entries() const { return _entries; }
    void clear() { _entries.clear(); }

protected slots:
    void _onStateEntered() override;
    void _onStateExited() override;

private:
    void _record(TransitionReason reason);
    void _trim();

    int _maxEntries = 1000;
    QList<Entry> _entries;
};
