/*
 * Tests the SQLite tile cache from two sides: through its class, and through the sqlite3
 * command-line tool, which reads or alters the same file independently. init() gives each test and
 * each data row a new folder and clears the one setting that would carry over. A typical test
 * opens the database with _open(), works on it, closes it by dropping the pointer and then checks
 * the rows with sqlite(). Where a test needs a state that the class does not produce itself, such
 * as another schema version or fixed dates, the tool writes it into the file.
 */
#include "common/OBKTestMain.h"

#include "MapEngine/OBKMapUrlEngine.h"
#include "MapEngine/OBKTileCacheDatabase.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace {

// Records the size of every delete statement the database issues.
class RecordingDatabase : public OBKTileCacheDatabase
{
public:
    using OBKTileCacheDatabase::OBKTileCacheDatabase;
    // One entry per call of deleteTilesByIds(), in call order, so the list shows how a large
    // deletion was split up.
    QList<int> deleteSizes;

protected:
    // Passes the ids on to the base class, so the tiles really go and the totals read afterwards
    // are true ones.
    bool deleteTilesByIds(const QList<quint64> &ids) override
    {
        deleteSizes.append(int(ids.size()));
        return OBKTileCacheDatabase::deleteTilesByIds(ids);
    }
};

} // namespace

class OBKTileCacheDatabaseTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void newFileGetsSchema();
    void emptyPathFails();
    void foreignSchemaIsReset_data();
    void foreignSchemaIsReset();
    void savedTileKeepsFirstCopy();
    void placeholderTilesGoInChunks();
    void placeholderList_data();
    void placeholderList();
    void pruneTakesOldestDefaultOnlyTile();
    void deletingLargeSetLeavesNoTile();
    void tileSetLifecycle();
    void setTotalsEstimate_data();
    void setTotalsEstimate();
    void newSetListsEveryTile_data();
    void newSetListsEveryTile();

private:
    QString _path() const { return _dir->filePath(QStringLiteral("cache.db")); }
    static QString sqlite(const QString &path, const QString &sql);
    std::unique_ptr<OBKTileCacheDatabase> _open();

    // Replaced before each test; dropping the old object removes the previous test's folder
    // together with its database.
    std::unique_ptr<QTemporaryDir> _dir;
};

// Runs SQL in the sqlite3 tool and returns its trimmed standard output, with columns split by "|"
// and rows by line breaks. Error output is not returned, so a failed statement shows only as
// missing text.
QString OBKTileCacheDatabaseTest::sqlite(const QString &path, const QString &sql)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), path});
    if (!process.waitForStarted(60000)) {
        // Matches no expected result, so on a machine without the tool a comparison fails and
        // shows the cause.
        return QStringLiteral("<no sqlite3>");
    }
    process.write(sql.toUtf8());
    // The script goes in through standard input; closing the channel marks its end, and without
    // that the tool would wait for more and not exit.
    process.closeWriteChannel();
    process.waitForFinished(120000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Returns null if either step fails, so callers check both with a single QVERIFY(db).
std::unique_ptr<OBKTileCacheDatabase> OBKTileCacheDatabaseTest::_open()
{
    auto db = std::make_unique<OBKTileCacheDatabase>(_path());
    if (!db->init() || !db->connectDB()) {
        return {};
    }
    return db;
}

void OBKTileCacheDatabaseTest::init()
{
    _dir = std::make_unique<QTemporaryDir>();
    // This flag is kept in the application settings, outside the temporary folder, and outlives a
    // test run. Left set, it would make deleteBingNoTileTiles() skip its work.
    QSettings().remove(QStringLiteral("_deleteBingNoTileTilesDone"));
}

void OBKTileCacheDatabaseTest::newFileGetsSchema()
{
    {
        // The inner block closes the database before the tool looks at the file.
        auto db = _open();
        QVERIFY(db);
        QVERIFY(db->connectionName().startsWith(QLatin1String("OBKTileCache_")));
        const CacheTotals totals = db->computeTotals();
        QCOMPARE(totals.totaltiles, 0u);
        QCOMPARE(totals.defaultsize, quint64(0));
    }
    // user_version is the number by which the database knows its own schema again;
    // foreignSchemaIsReset() shows what happens with other values.
    QCOMPARE(sqlite(_path(), QStringLiteral("PRAGMA user_version;")), QStringLiteral("1"));
    // Write-ahead logging is recorded in the file itself, so another program that opens it sees
    // the mode too.
    QCOMPARE(sqlite(_path(), QStringLiteral("PRAGMA journal_mode;")), QStringLiteral("wal"));
    // Indexes that SQLite makes by itself for unique and primary keys have no SQL text, and the
    // condition leaves them out.
    QCOMPARE(sqlite(_path(), QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL "
                                            "ORDER BY name;")),
             QStringLiteral("idx_settiles_setid\nidx_settiles_tileid\nidx_settiles_unique\nidx_tiles_date\n"
                            "idx_tilesdownload_setid_hash\nidx_tilesdownload_setid_state"));
    // The default set belongs to no provider: its type is -1 and its type name is null. "IS NULL"
    // prints 1, whereas a bare null would print as nothing.
    QCOMPARE(sqlite(_path(), QStringLiteral("SELECT name, defaultSet, typeStr IS NULL, minZoom, type FROM TileSets;")),
             QStringLiteral("Default Tile Set|1|1|3|-1"));
}

