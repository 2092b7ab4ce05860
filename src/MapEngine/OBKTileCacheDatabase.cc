#include "OBKTileCacheDatabase.h"

#include "MapProvider.h"
#include "OBKMapUrlEngine.h"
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
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <algorithm>
#include <atomic>

OBK_LOGGING_CATEGORY(OBKTileCacheDatabaseLog, "QtLocationPlugin.OBKTileCacheDatabase")

namespace {

std::atomic<quint64> s_connectionCounter{0};

const QString kDefaultTileSetName = QStringLiteral("Default Tile Set");
const QString kBingDoneKey = QStringLiteral("_deleteBingNoTileTilesDone");
const QString kUniqueTileSelection = QStringLiteral("SELECT A.tileID FROM SetTiles A JOIN SetTiles B ON A.tileID = B.tileID "
                                            "WHERE B.setID = ? GROUP BY A.tileID HAVING COUNT(A.tileID) = 1");
constexpr int kTileSetBatchSize = 500;

const char *const kTileCacheDrops[] = {
    "DROP TABLE IF EXISTS TilesDownload",
    "DROP TABLE IF EXISTS SetTiles",
    "DROP TABLE IF EXISTS Tiles",
    "DROP TABLE IF EXISTS TileSets",
};

qint64 tileCacheNow()
{
    return QDateTime::currentSecsSinceEpoch();
}

struct TileSetBatchEntry
{
    int x;
    int y;
    QString hash;
};

bool fileTileSetBatch(QSqlDatabase db, quint64 setID, int mapId, int z, const QList<TileSetBatchEntry> &batch)
{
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

} // namespace

OBKTileCacheDatabase::OBKTileCacheDatabase(const QString &databasePath)
    : _databasePath(databasePath)
    , _connectionName(QStringLiteral("OBKTileCache_%1").arg(s_connectionCounter++))
{
}

OBKTileCacheDatabase::~OBKTileCacheDatabase()
{
    disconnectDB();
}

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

void OBKTileCacheDatabase::setupConnection(QSqlDatabase db)
{
    QSqlQuery query(db);
    (void)query.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    (void)query.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    (void)query.exec(QStringLiteral("PRAGMA foreign_keys=ON"));
}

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
        QFile::remove(_databasePath);
        return false;
    }
    disconnectDB();
    return !_failed;
}

bool OBKTileCacheDatabase::connectDB()
{
    disconnectDB();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _connectionName);
        db.setDatabaseName(_databasePath);
        _valid = db.open();
        if (_valid) {
            setupConnection(db);
            _connected = true;
            return true;
        }
        qCCritical(OBKTileCacheDatabaseLog) << "Map Cache SQL error (open db):" << db.lastError().text();
    }
    QSqlDatabase::removeDatabase(_connectionName);
    return false;
}

void OBKTileCacheDatabase::disconnectDB()
{
    _getTileQuery.reset();
    if (!_connected) {
        return;
    }
    _connected = false;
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
    _defaultSetId = kNoSet;
    QSqlQuery query(_db());
    for (const char *drop : kTileCacheDrops) {
        (void)query.exec(QString::fromLatin1(drop));
    }
}

bool OBKTileCacheDatabase::checkSchemaVersion()
{
    QSqlQuery query(_db());
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        qCWarning(OBKTileCacheDatabaseLog) << "Failed to read schema version";
        return false;
    }
    const int version = query.value(0).toInt();
    query.finish();
    if (version == kSchemaVersion) {
        return true;
    }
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

