/*
 * Turns the signals of a machine and its states into LogEntry records and formats them as text.
 * The setters for filters and format choose what is traced and how a line looks, and act from the
 * next event on. A record may go to several places, and a kept one can be formatted again later
 * with formatEntry(), which uses the timestamp and indentation settings of that moment.
 */
#pragma once

#include "Utilities/StateMachine/Helpers/StateMachineDiagnostic.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <functional>
#include <memory>

// Writes a formatted trace line for each run start and end of a machine and
// for each entry and exit of its states.
class StateMachineLogger : public StateMachineDiagnostic
{
    Q_OBJECT

public:
    // Ordered by number: the tracing code compares with Error, so Silent and Error mute a state.
    enum LogLevel { Silent = 0, Error = 1, Normal = 2, Verbose = 3, Trace = 4 };
    Q_ENUM(LogLevel)

    enum EventType {
        // Each type is one bit, so a filter is their sum: 1 + 2 = 3 keeps entries and exits alone.
        StateEnteredEvent = 1,
        StateExitedEvent = 2,
        TransitionEvent = 4,
        SignalEvent = 8,
        TimeoutEvent = 16,
        ErrorEvent = 32,
        MachineStartedEvent = 64,
        MachineStoppedEvent = 128,
        RetryEvent = 256,
        ProgressEvent = 512,
    };
    Q_ENUM(EventType)

    struct LogEntry
    {
        QDateTime timestamp;
        qint64 elapsedMs = 0; // since the run started
        LogLevel level = Normal;
        int eventType = 0;
        QString machineName;
        QString stateName;
        QString previousState;
        QString message;
        QString trigger;
        // Filled for exits whose entry time is known.
        qint64 durationMs = 0;
        QJsonObject data;
        int depth = 0;
    };

    explicit StateMachineLogger(OBKStateMachine *machine);
    ~StateMachineLogger() override;

    void setLogLevel(LogLevel level);
    void setEventFilter(int eventTypes);
    void setColorEnabled(bool enabled);
    void setTimestampEnabled(bool enabled);
    void setIndentationEnabled(bool enabled);
    void setExcludedStates(const QSet<QString> &stateNames);
    void setStateLogLevel(const QString &stateName, LogLevel level);
    // Appends to the file as well; false when it cannot be opened.
    bool setLogFile(const QString &path);
    void setLogSink(std::function<void(const LogEntry &)> sink);
    // 0: keep none.
    void setMaxKeptEntries(int maxEntries);

    QList<LogEntry> keptEntries() const;
    QHash<int, int> eventCounts() const;

    QString formatEntry(const LogEntry &entry, bool color) const;

public slots:
    void _onMachineStarted() override;
    void _onMachineStopped() override;

protected slots:
    void _onStateEntered() override;
    void _onStateExited() override;

private:
    LogEntry _makeEntry(int eventType, const QString &stateName) const;
    int _levelFor(const QString &stateName) const;
    void _log(const LogEntry &entry);

    // Data is complete in the source file alone, which is why the destructor is defined there.
    struct Data;
    std::unique_ptr<Data> _d;
};
