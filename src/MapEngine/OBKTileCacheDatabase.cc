/*
 * Keeps map tiles in one SQLite file, where a tile is stored once by hash and linked to the tile
 * sets that use it. Call init() first to check or build the schema, then connectDB() before other
 * work, since init() closes its connection. Creating a set links stored tiles and queues the rest
 * for download; deleting or pruning removes tiles no other set links to. Exports and merges attach
 * a second file and copy inside SQLite, while a replacing import swaps the whole file. The cached
 * default set id and tile query must be dropped whenever their tables or connection go.
 */
#include "OBKTileCacheDatabase.h"

#include "MapProvider.h"
#include "OBKMapUrlEngine.h"
#include "OBKTileSetImportCheck.h"
#include "TransactionGuard.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QScopeGuard>
#include <QtCore/QSet>
#include <QtCore/QUuid>
#include <QtCore/QSettings>
#include <QtCore/QUrl>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <algorithm>
#include <atomic>

OBK_LOGGING_CATEGORY(OBKTileCacheDatabaseLog, "QtLocationPlugin.OBKTileCacheDatabase")

namespace {

// 256 MiB. Both setupConnection() and the end of a bulk copy set this value, so a copy leaves the
// connection as it was first configured.
constexpr qint64 kMappedBytes = 256LL * 1024 * 1024;

// Gives each cache object its own connection name. Qt replaces a connection when a name is added
// twice, so a shared name would let one object close another's database. Atomic, so objects can be
// built on different threads.
std::atomic<quint64> s_connectionCounter{0};

const QString kDefaultTileSetName = QStringLiteral("Default Tile Set");
const QString kBingDoneKey = QStringLiteral("_deleteBingNoTileTilesDone");
// Finds the tiles that only the given set links to. B picks the set's tiles and A brings in all
// links of those tiles, so a count of one means no other set has it. With tile 7 in sets 1 and 2
// and tile 8 in set 2 alone, asking for set 2 gives 8. The unique index on SetTiles keeps a
// doubled link from spoiling the count.
const QString kUniqueTileSelection = QStringLiteral("SELECT A.tileID FROM SetTiles A JOIN SetTiles B ON A.tileID = B.tileID "
                                            "WHERE B.setID = ? GROUP BY A.tileID HAVING COUNT(A.tileID) = 1");
// The look-up in fileTileSetBatch() binds one hash per entry, so a larger batch also means more
// bound values in one statement, which SQLite limits.
constexpr int kTileSetBatchSize = 500;
// The schema an import or export file is attached under, beside the cache's own.
const QString kAttached = QStringLiteral("ext");
// SQLite's own name for the database a connection was opened on.
const QString kCache = QStringLiteral("main");

// Tables with foreign keys come before the ones they refer to. With foreign keys on, dropping a
// parent first makes SQLite delete its rows and cascade through the children.
const char *const kTileCacheDrops[] = {
    "DROP TABLE IF EXISTS TilesDownload",
    "DROP TABLE IF EXISTS SetTiles",
    "DROP TABLE IF EXISTS Tiles",
    "DROP TABLE IF EXISTS TileSets",
};

// Seconds since the epoch, the unit of the date columns. Pruning sorts by it.
qint64 tileCacheNow()
{
    return QDateTime::currentSecsSinceEpoch();
}

// Prepares `sql`, binds `values` in order and runs it. A failing prepare is logged with
// `prepareMessage` and a failing run with `runMessage`, each followed by the error text; a null
// message leaves that failure unlogged.
bool execBound(QSqlQuery &query, const QString &sql, std::initializer_list<QVariant> values,
               const char *prepareMessage, const char *runMessage)
{
    // Preparing again lets callers reuse one query object for several statements in a row.
    if (!query.prepare(sql)) {
        if (prepareMessage) {
            qCWarning(OBKTileCacheDatabaseLog) << prepareMessage << query.lastError().text();
        }
        return false;
    }
    // Values are bound by position, so their number and order must match the question marks in the
    // statement.
    for (const QVariant &value : values) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        if (runMessage) {
            qCWarning(OBKTileCacheDatabaseLog) << runMessage << query.lastError().text();
        }
        return false;
    }
    return true;
}

// One tile position with its hash. Zoom and map id are missing because a batch shares them.
struct TileSetBatchEntry
{
    int x;
    int y;
    QString hash;
};

// Splits a batch in two: tiles already stored are linked to the set, and the others become pending
// downloads. With 120 of 500 hashes in Tiles, that makes 120 links and 380 download rows. It opens
// no transaction of its own; on false the caller gives up its transaction, so a set is not left
// half filed.
bool fileTileSetBatch(QSqlDatabase db, quint64 setID, int mapId, int z, const QList<TileSetBatchEntry> &batch)
{
    // Maps hash to tile id for the part of the batch already stored. If the look-up fails this
    // stays empty and the whole batch is queued for download.
    QHash<QString, quint64> stored;
    {
        QSqlQuery lookup(db);
        lookup.setForwardOnly(true);
        if (lookup.prepare(QStringLiteral("SELECT hash, tileID FROM Tiles WHERE hash IN (%1)")
                               .arg(OBKTileCacheDatabase::placeholderList(batch.size())))) {
            for (const TileSetBatchEntry &entry : batch) {
                lookup.addBindValue(entry.hash);
            }
            if (lookup.exec()) {
                while (lookup.next()) {
                    stored.insert(lookup.value(0).toString(), lookup.value(1).toULongLong());
                }
            }
        }
    }
    // The look-up query has ended with its scope, so no read cursor is open while the inserts run.
    // Both statements are prepared once and rebound for each tile.
    QSqlQuery link(db);
    QSqlQuery pending(db);
    if (!link.prepare(QStringLiteral("INSERT OR IGNORE INTO SetTiles(tileID, setID) VALUES(?, ?)"))
        || !pending.prepare(QStringLiteral(
            "INSERT OR IGNORE INTO TilesDownload(setID, hash, type, x, y, z, state) VALUES(?, ?, ?, ?, ?, ?, ?)"))) {
        return false;
    }
    for (const TileSetBatchEntry &entry : batch) {
        const auto it = stored.constFind(entry.hash);
        if (it != stored.constEnd()) {
            link.bindValue(0, *it);
            link.bindValue(1, setID);
            if (!link.exec()) {
                qCWarning(OBKTileCacheDatabaseLog) << "Map Cache SQL error (add tile into SetTiles):" << link.lastError().text();
                return false;
            }
        } else {
            pending.bindValue(0, setID);
            pending.bindValue(1, entry.hash);
            pending.bindValue(2, mapId);
            pending.bindValue(3, entry.x);
            pending.bindValue(4, entry.y);
            pending.bindValue(5, z);
            pending.bindValue(6, int(OBKTile::StatePending));
            if (!pending.exec()) {
                qCWarning(OBKTileCacheDatabaseLog)
                    << "Map Cache SQL error (add tile into TilesDownload):" << pending.lastError().text();
                return false;
            }
        }
    }
    return true;
}

// Bulk copies read every page once: mapped, each page they touch would stay counted in the
// program's memory until the map goes, so they read the file as before.
class UnmappedWhileCopying
{
public:
    explicit UnmappedWhileCopying(const QSqlDatabase &db)
        : _db(db)
    {
        QSqlQuery query(_db);
        (void)query.exec(QStringLiteral("PRAGMA mmap_size=0"));
    }
    ~UnmappedWhileCopying()
    {
        // Sets the standard size again instead of remembering the earlier one, so this fits
        // connections configured by setupConnection().
        QSqlQuery query(_db);
        (void)query.exec(QStringLiteral("PRAGMA mmap_size=%1").arg(kMappedBytes));
    }

private:
    QSqlDatabase _db;
};

// A merge writes every imported page: in the write-ahead log each would be written twice (log, then
// checkpoint). While it runs the cache uses a rollback journal, synced at commit, and goes back to
// the log afterwards. Where the switch is refused (another connection holds the file) the merge
// runs in the log as before.
class RollbackJournalWhileMerging
{
public:
    explicit RollbackJournalWhileMerging(const QSqlDatabase &db)
        : _db(db)
    {
        QSqlQuery query(_db);
        _switched = query.exec(QStringLiteral("PRAGMA journal_mode=DELETE")) && query.next()
                    && query.value(0).toString().compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0;
        if (_switched) {
            (void)query.exec(QStringLiteral("PRAGMA synchronous=FULL"));
        }
    }
    ~RollbackJournalWhileMerging()
    {
        // A refused switch changed nothing, so there is nothing to undo.
        if (!_switched) {
            return;
        }
        QSqlQuery query(_db);
        if (!query.exec(QStringLiteral("PRAGMA journal_mode=WAL"))) {
            qCWarning(OBKTileCacheDatabaseLog) << "Failed to return to the write-ahead log:" << query.lastError().text();
        }
        (void)query.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    }
    // A copy's destructor would switch back to the log while the first object still counts on the
    // rollback journal.
    RollbackJournalWhileMerging(const RollbackJournalWhileMerging &) = delete;
    RollbackJournalWhileMerging &operator=(const RollbackJournalWhileMerging &) = delete;

private:
    QSqlDatabase _db;
    bool _switched = false;
};

} // namespace

// Only chooses a connection name. The file is not touched until init() or connectDB().
OBKTileCacheDatabase::OBKTileCacheDatabase(const QString &databasePath)
    : _databasePath(databasePath)
    , _connectionName(QStringLiteral("OBKTileCache_%1").arg(s_connectionCounter++))
{
}

