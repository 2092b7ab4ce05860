// Cost of the vehicle's receive road on one core: the telemetry mix (three vehicles, system ids
// 1 to 3) is parsed once, then every message is handed to each of the three vehicles, as the
// protocol's signal does. Per message id: the mean time a vehicle spends on its own messages,
// and on the messages of the other two (the system filter alone, the baseline). At the end,
// the messages per second one vehicle takes on one core. Run pinned (taskset -c N).
//
//   bench_VehicleDispatch [file] [repetitions]

#include "common/TelemetryMix.h"

#include "Comms/LinkInterface.h"
#include "Comms/LinkManager.h"
#include "Comms/MAVLinkProtocol.h"
#include "Comms/UDPConfiguration.h"
#include "MAVLink/MAVLinkCodec.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtGui/QGuiApplication>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

struct Timing {
    uint64_t calls = 0;
    int64_t nanoseconds = 0;

    double meanMicroseconds() const { return calls ? nanoseconds / 1e3 / double(calls) : 0.0; }
};

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication app(argc, argv);
    const int repetitions = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    const std::optional<std::vector<mavlink_message_t>> mix = BenchTelemetryMix::read(argc, argv);
    if (!mix) {
        return 1;
    }
    const std::vector<mavlink_message_t> &messages = *mix;

    SettingsManager::instance()->init();
    MAVLinkProtocol protocol;
    auto config = std::make_shared<UDPConfiguration>(QStringLiteral("Bench"));
    LinkManager::instance()->createConnectedLink(config);
    LinkInterface *link = config->link();
    if (!link) {
        std::fprintf(stderr, "no link\n");
        return 1;
    }

    std::vector<std::unique_ptr<Vehicle>> vehicles;
    for (int id = 1; id <= 3; ++id) {
        vehicles.push_back(std::make_unique<Vehicle>(link, id, 1, MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR));
    }

    std::map<uint32_t, Timing> own;
    std::map<uint32_t, Timing> others;
    Timing ownTotal;
    QElapsedTimer timer;
    for (int r = 0; r < repetitions; ++r) {
        for (const mavlink_message_t &message : messages) {
            for (const std::unique_ptr<Vehicle> &vehicle : vehicles) {
                timer.start();
                vehicle->_mavlinkMessageReceived(link, message);
                const int64_t elapsed = timer.nsecsElapsed();
                Timing &timing = message.sysid == vehicle->id() ? own[message.msgid] : others[message.msgid];
                ++timing.calls;
                timing.nanoseconds += elapsed;
                if (message.sysid == vehicle->id()) {
                    ++ownTotal.calls;
                    ownTotal.nanoseconds += elapsed;
                }
            }
        }
    }

    std::printf("%zu messages x %d repetitions, 3 vehicles\n\n", messages.size(), repetitions);
    std::printf("%-22s %14s %16s %10s\n", "message id", "own (us)", "filtered (us)", "ratio");
    for (const auto &[msgid, timing] : own) {
        const double filtered = others[msgid].meanMicroseconds();
        std::printf("%-22u %14.3f %16.3f %10.1f\n", msgid, timing.meanMicroseconds(), filtered,
                    filtered > 0 ? timing.meanMicroseconds() / filtered : 0.0);
    }
    const double perVehicle = ownTotal.calls / 3.0 / (ownTotal.nanoseconds / 1e9 / 3.0);
    std::printf("\nown messages: %.3f us mean; one vehicle takes %.0f messages/s on one core\n",
                ownTotal.meanMicroseconds(), perVehicle);

    vehicles.clear();
    LinkManager::instance()->disconnectAll();
    return 0;
}
