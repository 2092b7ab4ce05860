/*
 * Extends QStateMachine with progress reports, timeout bookkeeping, a shared error state, entry
 * and exit callbacks and optional diagnostics. A run begins through start() or, for a nested
 * machine, through onEntry(); both prepare the diagnostics before the base class enters the
 * initial state. Entries of the weighted states then drive history and progress, and _onStopped()
 * or _onFinished() closes the run. The global error state reaches the states that are wired after
 * it was set, so it has to be set before they are added.
 */
#include "OBKStateMachine.h"

#include "Utilities/StateMachine/Helpers/ErrorRecoveryBuilder.h"
#include "Utilities/StateMachine/Helpers/StateHistoryRecorder.h"
#include "Utilities/StateMachine/Helpers/StateMachineLogger.h"
#include "Utilities/StateMachine/Helpers/StateMachineProfiler.h"
#include "Utilities/StateMachine/States/ErrorRecoveryState.h"
#include "Utilities/StateMachine/States/FunctionState.h"
#include "Utilities/StateMachine/States/OBKFinalState.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>

OBK_LOGGING_CATEGORY(OBKStateMachineLog, "Utilities.OBKStateMachine")

struct OBKStateMachine::Data
{
    // Not owned: the vehicle owns its machines and outlives them.
    Vehicle *vehicle = nullptr;
    // Guarded, so a deleted error state reads as null and is no longer wired.
    QPointer<QAbstractState> globalErrorState;
    bool deleteOnStop = false;
    Callback onEntry;
    Callback onExit;
    EventHandler eventHandler;

    // Guarded: an owner may delete a progress state while the machine lives.
    QList<QPointer<QAbstractState>> progressStates;
    // Runs in step with progressStates: the same index gives a state and its weight.
    QList<int> progressWeights;
    int totalWeight = 0;
    int progressIndex = -1;
    float subProgress = 0.0f;
    float progress = 0.0f;

    QStringList history;
    int historyLimit = 20;

    QHash<QString, int> timeoutOverrides;
    QHash<QString, int> timeoutCounts;

    QPointer<StateHistoryRecorder> recorder;
    QPointer<StateMachineProfiler> profiler;
    QPointer<StateMachineLogger> logger;
    // Set while the diagnostics follow a run, so each run is started and
    // ended in them exactly once.
    bool diagnosticsInRun = false;
};

OBKStateMachine::OBKStateMachine(const QString &name, Vehicle *vehicle, QObject *parent)
    : QStateMachine(parent)
    , _d(std::make_unique<Data>())
{
    setObjectName(name);
    _d->vehicle = vehicle;

    connect(this, &QStateMachine::started, this, &OBKStateMachine::_onStarted);
    connect(this, &QStateMachine::stopped, this, &OBKStateMachine::_onStopped);
    connect(this, &QStateMachine::finished, this, &OBKStateMachine::_onFinished);

    _attachDiagnosticsFromEnvironment();
}

OBKStateMachine::~OBKStateMachine() = default;

Vehicle *OBKStateMachine::vehicle() const
{
    return _d->vehicle;
}

QString OBKStateMachine::currentStateName() const
{
    // With nested states the configuration holds a whole branch; the
    // innermost state is the one that says where the machine is.
    const QSet<QAbstractState *> config = configuration();
    for (QAbstractState *state : config) {
        bool hasActiveChild = false;
        for (QAbstractState *other : config) {
            if (other->parentState() == state) {
                hasActiveChild = true;
                break;
            }
        }
        if (!hasActiveChild) {
            // With parallel regions there are several innermost states, and the set's order
            // decides which one is named.
            return state->objectName();
        }
    }
    // Reached with an empty configuration, as before the first run.
    return QString();
}

float OBKStateMachine::progress() const
{
    return _d->progress;
}

QStringList OBKStateMachine::stateHistory() const
{
    return _d->history;
}