bool OBKTileCacheDatabase::createTables(QSqlDatabase db, bool createDefault)
{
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

bool OBKTileCacheDatabase::saveTile(const QString &hash, const QString &format, const QByteArray &image,
                                    const QString &type, quint64 setID)
{
    if (!_checkConnected()) {
        return false;
    }
    QSqlDatabase db = _db();
    TransactionGuard guard(db);
    if (!guard.started()) {
        qCWarning(OBKTileCacheDatabaseLog) << "Failed to start transaction for saveTile";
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
    query.addBindValue(OBKMapUrlEngine::mapIdForType(type));
    query.addBindValue(tileCacheNow());
    if (!query.exec()) {
        qCWarning(OBKTileCacheDatabaseLog) << "Map Cache SQL error (saveTile INSERT):" << query.lastError().text();
        return false;
    }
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
    if (!guard.commit()) {
        qCWarning(OBKTileCacheDatabaseLog) << "Failed to commit saveTile transaction";
        return false;
    }
    qCDebug(OBKTileCacheDatabaseLog) << "HASH:" << hash;
    return true;
}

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
        _getTileQuery = std::move(query);
    }
    QSqlQuery &query = *_getTileQuery;
    query.bindValue(0, hash);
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

bool OBKTileCacheDatabase::_deleteTilesInChunks(const QList<quint64> &ids)
{
    for (qsizetype start = 0; start < ids.size(); start += kDeleteChunk) {
        if (!deleteTilesByIds(ids.mid(start, kDeleteChunk))) {
            return false;
        }
    }
    return true;
}

CacheTotals OBKTileCacheDatabase::computeTotals()
{
    CacheTotals totals;
    if (!_checkConnected()) {
        return totals;
    }
    QSqlQuery query(_db());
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
    TransactionGuard guard(_db());
    if (!guard.started() || !_deleteTilesInChunks(ids)) {
        return;
    }
    if (guard.commit()) {
        settings.setValue(kBingDoneKey, true);
    }
}

bool OBKTileCacheDatabase::resetDatabase()
{
    if (!_checkConnected()) {
        return false;
    }
    _defaultSetId = kNoSet;
    _getTileQuery.reset();
    QSqlDatabase db = _db();
    {
        TransactionGuard guard(db);
        if (!guard.started()) {
            qCWarning(OBKTileCacheDatabaseLog) << "Failed to start transaction for resetDatabase";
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

std::optional<quint64> OBKTileCacheDatabase::createTileSet(const QString &name, const QString &typeStr,
                                                           double topleftLat, double topleftLon, double bottomRightLat,
                                                           double bottomRightLon, int minZoom, int maxZoom,
                                                           const QString &type, quint32 numTiles)
{
    if (!_checkConnected()) {
        return std::nullopt;
    }
    QSqlDatabase db = _db();
    TransactionGuard guard(db);
    if (!guard.started()) {
        qCWarning(OBKTileCacheDatabaseLog) << "Failed to start transaction for createTileSet";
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
    const quint64 setID = query.lastInsertId().toULongLong();
    query.finish();

    const SharedMapProvider provider = OBKMapUrlEngine::providerForType(type);
    const int hashMapId = OBKMapUrlEngine::tileHashMapId(type);
    for (int z = minZoom; z <= maxZoom; ++z) {
        OBKTileSet range;
        if (provider) {
            range = provider->tileSetForArea(std::clamp(z, 1, 23), topleftLon, topleftLat, bottomRightLon, bottomRightLat);
        }
        QList<TileSetBatchEntry> batch;
        batch.reserve(kTileSetBatchSize);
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
    QList<TileSetRecord> records;
    if (!_checkConnected()) {
        return records;
    }
    QSqlQuery query(_db());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT setID, name, typeStr, topleftLat, topleftLon, bottomRightLat, bottomRightLon, "
                                   "minZoom, maxZoom, type, numTiles, defaultSet, date FROM TileSets ORDER BY "
                                   "defaultSet DESC, name ASC"))) {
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

    quint64 average = 13652;
    if (const SharedMapProvider provider = OBKMapUrlEngine::providerForType(type)) {
        average = provider->averageSize() ? provider->averageSize() : 4096;
    }
    if (totals.savedTileCount < numTiles) {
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
    if (totals.uniqueTileCount == 0) {
        totals.uniqueTileCount = numTiles > totals.savedTileCount ? numTiles - totals.savedTileCount : 0;
        totals.uniqueTileSize = quint64(totals.uniqueTileCount) * average;
    }
    return totals;
}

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

bool OBKTileCacheDatabase::deleteTileSet(quint64 setID)
{
    if (!_checkConnected()) {
        return false;
    }
    QSqlDatabase db = _db();
    TransactionGuard guard(db);
    if (!guard.started()) {
        qCWarning(OBKTileCacheDatabaseLog) << "Failed to start transaction for deleteTileSet";
        return false;
    }
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("DELETE FROM TilesDownload WHERE setID = ?"))) {
        qCWarning(OBKTileCacheDatabaseLog) << "Failed to prepare download delete:" << query.lastError().text();
        return false;
    }
    query.addBindValue(setID);
    if (!query.exec()) {
        return false;
    }
    QList<quint64> unique;
    {
        QSqlQuery select(db);
        select.setForwardOnly(true);
        if (select.prepare(QStringLiteral("SELECT tileID FROM SetTiles WHERE tileID IN (%1)").arg(kUniqueTileSelection))) {
            select.addBindValue(setID);
            if (select.exec()) {
                while (select.next()) {
                    unique.append(select.value(0).toULongLong());
                }
            }
        }
    }
    if (!query.prepare(QStringLiteral("DELETE FROM SetTiles WHERE setID = ?"))) {
        qCWarning(OBKTileCacheDatabaseLog) << "Failed to prepare SetTiles delete:" << query.lastError().text();
        return false;
    }
    query.addBindValue(setID);
    if (!query.exec()) {
        return false;
    }
    // In chunks: one statement for a whole large set passes SQLite's limit on
    // bound values and would leave its tiles behind, linked to no set.
    if (!_deleteTilesInChunks(unique)) {
        qCWarning(OBKTileCacheDatabaseLog) << "Failed to delete unique tiles:" << db.lastError().text();
        return false;
    }
    if (!query.prepare(QStringLiteral("DELETE FROM TileSets WHERE setID = ?"))) {
        qCWarning(OBKTileCacheDatabaseLog) << "Failed to prepare TileSets delete:" << query.lastError().text();
        return false;
    }
    query.addBindValue(setID);
    if (!query.exec()) {
        return false;
    }
    const bool committed = guard.commit();
    if (committed && setID == _defaultSetId) {
        _defaultSetId = kNoSet;
    }
    return committed;
}

QList<OBKTile> OBKTileCacheDatabase::getTileDownloadList(quint64 setID, int count)
{
    QList<OBKTile> tiles;
    if (!_checkConnected()) {
        return tiles;
    }
    QSqlDatabase db = _db();
    TransactionGuard guard(db);
    if (!guard.started()) {
        qCWarning(OBKTileCacheDatabaseLog) << "Failed to start transaction for getTileDownloadList";
        return tiles;
    }
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("SELECT hash, type, x, y, z FROM TilesDownload WHERE setID = ? AND state = ? LIMIT ?"))) {
        qCWarning(OBKTileCacheDatabaseLog) << "Failed to prepare tile download list query:" << query.lastError().text();
        return tiles;
    }
    query.addBindValue(setID);
    query.addBindValue(int(OBKTile::StatePending));
    query.addBindValue(count);
    if (!query.exec()) {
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

bool OBKTileCacheDatabase::updateTileDownloadState(quint64 setID, int state, const QString &hash)
{
    if (!_checkConnected()) {
        return false;
    }
    QSqlQuery query(_db());
    if (state == OBKTile::StateComplete) {
        if (!query.prepare(QStringLiteral("DELETE FROM TilesDownload WHERE setID = ? AND hash = ?"))) {
            return false;
        }
    } else {
        if (!query.prepare(QStringLiteral("UPDATE TilesDownload SET state = ? WHERE setID = ? AND hash = ?"))) {
            return false;
        }
        query.addBindValue(state);
    }
    query.addBindValue(setID);
    query.addBindValue(hash);
    if (!query.exec()) {
        qCWarning(OBKTileCacheDatabaseLog) << "Error:" << query.lastError().text();
        return false;
    }
    return true;
}

bool OBKTileCacheDatabase::updateAllTileDownloadStates(quint64 setID, int state)
{
    if (!_checkConnected()) {
        return false;
    }
    QSqlQuery query(_db());
    if (!query.prepare(QStringLiteral("UPDATE TilesDownload SET state = ? WHERE setID = ?"))) {
        return false;
    }
    query.addBindValue(state);
    query.addBindValue(setID);
    if (!query.exec()) {
        qCWarning(OBKTileCacheDatabaseLog) << "Error:" << query.lastError().text();
        return false;
    }
    return true;
}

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
                amount = size >= amount ? 0 : amount - size;
            }
        }
        if (ids.isEmpty()) {
            return true;
        }
        TransactionGuard guard(db);
        if (!guard.started() || !deleteTilesByIds(ids) || !guard.commit()) {
            return false;
        }
    }
    return true;
}

