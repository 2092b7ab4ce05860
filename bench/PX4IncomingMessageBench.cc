// Cost of the PX4 plug-in's look at every incoming message (adjustIncomingMavlinkMessage) on one
// core: the telemetry mix is parsed once, then each message is handed to the plug-in for a PX4
// vehicle, against the base plug-in's empty hook as the baseline. Reports the mean time added per
// message for ids other than AUTOPILOT_VERSION (goal: below 0.5 us) and the heap allocations made
// while the hook ran (goal: none). Run pinned (taskset -c N).
//
//   bench_PX4IncomingMessage [file] [repetitions]

#include "common/AllocationCount.h"
#include "common/TelemetryMix.h"

#include "FirmwarePlugin/PX4/PX4FirmwarePlugin.h"
#include "MAVLink/MAVLinkCodec.h"
#include "MAVLinkLib.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtGui/QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Run {
    int64_t nanoseconds = 0;
    uint64_t messages = 0;
    uint64_t allocations = 0;
};

// Every message other than AUTOPILOT_VERSION through the hook, `repetitions` times.
Run measure(FirmwarePlugin *plugin, Vehicle *vehicle, const std::vector<mavlink_message_t> &messages,
            int repetitions)
{
    Run run;
    bool kept = true;
    const uint64_t allocationsBefore = BenchAllocations::count.load();
    QElapsedTimer timer;
    timer.start();
    for (int r = 0; r < repetitions; ++r) {
        for (const mavlink_message_t &message : messages) {
            // The vehicle hands the hook its own copy of the message, hot in the cache; so do we,
            // for both hooks alike, so that the difference is the hook's own work.
            mavlink_message_t adjusted = message;
            kept = plugin->adjustIncomingMavlinkMessage(vehicle, &adjusted) && kept;
        }
    }
    run.nanoseconds = timer.nsecsElapsed();
    run.allocations = BenchAllocations::count.load() - allocationsBefore;
    run.messages = uint64_t(messages.size()) * uint64_t(repetitions);
    if (!kept) {
        std::fprintf(stderr, "a message was dropped\n");
    }
    return run;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication app(argc, argv);
    const int repetitions = argc > 2 ? std::max(1, atoi(argv[2])) : 50;
    const std::optional<std::vector<mavlink_message_t>> mix = BenchTelemetryMix::read(argc, argv);
    if (!mix) {
        return 1;
    }
    std::vector<mavlink_message_t> messages;
    size_t versionMessages = 0;
    for (const mavlink_message_t &message : *mix) {
        if (message.msgid == MAVLINK_MSG_ID_AUTOPILOT_VERSION) {
            ++versionMessages;
        } else {
            messages.push_back(message);
        }
    }

    SettingsManager::instance()->init();
    Vehicle vehicle(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    PX4FirmwarePlugin px4;
    px4.initializeVehicle(&vehicle);
    FirmwarePlugin base;

    // A warm-up round each, then the measured ones.
    (void)measure(&base, &vehicle, messages, 1);
    (void)measure(&px4, &vehicle, messages, 1);
    const Run baseline = measure(&base, &vehicle, messages, repetitions);
    const Run plugin = measure(&px4, &vehicle, messages, repetitions);

    const double baselineNs = double(baseline.nanoseconds) / double(baseline.messages);
    const double pluginNs = double(plugin.nanoseconds) / double(plugin.messages);
    std::printf("messages: %zu other ids (%zu AUTOPILOT_VERSION left out) x %d\n", messages.size(), versionMessages,
                repetitions);
    std::printf("base hook:   %.1f ns/message\n", baselineNs);
    std::printf("PX4 hook:    %.1f ns/message\n", pluginNs);
    std::printf("added:       %.3f us/message (goal < 0.5 us)\n", (pluginNs - baselineNs) / 1e3);
    std::printf("allocations: %llu while the PX4 hook ran (goal 0)\n", static_cast<unsigned long long>(plugin.allocations));
    return 0;
}
