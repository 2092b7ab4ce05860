// Terrain heights from decoded tiles: one tile lookup, 10,000 coordinates through the tile
// manager, and a 1000 x 1000 arc-second carpet with the memory it takes itself.
//
//   terrain_bench
//
// Tiles of 100 x 100 heights are written into a temporary tile cache first; the manager loads
// them from there (no network) before anything is timed.

#include "MapEngine/OBKMapEngine.h"
#include "MapEngine/QGeoFileTileCacheOBK.h"
#include "Settings/SettingsManager.h"
#include "Terrain/TerrainOfflineQuery.h"
#include "Terrain/TerrainTile.h"
#include "Terrain/TerrainTileCopernicus.h"
#include "Terrain/TerrainTileManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtPositioning/QGeoCoordinate>

#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <sys/resource.h>

static long terrainBenchPeakKiB()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Bytes the allocator has handed out and not had back.
static double terrainBenchHeapMiB()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// The service's JSON tile for tile column x, row y, turned into the stored binary tile.
static QByteArray terrainBenchTile(int x, int y)
{
    QJsonArray carpet;
    for (int r = 0; r < 100; ++r) {
        QJsonArray row;
        for (int c = 0; c < 100; ++c) {
            row.append(((y * 100 + r) * 7 + (x * 100 + c) * 3) % 400);
        }
        carpet.append(row);
    }
    const QJsonObject data{
        {"bounds", QJsonObject{{"sw", QJsonArray{y * 0.01 - 90, x * 0.01 - 180}},
                               {"ne", QJsonArray{(y + 1) * 0.01 - 90, (x + 1) * 0.01 - 180}}}},
        {"stats", QJsonObject{{"min", 0}, {"max", 399}, {"avg", 200}}},
        {"carpet", carpet}};
    return TerrainTileCopernicus::serializeFromData(
        QJsonDocument(QJsonObject{{"status", "success"}, {"data", data}}).toJson(QJsonDocument::Compact));
}

// A carpet through the manager, waiting for tiles that still load.
// `heapMiB`: the heap in use while the answer is read, the carpet and the heights it was made
// from both still held (its high point).
static bool terrainBenchCarpet(const QGeoCoordinate &sw, const QGeoCoordinate &ne, int *rows,
                               double *heapMiB = nullptr)
{
    TerrainOfflineQuery query;
    bool done = false;
    bool success = false;
    QEventLoop loop;
    QObject::connect(&query, &TerrainQueryInterface::carpetHeightsReceived, &loop,
                     [&](bool ok, double, double, const QList<QList<double>> &carpet) {
                         done = true;
                         success = ok;
                         *rows = int(carpet.size());
                         if (heapMiB) {
                             *heapMiB = terrainBenchHeapMiB();
                         }
                         loop.quit();
                     });
    query.requestCarpetHeights(sw, ne, false);
    if (!done) {
        QTimer::singleShot(600000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return success;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const long startKiB = terrainBenchPeakKiB();
    SettingsManager::instance()->init();
    OBKMapEngine::instance()->init(dir.filePath(QStringLiteral("cache.db")));

    // 1000 x 1000 arc-seconds from (47, 8): the tiles under it, stored in the cache.
    const QGeoCoordinate sw(47.00005, 8.00005);
    const QGeoCoordinate ne(sw.latitude() + 1000 / 3600.0, sw.longitude() + 1000 / 3600.0);
    const int x0 = int(std::floor((sw.longitude() + 180) / 0.01));
    const int y0 = int(std::floor((sw.latitude() + 90) / 0.01));
    const int x1 = int(std::floor((ne.longitude() + 180) / 0.01)) + 1;
    const int y1 = int(std::floor((ne.latitude() + 90) / 0.01)) + 1;
    QByteArray firstTile;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const QByteArray tile = terrainBenchTile(x, y);
            firstTile = firstTile.isEmpty() ? tile : firstTile;
            QGeoFileTileCacheOBK::storeTile(QStringLiteral("Copernicus"), x, y, 1, tile, QStringLiteral("bin"));
        }
    }
    int rows = 0;
    if (!terrainBenchCarpet(sw, ne, &rows)) {
        std::fprintf(stderr, "tiles did not load\n");
        return 1;
    }
    const long loadedKiB = terrainBenchPeakKiB() - startKiB;

    // One lookup in one tile.
    const TerrainTile tile(firstTile);
    constexpr int lookups = 1000000;
    double sum = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < lookups; ++i) {
        sum += tile.elevation(QGeoCoordinate(sw.latitude() + (i % 97) * 0.0001, sw.longitude() + (i % 89) * 0.0001));
    }
    const double lookupNs = double(timer.nsecsElapsed()) / lookups;

    // 10,000 coordinates spread over the loaded tiles.
    QList<QGeoCoordinate> coordinates;
    for (int i = 0; i < 10000; ++i) {
        coordinates.append(QGeoCoordinate(sw.latitude() + (i % 100) * 0.0027, sw.longitude() + (i / 100) * 0.0027));
    }
    QList<double> heights;
    bool error = false;
    timer.restart();
    const bool all = TerrainTileManager::instance()->getAltitudesForCoordinates(coordinates, heights, error);
    const double coordinatesMs = timer.nsecsElapsed() / 1e6;

    // The carpet's own memory: the heap it adds above what the process held just before it (the
    // tiles, the cache, Qt). Resident size cannot show it: the first carpet's freed blocks are
    // still the process's and the second one reuses them.
    const double heapBeforeMiB = terrainBenchHeapMiB();
    double heapAnswerMiB = 0;
    timer.restart();
    const bool carpet = terrainBenchCarpet(sw, ne, &rows, &heapAnswerMiB);
    const double carpetMs = timer.nsecsElapsed() / 1e6;
    const double carpetMiB = heapAnswerMiB - heapBeforeMiB;
    const long processKiB = terrainBenchPeakKiB() - startKiB;

    std::printf("TerrainTile::elevation: %.1f ns (limit 100) [checksum %.0f]\n", lookupNs, sum);
    std::printf("10,000 coordinates: %.2f ms (limit 5) %s\n", coordinatesMs, all && !error ? "ok" : "FAILED");
    std::printf("carpet 1000 x 1000 (%d rows): %.0f ms (limit 500), its own heap %.1f MB above %.1f MB "
                "(limit 100) %s\n",
                rows, carpetMs, carpetMiB, heapBeforeMiB, carpet ? "ok" : "FAILED");
    std::printf("process peak resident size since start %.1f MB (%.1f MB after the tiles loaded)\n",
                processKiB / 1024.0, loadedKiB / 1024.0);
    const bool pass = lookupNs < 100 && coordinatesMs < 5 && carpetMs < 500 && carpetMiB < 100 && all && carpet;
    return pass ? 0 : 1;
}
