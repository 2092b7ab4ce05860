#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "MapEngine/OBKCacheTile.h"
#include "MapEngine/OBKMapEngine.h"
#include "MapEngine/OBKMapTask.h"
#include "Settings/MapsSettings.h"
#include "Settings/SettingsManager.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

class OBKMapEngineTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void addTaskBeforeInit();
    void pruneStartsPastTheLimit();
    void busyWorkerEndsWithTheApplication();

private:
    // Set in the child process whose application ends while the worker writes.
    static constexpr char kAtEndVariable[] = "OBK_MAP_ENGINE_BUSY_AT_END";

    static void report(OBKMapEngine &engine, quint64 defaultSize)
    {
        QMetaObject::invokeMethod(&engine, "_updateTotals", Q_ARG(uint, 10), Q_ARG(qulonglong, defaultSize),
                                  Q_ARG(uint, 10), Q_ARG(qulonglong, defaultSize));
    }
};

void OBKMapEngineTest::addTaskBeforeInit()
{
    OBKMapEngine engine;
    auto *task = new OBKFetchTileTask(QStringLiteral("h"));
    QSignalSpy error(task, &OBKMapTask::error);
    QVERIFY(!engine.addTask(task));
    QCOMPARE(error.size(), 0);
    delete task;
}

void OBKMapEngineTest::pruneStartsPastTheLimit()
{
    SettingsManager::instance()->mapsSettings()->maxCacheDiskSize()->setRawValue(1);
    QTemporaryDir dir;
    OBKMapEngine engine;
    engine.init(dir.filePath(QStringLiteral("cache.db")));
    engine.init(dir.filePath(QStringLiteral("other.db")));
    QVERIFY(engine.isInitialized());
    QSignalSpy totals(&engine, &OBKMapEngine::updateTotals);

    report(engine, 1024 * 1024);
    QCOMPARE(totals.size(), 1);
    QVERIFY(!engine.pruning());

    report(engine, 1024 * 1024 + 1);
    QVERIFY(engine.pruning());
    // A second report while the prune runs starts nothing more; the prune's answer clears the flag.
    report(engine, 1024 * 1024 + 1);
    QTRY_VERIFY_WITH_TIMEOUT(!engine.pruning(), 60000);
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("cache.db"))));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("other.db"))));
}

void OBKMapEngineTest::busyWorkerEndsWithTheApplication()
{
    // The application object goes only as the process ends: the check runs in a child.
    QByteArray output;
    if (OBKTest::ranInChild(kAtEndVariable, "OBKMapEngineTest", &output)) {
        // Closed under the worker, the connection fails its next statements (or crashes one running).
        QVERIFY2(!output.contains("database not open"), output.constData());
        return;
    }
    // The shared engine's worker is still writing tiles as the application ends: its database
    // connection must not be closed under it.
    OBKMapEngine *engine = OBKMapEngine::instance();
    engine->init(QDir::home().filePath(QStringLiteral("cache.db")));
    QSignalSpy totals(engine, &OBKMapEngine::updateTotals);
    QTRY_VERIFY_WITH_TIMEOUT(!totals.isEmpty(), 60000);
    for (int i = 0; i < 5000; ++i) {
        auto *tile = new OBKCacheTile;
        tile->hash = QString::number(i);
        tile->img = QByteArray(512, 'x');
        tile->format = QStringLiteral("png");
        tile->type = QStringLiteral("Bing Road");
        QVERIFY(engine->addTask(new OBKSaveTileTask(tile)));
    }
}

void OBKMapEngineTest::initTestCase()
{
    SettingsManager::instance()->init();
}

OBK_REGISTER_TEST(OBKMapEngineTest);
#include "OBKMapEngineTest.moc"
