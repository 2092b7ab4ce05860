// The main tool bar's cost on the GUI thread: an ArduCopter vehicle, active, takes 50 messages a
// second of the groups the indicators read (GPS, battery, sensor status, telemetry radio, RC
// signal, heartbeat), every value changing, while the tool bar is shown; the same run with an
// empty item in its place is the baseline. Goal: the difference stays under 5 % of one core.
//
//   xvfb-run -a taskset -c 2,3 bench_MainToolBar [seconds per run]      (default 20)
//
// The GUI thread's CPU time is read from its own thread clock, so work of the render thread
// and of other processes does not count; the vehicle's own handling of the messages is in both
// runs alike.

#include "API/OBKCorePlugin.h"
#include "Comms/LinkInterface.h"
#include "Comms/LinkManager.h"
#include "Comms/MAVLinkProtocol.h"
#include "Comms/UDPConfiguration.h"
#include "MAVLinkLib.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"
#include "common/BenchHome.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <cstdio>
#include <ctime>
#include <memory>

namespace {

constexpr int kMessagesPerSecond = 50;
constexpr int kSysId = 1;

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void spin(int msecs)
{
    QEventLoop loop;
    QTimer::singleShot(msecs, &loop, &QEventLoop::quit);
    loop.exec();
}

// The n-th message of the stream: ten a second of each group, one of them a heartbeat.
mavlink_message_t message(int n)
{
    mavlink_message_t out{};
    const int step = n / 5;
    switch (n % 5) {
    case 0: {
        if (step % 10 == 0) {
            mavlink_heartbeat_t heartbeat{};
            heartbeat.type = MAV_TYPE_QUADROTOR;
            heartbeat.autopilot = MAV_AUTOPILOT_ARDUPILOTMEGA;
            heartbeat.base_mode = MAV_MODE_FLAG_CUSTOM_MODE_ENABLED;
            heartbeat.custom_mode = 5;
            heartbeat.mavlink_version = 3;
            mavlink_msg_heartbeat_encode(kSysId, 1, &out, &heartbeat);
            break;
        }
        mavlink_gps_raw_int_t gps{};
        gps.fix_type = 3;
        gps.satellites_visible = uint8_t(10 + step % 5);
        gps.eph = uint16_t(100 + step % 50);
        gps.epv = uint16_t(150 + step % 50);
        gps.lat = 473977420 + step;
        gps.lon = 85455940 + step;
        gps.cog = uint16_t((step * 100) % 36000);
        mavlink_msg_gps_raw_int_encode(kSysId, 1, &out, &gps);
        break;
    }
    case 1: {
        mavlink_battery_status_t battery{};
        battery.id = uint8_t(step % 2);
        battery.battery_remaining = int8_t(90 - step % 70);
        battery.voltages[0] = uint16_t(15000 + step % 1000);
        for (int i = 1; i < 10; ++i) {
            battery.voltages[i] = UINT16_MAX;
        }
        battery.current_battery = int16_t(1200 + step % 300);
        battery.time_remaining = 600 - step % 600;
        mavlink_msg_battery_status_encode(kSysId, 1, &out, &battery);
        break;
    }
    case 2: {
        mavlink_sys_status_t status{};
        status.onboard_control_sensors_present = 0x7;
        status.onboard_control_sensors_enabled = 0x7;
        // The compass comes and goes: the main status flips between ready and not.
        status.onboard_control_sensors_health = (step / 25) % 2 ? 0x7 : 0x3;
        status.voltage_battery = uint16_t(15000 + step % 1000);
        mavlink_msg_sys_status_encode(kSysId, 1, &out, &status);
        break;
    }
    case 3: {
        mavlink_radio_status_t radio{};
        radio.rssi = uint8_t(150 + step % 50);
        radio.remrssi = uint8_t(140 + step % 50);
        radio.noise = uint8_t(40 + step % 10);
        radio.remnoise = uint8_t(45 + step % 10);
        radio.rxerrors = uint16_t(step);
        mavlink_msg_radio_status_encode(kSysId, 1, &out, &radio);
        break;
    }
    default: {
        mavlink_rc_channels_t rc{};
        rc.chancount = 8;
        rc.rssi = uint8_t(100 + step % 150);
        mavlink_msg_rc_channels_encode(kSysId, 1, &out, &rc);
        break;
    }
    }
    return out;
}

// GUI-thread CPU seconds over `seconds` of the stream with `qml` shown; negative on failure.
double run(QQmlEngine &engine, QQuickWindow &window, Vehicle &vehicle, LinkInterface *link, const QByteArray &qml,
           int seconds)
{
    QQmlComponent component(&engine);
    component.setData(qml, QUrl());
    std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem *>(component.create()));
    if (!item) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return -1;
    }
    item->setParentItem(window.contentItem());
    item->setWidth(window.width());
    // Settle: the first messages make the battery and ESC lists and show the indicators.
    int n = 0;
    for (; n < kMessagesPerSecond; ++n) {
        vehicle._mavlinkMessageReceived(link, message(n));
    }
    spin(500);

    QTimer feed;
    feed.setTimerType(Qt::PreciseTimer);
    feed.setInterval(1000 / kMessagesPerSecond);
    QObject::connect(&feed, &QTimer::timeout, &vehicle, [&] { vehicle._mavlinkMessageReceived(link, message(n++)); });
    const double cpuBefore = threadCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    feed.start();
    spin(seconds * 1000);
    feed.stop();
    const double cpu = threadCpuSeconds() - cpuBefore;
    const double elapsed = wall.nsecsElapsed() / 1e9;
    std::printf("  %-10s %5d messages in %5.2f s, GUI thread %6.3f s CPU (%5.2f %% of a core)\n",
                item->objectName().isEmpty() ? "baseline" : qPrintable(item->objectName()), n, elapsed, cpu,
                100.0 * cpu / elapsed);
    return cpu / elapsed;
}

} // namespace

