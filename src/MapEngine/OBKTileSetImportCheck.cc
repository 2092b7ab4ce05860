/*
 * Reads a tile database once from end to end, on a read-only connection of its own, before it is
 * merged into the cache or replaces it. The layout is checked first, then the tile sets, the
 * tiles, the links between them and, for a replace, the downloads. The order matters: the link
 * scan needs the counts and set ids gathered by the two scans before it, and the download scan
 * needs the set ids. A fault in the file as a whole ends the run for both uses, while a bad set or
 * tile ends only a replace and is noted and passed over in a merge.
 */
#include "OBKTileSetImportCheck.h"

#include "MapProvider.h"
#include "OBKMapUrlEngine.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QtEndian>
#include <QtCore/QVariant>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlDriver>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <optional>

OBK_LOGGING_CATEGORY(OBKTileSetImportCheckLog, "QtLocationPlugin.OBKTileSetImportCheck")

namespace {

// Compared for equality, so older and newer files are both refused.
// OBKTileCacheDatabase::kSchemaVersion is a separate constant: changing one does not change the
// other.
constexpr int kImportSchemaVersion = 1;
// Bounds the memory that the set ids take, and keeps the product of tiles and sets in _scanLinks
// far from overflowing.
constexpr qint64 kMostImportSets = 100000;
// Rows between two looks at the stop flag and the progress.
constexpr qint64 kImportRowsPerStep = 1024;

// A table the file must have and the columns it must have at least; further plain columns are
// accepted.
struct ImportTableLayout
{
    const char *name;
    QStringList columns;
};

// The table names go straight into SQL text, where a name cannot be bound. They come from this
// fixed list, so no text from the file ends up in a statement.
const QList<ImportTableLayout> &importTableLayouts()
{
    static const QList<ImportTableLayout> layouts = {
        {"Tiles", {"tileID", "hash", "format", "tile", "size", "type", "date"}},
        {"TileSets",
         {"setID", "name", "typeStr", "topleftLat", "topleftLon", "bottomRightLat", "bottomRightLon", "minZoom", "maxZoom",
          "type", "numTiles", "defaultSet", "date"}},
        {"SetTiles", {"setID", "tileID"}},
        {"TilesDownload", {"setID", "hash", "type", "x", "y", "z", "state"}},
    };
    return layouts;
}

// Only integers count: a text or real would be read as some other number.
std::optional<qint64> importInteger(const QVariant &value)
{
    if (value.typeId() != QMetaType::LongLong && value.typeId() != QMetaType::Int) {
        return std::nullopt;
    }
    return value.toLongLong();
}

// Values from the file are cut to 40 characters, so that a long one does not swell the problem
// text and the log.
QString importShown(const QVariant &value)
{
    return value.isNull() ? QStringLiteral("NULL") : value.toString().left(40);
}

// A value that was no integer arrives empty and counts as out of range.
bool importZoomInRange(const std::optional<qint64> &zoom)
{
    return zoom && *zoom >= 0 && *zoom <= MapProvider::kMaxZoom;
}

// A typeof() that holds a number, or nothing.
bool isNumberKind(const QVariant &kind)
{
    // NULL passes as a number here, so a tile without a map id or date is not refused for it.
    const QString text = kind.toString();
    return text == QLatin1String("integer") || text == QLatin1String("real") || text == QLatin1String("null");
}

// Makes SQLite refuse to read any value longer than `bytes` on this connection ("string or blob
// too big") instead of loading it; the size of a blob (length()) it still gives without reading it.
bool limitValueLength(const QSqlDatabase &db, int bytes)
{
    // The driver has a handle to give only while the connection is open, so this runs after
    // open(). The type name is compared because the cast below is valid for a sqlite3* alone.
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        return false;
    }
    sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData());
    if (!connection) {
        return false;
    }
    (void)sqlite3_limit(connection, SQLITE_LIMIT_LENGTH, bytes);
    // SQLite lowers a limit above its compiled maximum without an error. A negative value changes
    // nothing and returns the limit in force, so the comparison tells whether the bound was really
    // taken.
    return sqlite3_limit(connection, SQLITE_LIMIT_LENGTH, -1) == bytes;
}

} // namespace

