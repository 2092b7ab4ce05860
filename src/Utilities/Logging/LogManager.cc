#include "LogManager.h"

#include "LogModel.h"
#include "Utilities/FileSystem/OBKFileWriter.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QPointer>
#include <QtCore/QSaveFile>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtQml/QJSEngine>
#include <QtQml/qqml.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

OBK_LOGGING_CATEGORY(LogManagerLog, "Utilities.LogManager")

namespace LogManagerState {
std::atomic<LogManager *> instance{nullptr};
// Handlers between reading the instance and posting to it; the destructor
// waits for them so that no post reaches a deleted manager.
std::atomic<int> handlersInFlight{0};
std::atomic<bool> logOutput{false};
std::atomic<QtMessageHandler> previousHandler{nullptr};

// Records built on any thread wait here for the main thread. Only the record
// that finds the list empty posts a call: one queued call per burst instead of
// one per message, which is most of the cost of a message otherwise.
QMutex pendingMutex;
std::vector<LogEntry> pendingEntries;

// The local UTC offset, looked up once a second: asking for the local time on
// every message costs a time-zone check (a system call) each time.
std::atomic<qint64> utcOffsetValidUntilMs{std::numeric_limits<qint64>::min()};
std::atomic<int> utcOffsetSeconds{0};

QDateTime localNow()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now >= utcOffsetValidUntilMs.load(std::memory_order_acquire)) {
        utcOffsetSeconds.store(QDateTime::fromMSecsSinceEpoch(now).offsetFromUtc(), std::memory_order_relaxed);
        // Offsets change on whole seconds.
        utcOffsetValidUntilMs.store((now / 1000 + 1) * 1000, std::memory_order_release);
    }
    return QDateTime::fromMSecsSinceEpoch(now, Qt::OffsetFromUTC, utcOffsetSeconds.load(std::memory_order_relaxed));
}

// Started during static initialisation, before main(): elapsed times count from process start.
struct ProcessClock
{
    ProcessClock() { timer.start(); }
    QElapsedTimer timer;
};
const ProcessClock processClock;
} // namespace LogManagerState

LogManager::LogManager()
    : QObject(nullptr)
    , _model(new LogModel(this))
    , _writer(new OBKFileWriter(this))
    , _flushTimer(new QTimer(this))
{
    LogManagerState::instance.store(this);

    connect(_writer, &OBKFileWriter::errorOccurred, this, &LogManager::_writerError);
    connect(_writer, &OBKFileWriter::fileSizeChanged, this, &LogManager::_rotateLogFiles);

    _flushTimer->setInterval(1000);
    connect(_flushTimer, &QTimer::timeout, this, &LogManager::_flushToDisk);
    _flushTimer->start();
}

LogManager::~LogManager()
{
    LogManager *self = this;
    LogManagerState::instance.compare_exchange_strong(self, nullptr);
    while (LogManagerState::handlersInFlight.load() != 0) {
        QThread::yieldCurrentThread();
    }
    // Entries already posted still reach the model and the disk queue.
    QCoreApplication::processEvents();
    // The rest of the slice in hand, then what is still pending.
    _takePosted(std::numeric_limits<size_t>::max());
    _takePosted(std::numeric_limits<size_t>::max());
    _flushTimer->stop();
    _flushToDisk();
    _writer->close();
    for (QFuture<void> &future : _exportFutures) {
        future.waitForFinished();
    }
}

LogManager *LogManager::instance()
{
    return LogManagerState::instance.load();
}

void LogManager::installMessageHandler()
{
    qSetMessagePattern(QString::fromLatin1(messagePattern));
    // Learn the current handler first, so no message meets ours before it knows where to forward.
    const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    if (previous != &LogManager::_messageHandler) {
        LogManagerState::previousHandler.store(previous);
    }
    qInstallMessageHandler(&LogManager::_messageHandler);
}

void LogManager::setLogOutput(bool enabled)
{
    LogManagerState::logOutput.store(enabled);
}

