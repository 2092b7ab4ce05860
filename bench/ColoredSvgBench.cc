// "coloredsvg": time to tint one 48 px icon through the image provider while
// several image threads ask at once, as the QML engine's loaders do. Goal: at
// most 1 ms per icon.
//
//   bench_ColoredSvg [threads] [rounds]      (defaults 4 and 200)
//
// Every compiled-in SVG icon is requested once per round on each thread.

#include "QmlControls/ColoredSvgImageProvider.h"

#include <QtCore/QDirIterator>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThreadPool>
#include <QtGui/QGuiApplication>

#include <atomic>
#include <cstdio>

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    const int threads = argc > 1 ? QByteArray(argv[1]).toInt() : 4;
    const int rounds = argc > 2 ? QByteArray(argv[2]).toInt() : 200;

    QStringList ids;
    for (const char *folder : {":/qmlimages", ":/res", ":/InstrumentValueIcons"}) {
        QDirIterator it(QLatin1String(folder), {QStringLiteral("*.svg")}, QDir::Files);
        while (it.hasNext()) {
            ids.append(it.next().mid(2) + QStringLiteral("?color=ffffff"));
        }
    }
    if (ids.isEmpty()) {
        std::fprintf(stderr, "no icons found\n");
        return 1;
    }

    ColoredSvgImageProvider provider;
    std::atomic<int> failures{0};
    QThreadPool pool;
    pool.setMaxThreadCount(threads);

    QElapsedTimer timer;
    timer.start();
    for (int t = 0; t < threads; ++t) {
        pool.start([&] {
            for (int r = 0; r < rounds; ++r) {
                for (const QString &id : ids) {
                    QSize size;
                    if (provider.requestImage(id, &size, QSize(0, 48)).isNull()) {
                        ++failures;
                    }
                }
            }
        });
    }
    pool.waitForDone();
    const double elapsedMs = timer.nsecsElapsed() / 1e6;

    const qint64 icons = qint64(threads) * rounds * ids.size();
    // Wall time per icon with the threads sharing the machine, and per icon per thread.
    const double wallPerIcon = elapsedMs / icons;
    const double perThreadPerIcon = elapsedMs * threads / icons;
    std::printf("coloredsvg: %d threads, %lld icons of 48 px, %.1f ms\n", threads, static_cast<long long>(icons), elapsedMs);
    std::printf("coloredsvg: %.3f ms per icon on one thread (goal <= 1 ms), %.3f ms wall per icon\n", perThreadPerIcon,
                wallPerIcon);
    if (failures > 0) {
        std::fprintf(stderr, "coloredsvg: %d requests failed\n", failures.load());
        return 1;
    }
    return perThreadPerIcon <= 1.0 ? 0 : 2;
}
