// The parameter download on loopback: the scripted vehicle (node, test/peers/vehicle.js) serves
// the Copter offline parameter set; the station loads it over the parameter protocol as a PX4
// vehicle (facts with their metadata). Reports the time from the request to parametersReady
// against the peer's own time to put the list on the wire, the CPU time of this process per
// PARAM_VALUE, and, on a second vehicle, the time of a cache hit.
//
//   bench_ParameterDownload [repetitions]

#include "common/PeerLink.h"

#include "Settings/SettingsManager.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QStandardPaths>
#include <QtGui/QGuiApplication>

#include <memory>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication app(argc, argv);
    const int repetitions = argc > 1 ? std::max(1, atoi(argv[1])) : 3;

    SettingsManager::instance()->init();
    const QString paramFile = QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/ardupilot/offline-editing/Copter.OfflineEditing.params");
    // Paced as a vehicle on a real link sends its list: an unpaced burst only measures UDP losses.
    const QJsonObject pace{{"batch", 10}, {"ms", 1}};
    const QJsonObject peerConfig{{"heartbeatMs", 0},
                                 {"params", QJsonObject{{"file", paramFile}, {"hash", true}, {"pace", pace}}}};
    double peerSendMs = 0;
    PeerLink peer;
    if (!peer.start(peerConfig, [&peerSendMs](const QJsonObject &event) {
            if (event.value("event").toString() == QLatin1String("paramListSent")) {
                peerSendMs = event.value("sendMs").toDouble();
            }
        })) {
        return 1;
    }
    LinkInterface *link = peer.link();

    for (int run = 0; run < repetitions; ++run) {
        (void) QDir(ParameterManager::parameterCacheDir()).removeRecursively();
        for (const bool cacheHit : {false, true}) {
            auto vehicle = std::make_unique<Vehicle>(link, 1, 1, MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
            ParameterManager *manager = vehicle->parameterManager();
            bool ready = false;
            QObject::connect(manager, &ParameterManager::parametersReadyChanged, [&ready](bool value) { ready = value; });
            // From the first value on: the metadata file and the request before it are paid once.
            double cpuFirstValue = -1;
            QObject::connect(manager, &ParameterManager::factsAdded, [&cpuFirstValue] {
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
    return 0;
}