void LogManager::_messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (const QtMessageHandler previous = LogManagerState::previousHandler.load()) {
        previous(type, context, message);
    }
    if (LogManagerState::logOutput.load()) {
        QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit();
        line += '\n';
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
        std::fflush(stderr);
    }

    // Qt Quick's own chatter reaches the console only.
    if (context.category && qstrncmp(context.category, "qt.quick", 8) == 0) {
        return;
    }

    LogManagerState::handlersInFlight.fetch_add(1);
    LogManager *manager = LogManagerState::instance.load();
    if (!manager) {
        LogManagerState::handlersInFlight.fetch_sub(1);
        return;
    }

    LogEntry entry;
    entry.elapsedMs = LogManagerState::processClock.timer.elapsed();
    entry.timestamp = LogManagerState::localNow();
    entry.level = LogEntry::levelForMessageType(type);
    if (context.category) {
        entry.category = QString::fromLatin1(context.category);
    }
    entry.message = message;
    if (context.file) {
        const char *slash = std::strrchr(context.file, '/');
        entry.file = QString::fromLatin1(slash ? slash + 1 : context.file);
    }
    if (context.function) {
        entry.function = QString::fromLatin1(context.function);
    }
    entry.line = context.line;
    entry.threadId = reinterpret_cast<quintptr>(QThread::currentThreadId());
    entry.formatted = LogEntry::formatRecord(entry.timestamp, entry.level, entry.category, entry.message);

    // Queued also on the main thread: the handler may run inside a model
    // update, and records must keep their order across threads.
    bool post = false;
    {
        QMutexLocker lock(&LogManagerState::pendingMutex);
        post = LogManagerState::pendingEntries.empty();
        LogManagerState::pendingEntries.push_back(std::move(entry));
    }
    if (post) {
        QMetaObject::invokeMethod(manager, &LogManager::_handlePosted, Qt::QueuedConnection);
    }
    LogManagerState::handlersInFlight.fetch_sub(1);
}

void LogManager::_handlePosted()
{
    // A long burst is taken in slices, so timers and painting get their turn
    // in between.
    constexpr size_t entriesPerCall = 2000;
    if (_takePosted(entriesPerCall)) {
        QMetaObject::invokeMethod(this, &LogManager::_handlePosted, Qt::QueuedConnection);
    }
}

bool LogManager::_takePosted(size_t maxEntries)
{
    if (_postedIndex >= _posted.size()) {
        _posted.clear();
        _postedIndex = 0;
        QMutexLocker lock(&LogManagerState::pendingMutex);
        _posted.swap(LogManagerState::pendingEntries);
    }
    const size_t end = _postedIndex + std::min(maxEntries, _posted.size() - _postedIndex);
    for (; _postedIndex < end; ++_postedIndex) {
        LogEntry &entry = _posted[_postedIndex];
        // One shared copy of each category name for all records.
        auto pooled = _categoryPool.constFind(entry.category);
        if (pooled == _categoryPool.cend()) {
            pooled = _categoryPool.insert(entry.category);
        }
        entry.category = *pooled;
        _handleEntry(entry);
    }
    return _postedIndex < _posted.size();
}

void LogManager::_handleEntry(const LogEntry &entry)
{
    _model->appendEntry(entry);
    if (_diskLoggingEnabled) {
        _queueForDisk(entry);
    }
}

void LogManager::_queueForDisk(const LogEntry &entry)
{
    if (_diskQueue.size() >= maxDiskQueueEntries) {
        if (!_diskBlocked()) {
            _flushToDisk();
        } else {
            _diskQueue.removeFirst();
            ++_droppedDiskEntries;
            ++_droppedSinceLastFlush;
        }
    }
    _diskQueue.append(entry);
}

bool LogManager::_diskBlocked() const
{
    return _hasError || _logDirectory.isEmpty();
}