OBKTileCacheDatabase::~OBKTileCacheDatabase()
{
    disconnectDB();
}

// Looks the connection up by name each time instead of keeping a handle, because a handle still
// alive during removeDatabase() leaves the connection in use. The false argument keeps Qt from
// opening a closed connection as a side effect. Qt SQL connections belong to the thread that made
// them, so callers must stay on that thread.
QSqlDatabase OBKTileCacheDatabase::_db() const
{
    return QSqlDatabase::database(_connectionName, false);
}

bool OBKTileCacheDatabase::_checkConnected() const
{
    if (!isConnected()) {
        qCWarning(OBKTileCacheDatabaseLog) << "Database not connected";
        return false;
    }
    return true;
}

// placeholderList(3) gives "?,?,?". A count of zero or less gives an empty text, which SQLite
// accepts as an IN list that matches nothing.
QString OBKTileCacheDatabase::placeholderList(int count)
{
    if (count <= 0) {
        return {};
    }
    QString text;
    text.reserve(count * 2);
    for (int i = 0; i < count; ++i) {
        if (i) {
            text += QLatin1Char(',');
        }
        text += QLatin1Char('?');
    }
    return text;
}

// The log mode is stored in the database file, but the other settings last only for the
// connection, so each new one passes through here. The deletes depend on foreign_keys, which makes
// links disappear with their tile or set. Results are ignored: a refused setting does not stop the
// cache from opening.
void OBKTileCacheDatabase::setupConnection(QSqlDatabase db)
{
    QSqlQuery query(db);
    (void)query.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    (void)query.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    (void)query.exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    // A tile spans several pages: mapped, they are read without a system call each.
    (void)query.exec(QStringLiteral("PRAGMA mmap_size=%1").arg(kMappedBytes));
    // Files from elsewhere are attached to this connection: their schema must not run functions.
    (void)query.exec(QStringLiteral("PRAGMA trusted_schema=OFF"));
}

// Opens the file, checks its version, creates what is missing and closes it again, so callers need
// connectDB() afterwards even on success. The failure flag is cleared first, which lets a later
// call try again.
bool OBKTileCacheDatabase::init()
{
    _failed = false;
    if (_databasePath.isEmpty()) {
        qCCritical(OBKTileCacheDatabaseLog) << "Could not find suitable cache directory.";
        _failed = true;
        return false;
    }
    qCDebug(OBKTileCacheDatabaseLog) << "Mapping cache directory:" << _databasePath;
    if (!connectDB()) {
        _failed = true;
        disconnectDB();
        return false;
    }
    if (!checkSchemaVersion()) {
        _failed = true;
        disconnectDB();
        return false;
    }
    _valid = createTables(_db(), true);
    if (!_valid) {
        _failed = true;
        disconnectDB();
        // A file whose tables can't be created is deleted so that the next attempt begins with an
        // empty one. The connection is closed first, because an open file can't be removed on
        // every platform.
        QFile::remove(_databasePath);
        return false;
    }
    disconnectDB();
    return !_failed;
}

bool OBKTileCacheDatabase::connectDB()
{
    // Starts from a closed state, so calling this on an open cache reconnects instead of adding
    // the same name twice.
    disconnectDB();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _connectionName);
        db.setDatabaseName(_databasePath);
        // Imports and exports attach their file by URI, read-only where it comes from elsewhere.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
        _valid = db.open();
        if (_valid) {
            setupConnection(db);
            _connected = true;
            return true;
        }
        qCCritical(OBKTileCacheDatabaseLog) << "Map Cache SQL error (open db):" << db.lastError().text();
    }
    // Reached after a failed open. The block above has ended, so its handle is gone and Qt can
    // remove the connection without finding it in use.
    QSqlDatabase::removeDatabase(_connectionName);
    return false;
}

// Does nothing to the connection when none is open, so the destructor and the error paths can call
// it freely.
void OBKTileCacheDatabase::disconnectDB()
{
    // The kept statement belongs to the connection and has to be released before the connection
    // closes.
    _getTileQuery.reset();
    if (!_connected) {
        return;
    }
    _connected = false;
    // Qt SQL relies on the application object, so during a late shutdown the connection is left
    // alone and only the flag is cleared.
    if (QCoreApplication::instance()) {
        {
            QSqlDatabase db = _db();
            db.close();
        }
        QSqlDatabase::removeDatabase(_connectionName);
    }
}

void OBKTileCacheDatabase::_dropTables()
{
    // The cached id names a row that is about to vanish. Kept, it would make saveTile() link tiles
    // to a set that no longer exists.
    _defaultSetId = kNoSet;
    QSqlQuery query(_db());
    for (const char *drop : kTileCacheDrops) {
        (void)query.exec(QString::fromLatin1(drop));
    }
}

// Decides whether the stored tables can stay. The current version is kept as it is, and an unknown
// one loses its tables. Both return true, because createTables() builds whatever is missing; only
// a failed read of the version returns false.
bool OBKTileCacheDatabase::checkSchemaVersion()
{
    QSqlQuery query(_db());
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        qCWarning(OBKTileCacheDatabaseLog) << "Failed to read schema version";
        return false;
    }
    const int version = query.value(0).toInt();
    // Ends the read statement, since SQLite refuses to drop tables while one is still active.
    query.finish();
    if (version == kSchemaVersion) {
        return true;
    }
    // SQLite reports 0 for a brand-new file as well as for one that was not given a version.
    // Stored tiles tell them apart: in a new file the count fails because there is no Tiles table,
    // and nothing is dropped.
    if (version == 0) {
        if (query.exec(QStringLiteral("SELECT COUNT(*) FROM Tiles")) && query.next() && query.value(0).toLongLong() > 0) {
            query.finish();
            qCWarning(OBKTileCacheDatabaseLog) << "Legacy database detected (no schema version). Discarding cached tiles and rebuilding.";
            _dropTables();
        }
        return true;
    }
    qCWarning(OBKTileCacheDatabaseLog) << "Unknown schema version" << version << "(expected" << kSchemaVersion
                                       << "). Resetting cache.";
    _dropTables();
    return true;
}

// Builds the schema on any connection handed in: the cache, a staged import or an export file.
// Existing tables and indexes stay, so it can be run on a complete file. A table that can't be
// created is fatal, while a missing index is only logged. Exports pass false for createDefault,
// because their sets are copied in afterwards.
bool OBKTileCacheDatabase::createTables(QSqlDatabase db, bool createDefault)
{
    // Tiles holds each image once, and the unique hash is what lets INSERT OR IGNORE skip a second
    // copy. SetTiles links tiles to sets, many to many, and TilesDownload lists what a set still
    // lacks. Rows in these last two go with their set through the cascades.
    static const QList<QPair<const char *, const char *>> tables = {
        {"CREATE TABLE IF NOT EXISTS Tiles (tileID INTEGER PRIMARY KEY NOT NULL, hash TEXT NOT NULL UNIQUE, format TEXT "
         "NOT NULL, tile BLOB NULL, size INTEGER, type INTEGER, date INTEGER DEFAULT 0)",
         "Map Cache SQL error (create Tiles db):"},
        {"CREATE TABLE IF NOT EXISTS TileSets (setID INTEGER PRIMARY KEY NOT NULL, name TEXT NOT NULL UNIQUE, typeStr "
         "TEXT, topleftLat REAL DEFAULT 0.0, topleftLon REAL DEFAULT 0.0, bottomRightLat REAL DEFAULT 0.0, "
         "bottomRightLon REAL DEFAULT 0.0, minZoom INTEGER DEFAULT 3, maxZoom INTEGER DEFAULT 3, type INTEGER DEFAULT "
         "-1, numTiles INTEGER DEFAULT 0, defaultSet INTEGER DEFAULT 0, date INTEGER DEFAULT 0)",
         "Map Cache SQL error (create TileSets db):"},
        {"CREATE TABLE IF NOT EXISTS SetTiles (setID INTEGER NOT NULL REFERENCES TileSets(setID) ON DELETE CASCADE, "
         "tileID INTEGER NOT NULL REFERENCES Tiles(tileID) ON DELETE CASCADE)",
         "Map Cache SQL error (create SetTiles db):"},
        {"CREATE TABLE IF NOT EXISTS TilesDownload (setID INTEGER NOT NULL REFERENCES TileSets(setID) ON DELETE "
         "CASCADE, hash TEXT NOT NULL, type INTEGER, x INTEGER, y INTEGER, z INTEGER, state INTEGER DEFAULT 0)",
         "Map Cache SQL error (create TilesDownload db):"},
    };
    // The two unique indexes are rules as well as aids to speed: they make a repeated link or
    // download row an ignored insert instead of a duplicate. The state index serves the search for
    // pending downloads, and the date index the order used in pruning.
    static const char *const indexes[] = {
        "CREATE UNIQUE INDEX IF NOT EXISTS idx_settiles_unique ON SetTiles(tileID, setID)",
        "CREATE INDEX IF NOT EXISTS idx_settiles_setid ON SetTiles(setID)",
        "CREATE INDEX IF NOT EXISTS idx_settiles_tileid ON SetTiles(tileID)",
        "CREATE UNIQUE INDEX IF NOT EXISTS idx_tilesdownload_setid_hash ON TilesDownload(setID, hash)",
        "CREATE INDEX IF NOT EXISTS idx_tilesdownload_setid_state ON TilesDownload(setID, state)",
        "CREATE INDEX IF NOT EXISTS idx_tiles_date ON Tiles(date)",
    };
    QSqlQuery query(db);
    for (const auto &[statement, message] : tables) {
        if (!query.exec(QString::fromLatin1(statement))) {
            qCWarning(OBKTileCacheDatabaseLog) << message << query.lastError().text();
            return false;
        }
    }
    for (const char *statement : indexes) {
        if (!query.exec(QString::fromLatin1(statement))) {
            qCWarning(OBKTileCacheDatabaseLog) << "Failed to create index:" << statement << query.lastError().text();
        }
    }
    // Stamped once the tables exist, so checkSchemaVersion() accepts the file next time.
    if (!query.exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion))) {
        qCWarning(OBKTileCacheDatabaseLog) << "Failed to set schema version";
    }
    if (!createDefault) {
        return true;
    }
    if (!query.prepare(QStringLiteral("SELECT name FROM TileSets WHERE name = ?"))) {
        qCWarning(OBKTileCacheDatabaseLog) << "Map Cache SQL error (prepare default set check):" << db.lastError().text();
        return false;
    }
    query.addBindValue(kDefaultTileSetName);
    if (!query.exec()) {
        qCWarning(OBKTileCacheDatabaseLog) << "Map Cache SQL error (Looking for default tile set):" << db.lastError().text();
        return true;
    }
    // The default set is already there, as on every start after the first. Set names are unique,
    // so a second insert would fail.
    if (query.next()) {
        return true;
    }
    if (!query.prepare(QStringLiteral("INSERT INTO TileSets(name, defaultSet, date) VALUES(?, ?, ?)"))) {
        qCWarning(OBKTileCacheDatabaseLog) << "Map Cache SQL error (prepare default tile set):" << db.lastError().text();
        return false;
    }
    query.addBindValue(kDefaultTileSetName);
    query.addBindValue(1);
    query.addBindValue(tileCacheNow());
    if (!query.exec()) {
        qCWarning(OBKTileCacheDatabaseLog) << "Map Cache SQL error (Creating default tile set):" << db.lastError().text();
        return false;
    }
    return true;
}

