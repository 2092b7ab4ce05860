// The joystick's send path: Vehicle::sendJoystickDataThreadSafe called at 50 Hz from a thread of
// its own while the main thread keeps sending through the same vehicle and link. Each call is
// timed from its start until it returns, by when the UDP link has put the datagram on its
// socket (or queued it to the worker, when the socket was not ready), and the heap allocations
// the calling thread makes in between are counted (malloc, calloc, realloc and operator new all
// end in malloc here).
// A first phase times LinkInterface::writeMessage alone with a packed message, so the figures
// show what composing MANUAL_CONTROL on the vehicle adds to the link's own cost. Prints p50,
// p99 and the maximum, and allocations per send, of both. Run pinned (taskset -c N,M).
//
//   bench_JoystickSend [sends]

#include "Comms/LinkInterface.h"
#include "Comms/LinkManager.h"
#include "Comms/MAVLinkProtocol.h"
#include "Comms/UDPConfiguration.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/Vehicle.h"

#include "MAVLinkLib.h"

#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
}

namespace {

using Clock = std::chrono::steady_clock;

// Only the timed thread counts, and only while a send is being timed.
thread_local bool t_counting = false;
thread_local long t_allocations = 0;

} // namespace

extern "C" void *malloc(size_t size)
{
    if (t_counting) {
        ++t_allocations;
    }
    return __libc_malloc(size);
}

extern "C" void *calloc(size_t count, size_t size)
{
    if (t_counting) {
        ++t_allocations;
    }
    return __libc_calloc(count, size);
}

extern "C" void *realloc(void *pointer, size_t size)
{
    if (t_counting) {
        ++t_allocations;
    }
    return __libc_realloc(pointer, size);
}

namespace {

struct Phase
{
    std::vector<double> micros;
    long allocations = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication app(argc, argv);
    const int sends = argc > 1 ? std::max(10, atoi(argv[1])) : 1000;

    SettingsManager::instance()->init();
    MAVLinkProtocol protocol;
    auto config = std::make_shared<UDPConfiguration>(QStringLiteral("Bench"));
    config->setLocalPort(0);
    // Nobody listens there: the datagrams end in the kernel.
    config->addHost(QStringLiteral("127.0.0.1"), 9);
    LinkManager::instance()->createConnectedLink(config);
    LinkInterface *link = config->link();
    if (!link) {
        std::fprintf(stderr, "no link\n");
        return 1;
    }
    auto vehicle = std::make_unique<Vehicle>(link, 1, 1, MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);

    // The main thread's own traffic meanwhile: a heartbeat-sized message every 5 ms.
    QTimer mainSends;
    (void) QObject::connect(&mainSends, &QTimer::timeout, &app, [&] {
        mavlink_message_t message;
        (void) mavlink_msg_named_value_int_pack_chan(uint8_t(MAVLinkProtocol::getSystemId()),
                                                     uint8_t(MAVLinkProtocol::componentId()), link->mavlinkChannel(),
                                                     &message, 0, "main", 1);
        (void) vehicle->sendMessageOnLinkThreadSafe(link, message);
    });
    mainSends.start(5);

    Phase linkOnly;
    Phase joystick;
    std::thread sender([&] {
        mavlink_message_t packed;
        (void) mavlink_msg_manual_control_pack_chan(uint8_t(MAVLinkProtocol::getSystemId()),
                                                    uint8_t(MAVLinkProtocol::componentId()), link->mavlinkChannel(),
                                                    &packed, 1, 100, -200, 500, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                    0);
        const float none = std::nanf("");
        // 50 Hz, each call timed from its start to its return.
        const auto paced = [&](Phase &phase, const std::function<void(int)> &send) {
            Clock::time_point next = Clock::now();
            for (int i = 0; i < sends; ++i) {
                next += std::chrono::milliseconds(20);
                std::this_thread::sleep_until(next);
                t_allocations = 0;
                t_counting = true;
                const Clock::time_point start = Clock::now();
                send(i);
                const Clock::time_point end = Clock::now();
                t_counting = false;
                phase.micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
                phase.allocations += t_allocations;
            }
            std::sort(phase.micros.begin(), phase.micros.end());
        };
        // The link's socket comes up on its worker after connecting: warm it before timing.
        for (int i = 0; i < 10; ++i) {
            link->writeMessage(packed);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        paced(linkOnly, [&](int) { link->writeMessage(packed); });
        paced(joystick, [&](int i) {
            const float axis = float(i % 100) / 100.0F;
            vehicle->sendJoystickDataThreadSafe(axis, -axis, 0.0F, 0.5F, 0, 0, none, none, axis, none, none, none,
                                                none, none);
        });
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });

    app.exec();
    sender.join();
    mainSends.stop();

    const auto percentile = [](const std::vector<double> &micros, double p) {
        return micros[std::min(micros.size() - 1, size_t(p * double(micros.size())))];
    };
    const auto print = [&](const char *label, const Phase &phase) {
        std::printf("%-30s p50 %.1f us, p99 %.1f us, max %.1f us, %.2f heap allocations per send\n", label,
                    percentile(phase.micros, 0.5), percentile(phase.micros, 0.99), phase.micros.back(),
                    double(phase.allocations) / double(sends));
    };
    print("LinkInterface::writeMessage:", linkOnly);
    print("sendJoystickDataThreadSafe:", joystick);
    std::printf("allocations added by the joystick path: %.2f per send (messagesSent %u)\n",
                double(joystick.allocations - linkOnly.allocations) / double(sends), vehicle->messagesSent());
    const double p99 = percentile(joystick.micros, 0.99);

    vehicle.reset();
    LinkManager::instance()->disconnectAll();
    return p99 < 200.0 ? 0 : 2;
}
