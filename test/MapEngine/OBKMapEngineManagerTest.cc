/*
 * Drives the map engine manager against the shared engine, whose worker answers later through this
 * thread's event loop. initTestCase() sets the engine up once, on a database in a temporary folder
 * that the tests share, so what one test stores can still be there for the next. Each test builds
 * its own manager, and its list of sets starts out separate from that database. Tests of plain
 * logic put sets into the list by hand or call the manager's slots directly. The others queue work
 * and then wait, by polling the manager or by sending a marker task behind the work.
 */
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
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// Qt Test runs initTestCase() first and then the slots in the order declared here. The last one
// empties the shared database, so a test declared after it would start with only the default set
// stored.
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
    void startDownloadSavesSets_data();
    void startDownloadSavesSets();
    void taskErrorNamesTheTask_data();
    void taskErrorNamesTheTask();
    void totalsGoToTheFirstDefaultSet();
    void deletingTheDefaultSetResetsTheCache();

private:
    // Puts a set into the manager's list without storing it in the database. The manager becomes
    // the set's parent, so Qt deletes the set with the manager at the latest.
    static OBKCachedTileSet *addSet(OBKMapEngineManager &manager, const QString &name)
    {
        auto *set = new OBKCachedTileSet(name);
        set->setParent(&manager);
        manager.tileSets()->append(set);
        return set;
    }
    QString _makeDatabase(const QString &setName);
    static void _drainWorker();
    static QStringList _names(OBKMapEngineManager &manager);

    // Holds the shared cache database as well as the files the import tests build. It is removed
    // with the test object, after the last test has run.
    QTemporaryDir _dir;
};

void OBKMapEngineManagerTest::initTestCase()
{
    SettingsManager::instance()->init();
    // New sets start downloading at once: let them fail at once, off the internet.
    qputenv("OBK_MAP_ORIGINS", "tiles=http://127.0.0.1:9");
    // The instance is shared by the whole process, so this single path serves the managers of all
    // the tests below.
    OBKMapEngine::instance()->init(_dir.filePath(QStringLiteral("cache.db")));
}

void OBKMapEngineManagerTest::uniqueAndRenamedNames()
{
    OBKMapEngineManager manager;
    addSet(manager, QStringLiteral("Tile Set 001"));
    addSet(manager, QStringLiteral("Tile Set 003"));
    // 001 and 003 are taken, so the gap at 002 is filled. Counting the sets and adding one would
    // give 003, which clashes.
    QCOMPARE(manager.getUniqueName(), QStringLiteral("Tile Set 002"));

    addSet(manager, QStringLiteral("Home"));
    addSet(manager, QStringLiteral("Home (1)"));
    OBKCachedTileSet *other = addSet(manager, QStringLiteral("Other"));
    // "Home" and "Home (1)" both exist, so the suffix counts on to the first free number, 2.
    manager.renameTileSet(other, QStringLiteral("Home"));
    QCOMPARE(other->name(), QStringLiteral("Home (2)"));
    OBKCachedTileSet *self = addSet(manager, QStringLiteral("Self"));
    // The set being renamed is not left out of the name check: its own present name counts as
    // taken, so even an unchanged name gets a suffix.
    manager.renameTileSet(self, QStringLiteral("Self"));
    QCOMPARE(self->name(), QStringLiteral("Self (1)"));
    manager.tileSets()->clear();
}

void OBKMapEngineManagerTest::estimateClampsZoom()
{
    OBKMapEngineManager manager;
    // With elevation on, its tiles would be added to the estimate and the count would no longer be
    // a plain multiple of the map provider's.
    manager.setFetchElevation(false);
    const QString type = QStringLiteral("Bing Road");
    const OBKTileSet at23 = OBKMapUrlEngine::providerForType(type)->tileSetForArea(23, 7.0, 46.0001, 7.0001, 46.0);
    // Levels 25 and 26 both lie above 23, and each is counted with level 23's range, so the total
    // is twice that level's count and size.
    manager.updateForCurrentView(7.0, 46.0001, 7.0001, 46.0, 25, 26, type);
    QCOMPARE(manager.tileCount(), 2 * at23.tileCount);
    QCOMPARE(manager.tileSize(), 2 * at23.tileSize);
    // A lowest zoom of 5 above a highest of 4 leaves no level to count. The estimate must drop to
    // zero and not keep the figures of the call before.
    manager.updateForCurrentView(7.0, 46.0001, 7.0001, 46.0, 5, 4, type);
    QCOMPARE(manager.tileCount(), quint64(0));
    // Each call takes up one message, and Qt Test fails the test if an expected message does not
    // come. Two are due: one for the map tiles and one for elevation, which is switched off.
    QTest::ignoreMessage(QtWarningMsg, "No Tiles to save");
    QTest::ignoreMessage(QtWarningMsg, "No Tiles to save");
    manager.startDownload(QStringLiteral("Nothing"), type);
}