OBKTileSetImportCheck::OBKTileSetImportCheck(const QString &path, Use use, Limits limits)
    : _path(path)
    , _use(use)
    , _limits(limits)
{
}

// Runs every scan on a fresh connection and returns true when the file may be used. Progress is
// spread from firstPercent to lastPercent; both callbacks may be empty. After a false return
// _problem holds the reason, also when the run was stopped.
bool OBKTileSetImportCheck::run(const std::function<void(int)> &progress, int firstPercent, int lastPercent,
                                const std::function<bool()> &stopping)
{
    static std::atomic<quint32> counter{0};
    _progress = progress;
    _stopping = stopping;
    _firstPercent = firstPercent;
    _lastPercent = lastPercent;
    // Connection names are shared by the whole process, so the counter keeps two checks from
    // taking over each other's connection.
    _connection = QStringLiteral("OBKTileSetImportCheck_%1").arg(counter++);
    bool ok = false;
    {
        // The database and query objects live in this inner block because removeDatabase() needs
        // them gone; otherwise Qt warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _connection);
        db.setDatabaseName(_path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!QFileInfo(_path).isFile() || !db.open()) {
            _problem = QStringLiteral("cannot be opened");
        } else if (!limitValueLength(db, _limits.maxValueBytes)) {
            _problem = QStringLiteral("cannot be read with a bound on its values");
            db.close();
        } else {
            QSqlQuery query(db);
            // A file from elsewhere must not run functions from its schema.
            (void)query.exec(QStringLiteral("PRAGMA trusted_schema=OFF"));
            // The chain ends at the first scan that fails. A merge leaves out the download scan,
            // so bad rows in that table do not stop it.
            ok = _checkLayout() && _scanTileSets() && _scanTiles() && _scanLinks()
                 && (_use == Use::Merge || _scanDownloads());
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(_connection);
    // A stop is the user's or the program's wish and no fault of the file, so it is not logged as
    // a refusal.
    if (!ok && !_stopped) {
        qCWarning(OBKTileSetImportCheckLog) << "Import database refused:" << _path << _problem;
    }
    // The row estimate can be too high, in which case the steps end short of the last percent;
    // this call closes the gap.
    if (ok && _progress) {
        _progress(_lastPercent);
    }
    return ok;
}

// For problems that concern one set, tile or link. False tells the caller to give up (replace),
// true to go on (merge); in a merge nothing is recorded here, so the caller has to note the
// refused set or tile itself.
bool OBKTileSetImportCheck::_refuse(const QString &problem)
{
    if (_use == Use::Replace) {
        _problem = problem;
        return false;
    }
    return true;
}

// Always returns false, so that a scan can end with "return _failed(query)". It applies to both
// uses, since the rows after the error stay unread.
bool OBKTileSetImportCheck::_failed(const QSqlQuery &query)
{
    // Every value but a tile's image is read here once, so a text of 200 MB in a name or a hash
    // stops the check before the merge copies it (or the cache, replaced, reads it).
    if (query.lastError().nativeErrorCode() == QString::number(SQLITE_TOOBIG)) {
        _problem = QStringLiteral("holds a value longer than %1 bytes").arg(_limits.maxValueBytes);
    } else {
        _problem = QStringLiteral("is damaged: %1").arg(query.lastError().text());
    }
    return false;
}

// Called once per row by each scan; the count runs on across all of them. False means stopped, and
// the scan must return at once.
bool OBKTileSetImportCheck::_step()
{
    ++_rowsDone;
    // With 1500 rows expected, the stop flag and progress are looked at on row 1024, on row 1500
    // and on each row after that.
    if (_rowsDone % kImportRowsPerStep != 0 && _rowsDone < _rowsExpected) {
        return true;
    }
    if (_stopping && _stopping()) {
        _stopped = true;
        _problem = QStringLiteral("was not checked to the end: stopped");
        return false;
    }
    if (_progress) {
        // From 0 to 50 percent with 4096 rows expected, row 1024 gives 0.25 and so 12 percent. The
        // estimate may be 0 or too low, hence the floor of 1 and the cap at 1.0.
        const double done = std::min(1.0, double(_rowsDone) / double(std::max<qint64>(_rowsExpected, 1)));
        const int percent = _firstPercent + int(done * (_lastPercent - _firstPercent));
        if (percent != _lastReported) {
            _lastReported = percent;
            _progress(percent);
        }
    }
    return true;
}

// Goes from cheap to costly: file header, schema version, list of tables, then columns. The later
// scans rely on it, as they name tables and columns without checking that they exist.
bool OBKTileSetImportCheck::_checkLayout()
{
    QSqlDatabase db = QSqlDatabase::database(_connection, false);
    QSqlQuery query(db);
    // The header's page count against the file: a cut file is refused before any row is read.
    QFile file(_path);
    const QByteArray header = file.open(QIODevice::ReadOnly) ? file.read(100) : QByteArray();
    // The zero byte belongs to the 16-byte signature. The size test also refuses an empty file,
    // which SQLite itself would open as an empty database.
    if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3\0"))) {
        _problem = QStringLiteral("is not a tile database");
        return false;
    }
    // The field has 16 bits, too few for the largest page size of 65536, which is stored as 1.
    const quint32 sizeField = qFromBigEndian<quint16>(header.constData() + 16);
    const qint64 pageSize = sizeField == 1 ? 65536 : sizeField;
    const qint64 pageCount = qFromBigEndian<quint32>(header.constData() + 28);
    // The count is kept only while the change counter matches the one it was written with.
    const bool countValid = pageCount > 0
                            && qFromBigEndian<quint32>(header.constData() + 92)
                                   == qFromBigEndian<quint32>(header.constData() + 24);
    // A header of 100 pages of 4096 bytes promises 409600 bytes, so a file of 400000 is refused. A
    // file longer than promised passes, and without a valid count the test is skipped.
    if (countValid && pageSize * pageCount > file.size()) {
        _problem = QStringLiteral("is truncated: %1 of %2 bytes").arg(file.size()).arg(pageSize * pageCount);
        return false;
    }
    file.close();
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        _problem = QStringLiteral("has no readable schema version");
        return false;
    }
    const qint64 version = query.value(0).toLongLong();
    if (version != kImportSchemaVersion) {
        _problem = QStringLiteral("has schema version %1; version %2 is expected").arg(version).arg(kImportSchemaVersion);
        return false;
    }
    QStringList tables;
    for (const ImportTableLayout &layout : importTableLayouts()) {
        tables.append(QString::fromLatin1(layout.name));
    }
    if (!query.exec(QStringLiteral("SELECT type, name, tbl_name FROM sqlite_master"))) {
        _problem = QStringLiteral("has no readable schema");
        return false;
    }
    int tablesSeen = 0;
    while (query.next()) {
        const QString type = query.value(0).toString();
        const QString name = query.value(1).toString();
        const QString table = query.value(2).toString();
        // Only the four tables and indexes on them are let through. A view, a trigger (even on a
        // tile table) or any other table ends the check, because reading or writing could set it
        // off.
        if (type == QLatin1String("table") && tables.contains(name)) {
            ++tablesSeen;
        } else if (type != QLatin1String("index") || !tables.contains(table)) {
            _problem = QStringLiteral("holds %1 %2").arg(type, name.left(40));
            return false;
        }
    }
    // Names are unique within a schema, so an equal count means that each table is there.
    if (tablesSeen != tables.size()) {
        _problem = QStringLiteral("lacks the tile tables");
        return false;
    }
    for (const ImportTableLayout &layout : importTableLayouts()) {
        // Every column plain: a generated one would compute its value (of any size) on each read.
        if (!query.exec(QStringLiteral("PRAGMA table_xinfo(%1)").arg(QString::fromLatin1(layout.name)))) {
            _problem = QStringLiteral("has no readable table %1").arg(QString::fromLatin1(layout.name));
            return false;
        }
        QStringList columns;
        while (query.next()) {
            // Column 6 of table_xinfo is the hidden flag; plain table_info would leave generated
            // columns out of its list altogether.
            if (query.value(6).toInt() != 0) {
                _problem = QStringLiteral("has a generated column %1.%2").arg(QString::fromLatin1(layout.name),
                                                                               query.value(1).toString().left(40));
                return false;
            }
            columns.append(query.value(1).toString());
        }
        for (const QString &column : layout.columns) {
            if (!columns.contains(column)) {
                _problem = QStringLiteral("lacks the column %1.%2").arg(QString::fromLatin1(layout.name), column);
                return false;
            }
        }
    }
    // Only for the progress: the highest row ids cost a look into each table's last page.
    _rowsExpected = 0;
    for (const ImportTableLayout &layout : importTableLayouts()) {
        if (_use == Use::Merge && QLatin1String(layout.name) == QLatin1String("TilesDownload")) {
            continue;
        }
        if (query.exec(QStringLiteral("SELECT MAX(rowid) FROM %1").arg(QString::fromLatin1(layout.name))) && query.next()) {
            // A row id can be as high as the largest qint64. A quarter of that for each of the
            // four tables keeps the sum from overflowing; an empty table gives 0. Deleted rows
            // leave gaps, so the sum is an estimate and often too high.
            _rowsExpected += std::clamp<qint64>(query.value(0).toLongLong(), 0, std::numeric_limits<qint64>::max() / 4);
        }
    }
    return true;
}

