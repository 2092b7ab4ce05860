#pragma once

#include <QtCore/QObject>

#include <atomic>

class OBKCacheWorker;
class OBKMapTask;

// The funnel to the tile cache: hands tasks to the worker thread and keeps the
// browsing cache within its configured disk size.
class OBKMapEngine : public QObject
{
    Q_OBJECT

public:
    explicit OBKMapEngine(QObject *parent = nullptr);
    ~OBKMapEngine() override;

    static OBKMapEngine *instance();

    void init(const QString &databaseFilePath);
    bool addTask(OBKMapTask *task);
    bool isInitialized() const { return _initialized; }
    bool pruning() const { return _prunning; }

signals:
    void updateTotals(uint totaltiles, qulonglong totalsize, uint defaulttiles, qulonglong defaultsize);

private slots:
    void _updateTotals(uint totaltiles, qulonglong totalsize, uint defaulttiles, qulonglong defaultsize);
    void _pruned();

private:
    OBKCacheWorker *_worker = nullptr;
    bool _prunning = false;
    std::atomic_bool _initialized{false};
};
