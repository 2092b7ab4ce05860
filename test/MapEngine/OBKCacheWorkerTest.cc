/*
 * Runs an OBKCacheWorker thread against a database in a fresh temporary directory and checks how
 * it accepts, answers and deletes tasks. Tests that need a ready worker go through _start(), which
 * queues the init task and then a fetch that has to fail; that failure shows that the init is
 * over. After that, heap-allocated tasks go to enqueueTask() and the answers come back as signals,
 * mostly delivered while a QTRY macro spins the event loop. Two subclasses override runTask(), one
 * to pause the worker and one to count the tasks that have finished.
 */
#include "common/OBKTestMain.h"

#include "MapEngine/OBKCacheWorker.h"
#include "MapEngine/OBKCachedTileSet.h"
#include "MapEngine/OBKMapUrlEngine.h"
#include "MapEngine/OBKTileCacheDatabase.h"

#include <QtCore/QFile>
#include <QtCore/QSettings>

#include <QtCore/QPointer>
#include <QtCore/QSemaphore>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <thread>
#include <vector>

namespace {

// An upper bound, not a delay: the waits return as soon as their condition holds, so the full time
// is spent only when something fails.
constexpr int kWaitMs = 60000;

// Holds the worker inside its first fetch until the test lets it go, so the
// test decides what waits in the queue.
class HeldWorker : public OBKCacheWorker
{
public:
    // Both semaphores start with no permits. The worker gives one to `entered` when it is inside
    // the fetch, then blocks on `release` until the test gives one back.
    QSemaphore entered;
    QSemaphore release;
    // Starts off, so that the fetch queued by _start() runs straight through; a test arms it
    // afterwards.
    std::atomic_bool hold{false};

protected:
    void runTask(OBKMapTask *task) override
    {
        // The type is checked first, so a task of another type leaves the flag armed. exchange()
        // reads and clears it in one atomic step, so one arming holds one fetch and the fetches
        // after it pass.
        if (task->type() == OBKMapTask::taskFetchTile && hold.exchange(false)) {
            entered.release();
            release.acquire();
        }
        OBKCacheWorker::runTask(task);
    }
};

// Returns a raw pointer that the caller hands on to a save task. No tile set is chosen here;
// totalsWhenQueueRunsDry() expects such a tile to show up in the third total as well.
OBKCacheTile *newTile(const QString &hash, const QByteArray &bytes)
{
    auto *tile = new OBKCacheTile;
    tile->hash = hash;
    tile->img = bytes;
    tile->format = QStringLiteral("png");
    tile->type = QStringLiteral("Bing Road");
    return tile;
}

// Counts the tasks it has run, so a test knows how far the queue is without the event loop.
class CountingWorker : public OBKCacheWorker
{
public:
    QSemaphore ran;

protected:
    void runTask(OBKMapTask *task) override
    {
        // The base call has to come first: a permit then means that the task's work has returned
        // and its signals have been emitted. The task pointer is not used after the call, as the
        // task may already have been handed back.
        OBKCacheWorker::runTask(task);
        ran.release();
    }
};

} // namespace

class OBKCacheWorkerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void refusedBeforeStart();
    void savesAndFetchesTiles();
    void tasksFromFourThreads();
    void stopDeletesQueuedTasksSilently();
    void answersComeBeforeTheTaskGoes();
    void stopBeforeTheThreadRunsEndsIt();
    void totalsWhenQueueRunsDry();
    void totalsInterval_data();
    void totalsInterval();
    void tileSetsRoundTrip();
    void failedInitFailsTheQueueThenRefuses();
    void unknownTaskTypeIsDropped();
    void replacingImportCleansPlaceholdersAgain_data();
    void replacingImportCleansPlaceholdersAgain();

private:
    bool _start(OBKCacheWorker &worker);

    std::unique_ptr<QTemporaryDir> _dir;
};

void OBKCacheWorkerTest::init()
{
    // Runs before each test function and each data row, so every run starts with no cache.db on
    // disk.
    _dir = std::make_unique<QTemporaryDir>();
}

void OBKCacheWorkerTest::cleanup()
{
    // The workers are locals of the test functions, so they are gone before the directory holding
    // their database is removed.
    _dir.reset();
}

