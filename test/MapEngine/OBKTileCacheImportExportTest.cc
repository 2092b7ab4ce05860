#include "common/OBKTestMain.h"

#include "MapEngine/OBKMapUrlEngine.h"
#include "MapEngine/OBKTileCacheDatabase.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

class OBKTileCacheImportExportTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void exportAndMergeBack_data();
    void exportAndMergeBack();
    void replaceImportReportsProgress();
    void badFileLeavesCacheAlone_data();
    void badFileLeavesCacheAlone();
    void ownFileIsRefused();
    void uniqueNames_data();
    void uniqueNames();
    void stoppedMergeIsRolledBack();

private:
    QString _path(const QString &name) const { return _dir->filePath(name); }
    static QString sqlite(const QString &path, const QString &sql);
    std::unique_ptr<OBKTileCacheDatabase> _cacheWithAlps();
    static QString tileCount(OBKTileCacheDatabase &db) { return QString::number(db.computeTotals().totaltiles); }
    static QStringList setNames(OBKTileCacheDatabase &db);

    std::unique_ptr<QTemporaryDir> _dir;
};

QString OBKTileCacheImportExportTest::sqlite(const QString &path, const QString &sql)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), path});
    if (!process.waitForStarted(60000)) {
        return QStringLiteral("<no sqlite3>");
    }
    process.write(sql.toUtf8());
    process.closeWriteChannel();
    process.waitForFinished(120000);
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError()).trimmed();
}

QStringList OBKTileCacheImportExportTest::setNames(OBKTileCacheDatabase &db)
{
    QStringList names;
    for (const TileSetRecord &record : db.getTileSets()) {
        names.append(record.name);
    }
    return names;
}

void OBKTileCacheImportExportTest::init()
{
    _dir = std::make_unique<QTemporaryDir>();
}

std::unique_ptr<OBKTileCacheDatabase> OBKTileCacheImportExportTest::_cacheWithAlps()
{
    auto db = std::make_unique<OBKTileCacheDatabase>(_path(QStringLiteral("cache.db")));
    if (!db->init() || !db->connectDB()) {
        return {};
    }
    const QString type = QStringLiteral("Bing Road");
    const std::optional<quint64> alps = db->createTileSet(QStringLiteral("Alps"), type, 46.0, 7.0, 45.9, 7.2, 10, 10,
                                                          type, 4);
    if (!alps) {
        return {};
    }
    for (int i = 0; i < 4; ++i) {
        db->saveTile(OBKMapUrlEngine::tileHash(type, i, 0, 10), QStringLiteral("png"), QByteArray(100 + i, 'a'), type,
                     *alps);
    }
    db->saveTile(QStringLiteral("browsing"), QStringLiteral("png"), "b", type, OBKTileCacheDatabase::kNoSet);
    return db;
}

void OBKTileCacheImportExportTest::exportAndMergeBack_data()
{
    QTest::addColumn<QString>("fileName");

    QTest::newRow("plain") << QStringLiteral("alps.db");
    // The file is attached by URI: characters with a meaning there must stay part of the name.
    QTest::newRow("URI characters") << QStringLiteral("alps ?mode=rw#x %41.db");
}

void OBKTileCacheImportExportTest::exportAndMergeBack()
{
    QFETCH(QString, fileName);
    auto db = _cacheWithAlps();
    QVERIFY(db);
    QList<TileSetRecord> chosen;
    for (const TileSetRecord &record : db->getTileSets()) {
        if (record.name == QLatin1String("Alps")) {
            chosen.append(record);
        }
    }
    QCOMPARE(chosen.size(), 1);
    const QString file = _path(fileName);
    QList<int> exportProgress;
    const DatabaseResult exported = db->exportSets(chosen, file, [&](int p) { exportProgress.append(p); });
    QVERIFY2(exported.success, qPrintable(exported.errorString));
    QCOMPARE(exportProgress, (QList<int>{25, 50, 75, 100}));
    QCOMPARE(sqlite(file, QStringLiteral("SELECT name, defaultSet FROM TileSets; SELECT COUNT(*) FROM Tiles; PRAGMA "
                                         "user_version;")),
             QStringLiteral("Alps|0\n4\n1"));

    const QString before = tileCount(*db);
    const DatabaseResult merged = db->importSetsMerge(file, {});
    QVERIFY2(merged.success, qPrintable(merged.errorString));
    QCOMPARE(setNames(*db), (QStringList{QStringLiteral("Default Tile Set"), QStringLiteral("Alps"),
                                         QStringLiteral("Alps 0001")}));
    QCOMPARE(tileCount(*db), before);
    QStringList others = QDir(_dir->path()).entryList(QDir::Files);
    others.removeIf([](const QString &name) { return name.startsWith(QLatin1String("cache.db")); });
    QCOMPARE(others, QStringList{fileName});
}

void OBKTileCacheImportExportTest::replaceImportReportsProgress()
{
    auto db = _cacheWithAlps();
    QVERIFY(db);
    QList<TileSetRecord> all = db->getTileSets();
    const QString file = _path(QStringLiteral("all.db"));
    QVERIFY(db->exportSets(all, file, {}).success);
    QVERIFY(db->renameTileSet(all.at(1).setID, QStringLiteral("Renamed")));

    QList<int> progress;
    const DatabaseResult result = db->importSetsReplace(file, [&](int p) { progress.append(p); });
    QVERIFY2(result.success, qPrintable(result.errorString));
    QCOMPARE(progress, (QList<int>{25, 50, 100}));
    QVERIFY(db->isConnected());
    QCOMPARE(setNames(*db), (QStringList{QStringLiteral("Default Tile Set"), QStringLiteral("Alps")}));
    QVERIFY(!QFile::exists(_path(QStringLiteral("cache.db.bak"))));
}

