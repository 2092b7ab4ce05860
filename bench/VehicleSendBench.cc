// Latency of the vehicle's send call from a second thread, as the joystick makes it: 50 sends a
// second of a small message through Vehicle::sendMessageOnLinkThreadSafe on a UDP link, each
// timed from the call until its datagram reaches a local socket (so the figure includes the
// link's worker and the loopback). Prints the 50th, 99th percentile and the maximum; the send
// path should keep the 99th under 200 us. Run pinned (taskset -c N,M).
//
//   bench_VehicleSend [sends]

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
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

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

    std::vector<Clock::time_point> sentAt(static_cast<size_t>(sends));
    std::vector<Clock::time_point> arrivedAt(static_cast<size_t>(sends));
    std::atomic<bool> done{false};

    std::thread reader([&] {
        uint8_t buffer[512];
        mavlink_status_t status{};
        mavlink_message_t message{};
        while (!done.load()) {
            const ssize_t size = ::recv(receiver, buffer, sizeof(buffer), 0);
            const Clock::time_point now = Clock::now();
            for (ssize_t i = 0; i < size; ++i) {
                if (mavlink_parse_char(MAVLINK_COMM_3, buffer[i], &message, &status) &&
                    message.msgid == MAVLINK_MSG_ID_NAMED_VALUE_INT) {
                    const int32_t index = mavlink_msg_named_value_int_get_value(&message);
                    if (index >= 0 && index < sends) {
                        arrivedAt[size_t(index)] = now;
                    }
                }
            }
        }
    });

    std::thread sender([&] {
        char name[10] = "bench";
        // The link's socket comes up on its worker after connecting: warm it before timing.
        for (int i = 0; i < 10; ++i) {
            mavlink_message_t warmUp;
            (void) mavlink_msg_named_value_int_pack_chan(uint8_t(MAVLinkProtocol::getSystemId()),
                                                         uint8_t(MAVLinkProtocol::componentId()),
                                                         link->mavlinkChannel(), &warmUp, 0, name, -1);
            (void) vehicle->sendMessageOnLinkThreadSafe(link, warmUp);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        Clock::time_point next = Clock::now();
        for (int i = 0; i < sends; ++i) {
            mavlink_message_t message;
            (void) mavlink_msg_named_value_int_pack_chan(uint8_t(MAVLinkProtocol::getSystemId()),
                                                         uint8_t(MAVLinkProtocol::componentId()),
                                                         link->mavlinkChannel(), &message, 0, name, i);
            next += std::chrono::milliseconds(20);
            std::this_thread::sleep_until(next);
            sentAt[size_t(i)] = Clock::now();
            (void) vehicle->sendMessageOnLinkThreadSafe(link, message);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });

    app.exec();
    sender.join();
    done.store(true);
    reader.join();
    ::close(receiver);

    std::vector<double> micros;
    for (int i = 0; i < sends; ++i) {
        if (arrivedAt[size_t(i)] != Clock::time_point{}) {
            micros.push_back(std::chrono::duration<double, std::micro>(arrivedAt[size_t(i)] - sentAt[size_t(i)]).count());
        }
    }
    if (micros.empty()) {
        std::fprintf(stderr, "nothing arrived\n");
        return 1;
    }
    std::sort(micros.begin(), micros.end());
    const auto percentile = [&micros](double p) { return micros[std::min(micros.size() - 1, size_t(p * micros.size()))]; };
    std::printf("%zu of %d sends arrived at 50 Hz\n", micros.size(), sends);
    std::printf("call to datagram: p50 %.1f us, p99 %.1f us, max %.1f us (messagesSent %u)\n", percentile(0.5),
                percentile(0.99), micros.back(), vehicle->messagesSent());

    vehicle.reset();
    LinkManager::instance()->disconnectAll();
    return percentile(0.99) < 200.0 ? 0 : 2;
}