namespace {

const QString kWorkerStopped = QStringLiteral("Import or export stopped");

// A second connection for one import or export, removed when it goes out of scope.
class ScopedSqlConnection
{
public:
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
            if (!readOnly) {
                OBKTileCacheDatabase::setupConnection(db);
            } else {
                (void)query.exec(QStringLiteral("PRAGMA foreign_keys=ON"));
            }
        }
    }
    ~ScopedSqlConnection() { close(); }
    ScopedSqlConnection(const ScopedSqlConnection &) = delete;
    ScopedSqlConnection &operator=(const ScopedSqlConnection &) = delete;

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

} // namespace

QString OBKTileCacheDatabase::checkImportFile(const QString &path)
{
    ScopedSqlConnection import(path, true, QStringLiteral("QGeoTileImportCheck"));
    if (!import.opened()) {
        return QStringLiteral("cannot be opened");
    }
    QSqlQuery query(import.db());
    if (!query.exec(QStringLiteral("PRAGMA quick_check")) || !query.next()
        || query.value(0).toString() != QLatin1String("ok")) {
        return QStringLiteral("failed its integrity check");
    }
    query.finish();
    static const QStringList tables = {QStringLiteral("Tiles"), QStringLiteral("TileSets"), QStringLiteral("SetTiles"),
                                       QStringLiteral("TilesDownload")};
    if (!query.exec(QStringLiteral("SELECT type, name, tbl_name FROM sqlite_master"))) {
        return QStringLiteral("has no readable schema");
    }
    int tablesSeen = 0;
    while (query.next()) {
        const QString type = query.value(0).toString();
        const QString name = query.value(1).toString();
        const QString table = query.value(2).toString();
        if (type == QLatin1String("table") && tables.contains(name)) {
            ++tablesSeen;
        } else if (type != QLatin1String("index") || !tables.contains(table)) {
            return QStringLiteral("holds %1 %2").arg(type, name);
        }
    }
    if (tablesSeen != tables.size()) {
        return QStringLiteral("lacks the tile tables");
    }
    return {};
}