bool OBKTileSetImportCheck::_scanTileSets()
{
    QSqlQuery query(QSqlDatabase::database(_connection, false));
    query.setForwardOnly(true);
    // The columns after defaultSet are only read, so that SQLite sees their sizes.
    if (!query.exec(QStringLiteral("SELECT setID, name, minZoom, maxZoom, numTiles, defaultSet, typeStr, topleftLat, "
                                   "topleftLon, bottomRightLat, bottomRightLon, type, date FROM TileSets"))) {
        return _failed(query);
    }
    while (query.next()) {
        if (!_step()) {
            return false;
        }
        // Refused sets count too, and the limit holds for a merge as well.
        if (++_setCount > kMostImportSets) {
            _problem = QStringLiteral("holds more than %1 tile sets").arg(kMostImportSets);
            return false;
        }
        // Without an integer id there is no key to note the set under, so this ends a merge too.
        const std::optional<qint64> setID = importInteger(query.value(0));
        if (!setID) {
            _problem = QStringLiteral("has a tile set id %1").arg(importShown(query.value(0)));
            return false;
        }
        const QString name = query.value(1).toString().left(80);
        const std::optional<qint64> minZoom = importInteger(query.value(2));
        const std::optional<qint64> maxZoom = importInteger(query.value(3));
        const std::optional<qint64> numTiles = importInteger(query.value(4));
        const std::optional<qint64> defaultSet = importInteger(query.value(5));
        QString reason;
        // The tests run in order and the first that fails gives the reason. The tile count has to
        // fit the quint32 that the cache uses for it.
        if (query.value(1).typeId() != QMetaType::QString || name.isEmpty()) {
            reason = QStringLiteral("it has no name");
        } else if (!importZoomInRange(minZoom) || !importZoomInRange(maxZoom)) {
            reason = QStringLiteral("its zoom levels %1 to %2 are outside 0-%3")
                         .arg(importShown(query.value(2)), importShown(query.value(3)))
                         .arg(MapProvider::kMaxZoom);
        } else if (!numTiles || *numTiles < 0 || *numTiles > qint64(std::numeric_limits<quint32>::max())) {
            reason = QStringLiteral("its tile count %1 is no count").arg(importShown(query.value(4)));
        } else if (!defaultSet || (*defaultSet != 0 && *defaultSet != 1)) {
            reason = QStringLiteral("its default flag is %1").arg(importShown(query.value(5)));
        }
        if (!reason.isEmpty()) {
            const QString problem = QStringLiteral("holds the tile set \"%1\" where %2").arg(name, reason);
            if (!_refuse(problem)) {
                return false;
            }
            _refusedSets.insert(*setID, reason);
        }
        // A refused set is entered as well: its links are then known ones, and _scanLinks leaves
        // them out of the total instead of reporting a set the file does not hold.
        _linksBySet.insert(*setID, 0);
    }
    // next() returns false at the end of the rows and also on an error. Without this look a file
    // damaged halfway would pass as a shorter one.
    if (query.lastError().isValid()) {
        return _failed(query);
    }
    return true;
}

