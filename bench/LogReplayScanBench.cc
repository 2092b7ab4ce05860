// Speed of loading a telemetry log for replay: the whole-file scan that finds the last complete
// frame. The input is the sample flight repeated (stamps shifted so they keep increasing) to
// about the asked size; goal: 100 MB in under 2 s. The baseline is reading the same file.
//
//   bench_LogReplayScan [megabytes]

#include "Comms/LogReplayConfiguration.h"
#include "Comms/LogReplayWorker.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? std::atoll(argv[1]) : 100;

    QFile sample(QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/samples/mavlink-tlog/copter-4.7-sitl-flight.tlog"));
    if (!sample.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "sample log not found\n");
        return 1;
    }
    const QByteArray log = sample.readAll();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.tlog"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        return 1;
    }
    // Each copy is shifted by 200 s; entries are walked by their frame lengths.
    quint64 shift = 0;
    while (out.size() < megabytes * 1024 * 1024) {
        QByteArray copy = log;
        qsizetype pos = 0;
        while (pos + 10 < copy.size()) {
            uchar *stamp = reinterpret_cast<uchar *>(copy.data() + pos);
            qToBigEndian(qFromBigEndian<quint64>(stamp) + shift, stamp);
            const uint8_t magic = uint8_t(copy.at(pos + 8));
            const uint8_t length = uint8_t(copy.at(pos + 9));
            const bool isSigned = magic == 0xFD && (uint8_t(copy.at(pos + 10)) & 0x01);
            pos += 8 + (magic == 0xFD ? 12 : 8) + length + (isSigned ? 13 : 0);
        }
        out.write(copy);
        shift += 200000000ull;
    }
    out.close();
    const double sizeMb = double(QFile(path).size()) / (1024.0 * 1024.0);

    QElapsedTimer read;
    read.start();
    QFile again(path);
    (void)again.open(QIODevice::ReadOnly);
    while (!again.read(1 << 16).isEmpty()) {
    }
    const double readSeconds = double(read.nsecsElapsed()) / 1e9;

    LogReplayConfiguration config(QStringLiteral("bench"));
    config.setFilename(path);
    LogReplayWorker worker(&config);
    QElapsedTimer scan;
    scan.start();
    worker.connectToLog();
    const double scanSeconds = double(scan.nsecsElapsed()) / 1e9;
    const bool loaded = worker.isConnected();
    worker.disconnectFromLog();

    std::printf("log %.1f MB, loaded %s\n", sizeMb, loaded ? "yes" : "NO");
    std::printf("read file      %.3f s (baseline)\n", readSeconds);
    std::printf("replay scan    %.3f s (%.1fx baseline, %.0f MB/s; goal 100 MB < 2 s: %s)\n", scanSeconds,
                scanSeconds / readSeconds, sizeMb / scanSeconds, scanSeconds * 100.0 / sizeMb < 2.0 ? "met" : "NOT met");
    return 0;
}
