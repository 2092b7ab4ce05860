/*
 * Builds a record for state entries and exits and for run starts and ends, and sends it through
 * _log() to the counters, the kept list, the debug log, the file and the sink, in that order. The
 * slots share the run's clock, the nesting depth, the entry times and the name of the last state
 * entered; a run start resets these. To be traced, a state must not be excluded, must have a level
 * above Error and needs its event bit set in the filter.
 */
#include "StateMachineLogger.h"

#include "Utilities/StateMachine/Helpers/StateMachineClock.h"
#include "Utilities/StateMachine/OBKStateMachine.h"
#include "Utilities/Time/OBKClock.h"

#include <QtCore/QFile>
#include <QtCore/QTextStream>

struct StateMachineLogger::Data
{
    LogLevel defaultLevel = Normal;
    // The low 16 bits are set, which covers the event types in use, 1 to 512.
    int eventFilter = 0xFFFF;
    bool color = false;
    bool timestamp = true;
    bool indentation = true;
    QSet<QString> excludedStates;
    QHash<QString, int> stateLevels;

    std::unique_ptr<QFile> file;
    std::unique_ptr<QTextStream> stream;
    std::function<void(const LogEntry &)> sink;

    QList<LogEntry> kept;
    int maxKept = 0;

    StateMachineClock clock;
    // Elapsed time at entry by state name, removed when the exit is logged; two states of one name
    // share a slot.
    QHash<QString, qint64> entryTimes;
    QString previousState;
    int depth = 0;

    QHash<int, int> eventCounts;
};

StateMachineLogger::StateMachineLogger(OBKStateMachine *machine)
    : StateMachineDiagnostic(machine)
    , _d(std::make_unique<Data>())
{
}

// The stream goes before the file it writes to.
StateMachineLogger::~StateMachineLogger()
{
    _d->stream.reset();
}

void StateMachineLogger::setLogLevel(LogLevel level)
{
    _d->defaultLevel = level;
}

void StateMachineLogger::setEventFilter(int eventTypes)
{
    _d->eventFilter = eventTypes;
}

void StateMachineLogger::setColorEnabled(bool enabled)
{
    _d->color = enabled;
}

void StateMachineLogger::setTimestampEnabled(bool enabled)
{
    _d->timestamp = enabled;
}

void StateMachineLogger::setIndentationEnabled(bool enabled)
{
    _d->indentation = enabled;
}

void StateMachineLogger::setExcludedStates(const QSet<QString> &stateNames)
{
    _d->excludedStates = stateNames;
}

void StateMachineLogger::setStateLogLevel(const QString &stateName, LogLevel level)
{
    _d->stateLevels.insert(stateName, level);
}

bool StateMachineLogger::setLogFile(const QString &path)
{
    // The stream holds a pointer to the file, so it goes first. Both are gone before the new path
    // is tried, so a failed open leaves file logging off.
    _d->stream.reset();
    _d->file.reset();
    if (path.isEmpty()) {
        return true;
    }
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        qCWarning(OBKStateMachineLog).noquote()
            << "cannot open state machine log file" << path << file->errorString();
        return false;
    }
    _d->file = std::move(file);
    _d->stream = std::make_unique<QTextStream>(_d->file.get());
    return true;
}

void StateMachineLogger::setLogSink(std::function<void(const LogEntry &)> sink)
{
    _d->sink = std::move(sink);
}

void StateMachineLogger::setMaxKeptEntries(int maxEntries)
{
    _d->maxKept = qMax(0, maxEntries);
    // Lowering the limit drops the oldest at once: with 10 kept and a limit of 4, the first 6 go.
    if (_d->kept.size() > _d->maxKept) {
        _d->kept.remove(0, _d->kept.size() - _d->maxKept);
    }
}

QList<StateMachineLogger::LogEntry> StateMachineLogger::keptEntries() const
{
    return _d->kept;
}

QHash<int, int> StateMachineLogger::eventCounts() const
{
    return _d->eventCounts;
}

StateMachineLogger::LogEntry StateMachineLogger::_makeEntry(int eventType, const QString &stateName) const
{
    LogEntry entry;
    entry.timestamp = OBKClock::nowUtc().toLocalTime();
    entry.elapsedMs = _d->clock.elapsed();
    entry.eventType = eventType;
    entry.machineName = machine()->objectName();
    entry.stateName = stateName;
    return entry;
}

int StateMachineLogger::_levelFor(const QString &stateName) const
{
    return _d->stateLevels.value(stateName, _d->defaultLevel);
}

// The run's clock and nesting restart even when start events are filtered
// out, so elapsed times and indentation stay right.
void StateMachineLogger::_onMachineStarted()
{
    if (!isEnabled()) {
        return;
    }
    _d->clock.start();
    _d->depth = 0;
    _d->previousState.clear();
    _d->entryTimes.clear();
    if (_d->eventFilter & MachineStartedEvent) {
        _log(_makeEntry(MachineStartedEvent, QString()));
    }
}

void StateMachineLogger::_onMachineStopped()
{
    if (isEnabled() && (_d->eventFilter & MachineStoppedEvent)) {
        _log(_makeEntry(MachineStoppedEvent, QString()));
    }
}

void StateMachineLogger::_onStateEntered()
{
    const auto *state = qobject_cast<QAbstractState *>(sender());
    if (!isEnabled() || !state || _d->excludedStates.contains(state->objectName())) {
        return;
    }
    const QString name = state->objectName();
    // Silent (0) and Error (1) mute the traces of a state; Normal and above let them through.
    if (_levelFor(name) <= Error) {
        return;
    }
    const qint64 now = _d->clock.elapsed();
    // Stored even when entry events are filtered out, so that a logged exit still has its
    // duration.
    _d->entryTimes.insert(name, now);
    if (_d->eventFilter & StateEnteredEvent) {
        LogEntry entry = _makeEntry(StateEnteredEvent, name);
        entry.previousState = _d->previousState;
        // The line takes the depth before it grows: an outer state logs at 0 and its child at 1.
        entry.depth = _d->depth;
        _log(entry);
        _d->previousState = name;
        ++_d->depth;
    } else {
        _d->previousState = name;
    }
}