// Stores the image and links it to a set in one transaction, so a failed link does not leave
// behind a tile that no set owns. Passing kNoSet files the tile under the default set. Saving a
// known hash again succeeds, but the stored image, format and date stay as they were.
bool OBKTileCacheDatabase::saveTile(const QString &hash, const QString &format, const QByteArray &image,
                                    const QString &type, quint64 setID)
{
    if (!_checkConnected()) {
        return false;
    }
    QSqlDatabase db = _db();
    TransactionGuard guard(db, "saveTile");
    if (!guard.started()) {
        return false;
    }
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral(
            "INSERT OR IGNORE INTO Tiles(hash, format, tile, size, type, date) VALUES(?, ?, ?, ?, ?, ?)"))) {
        qCWarning(OBKTileCacheDatabaseLog) << "Map Cache SQL error (prepare saveTile):" << query.lastError().text();
        return false;
    }
    query.addBindValue(hash);
    query.addBindValue(format);
    query.addBindValue(image);
    query.addBindValue(image.size());
    // Types are stored as the provider's map id and turned back into a type string by getTile().
    // An unknown type is stored as -1.
    query.addBindValue(OBKMapUrlEngine::mapIdForType(type));
    query.addBindValue(tileCacheNow());
    if (!query.exec()) {
        qCWarning(OBKTileCacheDatabaseLog) << "Map Cache SQL error (saveTile INSERT):" << query.lastError().text();
        return false;
    }
    // The insert may have been ignored because the hash exists, and then there is no new row id to
    // ask for. Looking the tile up by hash gives the right id in both cases.
    if (!query.prepare(QStringLiteral("SELECT tileID FROM Tiles WHERE hash = ?"))) {
        qCWarning(OBKTileCacheDatabaseLog) << "Map Cache SQL error (prepare tile lookup):" << query.lastError().text();
        return false;
    }
    query.addBindValue(hash);
    if (!query.exec() || !query.next()) {
        qCWarning(OBKTileCacheDatabaseLog) << "Map Cache SQL error (tile lookup):" << query.lastError().text();
        return false;
    }
    const quint64 tileID = query.value(0).toULongLong();
    query.finish();
    if (setID == kNoSet) {
        setID = defaultTileSetId();
        if (setID == kNoSet) {
            qCWarning(OBKTileCacheDatabaseLog) << "Cannot save tile: no valid tile set";
            return false;
        }
    }
    // Ignoring a duplicate keeps saving a tile into a set that already has it from being an error.
    if (!query.prepare(QStringLiteral("INSERT OR IGNORE INTO SetTiles(tileID, setID) VALUES(?, ?)"))) {
        qCWarning(OBKTileCacheDatabaseLog) << "Map Cache SQL error (prepare SetTiles):" << query.lastError().text();
        return false;
    }
    query.addBindValue(tileID);
    query.addBindValue(setID);
    if (!query.exec()) {
        qCWarning(OBKTileCacheDatabaseLog) << "Map Cache SQL error (add tile into SetTiles):" << query.lastError().text();
        return false;
    }
    // Each return before this point leaves the transaction uncommitted.
    if (!guard.commit()) {
        qCWarning(OBKTileCacheDatabaseLog) << "Failed to commit saveTile transaction";
        return false;
    }
    qCDebug(OBKTileCacheDatabaseLog) << "HASH:" << hash;
    return true;
}

// Looks up one image by hash, and returns nothing both for an unknown hash and for a failed query.
// The prepared statement is kept between calls, which spares SQLite parsing it again for each tile
// on the screen.
std::optional<OBKCacheTile> OBKTileCacheDatabase::getTile(const QString &hash)
{
    if (!_checkConnected()) {
        return std::nullopt;
    }
    if (!_getTileQuery) {
        auto query = std::make_unique<QSqlQuery>(_db());
        if (!query->prepare(QStringLiteral("SELECT tile, format, type FROM Tiles WHERE hash = ?"))) {
            return std::nullopt;
        }
        // Stored only after a successful prepare, so a failure is tried again on the next call.
        _getTileQuery = std::move(query);
    }
    QSqlQuery &query = *_getTileQuery;
    query.bindValue(0, hash);
    // Runs on each way out. An unfinished statement would keep its read lock and its hold on the
    // image until the next look-up.
    const auto done = qScopeGuard([&query] { query.finish(); });
    if (query.exec() && query.next()) {
        OBKCacheTile tile;
        tile.hash = hash;
        tile.img = query.value(0).toByteArray();
        tile.format = query.value(1).toString();
        tile.type = OBKMapUrlEngine::typeForMapId(query.value(2).toInt());
        qCDebug(OBKTileCacheDatabaseLog) << "(Found in DB) HASH:" << hash;
        return tile;
    }
    qCDebug(OBKTileCacheDatabaseLog) << "(NOT in DB) HASH:" << hash;
    return std::nullopt;
}

// Remembers the id after the first successful look-up, since saving tiles asks for it often. Code
// that drops the tables, swaps the file or deletes that set must put _defaultSetId back to kNoSet.
// A miss is not cached, so the next call searches again.
quint64 OBKTileCacheDatabase::defaultTileSetId()
{
    if (_defaultSetId != kNoSet) {
        return _defaultSetId;
    }
    if (!_checkConnected()) {
        return kNoSet;
    }
    QSqlQuery query(_db());
    if (query.exec(QStringLiteral("SELECT setID FROM TileSets WHERE defaultSet = 1")) && query.next()) {
        _defaultSetId = query.value(0).toULongLong();
        return _defaultSetId;
    }
    qCWarning(OBKTileCacheDatabaseLog) << "Default tile set not found in database";
    return kNoSet;
}

// Binds one value per id, so callers keep the list within kDeleteChunk. Links in SetTiles follow
// through the foreign key cascade. An empty list counts as success.
bool OBKTileCacheDatabase::deleteTilesByIds(const QList<quint64> &ids)
{
    if (ids.isEmpty()) {
        return true;
    }
    QSqlQuery query(_db());
    if (!query.prepare(QStringLiteral("DELETE FROM Tiles WHERE tileID IN (%1)").arg(placeholderList(ids.size())))) {
        return false;
    }
    for (const quint64 id : ids) {
        query.addBindValue(id);
    }
    return query.exec();
}

// Runs one statement per kDeleteChunk ids and stops at the first failure. Chunks already deleted
// stay deleted unless the caller wraps the call in a transaction, as both callers here do.
bool OBKTileCacheDatabase::_deleteTilesInChunks(const QList<quint64> &ids)
{
    for (qsizetype start = 0; start < ids.size(); start += kDeleteChunk) {
        if (!deleteTilesByIds(ids.mid(start, kDeleteChunk))) {
            return false;
        }
    }
    return true;
}

// Gives tile count and bytes for the whole cache, then for the tiles that only the default set
// links to. A failed query leaves its pair of fields at their starting values.
CacheTotals OBKTileCacheDatabase::computeTotals()
{
    CacheTotals totals;
    if (!_checkConnected()) {
        return totals;
    }
    QSqlQuery query(_db());
    // COUNT(size) skips rows without a size. SUM over no rows is null, which Qt converts to 0, so
    // an empty cache needs no special case.
    if (query.exec(QStringLiteral("SELECT COUNT(size), SUM(size) FROM Tiles")) && query.next()) {
        totals.totaltiles = query.value(0).toUInt();
        totals.totalsize = query.value(1).toULongLong();
    }
    const quint64 defaultId = defaultTileSetId();
    if (query.prepare(QStringLiteral("SELECT COUNT(size), SUM(size) FROM Tiles WHERE tileID IN (%1)").arg(kUniqueTileSelection))) {
        query.addBindValue(defaultId);
        if (query.exec() && query.next()) {
            totals.defaulttiles = query.value(0).toUInt();
            totals.defaultsize = query.value(1).toULongLong();
        }
    }
    return totals;
}

