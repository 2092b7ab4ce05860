/*
 * Starts archive work on Qt's global thread pool and brings the results back to the thread the job
 * lives on. A slot packs its arguments into a closure, _startOperation resets the visible state
 * and queues the run, and the worker hands progress and the end result back through _handOver for
 * _runHandedOver to apply. Job and worker share one RunState per run, held by shared pointers, so
 * either side may let go of it first. Properties change and signals fire on the job's side alone;
 * the worker touches just the RunState and the hand-over list.
 */
#include "OBKCompressionJob.h"

#include "OBKCompression.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QThreadPool>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>

OBK_LOGGING_CATEGORY(OBKCompressionJobLog, "Utilities.OBKCompressionJob")

namespace {

// Runs waiting for a pool thread. What the pool is given carries nothing: each of its tasks takes
// one run from here, under a lock the thread checker sees (the pool's own queue lock it cannot see).
OBKTaskHandOver &waitingRuns()
{
    // Built on first use, which C++ makes thread-safe for local statics, and shared by every job
    // in the process.
    static OBKTaskHandOver runs;
    return runs;
}

} // namespace

// Everything here but the flag is behind the mutex.
struct OBKCompressionJob::RunState {
    // Atomic because the worker polls it from the progress callback without taking the mutex.
    std::atomic_bool cancelled{false};
    std::mutex mutex;
    std::condition_variable doneChanged;
    // Null once the job is gone: reports are dropped, a run not started yet does nothing.
    OBKCompressionJob *owner = nullptr;
    // Set under the mutex in the same step that checks owner, so the destructor sees either a run
    // it must wait for or one that will find no owner.
    bool started = false;
    // Set after the last report has been handed over; from then on the worker no longer needs the
    // job.
    bool done = false;
};

OBKCompressionJob::OBKCompressionJob(QObject *parent)
    : QObject(parent)
{
}

OBKCompressionJob::~OBKCompressionJob()
{
    // Without a run state there is no run in progress and nothing to wait for.
    if (!_runState) {
        return;
    }
    _runState->cancelled = true;
    // A run that started reports to this object and writes where it was told: it ends first. One
    // still waiting for a pool thread does nothing once it gets one.
    std::unique_lock lock(_runState->mutex);
    // Cleared before the wait, so reports made while the run winds down are dropped. The wait
    // releases the mutex, which the worker needs in order to set done.
    _runState->owner = nullptr;
    _runState->doneChanged.wait(lock, [this] { return !_runState->started || _runState->done; });
}

void OBKCompressionJob::extractArchive(const QString &archivePath, const QString &outputDirectoryPath,
                                       qlonglong maxBytes)
{
    // The closure copies its arguments, since the run outlives this call and the caller's strings
    // may be gone by then.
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
    // The progress callback is not passed on here or in extractFiles: progress has no steps
    // between start and end, and a cancel during the work shows in the reported result but does
    // not interrupt it.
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
    // Does nothing when no run is active. Otherwise it just raises the flag: the work stops at its
    // next progress call, and running stays true until _finishRun has been delivered.
    if (!_running || !_runState) {
        return;
    }
    qCDebug(OBKCompressionJobLog) << "Cancelling operation:" << static_cast<int>(_operation);
    _runState->cancelled = true;
}

// Percent of a run: the share of the input read, or, without a known total,
// a value that climbs toward 50 as data flows.
static int obkCompressionJobPercent(qint64 bytesProcessed, qint64 totalBytes)
{
    if (totalBytes > 0) {
        // Integer division rounds down: 50 of 200 bytes gives 25, and 199 of 200 gives 99.
        return static_cast<int>(bytesProcessed * 100 / totalBytes);
    }
    if (bytesProcessed <= 0) {
        return 0;
    }
    // Worked values: 1 MiB gives (1 - 1/2) * 50 = 25 and 3 MiB gives 37, so the bar keeps moving
    // without ever claiming completion.
    const double mib = static_cast<double>(bytesProcessed) / 1048576.0;
    return static_cast<int>((1.0 - 1.0 / (mib + 1.0)) * 50.0);
}

