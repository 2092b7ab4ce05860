// A tile set file from elsewhere imported into a small cache, as a replacement or merged in. The
// first byte picks the road, the rest is the SQLite file.

#include "FuzzSupport.h"

#include "MapEngine/OBKMapUrlEngine.h"
#include "MapEngine/OBKTileCacheDatabase.h"
#include "MapEngine/OBKTileSetImportCheck.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>

namespace {

// Chosen by the first input byte modulo RoadCount: even replaces, odd merges.
enum Road : uint8_t { Replace, Merge, RoadCount };

const QString kType = QStringLiteral("Bing Road");

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const char *data, qsizetype size)
{
    QFile file(path);
    // A short write counts as a failure, so a cut-off file is never taken for the input.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data, size) == size;
}

void removeCache(const QString &path)
{
    // The empty suffix is the database itself, the others are what SQLite may keep beside it. A
    // leftover journal or write-ahead log could be applied to the next file written under the same
    // name.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
        QFile::remove(path + QLatin1String(suffix));
    }
}

// Keeps the order the database returns, so comparing two of these lists also notices a changed
// order.
QStringList setNames(OBKTileCacheDatabase &db)
{
    QStringList names;
    for (const TileSetRecord &record : db.getTileSets()) {
        names.append(record.name);
    }
    return names;
}

// A copy of a database file with one statement run on it.
QByteArray sqlChanged(const QByteArray &file, const QString &statement)
{
    const QString path = OBKFuzz::tempPath(QStringLiteral("changed.db"));
    removeCache(path);
    if (!writeFile(path, file.constData(), file.size())) {
        return {};
    }
    {
        // The inner block destroys the query and the connection object before removeDatabase(),
        // which must not be called while either still exists. If the file cannot be opened or the
        // statement fails, the copy comes back without the change.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fuzzSeed"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            (void) query.exec(statement);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fuzzSeed"));
    // Read only after the connection is closed, so that the change has reached the file.
    QByteArray changed = readFile(path);
    removeCache(path);
    return changed;
}

// The longest value of a column of the cache, read apart from the cache's own connection.
qint64 longestValue(const QString &cache, const QString &table, const QString &column)
{
    qint64 longest = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fuzzLook"));
        db.setDatabaseName(cache);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QSqlQuery query(db);
        // The cast to BLOB makes length() count bytes: for text it counts characters and stops at
        // the first NUL, so a long value behind a NUL would look short. A failed query or an empty
        // table gives 0.
        if (db.open() && query.exec(QStringLiteral("SELECT MAX(length(CAST(%1 AS BLOB))) FROM %2").arg(column, table))
            && query.next()) {
            longest = query.value(0).toLongLong();
        }
        // Ends the statement first, as a connection with an active one cannot be closed properly.
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fuzzLook"));
    return longest;
}

// A cache with one set of four tiles and a browsing tile, closed so it is one file.
struct Template
{
    // The complete database file, written out again as the starting cache for each input.
    QByteArray bytes;
    // The set names read from that database, which a refused import has to leave as they are.
    QStringList sets;
};

const Template &cacheTemplate()
{
    // Built on the first input and kept for the process, so later inputs only write a file instead
    // of creating a database. It uses the temporary folder, so initialise() must have run.
    static const Template made = [] {
        const QString path = OBKFuzz::tempPath(QStringLiteral("template.db"));
        removeCache(path);
        Template out;
        {
            OBKTileCacheDatabase db(path);
            if (!db.init() || !db.connectDB()) {
                OBKFuzz::fail("cannot make the cache");
            }
            const std::optional<quint64> alps =
                db.createTileSet(QStringLiteral("Alps"), kType, 46.0, 7.0, 45.9, 7.2, 10, 10, kType, 4);
            // If the set could not be created, no tiles are saved for it. The sizes run from 100
            // to 103 bytes, so the four tiles differ.
            for (int i = 0; alps && i < 4; ++i) {
                db.saveTile(OBKMapUrlEngine::tileHash(kType, i, 0, 10), QStringLiteral("png"), QByteArray(100 + i, 'a'),
                            kType, *alps);
            }
            // Saved under no set, so the cache also holds a tile that none of its sets lists.
            db.saveTile(QStringLiteral("browsing"), QStringLiteral("png"), "b", kType, OBKTileCacheDatabase::kNoSet);
            out.sets = setNames(db);
        }
        out.bytes = readFile(path);
        removeCache(path);
        return out;
    }();
    return made;
}

} // namespace

