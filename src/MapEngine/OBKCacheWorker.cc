/*
 * Runs the tile cache database work on one thread of its own. enqueueTask() puts a task in the
 * queue and starts or wakes the thread; run() takes tasks out one by one, runTask() picks the
 * database call by task type, and results go back as closures passed to the task's answer(), with
 * failures set as its error. The queue is shared between threads under _mutex, which run() lets go
 * while a task or the totals scan is running. The database file must be set before the thread
 * starts, and the first task has to be taskInit. Totals go out between tasks, paced by
 * totalsDue().
 */
#include "OBKCacheWorker.h"

#include "OBKCachedTileSet.h"
#include "OBKMapUrlEngine.h"
#include "OBKTileCacheDatabase.h"
#include "OBKTileSet.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Time/OBKClock.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaEnum>
#include <QtCore/QSettings>

#include <memory>

OBK_LOGGING_CATEGORY(OBKTileCacheWorkerLog, "QtLocationPlugin.OBKTileCacheWorker")

namespace {

// Hands `payload` over through the task's queued answer. Until that answer runs it owns the
// payload, so an answer dropped unrun (its task deleted, the process ending first) frees it.
template <typename T, typename Emit>
void answerOwning(OBKMapTask *task, T *payload, Emit emitPayload)
{
    // Shared only because an answer must be copyable; the answer holds the one reference.
    auto owned = std::make_shared<std::unique_ptr<T>>(payload);
    // release() passes ownership to whoever receives the signal, and the closure then holds an
    // empty pointer. The closure may therefore be destroyed afterwards without freeing the payload
    // a second time.
    task->answer([owned = std::move(owned), emitPayload] { emitPayload(owned->release()); });
}

// Tiles on their way to the set that will download them. What the set does not take (it went
// while the list was read, or the answer was dropped unrun) goes with the batch.
struct TileBatch
{
    QQueue<OBKTile *> tiles;
    TileBatch() = default;
    // A copy would hold the same raw pointers, and both destructors would delete them.
    TileBatch(const TileBatch &) = delete;
    TileBatch &operator=(const TileBatch &) = delete;
    ~TileBatch() { qDeleteAll(tiles); }
};

} // namespace

OBKCacheWorker::OBKCacheWorker(QObject *parent)
    : QThread(parent)
{
    registerMetaTypes();
}

// Queued signals copy their arguments through the meta-type system, so a type missing here would
// make the delivery fail at run time, not at compile time. Registering again is harmless, so each
// worker built may call this.
void OBKCacheWorker::registerMetaTypes()
{
    qRegisterMetaType<OBKMapTask::TaskType>("OBKMapTask::TaskType");
    qRegisterMetaType<OBKTile>("OBKTile");
    qRegisterMetaType<OBKTile *>("OBKTile*");
    qRegisterMetaType<QList<OBKTile *>>("QList<OBKTile*>");
    qRegisterMetaType<QQueue<OBKTile *>>("QQueue<OBKTile*>");
    qRegisterMetaType<OBKTileSet>("OBKTileSet");
    qRegisterMetaType<OBKTileSet *>("OBKTileSet*");
    qRegisterMetaType<OBKCacheTile>("OBKCacheTile");
    qRegisterMetaType<OBKCacheTile *>("OBKCacheTile*");
    qRegisterMetaType<OBKCachedTileSet *>("OBKCachedTileSet*");
}

OBKCacheWorker::~OBKCacheWorker()
{
    // The order matters: run() loops until the stop flag is set, so wait() without stop() before
    // it would not return.
    stop();
    wait();
    // Pairs with the lock the thread takes last: the race checker does not see the hand-over in wait().
    { const std::lock_guard<std::mutex> collect(_mutex); }
    // Both ways out of run() reset the database on the thread that opened it, so this normally
    // finds a null pointer.
    _database.reset();
}

void OBKCacheWorker::setDatabaseFile(const QString &path)
{
    // run() reads the path without a lock, so it may change only while the thread is not running.
    // A call made later is ignored without notice.
    if (!isRunning()) {
        _databaseFile = path;
    }
}

