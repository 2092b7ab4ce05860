// A mission upload on loopback: the scripted vehicle (node, test/peers/vehicle.js) asks for each
// item as soon as the previous one arrives; the station uploads 500 items through the mission
// engine as an ArduPilot vehicle (every item goes, home included). Reports the time from the
// write to the vehicle's acknowledgement against 500 PING round trips to the same peer in the
// same run (the floor any request/answer exchange has here), and this process's CPU time per
// item request. Goals: under 1 s for the upload, under 0.1 ms of CPU per request.
//
//   bench_MissionUpload [repetitions] [items]

#include "Comms/LinkInterface.h"
#include "Comms/LinkManager.h"
#include "Comms/MAVLinkProtocol.h"
#include "Comms/UDPConfiguration.h"
#include "MissionManager/MissionItem.h"
#include "MissionManager/MissionManager.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/InitialConnectStateMachine.h"
#include "Vehicle/Vehicle.h"

#include "MAVLinkLib.h"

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
    // A coarse wake-up keeps the bound while the loop blocks for events instead of polling.
    QTimer wake;
    wake.start(50);
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < boundMsecs) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return done();
}

mavlink_message_t ping(LinkInterface *link, uint32_t seq)
{
    mavlink_message_t message{};
    (void) mavlink_msg_ping_pack_chan(uint8_t(MAVLinkProtocol::getSystemId()), uint8_t(MAVLinkProtocol::componentId()),
                                      link->mavlinkChannel(), &message, seq, seq, 0, 0);
    return message;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication app(argc, argv);
    const int repetitions = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const int itemCount = argc > 2 ? std::max(1, atoi(argv[2])) : 500;

    SettingsManager::instance()->init();
    MAVLinkProtocol protocol;
    auto *config = new UDPConfiguration(QStringLiteral("Bench"));
    config->setLocalPort(0);
    const SharedLinkConfigurationPtr shared = LinkManager::instance()->addConfiguration(config);

    const QDir here = QFileInfo(QStringLiteral(__FILE__)).dir();
    const QString peerScript = here.filePath(QStringLiteral("../test/peers/vehicle.js"));
    QProcess peer;
    const QJsonObject peerConfig{{"heartbeatMs", 0}, {"autopilot", int(MAV_AUTOPILOT_ARDUPILOTMEGA)}};
    peer.setWorkingDirectory(here.filePath(QStringLiteral("../test/peers")));
    peer.start(QStringLiteral("node"), {peerScript, QString::fromUtf8(QJsonDocument(peerConfig).toJson(QJsonDocument::Compact))});
    if (!peer.waitForReadyRead(30000)) {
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
    // The peer's reports are not read: its pipe must not fill up.
    QObject::connect(&peer, &QProcess::readyReadStandardOutput, &peer, [&peer] { (void) peer.readAllStandardOutput(); });

    auto vehicle = std::make_unique<Vehicle>(link, 1, 1, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    // Only the upload runs: the connect sequence's requests stay out of the figures.
    delete vehicle->initialConnectStateMachine();
    MissionManager *missions = vehicle->missionManager();
    uint32_t lastPong = 0;
    QObject::connect(vehicle.get(), &Vehicle::mavlinkMessageReceived, [&lastPong](const mavlink_message_t &message) {
        if (message.msgid == MAVLINK_MSG_ID_PING) {
            lastPong = mavlink_msg_ping_get_seq(&message);
        }
    });

    for (int run = 0; run < repetitions; ++run) {
        QElapsedTimer pingWall;
        pingWall.start();
        for (int i = 0; i < itemCount; ++i) {
            const uint32_t seq = uint32_t(run * itemCount + i + 1);
            (void) vehicle->sendMessageOnLinkThreadSafe(link, ping(link, seq));
            if (!spin([&lastPong, seq] { return lastPong == seq; }, 5000)) {
                std::fprintf(stderr, "PING %u got no answer\n", seq);
                return 1;
            }
        }
        const double pingMs = pingWall.nsecsElapsed() / 1e6;

        QList<MissionItem *> items;
        for (int i = 0; i < itemCount; ++i) {
            items.append(new MissionItem(i, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0,
                                         47.3977419 + i * 1e-4, 8.5455938, 30, true, false, nullptr));
        }
        bool done = false;
        bool failed = false;
        const QMetaObject::Connection connection =
            QObject::connect(missions, &PlanManager::sendComplete, [&done, &failed](bool error) {
                done = true;
                failed = error;
            });
        QElapsedTimer wall;
        const double cpuBefore = cpuSeconds();
        wall.start();
        missions->writeMissionItems(items);
        spin([&done] { return done; }, 60000);
        const double ms = wall.nsecsElapsed() / 1e6;
        const double cpu = cpuSeconds() - cpuBefore;
        QObject::disconnect(connection);
        std::printf("run %d: %d items %s in %.1f ms (goal < 1000 ms), %d PING round trips %.1f ms, ratio %.2f; "
                    "%.1f us CPU per item request (goal < 100 us)\n",
                    run + 1, itemCount, failed ? "FAILED" : (done ? "uploaded" : "NOT DONE"), ms, itemCount, pingMs,
                    pingMs > 0 ? ms / pingMs : 0.0, cpu * 1e6 / itemCount);
    }
    vehicle.reset();
    peer.closeWriteChannel();
    peer.waitForFinished(5000);
    return 0;
}