bool OBKTileSetImportCheck::_scanTiles()
{
    QSqlQuery query(QSqlDatabase::database(_connection, false));
    query.setForwardOnly(true);
    // length() of a blob reads its size, not its bytes; the size column, stored after the image, makes
    // SQLite walk the image's pages, so only a replace (which keeps the column) reads it.
    const QString sizeColumn = _use == Use::Replace ? QStringLiteral("size") : QStringLiteral("NULL");
    // hash and format (stored before the image) are read, so that SQLite sees their sizes; of the
    // map id and date, after the image, only the kind, which the row's header tells.
    if (!query.exec(QStringLiteral("SELECT tileID, typeof(hash), typeof(tile), length(tile), %1, typeof(type), "
                                   "typeof(date), hash, format FROM Tiles")
                        .arg(sizeColumn))) {
        return _failed(query);
    }
    while (query.next()) {
        if (!_step()) {
            return false;
        }
        // Refused tiles count too, because _scanLinks measures the links against all tiles of the
        // file.
        ++_tileCount;
        const QString tileID = importShown(query.value(0));
        const QString bytesType = query.value(2).toString();
        // A NULL image gives 0 bytes, so in a replace its size column must say 0; a size that is
        // no integer equals no count and is refused. For a text, length() would count characters,
        // which is why the kind is tested before the size.
        const qint64 bytes = query.value(3).toLongLong();
        QString problem;
        if (query.value(1).toString() != QLatin1String("text")) {
            problem = QStringLiteral("holds the tile %1 without a hash").arg(tileID);
        } else if (bytesType != QLatin1String("blob") && bytesType != QLatin1String("null")) {
            problem = QStringLiteral("holds the tile %1 as %2").arg(tileID, bytesType);
        } else if (bytes > _limits.maxTileBytes) {
            problem = QStringLiteral("holds the tile %1 of %2 bytes; a tile may have %3")
                          .arg(tileID)
                          .arg(bytes)
                          .arg(_limits.maxTileBytes);
        } else if (!isNumberKind(query.value(5)) || !isNumberKind(query.value(6))) {
            problem = QStringLiteral("holds the tile %1 with a map id or date of kind %2")
                          .arg(tileID, isNumberKind(query.value(5)) ? query.value(6).toString() : query.value(5).toString());
        } else if (_use == Use::Replace && importInteger(query.value(4)) != bytes) {
            // A merge counts the bytes itself; a replaced cache would trust the column.
            problem = QStringLiteral("holds the tile %1 of %2 bytes that says it has %3")
                          .arg(tileID)
                          .arg(bytes)
                          .arg(importShown(query.value(4)));
        }
        if (!problem.isEmpty()) {
            if (!_refuse(problem)) {
                return false;
            }
            // Only the number of refused tiles is kept, not which they were.
            ++_refusedTiles;
        }
    }
    if (query.lastError().isValid()) {
        return _failed(query);
    }
    return true;
}