void OBKMapEngineManagerTest::providerLists()
{
    OBKMapEngineManager manager;
    // The provider's name is cut from the front of each type, so "Google Street Map" is listed as
    // "Street Map". The comparison covers the order too.
    QCOMPARE(manager.mapTypeList(QStringLiteral("Google")),
             (QStringList{"Street Map", "Satellite", "Terrain", "Hybrid", "Labels"}));
    const QStringList providers = OBKMapEngineManager::mapProviderList();
    QCOMPARE(providers.first(), QStringLiteral("Google"));
    QCOMPARE(providers.count(QStringLiteral("Google")), 1);
    // Elevation sources are kept apart: the map page's provider list must not offer them, and the
    // elevation list holds nothing else.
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
    // The spy has to exist before addTask(), because the engine owns the task from then on and a
    // destruction that was missed would leave the wait to time out.
    QSignalSpy gone(marker, &QObject::destroyed);
    QVERIFY(OBKMapEngine::instance()->addTask(marker));
    QVERIFY(gone.wait(60000));
    QStringList names;
    for (int i = 0; i < manager.tileSets()->count(); ++i) {
        names.append(manager.tileSets()->value<OBKCachedTileSet *>(i)->name());
    }
    QVERIFY2(names.contains(QStringLiteral("Default Tile Set")), qPrintable(names.join(u',')));
    // Other tests may have left sets in the shared database, so the full list is not fixed here.
    // Comparing it with a copy freed of duplicates finds a repeated name at whatever position it
    // stands.
    QStringList once = names;
    once.removeDuplicates();
    QCOMPARE(names, once);
}

