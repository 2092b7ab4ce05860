#pragma once

#include <QtCore/QFuture>
#include <QtCore/QObject>
#include <QtCore/QSet>

#include <vector>

#include "LogEntry.h"
#include "OBKLoggingCategory.h"

class LogModel;
class OBKFileWriter;
class QTimer;

Q_MOC_INCLUDE("Utilities/Logging/LogModel.h")

OBK_DECLARE_LOGGING_CATEGORY(LogManagerLog)

// The program's sink for Qt log messages. Every message of every thread still
// reaches the previous handler (the console) first, then becomes a LogEntry in
// the in-app model and, when disk logging is on, a line of "AppLog.log".
class LogManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(LogModel *model READ model CONSTANT)
    Q_PROPERTY(bool hasError READ hasError NOTIFY hasErrorChanged)
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)

public:
    static constexpr const char *messagePattern =
        "%{time process}%{if-warning} Warning:%{endif}%{if-critical} Critical:%{endif} %{message} - %{category} - "
        "(%{function}:%{line})";
    static constexpr qint64 defaultMaxFileSize = 10 * 1024 * 1024;
    static constexpr int defaultMaxBackupFiles = 5;
    // Records kept for the disk while it is blocked (error, no log folder),
    // as many as the in-app model keeps by default; beyond that the oldest go.
    static constexpr int maxDiskQueueEntries = 100000;

    LogManager();
    ~LogManager() override;

    // Null before construction and after destruction.
    static LogManager *instance();

    static void _messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);
    // Sets the console message pattern and installs _messageHandler, keeping
    // the handler installed before it.
    static void installMessageHandler();
    // The command-line option "log-output": echo every message to standard error as well.
    static void setLogOutput(bool enabled);
    static void applyEnvironmentLogLevel();

    // The disk-log options. The settings layer applies them at start-up and on
    // every change (LogManagerSettings::connectLogManager), then calls
    // startDiskLogging() once.
    void setDiskLoggingEnabled(bool enabled);
    void setMaxFileSizeMB(uint megabytes) { _maxFileSize = static_cast<qint64>(megabytes) * 1024 * 1024; }
    void setMaxBackupFiles(int count) { _maxBackupFiles = count; }
    // The records kept since start go to the file first; later calls do nothing.
    void startDiskLogging();
    bool diskLoggingStarted() const { return _diskLoggingSetUp; }

    LogModel *model() const { return _model; }
    bool hasError() const { return _hasError; }
    QString lastError() const { return _lastError; }
    // Records lost while the disk log was blocked, since start.
    qint64 droppedDiskEntries() const { return _droppedDiskEntries; }

    void _setLogDirectory(const QString &directory);

    Q_INVOKABLE void writeMessages(const QString &destFile);
    Q_INVOKABLE void clearError();
    Q_INVOKABLE void flush();

    // The export task: written as comma-separated values when `destFile`
    // ends in ".csv" (any case), otherwise as text lines.
    static bool _exportEntries(const QList<LogEntry> &entries, const QString &destFile);

signals:
    void hasErrorChanged();
    void lastErrorChanged();
    void writeStarted();
    void writeFinished(bool success);

public slots:
    void _handleEntry(const LogEntry &entry);
    void _flushToDisk();

private:
    void _handlePosted();
    bool _takePosted(size_t maxEntries);
    void _writerError(const QString &message);
    void _rotateLogFiles(qint64 size);
    void _queueForDisk(const LogEntry &entry);
    bool _diskBlocked() const;

    LogModel *_model = nullptr;
    OBKFileWriter *_writer = nullptr;
    QList<QFuture<void>> _exportFutures;
    QTimer *_flushTimer = nullptr;
    QList<LogEntry> _diskQueue;
    qint64 _droppedDiskEntries = 0;
    qint64 _droppedSinceLastFlush = 0;
    bool _diskLoggingEnabled = false;
    bool _diskLoggingSetUp = false;
    QString _logDirectory;
    qint64 _maxFileSize = defaultMaxFileSize;
    int _maxBackupFiles = defaultMaxBackupFiles;
    QSet<QString> _categoryPool;
    std::vector<LogEntry> _posted; // taken from the handlers, handled up to _postedIndex
    size_t _postedIndex = 0;
    bool _hasError = false;
    QString _lastError;
};
