// "mappan": frame times while panning the map over cached tiles, against a grid of the same
// tiles as Image items panned the same way, in the same run. Run it on a display (Xvfb with
// Mesa's llvmpipe here):
//
//   xvfb-run -s "-screen 0 1920x1080x24" bench_MapPan [width] [height] [frames]   (defaults 1280 720 300)
//
// Goals: 60 fps at 1280 x 720, no worse than the grid at 1920 x 1080, no decoding on the GUI
// thread while panning, a 1920 x 1080 view from the cache in under 150 ms.

#include "common/BenchTiming.h"
#include "FactSystem/Fact.h"
#include "MapEngine/OBKMapEngine.h"
#include "MapEngine/OBKMapTask.h"
#include "MapEngine/OBKMapUrlEngine.h"
#include "MapEngine/OBKTiledMapItem.h"
#include "MapEngine/QGeoFileTileCacheOBK.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"

#include <QtCore/QBuffer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kLevel = 12;
constexpr double kLat = 47.0;
constexpr double kLon = 8.0;

QByteArray tilePng(int x, int y, int zoom)
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(QColor((x * 16 + 8) % 256, (y * 16 + 8) % 256, (zoom * 10 + 5) % 256));
    // A little detail, so the pictures are not trivially small.
    for (int i = 0; i < 256; i += 16) {
        for (int j = 0; j < 256; ++j) {
            image.setPixel(i, j, 0xFF202020);
            image.setPixel(j, i, 0xFF202020);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Pans `step` px per frame, right then back, and returns the intervals between swapped frames.
QList<double> panFrames(QQuickView &view, int frames, const std::function<void(int)> &pan)
{
    QList<double> intervals;
    QElapsedTimer clock;
    int frame = 0;
    qint64 last = -1;
    QEventLoop loop;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &loop, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0) {
            intervals.append((now - last) / 1e6);
        }
        last = now;
        if (++frame > frames) {
            loop.quit();
            return;
        }
        pan(frame < frames / 2 ? 8 : -8);
        view.update();
    }, Qt::QueuedConnection);
    clock.start();
    view.update();
    loop.exec();
    return intervals;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const int width = argc > 1 ? QByteArray(argv[1]).toInt() : 1280;
    const int height = argc > 2 ? QByteArray(argv[2]).toInt() : 720;
    const int frames = argc > 3 ? QByteArray(argv[3]).toInt() : 300;

    QTemporaryDir dir;
    SettingsManager::instance()->init();
    // Tiles come from the cache only; a refused local port stands for the server.
    SettingsManager::instance()->appSettings()->customURL()->setRawValue(QStringLiteral("http://127.0.0.1:1/{z}/{x}/{y}.png"));
    OBKMapEngine::instance()->init(dir.filePath(QStringLiteral("cache.db")));

    // The view, the pan range and the neighbouring levels, all cached; the same tiles as files.
    const int n = 1 << kLevel;
    const int cx = int((kLon + 180.0) / 360.0 * n);
    const double latRad = kLat * M_PI / 180.0;
    const int cy = int((1.0 - std::asinh(std::tan(latRad)) / M_PI) / 2.0 * n);
    const int spanX = (width + 8 * frames / 2) / 256 / 2 + 3;
    const int spanY = height / 256 / 2 + 3;
    const QString type = QStringLiteral("CustomURL Custom");
    int stored = 0;
    for (int level = kLevel - 1; level <= kLevel + 1; ++level) {
        const int shift = level - kLevel;
        const auto scaled = [shift](int v) { return shift >= 0 ? v << shift : v >> -shift; };
        const int factor = shift > 0 ? 1 << shift : 1;
        for (int x = scaled(cx - spanX); x <= scaled(cx + spanX) + factor; ++x) {
            for (int y = scaled(cy - spanY); y <= scaled(cy + spanY) + factor; ++y) {
                const QByteArray png = tilePng(x, y, level);
                QGeoFileTileCacheOBK::storeTile(type, x, y, level, png, QStringLiteral("png"));
                if (level == kLevel) {
                    QFile file(dir.filePath(QStringLiteral("%1-%2.png").arg(x).arg(y)));
                    file.open(QIODevice::WriteOnly);
                    file.write(png);
                }
                ++stored;
            }
        }
    }
    // The saves are queued in order: one fetch after them answers once they are written.
    {
        auto *probe = QGeoFileTileCacheOBK::newFetchTileTask(type, cx, cy, kLevel);
        bool done = false;
        QObject::connect(probe, &OBKFetchTileTask::tileFetched, &app, [&done](OBKCacheTile *tile) { delete tile; done = true; });
        QObject::connect(probe, &OBKMapTask::error, &app, [&done] { done = true; });
        OBKMapEngine::instance()->addTask(probe);
        while (!done) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        }
    }
    std::printf("mappan %dx%d, %d frames, %d tiles cached\n", width, height, frames, stored);

    // The map, twice: once shown with its window (the window's own start, its graphics context and
    // first frame, included), then once into a window that is already up, which is what a map page
    // opening in the running program costs. Each time until a frame with every visible tile is on
    // the screen.
    const auto createMap = [&](QQmlComponent &component) -> OBKTiledMapItem * {
        component.setData(QStringLiteral("import OBK\nOBKTiledMapItem { width: %1; height: %2; zoomLevel: %3 }")
                              .arg(width).arg(height).arg(kLevel).toUtf8(), QUrl());
        auto *item = qobject_cast<OBKTiledMapItem *>(component.create());
        if (!item) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return nullptr;
        }
        item->setCenter(QGeoCoordinate(kLat, kLon));
        item->setActiveMapType(item->supportedMapTypes().at(OBKMapUrlEngine::mapIdForType(type) - 1));
        return item;
    };
    // Waits until a frame synchronised with every visible tile in place has been swapped. The
    // render thread checks while the GUI thread is held for the synchronisation.
    const auto untilShown = [](QQuickView &view, OBKTiledMapItem *item) {
        std::atomic<bool> syncedReady{false};
        std::atomic<bool> shown{false};
        const QMetaObject::Connection sync = QObject::connect(&view, &QQuickWindow::beforeSynchronizing, &view, [&] {
            if (!item->loading()) {
                syncedReady = true;
            }
        }, Qt::DirectConnection);
        const QMetaObject::Connection swap = QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
            if (syncedReady) {
                shown = true;
            }
        }, Qt::DirectConnection);
        while (!shown) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            if (!item->loading()) {
                view.update();
            }
        }
        QObject::disconnect(sync);
        QObject::disconnect(swap);
    };

    double coldMs = 0;
    {
        QQuickView coldView;
        coldView.engine()->addImportPath(QStringLiteral("qrc:/qml"));
        coldView.resize(width, height);
        QQmlComponent component(coldView.engine());
        OBKTiledMapItem *cold = createMap(component);
        if (!cold) {
            return 1;
        }
        cold->setParentItem(coldView.contentItem());
        QElapsedTimer clock;
        clock.start();
        coldView.show();
        untilShown(coldView, cold);
        coldMs = clock.nsecsElapsed() / 1e6;
        coldView.close();
        delete cold;
    }

    QQuickView mapView;
    mapView.engine()->addImportPath(QStringLiteral("qrc:/qml"));
    mapView.resize(width, height);
    mapView.show();
    {
        // The window up and idle before the map comes.
        bool swapped = false;
        QObject::connect(&mapView, &QQuickWindow::frameSwapped, &mapView, [&swapped] { swapped = true; }, Qt::QueuedConnection);
        while (!swapped) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 300) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    }
    QQmlComponent mapComponent(mapView.engine());
    QElapsedTimer firstView;
    firstView.start();
    auto *map = createMap(mapComponent);
    if (!map) {
        return 1;
    }
    map->setParentItem(mapView.contentItem());
    untilShown(mapView, map);
    const double fromCacheMs = firstView.nsecsElapsed() / 1e6;
    const int decodesBefore = map->decodeCount();
    const Stats mapStats = stats(panFrames(mapView, frames, [map](int dx) { map->pan(dx, 0); }));
    const int decodes = map->decodeCount() - decodesBefore;
    mapView.close();

    // The grid of Image items, loaded before it pans.
    QQuickView gridView;
    gridView.resize(width, height);
    QQmlComponent gridComponent(gridView.engine());
    gridComponent.setData(QStringLiteral(R"(
import QtQuick
Item {
    width: %1; height: %2
    property alias grid: grid
    Item {
        id: grid
        Repeater {
            model: %3 * %4
            Image {
                readonly property int col: index %% %3
                readonly property int row: Math.floor(index / %3)
                x: col * 256; y: row * 256; width: 256; height: 256
                source: "file:%5/" + (%6 + col) + "-" + (%7 + row) + ".png"
            }
        }
    }
})").replace(QStringLiteral("%%"), QStringLiteral("%"))
                              .arg(width).arg(height).arg(2 * spanX + 1).arg(2 * spanY + 1).arg(dir.path())
                              .arg(cx - spanX).arg(cy - spanY).toUtf8(), QUrl());
    auto *gridRoot = qobject_cast<QQuickItem *>(gridComponent.create());
    if (!gridRoot) {
        std::fprintf(stderr, "%s\n", qPrintable(gridComponent.errorString()));
        return 1;
    }
    gridRoot->setParentItem(gridView.contentItem());
    auto *grid = gridRoot->property("grid").value<QQuickItem *>();
    grid->setX(-(spanX * 256.0 - width / 2.0));
    grid->setY(-(spanY * 256.0 - height / 2.0));
    gridView.show();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    const Stats gridStats = stats(panFrames(gridView, frames, [grid](int dx) { grid->setX(grid->x() - dx); }));

    std::printf("view from the cache: %.1f ms in a running window (goal < 150 ms); %.1f ms with the window's own start\n",
                fromCacheMs, coldMs);
    std::printf("map : median %.2f ms, p95 %.2f ms, %d decodes while panning (off the GUI thread)\n", mapStats.median,
                mapStats.p95, decodes);
    std::printf("grid: median %.2f ms, p95 %.2f ms\n", gridStats.median, gridStats.p95);
    std::printf("ratio map/grid: median %.2f, p95 %.2f\n", mapStats.median / gridStats.median, mapStats.p95 / gridStats.p95);
    delete map;
    delete gridRoot;
    return 0;
}
