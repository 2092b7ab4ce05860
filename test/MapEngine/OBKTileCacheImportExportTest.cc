/*
 * Exercises export of tile sets to an SQLite file and the two ways of taking such a file back, as
 * a merge into the cache or as a replacement of it. A helper fills a small cache in a temporary
 * directory and a second one adds a set and exports everything. Tests then alter the exported file
 * or build one from SQL with the sqlite3 command line shell, import it, and compare set names,
 * tile totals and sometimes raw file bytes. Several tests share one cache path, so they rely on a
 * new directory for every run. Progress callbacks and a stop flag show how far an operation got
 * and end it early.
 */
#include "common/OBKTestMain.h"

#include "MapEngine/OBKMapUrlEngine.h"
#include "MapEngine/OBKTileCacheDatabase.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <algorithm>
#include <atomic>

// QtTest finds the tests through the private slots. A slot with a partner ending in _data runs
// once for each row that the partner adds, and QFETCH reads the columns by name, so the names in
// both have to agree.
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
    void hostileFiles_data();
    void hostileFiles();
    void stoppedCheckLeavesCacheAlone_data();
    void stoppedCheckLeavesCacheAlone();

private:
    QString _path(const QString &name) const { return _dir->filePath(name); }
    // Returns output and errors as one string, so comparing it with an empty string proves that
    // statements without a result ran without complaint.
    static QString sqlite(const QString &path, const QString &sql);
    std::unique_ptr<OBKTileCacheDatabase> _cacheWithAlps();
    // Given as text so that it compares directly with the mergedTiles column and with literal
    // counts.
    static QString tileCount(OBKTileCacheDatabase &db) { return QString::number(db.computeTotals().totaltiles); }
    static QStringList setNames(OBKTileCacheDatabase &db);
    static QByteArray fileBytes(const QString &path);
    // The Alps cache with a second set, Jura, exported whole into `file`.
    std::unique_ptr<OBKTileCacheDatabase> _exportTwoSets(const QString &file);

    // Owns the directory of the current run. Replacing it deletes the previous directory with all
    // the databases in it.
    std::unique_ptr<QTemporaryDir> _dir;
};

QString OBKTileCacheImportExportTest::sqlite(const QString &path, const QString &sql)
{
    // The SQL goes in through standard input. Closing the write channel gives the shell its end of
    // input; without that it would wait for more and waitForFinished would run into its two minute
    // limit.
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), path});
    if (!process.waitForStarted(60000)) {
        // This text equals no expected result, so a machine without the shell gets a failed
        // comparison and not a false pass.
        return QStringLiteral("<no sqlite3>");
    }
    process.write(sql.toUtf8());
    process.closeWriteChannel();
    process.waitForFinished(120000);
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError()).trimmed();
}

// Keeps the order of getTileSets, which the tests compare too: the default set comes first, then
// the others as they were created.
QStringList OBKTileCacheImportExportTest::setNames(OBKTileCacheDatabase &db)
{
    QStringList names;
    for (const TileSetRecord &record : db.getTileSets()) {
        names.append(record.name);
    }
    return names;
}

// QtTest calls this before each test function and before each data row, so no row sees the cache
// or the files of the one before.
void OBKTileCacheImportExportTest::init()
{
    _dir = std::make_unique<QTemporaryDir>();
}

// Builds the common starting point: the default set, the set Alps with four tiles, and one tile
// saved under no set, which makes 5 tiles in total. Returns null on failure, because QVERIFY
// leaves with a plain return and cannot be used in a function that returns a value; callers check
// the pointer.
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
    // The x coordinate differs per tile, which gives four hashes, and the sizes run from 100 to
    // 103 bytes, so no two images are alike.
    for (int i = 0; i < 4; ++i) {
        db->saveTile(OBKMapUrlEngine::tileHash(type, i, 0, 10), QStringLiteral("png"), QByteArray(100 + i, 'a'), type,
                     *alps);
    }
    // The fifth tile belongs to no created set. It tells an export of Alps alone, which holds 4
    // tiles, from an export of all sets, which carries this one along.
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