std::vector<QByteArray> OBKFuzz::seeds()
{
    const QString path = tempPath(QStringLiteral("exporter.db"));
    const QString exported = tempPath(QStringLiteral("exported.db"));
    removeCache(path);
    QFile::remove(exported);
    {
        // The seeds come from a real export: two sets are made in a scratch cache and exported
        // together. If any of that fails, the target has no seeds, and the driver starts from an
        // empty input instead.
        OBKTileCacheDatabase db(path);
        if (!db.init() || !db.connectDB()) {
            return {};
        }
        const std::optional<quint64> jura =
            db.createTileSet(QStringLiteral("Jura"), kType, 47.0, 6.0, 46.9, 6.1, 9, 11, kType, 3);
        const std::optional<quint64> coast =
            db.createTileSet(QStringLiteral("Coast"), kType, 43.5, 7.0, 43.4, 7.2, 0, 2, kType, 2);
        for (int i = 0; jura && i < 3; ++i) {
            db.saveTile(OBKMapUrlEngine::tileHash(kType, i, 1, 9), QStringLiteral("png"), QByteArray(50 + i, 'j'), kType,
                        *jura);
        }
        for (int i = 0; coast && i < 2; ++i) {
            db.saveTile(OBKMapUrlEngine::tileHash(kType, i, i, 1), QStringLiteral("jpg"), QByteArray(30, char(i)), kType,
                        *coast);
        }
        if (!db.exportSets(db.getTileSets(), exported, {}).success) {
            return {};
        }
    }
    const QByteArray file = readFile(exported);
    removeCache(path);
    // The same file goes in once for each road, with only the first byte differing. With the two
    // changed files below that makes six seeds.
    std::vector<QByteArray> out = {char(Replace) + file, char(Merge) + file};
    // Texts of megabytes were taken in (a set name or tile hash of 200 MB cost a merge gigabytes):
    // 5000 bytes, past the bound on any value, show it.
    for (const char *change : {"UPDATE TileSets SET name = printf('%.*c', 5000, 'n') WHERE name = 'Jura'",
                               "UPDATE Tiles SET hash = printf('%.*c', 5000, 'h') WHERE tileID = 1"}) {
        const QByteArray changed = sqlChanged(file, QString::fromLatin1(change));
        out.push_back(char(Replace) + changed);
        out.push_back(char(Merge) + changed);
    }
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const Template &before = cacheTemplate();
    const QString cache = OBKFuzz::tempPath(QStringLiteral("cache.db"));
    const QString imported = OBKFuzz::tempPath(QStringLiteral("import.db"));
    // Each input starts from the same cache. Anything left by the one before would make a failure
    // depend on the order of inputs and keep it from being replayed alone.
    removeCache(cache);
    removeCache(imported);
    if (!writeFile(cache, before.bytes.constData(), before.bytes.size())
        || !writeFile(imported, reinterpret_cast<const char *>(data + 1), qsizetype(size - 1))) {
        OBKFuzz::fail("cannot write the cache or the input file");
    }

    OBKTileCacheDatabase db(cache);
    if (!db.init() || !db.connectDB()) {
        OBKFuzz::fail("cannot open the cache");
    }
    const bool replace = data[0] % RoadCount == Replace;
    const DatabaseResult result = replace ? db.importSetsReplace(imported, {}) : db.importSetsMerge(imported, {});
    // Exactly one may hold: success with an empty error text, or failure with a text. Success with
    // a text and failure without one both end the run.
    if (result.success != result.errorString.isEmpty()) {
        OBKFuzz::fail("an import result with success and error text disagreeing");
    }
    // Checked before the reads below, which need the cache's own connection to have survived the
    // import, whether it was accepted or refused.
    if (!db.isConnected()) {
        OBKFuzz::fail("the cache is closed after an import");
    }
    const QStringList after = setNames(db);
    // Compares set names alone; tiles a refused import might have added are not noticed here.
    if (!result.success && after != before.sets) {
        OBKFuzz::fail("a refused import changed the cache's sets");
    }
    (void) db.computeTotals();
    // Reads the sets back, up to 8 entries of each download list. The results are dropped: the
    // point is to make the cache work on the rows the import brought in.
    for (const TileSetRecord &record : db.getTileSets()) {
        (void) db.getTileDownloadList(record.setID, 8);
    }
    // Nothing longer than the check lets through reached the cache (tile images aside).
    const qint64 bound = OBKTileSetImportCheck::Limits{}.maxValueBytes;
    // Only an accepted import is measured, and a value of exactly the bound passes. The lengths
    // are read through a second, read-only connection while db is still open.
    if (result.success
        && (longestValue(cache, QStringLiteral("TileSets"), QStringLiteral("name")) > bound
            || longestValue(cache, QStringLiteral("TileSets"), QStringLiteral("typeStr")) > bound
            || longestValue(cache, QStringLiteral("Tiles"), QStringLiteral("hash")) > bound)) {
        OBKFuzz::fail("an import brought a value past the bound into the cache");
    }
    return 0;
}