void OBKTileCacheDatabaseTest::emptyPathFails()
{
    // The braces matter: with parentheses around QString() the line would declare a function
    // instead of an object.
    OBKTileCacheDatabase db{QString()};
    QTest::ignoreMessage(QtCriticalMsg, "Could not find suitable cache directory.");
    QVERIFY(!db.init());
    QVERIFY(db.failed());
}

void OBKTileCacheDatabaseTest::foreignSchemaIsReset_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QByteArray>("message");
    // SQLite reports 0 for a file in which no version was ever set, so this value stands for a
    // file from before versions were written.
    QTest::newRow("legacy with tiles") << 0
                                       << QByteArray("Legacy database detected (no schema version). Discarding cached "
                                                     "tiles and rebuilding.");
    // A plain text given to ignoreMessage() has to match the whole message, including the space
    // that Qt's streamed logging puts before the closing bracket.
    QTest::newRow("newer") << 2 << QByteArray("Unknown schema version 2 (expected 1 ). Resetting cache.");
}

void OBKTileCacheDatabaseTest::foreignSchemaIsReset()
{
    QFETCH(int, version);
    QFETCH(QByteArray, message);
    {
        auto db = _open();
        QVERIFY(db);
        QVERIFY(db->saveTile(QStringLiteral("h1"), QStringLiteral("png"), "abc", QStringLiteral("Bing Road"),
                             OBKTileCacheDatabase::kNoSet));
    }
    // The file was made with the right schema and holds a tile; only its version number is
    // changed, so the reset below is caused by that number alone.
    sqlite(_path(), QStringLiteral("PRAGMA user_version = %1;").arg(version));
    QTest::ignoreMessage(QtWarningMsg, message.constData());
    auto db = _open();
    QVERIFY(db);
    // The reset drops the stored tile but makes the default set anew, so the cache can be used
    // straight away.
    QVERIFY(!db->getTile(QStringLiteral("h1")));
    const QList<TileSetRecord> sets = db->getTileSets();
    QCOMPARE(sets.size(), 1);
    QVERIFY(sets.first().defaultSet);
}

void OBKTileCacheDatabaseTest::savedTileKeepsFirstCopy()
{
    auto db = _open();
    QVERIFY(db);
    const QString hash = OBKMapUrlEngine::tileHash(QStringLiteral("Bing Road"), 1, 2, 3);
    QVERIFY(db->saveTile(hash, QStringLiteral("png"), "first", QStringLiteral("Bing Road"), OBKTileCacheDatabase::kNoSet));
    // Saving a known hash again reports success but changes nothing: content and format stay those
    // of the first save.
    QVERIFY(db->saveTile(hash, QStringLiteral("jpg"), "second", QStringLiteral("Bing Road"), OBKTileCacheDatabase::kNoSet));
    const std::optional<OBKCacheTile> tile = db->getTile(hash);
    QVERIFY(tile);
    QCOMPARE(tile->img, QByteArray("first"));
    QCOMPARE(tile->format, QStringLiteral("png"));
    QCOMPARE(tile->type, QStringLiteral("Bing Road"));
    // On saving, kNoSet means the default set. getTile() does not report that link, so the field
    // still reads kNoSet.
    QCOMPARE(tile->set, OBKTileCacheDatabase::kNoSet);

    QTest::ignoreMessage(QtWarningMsg, "type not found: \"Nowhere\"");
    // An unknown type does not stop the save; the tile is stored with type -1, as the query below
    // confirms.
    QVERIFY(db->saveTile(QStringLiteral("h-none"), QStringLiteral("png"), "x", QStringLiteral("Nowhere"),
                         OBKTileCacheDatabase::kNoSet));
    db.reset();
    QCOMPARE(sqlite(_path(), QStringLiteral("SELECT type FROM Tiles WHERE hash='h-none';")), QStringLiteral("-1"));

    // Without a default set the save fails as a whole: no orphan tile row.
    db = _open();
    QVERIFY(db);
    // The tool removes the sets while db is still open. The next save looks for the default set
    // and fails on finding none.
    sqlite(_path(), QStringLiteral("DELETE FROM TileSets;"));
    QTest::ignoreMessage(QtWarningMsg, "Default tile set not found in database");
    QTest::ignoreMessage(QtWarningMsg, "Cannot save tile: no valid tile set");
    QVERIFY(!db->saveTile(QStringLiteral("h-orphan"), QStringLiteral("png"), "x", QStringLiteral("Bing Road"),
                          OBKTileCacheDatabase::kNoSet));
    QVERIFY(!db->getTile(QStringLiteral("h-orphan")));
}

