#include "GstVideoWorker.h"

#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Platform/TestHold.h"

#include <QtCore/QDeadlineTimer>

#include <climits>

OBK_LOGGING_CATEGORY(GstVideoWorkerLog, "Video.GStreamer.GstVideoReceiver")

GstVideoWorker::GstVideoWorker(QObject *parent)
    : QThread(parent)
{
    qCDebug(GstVideoWorkerLog) << this;
}

GstVideoWorker::~GstVideoWorker()
{
    qCDebug(GstVideoWorkerLog) << this;
    // A QThread destroyed while running aborts the process: whatever the last
    // task takes (a recording may need seconds to finalise), wait for it.
    if (isRunning() && currentThread() != this) {
        shutdown(ULONG_MAX);
    }
    // The thread last touched the queue under this lock; taking it once here orders the queue's
    // destruction after that (the thread's end alone is a hand-over the race checker cannot see).
    // Tasks never run are destroyed outside it.
    QList<std::function<void()>> leftover;
    {
        const std::lock_guard<std::mutex> locker(_taskMutex);
        leftover.swap(_tasks);
    }
}

void GstVideoWorker::postTask(std::function<void()> task)
{
    const std::lock_guard<std::mutex> locker(_taskMutex);
    _tasks.append(std::move(task));
    _taskAvailable.notify_one();
}

bool GstVideoWorker::shutdown(unsigned long waitMs)
{
    if (currentThread() == this) {
        _shutdown = true;
        return false;
    }
    requestShutdown();
    return waitMs == ULONG_MAX ? wait(QDeadlineTimer(QDeadlineTimer::Forever)) : wait(QDeadlineTimer(qint64(waitMs)));
}

void GstVideoWorker::requestShutdown()
{
    postTask([this] {
        TestHold::at("video-worker-end");
        _shutdown = true;
    });
}

void GstVideoWorker::run()
{
    while (!_shutdown) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> locker(_taskMutex);
            _taskAvailable.wait(locker, [this] { return !_tasks.isEmpty(); });
            task = _tasks.takeFirst();
        }
        task();
    }
}