// Builds a separate database file with one set and one tile, and returns its path, or an empty
// string if a step fails. The database object is local, so it is gone before the caller imports
// the file.
QString OBKMapEngineManagerTest::_makeDatabase(const QString &setName)
{
    const QString path = _dir.filePath(setName + QStringLiteral(".db"));
    OBKTileCacheDatabase db(path);
    if (!db.init() || !db.connectDB()) {
        return {};
    }
    const QString type = QStringLiteral("Bing Road");
    // A lowest zoom of 1 with a highest of 0 covers no level, so no tiles are listed for download
    // and the one saved next is the set's only content.
    const std::optional<quint64> set = db.createTileSet(setName, type, 0, 0, 0, 0, 1, 0, type, 1);
    // The hash contains the set's name, so databases built under different names hold different
    // tiles.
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
    // A ZIP entry keeps its Unix mode in the upper 16 bits of the external attributes, hence the
    // shift. With the link type set there, the entry's content is the path the link points to.
    const QString script = QStringLiteral(
        "import sys, zipfile, stat\n"
        "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
        "z.writestr('../../x.db', b'not a database')\n"
        "link = zipfile.ZipInfo('a/link.db')\n"
        "link.external_attr = (stat.S_IFLNK | 0o777) << 16\n"
        "z.writestr(link, '/etc/passwd')\n"
        "z.write(sys.argv[2], 'b/home.db')\n"
        "z.close()\n");
    // With "-c", Python puts "-c" itself in sys.argv[0], so the archive is argument 1 and the
    // database argument 2.
    QCOMPARE(QProcess::execute(QStringLiteral("python3"), {QStringLiteral("-c"), script, archive, database}), 0);

    OBKMapEngineManager manager;
    QList<int> progress;
    connect(&manager, &OBKMapEngineManager::actionProgressChanged, this,
            [&] { progress.append(manager.actionProgress()); });
    // The call returns true while the work is still going on, which is why the second call below
    // meets a running import and is refused.
    QVERIFY(manager.importArchive(archive));
    QCOMPARE(manager.importAction(), OBKMapEngineManager::ActionImporting);
    QVERIFY(!manager.importArchive(archive));
    QCOMPARE(manager.errorMessage(), QStringLiteral("Import already in progress"));
    QTRY_COMPARE_WITH_TIMEOUT(manager.importAction(), OBKMapEngineManager::ActionDone, 60000);
    // Nothing of the import itself went wrong: the refusal is still the last error.
    QCOMPARE(manager.errorMessage(), QStringLiteral("Import already in progress"));
    QCOMPARE(progress.last(), 100);
    // The set may appear in the list only after the action has ended, so it is waited for and not
    // checked at once.
    QTRY_VERIFY_WITH_TIMEOUT(manager.findName(QStringLiteral("Home")), 60000);
    // From a work folder directly under the temporary folder, "../../x.db" leads to a place beside
    // the temporary folder. Climbing one step less would end inside it, so both places are
    // checked.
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
    // The file has a believable size but not the header that an SQLite file starts with, so it is
    // refused for its content and not for being empty.
    file.write(QByteArray(4096, 'z'));
    file.close();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Import database refused"));
    // The pattern starts with a quotation mark because a QString streamed into a Qt log message is
    // printed in quotes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\"Error in task: Database Error"));
    // True only means that the request was accepted. The refusal comes later from the worker, and
    // it too has to end in ActionDone, or whoever watches the action would wait forever.
    QVERIFY(manager.importSets(bad));
    QTRY_COMPARE_WITH_TIMEOUT(manager.importAction(), OBKMapEngineManager::ActionDone, 60000);
    QVERIFY(manager.errorMessage().contains(QStringLiteral("Import refused: the file is not a tile database")));

    QVERIFY(!manager.exportSets(QString()));
    QVERIFY(!manager.exportSets(_dir.filePath(QStringLiteral("none.db"))));
    // The failed import left the action at ActionDone; a refused export takes it back to
    // ActionNone.
    QCOMPARE(manager.importAction(), OBKMapEngineManager::ActionNone);
}

void OBKMapEngineManagerTest::archiveProgressFillsBothHalves()
{
    OBKMapEngineManager manager;
    // Unpacking fills the first half of the progress, so 0.5 of it gives 25. The slot is called by
    // name: after a rename this still compiles, but the call fails at run time.
    QMetaObject::invokeMethod(&manager, "_handleExtractionProgress", Q_ARG(double, 0.5));
    QCOMPARE(manager.actionProgress(), 25);

    QSignalSpy errors(&manager, &OBKMapEngineManager::errorMessageChanged);
    // Both refusals carry the same text, so the second one changes nothing and errorMessageChanged
    // goes out just once.
    QVERIFY(!manager.importArchive(QString()));
    QVERIFY(!manager.importArchive(QString()));
    QCOMPARE(errors.size(), 1);
    QCOMPARE(manager.errorMessage(), QStringLiteral("No archive path specified"));
}

// The worker runs tasks in order: once a task queued now has gone, every earlier one has
// answered, and those answers wait in this thread's queue ahead of its destruction.
void OBKMapEngineManagerTest::_drainWorker()
{
    auto *marker = new OBKFetchTileSetTask;
    connect(marker, &OBKFetchTileSetTask::tileSetFetched, marker, [](OBKCachedTileSet *set) { delete set; });
    QSignalSpy gone(marker, &QObject::destroyed);
    QVERIFY(OBKMapEngine::instance()->addTask(marker));
    QVERIFY(gone.wait(60000));
    // Handles events still waiting in this thread, so that callers read the list after the answers
    // have been dealt with.
    QCoreApplication::processEvents();
}

// Keeps the list's order, so a comparison with the result checks where the sets stand as well as
// which ones there are.
QStringList OBKMapEngineManagerTest::_names(OBKMapEngineManager &manager)
{
    QStringList names;
    for (int i = 0; i < manager.tileSets()->count(); ++i) {
        names.append(manager.tileSets()->value<OBKCachedTileSet *>(i)->name());
    }
    return names;
}