void OBKCompressionJob::_startOperation(Operation operation, const QString &source, const QString &output, Work work)
{
    // A second request during a run is dropped with a log line; no finished signal is sent for it.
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

    // A fresh state per run, so that a cancel flag or done mark of an earlier run cannot leak into
    // this one.
    _runState = std::make_shared<RunState>();
    _runState->owner = this;
    waitingRuns().push([state = _runState, work = std::move(work)] {
        // Reports reach the job only while it exists; it waits for a started run to end.
        const auto report = [&state](std::function<void(OBKCompressionJob *)> task) {
            // Held while the task is handed over: the destructor needs the same mutex to clear
            // owner, so the job cannot disappear between the check and the push. The raw job
            // pointer in the task is fine because the job itself runs its list.
            const std::lock_guard lock(state->mutex);
            if (OBKCompressionJob *job = state->owner) {
                job->_handOver([job, task = std::move(task)] { task(job); });
            }
        };
        {
            const std::lock_guard lock(state->mutex);
            if (!state->owner) {
                return;
            }
            state->started = true;
        }
        bool result = false;
        // No real percent equals -1, so the first value is reported even when it is 0.
        int percent = -1;
        const auto progress = [&report, &percent](int value) {
            // Blocks arrive far more often than the percent changes; passing on changes alone
            // keeps the job's thread from being flooded.
            if (value != percent) {
                percent = value;
                report([value](OBKCompressionJob *job) { job->_setProgress(value / 100.0); });
            }
        };
        // A run cancelled while it was still queued skips the work but still reports its end, so
        // finished is emitted for it too.
        if (!state->cancelled) {
            const OBKCompression::ProgressCallback callback = [&state, &progress](qint64 done, qint64 total) {
                if (state->cancelled) {
                    return false;
                }
                progress(obkCompressionJobPercent(done, total));
                return true;
            };
            try {
                result = work(callback);
            } catch (const std::exception &e) {
                qCWarning(OBKCompressionJobLog) << "Exception during compression operation:" << e.what();
                result = false;
            }
        }
        // Read once, so that the final progress, the error text and the success value agree even
        // if cancel() is called in between.
        const bool cancelled = state->cancelled;
        if (!cancelled) {
            progress(100);
        }
        // Must be read on this thread: the engine keeps its last error per thread, so the job's
        // thread would see a different record.
        const QString error = cancelled ? OBKCompression::errorString(OBKCompression::Cancelled)
                                        : (result ? QString() : OBKCompression::lastErrorString());
        report([success = result && !cancelled, error](OBKCompressionJob *job) { job->_finishRun(success, error); });
        {
            const std::lock_guard lock(state->mutex);
            state->done = true;
        }
        // Notifying after the unlock is possible because the closure's own shared pointer keeps
        // the state alive even if the job has been destroyed by now.
        state->doneChanged.notify_all();
    });
    // One pool task is started for one pushed run, so the number of tasks matches the number of
    // waiting runs.
    QThreadPool::globalInstance()->start([] { (void)waitingRuns().runOne(); });
}

void OBKCompressionJob::_handOver(std::function<void()> task)
{
    // A push onto a list that still holds tasks needs no new event: the wake-up already queued
    // runs them as well.
    if (_handedOver.push(std::move(task))) {
        QMetaObject::invokeMethod(this, "_runHandedOver", Qt::QueuedConnection);
    }
}

void OBKCompressionJob::_runHandedOver()
{
    _handedOver.runAll();
}

void OBKCompressionJob::_finishRun(bool success, const QString &workerError)
{
    if (!success && workerError == OBKCompression::errorString(OBKCompression::Cancelled)) {
        qCDebug(OBKCompressionJobLog) << "Operation cancelled:" << static_cast<int>(_operation);
    }
    qCDebug(OBKCompressionJobLog) << "Operation finished:" << static_cast<int>(_operation) << "success:" << success
                                  << "error:" << workerError;
    // After a failure the progress stays where the run left it; success ends at 1.0.
    double target = _progress;
    if (success) {
        _setErrorString(QString());
        target = 1.0;
    } else if (!workerError.isEmpty()) {
        _setErrorString(workerError);
    }
    _setProgress(target);
    if (_running) {
        _running = false;
        emit runningChanged(false);
    }
    _operation = None;
    _runState.reset();
    // Emitted last, when running is false and the run state is gone, so a slot connected to it can
    // start the next operation at once.
    emit finished(success);
}

void OBKCompressionJob::_setProgress(double progress)
{
    // The comparison is relative: against 0.0 just an exact zero counts as equal, so going from
    // 0.01 back to 0 is still announced.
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