void OBKTileCacheDatabaseTest::placeholderTilesGoInChunks()
{
    QFile resource(QStringLiteral(":/res/BingNoTileBytes.dat"));
    QVERIFY(resource.open(QIODevice::ReadOnly));
    const QByteArray placeholder = resource.readAll();
    // Checks the resource first, so that a wrong or empty file is not taken for a fault in the
    // cleanup.
    QCOMPARE(placeholder.size(), 1033);
    QVERIFY(placeholder.startsWith("\x89PNG"));

    RecordingDatabase db(_path());
    QVERIFY(db.init());
    QVERIFY(db.connectDB());
    // With the flag already set the cleanup has to return without deleting, even though 300
    // matching tiles are stored.
    QSettings().setValue(QStringLiteral("_deleteBingNoTileTilesDone"), true);
    for (int i = 0; i < 300; ++i) {
        QVERIFY(db.saveTile(QStringLiteral("bing%1").arg(i), QStringLiteral("png"), placeholder,
                            QStringLiteral("Bing Road"), OBKTileCacheDatabase::kNoSet));
    }
    QVERIFY(db.saveTile(QStringLiteral("real"), QStringLiteral("png"), "real tile", QStringLiteral("Bing Road"),
                        OBKTileCacheDatabase::kNoSet));
    db.deleteBingNoTileTiles();
    QVERIFY(db.deleteSizes.isEmpty());

    QSettings().remove(QStringLiteral("_deleteBingNoTileTilesDone"));
    db.deleteBingNoTileTiles();
    // 300 tiles go in chunks of at most 128: 128 + 128 + 44.
    QCOMPARE(db.deleteSizes, (QList<int>{128, 128, 44}));
    // The remaining tile has the same type as the others but different content, so the cleanup
    // goes by the image and not by the type alone.
    QCOMPARE(db.computeTotals().totaltiles, 1u);
    QVERIFY(QSettings().value(QStringLiteral("_deleteBingNoTileTilesDone")).toBool());
}

void OBKTileCacheDatabaseTest::placeholderList_data()
{
    // The text holds one SQL parameter mark for each value to bind, split by commas. A count of
    // zero or less gives an empty text.
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("-1") << -1 << QString();
    QTest::newRow("0") << 0 << QString();
    QTest::newRow("1") << 1 << "?";
    QTest::newRow("3") << 3 << "?,?,?";
}

void OBKTileCacheDatabaseTest::placeholderList()
{
    QFETCH(int, count);
    QFETCH(QString, text);
    QCOMPARE(OBKTileCacheDatabase::placeholderList(count), text);
}

