#include "common/OBKTestMain.h"

#include "MapEngine/OBKCachedTileSet.h"
#include "MapEngine/OBKMapEngine.h"
#include "MapEngine/OBKMapEngineManager.h"
#include "MapEngine/OBKMapUrlEngine.h"
#include "MapEngine/OBKTileCacheDatabase.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/SettingsManager.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

class OBKMapEngineManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void uniqueAndRenamedNames();
    void estimateClampsZoom();
    void providerLists();
    void overlappingListingsListEachSetOnce();
    void archiveImportTakesOnlyTheDatabase();
    void failedImportEndsTheAction();
    void archiveProgressFillsBothHalves();

private:
    static OBKCachedTileSet *addSet(OBKMapEngineManager &manager, const QString &name)
    {
        auto *set = new OBKCachedTileSet(name);
        set->setParent(&manager);
        manager.tileSets()->append(set);
        return set;
    }
    QString _makeDatabase(const QString &setName);

    QTemporaryDir _dir;
};

void OBKMapEngineManagerTest::initTestCase()
{
    SettingsManager::instance()->init();
    OBKMapEngine::instance()->init(_dir.filePath(QStringLiteral("cache.db")));
}

void OBKMapEngineManagerTest::uniqueAndRenamedNames()
{
    OBKMapEngineManager manager;
    addSet(manager, QStringLiteral("Tile Set 001"));
    addSet(manager, QStringLiteral("Tile Set 003"));
    QCOMPARE(manager.getUniqueName(), QStringLiteral("Tile Set 002"));

    addSet(manager, QStringLiteral("Home"));
    addSet(manager, QStringLiteral("Home (1)"));
    OBKCachedTileSet *other = addSet(manager, QStringLiteral("Other"));
    manager.renameTileSet(other, QStringLiteral("Home"));
    QCOMPARE(other->name(), QStringLiteral("Home (2)"));
    OBKCachedTileSet *self = addSet(manager, QStringLiteral("Self"));
    manager.renameTileSet(self, QStringLiteral("Self"));
    QCOMPARE(self->name(), QStringLiteral("Self (1)"));
    manager.tileSets()->clear();
}

void OBKMapEngineManagerTest::estimateClampsZoom()
{
    OBKMapEngineManager manager;
    manager.setFetchElevation(false);
    const QString type = QStringLiteral("Bing Road");
    const OBKTileSet at23 = OBKMapUrlEngine::providerForType(type)->tileSetForArea(23, 7.0, 46.0001, 7.0001, 46.0);
    manager.updateForCurrentView(7.0, 46.0001, 7.0001, 46.0, 25, 26, type);
    QCOMPARE(manager.tileCount(), 2 * at23.tileCount);
    QCOMPARE(manager.tileSize(), 2 * at23.tileSize);
    manager.updateForCurrentView(7.0, 46.0001, 7.0001, 46.0, 5, 4, type);
    QCOMPARE(manager.tileCount(), quint64(0));
    QTest::ignoreMessage(QtWarningMsg, "No Tiles to save");
    QTest::ignoreMessage(QtWarningMsg, "No Tiles to save");
    manager.startDownload(QStringLiteral("Nothing"), type);
}

void OBKMapEngineManagerTest::providerLists()
{
    OBKMapEngineManager manager;
    QCOMPARE(manager.mapTypeList(QStringLiteral("Google")),
             (QStringList{"Street Map", "Satellite", "Terrain", "Hybrid", "Labels"}));
    const QStringList providers = OBKMapEngineManager::mapProviderList();
    QCOMPARE(providers.first(), QStringLiteral("Google"));
    QCOMPARE(providers.count(QStringLiteral("Google")), 1);
    QVERIFY(!providers.contains(QStringLiteral("Copernicus")));
    QCOMPARE(OBKMapEngineManager::elevationProviderList(), QStringList{QStringLiteral("Copernicus")});
}

// The page asks for the list each time it is made; a second request before the first one's
// answers came must not list the sets twice (nor leave the list empty).
void OBKMapEngineManagerTest::overlappingListingsListEachSetOnce()
{
    OBKMapEngineManager manager;
    manager.loadTileSets();
    manager.loadTileSets();
    // The worker runs tasks in order and answers before it lets a task go: once this one
    // has gone, both listings have answered.
    auto *marker = new OBKFetchTileSetTask;
    // The marker lists the sets too: whoever asks owns what is answered.
    connect(marker, &OBKFetchTileSetTask::tileSetFetched, marker, [](OBKCachedTileSet *set) { delete set; });
    QSignalSpy gone(marker, &QObject::destroyed);
    QVERIFY(OBKMapEngine::instance()->addTask(marker));
    QVERIFY(gone.wait(60000));
    QStringList names;
    for (int i = 0; i < manager.tileSets()->count(); ++i) {
        names.append(manager.tileSets()->value<OBKCachedTileSet *>(i)->name());
    }
    QVERIFY2(names.contains(QStringLiteral("Default Tile Set")), qPrintable(names.join(u',')));
    QStringList once = names;
    once.removeDuplicates();
    QCOMPARE(names, once);
}