bool OBKCacheWorker::enqueueTask(OBKMapTask *task)
{
    // A task goes with deleteLater on its own thread. Made on a plain thread that never runs an
    // event loop it would never go: the application's thread takes it over.
    QCoreApplication *app = QCoreApplication::instance();
    // An object can be moved only from the thread it lives on, hence the check that the task
    // belongs to the caller's thread.
    if (app && task->thread() == QThread::currentThread() && !QThread::currentThread()->eventDispatcher()) {
        task->moveToThread(app->thread());
    }
    // With no thread running and no valid database, taskInit alone gets through, since it is what
    // starts the thread. Once the thread is running, other tasks may queue up even before _valid
    // is set; they wait until the database has been opened, or fail with it.
    if (!_valid && !isRunning() && task->type() != OBKMapTask::taskInit) {
        task->setError(tr("Database Not Initialized"));
        task->handBack();
        return false;
    }
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        _taskQueue.enqueue(task);
    }
    if (isRunning()) {
        _waitc.notify_all();
    } else {
        start(QThread::NormalPriority);
    }
    return true;
}

void OBKCacheWorker::stop()
{
    {
        // Set under the lock: the worker checks it there before it waits, so the wake-up cannot be missed.
        const std::lock_guard<std::mutex> lock(_mutex);
        // Nothing in this class clears the flag, so a stop is final: if the thread is started
        // again, run() skips its loop and fails whatever is queued.
        _stopRequested = true;
        // A task given up before it ran owes its requester nothing: no signal. It
        // goes on its own thread, since its requester may be using it right now.
        for (OBKMapTask *task : std::as_const(_taskQueue)) {
            task->blockSignals(true);
            task->deleteLater();
        }
        _taskQueue.clear();
    }
    if (isRunning()) {
        _waitc.notify_all();
    }
}

// Types not listed count as changing the totals. A new task type thus costs at most a needless
// scan, where the opposite default could leave old totals on display.
bool OBKCacheWorker::changesTotals(OBKMapTask::TaskType type)
{
    switch (type) {
    case OBKMapTask::taskFetchTile:
    case OBKMapTask::taskFetchTileSets:
    case OBKMapTask::taskGetTileDownloadList:
    case OBKMapTask::taskUpdateTileDownloadState:
    case OBKMapTask::taskRenameTileSet:
    case OBKMapTask::taskExport:
        return false;
    default:
        return true;
    }
}

// The gap between 25 and 100 keeps the interval from flipping back and forth. With 150 tasks left
// it becomes 5000 ms; at 60 left it stays there, so 3000 ms elapsed is not enough; at 24 left it
// drops to 2000 ms and the same 3000 ms is. An empty queue makes totals due whatever the time.
bool OBKCacheWorker::totalsDue(int remaining, qint64 elapsedMs, bool timerValid, int &intervalMs)
{
    if (remaining > 100) {
        intervalMs = kBusyTotalsIntervalMs;
    } else if (remaining < 25) {
        intervalMs = kTotalsIntervalMs;
    }
    return remaining == 0 || (timerValid && elapsedMs > intervalMs);
}

// The caller must hold _mutex. Unlike stop(), which drops tasks silently, this lets each requester
// learn the reason through the task's error.
void OBKCacheWorker::_failQueued(const QString &reason)
{
    while (!_taskQueue.isEmpty()) {
        OBKMapTask *task = _taskQueue.dequeue();
        task->setError(reason);
        task->handBack();
    }
}