void OBKMapEngineManagerTest::startDownloadSavesSets_data()
{
    QTest::addColumn<bool>("fetchElevation");
    QTest::addColumn<QString>("mapType");
    QTest::addColumn<int>("maxZoom");
    QTest::addColumn<QStringList>("sets");
    // One warning is due for each half of a download, map or elevation, that has no tiles to save.
    QTest::addColumn<int>("noTilesWarnings");
    QTest::newRow("map and elevation") << true << "Bing Road" << 8 << QStringList{"A", "A Elevation"} << 0;
    QTest::newRow("elevation off") << false << "Bing Road" << 8 << QStringList{"B"} << 1;
    // The chosen type is itself the elevation source, so no second set named "C Elevation" is
    // added and that half reports nothing to save.
    QTest::newRow("elevation map type") << true << "Copernicus" << 8 << QStringList{"C"} << 1;
    // The highest zoom of 6 lies below the lowest of 7 used by the test, so the map half is empty.
    // The elevation half does not depend on that range.
    QTest::newRow("empty view still gets elevation") << true << "Bing Road" << 6 << QStringList{"D Elevation"} << 1;
}

void OBKMapEngineManagerTest::startDownloadSavesSets()
{
    QFETCH(bool, fetchElevation);
    QFETCH(QString, mapType);
    QFETCH(int, maxZoom);
    QFETCH(QStringList, sets);
    QFETCH(int, noTilesWarnings);
    OBKMapEngineManager manager;
    manager.setFetchElevation(fetchElevation);
    manager.updateForCurrentView(7.0, 46.1, 7.1, 46.0, 7, maxZoom, mapType);
    // The map half has tiles only if the highest zoom reaches 7, the lowest zoom passed above.
    // Otherwise the count can come from elevation alone.
    QCOMPARE(manager.tileCount() > 0, maxZoom >= 7 || fetchElevation);
    for (int i = 0; i < noTilesWarnings; ++i) {
        QTest::ignoreMessage(QtWarningMsg, "No Tiles to save");
    }
    // The expected names all begin with the one-letter name given to the download, so "D
    // Elevation" yields "D" even though no set "D" is made.
    const QString name = sets.first().left(1);
    manager.startDownload(name, mapType);
    _drainWorker();
    QCOMPARE(_names(manager), sets);
    for (int i = 0; i < manager.tileSets()->count(); ++i) {
        auto *set = manager.tileSets()->value<OBKCachedTileSet *>(i);
        QVERIFY(set->id() != 0);
        // The local address set in initTestCase() gives no tiles, so by now the download may still
        // be running or may have failed already. Either state shows that it was started.
        QVERIFY(set->downloading() || set->errorCount() > 0);
        const bool elevation = set->name().endsWith(QStringLiteral(" Elevation"));
        // An elevation set made beside a map has its own type and ends at zoom 1. In the row where
        // elevation is the chosen type, the set has a plain name and keeps the requested zoom of
        // 8.
        QCOMPARE(set->mapTypeStr(), elevation ? QStringLiteral("Copernicus") : mapType);
        QCOMPARE(set->maxZoom(), elevation ? 1 : maxZoom);
        QCOMPARE(set->topleftLat(), 46.1);
        set->cancelDownloadTask();
    }
}

void OBKMapEngineManagerTest::taskErrorNamesTheTask_data()
{
    QTest::addColumn<OBKMapTask::TaskType>("type");
    QTest::addColumn<QString>("name");
    QTest::newRow("fetch") << OBKMapTask::taskFetchTileSets << "Fetch Tile Set";
    QTest::newRow("create") << OBKMapTask::taskCreateTileSet << "Create Tile Set";
    QTest::newRow("list") << OBKMapTask::taskGetTileDownloadList << "Get Tile Download List";
    QTest::newRow("state") << OBKMapTask::taskUpdateTileDownloadState << "Update Tile Download Status";
    QTest::newRow("delete") << OBKMapTask::taskDeleteTileSet << "Delete Tile Set";
    QTest::newRow("reset") << OBKMapTask::taskReset << "Reset Tile Sets";
    QTest::newRow("export") << OBKMapTask::taskExport << "Export Tile Sets";
    // Import and rename have no wording of their own and fall back to "Database Error", which
    // failedImportEndsTheAction() relies on as well.
    QTest::newRow("import") << OBKMapTask::taskImport << "Database Error";
    QTest::newRow("rename") << OBKMapTask::taskRenameTileSet << "Database Error";
}