void OBKTileCacheImportExportTest::badFileLeavesCacheAlone_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QString>("error");

    const QString tables = QStringLiteral(
        "CREATE TABLE TileSets (setID INTEGER PRIMARY KEY, name TEXT, typeStr TEXT, topleftLat REAL, topleftLon REAL, "
        "bottomRightLat REAL, bottomRightLon REAL, minZoom INTEGER, maxZoom INTEGER, type INTEGER, numTiles INTEGER, "
        "defaultSet INTEGER, date INTEGER);"
        "CREATE TABLE SetTiles (setID INTEGER, tileID INTEGER);"
        "CREATE TABLE TilesDownload (setID INTEGER, hash TEXT, type INTEGER, x INTEGER, y INTEGER, z INTEGER, state "
        "INTEGER);");
    const QString realTiles = QStringLiteral("CREATE TABLE Tiles (tileID INTEGER PRIMARY KEY, hash TEXT UNIQUE, format "
                                             "TEXT, tile BLOB, size INTEGER, type INTEGER, date INTEGER);");
    const QString replaceError = QStringLiteral("Failed to initialize tile cache database after import");
    const QString mergeError = QStringLiteral("Error opening import database");
    QTest::newRow("not SQLite, replace") << QString() << QByteArray(4096, 'z') << true << replaceError;
    QTest::newRow("not SQLite, merge") << QString() << QByteArray(4096, 'z') << false << mergeError;
    QTest::newRow("view named Tiles") << tables + QStringLiteral("CREATE TABLE T2 (x); CREATE VIEW Tiles AS SELECT * FROM T2;")
                                      << QByteArray() << true << replaceError;
    QTest::newRow("trigger") << tables + realTiles
            + QStringLiteral("CREATE TRIGGER t AFTER INSERT ON Tiles BEGIN DELETE FROM TileSets; END;")
                             << QByteArray() << false << mergeError;
    QTest::newRow("extra table") << tables + realTiles + QStringLiteral("CREATE TABLE Other (x);") << QByteArray()
                                 << true << replaceError;
}

void OBKTileCacheImportExportTest::badFileLeavesCacheAlone()
{
    QFETCH(QString, sql);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, replace);
    QFETCH(QString, error);

    auto db = _cacheWithAlps();
    QVERIFY(db);
    const QString file = _path(QStringLiteral("bad.db"));
    if (sql.isEmpty()) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    } else {
        QCOMPARE(sqlite(file, sql), QString());
    }
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Import database refused:"));
    const DatabaseResult result = replace ? db->importSetsReplace(file, {}) : db->importSetsMerge(file, {});
    QVERIFY(!result.success);
    QCOMPARE(result.errorString, error);
    QVERIFY(db->isConnected());
    QCOMPARE(setNames(*db), (QStringList{QStringLiteral("Default Tile Set"), QStringLiteral("Alps")}));
    QCOMPARE(tileCount(*db), QStringLiteral("5"));
}

void OBKTileCacheImportExportTest::ownFileIsRefused()
{
    auto db = _cacheWithAlps();
    QVERIFY(db);
    const QString viaDot = _dir->path() + QStringLiteral("/./cache.db");
    QCOMPARE(db->importSetsReplace(viaDot, {}).errorString,
             QStringLiteral("Import path must differ from the active database"));
    QCOMPARE(db->importSetsMerge(viaDot, {}).errorString, QStringLiteral("Import path must differ from the active database"));
    QCOMPARE(db->exportSets({}, viaDot, {}).errorString, QStringLiteral("Export path must differ from the active database"));
    QCOMPARE(tileCount(*db), QStringLiteral("5"));
}

void OBKTileCacheImportExportTest::uniqueNames_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("unique");

    QTest::newRow("free") << QStringList{} << "Home" << "Home";
    QTest::newRow("first") << QStringList{"Alps"} << "Alps" << "Alps 0001";
    QTest::newRow("gap") << QStringList{"Alps", "Alps 0001"} << "Alps" << "Alps 0002";
    QTest::newRow("next") << QStringList{"Alps", "Alps 0001", "Alps 0002"} << "Alps" << "Alps 0003";
    // Wildcards in the name match only themselves.
    QTest::newRow("wildcards") << QStringList{"a%_\\b", "aXY\\b 0001"} << "a%_\\b" << "a%_\\b 0001";
}

void OBKTileCacheImportExportTest::uniqueNames()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, name);
    QFETCH(QString, unique);
    OBKTileCacheDatabase db(_path(QStringLiteral("names.db")));
    QVERIFY(db.init());
    QVERIFY(db.connectDB());
    for (const QString &set : existing) {
        QVERIFY(db.createTileSet(set, QString(), 0, 0, 0, 0, 1, 0, QStringLiteral("Bing Road"), 0));
    }
    QCOMPARE(db.uniqueTileSetName(name), unique);
}

void OBKTileCacheImportExportTest::stoppedMergeIsRolledBack()
{
    auto db = _cacheWithAlps();
    QVERIFY(db);
    const QString file = _path(QStringLiteral("alps.db"));
    QVERIFY(db->exportSets(db->getTileSets(), file, {}).success);
    std::atomic_bool stop{true};
    db->setStopFlag(&stop);
    QVERIFY(!db->importSetsMerge(file, {}).success);
    QCOMPARE(setNames(*db), (QStringList{QStringLiteral("Default Tile Set"), QStringLiteral("Alps")}));
    QVERIFY(!db->exportSets(db->getTileSets(), file, {}).success);
    QCOMPARE(sqlite(file, QStringLiteral("SELECT COUNT(*) FROM TileSets;")), QStringLiteral("0"));
}

OBK_REGISTER_TEST(OBKTileCacheImportExportTest);
#include "OBKTileCacheImportExportTest.moc"
