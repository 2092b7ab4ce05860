#include "OBKCompressionJob.h"

#include "OBKCompression.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QFutureWatcher>
#include <QtCore/QPromise>
#include <QtCore/QThreadPool>

#include <atomic>
#include <exception>
#include <mutex>

OBK_LOGGING_CATEGORY(OBKCompressionJobLog, "Utilities.OBKCompressionJob")

namespace {

// A worker is made under this lock and takes it before it reads anything the posting thread made.
// The pool's own queue lock orders the two as well, but the thread checker cannot see that one.
std::mutex &workerHandOver()
{
    static std::mutex lock;
    return lock;
}

} // namespace

struct OBKCompressionJob::RunState {
    std::atomic_bool cancelled{false};
    QString workerError;
};

OBKCompressionJob::OBKCompressionJob(QObject *parent)
    : QObject(parent)
    , _watcher(new QFutureWatcher<bool>(this))
{
    connect(_watcher, &QFutureWatcher<bool>::progressValueChanged, this, &OBKCompressionJob::_onProgressValueChanged);
    connect(_watcher, &QFutureWatcher<bool>::finished, this, &OBKCompressionJob::_onFutureFinished);
}

OBKCompressionJob::~OBKCompressionJob()
{
    _watcher->disconnect(this);
    cancel();
    if (_future.isRunning()) {
        _future.waitForFinished();
    }
}

void OBKCompressionJob::extractArchive(const QString &archivePath, const QString &outputDirectoryPath,
                                       qlonglong maxBytes)
{
    _startOperation(ExtractArchive, archivePath, outputDirectoryPath,
                    [archivePath, outputDirectoryPath, maxBytes](const OBKCompression::ProgressCallback &progress) {
                        return OBKCompression::extractArchive(archivePath, outputDirectoryPath, OBKCompression::Auto,
                                                              progress, maxBytes);
                    });
}

void OBKCompressionJob::extractArchiveAtomic(const QString &archivePath, const QString &outputDirectoryPath,
                                             qlonglong maxBytes)
{
    _startOperation(ExtractArchiveAtomic, archivePath, outputDirectoryPath,
                    [archivePath, outputDirectoryPath, maxBytes](const OBKCompression::ProgressCallback &progress) {
                        return OBKCompression::extractArchiveAtomic(archivePath, outputDirectoryPath, progress, maxBytes);
                    });
}

void OBKCompressionJob::decompressFile(const QString &inputPath, const QString &outputPath, qlonglong maxBytes)
{
    _startOperation(DecompressFile, inputPath, outputPath,
                    [inputPath, outputPath, maxBytes](const OBKCompression::ProgressCallback &progress) {
                        return OBKCompression::decompressFile(inputPath, outputPath, progress, maxBytes);
                    });
}

void OBKCompressionJob::extractFile(const QString &archivePath, const QString &fileName, const QString &outputPath)
{
    _startOperation(ExtractFile, archivePath, outputPath,
                    [archivePath, fileName, outputPath](const OBKCompression::ProgressCallback &) {
                        return OBKCompression::extractFile(archivePath, fileName, outputPath);
                    });
}

void OBKCompressionJob::extractFiles(const QString &archivePath, const QStringList &fileNames,
                                     const QString &outputDirectoryPath)
{
    _startOperation(ExtractFiles, archivePath, outputDirectoryPath,
                    [archivePath, fileNames, outputDirectoryPath](const OBKCompression::ProgressCallback &) {
                        return OBKCompression::extractFiles(archivePath, fileNames, outputDirectoryPath);
                    });
}

void OBKCompressionJob::cancel()
{
    if (!_running || !_future.isRunning()) {
        return;
    }
    qCDebug(OBKCompressionJobLog) << "Cancelling operation:" << static_cast<int>(_operation);
    if (_runState) {
        _runState->cancelled = true;
    }
    _future.cancel();
}