void OBKStateMachine::setProgressWeights(const QList<std::pair<QAbstractState *, int>> &weights)
{
    // The old states are disconnected first; otherwise they would still add to the history, and
    // one in both lists would report twice.
    for (const QPointer<QAbstractState> &state : std::as_const(_d->progressStates)) {
        if (state) {
            disconnect(state, &QAbstractState::entered, this, &OBKStateMachine::_onProgressStateEntered);
        }
    }
    _d->progressStates.clear();
    _d->progressWeights.clear();
    _d->totalWeight = 0;

    for (const auto &[state, weight] : weights) {
        // A null state keeps its place, so the indexes of the two lists agree, and its weight
        // still counts in the total.
        _d->progressStates.append(state);
        _d->progressWeights.append(weight);
        _d->totalWeight += weight;
        if (state) {
            connect(state, &QAbstractState::entered, this, &OBKStateMachine::_onProgressStateEntered);
        }
    }
    qCDebug(OBKStateMachineLog).noquote() << objectName() << "progress tracking enabled for"
                                          << _d->progressStates.size()
                                          << "states, total weight:" << _d->totalWeight;
}

void OBKStateMachine::setSubProgress(float subProgress)
{
    _d->subProgress = qBound(0.0f, subProgress, 1.0f);
    _reportProgressIfHigher();
}

float OBKStateMachine::_computeProgress() const
{
    // No weights, or no step entered yet; this also prevents a division by zero.
    if (_d->totalWeight <= 0 || _d->progressIndex < 0) {
        return 0.0f;
    }
    int before = 0;
    // Steps before the current one count in full. With weights 1, 3, 1, the second step half done
    // gives (1 + 3 * 0.5) / 5 = 0.5.
    for (int i = 0; i < _d->progressIndex && i < _d->progressWeights.size(); ++i) {
        before += _d->progressWeights.at(i);
    }
    const int weight = _d->progressIndex < _d->progressWeights.size()
                           ? _d->progressWeights.at(_d->progressIndex)
                           : 1;
    return (static_cast<float>(before) + static_cast<float>(weight) * _d->subProgress)
           / static_cast<float>(_d->totalWeight);
}

// The reported progress never falls: a machine that loops back to an earlier
// step keeps showing how far it got.
void OBKStateMachine::_reportProgressIfHigher()
{
    const float value = _computeProgress();
    if (value > _d->progress) {
        _d->progress = value;
        emit progressUpdate(value);
    }
}

void OBKStateMachine::_onProgressStateEntered()
{
    auto *state = qobject_cast<QAbstractState *>(sender());
    if (!state) {
        return;
    }
    // Unnamed states count for progress but leave no trace in the history.
    if (!state->objectName().isEmpty()) {
        _d->history.append(state->objectName());
        // With the limit of 20, the 21st name pushes out the first.
        while (_d->history.size() > _d->historyLimit) {
            _d->history.removeFirst();
        }
        emit stateHistoryChanged();
        emit currentStateNameChanged();
    }
    const int index = _d->progressStates.indexOf(state);
    // A state entered again while it is the current step keeps its sub-progress.
    if (index >= 0 && index != _d->progressIndex) {
        _d->progressIndex = index;
        // Cleared before reporting, or the new step would start with the fraction of the last one.
        _d->subProgress = 0.0f;
        _reportProgressIfHigher();
    }
}

void OBKStateMachine::recordTimeout(const QString &stateName)
{
    // operator[] inserts 0 for a new name, so the first timeout counts as 1. The counts last for
    // the machine's life, not for one run.
    const int count = ++_d->timeoutCounts[stateName];
    qCDebug(OBKStateMachineLog).noquote() << objectName() << "timeout recorded for" << stateName
                                          << "total:" << count;
}

int OBKStateMachine::timeoutCount(const QString &stateName) const
{
    return _d->timeoutCounts.value(stateName, 0);
}

void OBKStateMachine::setTimeoutOverride(const QString &stateName, int msecs)
{
    // A negative time removes the override, while 0 is an override of its own.
    if (msecs < 0) {
        _d->timeoutOverrides.remove(stateName);
    } else {
        _d->timeoutOverrides.insert(stateName, msecs);
    }
}

int OBKStateMachine::timeoutOverride(const QString &stateName) const
{
    return _d->timeoutOverrides.value(stateName, -1);
}