// Exports one set and merges it into the cache it came from. The name is taken, so the set arrives
// as Alps 0001, while its tiles are already stored and the total stays the same.
void OBKTileCacheImportExportTest::exportAndMergeBack()
{
    QFETCH(QString, fileName);
    auto db = _cacheWithAlps();
    QVERIFY(db);
    // Picks Alps by name, so the default set stays out of the exported file.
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
    // One report per tile: with 4 tiles that is 25, 50, 75 and 100 percent.
    QCOMPARE(exportProgress, (QList<int>{25, 50, 75, 100}));
    // The shell prints a line per row with columns parted by a bar: one set that is not the
    // default, 4 tiles without the one saved under no set, and schema version 1, which an import
    // insists on.
    QCOMPARE(sqlite(file, QStringLiteral("SELECT name, defaultSet FROM TileSets; SELECT COUNT(*) FROM Tiles; PRAGMA "
                                         "user_version;")),
             QStringLiteral("Alps|0\n4\n1"));

    const QString before = tileCount(*db);
    const DatabaseResult merged = db->importSetsMerge(file, {});
    QVERIFY2(merged.success, qPrintable(merged.errorString));
    QCOMPARE(setNames(*db), (QStringList{QStringLiteral("Default Tile Set"), QStringLiteral("Alps"),
                                         QStringLiteral("Alps 0001")}));
    QCOMPARE(tileCount(*db), before);
    // The new set is last in the list and links to all 4 tiles, although none of them had to be
    // stored again.
    QCOMPARE(db->getTileSets().last().numTiles, 4u);
    // The merge ran under a rollback journal; the cache is back in its write-ahead log.
    QCOMPARE(sqlite(_path(QStringLiteral("cache.db")), QStringLiteral("PRAGMA journal_mode;")), QStringLiteral("wal"));
    // Leaves out the cache and its companion files, whose names begin the same way. What remains
    // must be the export under its exact name, so a leftover journal or a file with a name cut at
    // the question mark would show here.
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
    // Index 1 is Alps, after the default set. The rename makes the cache differ from the file, so
    // finding Alps again afterwards proves that the content was really replaced.
    QVERIFY(db->renameTileSet(all.at(1).setID, QStringLiteral("Renamed")));

    QList<int> progress;
    const DatabaseResult result = db->importSetsReplace(file, [&](int p) { progress.append(p); });
    QVERIFY2(result.success, qPrintable(result.errorString));
    // Copy, check, then the swap.
    QVERIFY(std::is_sorted(progress.cbegin(), progress.cend()));
    // 30 and 90 are the borders between the three phases. The test of a stopped check uses the
    // same two numbers, so a change to the split has to be made in both.
    QVERIFY(progress.contains(30));
    QVERIFY(progress.contains(90));
    QCOMPARE(progress.last(), 100);
    QVERIFY(db->isConnected());
    QCOMPARE(setNames(*db), (QStringList{QStringLiteral("Default Tile Set"), QStringLiteral("Alps")}));
    QVERIFY(!QFile::exists(_path(QStringLiteral("cache.db.bak"))));
}

