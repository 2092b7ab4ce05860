// The telemetry mix (three vehicles) replayed through the vehicles' telemetry groups.
//
// 1. Notification rates: the mix is handed to the three vehicles as fast as they take it while
//    the event loop runs, for a few seconds of wall time. Per fact, the valueChanged signals
//    per second (the vehicle group batches to 100 ms, the others to 1000 ms) and the signals
//    that repeat the value the fact announced last.
// 2. Cost of one message through all groups of one vehicle (the lists' creation check, every
//    registered group, the vehicle group), per message id, against an empty loop over the
//    same messages. Run pinned (taskset -c N).
//
//   bench_TelemetryReplay [file] [seconds] [repetitions]

#include "common/TelemetryMix.h"

#include "Comms/LinkInterface.h"
#include "Comms/LinkManager.h"
#include "Comms/MAVLinkProtocol.h"
#include "Comms/UDPConfiguration.h"
#include "FactSystem/Fact.h"
#include "FactSystem/FactGroupListModel.h"
#include "MAVLink/MAVLinkCodec.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtGui/QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

// Drives one list of messages through both measurements. First, three vehicles sharing a link take
// the messages in chunks between event loop passes, while lambdas attached to their facts write
// into these counters, from which the rates are worked out. Then the first vehicle, with the state
// the replay left in it, has its groups timed message by message. The link must exist before the
// vehicles are built, and the counters must outlive the facts that write to them through plain
// pointers.
struct FactSignals {
    QString name;
    bool vehicleGroup = false;
    uint64_t emitted = 0;
    uint64_t repeats = 0;
    QVariant last;
    bool haveLast = false;
};

