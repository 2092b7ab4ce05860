#include "OBKMapEngine.h"

#include "FactSystem/Fact.h"
#include "OBKCacheWorker.h"
#include "Settings/MapsSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Platform/ShutdownWatchdog.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMutex>
#include <QtSql/QSqlDatabase>

OBK_LOGGING_CATEGORY(OBKMapEngineLog, "QtLocationPlugin.OBKMapEngine")

namespace {

QMutex s_mapEngineMutex;
OBKMapEngine *s_mapEngine = nullptr;
bool s_mapEngineGone = false;

struct MapEngineAtExit
{
    ~MapEngineAtExit()
    {
        QMutexLocker lock(&s_mapEngineMutex);
        delete s_mapEngine;
        s_mapEngine = nullptr;
        s_mapEngineGone = true;
    }
};

void endWithApplication()
{
    QMutexLocker lock(&s_mapEngineMutex);
    delete s_mapEngine;
    s_mapEngine = nullptr;
}

} // namespace

OBKMapEngine *OBKMapEngine::instance()
{
    static MapEngineAtExit atExit;
    QMutexLocker lock(&s_mapEngineMutex);
    if (!s_mapEngine && !s_mapEngineGone) {
        s_mapEngine = new OBKMapEngine;
        // The engine ends with the application, and before Qt SQL drops the connections its worker
        // may be using at that moment: routines run last-added first, and asking for the drivers
        // makes Qt SQL add its own routine now.
        (void) QSqlDatabase::drivers();
        qAddPostRoutine(&endWithApplication);
    }
    return s_mapEngine;
}

OBKMapEngine::OBKMapEngine(QObject *parent)
    : QObject(parent)
{
    OBKCacheWorker::registerMetaTypes();
}

OBKMapEngine::~OBKMapEngine()
{
    if (_worker) {
        _worker->stop();
        // A worker still inside a long database job keeps it, and the database, to itself.
        if (!ShutdownWatchdog::waitForThread(_worker, "The tile cache's worker")) {
            return;
        }
        delete _worker;
        _worker = nullptr;
    }
    _initialized = false;
}

void OBKMapEngine::init(const QString &databaseFilePath)
{
    if (_initialized.exchange(true)) {
        return;
    }
    _worker = new OBKCacheWorker(this);
    if (!_worker->isRunning()) {
        _worker->setDatabaseFile(databaseFilePath);
    }
    connect(_worker, &OBKCacheWorker::updateTotals, this, &OBKMapEngine::_updateTotals);
    auto *task = new OBKMapTask(OBKMapTask::taskInit);
    if (!addTask(task)) {
        task->deleteLater();
        _initialized = false;
    }
}

bool OBKMapEngine::addTask(OBKMapTask *task)
{
    if (!_worker) {
        return false;
    }
    return _worker->enqueueTask(task);
}

void OBKMapEngine::_updateTotals(uint totaltiles, qulonglong totalsize, uint defaulttiles, qulonglong defaultsize)
{
    emit updateTotals(totaltiles, totalsize, defaulttiles, defaultsize);
    const quint64 limit = SettingsManager::instance()->mapsSettings()->maxCacheDiskSize()->rawValue().toULongLong()
        * 1024ULL * 1024ULL;
    if (_prunning || limit >= defaultsize) {
        return;
    }
    _prunning = true;
    auto *task = new OBKPruneCacheTask(defaultsize - limit);
    connect(task, &OBKPruneCacheTask::pruned, this, &OBKMapEngine::_pruned);
    // A failed prune must not block every later one for the rest of the run.
    connect(task, &OBKMapTask::error, this, [this] { _prunning = false; });
    if (!addTask(task)) {
        _prunning = false;
    }
}

void OBKMapEngine::_pruned()
{
    _prunning = false;
}