// Each row gives either SQL that builds a file or, when the SQL is empty, raw bytes to write. The
// flag picks replace or merge, and the last column is a part of the expected error.
void OBKTileCacheImportExportTest::badFileLeavesCacheAlone_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QString>("error");

    // The tables other than Tiles are complete and correct here. Each row adds its own form of
    // Tiles or an extra object, so that one deviation alone causes the refusal.
    const QString tables = QStringLiteral(
        "CREATE TABLE TileSets (setID INTEGER PRIMARY KEY, name TEXT, typeStr TEXT, topleftLat REAL, topleftLon REAL, "
        "bottomRightLat REAL, bottomRightLon REAL, minZoom INTEGER, maxZoom INTEGER, type INTEGER, numTiles INTEGER, "
        "defaultSet INTEGER, date INTEGER);"
        "CREATE TABLE SetTiles (setID INTEGER, tileID INTEGER);"
        "CREATE TABLE TilesDownload (setID INTEGER, hash TEXT, type INTEGER, x INTEGER, y INTEGER, z INTEGER, state "
        "INTEGER);");
    const QString realTiles = QStringLiteral("CREATE TABLE Tiles (tileID INTEGER PRIMARY KEY, hash TEXT UNIQUE, format "
                                             "TEXT, tile BLOB, size INTEGER, type INTEGER, date INTEGER);");
    const QString version = QStringLiteral("PRAGMA user_version = 1;");
    QTest::newRow("not SQLite, replace") << QString() << QByteArray(4096, 'z') << true << "is not a tile database";
    QTest::newRow("not SQLite, merge") << QString() << QByteArray(4096, 'z') << false << "is not a tile database";
    QTest::newRow("view named Tiles")
        << version + tables + QStringLiteral("CREATE TABLE T2 (x); CREATE VIEW Tiles AS SELECT * FROM T2;")
        << QByteArray() << true << "holds table T2";
    QTest::newRow("trigger") << version + tables + realTiles
            + QStringLiteral("CREATE TRIGGER t AFTER INSERT ON Tiles BEGIN DELETE FROM TileSets; END;")
                             << QByteArray() << false << "holds trigger t";
    QTest::newRow("extra table") << version + tables + realTiles + QStringLiteral("CREATE TABLE Other (x);")
                                 << QByteArray() << true << "holds table Other";
    // The file stays tiny, yet reading the tile column would make SQLite produce 900,000,000 bytes
    // for each row. The column therefore has to be refused from the schema, before any tile is
    // read.
    QTest::newRow("generated tile") << version + tables
            + QStringLiteral("CREATE TABLE Tiles (tileID INTEGER PRIMARY KEY, hash TEXT UNIQUE, format TEXT, size INTEGER, "
                             "type INTEGER, date INTEGER, tile BLOB GENERATED ALWAYS AS (zeroblob(900000000)));")
                                    << QByteArray() << false << "has a generated column Tiles.tile";
    // Size, type and date are all absent; the error names size, the first of them in the order of
    // the full table.
    QTest::newRow("column missing") << version + tables
            + QStringLiteral("CREATE TABLE Tiles (tileID INTEGER PRIMARY KEY, hash TEXT UNIQUE, format TEXT, tile BLOB);")
                                    << QByteArray() << true << "lacks the column Tiles.size";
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
    // The QFile closes at the end of this branch, so its bytes are on disk before the import opens
    // the file.
    if (sql.isEmpty()) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    } else {
        QCOMPARE(sqlite(file, sql), QString());
    }
    // Has to be announced before the import runs. QtTest also fails the test when the warning does
    // not come, so this checks the log as well.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Import database refused:"));
    const DatabaseResult result = replace ? db->importSetsReplace(file, {}) : db->importSetsMerge(file, {});
    QVERIFY(!result.success);
    QVERIFY2(result.errorString.startsWith(QLatin1String("Import refused: the file ")) && result.errorString.contains(error),
             qPrintable(result.errorString));
    QVERIFY(db->isConnected());
    QCOMPARE(setNames(*db), (QStringList{QStringLiteral("Default Tile Set"), QStringLiteral("Alps")}));
    // Four tiles of Alps and the one without a set, as before the import.
    QCOMPARE(tileCount(*db), QStringLiteral("5"));
}

// The extra dot makes the path differ as text from the one the cache was opened with, though both
// lead to the same file. Comparing the strings alone would let an import or export work on the
// open cache.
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

// A free name is kept, and a taken one gets a four digit number. In the wildcards row an unescaped
// LIKE pattern would match aXY\b 0001, with % standing for X and _ for Y, and so take number 0001
// for used.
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
        // Only the name matters here, so the sets have no area and no tiles.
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
    // Set before the import starts, so the merge meets the stop without depending on timing. The
    // database is given the address, so the flag has to outlive the calls that read it.
    std::atomic_bool stop{true};
    db->setStopFlag(&stop);
    QVERIFY(!db->importSetsMerge(file, {}).success);
    QCOMPARE(setNames(*db), (QStringList{QStringLiteral("Default Tile Set"), QStringLiteral("Alps")}));
    // The flag is still set, so the export stops too. The same file held two sets from the first
    // export; a count of 0 shows that the old content is gone and that nothing of the stopped
    // export was kept.
    QVERIFY(!db->exportSets(db->getTileSets(), file, {}).success);
    QCOMPARE(sqlite(file, QStringLiteral("SELECT COUNT(*) FROM TileSets;")), QStringLiteral("0"));
}