void OBKTileCacheDatabaseTest::pruneTakesOldestDefaultOnlyTile()
{
    auto db = _open();
    QVERIFY(db);
    const std::optional<quint64> set = db->createTileSet(QStringLiteral("Kept"), QStringLiteral("Bing Road"), 47.0,
                                                         8.0, 46.99, 8.01, 3, 3, QStringLiteral("Bing Road"), 1);
    QVERIFY(set);
    // This tile belongs only to the "Kept" set, while the two saved after it go to the default
    // set.
    QVERIFY(db->saveTile(QStringLiteral("offline"), QStringLiteral("png"), QByteArray(1000, 'o'),
                         QStringLiteral("Bing Road"), *set));
    QVERIFY(db->saveTile(QStringLiteral("old"), QStringLiteral("png"), QByteArray(1000, 'a'), QStringLiteral("Bing Road"),
                         OBKTileCacheDatabase::kNoSet));
    QVERIFY(db->saveTile(QStringLiteral("new"), QStringLiteral("png"), QByteArray(1000, 'b'), QStringLiteral("Bing Road"),
                         OBKTileCacheDatabase::kNoSet));
    db.reset();
    // The offline tile is the oldest of all: pruning must still pass it by.
    sqlite(_path(), QStringLiteral("UPDATE Tiles SET date = 10 WHERE hash='offline'; UPDATE Tiles SET date = 20 WHERE "
                                   "hash='old'; UPDATE Tiles SET date = 30 WHERE hash='new';"));
    db = _open();
    QVERIFY(db);
    const CacheTotals before = db->computeTotals();
    // Only the two tiles of the default set count here, 1000 bytes each; the offline one is left
    // out.
    QCOMPARE(before.defaulttiles, 2u);
    QCOMPARE(before.defaultsize, quint64(2000));
    // The limit is 1999 bytes, so pruneCache() is asked to free a single byte. One whole tile is
    // enough for that, and the oldest one goes.
    const quint64 limit = before.defaultsize - 1;
    QVERIFY(db->pruneCache(before.defaultsize - limit));
    QVERIFY(!db->getTile(QStringLiteral("old")));
    QVERIFY(db->getTile(QStringLiteral("new")));
    QVERIFY(db->getTile(QStringLiteral("offline")));

    // Asks for far more than the 1000 bytes left in the default set. The call takes "new", then
    // runs out of tiles it may remove and still reports success.
    QVERIFY(db->pruneCache(1'000'000));
    QVERIFY(db->getTile(QStringLiteral("offline")));
    QCOMPARE(db->computeTotals().totaltiles, 1u);
}

// 40,000 unique tiles: one statement binding them all passes SQLite's limit on
// bound values, which used to leave them behind, linked to no set.
void OBKTileCacheDatabaseTest::deletingLargeSetLeavesNoTile()
{
    {
        // Opened and closed once just to create the schema, so that the tool can fill the tables.
        auto db = _open();
        QVERIFY(db);
    }
    // The bulk step links all tiles present at that moment to set 77, so the shared tile is added
    // only afterwards; otherwise it would be linked to that set twice. It also belongs to set 1,
    // the default set. A single transaction keeps the fill quick.
    const QString fill = QStringLiteral(
        "BEGIN;"
        "INSERT INTO TileSets(setID, name, defaultSet) VALUES(77, 'Big', 0);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
        "INSERT INTO Tiles(tileID, hash, format, tile, size, type, date) SELECT i, 'big' || i, 'png', x'00', 1, 6, i FROM n;"
        "INSERT INTO SetTiles(setID, tileID) SELECT 77, tileID FROM Tiles;"
        "INSERT INTO Tiles(tileID, hash, format, tile, size, type) VALUES(50000, 'shared', 'png', x'00', 1, 6);"
        "INSERT INTO SetTiles(setID, tileID) VALUES(77, 50000), (1, 50000);"
        "COMMIT;");
    sqlite(_path(), fill);
    // Makes sure that the fill worked, 40,000 tiles and the shared one; on an empty table the
    // deletion would prove nothing.
    QCOMPARE(sqlite(_path(), QStringLiteral("SELECT COUNT(*) FROM Tiles;")), QStringLiteral("40001"));
    auto db = _open();
    QVERIFY(db);
    QVERIFY(db->deleteTileSet(77));
    db.reset();
    QCOMPARE(sqlite(_path(), QStringLiteral("SELECT COUNT(*) FROM Tiles; SELECT COUNT(*) FROM SetTiles; SELECT name FROM "
                                            "TileSets;")),
             QStringLiteral("1\n1\nDefault Tile Set"));
}