// Returns true once the worker has answered a fetch, and false when a task is refused or no answer
// comes in time. The hash "none" is not in a new cache, so the expected answer is an error.
bool OBKCacheWorkerTest::_start(OBKCacheWorker &worker)
{
    worker.setDatabaseFile(_dir->filePath(QStringLiteral("cache.db")));
    auto *ready = new OBKFetchTileTask(QStringLiteral("none"));
    bool failed = false;
    connect(ready, &OBKMapTask::error, this, [&failed] { failed = true; });
    // The init task has to go first, because a fetch is refused while no init has been queued, as
    // refusedBeforeStart() shows. The || also keeps the fetch from being queued when the init was
    // refused.
    if (!worker.enqueueTask(new OBKMapTask(OBKMapTask::taskInit)) || !worker.enqueueTask(ready)) {
        return false;
    }
    return QTest::qWaitFor([&failed] { return failed; }, kWaitMs);
}

void OBKCacheWorkerTest::refusedBeforeStart()
{
    OBKCacheWorker worker;
    auto *task = new OBKFetchTileTask(QStringLiteral("h"));
    QSignalSpy error(task, &OBKMapTask::error);
    QVERIFY(!worker.enqueueTask(task));
    // Checked without waiting: a refusal is emitted inside enqueueTask() itself, on the caller's
    // thread. Argument 0 of the signal is the task type and argument 1 the text.
    QCOMPARE(error.size(), 1);
    QCOMPARE(error.first().at(1).toString(), QStringLiteral("Database Not Initialized"));
}

void OBKCacheWorkerTest::savesAndFetchesTiles()
{
    OBKCacheWorker worker;
    QVERIFY(_start(worker));
    QVERIFY(worker.enqueueTask(new OBKSaveTileTask(newTile(QStringLiteral("h1"), "bytes"))));
    auto *fetch = new OBKFetchTileTask(QStringLiteral("h1"));
    std::unique_ptr<OBKCacheTile> tile;
    QThread *answeredOn = nullptr;
    // Direct: the answer comes on the requester's thread, not the worker's.
    connect(fetch, &OBKFetchTileTask::tileFetched, fetch, [&tile, &answeredOn](OBKCacheTile *t) {
        answeredOn = QThread::currentThread();
        // The signal passes a raw pointer and the receiver has to delete it, so it goes straight
        // into a unique_ptr.
        tile.reset(t);
    }, Qt::DirectConnection);
    QVERIFY(worker.enqueueTask(fetch));
    QTRY_VERIFY_WITH_TIMEOUT(tile, kWaitMs);
    QCOMPARE(answeredOn, thread());
    QCOMPARE(tile->img, QByteArray("bytes"));
    QCOMPARE(tile->type, QStringLiteral("Bing Road"));

    // A missing tile is answered by the error signal, not by tileFetched with a null tile, so a
    // requester has to connect both to be sure of an answer.
    auto *missing = new OBKFetchTileTask(QStringLiteral("nope"));
    QString error;
    connect(missing, &OBKMapTask::error, this, [&error](OBKMapTask::TaskType, const QString &text) { error = text; });
    QVERIFY(worker.enqueueTask(missing));
    QTRY_COMPARE_WITH_TIMEOUT(error, QStringLiteral("Tile not in cache database"), kWaitMs);
}

// Run under ThreadSanitizer too: requesters on several threads share the queue.
void OBKCacheWorkerTest::tasksFromFourThreads()
{
    OBKCacheWorker worker;
    QVERIFY(_start(worker));
    constexpr int kPerThread = 50;
    std::atomic_int gone{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&worker, &gone, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // Thread and loop index make each hash unique, from "t0-0" to "t3-49". A repeated
                // hash would make the final count fall short of 200.
                auto *task = new OBKSaveTileTask(newTile(QStringLiteral("t%1-%2").arg(t).arg(i), "x"));
                // Direct, because the creating threads have no event loop and a queued call would
                // never be delivered. The lambda therefore runs on whichever thread deletes the
                // task, which is why the counter is atomic.
                QObject::connect(task, &QObject::destroyed, task, [&gone] { ++gone; }, Qt::DirectConnection);
                worker.enqueueTask(task);
            }
        });
    }
    // All four threads must be done before the last fetch is queued; only then are all 200 saves
    // ahead of it.
    for (std::thread &thread : threads) {
        thread.join();
    }
    uint lastTotal = 0;
    connect(&worker, &OBKCacheWorker::updateTotals, &worker, [&lastTotal](uint tiles) { lastTotal = tiles; });
    auto *last = new OBKFetchTileTask(QStringLiteral("t3-49"));
    std::unique_ptr<OBKCacheTile> tile;
    connect(last, &OBKFetchTileTask::tileFetched, this, [&tile](OBKCacheTile *t) { tile.reset(t); });
    QVERIFY(worker.enqueueTask(last));
    QTRY_VERIFY_WITH_TIMEOUT(tile, kWaitMs);
    // Totals are sent separately from the fetch's answer, so seeing the tile does not mean they
    // have arrived; they need their own wait.
    QTRY_COMPARE_WITH_TIMEOUT(lastTotal, uint(4 * kPerThread), kWaitMs);
    // Made on threads that never run an event loop, the tasks still go once done.
    QTRY_COMPARE_WITH_TIMEOUT(gone.load(), 4 * kPerThread, kWaitMs);
}