void OBKCacheWorker::run()
{
    // A stop asked for before the thread got here still holds: clearing it now would
    // leave whoever waits for the thread waiting for good.
    _database = std::make_unique<OBKTileCacheDatabase>(_databaseFile);
    // The database gets the address of a member of this object, so it has to be gone before the
    // worker's members are; the resets in run() and in the destructor see to that.
    _database->setStopFlag(&_stopRequested);
    // When opening fails the thread ends and _valid stays false. enqueueTask() then refuses
    // everything but taskInit, which starts the thread again and so tries the open once more.
    if (!_database->init()) {
        qCWarning(OBKTileCacheWorkerLog) << "Failed To Init Database";
        _database.reset();
        const std::lock_guard<std::mutex> lock(_mutex);
        _failQueued(tr("Database Init Failed"));
        return;
    }
    if (_database->isValid() && _database->connectDB()) {
        _database->deleteBingNoTileTiles();
    }
    // Set after the clean-up above, so isValid() does not report true while that is still at work.
    _valid = _database->isValid();
    _totalsStart = OBKClock::nowMsecs();

    // Totals cost a scan of the set links: they go out again only once a task may have changed them.
    bool totalsStale = true;
    // From here on the lock is held except around runTask() and _sendTotals(). The stop flag and
    // the queue are therefore checked together, with no gap in which a wake-up could be lost.
    std::unique_lock<std::mutex> lock(_mutex);
    while (!_stopRequested) {
        if (_taskQueue.isEmpty()) {
            // The wait also ends after kQueueWaitMs with nothing to do; the loop then simply
            // checks the stop flag and the queue again.
            _waitc.wait_for(lock, std::chrono::milliseconds(kQueueWaitMs),
                            [this] { return _stopRequested || !_taskQueue.isEmpty(); });
            continue;
        }
        OBKMapTask *task = _taskQueue.dequeue();
        lock.unlock();
        // Noted whether or not the task succeeds, and kept until totals have gone out: a tile
        // saved in a busy stretch still counts when a later task that changes nothing finds the
        // totals due.
        totalsStale = totalsStale || changesTotals(task->type());
        runTask(task);
        lock.lock();
        // The last use of the task in this loop. Its type has been read before, and nothing after
        // this may touch it.
        task->handBack();
        const int remaining = int(_taskQueue.size());
        const qint64 elapsed = OBKClock::nowMsecs() - _totalsStart;
        if (totalsDue(remaining, elapsed, _totalsStart >= 0, _updateTimeout) && totalsStale && _database
            && _database->isValid()) {
            // The scan may take a while, and enqueueTask() must not be held up by it. No task can
            // change the totals meanwhile, since they run on this same thread, so clearing the
            // stale mark afterwards loses nothing.
            lock.unlock();
            _sendTotals();
            totalsStale = false;
            lock.lock();
        }
    }
    // stop() has emptied the queue already, so these are tasks that were enqueued after it. They
    // end with an error.
    _failQueued(tr("Worker shutting down"));
    lock.unlock();
    _valid = false;
    if (_database) {
        _database->disconnectDB();
        _database.reset();
    }
    { const std::lock_guard<std::mutex> publish(_mutex); }
}

// Needs an open database and must be called with _mutex released. It also restarts the interval
// that totalsDue() measures.
void OBKCacheWorker::_sendTotals()
{
    const CacheTotals totals = _database->computeTotals();
    emit updateTotals(totals.totaltiles, totals.totalsize, totals.defaulttiles, totals.defaultsize);
    _totalsStart = OBKClock::nowMsecs();
}

// A reset or an import can leave _valid false while the thread keeps running; the tasks after it
// then end here with an error.
bool OBKCacheWorker::_testTask(OBKMapTask *task)
{
    if (!_database || !_valid) {
        task->setError(QStringLiteral("No Cache Database"));
        return false;
    }
    return true;
}

