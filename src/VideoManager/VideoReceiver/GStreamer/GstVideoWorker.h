#pragma once

#include <QtCore/QList>
#include <QtCore/QThread>

#include <condition_variable>
#include <functional>
#include <mutex>

// The thread on which all pipeline work of one receiver runs, one task at a
// time, in the order the tasks were posted.
class GstVideoWorker : public QThread
{
    Q_OBJECT

public:
    explicit GstVideoWorker(QObject *parent = nullptr);
    ~GstVideoWorker() override;

    // Callable from any thread.
    void postTask(std::function<void()> task);
    // Ends the loop after the tasks posted so far and waits for the thread, at
    // most `waitMs` milliseconds; true when it has finished. From the worker
    // itself it only ends the loop after the running task.
    bool shutdown(unsigned long waitMs = 2000);
    // Ends the loop after the tasks posted so far, without waiting.
    void requestShutdown();

protected:
    void run() override;

private:
    // The standard library's lock and condition rather than Qt's: Qt's wait condition releases
    // and retakes the lock out of the thread checker's sight, which then reports the next lock
    // as a double lock and every access under it as a race.
    std::condition_variable _taskAvailable;
    std::mutex _taskMutex;
    QList<std::function<void()>> _tasks;
    bool _shutdown = false;
};
