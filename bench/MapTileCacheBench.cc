// Speed of the map tile cache.
//
//   bench_MapTileCache [tiles]      (default 100000)
//
// 1. 10,000 queued fetches of stored 20 KB tiles through the cache worker (goal: over 20,000/s).
// 2. Creating and deleting a set of `tiles` tiles (goal: each under 3 s).
// 3. Export and merge import of `tiles` tiles, against the sqlite3 tool doing the same copy
//    with ATTACH and INSERT ... SELECT (goal: within twice its time, RSS growth under 50 MB).

#include "MapEngine/MapProvider.h"
#include "MapEngine/OBKCacheWorker.h"
#include "MapEngine/OBKMapTask.h"
#include "MapEngine/OBKMapUrlEngine.h"
#include "MapEngine/OBKTileCacheDatabase.h"
#include "Settings/SettingsManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <cstdio>

namespace {

long rssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toLong();
        }
    }
    return 0;
}

double seconds(const QElapsedTimer &timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    SettingsManager::instance()->init();
    const int tiles = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    QTemporaryDir dir;
    const QString cachePath = dir.filePath(QStringLiteral("cache.db"));
    const QString type = QStringLiteral("Bing Road");
    const QByteArray image(20 * 1024, 'x');

    {
        OBKCacheWorker worker;
        worker.setDatabaseFile(cachePath);
        worker.enqueueTask(new OBKMapTask(OBKMapTask::taskInit));
        for (int i = 0; i < 1000; ++i) {
            auto *tile = new OBKCacheTile;
            tile->hash = QStringLiteral("f%1").arg(i);
            tile->img = image;
            tile->format = QStringLiteral("png");
            tile->type = type;
            worker.enqueueTask(new OBKSaveTileTask(tile));
        }
        // Answers reach the requester's thread, as they do in the program: an event loop runs there
        // (it also deletes the finished tasks, which processEvents() alone would leave piling up).
        QEventLoop loop;
        int answered = 0;
        int expected = 1;
        const auto onTile = [&](OBKCacheTile *tile) {
            delete tile;
            if (++answered == expected) {
                loop.quit();
            }
        };
        // The saves land before the clock starts: only fetches are timed.
        auto *sentinel = new OBKFetchTileTask(QStringLiteral("f999"));
        QObject::connect(sentinel, &OBKFetchTileTask::tileFetched, sentinel, onTile);
        worker.enqueueTask(sentinel);
        loop.exec();
        answered = 0;
        constexpr int kFetches = 10000;
        expected = kFetches;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kFetches; ++i) {
            auto *fetch = new OBKFetchTileTask(QStringLiteral("f%1").arg(i % 1000));
            QObject::connect(fetch, &OBKFetchTileTask::tileFetched, fetch, onTile);
            worker.enqueueTask(fetch);
        }
        loop.exec();
        std::printf("fetch: %d stored 20 KB tiles in %.3f s, %.0f tiles/s\n", kFetches,
                    seconds(timer), kFetches / seconds(timer));
        worker.stop();
        worker.wait();
    }
    QCoreApplication::processEvents();

    OBKTileCacheDatabase db(cachePath);
    db.init();
    db.connectDB();
    // A square of zoom-18 tiles about `tiles` large.
    const auto provider = OBKMapUrlEngine::providerForType(type);
    int side = 1;
    while (side * side < tiles) {
        ++side;
    }
    const double lon0 = provider->tileXToLon(100000, 18);
    const double lat0 = provider->tileYToLat(100000, 18);
    const double lon1 = provider->tileXToLon(100000 + side - 1, 18) + 0.0001;
    const double lat1 = provider->tileYToLat(100000 + side - 1, 18) - 0.0001;
    QElapsedTimer timer;
    timer.start();
    const std::optional<quint64> set = db.createTileSet(QStringLiteral("Big"), type, lat0, lon0, lat1, lon1, 18, 18, type,
                                                        quint32(side * side));
    std::printf("create: %d tiles listed in %.3f s\n", side * side, seconds(timer));
    const QList<OBKTile> pending = db.getTileDownloadList(*set, side * side);
    for (const OBKTile &tile : pending) {
        db.saveTile(tile.hash, QStringLiteral("png"), QByteArray(1024, 'y'), type, *set);
    }
    TileSetRecord record;
    for (const TileSetRecord &r : db.getTileSets()) {
        if (r.setID == *set) {
            record = r;
        }
    }

    const QString exportPath = dir.filePath(QStringLiteral("export.db"));
    const long rssBefore = rssKb();
    timer.restart();
    db.exportSets({record}, exportPath, {});
    const double exportTime = seconds(timer);
    timer.restart();
    db.importSetsMerge(exportPath, {});
    const double importTime = seconds(timer);
    std::printf("export: %.3f s, merge import: %.3f s, RSS growth %ld KB\n", exportTime, importTime, rssKb() - rssBefore);

    const QString copyPath = dir.filePath(QStringLiteral("copy.db"));
    const QString script = QStringLiteral(
        "ATTACH '%1' AS src; CREATE TABLE Tiles AS SELECT * FROM src.Tiles WHERE 0;"
        "INSERT INTO Tiles SELECT T.* FROM src.Tiles T JOIN src.SetTiles S ON T.tileID = S.tileID WHERE S.setID = %2;")
                               .arg(cachePath)
                               .arg(*set);
    QProcess sqlite;
    timer.restart();
    sqlite.start(QStringLiteral("sqlite3"), {copyPath, script});
    sqlite.waitForFinished(-1);
    const double toolTime = seconds(timer);
    std::printf("sqlite3 tool, same copy: %.3f s; export %.2fx, merge import %.2fx its time\n", toolTime,
                exportTime / toolTime, importTime / toolTime);

    timer.restart();
    db.deleteTileSet(*set);
    std::printf("delete: set of %d tiles in %.3f s\n", side * side, seconds(timer));
    return 0;
}
