// Cost of the ArduPilot plug-in's incoming-message hook for the messages it only passes on: the
// telemetry mix is parsed once, the ids the hook rewrites or notes (HEARTBEAT, PARAM_VALUE,
// RC_CHANNELS(_RAW), STATUSTEXT, BATTERY_STATUS, HOME_POSITION) are left out, and every other
// message goes through the hook of a live ArduPilot vehicle, several times over. Reports the
// mean time per message and the heap allocations made inside the timed loop (goal: under
// 0.5 us, none). Run pinned (taskset -c N).
//
//   bench_APMIncomingMessage [file] [repetitions]

#include "common/AllocationCount.h"
#include "common/TelemetryMix.h"

#include "Comms/LinkInterface.h"
#include "Comms/LinkManager.h"
#include "Comms/MAVLinkProtocol.h"
#include "Comms/UDPConfiguration.h"
#include "FirmwarePlugin/FirmwarePlugin.h"
#include "MAVLink/MAVLinkCodec.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/Vehicle.h"

#include "mavlink_msg_battery_status.h"
#include "mavlink_msg_heartbeat.h"
#include "mavlink_msg_home_position.h"
#include "mavlink_msg_param_value.h"
#include "mavlink_msg_rc_channels.h"
#include "mavlink_msg_rc_channels_raw.h"
#include "mavlink_msg_statustext.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtGui/QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

bool handledByHook(uint32_t msgid)
{
    switch (msgid) {
    case MAVLINK_MSG_ID_HEARTBEAT:
    case MAVLINK_MSG_ID_PARAM_VALUE:
    case MAVLINK_MSG_ID_RC_CHANNELS_RAW:
    case MAVLINK_MSG_ID_RC_CHANNELS:
    case MAVLINK_MSG_ID_STATUSTEXT:
    case MAVLINK_MSG_ID_BATTERY_STATUS:
    case MAVLINK_MSG_ID_HOME_POSITION:
        return true;
    default:
        return false;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication app(argc, argv);
    const int repetitions = argc > 2 ? std::max(1, atoi(argv[2])) : 20;
    const std::optional<std::vector<mavlink_message_t>> mix = BenchTelemetryMix::read(argc, argv);
    if (!mix) {
        return 1;
    }
    std::vector<mavlink_message_t> messages;
    for (const mavlink_message_t &message : *mix) {
        if (!handledByHook(message.msgid)) {
            messages.push_back(message);
        }
    }

    SettingsManager::instance()->init();
    MAVLinkProtocol protocol;
    auto config = std::make_shared<UDPConfiguration>(QStringLiteral("Bench"));
    LinkManager::instance()->createConnectedLink(config);
    LinkInterface *link = config->link();
    if (!link) {
        std::fprintf(stderr, "no link\n");
        return 1;
    }
    Vehicle vehicle(link, 1, 1, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    FirmwarePlugin *plugin = vehicle.firmwarePlugin();

    // Warm-up: first lookups and lazy set-up happen outside the timed loop.
    for (const mavlink_message_t &message : messages) {
        mavlink_message_t copy = message;
        (void)plugin->adjustIncomingMavlinkMessage(&vehicle, &copy);
    }

    uint64_t calls = 0;
    QElapsedTimer timer;
    const uint64_t allocationsBefore = BenchAllocations::count.load();
    timer.start();
    for (int r = 0; r < repetitions; ++r) {
        for (const mavlink_message_t &message : messages) {
            mavlink_message_t copy = message;
            (void)plugin->adjustIncomingMavlinkMessage(&vehicle, &copy);
            ++calls;
        }
    }
    const qint64 nanoseconds = timer.nsecsElapsed();
    const uint64_t allocations = BenchAllocations::count.load() - allocationsBefore;

    std::printf("messages passed on: %llu (%zu distinct, %d repetitions)\n", (unsigned long long)calls,
                messages.size(), repetitions);
    std::printf("mean per message: %.3f us (goal < 0.5 us), including a 280-byte message copy\n",
                double(nanoseconds) / 1e3 / double(calls));
    std::printf("heap allocations in the timed loop: %llu (goal 0)\n", (unsigned long long)allocations);
    return 0;
}