void OBKTileCacheDatabaseTest::tileSetLifecycle()
{
    auto db = _open();
    QVERIFY(db);
    const QString type = QStringLiteral("Google Street Map");
    // One tile of the area is stored already: it joins the set at once.
    const QString storedHash = OBKMapUrlEngine::tileHash(type, 0, 0, 1);
    QVERIFY(db->saveTile(storedHash, QStringLiteral("png"), "stored", type, OBKTileCacheDatabase::kNoSet));
    // At zoom 1 the world is a grid of 2 by 2, and the area touches all four tiles, which is the
    // count passed at the end. One is stored, so three remain to be downloaded.
    const std::optional<quint64> set =
        db->createTileSet(QStringLiteral("World"), QStringLiteral("Google Street Map"), 80, -179, -80, 179, 1, 1, type, 4);
    QVERIFY(set);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Map Cache SQL error \\(add tileSet into TileSets\\):"));
    // Set names are unique: a second "World" is turned down by the database, which logs the SQL
    // error and returns no id.
    QVERIFY(!db->createTileSet(QStringLiteral("World"), type, 1, 1, 0, 2, 1, 1, type, 1));

    TileSetTotals totals = db->computeSetTotals(*set, false, 4, type);
    QCOMPARE(totals.savedTileCount, 1u);
    // Of the four tiles, the stored one also belongs to the default set and so does not count as
    // this set's own.
    QCOMPARE(totals.uniqueTileCount, 3u);

    QCOMPARE(db->getTileDownloadList(*set, 0).size(), 0);
    // Tiles handed out are no longer waiting, so a later call does not return them again: two come
    // now, and the request for five below gets just the third.
    const QList<OBKTile> first = db->getTileDownloadList(*set, 2);
    QCOMPARE(first.size(), 2);
    QCOMPARE(first.first().z, 1);
    QCOMPARE(first.first().type, 1);
    QCOMPARE(db->getTileDownloadList(*set, 5).size(), 1);
    QVERIFY(db->updateTileDownloadState(*set, OBKTile::StateComplete, first.at(0).hash));
    QVERIFY(db->updateTileDownloadState(*set, OBKTile::StateError, first.at(1).hash));
    QCOMPARE(db->getTileDownloadList(*set, 5).size(), 0);
    // The completed tile is off the list for good. Back to waiting go the failed one and the one
    // handed out last, which makes two.
    QVERIFY(db->updateAllTileDownloadStates(*set, OBKTile::StatePending));
    QCOMPARE(db->getTileDownloadList(*set, 5).size(), 2);

    // A set may be renamed to the name it already has, but not to that of another set.
    QVERIFY(db->renameTileSet(*set, QStringLiteral("World")));
    QVERIFY(!db->renameTileSet(*set, QStringLiteral("Default Tile Set")));
    const QList<TileSetRecord> sets = db->getTileSets();
    QCOMPARE(sets.size(), 2);
    QCOMPARE(sets.at(1).name, QStringLiteral("World"));
    QCOMPARE(sets.at(1).type, 1);
    QCOMPARE(sets.at(1).numTiles, 4u);

    // The shared tile stays with the default set.
    QVERIFY(db->deleteTileSet(*set));
    QVERIFY(db->getTile(storedHash));
    QCOMPARE(db->getTileSets().size(), 1);

    QVERIFY(db->resetDatabase());
    const CacheTotals cleared = db->computeTotals();
    QCOMPARE(cleared.totaltiles, 0u);
    QCOMPARE(db->getTileSets().size(), 1);
}

void OBKTileCacheDatabaseTest::setTotalsEstimate_data()
{
    QTest::addColumn<int>("saved");
    QTest::addColumn<QString>("type");
    QTest::addColumn<quint64>("total");
    // The saved tiles hold 22,000 bytes in both Bing rows. Eleven tiles of 2000 bytes give a
    // measured average, and 1000 × 2000 = 2,000,000. Ten are too few to measure, so the provider's
    // 1297 bytes are used; measuring would have given 2,200,000.
    QTest::newRow("eleven saved: measured average") << 11 << "Bing Road" << quint64(2'000'000);
    QTest::newRow("ten saved: provider's average") << 10 << "Bing Road" << quint64(1'297'000);
    QTest::newRow("no provider") << 10 << "Nowhere" << quint64(13'652'000);
}

