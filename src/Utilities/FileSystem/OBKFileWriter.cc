#include "OBKFileWriter.h"

#include "Utilities/Platform/ShutdownWatchdog.h"

#include <QtCore/QFile>
#include <QtCore/QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

struct OBKFileWriter::Private
{
    // The standard library's lock and conditions rather than Qt's: Qt's wait
    // condition releases and retakes the lock out of the thread checker's sight,
    // so with them the checker reports the next lock as a double lock.
    std::mutex mutex;
    // Separate conditions, so that waking the worker for new work can never
    // wake a flush() waiter instead (and the other way round).
    std::condition_variable workAvailable;
    std::condition_variable progress;

    QList<QByteArray> queue;
    QString path;
    QString lastError;
    QThread *thread = nullptr; // stays set after the worker ended by itself, until close()
    bool stopRequested = false;
    bool workerEnded = false;

    // Accepted blocks are numbered in order and the worker settles them in the
    // same order (written, or lost to a write error), so comparing the counts
    // tells flush() whether the blocks queued before it are in the file.
    qint64 acceptedBlocks = 0;
    qint64 settledBlocks = 0;
    qint64 lostBlocks = 0;
    qint64 lostBlocksSeenByFlush = 0;

    std::atomic<qint64> pendingBytes{0};
    std::atomic<qint64> droppedBlocks{0};
};

OBKFileWriter::OBKFileWriter(QObject *parent)
    : QObject(parent)
    , _d(std::make_unique<Private>())
{
}

OBKFileWriter::~OBKFileWriter()
{
    close();
}

void OBKFileWriter::setFilePath(const QString &path)
{
    bool hadWorker = false;
    {
        std::unique_lock lock(_d->mutex);
        if (path == _d->path) {
            return;
        }
        hadWorker = _d->thread != nullptr;
    }
    if (hadWorker) {
        close();
    }

    std::unique_lock lock(_d->mutex);
    _d->path = path;
    _d->lastError.clear();
    if (hadWorker && !path.isEmpty()) {
        _startLocked();
    }
}

QString OBKFileWriter::filePath() const
{
    std::unique_lock lock(_d->mutex);
    return _d->path;
}

bool OBKFileWriter::write(const QByteArray &data)
{
    if (data.isEmpty()) {
        return true;
    }
    // Checked before the block is added, so one block may take the count past the cap.
    if (_d->pendingBytes.load() > pendingByteCap()) {
        _d->droppedBlocks.fetch_add(1);
        return false;
    }

    std::unique_lock lock(_d->mutex);
    if (_d->path.isEmpty()) {
        _d->droppedBlocks.fetch_add(1);
        return false;
    }
    if (!_d->thread) {
        _startLocked();
    }
    _d->queue.append(data);
    _d->pendingBytes.fetch_add(data.size());
    ++_d->acceptedBlocks;
    lock.unlock();
    _d->workAvailable.notify_one();
    return true;
}

bool OBKFileWriter::flush()
{
    std::unique_lock lock(_d->mutex);
    const qint64 target = _d->acceptedBlocks;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(5000);
    // A worker that ended by itself (open or write failure), or no worker at
    // all, will not settle what is still queued: no point in waiting.
    while (_d->settledBlocks < target && _d->thread && !_d->workerEnded) {
        if (_d->progress.wait_until(lock, deadline) == std::cv_status::timeout) {
            break;
        }
    }
    const bool caughtUp = _d->settledBlocks >= target;
    const bool lostSinceLastFlush = _d->lostBlocks != _d->lostBlocksSeenByFlush;
    _d->lostBlocksSeenByFlush = _d->lostBlocks;
    return caughtUp && !lostSinceLastFlush;
}

void OBKFileWriter::close()
{
    QThread *thread = nullptr;
    {
        std::unique_lock lock(_d->mutex);
        if (!_d->thread) {
            return;
        }
        _d->stopRequested = true;
        thread = _d->thread;
    }
    _d->workAvailable.notify_all();
    if (!ShutdownWatchdog::waitForThread(thread, "A file writer's thread")) {
        // A write that does not return (a disk or share that hangs) keeps the thread, and the
        // state it works on, to itself: this writer goes on with fresh state and no thread.
        (void) _d.release();
        _d = std::make_unique<Private>();
        return;
    }

    std::unique_lock lock(_d->mutex);
    _d->thread = nullptr;
    _d->workerEnded = false;
    lock.unlock();
    // The worker has returned, so the thread object can go now; a deferred
    // delete would leak it when no event loop runs again (shutdown).
    delete thread;
}

QString OBKFileWriter::lastError() const
{
    std::unique_lock lock(_d->mutex);
    return _d->lastError;
}

qint64 OBKFileWriter::droppedBlockCount() const
{
    return _d->droppedBlocks.load();
}

void OBKFileWriter::_startLocked()
{
    if (_d->thread) {
        return;
    }
    _d->stopRequested = false;
    _d->workerEnded = false;
    _d->thread = QThread::create([this] { _run(); });
    _d->thread->setObjectName(QStringLiteral("OBKFileWriter"));
    _d->thread->start();
}

void OBKFileWriter::_run()
{
    // Called with the mutex held: record the failure and report it on the owner's thread.
    const auto recordErrorLocked = [this](const QString &message) {
        _d->lastError = message;
        QMetaObject::invokeMethod(this, [this, message] { emit errorOccurred(message); }, Qt::QueuedConnection);
    };
    const auto writeBlocks = [](QFile &file, const QList<QByteArray> &blocks) {
        for (const QByteArray &block : blocks) {
            if (!block.isEmpty() && file.write(block) != block.size()) {
                return false;
            }
        }
        // QFile buffers: a full disk often shows only here.
        return file.flush();
    };

    QString path;
    {
        std::unique_lock lock(_d->mutex);
        path = _d->path;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        std::unique_lock lock(_d->mutex);
        recordErrorLocked(file.errorString());
        _d->workerEnded = true;
        _d->progress.notify_all();
        return;
    }
    bool failed = false;
    for (;;) {
        QList<QByteArray> batch;
        {
            std::unique_lock lock(_d->mutex);
            while (_d->queue.isEmpty() && !_d->stopRequested) {
                _d->workAvailable.wait(lock);
            }
            if (_d->stopRequested) {
                break;
            }
            batch.swap(_d->queue);
        }

        qint64 batchBytes = 0;
        for (const QByteArray &block : std::as_const(batch)) {
            batchBytes += block.size();
        }
        const bool ok = writeBlocks(file, batch);

        std::unique_lock lock(_d->mutex);
        _d->pendingBytes.fetch_sub(batchBytes);
        _d->settledBlocks += batch.size();
        if (!ok) {
            // How much of a failed batch reached the file is unknown: count all of it as lost.
            _d->lostBlocks += batch.size();
            recordErrorLocked(file.errorString());
            _d->progress.notify_all();
            failed = true;
            break;
        }
        const qint64 size = file.size();
        QMetaObject::invokeMethod(this, [this, size] { emit fileSizeChanged(size); }, Qt::QueuedConnection);
        _d->progress.notify_all();
    }

    // Drain on an orderly stop: whatever was queued after the last batch still
    // goes to the file. After a write failure the queue waits for a new path.
    std::unique_lock lock(_d->mutex);
    if (!failed && !_d->queue.isEmpty()) {
        if (!writeBlocks(file, _d->queue)) {
            _d->lostBlocks += _d->queue.size();
        }
        _d->settledBlocks += _d->queue.size();
        _d->queue.clear();
    }
    _d->pendingBytes.store(0);
    file.close();
    _d->workerEnded = true;
    _d->progress.notify_all();
}