// Removes stored tiles whose bytes equal the bundled "no tile" image. A flag in the settings makes
// this a one-time job, and it is set only after a search that found nothing or a committed delete,
// so a failure is tried again on a later call.
void OBKTileCacheDatabase::deleteBingNoTileTiles()
{
    if (!_checkConnected()) {
        return;
    }
    QSettings settings;
    if (settings.value(kBingDoneKey, false).toBool()) {
        return;
    }
    QFile file(QStringLiteral(":/res/BingNoTileBytes.dat"));
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(OBKTileCacheDatabaseLog) << "Failed to Open File" << file.fileName() << ":" << file.errorString();
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();

    QList<quint64> ids;
    {
        QSqlQuery query(_db());
        query.setForwardOnly(true);
        // The length test spares most of the work: SQLite knows a blob's length without loading
        // it, so only images of the same size need comparing byte by byte.
        if (!query.prepare(QStringLiteral("SELECT tileID, hash FROM Tiles WHERE LENGTH(tile) = ? AND tile = ?"))) {
            qCWarning(OBKTileCacheDatabaseLog) << "Failed to prepare Bing no-tile query";
            return;
        }
        query.addBindValue(bytes.size());
        query.addBindValue(bytes);
        if (!query.exec()) {
            qCWarning(OBKTileCacheDatabaseLog) << "query failed";
            return;
        }
        while (query.next()) {
            ids.append(query.value(0).toULongLong());
            qCDebug(OBKTileCacheDatabaseLog) << "HASH:" << query.value(1).toString();
        }
    }
    if (ids.isEmpty()) {
        settings.setValue(kBingDoneKey, true);
        return;
    }
    // The search query has gone out of scope, so no cursor is open on Tiles when its rows are
    // deleted. All chunks share this transaction.
    TransactionGuard guard(_db());
    if (!guard.started() || !_deleteTilesInChunks(ids)) {
        return;
    }
    if (guard.commit()) {
        settings.setValue(kBingDoneKey, true);
    }
}

// Empties the cache without removing the file. The drops are one transaction, so a failure among
// them keeps the old tables together, and the fresh schema with its default set is built after the
// commit.
bool OBKTileCacheDatabase::resetDatabase()
{
    if (!_checkConnected()) {
        return false;
    }
    _defaultSetId = kNoSet;
    // A statement still open on Tiles would lock the table and make its drop fail.
    _getTileQuery.reset();
    QSqlDatabase db = _db();
    {
        TransactionGuard guard(db, "resetDatabase");
        if (!guard.started()) {
            return false;
        }
        QSqlQuery query(db);
        for (const char *drop : kTileCacheDrops) {
            if (!query.exec(QString::fromLatin1(drop))) {
                qCWarning(OBKTileCacheDatabaseLog) << "Failed to drop tables:" << query.lastError().text();
                return false;
            }
        }
        if (!guard.commit()) {
            qCWarning(OBKTileCacheDatabaseLog) << "Failed to commit table drops in resetDatabase";
            return false;
        }
    }
    _valid = createTables(db, true);
    return _valid;
}

// Writes the set's row, then walks each tile of the area, one zoom level at a time, and either
// links it or queues it. All of it is one transaction: an error halfway leaves neither a set nor
// stray download rows. numTiles is stored as the caller's estimate and is not compared with the
// tiles walked. Names are unique, so a name in use makes the insert fail and returns nothing.
std::optional<quint64> OBKTileCacheDatabase::createTileSet(const QString &name, const QString &typeStr,
                                                           double topleftLat, double topleftLon, double bottomRightLat,
                                                           double bottomRightLon, int minZoom, int maxZoom,
                                                           const QString &type, quint32 numTiles)
{
    if (!_checkConnected()) {
        return std::nullopt;
    }
    QSqlDatabase db = _db();
    TransactionGuard guard(db, "createTileSet");
    if (!guard.started()) {
        return std::nullopt;
    }
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("INSERT INTO TileSets(name, typeStr, topleftLat, topleftLon, bottomRightLat, "
                                      "bottomRightLon, minZoom, maxZoom, type, numTiles, date) VALUES(?, ?, ?, ?, ?, ?, "
                                      "?, ?, ?, ?, ?)"))) {
        qCWarning(OBKTileCacheDatabaseLog) << "Map Cache SQL error (prepare createTileSet):" << query.lastError().text();
        return std::nullopt;
    }
    const int mapId = OBKMapUrlEngine::mapIdForType(type);
    for (const QVariant &value : {QVariant(name), QVariant(typeStr), QVariant(topleftLat), QVariant(topleftLon),
                                  QVariant(bottomRightLat), QVariant(bottomRightLon), QVariant(minZoom),
                                  QVariant(maxZoom), QVariant(mapId), QVariant(numTiles), QVariant(tileCacheNow())}) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        qCWarning(OBKTileCacheDatabaseLog) << "Map Cache SQL error (add tileSet into TileSets):" << query.lastError().text();
        return std::nullopt;
    }
    // Read straight after the insert, because the links and download rows added next would change
    // the last inserted id.
    const quint64 setID = query.lastInsertId().toULongLong();
    query.finish();

    const SharedMapProvider provider = OBKMapUrlEngine::providerForType(type);
    const int hashMapId = OBKMapUrlEngine::tileHashMapId(type);
    for (int z = minZoom; z <= maxZoom; ++z) {
        OBKTileSet range;
        if (provider) {
            range = provider->tileSetForArea(std::clamp(z, 1, 23), topleftLon, topleftLat, bottomRightLon, bottomRightLat);
        }
        // Begun anew for each zoom level, because fileTileSetBatch() takes one zoom for the whole
        // batch.
        QList<TileSetBatchEntry> batch;
        batch.reserve(kTileSetBatchSize);
        // Both ends are included: x from 10 to 12 and y from 4 to 5 give 3 x 2 = 6 tiles.
        for (int x = range.tileX0; x <= range.tileX1; ++x) {
            for (int y = range.tileY0; y <= range.tileY1; ++y) {
                batch.append({x, y, OBKMapUrlEngine::tileHash(hashMapId, x, y, z)});
                if (batch.size() == kTileSetBatchSize) {
                    if (!fileTileSetBatch(db, setID, mapId, z, batch)) {
                        return std::nullopt;
                    }
                    batch.clear();
                }
            }
        }
        // Files what the last full batch left over. A level of 1200 tiles makes two batches of 500
        // in the loop and one of 200 here.
        if (!batch.isEmpty() && !fileTileSetBatch(db, setID, mapId, z, batch)) {
            return std::nullopt;
        }
    }
    if (!guard.commit()) {
        qCWarning(OBKTileCacheDatabaseLog) << "Failed to commit createTileSet transaction";
        return std::nullopt;
    }
    return setID;
}

QList<TileSetRecord> OBKTileCacheDatabase::getTileSets()
{
    if (!_checkConnected()) {
        return {};
    }
    return _readTileSets(kCache);
}

// Works out the figures shown for a set: what is saved, what the finished set would take, and what
// is its own. The default set has no planned size, so its figures are the totals of the whole
// cache. For other sets numTiles is the planned count, and sizes still unknown are estimated from
// an average.
TileSetTotals OBKTileCacheDatabase::computeSetTotals(quint64 setID, bool isDefault, quint32 numTiles,
                                                     const QString &type)
{
    TileSetTotals totals;
    if (isDefault) {
        const CacheTotals cache = computeTotals();
        totals.savedTileCount = cache.totaltiles;
        totals.savedTileSize = cache.totalsize;
        totals.totalTilesSize = cache.totalsize;
        totals.uniqueTileCount = cache.defaulttiles;
        totals.uniqueTileSize = cache.defaultsize;
        return totals;
    }
    if (!_checkConnected()) {
        return totals;
    }
    QSqlQuery query(_db());
    if (!query.prepare(QStringLiteral("SELECT COUNT(size), SUM(size) FROM Tiles A INNER JOIN SetTiles B ON A.tileID = "
                                      "B.tileID WHERE B.setID = ?"))) {
        return totals;
    }
    query.addBindValue(setID);
    if (!query.exec() || !query.next()) {
        return totals;
    }
    totals.savedTileCount = query.value(0).toUInt();
    totals.savedTileSize = query.value(1).toULongLong();
    query.finish();

    // The average starts as this constant, gives way to the provider's own figure when the type is
    // known, and is 4096 when that figure is 0.
    quint64 average = 13652;
    if (const SharedMapProvider provider = OBKMapUrlEngine::providerForType(type)) {
        average = provider->averageSize() ? provider->averageSize() : 4096;
    }
    if (totals.savedTileCount < numTiles) {
        // With more than ten saved tiles, their real average beats the provider's. For 100 planned
        // tiles with 20 saved in 200000 bytes, the average is 10000 and the expected total
        // 1000000. The finished case below needs no estimate and takes the saved size.
        if (totals.savedTileCount > 10 && totals.savedTileSize != 0) {
            average = totals.savedTileSize / totals.savedTileCount;
        }
        totals.totalTilesSize = quint64(numTiles) * average;
    } else {
        totals.totalTilesSize = totals.savedTileSize;
    }
    if (query.prepare(QStringLiteral("SELECT COUNT(size), SUM(size) FROM Tiles WHERE tileID IN (%1)").arg(kUniqueTileSelection))) {
        query.addBindValue(setID);
        if (query.exec() && query.next()) {
            totals.uniqueTileCount = query.value(0).toUInt();
            totals.uniqueTileSize = query.value(1).toULongLong();
        }
    } else {
        qCWarning(OBKTileCacheDatabaseLog) << "Failed to prepare unique tiles query:" << query.lastError().text();
    }
    // With no tile of its own yet, a set reports the tiles still to come instead. In the example
    // of 100 planned and 20 saved that is 80 tiles, or 800000 bytes.
    if (totals.uniqueTileCount == 0) {
        totals.uniqueTileCount = numTiles > totals.savedTileCount ? numTiles - totals.savedTileCount : 0;
        totals.uniqueTileSize = quint64(totals.uniqueTileCount) * average;
    }
    return totals;
}