void OBKCacheWorkerTest::stopDeletesQueuedTasksSilently()
{
    HeldWorker worker;
    QVERIFY(_start(worker));
    // Armed only after _start(), or the worker would be held in the start-up fetch and _start()
    // would time out.
    worker.hold = true;
    QVERIFY(worker.enqueueTask(new OBKFetchTileTask(QStringLiteral("held"))));
    // Once this succeeds the worker is stuck inside the "held" fetch, so the ten tasks queued next
    // cannot be picked up.
    QVERIFY(worker.entered.tryAcquire(1, kWaitMs));

    // QPointer turns null when its object is deleted, which lets the test see the deletion without
    // owning the tasks.
    QList<QPointer<OBKMapTask>> queued;
    int signalsSeen = 0;
    for (int i = 0; i < 10; ++i) {
        auto *task = new OBKFetchTileTask(QStringLiteral("q%1").arg(i));
        connect(task, &OBKMapTask::error, this, [&signalsSeen] { ++signalsSeen; });
        connect(task, &OBKFetchTileTask::tileFetched, this, [&signalsSeen] { ++signalsSeen; });
        queued.append(task);
        QVERIFY(worker.enqueueTask(task));
    }
    // stop() has to come before the release. The other way round, the worker could take some of
    // the ten tasks and answer them before it saw the stop.
    worker.stop();
    worker.release.release();
    QVERIFY(worker.wait(kWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(queued.cbegin(), queued.cend(), [](const auto &task) { return task.isNull(); }),
                             kWaitMs);
    QCOMPARE(signalsSeen, 0);
}

// A stop asked for before the thread got going holds: waiting for the thread ends.
void OBKCacheWorkerTest::answersComeBeforeTheTaskGoes()
{
    // Deferred deletes can be sent on their own, ahead of other posted events (test waits do it):
    // a task handed back must still deliver its answers, or its requester waits for ever.
    CountingWorker worker;
    QVERIFY(_start(worker));
    QVERIFY(worker.ran.tryAcquire(worker.ran.available()));
    QVERIFY(worker.enqueueTask(new OBKSaveTileTask(newTile(QStringLiteral("h1"), "bytes"))));
    auto *found = new OBKFetchTileTask(QStringLiteral("h1"));
    auto *missing = new OBKFetchTileTask(QStringLiteral("h2"));
    QSignalSpy fetched(found, &OBKFetchTileTask::tileFetched);
    QSignalSpy error(missing, &OBKMapTask::error);
    QVERIFY(worker.enqueueTask(found));
    QVERIFY(worker.enqueueTask(missing));
    // Both answered and handed back once a task after them has run.
    QVERIFY(worker.enqueueTask(new OBKFetchTileTask(QStringLiteral("h3"))));
    // Four permits: the save, the two watched fetches and the one behind them. Blocking on a
    // semaphore does not run the event loop, so the answers are still waiting as posted events
    // afterwards.
    QVERIFY(worker.ran.tryAcquire(4, kWaitMs));
    // A null receiver stands for all objects of this thread, and the filter lets only the deferred
    // deletes through. A task deleted here would take its undelivered answers with it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_COMPARE_WITH_TIMEOUT(fetched.size(), 1, kWaitMs);
    // The spy stores just the pointer inside a QVariant and does not free the tile.
    delete fetched.first().first().value<OBKCacheTile *>();
    QTRY_COMPARE_WITH_TIMEOUT(error.size(), 1, kWaitMs);
}

void OBKCacheWorkerTest::stopBeforeTheThreadRunsEndsIt()
{
    // Whether the thread is already running when stop() is called depends on scheduling, so the
    // sequence is repeated to meet different timings.
    for (int i = 0; i < 20; ++i) {
        OBKCacheWorker worker;
        worker.setDatabaseFile(_dir->filePath(QStringLiteral("cache.db")));
        QVERIFY(worker.enqueueTask(new OBKMapTask(OBKMapTask::taskInit)));
        worker.stop();
        // wait() returns false on a timeout, so a stop that got lost fails here instead of hanging
        // the test.
        QVERIFY(worker.wait(kWaitMs));
    }
}

void OBKCacheWorkerTest::totalsWhenQueueRunsDry()
{
    OBKCacheWorker worker;
    QList<QVariantList> totals;
    // The worker is the context: totals still queued when it goes die with it, not with `totals`.
    connect(&worker, &OBKCacheWorker::updateTotals, &worker, [&totals](uint all, qulonglong size, uint def) {
        totals.append({all, size, def});
    });
    // The totals are connected before the start, because the first ones are sent during it.
    QVERIFY(_start(worker));
    // The empty cache's totals go out once, when the queue first runs dry.
    QTRY_COMPARE_WITH_TIMEOUT(totals.size(), 1, kWaitMs);
    QCOMPARE(totals.last().at(0).toUInt(), 0u);
    totals.clear();
    QVERIFY(worker.enqueueTask(new OBKSaveTileTask(newTile(QStringLiteral("a"), "12345"))));
    QTRY_VERIFY_WITH_TIMEOUT(!totals.isEmpty(), kWaitMs);
    QCOMPARE(totals.last().at(0).toUInt(), 1u);
    QCOMPARE(totals.last().at(1).toULongLong(), quint64(5));
    QCOMPARE(totals.last().at(2).toUInt(), 1u);

    // A fetch changes nothing: the dry queue after it sends no totals; the next save does.
    auto *fetch = new OBKFetchTileTask(QStringLiteral("a"));
    std::unique_ptr<OBKCacheTile> tile;
    connect(fetch, &OBKFetchTileTask::tileFetched, this, [&tile](OBKCacheTile *t) { tile.reset(t); });
    QVERIFY(worker.enqueueTask(fetch));
    QTRY_VERIFY_WITH_TIMEOUT(tile, kWaitMs);
    QVERIFY(worker.enqueueTask(new OBKSaveTileTask(newTile(QStringLiteral("b"), "123"))));
    QTRY_COMPARE_WITH_TIMEOUT(totals.last().at(0).toUInt(), 2u, kWaitMs);
    // One entry for saving "a" and one for saving "b"; totals sent after the fetch would make it
    // three. The sizes add up as 5 + 3 = 8 bytes.
    QCOMPARE(totals.size(), 2);
    QCOMPARE(totals.last().at(1).toULongLong(), quint64(8));
}

// `remaining` is the number of tasks still waiting and `elapsed` the milliseconds since the last
// totals. The interval goes in with one value and may come out with another.
void OBKCacheWorkerTest::totalsInterval_data()
{
    QTest::addColumn<int>("remaining");
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<int>("intervalBefore");
    QTest::addColumn<bool>("due");
    QTest::addColumn<int>("intervalAfter");

    // An empty queue is due at once, even with no time elapsed, and brings the interval back to
    // 2000.
    QTest::newRow("queue dry") << 0 << qint64(0) << 5000 << true << 2000;
    QTest::newRow("24 waiting, 2.1 s") << 24 << qint64(2100) << 5000 << true << 2000;
    QTest::newRow("24 waiting, 1.9 s") << 24 << qint64(1900) << 2000 << false << 2000;
    // The interval is raised before the time is compared: 4900 ms would be enough for the old 2000
    // but is not for the new 5000.
    QTest::newRow("101 waiting, 4.9 s") << 101 << qint64(4900) << 2000 << false << 5000;
    QTest::newRow("101 waiting, 5.1 s") << 101 << qint64(5100) << 2000 << true << 5000;
    // With 50 waiting the interval is left as it was, so the same 3000 ms gives opposite answers:
    // too short for 5000, long enough for 2000.
    QTest::newRow("50 waiting keeps 5 s") << 50 << qint64(3000) << 5000 << false << 5000;
    QTest::newRow("50 waiting keeps 2 s") << 50 << qint64(3000) << 2000 << true << 2000;
}

void OBKCacheWorkerTest::totalsInterval()
{
    QFETCH(int, remaining);
    QFETCH(qint64, elapsed);
    QFETCH(int, intervalBefore);
    QFETCH(bool, due);
    QFETCH(int, intervalAfter);
    int interval = intervalBefore;
    // `interval` is passed by reference and updated by the call, so it is checked after the
    // result.
    QCOMPARE(OBKCacheWorker::totalsDue(remaining, elapsed, true, interval), due);
    QCOMPARE(interval, intervalAfter);
}

void OBKCacheWorkerTest::tileSetsRoundTrip()
{
    OBKCacheWorker worker;
    QVERIFY(_start(worker));
    auto *set = new OBKCachedTileSet(QStringLiteral("Alps"));
    set->setMapTypeStr(QStringLiteral("Bing Road"));
    set->setType(QStringLiteral("Bing Road"));
    set->setArea(46.0, 7.0, 45.9, 7.1);
    set->setZoomRange(10, 10);
    set->setTotalTileCount(4);
    auto *create = new OBKCreateTileSetTask(set);
    std::unique_ptr<OBKCachedTileSet> savedSet;
    // Connected before the task is queued, because the worker may finish it at any moment after
    // that.
    connect(create, &OBKCreateTileSetTask::tileSetSaved, this, [&savedSet](OBKCachedTileSet *s) { savedSet.reset(s); });
    QVERIFY(worker.enqueueTask(create));
    QTRY_VERIFY_WITH_TIMEOUT(savedSet, kWaitMs);
    QVERIFY(savedSet->id() > 0);

    auto *fetch = new OBKFetchTileSetTask;
    QList<OBKCachedTileSet *> sets;
    connect(fetch, &OBKFetchTileSetTask::tileSetFetched, this, [&sets](OBKCachedTileSet *s) { sets.append(s); });
    QVERIFY(worker.enqueueTask(fetch));
    // The fetch emits one signal for each set. A new cache already has its default set, which
    // comes first, so "Alps" makes two.
    QTRY_COMPARE_WITH_TIMEOUT(sets.size(), 2, kWaitMs);
    QVERIFY(sets.at(0)->defaultSet());
    QCOMPARE(sets.at(1)->name(), QStringLiteral("Alps"));
    QCOMPARE(sets.at(1)->type(), QStringLiteral("Bing Road"));
    // The sets are QObjects prepared for another thread; they have to belong to the main thread
    // for their receivers to use and delete them there.
    QCOMPARE(sets.at(1)->thread(), QCoreApplication::instance()->thread());
    qDeleteAll(sets);
}

void OBKCacheWorkerTest::failedInitFailsTheQueueThenRefuses()
{
    OBKCacheWorker worker;
    // No database file: its init fails.
    worker.setDatabaseFile(QString());
    // Expected messages are registered before they can be logged. Qt Test also fails the test if
    // one of them never comes.
    QTest::ignoreMessage(QtCriticalMsg, "Could not find suitable cache directory.");
    QTest::ignoreMessage(QtWarningMsg, "Failed To Init Database");
    auto *queued = new OBKFetchTileTask(QStringLiteral("h"));
    QSignalSpy queuedError(queued, &OBKMapTask::error);
    // Accepted even though it is going to fail: the failure only shows once the worker runs the
    // task.
    QVERIFY(worker.enqueueTask(new OBKMapTask(OBKMapTask::taskInit)));
    QVERIFY(worker.enqueueTask(queued));
    // No stop() is called here, so this also checks that the thread ends by itself after a failed
    // init. The queued fetch's error is delivered later, when the next line runs the event loop.
    QVERIFY(worker.wait(kWaitMs));
    QTRY_COMPARE_WITH_TIMEOUT(queuedError.size(), 1, kWaitMs);
    QCOMPARE(queuedError.first().at(1).toString(), QStringLiteral("Database Init Failed"));

    auto *later = new OBKFetchTileTask(QStringLiteral("h"));
    QSignalSpy laterError(later, &OBKMapTask::error);
    // With the thread ended, the worker refuses tasks as it did before its start: immediately, and
    // with a different text from the one the queued fetch got.
    QVERIFY(!worker.enqueueTask(later));
    QCOMPARE(laterError.size(), 1);
    QCOMPARE(laterError.first().at(1).toString(), QStringLiteral("Database Not Initialized"));
}

void OBKCacheWorkerTest::unknownTaskTypeIsDropped()
{
    CountingWorker worker;
    QVERIFY(_start(worker));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^given unhandled task type")));
    QPointer<OBKMapTask> odd = new OBKMapTask(static_cast<OBKMapTask::TaskType>(13));
    QSignalSpy error(odd.data(), &OBKMapTask::error);
    QVERIFY(worker.enqueueTask(odd));
    QTRY_VERIFY_WITH_TIMEOUT(odd.isNull(), kWaitMs);
    // The spy outlives the task it watched, so it can still show that the task was deleted without
    // an error.
    QCOMPARE(error.size(), 0);
}

void OBKCacheWorkerTest::replacingImportCleansPlaceholdersAgain_data()
{
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QString>("placeholdersLeft");
    QTest::newRow("replace") << true << "0";
    // The clean-up ran once for this cache: merged tiles are not looked at again.
    QTest::newRow("merge") << false << "1";
}

void OBKCacheWorkerTest::replacingImportCleansPlaceholdersAgain()
{
    QFETCH(bool, replace);
    QFETCH(QString, placeholdersLeft);
    QFile resource(QStringLiteral(":/res/BingNoTileBytes.dat"));
    QVERIFY(resource.open(QIODevice::ReadOnly));
    const QByteArray placeholder = resource.readAll();

    // An exported set holding one real tile and one placeholder.
    const QString file = _dir->filePath(QStringLiteral("export.db"));
    {
        // The source has its own file, so the worker's cache.db starts without these tiles. It is
        // closed at the end of this block, before the worker opens the export.
        OBKTileCacheDatabase source(_dir->filePath(QStringLiteral("source.db")));
        QVERIFY(source.init() && source.connectDB());
        const QString type = QStringLiteral("Bing Road");
        const std::optional<quint64> set = source.createTileSet(QStringLiteral("Alps"), type, 46.0, 7.0, 45.9, 7.2, 10,
                                                                10, type, 2);
        QVERIFY(set);
        QVERIFY(source.saveTile(OBKMapUrlEngine::tileHash(type, 0, 0, 10), QStringLiteral("png"), "real", type, *set));
        QVERIFY(source.saveTile(OBKMapUrlEngine::tileHash(type, 1, 0, 10), QStringLiteral("png"), placeholder, type, *set));
        QList<TileSetRecord> chosen = source.getTileSets();
        // The default set comes first in the list; dropping it leaves only "Alps" to export.
        chosen.removeFirst();
        QVERIFY(source.exportSets(chosen, file, {}).success);
    }

    OBKCacheWorker worker;
    QVERIFY(_start(worker));
    // The start-up clean-up has run for this cache.
    QVERIFY(QSettings().value(QStringLiteral("_deleteBingNoTileTilesDone")).toBool());
    auto *import = new OBKImportTileTask(file, replace);
    QSignalSpy completed(import, &OBKImportTileTask::actionCompleted);
    QVERIFY(worker.enqueueTask(import));
    QVERIFY(completed.wait(kWaitMs));

    auto *count = new OBKFetchTileTask(OBKMapUrlEngine::tileHash(QStringLiteral("Bing Road"), 1, 0, 10));
    // Two flags, because both outcomes end the wait: a found tile sets both, an error sets only
    // `answered`.
    bool found = false;
    bool answered = false;
    connect(count, &OBKFetchTileTask::tileFetched, this, [&](OBKCacheTile *tile) {
        delete tile;
        found = answered = true;
    });
    connect(count, &OBKMapTask::error, this, [&answered] { answered = true; });
    QVERIFY(worker.enqueueTask(count));
    QTRY_VERIFY_WITH_TIMEOUT(answered, kWaitMs);
    QCOMPARE(found ? QStringLiteral("1") : QStringLiteral("0"), placeholdersLeft);
}

OBK_REGISTER_TEST(OBKCacheWorkerTest);
#include "OBKCacheWorkerTest.moc"
