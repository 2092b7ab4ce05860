#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "MapEngine/OBKMapEngine.h"
#include "MapEngine/OBKMapTask.h"
#include "Settings/MapsSettings.h"
#include "Settings/SettingsManager.h"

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

private:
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

void OBKMapEngineTest::initTestCase()
{
    SettingsManager::instance()->init();
}

OBK_REGISTER_TEST(OBKMapEngineTest);
#include "OBKMapEngineTest.moc"