int OBKStateMachine::effectiveTimeout(const QString &stateName, int ownTimeoutMsecs) const
{
    const int overrideMsecs = timeoutOverride(stateName);
    // For an own timeout of 5000, an override of 200 gives 200, 0 gives 0, and none (-1) leaves
    // 5000.
    return overrideMsecs >= 0 ? overrideMsecs : ownTimeoutMsecs;
}

void OBKStateMachine::setGlobalErrorState(QAbstractState *state)
{
    // Stored for later use: states wired before this call keep their transitions as they are.
    _d->globalErrorState = state;
}

QAbstractState *OBKStateMachine::globalErrorState() const
{
    return _d->globalErrorState;
}

void OBKStateMachine::wireGlobalErrorState(OBKState *state)
{
    // A state with a local error state keeps that one and gets no second target for the same
    // signal.
    if (state && _d->globalErrorState && !state->localErrorState()) {
        state->addTransition(state, &OBKAbstractState::error, _d->globalErrorState.data());
    }
}

void OBKStateMachine::setDeleteOnStop(bool deleteOnStop)
{
    _d->deleteOnStop = deleteOnStop;
}

bool OBKStateMachine::deleteOnStop() const
{
    return _d->deleteOnStop;
}

void OBKStateMachine::setOnEntry(Callback callback)
{
    _d->onEntry = std::move(callback);
}

void OBKStateMachine::setOnExit(Callback callback)
{
    _d->onExit = std::move(callback);
}

void OBKStateMachine::setEventHandler(EventHandler handler)
{
    _d->eventHandler = std::move(handler);
}

FunctionState *OBKStateMachine::addFunctionState(const QString &name, std::function<void()> function)
{
    auto *state = new FunctionState(name, this, std::move(function));
    wireGlobalErrorState(state);
    return state;
}

ErrorRecoveryState *OBKStateMachine::addErrorRecoveryState(const QString &name, std::function<bool()> action,
                                                           std::function<bool()> fallback,
                                                           std::function<void()> rollback)
{
    // The explicit 0 replaces the builder's default retry delay of 1000 ms; the other values equal
    // its defaults.
    return ErrorRecoveryBuilder(this, name)
        .setAction(std::move(action))
        .setFallback(std::move(fallback))
        .setRollback(std::move(rollback))
        .setMaxRetries(0)
        .setRetryDelay(0)
        .setTimeout(0)
        .setExhaustedBehavior(ErrorRecoveryBuilder::EmitError)
        .build();
}

OBKFinalState *OBKStateMachine::addFinalState(const QString &name)
{
    return new OBKFinalState(name.isEmpty() ? QStringLiteral("Final") : name, this);
}

StateHistoryRecorder *OBKStateMachine::historyRecorder() const
{
    // Null unless OBK_STATEMACHINE_HISTORY was set when the machine was built; the next two
    // accessors depend on their own variables.
    return _d->recorder;
}

StateMachineProfiler *OBKStateMachine::profiler() const
{
    return _d->profiler;
}

StateMachineLogger *OBKStateMachine::logger() const
{
    return _d->logger;
}

void OBKStateMachine::start()
{
    // A second start() is reported but still passed to the base class, and the diagnostics are not
    // prepared for it.
    if (isRunning()) {
        qCCritical(OBKStateMachineLog).noquote()
            << objectName() << "start() called but already running - check signal connections";
    } else {
        // Comes before the base start(): by the time started() arrives, the initial state has been
        // entered and its entry would be missed.
        _prepareDiagnosticsForRun();
    }
    QStateMachine::start();
}

bool OBKStateMachine::event(QEvent *event)
{
    // Only custom events, from QEvent::User up, are offered to the handler; the machine's built-in
    // signal events lie below that and cannot be swallowed. A true result ends the handling here.
    if (_d->eventHandler && event->type() >= QEvent::User && _d->eventHandler(event)) {
        return true;
    }
    return QStateMachine::event(event);
}