void OBKMapEngineManagerTest::taskErrorNamesTheTask()
{
    QFETCH(OBKMapTask::TaskType, type);
    QFETCH(QString, name);
    OBKMapEngineManager manager;
    QSignalSpy changed(&manager, &OBKMapEngineManager::errorMessageChanged);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Error in task: ")));
    manager.taskError(type, QStringLiteral("disk gone"));
    QCOMPARE(manager.errorMessage(), QStringLiteral("Error in task: %1\nError description:\ndisk gone").arg(name));
    QCOMPARE(changed.size(), 1);
}

void OBKMapEngineManagerTest::totalsGoToTheFirstDefaultSet()
{
    OBKMapEngineManager manager;
    OBKCachedTileSet *plain = addSet(manager, QStringLiteral("Plain"));
    OBKCachedTileSet *first = addSet(manager, QStringLiteral("First"));
    OBKCachedTileSet *second = addSet(manager, QStringLiteral("Second"));
    first->setDefaultSet(true);
    second->setDefaultSet(true);
    // The first pair of numbers goes to the default set's saved count and size, the second pair to
    // its total count and size. Four different values would expose a swap.
    QVERIFY(QMetaObject::invokeMethod(&manager, "_updateTotals", Q_ARG(uint, 40), Q_ARG(qulonglong, 4000), Q_ARG(uint, 10),
                                      Q_ARG(qulonglong, 1000)));
    QCOMPARE(first->savedTileCount(), 40u);
    QCOMPARE(first->savedTileSize(), quint64(4000));
    QCOMPARE(first->totalTileCount(), 10u);
    QCOMPARE(first->totalTilesSize(), quint64(1000));
    // Two sets are marked as default to show that only the first one in the list takes the
    // figures.
    QCOMPARE(second->savedTileCount(), 0u);
    QCOMPARE(plain->savedTileCount(), 0u);
    manager.tileSets()->clear();
}

void OBKMapEngineManagerTest::deletingTheDefaultSetResetsTheCache()
{
    OBKMapEngineManager manager;
    const QString database = _makeDatabase(QStringLiteral("Gone"));
    QVERIFY(manager.importSets(database));
    QTRY_COMPARE_WITH_TIMEOUT(manager.importAction(), OBKMapEngineManager::ActionDone, 60000);
    _drainWorker();
    QVERIFY(manager.findName(QStringLiteral("Gone")));
    auto *defaultSet = manager.tileSets()->value<OBKCachedTileSet *>(0);
    QVERIFY(defaultSet->defaultSet());
    // QPointer does not own the sets and turns null when one is destroyed, so the entries never
    // dangle once the reset replaces the list.
    QList<QPointer<OBKCachedTileSet>> before;
    for (int i = 0; i < manager.tileSets()->count(); ++i) {
        before.append(manager.tileSets()->value<OBKCachedTileSet *>(i));
    }
    // Deleting the default set resets the whole cache, so all listed sets are marked as being
    // deleted, the imported one included. This is checked before the event loop runs again.
    manager.deleteTileSet(defaultSet);
    for (const QPointer<OBKCachedTileSet> &set : before) {
        QVERIFY(set->deleting());
    }
    _drainWorker();
    // The new list may arrive later than the reset itself, so it is polled even after the worker
    // has been drained.
    QTRY_COMPARE_WITH_TIMEOUT(_names(manager), QStringList{QStringLiteral("Default Tile Set")}, 60000);
    QVERIFY(!manager.tileSets()->value<OBKCachedTileSet *>(0)->deleting());
}

OBK_REGISTER_TEST(OBKMapEngineManagerTest);
#include "OBKMapEngineManagerTest.moc"