bool OBKTileSetImportCheck::_scanLinks()
{
    QSqlQuery query(QSqlDatabase::database(_connection, false));
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT setID, tileID FROM SetTiles"))) {
        return _failed(query);
    }
    // A set links each tile of the file at most once: more links than that are a file built to
    // make the copy run for hours.
    const qint64 mostLinks = _tileCount * std::max<qint64>(_setCount, 1);
    qint64 links = 0;
    while (query.next()) {
        if (!_step()) {
            return false;
        }
        if (++links > mostLinks) {
            _problem = QStringLiteral("holds more tile links than its %1 tiles in %2 sets can have")
                           .arg(_tileCount)
                           .arg(_setCount);
            return false;
        }
        const std::optional<qint64> setID = importInteger(query.value(0));
        const auto set = setID ? _linksBySet.find(*setID) : _linksBySet.end();
        // An id that is no integer ends up here as well. In a merge the link is passed over and
        // counted for no set.
        if (set == _linksBySet.end()) {
            if (!_refuse(QStringLiteral("links a tile to the set %1 it does not hold").arg(importShown(query.value(0))))) {
                return false;
            }
            continue;
        }
        ++*set;
    }
    if (query.lastError().isValid()) {
        return _failed(query);
    }
    for (auto set = _linksBySet.cbegin(); set != _linksBySet.cend(); ++set) {
        // The total above can hide one overfull set: with 10 tiles in 2 sets 20 links are allowed,
        // yet 15 of them in one set must include repeats. Such a set is refused here.
        if (set.value() > _tileCount) {
            const QString reason = QStringLiteral("it links %1 tiles of the %2 in the file").arg(set.value()).arg(_tileCount);
            if (!_refuse(QStringLiteral("holds a tile set where %1").arg(reason))) {
                return false;
            }
            _refusedSets.insert(set.key(), reason);
        }
        // Asked after the insert above, so that a set refused just now is left out of the total
        // along with those refused by _scanTileSets.
        if (!_refusedSets.contains(set.key())) {
            _linkCount += set.value();
        }
    }
    return true;
}

