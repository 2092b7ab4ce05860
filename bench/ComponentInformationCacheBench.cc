// Start-up of the component metadata file cache: the scan of a full store (50 entries, 100 files,
// the limit a vehicle's metadata cache keeps) and the trim of a store holding 10 more. Goal: a
// full store opens in under 10 ms, so the first vehicle's connection does not wait for it.
//
//   bench_ComponentInformationCache [rounds]      (default 20; the median is reported)

#include "Vehicle/ComponentInformation/ComponentInformationCache.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>

#include <algorithm>
#include <cstdio>

static void cacheBenchFill(const QString &dir, int entries)
{
    QDir().mkpath(dir);
    const QByteArray content(64 * 1024, 'x');
    for (int i = 0; i < entries; ++i) {
        const QString tag = QStringLiteral("%1_01_0").arg(i, 8, 16, QLatin1Char('0'));
        QByteArray record(ComponentInformationCache::kMetaSize, '\0');
        qToLittleEndian<quint32>(ComponentInformationCache::kMagic, record.data());
        qToLittleEndian<quint64>(quint64(i), record.data() + 8);
        QFile meta(QDir(dir).filePath(tag + ".meta"));
        meta.open(QIODevice::WriteOnly);
        meta.write(record);
        QFile cache(QDir(dir).filePath(tag + ".cache"));
        cache.open(QIODevice::WriteOnly);
        cache.write(content);
    }
}

static double cacheBenchMedianMs(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    QTemporaryDir work;
    if (!work.isValid()) {
        return 1;
    }

    QList<double> fullScan;
    QList<double> trim;
    for (int round = 0; round < rounds; ++round) {
        const QString full = work.filePath(QStringLiteral("full%1").arg(round));
        cacheBenchFill(full, 50);
        QElapsedTimer timer;
        timer.start();
        {
            ComponentInformationCache cache(QDir(full), 50);
            if (cache.entryCount() != 50) {
                std::fprintf(stderr, "full store: %d entries\n", cache.entryCount());
                return 1;
            }
        }
        fullScan.append(timer.nsecsElapsed() / 1e6);

        const QString over = work.filePath(QStringLiteral("over%1").arg(round));
        cacheBenchFill(over, 60);
        timer.restart();
        {
            ComponentInformationCache cache(QDir(over), 50);
            if (cache.entryCount() != 50) {
                return 1;
            }
        }
        trim.append(timer.nsecsElapsed() / 1e6);
    }
    const double fullMs = cacheBenchMedianMs(fullScan);
    std::printf("cache start-up, 100 files: median %.3f ms over %d rounds (goal < 10 ms): %s\n", fullMs, rounds,
                fullMs < 10.0 ? "met" : "MISSED");
    std::printf("cache start-up, 120 files trimmed to 100: median %.3f ms\n", cacheBenchMedianMs(trim));
    return fullMs < 10.0 ? 0 : 2;
}
