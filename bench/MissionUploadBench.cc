// A mission upload on loopback: the scripted vehicle (node, test/peers/vehicle.js) asks for each
// item as soon as the previous one arrives; the station uploads 500 items through the mission
// engine as an ArduPilot vehicle (every item goes, home included). Reports the time from the
// write to the vehicle's acknowledgement against 500 PING round trips to the same peer in the
// same run (the floor any request/answer exchange has here), and this process's CPU time per
// item request against that of a PING round trip (receive thread, parser and the vehicle's
// dispatch, which every message pays). Goals: under 1 s for the upload, under 0.1 ms of CPU per
// request.
//
//   bench_MissionUpload [repetitions] [items]

#include "common/PeerLink.h"

#include "MissionManager/MissionItem.h"
#include "MissionManager/MissionManager.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/InitialConnectStateMachine.h"
#include "Vehicle/Vehicle.h"

#include "MAVLinkLib.h"

#include <QtCore/QStandardPaths>
#include <QtGui/QGuiApplication>

#include <memory>

namespace {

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
    PeerLink peer;
    if (!peer.start({{"heartbeatMs", 0}, {"autopilot", int(MAV_AUTOPILOT_ARDUPILOTMEGA)}})) {
        return 1;
    }
    LinkInterface *link = peer.link();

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
        const double pingCpuBefore = cpuSeconds();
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
        const double pingCpu = cpuSeconds() - pingCpuBefore;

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
                    "%.1f us CPU per item request (goal < 100 us; a PING round trip %.1f us)\n",
                    run + 1, itemCount, failed ? "FAILED" : (done ? "uploaded" : "NOT DONE"), ms, itemCount, pingMs,
                    pingMs > 0 ? ms / pingMs : 0.0, cpu * 1e6 / itemCount, pingCpu * 1e6 / itemCount);
    }
    return 0;
}
