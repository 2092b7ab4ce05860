#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtStateMachine/QStateMachine>

#include <functional>
#include <memory>
#include <utility>

class Vehicle;
class OBKState;
class OBKFinalState;
class FunctionState;
class ErrorRecoveryState;
class StateHistoryRecorder;
class StateMachineProfiler;
class StateMachineLogger;

// Every debug line of the framework goes to this one category.
OBK_DECLARE_LOGGING_CATEGORY(OBKStateMachineLog)

// Base of every protocol state machine: carries its vehicle, reports weighted
// progress, keeps a short history of the progress states it passed, holds the
// per-state time-out overrides, and attaches the diagnostics the environment
// asks for. Owners add states, wire transitions on the states' advance() and
// error() signals, and call start().
class OBKStateMachine : public QStateMachine
{
    Q_OBJECT
    Q_PROPERTY(QString currentStateName READ currentStateName NOTIFY currentStateNameChanged)
    Q_PROPERTY(float progress READ progress NOTIFY progressUpdate)
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)
    Q_PROPERTY(QStringList stateHistory READ stateHistory NOTIFY stateHistoryChanged)

public:
    using Callback = std::function<void()>;
    using EventHandler = std::function<bool(QEvent *)>;

    OBKStateMachine(const QString &name, Vehicle *vehicle, QObject *parent = nullptr);
    ~OBKStateMachine() override;

    Vehicle *vehicle() const;

    QString currentStateName() const;
    float progress() const;
    QStringList stateHistory() const;

    void setProgressWeights(const QList<std::pair<QAbstractState *, int>> &weights);
    void setSubProgress(float subProgress);

    void recordTimeout(const QString &stateName);
    int timeoutCount(const QString &stateName) const;

    // An override of 0 or more replaces the state's own time-out (0: no timer);
    // a negative value removes the override.
    void setTimeoutOverride(const QString &stateName, int msecs);
    int timeoutOverride(const QString &stateName) const; // -1 when none
    // The time-out a waiting state runs with: its override when one is set,
    // else its own.
    int effectiveTimeout(const QString &stateName, int ownTimeoutMsecs) const;

    void setGlobalErrorState(QAbstractState *state);
    QAbstractState *globalErrorState() const;
    // Adds the error() transition to the global error state unless the state
    // has a local error state; the factories call it for each new state.
    void wireGlobalErrorState(OBKState *state);

    void setDeleteOnStop(bool deleteOnStop);
    bool deleteOnStop() const;

    void setOnEntry(Callback callback);
    void setOnExit(Callback callback);
    void setEventHandler(EventHandler handler);

    FunctionState *addFunctionState(const QString &name, std::function<void()> function);
    ErrorRecoveryState *addErrorRecoveryState(const QString &name, std::function<bool()> action,
                                              std::function<bool()> fallback = {},
                                              std::function<void()> rollback = {});
    OBKFinalState *addFinalState(const QString &name = QString());

    StateHistoryRecorder *historyRecorder() const;
    StateMachineProfiler *profiler() const;
    StateMachineLogger *logger() const;

public slots:
    void start();

signals:
    void error();
    void progressUpdate(float progress);
    void machineEvent(const QString &eventName);
    void currentStateNameChanged();
    void runningChanged();
    void stateHistoryChanged();

protected:
    bool event(QEvent *event) override;
    void onEntry(QEvent *event) override;
    void onExit(QEvent *event) override;

    // Run when this machine is entered or left as a state of an enclosing
    // machine; a top-level machine is never entered itself (use started()).
    virtual void onEnter();
    virtual void onLeave();

private slots:
    void _onStarted();
    void _onStopped();
    void _onFinished();
    void _onProgressStateEntered();

private:
    void _attachDiagnosticsFromEnvironment();
    void _prepareDiagnosticsForRun();
    void _diagnosticsRunEnded();
    float _computeProgress() const;
    void _reportProgressIfHigher();

    struct Data;
    std::unique_ptr<Data> _d;
};
