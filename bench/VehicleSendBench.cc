// Latency of the vehicle's send call from a second thread, as the joystick makes it: 50 sends a
// second of a small message through Vehicle::sendMessageOnLinkThreadSafe on a UDP link, each
// timed from the call until the link has handed its datagram to the kernel (on the calling
// thread, or on the link's worker when the datagram went that way). That moment is the kernel's
// receive time stamp on a local socket (SO_TIMESTAMPNS: loopback delivers within the sender's
// sendto()), so the wake-up of the bench's own reader thread is not counted. A
// baseline measured first in the same run sends the same datagrams with sendto() from the same
// thread. Prints the 50th, 99th percentile and the maximum of both; the send path should keep
// its 99th under 200 us. Run pinned (taskset -c N,M).
//
//   bench_VehicleSend [sends]

#include "common/StampedReceive.h"

#include "Comms/LinkInterface.h"
#include "Comms/LinkManager.h"
#include "Comms/MAVLinkProtocol.h"
#include "Comms/UDPConfiguration.h"
#include "MAVLink/MAVLinkCodec.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/Vehicle.h"

#include "MAVLinkLib.h"

#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The kernel stamps datagrams on the real-time clock.
using Clock = std::chrono::system_clock;

int openReceiver(quint16 *port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        return -1;
    }
    timeval timeout{1, 0};
    (void) ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    const int on = 1;
    (void) ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof(on));
    *port = ntohs(address.sin_port);
    return fd;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication app(argc, argv);
    const int sends = argc > 1 ? std::max(10, atoi(argv[1])) : 1000;

    quint16 receiverPort = 0;
    const int receiver = openReceiver(&receiverPort);
    if (receiver < 0) {
        std::fprintf(stderr, "no receiver socket\n");
        return 1;
    }

    SettingsManager::instance()->init();
    MAVLinkProtocol protocol;
    auto config = std::make_shared<UDPConfiguration>(QStringLiteral("Bench"));
    config->setLocalPort(0);
    config->addHost(QStringLiteral("127.0.0.1"), receiverPort);
    LinkManager::instance()->createConnectedLink(config);
    LinkInterface *link = config->link();
    if (!link) {
        std::fprintf(stderr, "no link\n");
        return 1;
    }
    auto vehicle = std::make_unique<Vehicle>(link, 1, 1, MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);

    // Index i is the baseline's i-th send, sends + i the send path's.
    const size_t total = size_t(2 * sends);
    std::vector<Clock::time_point> sentAt(total);
    std::vector<Clock::time_point> returnedAt(total);
    std::vector<Clock::time_point> arrivedAt(total);
    std::atomic<bool> done{false};

    std::thread reader([&] {
        uint8_t buffer[512];
        mavlink_status_t status{};
        mavlink_message_t message{};
        while (!done.load()) {
            const auto [size, now] = receiveStamped(receiver, buffer, sizeof(buffer));
            for (ssize_t i = 0; i < size; ++i) {
                if (mavlink_parse_char(MAVLINK_COMM_3, buffer[i], &message, &status) &&
                    message.msgid == MAVLINK_MSG_ID_NAMED_VALUE_INT) {
                    const int32_t index = mavlink_msg_named_value_int_get_value(&message);
                    if (index >= 0 && size_t(index) < total) {
                        arrivedAt[size_t(index)] = now;
                    }
                }
            }
        }
    });

    const int direct = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in receiverAddress{};
    receiverAddress.sin_family = AF_INET;
    receiverAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    receiverAddress.sin_port = htons(receiverPort);

    std::thread sender([&] {
        char name[10] = "bench";
        const auto pack = [&](int32_t value) {
            mavlink_message_t message;
            (void) mavlink_msg_named_value_int_pack_chan(uint8_t(MAVLinkProtocol::getSystemId()),
                                                         uint8_t(MAVLinkProtocol::componentId()),
                                                         link->mavlinkChannel(), &message, 0, name, value);
            return message;
        };
        // Sends at 50 Hz, timing each from just before the call.
        const auto paced = [&](int first, const std::function<void(const mavlink_message_t &)> &send) {
            Clock::time_point next = Clock::now();
            for (int i = 0; i < sends; ++i) {
                const mavlink_message_t message = pack(first + i);
                next += std::chrono::milliseconds(20);
                std::this_thread::sleep_until(next);
                sentAt[size_t(first + i)] = Clock::now();
                send(message);
                returnedAt[size_t(first + i)] = Clock::now();
            }
        };
        paced(0, [&](const mavlink_message_t &message) {
            uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
            const uint16_t length = mavlink_msg_to_send_buffer(buffer, &message);
            (void) ::sendto(direct, buffer, length, 0, reinterpret_cast<const sockaddr *>(&receiverAddress),
                            sizeof(receiverAddress));
        });
        // The link's socket comes up on its worker after connecting: warm it before timing.
        for (int i = 0; i < 10; ++i) {
            (void) vehicle->sendMessageOnLinkThreadSafe(link, pack(-1));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        paced(sends, [&](const mavlink_message_t &message) {
            (void) vehicle->sendMessageOnLinkThreadSafe(link, message);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });

    app.exec();
    sender.join();
    done.store(true);
    reader.join();
    ::close(direct);
    ::close(receiver);

    // Times from the call to `until` of one phase in microseconds, sorted; only the sends that arrived.
    const auto latencies = [&](int first, const std::vector<Clock::time_point> &until) {
        std::vector<double> micros;
        for (int i = first; i < first + sends; ++i) {
            if (arrivedAt[size_t(i)] != Clock::time_point{}) {
                micros.push_back(std::chrono::duration<double, std::micro>(until[size_t(i)] - sentAt[size_t(i)]).count());
            }
        }
        std::sort(micros.begin(), micros.end());
        return micros;
    };
    const std::vector<double> baseline = latencies(0, arrivedAt);
    const std::vector<double> sendPath = latencies(sends, arrivedAt);
    if (baseline.empty() || sendPath.empty()) {
        std::fprintf(stderr, "nothing arrived\n");
        return 1;
    }
    const auto percentile = [](const std::vector<double> &micros, double p) {
        return micros[std::min(micros.size() - 1, size_t(p * micros.size()))];
    };
    const auto print = [&](const char *label, const std::vector<double> &micros) {
        std::printf("%-26s %zu of %d arrived: p50 %.1f us, p99 %.1f us, max %.1f us\n", label, micros.size(), sends,
                    percentile(micros, 0.5), percentile(micros, 0.99), micros.back());
    };
    print("baseline sendto():", baseline);
    print("sendMessageOnLinkThreadSafe:", sendPath);
    // The caller's own share: a slow call points at the send path, a slow hand-over at the worker's wake-up.
    print("  of which the call itself:", latencies(sends, returnedAt));
    std::printf("p99 ratio to baseline %.1f (messagesSent %u)\n",
                percentile(sendPath, 0.99) / percentile(baseline, 0.99), vehicle->messagesSent());
    const double p99 = percentile(sendPath, 0.99);

    vehicle.reset();
    LinkManager::instance()->disconnectAll();
    return p99 < 200.0 ? 0 : 2;
}
