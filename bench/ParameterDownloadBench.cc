// The parameter download on loopback: the scripted vehicle (node, test/peers/vehicle.js) serves
// the Copter offline parameter set; the station loads it over the parameter protocol as a PX4
// vehicle (facts with their metadata). Reports the time from the request to parametersReady
// against the peer's own time to put the list on the wire, the CPU time of this process per
// PARAM_VALUE, and, on a second vehicle, the time of a cache hit.
//
//   bench_ParameterDownload [repetitions]

#include "Comms/LinkInterface.h"
#include "Comms/LinkManager.h"
#include "Comms/MAVLinkProtocol.h"
#include "Comms/UDPConfiguration.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>

#include <sys/resource.h>

#include <cstdio>
#include <memory>

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

template <typename Done>
bool spin(Done done, int boundMsecs)
{
    // processEvents with a time bound polls without sleeping and its CPU would count against
    // the values; a coarse wake-up keeps the bound while the loop blocks for events.
    QTimer wake;
    wake.start(50);
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < boundMsecs) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return done();
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication app(argc, argv);
    const int repetitions = argc > 1 ? std::max(1, atoi(argv[1])) : 3;

    SettingsManager::instance()->init();
    MAVLinkProtocol protocol;
    auto *config = new UDPConfiguration(QStringLiteral("Bench"));
    config->setLocalPort(0);
    const SharedLinkConfigurationPtr shared = LinkManager::instance()->addConfiguration(config);

    const QDir here = QFileInfo(QStringLiteral(__FILE__)).dir();
    const QString peerScript = here.filePath(QStringLiteral("../test/peers/vehicle.js"));
    const QString paramFile = QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/ardupilot/offline-editing/Copter.OfflineEditing.params");
    QProcess peer;
    // Paced as a vehicle on a real link sends its list: an unpaced burst only measures UDP losses.
    const QJsonObject pace{{"batch", 10}, {"ms", 1}};
    const QJsonObject peerConfig{{"heartbeatMs", 0},
                                 {"params", QJsonObject{{"file", paramFile}, {"hash", true}, {"pace", pace}}}};
    peer.start(QStringLiteral("node"), {peerScript, QString::fromUtf8(QJsonDocument(peerConfig).toJson(QJsonDocument::Compact))});
    if (!peer.waitForReadyRead(10000)) {
        std::fprintf(stderr, "the scripted vehicle did not start\n");
        return 1;
    }
    const QJsonObject listening = QJsonDocument::fromJson(peer.readLine()).object();
    config->addHost(QStringLiteral("127.0.0.1"), quint16(listening.value("port").toInt()));
    LinkManager::instance()->createConnectedLink(shared);
    LinkInterface *link = shared->link();
    if (!link || !spin([link] { return link->isConnected(); }, 5000)) {
        std::fprintf(stderr, "no link\n");
        return 1;
    }
    double peerSendMs = 0;
    QObject::connect(&peer, &QProcess::readyReadStandardOutput, &peer, [&peer, &peerSendMs] {
        while (peer.canReadLine()) {
            const QJsonObject event = QJsonDocument::fromJson(peer.readLine()).object();
            if (event.value("event").toString() == QLatin1String("paramListSent")) {
                peerSendMs = event.value("sendMs").toDouble();
            }
        }
    });

    for (int run = 0; run < repetitions; ++run) {
        (void) QDir(ParameterManager::parameterCacheDir()).removeRecursively();
        for (const bool cacheHit : {false, true}) {
            auto vehicle = std::make_unique<Vehicle>(link, 1, 1, MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
            ParameterManager *manager = vehicle->parameterManager();
            bool ready = false;
            QObject::connect(manager, &ParameterManager::parametersReadyChanged, [&ready](bool value) { ready = value; });
            // From the first value on: the metadata file and the request before it are paid once.
            double cpuFirstValue = -1;
            QObject::connect(manager, &ParameterManager::factAdded, [&cpuFirstValue] {
                if (cpuFirstValue < 0) {
                    cpuFirstValue = cpuSeconds();
                }
            });
            peerSendMs = 0;
            QElapsedTimer wall;
            const double cpuBefore = cpuSeconds();
            wall.start();
            manager->refreshAllParameters();
            spin([&ready] { return ready; }, 60000);
            const double ms = wall.nsecsElapsed() / 1e6;
            const double cpuAfter = cpuSeconds();
            const double cpu = cpuAfter - cpuBefore;
            const double cpuValues = cpuFirstValue < 0 ? 0.0 : cpuAfter - cpuFirstValue;
            const int count = manager->parameterNames(-1).size();
            if (cacheHit) {
                std::printf("run %d cache hit: %d parameters, %.1f ms from request to ready\n", run + 1, count, ms);
            } else {
                std::printf("run %d download: %d parameters, %.1f ms (peer's send %.1f ms, ratio %.2f), %.1f us CPU "
                            "per PARAM_VALUE (%.1f us without the metadata load), missing %d\n",
                            run + 1, count, ms, peerSendMs, peerSendMs > 0 ? ms / peerSendMs : 0.0, cpu * 1e6 / count,
                            cpuValues * 1e6 / count, int(manager->missingParameters()));
            }
        }
    }
    peer.closeWriteChannel();
    peer.waitForFinished(5000);
    return 0;
}
