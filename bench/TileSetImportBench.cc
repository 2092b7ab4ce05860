// Import of a tile set file, checked before it comes in.
//
//   bench_TileSetImport [megabytes]      (default 100)
//
// Builds a file of 20 KB tiles in one set, `megabytes` large, then times a replacing and a merging
// import of it (each into a cache of its own) against the sqlite3 tool copying the same three tables
// into a new file with ATTACH and INSERT ... SELECT, in the same run. Goal: each import within 1.5
// times the tool's time, peak memory of this process under 200 MB.

#include "MapEngine/OBKMapUrlEngine.h"
#include "MapEngine/OBKTileCacheDatabase.h"
#include "Settings/SettingsManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <cstdio>

namespace {

long statusKb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key)) {
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').first().toLong();
        }
    }
    return 0;
}

double seconds(const QElapsedTimer &timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

bool runSqlite(const QString &database, const QString &script)
{
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), database});
    if (!sqlite.waitForStarted(60000)) {
        return false;
    }
    sqlite.write(script.toUtf8());
    sqlite.closeWriteChannel();
    return sqlite.waitForFinished(-1) && sqlite.exitCode() == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    SettingsManager::instance()->init();
    const int megabytes = argc > 1 ? QByteArray(argv[1]).toInt() : 100;
    const int tiles = megabytes * 1024 / 20;
    QTemporaryDir dir;
    const QString type = QStringLiteral("Bing Road");
    const int mapId = OBKMapUrlEngine::mapIdForType(type);

    // The file as an export writes it: the cache's schema, one set, every tile linked once.
    const QString importPath = dir.filePath(QStringLiteral("import.db"));
    {
        OBKTileCacheDatabase source(dir.filePath(QStringLiteral("source.db")));
        source.init();
        source.connectDB();
        const std::optional<quint64> set =
            source.createTileSet(QStringLiteral("Big"), type, 0, 0, 0, 0, 1, 0, type, quint32(tiles));
        const QByteArray image(20 * 1024, 'x');
        for (int i = 0; i < tiles; ++i) {
            source.saveTile(OBKMapUrlEngine::tileHash(mapId, i % 262144, i / 262144, 18), QStringLiteral("png"), image,
                            type, *set);
        }
        QList<TileSetRecord> sets;
        for (const TileSetRecord &record : source.getTileSets()) {
            if (!record.defaultSet) {
                sets.append(record);
            }
        }
        source.exportSets(sets, importPath, {});
    }
    std::printf("file: %d tiles of 20 KB, %.1f MB\n", tiles, double(QFileInfo(importPath).size()) / 1e6);

    const QString toolPath = dir.filePath(QStringLiteral("tool.db"));
    QElapsedTimer timer;
    timer.start();
    const bool toolDone = runSqlite(
        toolPath,
        QStringLiteral("ATTACH '%1' AS src; CREATE TABLE Tiles AS SELECT * FROM src.Tiles WHERE 0; CREATE TABLE TileSets "
                       "AS SELECT * FROM src.TileSets WHERE 0; CREATE TABLE SetTiles AS SELECT * FROM src.SetTiles WHERE 0; "
                       "BEGIN; INSERT INTO Tiles SELECT * FROM src.Tiles; INSERT INTO TileSets SELECT * FROM src.TileSets; "
                       "INSERT INTO SetTiles SELECT * FROM src.SetTiles; COMMIT;")
            .arg(importPath));
    const double toolTime = seconds(timer);
    std::printf("sqlite3 tool, the same tables: %.3f s%s\n", toolTime, toolDone ? "" : " (failed)");

    const long rssBefore = statusKb("VmRSS:");
    {
        OBKTileCacheDatabase replaced(dir.filePath(QStringLiteral("replaced.db")));
        replaced.init();
        replaced.connectDB();
        timer.restart();
        const DatabaseResult result = replaced.importSetsReplace(importPath, {});
        const double time = seconds(timer);
        std::printf("replace: %.3f s, %.2fx the tool%s\n", time, time / toolTime,
                    result.success ? "" : qPrintable(QStringLiteral(" (failed: %1)").arg(result.errorString)));
    }
    {
        OBKTileCacheDatabase merged(dir.filePath(QStringLiteral("merged.db")));
        merged.init();
        merged.connectDB();
        timer.restart();
        const DatabaseResult result = merged.importSetsMerge(importPath, {});
        const double time = seconds(timer);
        std::printf("merge: %.3f s, %.2fx the tool%s\n", time, time / toolTime,
                    result.success ? "" : qPrintable(QStringLiteral(" (failed: %1)").arg(result.errorString)));
    }
    std::printf("memory: RSS %ld KB before the imports, %ld KB after; peak RSS of the whole run %ld KB\n", rssBefore,
                statusKb("VmRSS:"), statusKb("VmHWM:"));
    return 0;
}