void OBKCacheWorker::runTask(OBKMapTask *task)
{
    // The init task has done its work by starting the thread. It is let through ahead of the
    // database check.
    if (task->type() == OBKMapTask::taskInit) {
        return;
    }
    if (!_testTask(task)) {
        return;
    }
    // Each case casts the task down on the word of type(), unchecked, so a task class must report
    // the type that belongs to it.
    switch (task->type()) {
    case OBKMapTask::taskCacheTile: {
        const OBKCacheTile *tile = static_cast<OBKSaveTileTask *>(task)->tile();
        if (!_database->saveTile(tile->hash, tile->format, tile->img, tile->type, tile->set)) {
            task->setError(QStringLiteral("Error saving tile to cache"));
        }
        break;
    }
    case OBKMapTask::taskFetchTile: {
        auto *fetch = static_cast<OBKFetchTileTask *>(task);
        std::optional<OBKCacheTile> tile;
        if (_database->isConnected()) {
            tile = _database->getTile(fetch->hash());
        }
        if (tile) {
            answerOwning(fetch, new OBKCacheTile(std::move(*tile)),
                         [fetch](OBKCacheTile *found) { emit fetch->tileFetched(found); });
        } else {
            task->setError(QStringLiteral("Tile not in cache database"));
        }
        break;
    }
    case OBKMapTask::taskFetchTileSets:
        _fetchTileSets(task);
        break;
    case OBKMapTask::taskCreateTileSet:
        _createTileSet(task);
        break;
    case OBKMapTask::taskGetTileDownloadList: {
        auto *list = static_cast<OBKGetTileDownloadListTask *>(task);
        auto batch = std::make_shared<TileBatch>();
        for (const OBKTile &tile : _database->getTileDownloadList(list->setID(), list->count())) {
            batch->tiles.enqueue(new OBKTile(tile));
        }
        list->answer([list, batch] {
            // deliver() returning true means the tiles were taken. clear() merely forgets the
            // pointers, so the batch's destructor then has nothing to delete; otherwise it frees
            // them all.
            if (list->deliver(batch->tiles)) {
                batch->tiles.clear();
            }
        });
        break;
    }
    case OBKMapTask::taskUpdateTileDownloadState: {
        auto *update = static_cast<OBKUpdateTileDownloadStateTask *>(task);
        // The hash "*" stands for all tiles of the set, as OBKCachedTileSet::resumeDownloadTask()
        // sends it.
        const bool ok = update->hash() == QLatin1String("*")
            ? _database->updateAllTileDownloadStates(update->setID(), update->state())
            : _database->updateTileDownloadState(update->setID(), update->state(), update->hash());
        if (!ok) {
            task->setError(QStringLiteral("Error updating tile download state"));
        }
        break;
    }
    case OBKMapTask::taskDeleteTileSet: {
        auto *remove = static_cast<OBKDeleteTileSetTask *>(task);
        if (_database->deleteTileSet(remove->setID())) {
            // Sent at once instead of waiting for totalsDue(), so a deletion shows even when many
            // tasks are queued behind it.
            _sendTotals();
            remove->answer([remove] { emit remove->tileSetDeleted(remove->setID()); });
        } else {
            task->setError(QStringLiteral("Error deleting tile set"));
        }
        break;
    }
    case OBKMapTask::taskRenameTileSet: {
        auto *rename = static_cast<OBKRenameTileSetTask *>(task);
        if (!_database->renameTileSet(rename->setID(), rename->newName())) {
            task->setError(QStringLiteral("Error renaming tile set"));
        }
        break;
    }
    case OBKMapTask::taskPruneCache: {
        auto *prune = static_cast<OBKPruneCacheTask *>(task);
        if (_database->pruneCache(prune->amount())) {
            prune->answer([prune] { emit prune->pruned(); });
        } else {
            task->setError(QStringLiteral("Error pruning cache"));
        }
        break;
    }
    case OBKMapTask::taskReset:
        if (_database->resetDatabase()) {
            // A reset that reports success is still checked, since later tasks rely on _valid.
            _valid = _database->isValid();
            auto *reset = static_cast<OBKResetTask *>(task);
            reset->answer([reset] { emit reset->resetCompleted(); });
        } else {
            task->setError(QStringLiteral("Error resetting cache database"));
        }
        break;
    case OBKMapTask::taskExport: {
        auto *exportTask = static_cast<OBKExportTileTask *>(task);
        // The callback runs on this thread inside exportSets(), so each percentage travels as an
        // answer of its own instead of being emitted directly.
        const DatabaseResult result = _database->exportSets(exportTask->sets(), exportTask->path(),
                                                            [exportTask](int percent) {
            exportTask->answer([exportTask, percent] { emit exportTask->actionProgress(percent); });
        });
        if (result.success) {
            exportTask->answer([exportTask] { emit exportTask->actionCompleted(); });
        } else {
            task->setError(result.errorString);
        }
        break;
    }
    case OBKMapTask::taskImport:
        _importSets(task);
        break;
    // No error is set here: the requester gets neither a result nor a failure, just the hand-back
    // in run().
    default:
        qCWarning(OBKTileCacheWorkerLog) << "given unhandled task type"
                                         << QMetaEnum::fromType<OBKMapTask::TaskType>().valueToKey(task->type());
        break;
    }
}