void OBKStateMachine::onEntry(QEvent *event)
{
    // Entered as a state of an enclosing machine: this starts the run.
    _prepareDiagnosticsForRun();
    QStateMachine::onEntry(event);
    // The callback and onEnter() run after the base class has started the machine; onExit() goes
    // the opposite way and leaves the base class for last.
    if (_d->onEntry) {
        _d->onEntry();
    }
    onEnter();
}

void OBKStateMachine::onExit(QEvent *event)
{
    onLeave();
    if (_d->onExit) {
        _d->onExit();
    }
    QStateMachine::onExit(event);
}

void OBKStateMachine::onEnter()
{
}

void OBKStateMachine::onLeave()
{
}

void OBKStateMachine::_onStarted()
{
    qCDebug(OBKStateMachineLog).noquote() << "State machine started:" << objectName();
    // Only reached unprepared when the run was started through the base
    // class; the diagnostics then join late rather than not at all.
    _prepareDiagnosticsForRun();
    emit runningChanged();
}

void OBKStateMachine::_onStopped()
{
    qCDebug(OBKStateMachineLog).noquote() << "State machine stopped:" << objectName();
    emit runningChanged();
    _diagnosticsRunEnded();
    if (_d->deleteOnStop) {
        // Deferred, because this slot runs inside a signal of the machine itself.
        deleteLater();
    }
}

// Reaching a top-level final state ends the run as stop() does, but Qt emits
// only finished() then; a machine that finishes must still report that it no
// longer runs and honour delete-on-stop.
void OBKStateMachine::_onFinished()
{
    qCDebug(OBKStateMachineLog).noquote() << "State machine finished:" << objectName();
    // Weighted steps may have been skipped on the way to the final state, so the value is brought
    // up to 1; a stopped machine keeps its partial value.
    if (_d->totalWeight > 0 && _d->progress < 1.0f) {
        _d->progress = 1.0f;
        emit progressUpdate(1.0f);
    }
    emit runningChanged();
    _diagnosticsRunEnded();
    if (_d->deleteOnStop) {
        deleteLater();
    }
}

void OBKStateMachine::_attachDiagnosticsFromEnvironment()
{
    // The variable's presence counts, not its value: set to 0, it still switches the recorder on.
    if (qEnvironmentVariableIsSet("OBK_STATEMACHINE_HISTORY")) {
        if (!_d->recorder) {
            _d->recorder = new StateHistoryRecorder(this);
        }
        _d->recorder->setMaxEntries(1000);
        _d->recorder->setEnabled(true);
    }
    if (qEnvironmentVariableIsSet("OBK_STATEMACHINE_PROFILE")) {
        if (!_d->profiler) {
            _d->profiler = new StateMachineProfiler(this);
        }
        _d->profiler->setEnabled(true);
    }
    if (qEnvironmentVariableIsSet("OBK_STATEMACHINE_LOG")) {
        if (!_d->logger) {
            _d->logger = new StateMachineLogger(this);
        }
        _d->logger->setEnabled(true);
    }
}

// Owners add most states after construction, so the diagnostics connect to
// the states when a run starts, before the initial state is entered.
void OBKStateMachine::_prepareDiagnosticsForRun()
{
    // start(), onEntry() and _onStarted() can all get here within one run; the first does the
    // work.
    if (_d->diagnosticsInRun) {
        return;
    }
    _d->diagnosticsInRun = true;
    // Direct children alone: a nested machine tells its own diagnostics about its own runs.
    const auto diagnostics = findChildren<StateMachineDiagnostic *>(Qt::FindDirectChildrenOnly);
    for (StateMachineDiagnostic *diagnostic : diagnostics) {
        diagnostic->attachStates();
        diagnostic->_onMachineStarted();
    }
}

void OBKStateMachine::_diagnosticsRunEnded()
{
    if (!_d->diagnosticsInRun) {
        return;
    }
    _d->diagnosticsInRun = false;
    const auto diagnostics = findChildren<StateMachineDiagnostic *>(Qt::FindDirectChildrenOnly);
    for (StateMachineDiagnostic *diagnostic : diagnostics) {
        diagnostic->_onMachineStopped();
    }
}
