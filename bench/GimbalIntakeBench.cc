// Cost of the gimbal controller's intake for messages that are not its own (the bulk of a
// vehicle's traffic): every message reaches it through the vehicle's signal. Timed with the signal
// delivery included, beside the same signal delivered to an empty receiver in the same run.
// Run pinned (taskset -c N).
//
//   bench_GimbalIntake [messages]

#include "Comms/LinkInterface.h"
#include "Comms/LinkManager.h"
#include "Comms/MAVLinkProtocol.h"
#include "Comms/UDPConfiguration.h"
#include "Gimbal/GimbalController.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/Vehicle.h"

#include "MAVLinkLib.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QStandardPaths>
#include <QtGui/QGuiApplication>

#include <cstdio>
#include <vector>

namespace {

// A telemetry mix of the autopilot: none of it is the gimbal protocol.
std::vector<mavlink_message_t> unrelatedMessages()
{
    std::vector<mavlink_message_t> messages(6);
    (void)mavlink_msg_attitude_pack(1, 1, &messages[0], 1000, 0.1f, 0.2f, 0.3f, 0, 0, 0);
    (void)mavlink_msg_global_position_int_pack(1, 1, &messages[1], 1000, 473977420, 85455940, 500000, 20000, 0, 0,
                                               0, 9000);
    (void)mavlink_msg_vfr_hud_pack(1, 1, &messages[2], 10, 10, 90, 50, 500, 0);
    (void)mavlink_msg_sys_status_pack(1, 1, &messages[3], 0, 0, 0, 500, 12000, 100, 80, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const float q[4] = {1, 0, 0, 0};
    (void)mavlink_msg_attitude_quaternion_pack(1, 1, &messages[4], 1000, 1, 0, 0, 0, 0, 0, 0, q);
    (void)mavlink_msg_local_position_ned_pack(1, 1, &messages[5], 1000, 1, 2, 3, 0, 0, 0);
    return messages;
}

double nanosecondsPerMessage(Vehicle &vehicle, const std::vector<mavlink_message_t> &messages, int count)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        emit vehicle.mavlinkMessageReceived(messages[size_t(i) % messages.size()]);
    }
    return double(timer.nsecsElapsed()) / count;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1000, atoi(argv[1])) : 5000000;

    SettingsManager::instance()->init();
    MAVLinkProtocol protocol;
    auto config = std::make_shared<UDPConfiguration>(QStringLiteral("Bench"));
    LinkManager::instance()->createConnectedLink(config);
    LinkInterface *link = config->link();
    if (!link) {
        std::fprintf(stderr, "no link\n");
        return 1;
    }
    Vehicle vehicle(link, 1, 1, MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    emit vehicle.initialConnectCompleteChanged();
    const std::vector<mavlink_message_t> messages = unrelatedMessages();

    // Only the receiver under test hears the signal.
    (void)QObject::disconnect(&vehicle, &Vehicle::mavlinkMessageReceived, nullptr, nullptr);
    QObject empty;
    QMetaObject::Connection connection =
        QObject::connect(&vehicle, &Vehicle::mavlinkMessageReceived, &empty, [](const mavlink_message_t &) {});
    (void)nanosecondsPerMessage(vehicle, messages, count / 10);
    const double baseline = nanosecondsPerMessage(vehicle, messages, count);
    QObject::disconnect(connection);

    connection = QObject::connect(&vehicle, SIGNAL(mavlinkMessageReceived(mavlink_message_t)),
                                  vehicle.gimbalController(), SLOT(_mavlinkMessageReceived(mavlink_message_t)));
    if (!connection) {
        std::fprintf(stderr, "the gimbal controller's intake was not found\n");
        return 1;
    }
    (void)nanosecondsPerMessage(vehicle, messages, count / 10);
    const double gimbal = nanosecondsPerMessage(vehicle, messages, count);

    std::printf("%d unrelated messages\n", count);
    std::printf("empty receiver:    %8.1f ns per message\n", baseline);
    std::printf("gimbal controller: %8.1f ns per message (%.2fx the empty receiver)\n", gimbal, gimbal / baseline);
    // On a busy machine the two can come out in either order; the goal is on the controller's whole
    // cost, signal delivery included.
    std::printf("goal: the gimbal controller under 1000 ns per message\n");

    LinkManager::instance()->disconnectAll();
    return 0;
}