// Every fact of the vehicle and of its groups, counted as it signals.
void watchFacts(Vehicle *vehicle, std::vector<std::unique_ptr<FactSignals>> &counters)
{
    const auto watch = [&](FactGroup *group, const QString &prefix, bool vehicleGroup) {
        for (const QString &name : group->factNames()) {
            auto counter = std::make_unique<FactSignals>();
            counter->name = prefix + name;
            counter->vehicleGroup = vehicleGroup;
            // The plain pointer stays good while the vector grows, because growing moves the
            // unique_ptr and not the object it owns.
            FactSignals *c = counter.get();
            QObject::connect(group->getFact(name), &Fact::valueChanged, [c](const QVariant &value) {
                ++c->emitted;
                // Only neighbouring signals are compared: the values 5, 5, 6, 5 give four emitted
                // and one repeat. haveLast keeps the first signal from being compared with the
                // empty QVariant.
                if (c->haveLast && value == c->last) {
                    ++c->repeats;
                }
                c->last = value;
                c->haveLast = true;
            });
            counters.push_back(std::move(counter));
        }
    };
    watch(vehicle, QStringLiteral("vehicle."), true);
    for (const QString &groupName : vehicle->factGroupNames()) {
        watch(vehicle->getFactGroup(groupName), groupName + QLatin1Char('.'), false);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // Must come before the QGuiApplication, which picks its platform plug-in while it is
    // constructed; with offscreen no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication app(argc, argv);
    // atoi gives 0 for text that is not a number, so such an argument ends up as 1 second, as does
    // a negative one.
    const int seconds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const int repetitions = argc > 3 ? std::max(1, atoi(argv[3])) : 5;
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

    // 1. Notification rates.
    std::vector<std::unique_ptr<FactSignals>> counters;
    for (const std::unique_ptr<Vehicle> &vehicle : vehicles) {
        watchFacts(vehicle.get(), counters);
    }
    // Messages handed over between two passes of the event loop. 700 messages would go out as 300,
    // 300 and 100, then start again from the first. Timers and queued calls get to run only in
    // processEvents, so a much larger chunk would hold them back.
    constexpr size_t chunk = 300;
    uint64_t replayed = 0;
    QElapsedTimer wall;
    wall.start();
    size_t next = 0;
    while (wall.elapsed() < seconds * 1000) {
        for (size_t end = std::min(next + chunk, messages.size()); next < end; ++next) {
            for (const std::unique_ptr<Vehicle> &vehicle : vehicles) {
                vehicle->_mavlinkMessageReceived(link, messages[next]);
            }
            // Counted once per message, not once per vehicle, so one full chunk adds 300 although
            // it makes 900 calls.
            ++replayed;
        }
        if (next == messages.size()) {
            next = 0;
        }
        QCoreApplication::processEvents();
    }
    // The time limit is checked only between chunks, so the loop runs somewhat past it; the rates
    // divide by the time really taken.
    const double elapsed = wall.nsecsElapsed() / 1e9;

    double vehicleMax = 0;
    double othersMax = 0;
    uint64_t repeats = 0;
    const FactSignals *vehicleBusiest = nullptr;
    const FactSignals *othersBusiest = nullptr;
    for (const std::unique_ptr<FactSignals> &c : counters) {
        const double rate = c->emitted / elapsed;
        // With >= and a start of 0, even a fact that never signalled can be named, so the pointer
        // stays null only when there are no facts of that kind. On a tie the later fact wins.
        if (c->vehicleGroup && rate >= vehicleMax) {
            vehicleMax = rate;
            vehicleBusiest = c.get();
        } else if (!c->vehicleGroup && rate >= othersMax) {
            othersMax = rate;
            othersBusiest = c.get();
        }
        repeats += c->repeats;
    }
    std::printf("replayed %llu messages to 3 vehicles in %.2f s (%.0f messages/s)\n",
                static_cast<unsigned long long>(replayed), elapsed, replayed / elapsed);
    std::printf("valueChanged per fact and second: vehicle group at most %.2f (%s; goal 10), "
                "other groups at most %.2f (%s; goal 1)\n",
                vehicleMax, vehicleBusiest ? qPrintable(vehicleBusiest->name) : "-", othersMax,
                othersBusiest ? qPrintable(othersBusiest->name) : "-");
    std::printf("signals repeating the last announced value: %llu (goal 0)\n\n",
                static_cast<unsigned long long>(repeats));

    // 2. Cost through all groups of one vehicle, against an empty loop.
    Vehicle *vehicle = vehicles.front().get();
    std::vector<FactGroup *> groups;
    for (const QString &groupName : vehicle->factGroupNames()) {
        groups.push_back(vehicle->getFactGroup(groupName));
    }
    auto *batteries = qobject_cast<FactGroupListModel *>(vehicle->batteries());
    auto *escs = qobject_cast<FactGroupListModel *>(vehicle->escs());
    // Per message id, the number of calls and their summed nanoseconds. A new id starts with both
    // at zero, and the map's order prints the table by rising id.
    std::map<uint32_t, std::pair<uint64_t, int64_t>> perId;
    int64_t baseline = 0;
    QElapsedTimer timer;
    // Volatile makes each read and write really happen; otherwise the compiler could drop the loop
    // that serves as the baseline.
    volatile uint32_t sink = 0;
    for (int r = 0; r < repetitions; ++r) {
        timer.start();
        for (const mavlink_message_t &message : messages) {
            sink = sink + message.msgid;
        }
        baseline += timer.nsecsElapsed();
        for (const mavlink_message_t &message : messages) {
            timer.start();
            // The cast gives null if the object is not a FactGroupListModel, and that list's step
            // is then left out of the timing.
            if (batteries) {
                batteries->handleMessageForFactGroupCreation(vehicle, message);
            }
            if (escs) {
                escs->handleMessageForFactGroupCreation(vehicle, message);
            }
            for (FactGroup *group : groups) {
                group->handleMessage(vehicle, message);
            }
            // The qualified name calls the VehicleFactGroup implementation directly, without
            // virtual dispatch, so an override in Vehicle would not run here.
            vehicle->VehicleFactGroup::handleMessage(vehicle, message);
            auto &[calls, nanoseconds] = perId[message.msgid];
            ++calls;
            nanoseconds += timer.nsecsElapsed();
        }
    }
    const double baselineNs = double(baseline) / (double(messages.size()) * repetitions);
    // The 3 added to the registered groups stands for the two lists and the vehicle group. The
    // empty loop's figure is printed for comparison and not subtracted from the means below.
    std::printf("%zu groups; one message through all of them (ns), %d repetitions; empty loop %.1f ns\n",
                groups.size() + 3, repetitions, baselineNs);
    std::printf("%-12s %12s %14s\n", "message id", "mean (ns)", "share of 3 us");
    for (const auto &[msgid, timing] : perId) {
        // 3 us is 3000 ns, so the percentage is mean / 3000 * 100, or mean / 30: a mean of 600 ns
        // shows as 20%.
        const double mean = double(timing.second) / double(timing.first);
        std::printf("%-12u %12.1f %13.1f%%\n", msgid, mean, mean / 30.0);
    }

    // The vehicles go first, while the link they were given is still connected and the counters
    // their facts write to still exist. Left to the end of main, the counters, declared later,
    // would be destroyed before them.
    vehicles.clear();
    LinkManager::instance()->disconnectAll();
    return 0;
}