void OBKTileCacheDatabaseTest::setTotalsEstimate()
{
    QFETCH(int, saved);
    QFETCH(QString, type);
    QFETCH(quint64, total);
    auto db = _open();
    QVERIFY(db);
    if (type == QLatin1String("Nowhere")) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not found"));
    }
    // Zoom 1 to 0 covers no level, so no tiles are listed for download. The tile count is the
    // given 1000 and does not come from the area.
    const std::optional<quint64> set = db->createTileSet(QStringLiteral("S"), type, 0, 0, 0, 0, 1, 0, type, 1000);
    QVERIFY(set);
    for (int i = 0; i < saved; ++i) {
        // The tiles have a known type even in the row where the set's type is unknown, so saving
        // them logs no warnings beyond the one expected above.
        QVERIFY(db->saveTile(QStringLiteral("t%1").arg(i), QStringLiteral("png"), QByteArray(22000 / saved, 'x'),
                             QStringLiteral("Bing Road"), *set));
    }
    const TileSetTotals totals = db->computeSetTotals(*set, false, 1000, type);
    QCOMPARE(totals.savedTileCount, uint(saved));
    QCOMPARE(totals.totalTilesSize, total);
}

void OBKTileCacheDatabaseTest::newSetListsEveryTile_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QList<double>>("area"); // top-left lon, lat, bottom-right lon, lat
    QTest::addColumn<int>("minZoom");
    QTest::addColumn<int>("maxZoom");
    QTest::addColumn<QString>("rows"); // count, distinct hashes, lowest z, highest z, lowest x, highest x
    // 1,234 columns of the elevation grid in one row: two full batches and a part one.
    QTest::newRow("1,234 tiles at one level") << "Copernicus" << QList<double>{0.005, -0.005, 12.335, -0.005} << 1 << 1
                                              << "1234|1234|1|1|18000|19233";
    // Each level doubles the number of columns: longitude 8.001 is in column 267 of 512 at zoom 9
    // and in column 534 of 1024 at zoom 10.
    QTest::newRow("two levels of one tile each") << "Google Street Map" << QList<double>{8.001, 47.001, 8.002, 47.0} << 9
                                                 << 10 << "2|2|9|10|267|534";
    QTest::newRow("no provider: tile 0, 0 per level") << "Nowhere" << QList<double>{8.0, 47.0, 9.0, 46.0} << 3 << 5
                                                      << "3|3|3|5|0|0";
    // Street-level sets: each level above 19 lists its own tiles; above 23 a level takes 23's range.
    QTest::newRow("levels 20 and 21") << "Google Street Map" << QList<double>{8.0010, 47.0010, 8.0011, 47.0009} << 20
                                      << 21 << "3|3|20|21|547592|1095185";
    // Level 23 covers 4 by 4 tiles here, and level 24 repeats them for a total of 32. With a range
    // of its own, level 24 would reach x values about twice as high.
    QTest::newRow("level 24 takes level 23's range") << "Google Street Map"
                                                     << QList<double>{8.0010, 47.0010, 8.0011, 47.0009} << 23 << 24
                                                     << "32|32|23|24|4380740|4380743";
    // Level 0 has no tile range of its own here: it takes level 1's and keeps its z.
    QTest::newRow("level 0 takes level 1's range") << "Google Street Map" << QList<double>{-179.0, 80.0, 179.0, -80.0}
                                                   << 0 << 0 << "4|4|0|0|0|1";
}

void OBKTileCacheDatabaseTest::newSetListsEveryTile()
{
    QFETCH(QString, type);
    QFETCH(QList<double>, area);
    QFETCH(int, minZoom);
    QFETCH(int, maxZoom);
    QFETCH(QString, rows);
    auto db = _open();
    QVERIFY(db);
    if (type == QLatin1String("Nowhere")) {
        // Each call takes up one message, so three warnings have to come in this row, which spans
        // three zoom levels.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not found"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not found"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not found"));
    }
    // The rows give longitude before latitude, while createTileSet() takes latitude first, hence
    // the swapped indexes.
    const std::optional<quint64> set = db->createTileSet(QStringLiteral("S"), type, area.at(1), area.at(0), area.at(3),
                                                         area.at(2), minZoom, maxZoom, type, 1);
    QVERIFY(set);
    db.reset();
    // State 0 is that of tiles still waiting. Comparing the count with the distinct hashes shows
    // that no tile is listed twice, and the lowest and highest values catch a shifted range.
    QCOMPARE(sqlite(_path(), QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT hash), MIN(z), MAX(z), MIN(x), MAX(x) FROM "
                                            "TilesDownload WHERE setID = %1 AND state = 0;")
                                 .arg(*set)),
             rows);
}

OBK_REGISTER_TEST(OBKTileCacheDatabaseTest);
#include "OBKTileCacheDatabaseTest.moc"