int main(int argc, char *argv[])
{
    BenchHome home;
    QGuiApplication app(argc, argv);
    BenchHome::nameApplication(QStringLiteral("OBKMainToolBarBench"));
    const int seconds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 20;

    SettingsManager::instance()->init();
    MAVLinkProtocol protocol;
    MultiVehicleManager::instance()->init();
    auto config = std::make_shared<UDPConfiguration>(QStringLiteral("Bench"));
    LinkManager::instance()->createConnectedLink(config);
    LinkInterface *link = config->link();
    if (!link) {
        std::fprintf(stderr, "no link\n");
        return 1;
    }
    auto vehicle = std::make_unique<Vehicle>(link, kSysId, 1, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    MultiVehicleManager::instance()->setActiveVehicle(vehicle.get());
    spin(200);
    if (MultiVehicleManager::instance()->activeVehicle() != vehicle.get()) {
        std::fprintf(stderr, "the vehicle did not become active\n");
        return 1;
    }

    std::unique_ptr<QQmlApplicationEngine> engine(OBKCorePlugin::instance()->createQmlApplicationEngine(nullptr));
    QQuickWindow window;
    window.resize(1280, 120);
    window.show();
    spin(200);
    std::printf("main tool bar: platform %s, %d messages/s, %d s per run\n", qPrintable(QGuiApplication::platformName()),
                kMessagesPerSecond, seconds);

    const double baseline = run(*engine, window, *vehicle, link, "import QtQuick\nItem {}", seconds);
    const double toolBar = run(*engine, window, *vehicle, link, "import Orbisk.Toolbar\nMainToolBar {}", seconds);
    if (baseline < 0 || toolBar < 0) {
        return 1;
    }
    const double cost = 100.0 * (toolBar - baseline);
    std::printf("main tool bar: %.2f %% of a core for its bindings (%.2fx the baseline; goal < 5 %%)\n", cost,
                baseline > 0 ? toolBar / baseline : 0.0);

    MultiVehicleManager::instance()->setActiveVehicle(nullptr);
    spin(100);
    vehicle.reset();
    LinkManager::instance()->disconnectAll();
    return cost < 5.0 ? 0 : 2;
}
