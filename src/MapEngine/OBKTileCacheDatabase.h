#pragma once

#include "OBKCacheTile.h"
#include "OBKTile.h"
#include "OBKTileSetImportCheck.h"
#include "TileSetRecord.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

class QSqlDatabase;
class QSqlQuery;

// Result of an import or export: the error text is empty exactly on success.
struct DatabaseResult
{
    bool success = false;
    QString errorString;
};

using ProgressCallback = std::function<void(int percentage)>;

// The tile cache file: schema, connection and every statement run against it.
// Only the cache worker thread uses an object of this class.
class OBKTileCacheDatabase
{
public:
    static constexpr quint64 kNoSet = std::numeric_limits<quint64>::max();
    static constexpr int kSchemaVersion = 1;
    static constexpr int kDeleteChunk = 128;

    explicit OBKTileCacheDatabase(const QString &databasePath);
    virtual ~OBKTileCacheDatabase();

    bool init();
    bool connectDB();
    void disconnectDB();
    bool isConnected() const { return _connected && _valid; }
    bool isValid() const { return _valid; }
    bool failed() const { return _failed; }
    const QString &connectionName() const { return _connectionName; }
    const QString &databasePath() const { return _databasePath; }

    bool saveTile(const QString &hash, const QString &format, const QByteArray &image, const QString &type,
                  quint64 setID);
    std::optional<OBKCacheTile> getTile(const QString &hash);
    quint64 defaultTileSetId();
    CacheTotals computeTotals();
    void deleteBingNoTileTiles();
    bool resetDatabase();

    std::optional<quint64> createTileSet(const QString &name, const QString &typeStr, double topleftLat,
                                         double topleftLon, double bottomRightLat, double bottomRightLon, int minZoom,
                                         int maxZoom, const QString &type, quint32 numTiles);
    QList<TileSetRecord> getTileSets();
    TileSetTotals computeSetTotals(quint64 setID, bool isDefault, quint32 numTiles, const QString &type);
    bool renameTileSet(quint64 setID, const QString &newName);
    bool deleteTileSet(quint64 setID);
    QList<OBKTile> getTileDownloadList(quint64 setID, int count);
    bool updateTileDownloadState(quint64 setID, int state, const QString &hash);
    bool updateAllTileDownloadStates(quint64 setID, int state);
    bool pruneCache(quint64 amount);

    DatabaseResult importSetsReplace(const QString &path, const ProgressCallback &progress);
    DatabaseResult importSetsMerge(const QString &path, const ProgressCallback &progress);
    DatabaseResult exportSets(const QList<TileSetRecord> &sets, const QString &path, const ProgressCallback &progress);
    QString uniqueTileSetName(const QString &name);

    // A set flag makes a long import or export give up between rows, rolled back.
    void setStopFlag(const std::atomic_bool *stop) { _stop = stop; }

    // Tiles of an imported file above this size are refused; tests and benchmarks lower it.
    void setMaxImportTileBytes(qint64 bytes) { _importLimits.maxTileBytes = bytes; }

    static QString placeholderList(int count);
    static bool createTables(QSqlDatabase db, bool createDefault);
    static void setupConnection(QSqlDatabase db);

protected:
    // One statement for the given ids; callers hold the transaction and keep
    // each call within SQLite's limit on bound values.
    virtual bool deleteTilesByIds(const QList<quint64> &ids);

private:
    bool checkSchemaVersion();
    bool _checkConnected() const;
    bool _deleteTilesInChunks(const QList<quint64> &ids);
    void _dropTables();
    QSqlDatabase _db() const;
    bool _stopping() const { return _stop && _stop->load(); }
    bool _samePathAsCache(const QString &path) const;
    // Copies an import file in pieces, reporting 0 to `lastPercent`; false when it failed or was stopped.
    bool _stageCopy(const QString &from, const QString &to, const ProgressCallback &progress, int lastPercent);
    // The tile sets of the cache ("main") or of an attached file.
    QList<TileSetRecord> _readTileSets(const QString &schema);

    const QString _databasePath;
    const QString _connectionName;
    quint64 _defaultSetId = kNoSet;
    bool _connected = false;
    bool _valid = false;
    bool _failed = false;
    const std::atomic_bool *_stop = nullptr;
    // The map asks for tiles far more often than anything else: its statement is prepared once per connection.
    std::unique_ptr<QSqlQuery> _getTileQuery;
    OBKTileSetImportCheck::Limits _importLimits;
};