bool OBKTileCacheDatabase::_samePathAsCache(const QString &path) const
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(_databasePath).canonicalFilePath();
}

DatabaseResult OBKTileCacheDatabase::importSetsReplace(const QString &path, const ProgressCallback &progress)
{
    DatabaseResult result;
    if (_samePathAsCache(path)) {
        result.errorString = QStringLiteral("Import path must differ from the active database");
        return result;
    }
    // Refuse a bad file before the cache is touched: swapping it in first would
    // lose every set when it then fails to open.
    if (const QString problem = checkImportFile(path); !problem.isEmpty()) {
        qCWarning(OBKTileCacheDatabaseLog) << "Import database refused:" << problem;
        result.errorString = QStringLiteral("Failed to initialize tile cache database after import");
        return result;
    }
    _defaultSetId = kNoSet;
    disconnectDB();

    const QString backup = _databasePath + QStringLiteral(".bak");
    QFile::remove(backup);
    const bool movedAside = QFile::rename(_databasePath, backup);
    if (!movedAside) {
        QFile::remove(_databasePath);
    }
    // The WAL side files belong to the old file; left behind they would be replayed into the new one.
    for (const char *suffix : {"-wal", "-shm"}) {
        QFile::remove(_databasePath + QLatin1String(suffix));
    }
    auto restore = [&] {
        if (movedAside) {
            QFile::remove(_databasePath);
            QFile::rename(backup, _databasePath);
        }
    };
    if (!QFile::copy(path, _databasePath)) {
        restore();
        _valid = false;
        _failed = true;
        result.errorString = QStringLiteral("Failed to copy import database");
        (void)(init() && connectDB());
        return result;
    }
    QFile(_databasePath).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    report(progress, 25);
    const bool initialised = init() && _valid;
    if (initialised) {
        report(progress, 50);
        connectDB();
        if (!_valid) {
            result.errorString = QStringLiteral("Failed to connect to tile cache database after import");
        }
    } else {
        result.errorString = QStringLiteral("Failed to initialize tile cache database after import");
    }
    if (!result.errorString.isEmpty()) {
        // The old cache comes back: a file that fails here must not cost the user every set.
        disconnectDB();
        restore();
        _defaultSetId = kNoSet;
        (void)(init() && connectDB());
    } else if (movedAside) {
        QFile::remove(backup);
    }
    report(progress, 100);
    result.success = result.errorString.isEmpty();
    return result;
}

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
    if (query.prepare(QStringLiteral("SELECT name FROM TileSets WHERE name LIKE ? || ' %' ESCAPE '\\'"))) {
        QString pattern = name;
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
    return QStringLiteral("%1 %2").arg(name, QUuid::createUuid().toString(QUuid::WithoutBraces).left(8));
}