// Set names are unique in the table, so a name another set has makes the update fail and returns
// false. An id that matches no row changes nothing and still returns true.
bool OBKTileCacheDatabase::renameTileSet(quint64 setID, const QString &newName)
{
    if (!_checkConnected()) {
        return false;
    }
    QSqlQuery query(_db());
    if (!query.prepare(QStringLiteral("UPDATE TileSets SET name = ? WHERE setID = ?"))) {
        return false;
    }
    query.addBindValue(newName);
    query.addBindValue(setID);
    return query.exec();
}

// Deletes the set with its queued downloads and the tiles no other set uses; shared tiles lose
// only this link. One transaction covers all the steps, so an early return keeps the set whole.
bool OBKTileCacheDatabase::deleteTileSet(quint64 setID)
{
    if (!_checkConnected()) {
        return false;
    }
    QSqlDatabase db = _db();
    TransactionGuard guard(db, "deleteTileSet");
    if (!guard.started()) {
        return false;
    }
    QSqlQuery query(db);
    if (!execBound(query, QStringLiteral("DELETE FROM TilesDownload WHERE setID = ?"), {setID},
                   "Failed to prepare download delete:", nullptr)) {
        return false;
    }
    // Collected before the links are deleted. The selection counts rows in SetTiles, so after that
    // delete it would find nothing and the images would remain.
    QList<quint64> unique;
    query.setForwardOnly(true);
    if (execBound(query, QStringLiteral("SELECT tileID FROM SetTiles WHERE tileID IN (%1)").arg(kUniqueTileSelection),
                  {setID}, nullptr, nullptr)) {
        while (query.next()) {
            unique.append(query.value(0).toULongLong());
        }
    }
    query.finish();
    if (!execBound(query, QStringLiteral("DELETE FROM SetTiles WHERE setID = ?"), {setID},
                   "Failed to prepare SetTiles delete:", nullptr)) {
        return false;
    }
    // In chunks: one statement for a whole large set passes SQLite's limit on
    // bound values and would leave its tiles behind, linked to no set.
    if (!_deleteTilesInChunks(unique)) {
        qCWarning(OBKTileCacheDatabaseLog) << "Failed to delete unique tiles:" << db.lastError().text();
        return false;
    }
    if (!execBound(query, QStringLiteral("DELETE FROM TileSets WHERE setID = ?"), {setID},
                   "Failed to prepare TileSets delete:", nullptr)) {
        return false;
    }
    const bool committed = guard.commit();
    // The cached id is forgotten only once the delete is committed; until then the default set
    // still exists.
    if (committed && setID == _defaultSetId) {
        _defaultSetId = kNoSet;
    }
    return committed;
}

// Claims work for a downloader: takes up to count pending tiles of a set and marks them as
// downloading in the same transaction, so the next call returns others. A failed update or commit
// returns an empty list, so those tiles are not handed out while their rows still say pending. The
// set field of the returned tiles is not filled in.
QList<OBKTile> OBKTileCacheDatabase::getTileDownloadList(quint64 setID, int count)
{
    QList<OBKTile> tiles;
    if (!_checkConnected()) {
        return tiles;
    }
    QSqlDatabase db = _db();
    TransactionGuard guard(db, "getTileDownloadList");
    if (!guard.started()) {
        return tiles;
    }
    QSqlQuery query(db);
    if (!execBound(query, QStringLiteral("SELECT hash, type, x, y, z FROM TilesDownload WHERE setID = ? AND state = ? LIMIT ?"),
                   {setID, int(OBKTile::StatePending), count}, "Failed to prepare tile download list query:",
                   nullptr)) {
        return tiles;
    }
    while (query.next()) {
        OBKTile tile;
        tile.hash = query.value(0).toString();
        tile.type = query.value(1).toInt();
        tile.x = query.value(2).toInt();
        tile.y = query.value(3).toInt();
        tile.z = query.value(4).toInt();
        tiles.append(tile);
    }
    // Closes the select before the rows it was reading are updated through the same query object.
    query.finish();
    if (!tiles.isEmpty()
        && query.prepare(QStringLiteral("UPDATE TilesDownload SET state = ? WHERE setID = ? AND hash IN (%1)")
                             .arg(placeholderList(tiles.size())))) {
        query.addBindValue(int(OBKTile::StateDownloading));
        query.addBindValue(setID);
        for (const OBKTile &tile : tiles) {
            query.addBindValue(tile.hash);
        }
        if (!query.exec()) {
            qCWarning(OBKTileCacheDatabaseLog) << "Map Cache SQL error (batch set TilesDownload state):" << query.lastError().text();
            return {};
        }
    }
    if (!guard.commit()) {
        qCWarning(OBKTileCacheDatabaseLog) << "Failed to commit getTileDownloadList transaction";
        return {};
    }
    return tiles;
}

// A finished tile's row is deleted instead of marked, so the table holds only what a set still
// lacks. Other states are written into the row.
bool OBKTileCacheDatabase::updateTileDownloadState(quint64 setID, int state, const QString &hash)
{
    if (!_checkConnected()) {
        return false;
    }
    QSqlQuery query(_db());
    if (state == OBKTile::StateComplete) {
        return execBound(query, QStringLiteral("DELETE FROM TilesDownload WHERE setID = ? AND hash = ?"), {setID, hash}, nullptr,
                         "Error:");
    }
    return execBound(query, QStringLiteral("UPDATE TilesDownload SET state = ? WHERE setID = ? AND hash = ?"),
                     {state, setID, hash}, nullptr, "Error:");
}

// Puts all remaining rows of a set into one state. Setting them to pending makes failed and
// interrupted tiles available to getTileDownloadList() again.
bool OBKTileCacheDatabase::updateAllTileDownloadStates(quint64 setID, int state)
{
    if (!_checkConnected()) {
        return false;
    }
    QSqlQuery query(_db());
    return execBound(query, QStringLiteral("UPDATE TilesDownload SET state = ? WHERE setID = ?"), {state, setID}, nullptr,
                     "Error:");
}

// Frees about the requested number of bytes by deleting the oldest tiles that only the default set
// holds; tiles of other sets are spared. It works in rounds of at most kDeleteChunk tiles. To free
// 100 bytes from tiles of 60, 30 and 40, the remainder goes 40, 10, 0, and all three are deleted.
bool OBKTileCacheDatabase::pruneCache(quint64 amount)
{
    if (!_checkConnected()) {
        return false;
    }
    QSqlDatabase db = _db();
    while (amount > 0) {
        QList<quint64> ids;
        {
            QSqlQuery query(db);
            query.setForwardOnly(true);
            if (!query.prepare(QStringLiteral("SELECT tileID, size, hash FROM Tiles WHERE tileID IN (%1) ORDER BY date ASC "
                                              "LIMIT ?")
                                   .arg(kUniqueTileSelection))) {
                qCWarning(OBKTileCacheDatabaseLog) << "Failed to prepare prune query:" << query.lastError().text();
                return false;
            }
            query.addBindValue(defaultTileSetId());
            query.addBindValue(kDeleteChunk);
            if (!query.exec()) {
                return false;
            }
            while (amount > 0 && query.next()) {
                ids.append(query.value(0).toULongLong());
                qCDebug(OBKTileCacheDatabaseLog) << "HASH:" << query.value(2).toString();
                const quint64 size = query.value(1).toULongLong();
                // The amount is unsigned, so taking a larger size from it would wrap round to a
                // huge number and empty the cache.
                amount = size >= amount ? 0 : amount - size;
            }
        }
        // No candidates are left. That counts as success even when less than the requested amount
        // was freed, and it also ends the loop.
        if (ids.isEmpty()) {
            return true;
        }
        // Each round commits on its own, so a failure later keeps the space won by earlier rounds.
        TransactionGuard guard(db);
        if (!guard.started() || !deleteTilesByIds(ids) || !guard.commit()) {
            return false;
        }
    }
    return true;
}

namespace {

const QString kWorkerStopped = QStringLiteral("Import or export stopped");
// The share of a merge's progress its check takes.
constexpr int kMergeCheckPercent = 20;

// A second connection for one import or export, removed when it goes out of scope.
class ScopedSqlConnection
{
public:
    // The running number keeps connection names apart when several are opened with one prefix. An
    // empty path adds no connection: the name stays empty, opened() is false and close() has
    // nothing to do. Opening for writing creates the file if it does not exist, which exports rely
    // on.
    ScopedSqlConnection(const QString &path, bool readOnly, const QString &prefix)
    {
        static std::atomic<quint32> counter{0};
        if (path.isEmpty()) {
            return;
        }
        _name = QStringLiteral("%1_%2").arg(prefix).arg(counter++);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _name);
        db.setDatabaseName(path);
        if (readOnly) {
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        }
        _opened = db.open();
        if (_opened) {
            QSqlQuery query(db);
            // A file from elsewhere must not run functions from its schema.
            (void)query.exec(QStringLiteral("PRAGMA trusted_schema=OFF"));
            (void)query.exec(QStringLiteral("PRAGMA foreign_keys=ON"));
        }
    }
    ~ScopedSqlConnection() { close(); }
    ScopedSqlConnection(const ScopedSqlConnection &) = delete;
    ScopedSqlConnection &operator=(const ScopedSqlConnection &) = delete;