// Percent of a run: the share of the input read, or, without a known total,
// a value that climbs toward 50 as data flows.
static int obkCompressionJobPercent(qint64 bytesProcessed, qint64 totalBytes)
{
    if (totalBytes > 0) {
        return static_cast<int>(bytesProcessed * 100 / totalBytes);
    }
    if (bytesProcessed <= 0) {
        return 0;
    }
    const double mib = static_cast<double>(bytesProcessed) / 1048576.0;
    return static_cast<int>((1.0 - 1.0 / (mib + 1.0)) * 50.0);
}

void OBKCompressionJob::_startOperation(Operation operation, const QString &source, const QString &output, Work work)
{
    if (_running) {
        qCWarning(OBKCompressionJobLog) << "Operation already in progress";
        return;
    }
    qCDebug(OBKCompressionJobLog) << "Starting operation:" << static_cast<int>(operation) << "source:" << source
                                  << "output:" << output;
    _operation = operation;
    if (_sourcePath != source) {
        _sourcePath = source;
        emit sourcePathChanged(_sourcePath);
    }
    if (_outputPath != output) {
        _outputPath = output;
        emit outputPathChanged(_outputPath);
    }
    _setProgress(0.0);
    _setErrorString(QString());
    if (!_running) {
        _running = true;
        emit runningChanged(true);
    }

    _runState = std::make_shared<RunState>();
    // The worker holds the run state, never the job: a job destroyed while
    // its worker runs leaves nothing dangling.
    std::unique_lock handOver(workerHandOver());
    _future = QtConcurrent::run(
        QThreadPool::globalInstance(),
        [](QPromise<bool> &promise, const Work &work, const std::shared_ptr<RunState> &state) {
            { const std::lock_guard madeBeforeThis(workerHandOver()); }
            promise.setProgressRange(0, 100);
            bool result = false;
            if (!state->cancelled) {
                const OBKCompression::ProgressCallback callback = [&promise, &state](qint64 done, qint64 total) {
                    if (promise.isCanceled() || state->cancelled) {
                        return false;
                    }
                    promise.setProgressValue(obkCompressionJobPercent(done, total));
                    return true;
                };
                try {
                    result = work(callback);
                } catch (const std::exception &e) {
                    qCWarning(OBKCompressionJobLog) << "Exception during compression operation:" << e.what();
                    result = false;
                }
            }
            if (!promise.isCanceled() && !state->cancelled) {
                promise.setProgressValue(100);
            }
            if (!result) {
                state->workerError = OBKCompression::lastErrorString();
            }
            promise.addResult(result);
        },
        std::move(work), _runState);
    handOver.unlock();
    _watcher->setFuture(_future);
}

void OBKCompressionJob::_onProgressValueChanged(int progressValue)
{
    _setProgress(progressValue / 100.0);
}

void OBKCompressionJob::_onFutureFinished()
{
    bool success = false;
    QString error;
    if (_future.isCanceled() || (_runState && _runState->cancelled)) {
        error = OBKCompression::errorString(OBKCompression::Cancelled);
        qCDebug(OBKCompressionJobLog) << "Operation cancelled:" << static_cast<int>(_operation);
    } else {
        try {
            success = _future.resultCount() > 0 && _future.result();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
            success = false;
        }
        if (!success && error.isEmpty() && _runState) {
            error = _runState->workerError;
        }
    }
    qCDebug(OBKCompressionJobLog) << "Operation finished:" << static_cast<int>(_operation) << "success:" << success
                                  << "error:" << error;
    double target = _progress;
    if (success) {
        _setErrorString(QString());
        target = 1.0;
    } else if (!error.isEmpty()) {
        _setErrorString(error);
    }
    _setProgress(target);
    if (_running) {
        _running = false;
        emit runningChanged(false);
    }
    _operation = None;
    _runState.reset();
    emit finished(success);
}

void OBKCompressionJob::_setProgress(double progress)
{
    if (qFuzzyCompare(_progress, progress)) {
        return;
    }
    _progress = progress;
    emit progressChanged(_progress);
}

void OBKCompressionJob::_setErrorString(const QString &errorString)
{
    if (_errorString != errorString) {
        _errorString = errorString;
        emit errorStringChanged(_errorString);
    }
}
