// Main-thread cost of a fleet: one scripted process (test/peers/vehicle.js in fleet mode) plays
// N vehicles at R messages a second each over one UDP link; every vehicle is made by the vehicle
// manager and hears every message. Reports the main thread's own CPU time as a share of one core,
// against the same run's idle baseline (no fleet).
//   build/bench/bench_VehicleFleet [vehicles=50] [rateHz=50] [seconds=10]
#include "common/BenchTiming.h"
#include "Comms/LinkInterface.h"
#include "Comms/LinkManager.h"
#include "Comms/MAVLinkProtocol.h"
#include "Comms/UDPConfiguration.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/MultiVehicleManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#include <cstdio>
#include <ctime>

static double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Runs the event loop for `seconds` and returns the main thread's CPU share of one core.
static double mainThreadShare(double seconds)
{
    const double cpuBefore = threadCpuSeconds();
    runEventLoop(int(seconds * 1000), [] { return false; }, 20);
    return (threadCpuSeconds() - cpuBefore) / seconds;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const QStringList args = app.arguments();
    const int vehicles = args.size() > 1 ? args.at(1).toInt() : 50;
    const int rateHz = args.size() > 2 ? args.at(2).toInt() : 50;
    const double seconds = args.size() > 3 ? args.at(3).toDouble() : 10.0;

    SettingsManager::instance()->init();
    MAVLinkProtocol *protocol = MAVLinkProtocol::instance();
    LinkManager *links = LinkManager::instance();
    MultiVehicleManager::instance()->init();

    const double idle = mainThreadShare(seconds / 2);

    const QString peers = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../test/peers"));
    QProcess fleet;
    fleet.setWorkingDirectory(peers);
    const QJsonObject config{{"fleet", QJsonObject{{"count", vehicles}, {"rateHz", rateHz}}}};
    fleet.start(QStringLiteral("node"), {QStringLiteral("vehicle.js"),
                                         QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact))});
    if (!fleet.waitForReadyRead(60000)) {
        std::fprintf(stderr, "the fleet did not start: %s\n", qPrintable(fleet.readAllStandardError()));
        return 1;
    }
    const int port = QJsonDocument::fromJson(fleet.readLine()).object().value(QStringLiteral("port")).toInt();

    // Our heartbeats tell the fleet where to send.
    auto *udp = new UDPConfiguration(QStringLiteral("Fleet"));
    udp->addHost(QStringLiteral("127.0.0.1"), quint16(port));
    if (!links->createConnectedLink(links->addConfiguration(udp))) {
        std::fprintf(stderr, "no UDP link\n");
        return 1;
    }
    QmlObjectListModel *list = MultiVehicleManager::instance()->vehicles();
    runEventLoop(60000, [&] { return list->count() >= vehicles; }, 20);
    if (list->count() < vehicles) {
        std::fprintf(stderr, "only %d of %d vehicles appeared\n", list->count(), vehicles);
        return 1;
    }

    qint64 received = 0;
    (void) QObject::connect(protocol, &MAVLinkProtocol::messageReceived, &app, [&received] { ++received; });
    const double busy = mainThreadShare(seconds);
    std::printf("vehicles %d x %d msg/s for %.1f s: %.0f messages/s received\n", vehicles, rateHz, seconds,
                double(received) / seconds);
    std::printf("main thread: idle %.1f %% of one core, with the fleet %.1f %% (goal under 25 %%), ratio %.1fx\n",
                idle * 100, busy * 100, idle > 0 ? busy / idle : 0.0);
    std::fflush(stdout);
    fleet.closeWriteChannel();
    (void) fleet.waitForFinished(3000);
    links->disconnectAll();
    runEventLoop(10000, [&] { return list->count() == 0; }, 20);
    return 0;
}