QString OBKMapEngineManagerTest::_makeDatabase(const QString &setName)
{
    const QString path = _dir.filePath(setName + QStringLiteral(".db"));
    OBKTileCacheDatabase db(path);
    if (!db.init() || !db.connectDB()) {
        return {};
    }
    const QString type = QStringLiteral("Bing Road");
    const std::optional<quint64> set = db.createTileSet(setName, type, 0, 0, 0, 0, 1, 0, type, 1);
    if (!set || !db.saveTile(setName + QStringLiteral("-tile"), QStringLiteral("png"), "img", type, *set)) {
        return {};
    }
    return path;
}

// A hostile archive: an entry that climbs out of the folder and a link to a
// file elsewhere sit beside the real database; only the database is taken.
void OBKMapEngineManagerTest::archiveImportTakesOnlyTheDatabase()
{
    const QString database = _makeDatabase(QStringLiteral("Home"));
    QVERIFY(!database.isEmpty());
    QTemporaryDir work;
    const QString archive = work.filePath(QStringLiteral("sets.zip"));
    const QString script = QStringLiteral(
        "import sys, zipfile, stat\n"
        "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
        "z.writestr('../../x.db', b'not a database')\n"
        "link = zipfile.ZipInfo('a/link.db')\n"
        "link.external_attr = (stat.S_IFLNK | 0o777) << 16\n"
        "z.writestr(link, '/etc/passwd')\n"
        "z.write(sys.argv[2], 'b/home.db')\n"
        "z.close()\n");
    QCOMPARE(QProcess::execute(QStringLiteral("python3"), {QStringLiteral("-c"), script, archive, database}), 0);

    OBKMapEngineManager manager;
    QList<int> progress;
    connect(&manager, &OBKMapEngineManager::actionProgressChanged, this,
            [&] { progress.append(manager.actionProgress()); });
    QVERIFY(manager.importArchive(archive));
    QCOMPARE(manager.importAction(), OBKMapEngineManager::ActionImporting);
    QTRY_COMPARE_WITH_TIMEOUT(manager.importAction(), OBKMapEngineManager::ActionDone, 60000);
    QVERIFY2(manager.errorMessage().isEmpty(), qPrintable(manager.errorMessage()));
    QCOMPARE(progress.last(), 100);
    QTRY_VERIFY_WITH_TIMEOUT(manager.findName(QStringLiteral("Home")), 60000);
    QVERIFY(!QFile::exists(QDir::tempPath() + QStringLiteral("/../x.db")));
    QVERIFY(!QFile::exists(QDir::tempPath() + QStringLiteral("/x.db")));
    QVERIFY(QDir(QDir::tempPath()).entryList({QStringLiteral("obk_tiles_*")}, QDir::Dirs).isEmpty());
}

void OBKMapEngineManagerTest::failedImportEndsTheAction()
{
    OBKMapEngineManager manager;
    const QString bad = _dir.filePath(QStringLiteral("bad.db"));
    QFile file(bad);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'z'));
    file.close();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Import database refused"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\"Error in task: Database Error"));
    QVERIFY(manager.importSets(bad));
    QTRY_COMPARE_WITH_TIMEOUT(manager.importAction(), OBKMapEngineManager::ActionDone, 60000);
    QVERIFY(manager.errorMessage().contains(QStringLiteral("Import refused: the file is not a tile database")));

    QVERIFY(!manager.exportSets(QString()));
    QVERIFY(!manager.exportSets(_dir.filePath(QStringLiteral("none.db"))));
    QCOMPARE(manager.importAction(), OBKMapEngineManager::ActionNone);
}

void OBKMapEngineManagerTest::archiveProgressFillsBothHalves()
{
    OBKMapEngineManager manager;
    QMetaObject::invokeMethod(&manager, "_handleExtractionProgress", Q_ARG(double, 0.5));
    QCOMPARE(manager.actionProgress(), 25);

    QSignalSpy errors(&manager, &OBKMapEngineManager::errorMessageChanged);
    QVERIFY(!manager.importArchive(QString()));
    QVERIFY(!manager.importArchive(QString()));
    QCOMPARE(errors.size(), 1);
    QCOMPARE(manager.errorMessage(), QStringLiteral("No archive path specified"));
}

OBK_REGISTER_TEST(OBKMapEngineManagerTest);
#include "OBKMapEngineManagerTest.moc"