void StateMachineLogger::_onStateExited()
{
    const auto *state = qobject_cast<QAbstractState *>(sender());
    if (!isEnabled() || !state || _d->excludedStates.contains(state->objectName())) {
        return;
    }
    const QString name = state->objectName();
    // Lowered before the line is made, so that it lines up with the entry: a state entered at 1
    // raised the depth to 2, and here it is 1 again. The floor holds it at 0 for an exit with no
    // counted entry.
    _d->depth = qMax(0, _d->depth - 1);
    if (_levelFor(name) <= Error || !(_d->eventFilter & StateExitedEvent)) {
        return;
    }
    LogEntry entry = _makeEntry(StateExitedEvent, name);
    const auto entered = _d->entryTimes.constFind(name);
    // A state entered at 1200 and left at 1750 gets 550 ms. One entered before the logger was
    // attached has no entry time, so its duration stays 0.
    if (entered != _d->entryTimes.constEnd()) {
        entry.durationMs = entry.elapsedMs - entered.value();
        _d->entryTimes.erase(entered);
    }
    entry.depth = _d->depth;
    _log(entry);
}

void StateMachineLogger::_log(const LogEntry &entry)
{
    // Counts what was logged, not what happened: filtered events do not get here.
    ++_d->eventCounts[entry.eventType];
    if (_d->maxKept > 0) {
        _d->kept.append(entry);
        if (_d->kept.size() > _d->maxKept) {
            _d->kept.removeFirst();
        }
    }
    // The text is built here only while the debug category is on, as qCDebug skips its arguments
    // otherwise.
    qCDebug(OBKStateMachineLog).noquote() << formatEntry(entry, _d->color);
    if (_d->stream) {
        *_d->stream << formatEntry(entry, false) << "\n";
        // Flushed line by line, so that the file holds the last event even if the program dies.
        _d->stream->flush();
    }
    if (_d->sink) {
        // The sink gets the record itself, so it can format it by its own rules.
        _d->sink(entry);
    }
}

QString StateMachineLogger::formatEntry(const LogEntry &entry, bool color) const
{
    static constexpr const char *reset = "\x1b[0m";
    QString line;
    if (_d->timestamp) {
        // Seconds padded to seven characters keep the columns aligned up to 999.999: 1234 ms gives
        // "[+  1.234]".
        const QString stamp = QStringLiteral("[+%1]").arg(static_cast<double>(entry.elapsedMs) / 1000.0, 7, 'f', 3);
        line += color ? QStringLiteral("\x1b[90m%1%2 ").arg(stamp, QLatin1String(reset)) : stamp + QLatin1Char(' ');
    }
    if (_d->indentation && entry.depth > 0) {
        // Two spaces per level, so depth 3 indents by six.
        line += QString(entry.depth * 2, QLatin1Char(' '));
    }

    QString text;
    const char *colour = "\x1b[37m";
    switch (entry.eventType) {
    case StateEnteredEvent:
        text = QStringLiteral("▶ Entered %1").arg(entry.stateName);
        colour = "\x1b[32m";
        break;
    case StateExitedEvent:
        text = QStringLiteral("◀ Exited %1").arg(entry.stateName);
        // 0 stands for an unknown entry time as well as for less than a millisecond, so neither is
        // shown.
        if (entry.durationMs >= 1) {
            text += QStringLiteral(" (duration: %1ms)").arg(entry.durationMs);
        }
        colour = "\x1b[34m";
        break;
    case TransitionEvent:
        text = QStringLiteral("→ Transition %1 -> %2").arg(entry.previousState, entry.stateName);
        if (!entry.trigger.isEmpty()) {
            text += QStringLiteral(" [%1]").arg(entry.trigger);
        }
        colour = "\x1b[36m";
        break;
    case SignalEvent:
        text = QStringLiteral("⚡ Signal: %1").arg(entry.message);
        colour = "\x1b[35m";
        break;
    case TimeoutEvent:
        text = QStringLiteral("⏱ Timeout in %1").arg(entry.stateName);
        colour = "\x1b[33m";
        break;
    case ErrorEvent:
        text = QStringLiteral("✖ Error in %1").arg(entry.stateName);
        if (!entry.message.isEmpty()) {
            text += QStringLiteral(": %1").arg(entry.message);
        }
        colour = "\x1b[1;31m";
        break;
    case MachineStartedEvent:
        text = QStringLiteral("▷ Machine started: %1").arg(entry.machineName);
        colour = "\x1b[32m";
        break;
    case MachineStoppedEvent:
        text = QStringLiteral("□ Machine stopped: %1").arg(entry.machineName);
        colour = "\x1b[34m";
        break;
    case RetryEvent:
        text = QStringLiteral("↻ Retry in %1").arg(entry.stateName);
        if (!entry.message.isEmpty()) {
            text += QStringLiteral(": %1").arg(entry.message);
        }
        colour = "\x1b[33m";
        break;
    case ProgressEvent:
        text = QStringLiteral("◐ Progress: %1").arg(entry.message);
        colour = "\x1b[36m";
        break;
    default:
        // Types without a case of their own show the message alone.
        text = entry.message;
        break;
    }

    if (color) {
        line += QLatin1String(colour) + text + QLatin1String(reset);
    } else {
        line += text;
    }
    return line;
}
