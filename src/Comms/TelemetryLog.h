#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <memory>

class QLockFile;
typedef struct __mavlink_message mavlink_message_t;

// The telemetry log of the receive path. While vehicles are connected every received frame
// (re-encoded without its signature) and every block of sent bytes is recorded, each behind
// an 8-byte big-endian time stamp in microseconds, into a temporary log; when the last
// vehicle goes the log is saved as a ".tlog" in the Telemetry folder or deleted. Temporary
// logs live in the program's per-user temporary folder, are readable by the user only, and
// are held with a lock file while their instance runs, so that a later start recovers only
// the logs of instances that are gone. SETUP_SIGNING is never recorded: it carries the key.
class TelemetryLog : public QObject
{
    Q_OBJECT

public:
    explicit TelemetryLog(QObject *parent = nullptr);
    // Closes the log only: a log with records stays for the next start to save.
    ~TelemetryLog() override;

    // A vehicle's heartbeat: opens the temporary log unless one is open, a replay runs or
    // persistence is off.
    void startLogging();
    // The last vehicle went: keeps the log in the Telemetry folder or deletes it.
    void stopLogging();

    void logReceivedMessage(const mavlink_message_t &message);
    void logSentBytes(const QByteArray &bytes);

    // Set while a log is replayed: nothing is recorded and no log is opened.
    void setSuspendedForReplay(bool suspended) { _suspendReplay = suspended; }

    // Saves the non-empty temporary logs of earlier runs and deletes the empty ones.
    void checkForLostLogFiles();
    void deleteTempLogFiles();

    bool isOpen() const { return _tempLogFile.isOpen(); }
    QString tempLogPath() const { return _tempLogFile.fileName(); }

    // Local time for the names of saved logs; tests replace it.
    void setClock(std::function<QDateTime()> clock) { _clock = std::move(clock); }

    static QString lockFilePath(const QString &logPath) { return logPath + QStringLiteral(".lock"); }

private:
    bool _recording() const { return !_suspendError && !_suspendReplay && _tempLogFile.isOpen(); }
    void _writeRecord(const char *data, qsizetype size);
    bool _closeLogFile();
    void _releaseLock();
    void _saveTelemetryLog(const QString &tempLogPath);
    bool _checkTelemetrySavePath() const;
    QString _savedLogPath(const QString &directory) const;
    QStringList _tempLogFiles(const char *countText, const char *fileText) const;
    static bool _persistenceDisabled();
    static QByteArray _withoutSetupSigning(const QByteArray &bytes);

    QFile _tempLogFile;
    std::unique_ptr<QLockFile> _tempLogLock;
    bool _suspendError = false;
    bool _suspendReplay = false;
    bool _vehicleWasArmed = false;
    std::function<QDateTime()> _clock;
};
