// Two costs of the camera support, on one core (run pinned: taskset -c N):
//  - reading a camera definition of about 100 KB with 200 translated strings (the system locale
//    de_DE), from bytes to facts, transfers and rules; the XML parse alone is the baseline;
//  - the camera manager's intake of a message that is not for it (ATTITUDE of the vehicle's own
//    autopilot, which passes the component filter), against a message of another system.
//
//   bench_Camera [repetitions]

#include "Camera/OBKCameraManager.h"
#include "Camera/VehicleCameraControl.h"
#include "Comms/LinkInterface.h"
#include "Comms/LinkManager.h"
#include "Comms/MAVLinkProtocol.h"
#include "Comms/UDPConfiguration.h"
#include "MAVLinkLib.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/InitialConnectStateMachine.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QLocale>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtXml/QDomDocument>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Parameters with options until the file is about 100 KB, and 200 translated strings.
QByteArray definition()
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<mavlinkcamera>\n"
                     "<definition version=\"1\"><model>Bench</model><vendor>Orbisk</vendor></definition>\n"
                     "<parameters>\n";
    int parameter = 0;
    while (xml.size() < 90 * 1024) {
        xml += QStringLiteral("<parameter name=\"CAM_P%1\" type=\"uint32\" default=\"0\">"
                              "<description>Setting number %1</description><options>")
                   .arg(parameter)
                   .toUtf8();
        for (int option = 0; option < 8; ++option) {
            xml += QStringLiteral("<option name=\"Choice %1\" value=\"%1\"/>").arg(option).toUtf8();
        }
        xml += "</options></parameter>\n";
        ++parameter;
    }
    xml += "</parameters>\n<localization><locale name=\"de_DE\">\n";
    for (int i = 0; i < 200; ++i) {
        xml += QStringLiteral("<strings original=\"Setting number %1\" translated=\"Einstellung %1\"/>\n")
                   .arg(i)
                   .toUtf8();
    }
    xml += "</locale></localization>\n</mavlinkcamera>\n";
    return xml;
}

double meanMs(qint64 nanoseconds, int count)
{
    return double(nanoseconds) / 1e6 / double(count);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication app(argc, argv);
    const int repetitions = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    SettingsManager::instance()->init();
    QTemporaryDir saveDir;
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));

    const QByteArray bytes = definition();
    QElapsedTimer timer;
    qint64 parseNs = 0;
    qint64 loadNs = 0;
    for (int r = 0; r < repetitions; ++r) {
        timer.start();
        QDomDocument document;
        (void)document.setContent(bytes);
        parseNs += timer.nsecsElapsed();

        mavlink_camera_information_t info{};
        std::strcpy(reinterpret_cast<char *>(info.model_name), "Bench");
        VehicleCameraControl camera(&info, nullptr, 100);
        timer.start();
        if (!camera.loadCameraDefinition(bytes)) {
            std::fprintf(stderr, "definition did not load\n");
            return 1;
        }
        loadNs += timer.nsecsElapsed();
    }
    std::printf("definition: %lld bytes, 200 strings\n", static_cast<long long>(bytes.size()));
    std::printf("  XML parse (baseline)  %8.2f ms\n", meanMs(parseNs, repetitions));
    std::printf("  definition read       %8.2f ms  (%.1fx the parse)\n", meanMs(loadNs, repetitions),
                double(loadNs) / double(qMax<qint64>(parseNs, 1)));

    MAVLinkProtocol protocol;
    auto config = std::make_shared<UDPConfiguration>(QStringLiteral("Bench"));
    LinkManager::instance()->createConnectedLink(config);
    LinkInterface *link = config->link();
    if (!link) {
        std::fprintf(stderr, "no link\n");
        return 1;
    }
    auto vehicle = std::make_unique<Vehicle>(link, 1, 1, MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    // The manager looks at messages only once the connect sequence is over.
    delete vehicle->initialConnectStateMachine();
    OBKCameraManager *manager = vehicle->cameraManager();

    mavlink_message_t own;
    mavlink_message_t other;
    (void)mavlink_msg_attitude_pack(1, 1, &own, 0, 0.1f, 0.2f, 0.3f, 0, 0, 0);
    (void)mavlink_msg_attitude_pack(2, 1, &other, 0, 0.1f, 0.2f, 0.3f, 0, 0, 0);
    constexpr int kMessages = 1000000;
    for (const auto &[name, message] : {std::pair{"another system's message (baseline)", &other},
                                        std::pair{"own autopilot's ATTITUDE", &own}}) {
        timer.start();
        for (int i = 0; i < kMessages * repetitions / 20; ++i) {
            manager->_mavlinkMessageReceived(*message);
        }
        std::printf("intake, %-36s %8.1f ns per message\n", name,
                    double(timer.nsecsElapsed()) / double(kMessages * repetitions / 20));
    }
    return 0;
}
