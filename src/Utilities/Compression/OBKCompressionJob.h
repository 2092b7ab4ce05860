#pragma once

#include "Utilities/OBKTaskHandOver.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

// Runs one archive or compression operation at a time on the global thread
// pool and reports it on the owner's thread: progress, running state, error
// text and exactly one finished(success) per run. The run and its reports go
// through hand-over lists (standard locks), never through arguments stored in
// Qt's pool or event queue, so the thread checker sees every hand-over. maxBytes follows
// OBKCompression: positive caps the bytes written, 0 the default cap,
// negative no cap.
class OBKCompressionJob : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(QString errorString READ errorString NOTIFY errorStringChanged)
    Q_PROPERTY(QString sourcePath READ sourcePath NOTIFY sourcePathChanged)
    Q_PROPERTY(QString outputPath READ outputPath NOTIFY outputPathChanged)

public:
    enum Operation {
        None = 0,
        ExtractArchive = 1,
        ExtractArchiveAtomic = 2,
        DecompressFile = 3,
        ExtractFile = 4,
        ExtractFiles = 5,
    };
    Q_ENUM(Operation)

    explicit OBKCompressionJob(QObject *parent = nullptr);
    ~OBKCompressionJob() override;

    double progress() const { return _progress; }
    bool running() const { return _running; }
    QString errorString() const { return _errorString; }
    QString sourcePath() const { return _sourcePath; }
    QString outputPath() const { return _outputPath; }

public slots:
    void extractArchive(const QString &archivePath, const QString &outputDirectoryPath, qlonglong maxBytes = 0);
    void extractArchiveAtomic(const QString &archivePath, const QString &outputDirectoryPath, qlonglong maxBytes = 0);
    void decompressFile(const QString &inputPath, const QString &outputPath = QString(), qlonglong maxBytes = 0);
    void extractFile(const QString &archivePath, const QString &fileName, const QString &outputPath);
    void extractFiles(const QString &archivePath, const QStringList &fileNames, const QString &outputDirectoryPath);
    void cancel();

signals:
    void progressChanged(double progress);
    void runningChanged(bool running);
    void finished(bool success);
    void errorStringChanged(const QString &errorString);
    void sourcePathChanged(const QString &sourcePath);
    void outputPathChanged(const QString &outputPath);

private slots:
    void _runHandedOver();

private:
    // What a run shares with its worker: the cancel flag, the job while it
    // exists and whether the run started and ended.
    struct RunState;
    using Work = std::function<bool(const std::function<bool(qint64, qint64)> &)>;

    void _startOperation(Operation operation, const QString &source, const QString &output, Work work);
    // From the worker: queued for the owner's thread, which is woken when the list was empty.
    void _handOver(std::function<void()> task);
    void _finishRun(bool success, const QString &workerError);
    void _setProgress(double progress);
    void _setErrorString(const QString &errorString);

    double _progress = 0.0;
    bool _running = false;
    QString _errorString;
    QString _sourcePath;
    QString _outputPath;
    Operation _operation = None;
    std::shared_ptr<RunState> _runState;
    OBKTaskHandOver _handedOver;
};