// A file that cannot be opened gives an empty array, the same as an empty file. Callers that
// compare two readings should make sure the first one is not empty.
QByteArray OBKTileCacheImportExportTest::fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Adds Jura with 2 tiles at zoom 9 to the 4 of Alps and the one without a set. The exported file
// thus holds 7 tiles in 3 sets, the numbers that the rows of hostileFiles count from.
std::unique_ptr<OBKTileCacheDatabase> OBKTileCacheImportExportTest::_exportTwoSets(const QString &file)
{
    auto db = _cacheWithAlps();
    if (!db) {
        return {};
    }
    const QString type = QStringLiteral("Bing Road");
    const std::optional<quint64> jura = db->createTileSet(QStringLiteral("Jura"), type, 47.0, 6.0, 46.9, 6.1, 9, 9, type, 2);
    if (!jura) {
        return {};
    }
    for (int i = 0; i < 2; ++i) {
        db->saveTile(OBKMapUrlEngine::tileHash(type, i, 1, 9), QStringLiteral("png"), QByteArray(50 + i, 'j'), type, *jura);
    }
    if (!db->exportSets(db->getTileSets(), file, {}).success) {
        return {};
    }
    return db;
}

void OBKTileCacheImportExportTest::hostileFiles_data()
{
    // The SQL damages a good export, and truncateTo cuts it to that many bytes unless it is -1.
    // The refused text belongs to the replace. An empty mergeRefused means that the merge succeeds
    // and must give the sets and tile total in the last two columns.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<qint64>("truncateTo");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("mergeRefused");
    QTest::addColumn<QStringList>("mergedSets");
    QTest::addColumn<QString>("mergedTiles");

    const QString alps = QStringLiteral("(SELECT setID FROM TileSets WHERE name = 'Alps')");
    // Names one tile that certainly belongs to Alps, whatever ids the export gave out. Losing it
    // leaves 6 of the 7 tiles.
    const QString alpsTile = QStringLiteral("(SELECT MIN(tileID) FROM SetTiles WHERE setID = %1)").arg(alps);
    const QStringList all{"Default Tile Set", "Alps", "Jura"};
    // Without Alps its 4 tiles are left out as well, so 3 remain: the 2 of Jura and the one
    // without a set.
    const QStringList withoutAlps{"Default Tile Set", "Jura"};
    const QString versionProblem = QStringLiteral("has schema version %1; version 1 is expected");
    QTest::newRow("version 99") << "PRAGMA user_version = 99;" << qint64(-1) << versionProblem.arg(99)
                                << versionProblem.arg(99) << QStringList() << "";
    QTest::newRow("version 0") << "PRAGMA user_version = 0;" << qint64(-1) << versionProblem.arg(0)
                               << versionProblem.arg(0) << QStringList() << "";
    // A merge takes no download list: only a replaced cache would ask for the tile.
    QTest::newRow("x beyond 2^zoom")
        << QStringLiteral("INSERT INTO TilesDownload(setID, hash, type, x, y, z, state) VALUES(%1, 'h', %2, 1024, 0, 10, 0);")
               .arg(alps)
               .arg(OBKMapUrlEngine::mapIdForType(QStringLiteral("Bing Road")))
        << qint64(-1) << "holds a tile to download at x 1024, y 0, zoom 10" << "" << all << "7";
    // The range becomes 10 to 40 and passes the upper limit of 23. A replace refuses the whole
    // file for it, while a merge drops just this set.
    QTest::newRow("zoom 40") << QStringLiteral("UPDATE TileSets SET maxZoom = 40 WHERE name = 'Alps';") << qint64(-1)
                             << "holds the tile set \"Alps\" where its zoom levels 10 to 40 are outside 0-23" << ""
                             << withoutAlps << "3";
    QTest::newRow("count -1") << QStringLiteral("UPDATE TileSets SET numTiles = -1 WHERE name = 'Alps';") << qint64(-1)
                              << "holds the tile set \"Alps\" where its tile count -1 is no count" << "" << withoutAlps
                              << "3";
    // 20971520 bytes are 20 MiB, over the limit of 16 MiB or 16777216 bytes. The size column is
    // changed along with the image, so the two still agree and the limit alone is tested.
    QTest::newRow("20 MiB tile")
        << QStringLiteral("UPDATE Tiles SET tile = zeroblob(20971520), size = 20971520 WHERE tileID = %1;").arg(alpsTile)
        << qint64(-1) << "of 20971520 bytes; a tile may have 16777216" << "" << all << "6";
    // Seven tiles in three sets allow at most 7 * 3 = 21 different links. The unique index is
    // dropped first so that the same pair can be inserted a million times.
    QTest::newRow("10^6 links to one tile")
        << QStringLiteral("DROP INDEX idx_settiles_unique; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                          "WHERE i < 1000000) INSERT INTO SetTiles(setID, tileID) SELECT %1, %2 FROM n;")
               .arg(alps, alpsTile)
        << qint64(-1) << "holds more tile links than its 7 tiles in 3 sets can have"
        << "holds more tile links than its 7 tiles in 3 sets can have" << QStringList() << "";
    // The first 4096 bytes keep the SQLite header, so the file still looks like a database and is
    // refused for its length.
    QTest::newRow("truncated") << QString() << qint64(4096) << "is truncated: 4096 of" << "is truncated: 4096 of"
                               << QStringList() << "";
    // A text column of megabytes was accepted: a merge took gigabytes for 200 MB and grew the cache
    // by as much. SQLite now refuses to read any value (but a tile's image) past 4096 bytes.
    const QString tooLong = QStringLiteral("holds a value longer than 4096 bytes");
    // In SQLite a precision on %c repeats the character, so this writes a name of 5,000,000
    // letters from a short statement.
    QTest::newRow("5 MB set name") << QStringLiteral("UPDATE TileSets SET name = printf('%.*c', 5000000, 'n') "
                                                     "WHERE name = 'Alps';")
                                   << qint64(-1) << tooLong << tooLong << QStringList() << "";
    // A column declared as TEXT can still hold a blob in SQLite, so the length limit has to cover
    // both kinds.
    QTest::newRow("5 MB map type as a blob")
        << QStringLiteral("UPDATE TileSets SET typeStr = zeroblob(5000000) WHERE name = 'Jura';") << qint64(-1)
        << tooLong << tooLong << QStringList() << "";
    QTest::newRow("5 MB tile hash")
        << QStringLiteral("UPDATE Tiles SET hash = printf('%.*c', 5000000, 'h') WHERE tileID = %1;").arg(alpsTile)
        << qint64(-1) << tooLong << tooLong << QStringList() << "";
    // Stored after the image, the map id is judged by its kind alone, which costs no read.
    QTest::newRow("5 MB map id")
        << QStringLiteral("UPDATE Tiles SET type = printf('%.*c', 5000000, 't') WHERE tileID = %1;").arg(alpsTile)
        << qint64(-1) << "with a map id or date of kind text" << "" << all << "6";
}