void LogManager::applyEnvironmentLogLevel()
{
    const QByteArray raw = qgetenv("OBK_LOG_LEVEL");
    if (raw.isEmpty()) {
        return;
    }
    const QString level = QString::fromUtf8(raw).toLower().trimmed();
    QString rules;
    if (level == QLatin1String("trace") || level == QLatin1String("debug")) {
        rules = QStringLiteral("*.debug=true\n");
    } else if (level == QLatin1String("info")) {
        rules = QStringLiteral("*.debug=false\n*.info=true\n");
    } else if (level == QLatin1String("warning") || level == QLatin1String("warn")) {
        rules = QStringLiteral("*.debug=false\n*.info=false\n*.warning=true\n");
    } else if (level == QLatin1String("critical") || level == QLatin1String("error")) {
        rules = QStringLiteral("*.debug=false\n*.info=false\n*.warning=false\n*.critical=true\n");
    } else if (level == QLatin1String("off") || level == QLatin1String("none")) {
        rules = QStringLiteral("*.debug=false\n*.info=false\n*.warning=false\n*.critical=false\n");
    } else {
        qCWarning(LogManagerLog, "OBK_LOG_LEVEL: unknown level '%s' (use debug/info/warning/critical/off)",
                  raw.constData());
        return;
    }
    QLoggingCategory::setFilterRules(rules);
}

void LogManager::startDiskLogging()
{
    if (_diskLoggingSetUp) {
        return;
    }
    _diskLoggingSetUp = true;
    if (_diskLoggingEnabled) {
        // The records kept from before this point go to the file first.
        const QList<LogEntry> kept = _model->entries();
        for (const LogEntry &entry : kept) {
            _queueForDisk(entry);
        }
        if (!_diskQueue.isEmpty()) {
            _flushToDisk();
        }
    }
}

void LogManager::setDiskLoggingEnabled(bool enabled)
{
    if (enabled == _diskLoggingEnabled) {
        return;
    }
    if (!enabled) {
        _flushToDisk();
        _writer->close();
    }
    _diskLoggingEnabled = enabled;
}

void LogManager::_setLogDirectory(const QString &directory)
{
    if (directory == _logDirectory) {
        return;
    }
    _logDirectory = directory;
    _writer->setFilePath(directory.isEmpty() ? QString()
                                             : QDir(directory).absoluteFilePath(QStringLiteral("AppLog.log")));
}

void LogManager::_flushToDisk()
{
    if (_diskQueue.isEmpty() || !_diskLoggingEnabled || _diskBlocked()) {
        return;
    }
    QByteArray block;
    block.reserve(static_cast<qsizetype>(_diskQueue.size() + 1) * 150);
    if (_droppedSinceLastFlush > 0) {
        // Marks the gap where records were lost while the disk log was blocked.
        LogEntry note;
        note.timestamp = QDateTime::currentDateTime();
        note.level = LogEntry::Warning;
        note.category = QString::fromLatin1(LogManagerLog().categoryName());
        note.message = QStringLiteral("%1 records were dropped while the disk log was blocked").arg(_droppedSinceLastFlush);
        note.formatted = LogEntry::formatRecord(note.timestamp, note.level, note.category, note.message);
        note.appendTextLine(block);
        _droppedSinceLastFlush = 0;
    }
    for (const LogEntry &entry : std::as_const(_diskQueue)) {
        entry.appendTextLine(block);
    }
    const qint64 count = _diskQueue.size();
    _diskQueue.clear();
    if (!_writer->write(block)) {
        _droppedDiskEntries += count;
        _droppedSinceLastFlush += count;
    }
}

void LogManager::_writerError(const QString &message)
{
    _hasError = true;
    _lastError = message;
    emit hasErrorChanged();
    emit lastErrorChanged();
}

void LogManager::clearError()
{
    if (!_hasError) {
        return;
    }
    _hasError = false;
    _lastError.clear();
    emit hasErrorChanged();
    emit lastErrorChanged();
}

void LogManager::flush()
{
    _flushToDisk();
    _writer->flush();
}

