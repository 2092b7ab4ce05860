// Onboard log download over the MAVLink log messages on loopback (goal 1 MB/s or more): the
// scripted vehicle (node, test/peers/vehicle.js, its log server) serves a file of random bytes
// as log 1, listed and then downloaded by the onboard log controller into a temporary folder;
// each run checks the copy byte for byte and reports the throughput, the CPU time of this
// process per megabyte and the peak resident memory. The peer answers in pieces of 90 bytes, a
// few per turn of its event loop, so the figure includes its pace.
//
//   bench_OnboardLogDownload [megabytes] [runs]

#include "common/PeerLink.h"

#include "AnalyzeView/OnboardLogs/OnboardLogController.h"
#include "AnalyzeView/OnboardLogs/OnboardLogEntry.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QRandomGenerator>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>

#include <cstdio>

namespace {

long peakResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TZ", "UTC");
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication app(argc, argv);
    const int megabytes = argc > 1 ? std::max(1, atoi(argv[1])) : 4;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 3;

    QTemporaryDir dir;
    const QString served = dir.filePath(QStringLiteral("served.bin"));
    QByteArray bytes(megabytes * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    {
        QFile file(served);
        if (!file.open(QFile::WriteOnly) || file.write(bytes) != bytes.size()) {
            return 1;
        }
    }

    SettingsManager::instance()->init();
    PeerLink peer;
    const QJsonObject entry{{"id", 1}, {"file", served}, {"time", 1588842301}};
    if (!peer.start({{"heartbeatMs", 0}, {"logs", QJsonObject{{"entries", QJsonArray{entry}}}}})) {
        return 1;
    }
    Vehicle vehicle(peer.link(), 1, 1, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    OnboardLogController controller;
    controller._setActiveVehicle(&vehicle);
    controller.refresh();
    if (!spin([&] { return !controller.requestingList(); }, 30000) || controller.model()->count() != 1) {
        std::fprintf(stderr, "the log list did not come\n");
        return 1;
    }
    auto *log = controller.model()->value<OBKOnboardLogEntry *>(0);

    std::printf("download of a %d MB log (LOG_DATA pieces of 90 bytes) from the scripted vehicle on loopback\n",
                megabytes);
    for (int run = 0; run < runs; ++run) {
        const QString target = dir.filePath(QStringLiteral("run%1").arg(run));
        QDir().mkpath(target);
        log->setSelected(true);
        QElapsedTimer wall;
        const double cpuBefore = cpuSeconds();
        wall.start();
        controller.download(target);
        const bool finished = spin([&] { return !controller.downloadingLogs(); }, 600000);
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        const double cpu = cpuSeconds() - cpuBefore;
        const QStringList files = QDir(target).entryList(QDir::Files);
        const bool whole = finished && files.size() == 1 && readAll(QDir(target).filePath(files.first())) == bytes;
        std::printf("run %d: %s, %s, %.2f s, %.2f MB/s (goal 1 or more), CPU %.2f s a MB, peak RSS %ld KB\n", run + 1,
                    qPrintable(log->status()), whole ? "byte-identical" : "NOT identical", seconds,
                    megabytes / seconds, cpu / megabytes, peakResidentKilobytes());
        QDir(target).removeRecursively();
    }
    return 0;
}
