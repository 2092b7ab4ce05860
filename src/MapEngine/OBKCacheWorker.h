#pragma once

#include "OBKMapTask.h"

#include <QtCore/QQueue>
#include <QtCore/QThread>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

class OBKTileCacheDatabase;

// The one thread that opens the tile cache database. Tasks from any thread
// wait in a FIFO; the database work runs with the queue unlocked. The queue's
// lock is the standard library's, so the race checker sees each hand-over.
class OBKCacheWorker : public QThread
{
    Q_OBJECT

public:
    static constexpr int kQueueWaitMs = 5000;
    static constexpr int kTotalsIntervalMs = 2000;
    static constexpr int kBusyTotalsIntervalMs = 5000;

    explicit OBKCacheWorker(QObject *parent = nullptr);
    ~OBKCacheWorker() override;

    void setDatabaseFile(const QString &path);
    Q_INVOKABLE bool enqueueTask(OBKMapTask *task);
    void stop();
    bool isValid() const { return _valid; }

    // The types that travel in the tasks' queued signals.
    static void registerMetaTypes();

    // After a task: whether the totals go out now, given the tasks still queued
    // and the time since they last went; adjusts the interval for a busy queue.
    static bool totalsDue(int remaining, qint64 elapsedMs, bool timerValid, int &intervalMs);
    // Whether a task of this type may change the totals; only those make them due again.
    static bool changesTotals(OBKMapTask::TaskType type);

signals:
    void updateTotals(uint totaltiles, qulonglong totalsize, uint defaulttiles, qulonglong defaultsize);

protected:
    void run() override;
    // Runs one task on the worker thread; tests hold the worker here.
    virtual void runTask(OBKMapTask *task);

private:
    bool _testTask(OBKMapTask *task);
    void _sendTotals();
    void _fetchTileSets(OBKMapTask *task);
    void _createTileSet(OBKMapTask *task);
    void _importSets(OBKMapTask *task);
    void _failQueued(const QString &reason);

    std::unique_ptr<OBKTileCacheDatabase> _database;
    std::mutex _mutex;
    QQueue<OBKMapTask *> _taskQueue;
    std::condition_variable _waitc;
    QString _databaseFile;
    qint64 _totalsStart = -1;
    int _updateTimeout = kTotalsIntervalMs;
    std::atomic_bool _valid{false};
    std::atomic_bool _stopRequested{false};
};