    // Clearing the name makes a second call harmless, such as the one from the destructor. The
    // inner block drops the handle before Qt removes the connection.
    void close()
    {
        if (_name.isEmpty()) {
            return;
        }
        {
            QSqlDatabase db = QSqlDatabase::database(_name, false);
            if (db.isOpen()) {
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(_name);
        _name.clear();
    }
    bool opened() const { return _opened; }
    QSqlDatabase db() const { return QSqlDatabase::database(_name, false); }

private:
    QString _name;
    bool _opened = false;
};

// Calls back only when the whole percentage changes, so many small steps don't flood the receiver.
// 37 of 200 is 18.5 and reported as 18. The result is capped at 100 in case more rows turn up than
// were counted.
void reportPercent(quint64 processed, quint64 total, int &lastPercent, const ProgressCallback &progress)
{
    if (total == 0 || !progress) {
        return;
    }
    const int percent = std::min(100, static_cast<int>(double(processed) / double(total) * 100.0));
    if (percent != lastPercent) {
        lastPercent = percent;
        progress(percent);
    }
}

void report(const ProgressCallback &progress, int percent)
{
    if (progress) {
        progress(percent);
    }
}

// Attaches a file to the cache's connection for one import or export and detaches it when it goes
// out of scope: the copy then runs inside SQLite, with no row passing through Qt.
class AttachedDatabase
{
public:
    // SQLite can't attach inside a transaction, so this object has to exist before the first guard
    // begins. The path is percent-encoded, so a question mark in a file name isn't taken for the
    // start of the options. Mode rw does not create a missing file, which is why an export builds
    // its file first.
    AttachedDatabase(QSqlDatabase db, const QString &path, bool readOnly)
        : _db(std::move(db))
    {
        // As a URI so an import is opened read-only; the path is bound, never part of the statement.
        const QString uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded)
            + (readOnly ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=rw"));
        QSqlQuery query(_db);
        if (query.prepare(QStringLiteral("ATTACH DATABASE ? AS %1").arg(kAttached))) {
            query.addBindValue(uri);
            _attached = query.exec();
        }
        if (!_attached) {
            qCWarning(OBKTileCacheDatabaseLog) << "Failed to attach database:" << query.lastError().text();
        }
    }
    // Detaching fails while a transaction is open, so the guards must have ended before this
    // object does. Their narrower scope inside the loops sees to that.
    ~AttachedDatabase()
    {
        QSqlQuery query(_db);
        if (_attached && !query.exec(QStringLiteral("DETACH DATABASE %1").arg(kAttached))) {
            qCWarning(OBKTileCacheDatabaseLog) << "Failed to detach database:" << query.lastError().text();
        }
    }
    AttachedDatabase(const AttachedDatabase &) = delete;
    AttachedDatabase &operator=(const AttachedDatabase &) = delete;

    bool attached() const { return _attached; }

private:
    QSqlDatabase _db;
    bool _attached = false;
};

// Progress over all the links an import or export copies.
struct CopyProgress
{
    ProgressCallback callback;
    quint64 total = 0;
    quint64 processed = 0;
    // Starts outside the valid range, so a first report of 0 percent still counts as a change.
    int lastPercent = -1;

    void advance(quint64 rows)
    {
        processed += rows;
        reportPercent(processed, total, lastPercent, callback);
    }
    // Tiles above it are not copied; none when negative.
    qint64 maxTileBytes = -1;
};

// rows counts the links looked at and added counts the links written. The gap between them is
// tiles that were left out or linked already, and ok tells whether the copy reached its end.
struct SetCopy
{
    bool ok = false;
    quint64 rows = 0;
    quint64 added = 0;
};

// Copies the tiles of set `fromSetID` in schema `from` into schema `to` and links them to `toSetID`;
// a tile the target holds already (same hash) is linked, not copied again. The caller holds the
// transaction; a stop leaves the copy unfinished (not ok).
SetCopy copySetTiles(QSqlDatabase db, const QString &from, quint64 fromSetID, const QString &to, quint64 toSetID,
                     CopyProgress &progress, const std::function<bool()> &stopping)
{
    SetCopy copy;
    // The links' row ids are read up front, because row ids can have gaps. Cutting this list gives
    // steps of even size, whatever range of ids they span.
    QList<qint64> rowids;
    {
        QSqlQuery select(db);
        select.setForwardOnly(true);
        if (!select.prepare(QStringLiteral("SELECT rowid FROM %1.SetTiles WHERE setID = ? ORDER BY rowid").arg(from))) {
            return copy;
        }
        select.addBindValue(fromSetID);
        if (!select.exec()) {
            return copy;
        }
        while (select.next()) {
            rowids.append(select.value(0).toLongLong());
        }
    }
    const QString source = QStringLiteral("FROM %1.SetTiles S JOIN %1.Tiles T ON T.tileID = S.tileID").arg(from);
    // What the import check left out: an image too big, or a map id or date that is no number
    // (never read: its kind is in the row's header).
    const QString sizeCap = progress.maxTileBytes < 0
        ? QString()
        : QStringLiteral(" AND COALESCE(LENGTH(T.tile), 0) <= %1 AND typeof(T.type) IN ('integer', 'real', 'null') "
                         "AND typeof(T.date) IN ('integer', 'real', 'null')")
              .arg(progress.maxTileBytes);
    const QString range = QStringLiteral("WHERE S.setID = ? AND S.rowid BETWEEN ? AND ?");
    QSqlQuery tiles(db);
    QSqlQuery links(db);
    // A tile the target holds already is skipped before its image is read.
    if (!tiles.prepare(QStringLiteral("INSERT OR IGNORE INTO %1.Tiles(hash, format, tile, size, type, date) SELECT "
                                      "T.hash, T.format, T.tile, COALESCE(LENGTH(CAST(T.tile AS BLOB)), 0), T.type, "
                                      "T.date %2 %3%4 AND NOT EXISTS (SELECT 1 FROM %1.Tiles N WHERE N.hash = T.hash)")
                           .arg(to, source, range, sizeCap))
        || !links.prepare(QStringLiteral("INSERT OR IGNORE INTO %1.SetTiles(tileID, setID) SELECT N.tileID, ? %2 JOIN "
                                         "%1.Tiles N ON N.hash = T.hash %3")
                              .arg(to, source, range))) {
        qCWarning(OBKTileCacheDatabaseLog) << "Failed to prepare tile copy:" << tiles.lastError().text()
                                           << links.lastError().text();
        return copy;
    }
    // About one percent of this set's real rows per statement: progress and stops are seen between them.
    const qsizetype chunk = std::clamp<qsizetype>(rowids.size() / 100, 1, 10000);
    for (qsizetype first = 0; first < rowids.size(); first += chunk) {
        if (stopping()) {
            return copy;
        }
        // Each step covers the ids from its first to its last entry. With a step of 2, ids 4, 9,
        // 10 and 30 become the ranges 4 to 9 and 10 to 30.
        const qsizetype last = std::min(first + chunk, rowids.size()) - 1;
        // Tiles go before links. The link statement finds the target's tile by its hash, since
        // tile ids differ between the files, so the tile has to be there already.
        for (QSqlQuery *query : {&tiles, &links}) {
            int column = 0;
            // The link statement has one more question mark in front, for the set in the target.
            // The other three bindings then follow in the same order for both statements.
            if (query == &links) {
                query->bindValue(column++, toSetID);
            }
            query->bindValue(column++, fromSetID);
            query->bindValue(column++, rowids.at(first));
            query->bindValue(column, rowids.at(last));
            if (!query->exec()) {
                qCWarning(OBKTileCacheDatabaseLog) << "Map Cache SQL error (copy tiles):" << query->lastError().text();
                return copy;
            }
        }
        // Qt returns -1 when the number of rows is unknown. Unclamped, that would become a huge
        // unsigned count.
        copy.added += quint64(std::max(0, links.numRowsAffected()));
        const quint64 rows = quint64(last - first + 1);
        copy.rows += rows;
        // Progress follows the links looked at, not those written, so it still reaches the end
        // when most tiles are skipped.
        progress.advance(rows);
    }
    copy.ok = true;
    return copy;
}

// Adds a tile set row (a copy of `set` under `name`) to the given schema; its id, or nothing.
std::optional<quint64> insertTileSet(QSqlDatabase db, const QString &schema, const TileSetRecord &set,
                                     const QString &name, bool defaultSet, quint64 date)
{
    // Bounds, zooms, type and tile count come from the record, while name, default flag and date
    // are the caller's choice. A merge gives a new name and date and clears the flag; an export
    // passes the originals on.
    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral("INSERT INTO %1.TileSets(name, typeStr, topleftLat, topleftLon, bottomRightLat, "
                                       "bottomRightLon, minZoom, maxZoom, type, numTiles, defaultSet, date) VALUES(?, ?, "
                                       "?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                            .arg(schema))) {
        return std::nullopt;
    }
    for (const QVariant &value : {QVariant(name), QVariant(set.typeStr), QVariant(set.topleftLat),
                                  QVariant(set.topleftLon), QVariant(set.bottomRightLat), QVariant(set.bottomRightLon),
                                  QVariant(set.minZoom), QVariant(set.maxZoom), QVariant(set.type),
                                  QVariant(set.numTiles), QVariant(defaultSet ? 1 : 0), QVariant(date)}) {
        insert.addBindValue(value);
    }
    if (!insert.exec()) {
        return std::nullopt;
    }
    return insert.lastInsertId().toULongLong();
}

} // namespace

// Compares canonical paths, so a link or a relative path to the cache is recognised too. A file
// that does not exist has no canonical path and counts as different, which is the normal case for
// a new export.
bool OBKTileCacheDatabase::_samePathAsCache(const QString &path) const
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(_databasePath).canonicalFilePath();
}