quint64 OBKTileCacheDatabase::_copyTilesForSet(QSqlDatabase source, quint64 sourceSetID, quint64 targetSetID,
                                               quint64 &processed, quint64 total, int &lastPercent,
                                               const ProgressCallback &progress, quint64 &rowsRead)
{
    rowsRead = 0;
    quint64 added = 0;
    QSqlQuery select(source);
    select.setForwardOnly(true);
    if (!select.prepare(QStringLiteral("SELECT T.hash, T.format, T.tile, T.type, T.date FROM Tiles T INNER JOIN SetTiles S "
                                       "ON T.tileID = S.tileID WHERE S.setID = ?"))) {
        return 0;
    }
    select.addBindValue(sourceSetID);
    if (!select.exec()) {
        return 0;
    }
    QSqlDatabase db = _db();
    QSqlQuery insert(db);
    QSqlQuery lookup(db);
    QSqlQuery link(db);
    const bool prepared =
        insert.prepare(QStringLiteral("INSERT INTO Tiles(hash, format, tile, size, type, date) VALUES(?, ?, ?, ?, ?, ?)"))
        && lookup.prepare(QStringLiteral("SELECT tileID FROM Tiles WHERE hash = ?"))
        && link.prepare(QStringLiteral("INSERT OR IGNORE INTO SetTiles(tileID, setID) VALUES(?, ?)"));
    while (select.next()) {
        if (_stopping()) {
            break;
        }
        ++rowsRead;
        quint64 tileID = 0;
        if (prepared) {
            const QByteArray bytes = select.value(2).toByteArray();
            insert.bindValue(0, select.value(0));
            insert.bindValue(1, select.value(1));
            insert.bindValue(2, bytes);
            insert.bindValue(3, bytes.size());
            insert.bindValue(4, select.value(3));
            insert.bindValue(5, select.value(4));
            if (insert.exec()) {
                tileID = insert.lastInsertId().toULongLong();
            } else {
                lookup.bindValue(0, select.value(0));
                if (lookup.exec() && lookup.next()) {
                    tileID = lookup.value(0).toULongLong();
                }
                lookup.finish();
            }
        }
        if (tileID != 0) {
            link.bindValue(0, tileID);
            link.bindValue(1, targetSetID);
            if (link.exec() && link.numRowsAffected() > 0) {
                ++added;
            }
        }
        ++processed;
        reportPercent(processed, total, lastPercent, progress);
    }
    return added;
}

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
    if (const QString problem = checkImportFile(path); !problem.isEmpty()) {
        qCWarning(OBKTileCacheDatabaseLog) << "Import database refused:" << problem;
        result.errorString = QStringLiteral("Error opening import database");
        return result;
    }
    ScopedSqlConnection import(path, true, QStringLiteral("QGeoTileImportSession"));
    if (!import.opened()) {
        result.errorString = QStringLiteral("Error opening import database");
        return result;
    }
    bool addedAny = false;
    {
        QSqlQuery query(import.db());
        quint64 total = 0;
        if (query.exec(QStringLiteral("SELECT COUNT(tileID) FROM Tiles")) && query.next()) {
            total = query.value(0).toULongLong();
        }
        query.finish();
        if (total > 0) {
            if (!query.exec(QStringLiteral("SELECT * FROM TileSets ORDER BY defaultSet DESC, name ASC"))) {
                result.errorString = QStringLiteral("No tile set in database");
            }
            quint64 processed = 0;
            int lastPercent = -1;
            while (result.errorString.isEmpty() && query.next()) {
                if (_stopping()) {
                    result.errorString = kWorkerStopped;
                    break;
                }
                const auto col = [&query](const char *name) { return query.value(QString::fromLatin1(name)); };
                const bool isDefault = col("defaultSet").toInt() != 0;
                QString name = col("name").toString();
                quint64 target = defaultTileSetId();
                TransactionGuard guard(_db());
                if (!guard.started()) {
                    result.errorString = QStringLiteral("Failed to start transaction for import set");
                    break;
                }
                if (!isDefault) {
                    name = uniqueTileSetName(name);
                    QSqlQuery insert(_db());
                    if (!insert.prepare(QStringLiteral(
                            "INSERT INTO TileSets(name, typeStr, topleftLat, topleftLon, bottomRightLat, bottomRightLon, "
                            "minZoom, maxZoom, type, numTiles, defaultSet, date) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"))) {
                        result.errorString = QStringLiteral("Error preparing tile set insert");
                        break;
                    }
                    insert.addBindValue(name);
                    for (const char *column : {"typeStr", "topleftLat", "topleftLon", "bottomRightLat", "bottomRightLon",
                                               "minZoom", "maxZoom", "type", "numTiles"}) {
                        insert.addBindValue(col(column));
                    }
                    insert.addBindValue(0);
                    insert.addBindValue(tileCacheNow());
                    if (!insert.exec()) {
                        result.errorString = QStringLiteral("Error adding imported tile set to database");
                        break;
                    }
                    target = insert.lastInsertId().toULongLong();
                }
                quint64 rowsRead = 0;
                const quint64 added = _copyTilesForSet(import.db(), col("setID").toULongLong(), target, processed, total,
                                                       lastPercent, progress, rowsRead);
                if (_stopping()) {
                    result.errorString = kWorkerStopped;
                    break;
                }
                if (added > 0) {
                    addedAny = true;
                    QSqlQuery count(_db());
                    if (count.prepare(QStringLiteral("SELECT COUNT(size) FROM Tiles A INNER JOIN SetTiles B ON A.tileID "
                                                     "= B.tileID WHERE B.setID = ?"))) {
                        count.addBindValue(target);
                        if (count.exec() && count.next()) {
                            const QVariant tiles = count.value(0);
                            count.finish();
                            if (count.prepare(QStringLiteral("UPDATE TileSets SET numTiles = ? WHERE setID = ?"))) {
                                count.addBindValue(tiles);
                                count.addBindValue(target);
                                (void)count.exec();
                            }
                        }
                    }
                }
                if (!guard.commit()) {
                    qCWarning(OBKTileCacheDatabaseLog) << "Failed to commit import transaction for set:" << name;
                    continue;
                }
                if (added < rowsRead) {
                    const quint64 difference = rowsRead - added;
                    total = difference >= total ? 0 : total - difference;
                }
                if (added == 0 && !isDefault) {
                    qCDebug(OBKTileCacheDatabaseLog) << "No unique tiles in" << name << "Removing it.";
                    deleteTileSet(target);
                }
            }
        }
    }
    import.close();
    if (!addedAny && result.errorString.isEmpty()) {
        result.errorString = QStringLiteral("No unique tiles in imported database");
    }
    result.success = result.errorString.isEmpty();
    return result;
}