// Files an attacker or a broken tool would hand over. A replace refuses them whole and the cache
// stays byte for byte what it was; a merge refuses what cannot be read and leaves bad sets and
// tiles out.
void OBKTileCacheImportExportTest::hostileFiles()
{
    QFETCH(QString, sql);
    QFETCH(qint64, truncateTo);
    QFETCH(QString, refused);
    QFETCH(QString, mergeRefused);
    QFETCH(QStringList, mergedSets);
    QFETCH(QString, mergedTiles);

    const QString file = _path(QStringLiteral("hostile.db"));
    auto db = _exportTwoSets(file);
    QVERIFY(db);
    if (!sql.isEmpty()) {
        QCOMPARE(sqlite(file, sql), QString());
    }
    if (truncateTo >= 0) {
        QVERIFY(QFile::resize(file, truncateTo));
    }
    const QStringList setsBefore = setNames(*db);
    const QByteArray cacheBefore = fileBytes(_path(QStringLiteral("cache.db")));
    // Two failed reads would both be empty and compare as equal, so the first one is checked here.
    QVERIFY(!cacheBefore.isEmpty());

    const DatabaseResult replaced = db->importSetsReplace(file, {});
    QVERIFY(!replaced.success);
    QVERIFY2(replaced.errorString.startsWith(QLatin1String("Import refused: the file ")) && replaced.errorString.contains(refused),
             qPrintable(replaced.errorString));
    QVERIFY(db->isConnected());
    // The bytes compared next are those of cache.db alone. A change could still sit in the
    // write-ahead log, so the sets are also read through the connection.
    QCOMPARE(setNames(*db), setsBefore);
    QVERIFY(fileBytes(_path(QStringLiteral("cache.db"))) == cacheBefore);
    // Neither the backup nor the working copy of the import may be left beside the cache.
    QVERIFY(!QFile::exists(_path(QStringLiteral("cache.db.bak"))));
    QVERIFY(!QFile::exists(_path(QStringLiteral("cache.db.import"))));

    // The merge goes into an empty database, so names and totals come from the file alone. In the
    // filled cache Alps would be renamed and its tiles would already be there, which would hide
    // what was left out.
    OBKTileCacheDatabase fresh(_path(QStringLiteral("fresh.db")));
    QVERIFY(fresh.init());
    QVERIFY(fresh.connectDB());
    const DatabaseResult merged = fresh.importSetsMerge(file, {});
    if (!mergeRefused.isEmpty()) {
        QVERIFY(!merged.success);
        QVERIFY2(merged.errorString.contains(mergeRefused), qPrintable(merged.errorString));
        // A refused merge leaves just the default set that a new database has, and no tiles.
        QCOMPARE(setNames(fresh), QStringList{QStringLiteral("Default Tile Set")});
        QCOMPARE(tileCount(fresh), QStringLiteral("0"));
        return;
    }
    QVERIFY2(merged.success, qPrintable(merged.errorString));
    QCOMPARE(setNames(fresh), mergedSets);
    QCOMPARE(tileCount(fresh), mergedTiles);
}