// Copies in steps of 1 MiB so that a stop is noticed soon, even in a very large file. Progress
// runs from 0 to lastPercent: 5 of 10 MiB with a limit of 30 reports 15. On false a partial target
// may remain, and the caller removes it.
bool OBKTileCacheDatabase::_stageCopy(const QString &from, const QString &to, const ProgressCallback &progress,
                                      int lastPercent)
{
    QFile source(from);
    QFile target(to);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    target.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // At least 1, so an empty source can't cause a division by zero.
    const qint64 total = std::max<qint64>(source.size(), 1);
    qint64 done = 0;
    int lastReported = -1;
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    for (;;) {
        if (_stopping()) {
            return false;
        }
        const qint64 read = source.read(buffer.data(), buffer.size());
        if (read < 0) {
            return false;
        }
        if (read == 0) {
            break;
        }
        if (target.write(buffer.constData(), read) != read) {
            return false;
        }
        done += read;
        const int percent = int(std::min(1.0, double(done) / double(total)) * lastPercent);
        if (percent != lastReported) {
            lastReported = percent;
            report(progress, percent);
        }
    }
    // Writes are buffered, so a full disk may show up only here.
    return target.flush();
}

// Replaces the whole cache with another database file. The copy takes progress to 30 percent, the
// check to 90, and the swap finishes it. Until the swap, a failure costs nothing but the staged
// copy; after it begins, the old cache waits in a backup file that restore() can bring back. On
// success the cache is connected again.
DatabaseResult OBKTileCacheDatabase::importSetsReplace(const QString &path, const ProgressCallback &progress)
{
    DatabaseResult result;
    if (_samePathAsCache(path)) {
        result.errorString = QStringLiteral("Import path must differ from the active database");
        return result;
    }
    // The file is copied beside the cache and checked there: what is checked is what comes in,
    // and the cache stays as it is until the checked copy takes its place.
    const QString staged = _databasePath + QStringLiteral(".import");
    const auto removeStaged = [&staged] {
        for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
            QFile::remove(staged + QLatin1String(suffix));
        }
    };
    // Clears what an interrupted import may have left, so old side files can't be applied to the
    // new copy. The guard on the next line repeats this on every way out.
    removeStaged();
    const auto cleanup = qScopeGuard(removeStaged);
    if (!_stageCopy(path, staged, progress, 30)) {
        result.errorString = _stopping() ? kWorkerStopped : QStringLiteral("Failed to copy import database");
        return result;
    }
    OBKTileSetImportCheck check(staged, OBKTileSetImportCheck::Use::Replace, _importLimits);
    if (!check.run(progress, 30, 90, [this] { return _stopping(); })) {
        result.errorString = check.stopped() ? kWorkerStopped : QStringLiteral("Import refused: the file %1").arg(check.problem());
        return result;
    }
    {
        // Adds missing tables, indexes and the default set while the file is still only a staged
        // copy. The block closes this connection before the file is renamed.
        ScopedSqlConnection complete(staged, false, QStringLiteral("QGeoTileImportComplete"));
        if (!complete.opened() || !createTables(complete.db(), true)) {
            result.errorString = QStringLiteral("Failed to initialize tile cache database after import");
            return result;
        }
    }
    // The last point where a stop is honoured. From here the swap runs to its end or is undone.
    if (_stopping()) {
        result.errorString = kWorkerStopped;
        return result;
    }

    _defaultSetId = kNoSet;
    // The connection must be closed before its file is moved. Everything read from the old file,
    // including the default set's id, is void from now on.
    disconnectDB();
    const QString backup = _databasePath + QStringLiteral(".bak");
    QFile::remove(backup);
    const bool hadCache = QFile::exists(_databasePath);
    // Moving the old cache aside comes before anything takes its name. If it can't be moved, the
    // cache is opened again unchanged and the import ends.
    if (hadCache && !QFile::rename(_databasePath, backup)) {
        (void)(init() && connectDB());
        result.errorString = QStringLiteral("Failed to copy import database");
        return result;
    }
    // The WAL side files belong to the old file; left behind they would be replayed into the new one.
    for (const char *suffix : {"-wal", "-shm"}) {
        QFile::remove(_databasePath + QLatin1String(suffix));
    }
    // Puts the old cache back and connects to it again. Without an old cache, init() builds an
    // empty one, so the object is usable in either case.
    const auto restore = [&] {
        disconnectDB();
        QFile::remove(_databasePath);
        if (hadCache) {
            QFile::rename(backup, _databasePath);
        }
        _defaultSetId = kNoSet;
        (void)(init() && connectDB());
    };
    if (!QFile::rename(staged, _databasePath)) {
        restore();
        result.errorString = QStringLiteral("Failed to copy import database");
        return result;
    }
    // init() brings the schema up to date and then closes its connection, so the connect below is
    // still needed.
    if (!init() || !_valid) {
        restore();
        result.errorString = QStringLiteral("Failed to initialize tile cache database after import");
        return result;
    }
    if (!connectDB() || !_valid) {
        restore();
        result.errorString = QStringLiteral("Failed to connect to tile cache database after import");
        return result;
    }
    // Deleted only now that the new file has been opened; until here it is the way back.
    QFile::remove(backup);
    report(progress, 100);
    result.success = true;
    return result;
}

// Returns the name unchanged when it is free, or else adds a four-digit number, taking the lowest
// one unused. With "Park" and "Park 0001" in the cache, "Park" becomes "Park 0002". The result is
// not reserved, so insert it before another set can take it.
QString OBKTileCacheDatabase::uniqueTileSetName(const QString &name)
{
    if (!isConnected()) {
        return name;
    }
    QSqlQuery query(_db());
    if (!query.prepare(QStringLiteral("SELECT setID FROM TileSets WHERE name = ?"))) {
        return name;
    }
    query.addBindValue(name);
    if (!query.exec() || !query.next()) {
        return name;
    }
    query.finish();
    QSet<QString> inUse{name};
    // Fetches the numbered names in one query instead of asking about each candidate. It may
    // return more than needed, which does no harm because the exact comparison happens in the set.
    if (query.prepare(QStringLiteral("SELECT name FROM TileSets WHERE name LIKE ? || ' %' ESCAPE '\\'"))) {
        QString pattern = name;
        // The backslash has to be escaped first, or the ones added for % and _ would be doubled.
        // Unescaped, "A_1" would also match names like "AB1".
        pattern.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
        pattern.replace(QStringLiteral("%"), QStringLiteral("\\%"));
        pattern.replace(QStringLiteral("_"), QStringLiteral("\\_"));
        query.addBindValue(pattern);
        if (query.exec()) {
            while (query.next()) {
                inUse.insert(query.value(0).toString());
            }
        }
    }
    for (int n = 1; n <= 9999; ++n) {
        const QString candidate = QStringLiteral("%1 %2").arg(name).arg(n, 4, 10, QLatin1Char('0'));
        if (!inUse.contains(candidate)) {
            return candidate;
        }
    }
    // All 9999 numbers are taken, so part of a random id makes the name differ.
    return QStringLiteral("%1 %2").arg(name, QUuid::createUuid().toString(QUuid::WithoutBraces).left(8));
}

// Reads set rows from the cache or from an attached file, chosen by schema name. The default set
// comes first, then the others by name; a failed query gives an empty list.
QList<TileSetRecord> OBKTileCacheDatabase::_readTileSets(const QString &schema)
{
    QList<TileSetRecord> records;
    QSqlQuery query(_db());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT setID, name, typeStr, topleftLat, topleftLon, bottomRightLat, bottomRightLon, "
                                   "minZoom, maxZoom, type, numTiles, defaultSet, date FROM %1.TileSets ORDER BY "
                                   "defaultSet DESC, name ASC")
                        .arg(schema))) {
        return records;
    }
    while (query.next()) {
        TileSetRecord record;
        record.setID = query.value(0).toULongLong();
        record.name = query.value(1).toString();
        record.typeStr = query.value(2).toString();
        record.topleftLat = query.value(3).toDouble();
        record.topleftLon = query.value(4).toDouble();
        record.bottomRightLat = query.value(5).toDouble();
        record.bottomRightLon = query.value(6).toDouble();
        record.minZoom = query.value(7).toInt();
        record.maxZoom = query.value(8).toInt();
        record.type = query.value(9).toInt();
        record.numTiles = query.value(10).toUInt();
        record.defaultSet = query.value(11).toInt() != 0;
        record.date = query.value(12).toULongLong();
        records.append(record);
    }
    return records;
}