void LogManager::_rotateLogFiles(qint64 size)
{
    if (size < _maxFileSize) {
        return;
    }
    _writer->flush();
    _writer->close();

    const QString path = _writer->filePath();
    // A size reported before an earlier rotation (several batches in flight)
    // must not rotate the fresh file again.
    if (path.isEmpty() || QFileInfo(path).size() < _maxFileSize) {
        return;
    }

    const QFileInfo info(path);
    const QString dir = info.absolutePath();
    const QString base = info.fileName().section(QLatin1Char('.'), 0, 0);
    const QString suffix = info.fileName().section(QLatin1Char('.'), 1);
    const auto backup = [&](int number) {
        return QStringLiteral("%1/%2.%3.%4").arg(dir, base, QString::number(number), suffix);
    };

    for (int number = _maxBackupFiles - 1; number >= 1; --number) {
        const QString older = backup(number + 1);
        const QString newer = backup(number);
        if (QFile::exists(older)) {
            QFile::remove(older);
        }
        if (QFile::exists(newer)) {
            QFile::rename(newer, older);
        }
    }
    // With no backups to keep the live file simply starts again; with one,
    // the old backup makes room first. Either way the live file stays bounded,
    // also when a rename fails.
    bool moved = false;
    if (_maxBackupFiles >= 1) {
        const QString first = backup(1);
        QFile::remove(first);
        moved = QFile::rename(path, first);
    }
    if (!moved && !QFile::remove(path)) {
        QFile::resize(path, 0);
    }
    // Same path: the next write starts a new worker on a new, empty live file.
    _writer->setFilePath(path);
}

void LogManager::writeMessages(const QString &destFile)
{
    const QList<LogEntry> entries = _model->entries();
    emit writeStarted();

    _exportFutures.removeIf([](const QFuture<void> &future) { return future.isFinished(); });
    const QPointer<LogManager> guard(this);
    _exportFutures.append(QtConcurrent::run([guard, destFile, entries] {
        const bool success = _exportEntries(entries, destFile);
        // The destructor waits for every export, so the guard is still valid here.
        if (guard) {
            QMetaObject::invokeMethod(
                guard.data(), [guard, success] {
                    if (guard) {
                        emit guard->writeFinished(success);
                    }
                },
                Qt::QueuedConnection);
        }
    }));
}

bool LogManager::_exportEntries(const QList<LogEntry> &entries, const QString &destFile)
{
    QSaveFile file(destFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qCWarning(LogManagerLog) << "write failed:" << file.errorString();
        return false;
    }

    QByteArray out;
    if (destFile.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)) {
        const auto field = [&out](const QString &text) {
            const QByteArray bytes = text.toUtf8();
            if (bytes.contains(',') || bytes.contains('"') || bytes.contains('\n')) {
                out += '"';
                out += QByteArray(bytes).replace("\"", "\"\"");
                out += '"';
            } else {
                out += bytes;
            }
        };
        out.reserve(static_cast<qsizetype>(entries.size() + 1) * 100);
        out += "timestamp,level,category,message,file,line\n";
        for (const LogEntry &entry : entries) {
            field(LogEntry::isoTimestamp(entry.timestamp));
            out += ',';
            out += entry.levelLabel().toUtf8();
            out += ',';
            field(entry.category);
            out += ',';
            field(entry.message);
            out += ',';
            field(entry.file);
            out += ',';
            if (!entry.file.isEmpty()) {
                out += QByteArray::number(entry.line);
            }
            out += '\n';
        }
    } else {
        out.reserve(static_cast<qsizetype>(entries.size()) * 150);
        for (const LogEntry &entry : entries) {
            entry.appendTextLine(out);
        }
    }

    if (file.write(out) != out.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// QML sees the manager as the singleton "LogManager" of "Orbisk.LogManager";
// the program owns it.
static void obkRegisterLogManagerQmlTypes()
{
    qRegisterMetaType<LogEntry>();
    qRegisterMetaType<QList<LogEntry>>();
    qmlRegisterSingletonType<LogManager>("Orbisk.LogManager", 1, 0, "LogManager",
                                         [](QQmlEngine *, QJSEngine *) -> QObject * {
                                             LogManager *manager = LogManager::instance();
                                             if (manager) {
                                                 QJSEngine::setObjectOwnership(manager, QJSEngine::CppOwnership);
                                             }
                                             return manager;
                                         });
    qmlRegisterUncreatableType<LogModel>("Orbisk.LogManager", 1, 0, "LogModel",
                                         QStringLiteral("LogModel is reached through LogManager.model"));
    qmlRegisterUncreatableMetaObject(LogEntry::staticMetaObject, "Orbisk.LogManager", 1, 0, "LogEntry",
                                     QStringLiteral("LogEntry values come from the log model"));
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterLogManagerQmlTypes)