// For a replace, reports up to 30 belong to the copy, so the stop comes with the first one above
// it, during the check. A merge has no copy phase, and its first report above 0 is enough.
void OBKTileCacheImportExportTest::stoppedCheckLeavesCacheAlone_data()
{
    QTest::addColumn<bool>("replace");
    QTest::addColumn<int>("stopAbove");
    QTest::newRow("replace") << true << 30;
    QTest::newRow("merge") << false << 0;
}

// The stop flag is set from the progress of the check: the import ends there and nothing of the
// cache has moved.
void OBKTileCacheImportExportTest::stoppedCheckLeavesCacheAlone()
{
    QFETCH(bool, replace);
    QFETCH(int, stopAbove);

    const QString file = _path(QStringLiteral("large.db"));
    auto db = _exportTwoSets(file);
    QVERIFY(db);
    // 20,000 small tiles, each with its own hash and linked to no set, give the check enough work
    // to report progress before it is done.
    QCOMPARE(sqlite(file, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                                         "INSERT INTO Tiles(hash, format, tile, size, type, date) SELECT 'many' || i, "
                                         "'png', x'00', 1, 1, 0 FROM n;")),
             QString());
    const QStringList setsBefore = setNames(*db);
    const QByteArray cacheBefore = fileBytes(_path(QStringLiteral("cache.db")));

    std::atomic_bool stop{false};
    db->setStopFlag(&stop);
    QList<int> progress;
    const auto onProgress = [&](int percent) {
        progress.append(percent);
        // The callback sets the flag while the import is running, so the import has to look at it
        // again after a report and not just at the start.
        if (percent > stopAbove) {
            stop = true;
        }
    };
    const DatabaseResult result = replace ? db->importSetsReplace(file, onProgress) : db->importSetsMerge(file, onProgress);
    QVERIFY(!result.success);
    QCOMPARE(result.errorString, QStringLiteral("Import or export stopped"));
    // Below 90 the replace has not reached the swap, and below 20 the merge is still checking. The
    // list cannot be empty here, since the stop confirmed above is set by a report.
    QVERIFY2(progress.last() < (replace ? 90 : 20), qPrintable(QString::number(progress.last())));
    QVERIFY(db->isConnected());
    QCOMPARE(setNames(*db), setsBefore);
    QVERIFY(fileBytes(_path(QStringLiteral("cache.db"))) == cacheBefore);
}

// The moc file is included after this because a class with Q_OBJECT that is defined in a source
// file needs its generated code in the same unit.
OBK_REGISTER_TEST(OBKTileCacheImportExportTest);
#include "OBKTileCacheImportExportTest.moc"