// Adds the sets of another file to the cache and keeps what is there. The file is checked, then
// attached read-only, and its sets are copied one by one, each in its own transaction. A stop or a
// failed start or insert ends the merge, but sets committed before that stay. A set whose tiles
// fail to copy is logged and passed over. If no link was added at all, the merge reports failure.
DatabaseResult OBKTileCacheDatabase::importSetsMerge(const QString &path, const ProgressCallback &progress)
{
    DatabaseResult result;
    if (_samePathAsCache(path)) {
        result.errorString = QStringLiteral("Import path must differ from the active database");
        return result;
    }
    if (!_checkConnected()) {
        result.errorString = QStringLiteral("Database not connected");
        return result;
    }
    // Declared before the journal and the attached file, so it is undone last, when the copying is
    // over.
    const UnmappedWhileCopying unmapped(_db());
    OBKTileSetImportCheck check(path, OBKTileSetImportCheck::Use::Merge, _importLimits);
    if (!check.run(progress, 0, kMergeCheckPercent, [this] { return _stopping(); })) {
        result.errorString = check.stopped() ? kWorkerStopped : QStringLiteral("Import refused: the file %1").arg(check.problem());
        return result;
    }
    bool addedAny = false;
    {
        const RollbackJournalWhileMerging journal(_db());
        AttachedDatabase import(_db(), path, true);
        if (!import.attached()) {
            result.errorString = QStringLiteral("Error opening import database");
            return result;
        }
        // Progress and batches follow the links the check counted, not what the file declares.
        int lastCopyPercent = kMergeCheckPercent;
        // Fits the copy's 0 to 100 into what the check left: 50 percent copied gives 20 + 50 * 80
        // / 100 = 60 overall. The small range repeats some values, and those are not reported
        // again.
        CopyProgress copied{[&progress, &lastCopyPercent](int percent) {
            const int overall = kMergeCheckPercent + percent * (100 - kMergeCheckPercent) / 100;
            if (overall != lastCopyPercent) {
                lastCopyPercent = overall;
                report(progress, overall);
            }
        }};
        copied.total = quint64(check.linkCount());
        copied.maxTileBytes = check.limits().maxTileBytes;
        // With no usable links there is nothing to copy, so the sets aren't read and the merge
        // ends with the "No unique tiles" message below.
        QList<TileSetRecord> sets = copied.total > 0 ? _readTileSets(kAttached) : QList<TileSetRecord>();
        if (copied.total > 0 && sets.isEmpty()) {
            result.errorString = QStringLiteral("No tile set in database");
        }
        // Takes out the sets the check refused, logging the reason for each. The others are still
        // imported.
        sets.removeIf([&check](const TileSetRecord &set) {
            const auto refused = check.refusedSets().constFind(qint64(set.setID));
            if (refused == check.refusedSets().constEnd()) {
                return false;
            }
            qCWarning(OBKTileCacheDatabaseLog) << "Import set left out:" << set.name << *refused;
            return true;
        });
        if (check.refusedTiles() > 0) {
            qCWarning(OBKTileCacheDatabaseLog) << "Import tiles left out:" << check.refusedTiles();
        }
        for (const TileSetRecord &set : sets) {
            if (!result.errorString.isEmpty()) {
                break;
            }
            if (_stopping()) {
                result.errorString = kWorkerStopped;
                break;
            }
            QString name = set.name;
            // A default set gets no second row: its tiles join the cache's own default set. Other
            // sets get a fresh row below, and target then points to it.
            quint64 target = defaultTileSetId();
            TransactionGuard guard(_db());
            if (!guard.started()) {
                result.errorString = QStringLiteral("Failed to start transaction for import set");
                break;
            }
            if (!set.defaultSet) {
                // Chosen inside the transaction and inserted at once, so the name is still free
                // when it is used.
                name = uniqueTileSetName(name);
                const std::optional<quint64> added = insertTileSet(_db(), kCache, set, name, false, tileCacheNow());
                if (!added) {
                    result.errorString = QStringLiteral("Error adding imported tile set to database");
                    break;
                }
                target = *added;
            }
            const SetCopy copy = copySetTiles(_db(), kAttached, set.setID, kCache, target, copied, [this] { return _stopping(); });
            // Tested before copy.ok, because a stop also leaves the copy unfinished and would
            // otherwise be logged as a failed set.
            if (_stopping()) {
                result.errorString = kWorkerStopped;
                break;
            }
            if (!copy.ok) {
                qCWarning(OBKTileCacheDatabaseLog) << "Failed to copy the tiles of imported set:" << name;
                // Leaves the loop body without a commit, so the set's row is given up along with
                // its tiles, and the next set gets its turn.
                continue;
            }
            // The imported numTiles may promise tiles that were not in the file, so it is replaced
            // with the links that now exist. This recounts the cache's default set as well when
            // tiles joined it.
            if (copy.added > 0) {
                addedAny = true;
                QSqlQuery count(_db());
                // Rows, not a column: a column stored after the image would make SQLite walk every image's pages.
                if (count.prepare(QStringLiteral("UPDATE TileSets SET numTiles = (SELECT COUNT(*) FROM Tiles A INNER JOIN "
                                                 "SetTiles B ON A.tileID = B.tileID WHERE B.setID = ?) WHERE setID = ?"))) {
                    count.addBindValue(target);
                    count.addBindValue(target);
                    (void)count.exec();
                }
            }
            if (!guard.commit()) {
                qCWarning(OBKTileCacheDatabaseLog) << "Failed to commit import transaction for set:" << name;
                continue;
            }
            // The new set received no link, for example because all its tiles were over the size
            // limit. Its row is already committed, so it takes a separate delete to remove the
            // empty set.
            if (copy.added == 0 && !set.defaultSet) {
                qCDebug(OBKTileCacheDatabaseLog) << "No unique tiles in" << name << "Removing it.";
                deleteTileSet(target);
            }
        }
    }
    // An earlier error message is kept, since it says more about the cause.
    if (!addedAny && result.errorString.isEmpty()) {
        result.errorString = QStringLiteral("No unique tiles in imported database");
    }
    result.success = result.errorString.isEmpty();
    if (result.success) {
        report(progress, 100);
    }
    return result;
}

// Writes the chosen sets into a new database file with the cache's own schema. The file is created
// through its own connection, closed, and then attached to the cache so that SQLite copies
// directly. Each set is one transaction, so a stop keeps the sets finished before it in the file.
// Tiles that can't be copied are logged and don't fail the export.
DatabaseResult OBKTileCacheDatabase::exportSets(const QList<TileSetRecord> &sets, const QString &path,
                                                const ProgressCallback &progress)
{
    DatabaseResult result;
    if (!_checkConnected()) {
        result.errorString = QStringLiteral("Database not connected");
        return result;
    }
    const UnmappedWhileCopying unmapped(_db());
    if (_samePathAsCache(path)) {
        result.errorString = QStringLiteral("Export path must differ from the active database");
        return result;
    }
    // An existing file at this path is replaced, not added to. The check for the active cache
    // above has to come first, or this would delete the cache itself.
    QFile::remove(path);
    {
        // Creates the file and its tables, then closes at the end of the block, so the file isn't
        // held by two connections when it is attached. No default set is made, because it would
        // clash with an exported one of the same name.
        ScopedSqlConnection exportDb(path, false, QStringLiteral("QGeoTileExportSession"));
        if (!exportDb.opened()) {
            qCCritical(OBKTileCacheDatabaseLog) << "Map Cache SQL error (create export database):"
                                                << exportDb.db().lastError().text();
            result.errorString = QStringLiteral("Error opening export database");
            return result;
        }
        if (!createTables(exportDb.db(), false)) {
            result.errorString = QStringLiteral("Error creating export database");
            return result;
        }
    }
    AttachedDatabase exportDb(_db(), path, false);
    if (!exportDb.attached()) {
        result.errorString = QStringLiteral("Error opening export database");
        return result;
    }
    QSqlDatabase db = _db();
    // The size limit stays at -1, so tiles of any size are exported.
    CopyProgress copied{progress};
    for (const TileSetRecord &set : sets) {
        QSqlQuery count(db);
        quint64 tiles = 0;
        if (count.prepare(QStringLiteral("SELECT COUNT(*) FROM Tiles T INNER JOIN SetTiles S ON T.tileID = S.tileID WHERE "
                                         "S.setID = ?"))) {
            count.addBindValue(set.setID);
            if (count.exec() && count.next()) {
                tiles = count.value(0).toULongLong();
            }
        }
        // Counts the tiles really stored, since a set may be only partly downloaded. A set with
        // none, or whose count fails, enters with its planned number.
        copied.total += tiles ? tiles : set.numTiles;
    }
    copied.total = std::max<quint64>(copied.total, 1);
    for (const TileSetRecord &set : sets) {
        TransactionGuard guard(db, "export set");
        if (!guard.started()) {
            result.errorString = QStringLiteral("Failed to start export transaction");
            break;
        }
        // Name, default flag and date are carried over unchanged. The flag lets a later merge
        // recognise the default set and put its tiles into the receiving cache's own.
        const std::optional<quint64> exportedSetID = insertTileSet(db, kAttached, set, set.name, set.defaultSet, set.date);
        if (!exportedSetID) {
            result.errorString = QStringLiteral("Error adding tile set to exported database");
            break;
        }
        const SetCopy copy = copySetTiles(db, kCache, set.setID, kAttached, *exportedSetID, copied, [this] { return _stopping(); });
        // The break leaves this set uncommitted, while the sets before it are already complete in
        // the file.
        if (_stopping()) {
            result.errorString = kWorkerStopped;
            break;
        }
        if (!copy.ok || copy.added < copy.rows) {
            qCWarning(OBKTileCacheDatabaseLog) << "Skipped" << copy.rows - copy.added << "tiles during export of" << set.name;
        }
        if (!guard.commit()) {
            qCWarning(OBKTileCacheDatabaseLog) << "Failed to commit export transaction for" << set.name;
        }
    }
    result.success = result.errorString.isEmpty();
    return result;
}