namespace {

// The setters emit change signals, so both callers block the set's signals first; listeners would
// otherwise be called from the worker thread.
void applySetTotals(OBKCachedTileSet *set, const TileSetTotals &totals)
{
    set->setSavedTileCount(totals.savedTileCount);
    set->setSavedTileSize(totals.savedTileSize);
    set->setTotalTileSize(totals.totalTilesSize);
    set->setUniqueTileCount(totals.uniqueTileCount);
    set->setUniqueTileSize(totals.uniqueTileSize);
}

} // namespace

// Each set goes out in its own answer, so the requester gets one tileSetFetched per record and
// none when there are no sets.
void OBKCacheWorker::_fetchTileSets(OBKMapTask *task)
{
    auto *fetch = static_cast<OBKFetchTileSetTask *>(task);
    for (const TileSetRecord &record : _database->getTileSets()) {
        auto *set = new OBKCachedTileSet(record.name);
        set->blockSignals(true);
        const QString type = OBKMapUrlEngine::typeForMapId(record.type);
        set->setId(record.setID);
        set->setMapTypeStr(record.typeStr);
        set->setArea(record.topleftLat, record.topleftLon, record.bottomRightLat, record.bottomRightLon);
        set->setZoomRange(record.minZoom, record.maxZoom);
        set->setType(type);
        set->setTotalTileCount(record.numTiles);
        set->setDefaultSet(record.defaultSet);
        set->setCreationDate(QDateTime::fromSecsSinceEpoch(qint64(record.date), Qt::UTC));
        applySetTotals(set, _database->computeSetTotals(record.setID, record.defaultSet, record.numTiles, type));
        // Signals are unblocked before the move, because after it the set belongs to the
        // application's thread and must not be changed from here.
        set->blockSignals(false);
        set->moveToThread(QCoreApplication::instance()->thread());
        answerOwning(fetch, set, [fetch](OBKCachedTileSet *fetched) { emit fetch->tileSetFetched(fetched); });
    }
}

void OBKCacheWorker::_importSets(OBKMapTask *task)
{
    auto *importTask = static_cast<OBKImportTileTask *>(task);
    const ProgressCallback progress = [importTask](int percent) { importTask->setProgress(percent); };
    const DatabaseResult result = importTask->replace() ? _database->importSetsReplace(importTask->path(), progress)
                                                        : _database->importSetsMerge(importTask->path(), progress);
    // Read before the result is looked at, because a failed import may also have left the database
    // unusable.
    _valid = _database->isValid();
    if (!result.success) {
        task->setError(result.errorString);
        return;
    }
    // A replace brings in another database's tiles, so the clean-up that run() does at the start
    // is repeated, with its settings entry removed first.
    if (importTask->replace() && _valid) {
        QSettings().remove(QStringLiteral("_deleteBingNoTileTilesDone"));
        _database->deleteBingNoTileTiles();
    }
    importTask->answer([importTask] { emit importTask->actionCompleted(); });
}

void OBKCacheWorker::_createTileSet(OBKMapTask *task)
{
    auto *create = static_cast<OBKCreateTileSetTask *>(task);
    OBKCachedTileSet *set = create->tileSet();
    const std::optional<quint64> setID =
        _database->createTileSet(set->name(), set->mapTypeStr(), set->topleftLat(), set->topleftLon(),
                                 set->bottomRightLat(), set->bottomRightLon(), set->minZoom(), set->maxZoom(),
                                 set->type(), set->totalTileCount());
    if (!setID) {
        task->setError(QStringLiteral("Error saving tile set"));
        return;
    }
    // The set comes from the requester and may have listeners, so its setters must not signal from
    // this thread.
    set->blockSignals(true);
    set->setId(*setID);
    applySetTotals(set, _database->computeSetTotals(*setID, set->defaultSet(), set->totalTileCount(), set->type()));
    set->blockSignals(false);
    create->setTileSetSaved();
    // The answer carries a plain pointer, unlike answerOwning(): the set was not made here, so a
    // dropped answer must not free it.
    create->answer([create, set] { emit create->tileSetSaved(set); });
}