DatabaseResult OBKTileCacheDatabase::exportSets(const QList<TileSetRecord> &sets, const QString &path,
                                                const ProgressCallback &progress)
{
    DatabaseResult result;
    if (!_checkConnected()) {
        result.errorString = QStringLiteral("Database not connected");
        return result;
    }
    if (_samePathAsCache(path)) {
        result.errorString = QStringLiteral("Export path must differ from the active database");
        return result;
    }
    QFile::remove(path);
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
    QSqlDatabase db = _db();
    quint64 total = 0;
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
        total += tiles ? tiles : set.numTiles;
    }
    if (total == 0) {
        total = 1;
    }
    quint64 processed = 0;
    int lastPercent = -1;
    for (const TileSetRecord &set : sets) {
        QSqlQuery select(db);
        select.setForwardOnly(true);
        if (!select.prepare(QStringLiteral("SELECT T.hash, T.format, T.tile, T.type, T.date FROM Tiles T INNER JOIN "
                                           "SetTiles S ON T.tileID = S.tileID WHERE S.setID = ?"))) {
            qCWarning(OBKTileCacheDatabaseLog) << "Failed to prepare tile query for export set" << set.name;
            continue;
        }
        select.addBindValue(set.setID);
        if (!select.exec()) {
            qCWarning(OBKTileCacheDatabaseLog) << "Failed to query tiles for export set" << set.name;
            continue;
        }
        TransactionGuard guard(exportDb.db());
        if (!guard.started()) {
            qCWarning(OBKTileCacheDatabaseLog) << "Failed to start transaction for export set" << set.name;
            result.errorString = QStringLiteral("Failed to start export transaction");
            break;
        }
        QSqlQuery insertSet(exportDb.db());
        if (!insertSet.prepare(QStringLiteral(
                "INSERT INTO TileSets(name, typeStr, topleftLat, topleftLon, bottomRightLat, bottomRightLon, minZoom, "
                "maxZoom, type, numTiles, defaultSet, date) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"))) {
            result.errorString = QStringLiteral("Error preparing tile set insert for export");
            break;
        }
        for (const QVariant &value : {QVariant(set.name), QVariant(set.typeStr), QVariant(set.topleftLat),
                                      QVariant(set.topleftLon), QVariant(set.bottomRightLat), QVariant(set.bottomRightLon),
                                      QVariant(set.minZoom), QVariant(set.maxZoom), QVariant(set.type),
                                      QVariant(set.numTiles), QVariant(set.defaultSet ? 1 : 0), QVariant(set.date)}) {
            insertSet.addBindValue(value);
        }
        if (!insertSet.exec()) {
            result.errorString = QStringLiteral("Error adding tile set to exported database");
            break;
        }
        const quint64 exportedSetID = insertSet.lastInsertId().toULongLong();
        QSqlQuery insert(exportDb.db());
        QSqlQuery lookup(exportDb.db());
        QSqlQuery link(exportDb.db());
        const bool prepared =
            insert.prepare(QStringLiteral("INSERT INTO Tiles(hash, format, tile, size, type, date) VALUES(?, ?, ?, ?, ?, ?)"))
            && lookup.prepare(QStringLiteral("SELECT tileID FROM Tiles WHERE hash = ?"))
            && link.prepare(QStringLiteral("INSERT OR IGNORE INTO SetTiles(tileID, setID) VALUES(?, ?)"));
        quint64 skipped = 0;
        while (select.next()) {
            if (_stopping()) {
                result.errorString = kWorkerStopped;
                break;
            }
            if (!prepared) {
                qCWarning(OBKTileCacheDatabaseLog) << "Failed to prepare tile INSERT for export:" << insert.lastError().text();
                ++skipped;
                continue;
            }
            const QByteArray bytes = select.value(2).toByteArray();
            insert.bindValue(0, select.value(0));
            insert.bindValue(1, select.value(1));
            insert.bindValue(2, bytes);
            insert.bindValue(3, bytes.size());
            insert.bindValue(4, select.value(3));
            insert.bindValue(5, select.value(4));
            quint64 tileID = 0;
            if (insert.exec()) {
                tileID = insert.lastInsertId().toULongLong();
            } else {
                lookup.bindValue(0, select.value(0));
                if (lookup.exec() && lookup.next()) {
                    tileID = lookup.value(0).toULongLong();
                }
                lookup.finish();
            }
            if (tileID == 0) {
                ++skipped;
            } else {
                link.bindValue(0, tileID);
                link.bindValue(1, exportedSetID);
                if (!link.exec()) {
                    qCWarning(OBKTileCacheDatabaseLog) << "Failed to link tile to set in export:" << link.lastError().text();
                }
            }
            ++processed;
            reportPercent(processed, total, lastPercent, progress);
        }
        if (!result.errorString.isEmpty()) {
            break;
        }
        if (skipped) {
            qCWarning(OBKTileCacheDatabaseLog) << "Skipped" << skipped << "tiles during export of" << set.name;
        }
        if (!guard.commit()) {
            qCWarning(OBKTileCacheDatabaseLog) << "Failed to commit export transaction for" << set.name;
        }
    }
    exportDb.close();
    result.success = result.errorString.isEmpty();
    return result;
}