// Runs for a replace only, so it sets _problem itself instead of asking _refuse: one bad row is
// enough to refuse the file.
bool OBKTileSetImportCheck::_scanDownloads()
{
    QHash<int, SharedMapProvider> providers;
    for (const SharedMapProvider &provider : OBKMapUrlEngine::providerList()) {
        providers.insert(provider->mapId(), provider);
    }
    QSqlQuery query(QSqlDatabase::database(_connection, false));
    query.setForwardOnly(true);
    // hash and state are not looked at below; reading them lets the limit on value length apply to
    // them.
    if (!query.exec(QStringLiteral("SELECT setID, type, x, y, z, hash, state FROM TilesDownload"))) {
        return _failed(query);
    }
    while (query.next()) {
        if (!_step()) {
            return false;
        }
        const std::optional<qint64> setID = importInteger(query.value(0));
        const std::optional<qint64> type = importInteger(query.value(1));
        const std::optional<qint64> x = importInteger(query.value(2));
        const std::optional<qint64> y = importInteger(query.value(3));
        const std::optional<qint64> z = importInteger(query.value(4));
        // SQLite integers have 64 bits, while the tile checks take int. Without this test an x of
        // 4294967297 would be cut to 1 and pass as a valid column.
        const auto fits = [](const std::optional<qint64> &value) {
            return value && *value >= std::numeric_limits<int>::min() && *value <= std::numeric_limits<int>::max();
        };
        bool valid = setID && _linksBySet.contains(*setID) && fits(type) && fits(x) && fits(y) && fits(z);
        if (valid) {
            // A map id that no provider has is not refused by itself: the lookup gives a null
            // pointer, and the general tile range is used in place of the provider's own.
            const SharedMapProvider provider = providers.value(int(*type));
            valid = provider ? provider->isValidTile(int(*x), int(*y), int(*z))
                             : MapProvider::isValidMapTile(int(*x), int(*y), int(*z));
        }
        if (!valid) {
            _problem = QStringLiteral("holds a tile to download at x %1, y %2, zoom %3 of the set %4 that no map has")
                           .arg(importShown(query.value(2)), importShown(query.value(3)), importShown(query.value(4)),
                                importShown(query.value(0)));
            return false;
        }
    }
    if (query.lastError().isValid()) {
        return _failed(query);
    }
    return true;
}
