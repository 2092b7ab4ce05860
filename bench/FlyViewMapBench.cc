// "flyviewmap": frame times of the Fly view's map with a fleet on it (every vehicle's icon, the
// active vehicle's trail and home) against the bare flight map, in the same run, while both pan
// by a few pixels a frame; and the binding-loop warnings seen meanwhile (the goal is none).
// One scripted process (test/peers/vehicle.js) plays the fleet over UDP: heartbeats from its
// fleet mode, and from this program a GLOBAL_POSITION_INT and an ATTITUDE per vehicle at the
// given rate, each vehicle flying its own circle. Run it on a display (Xvfb with Mesa's llvmpipe):
//
//   xvfb-run -s "-screen 0 1280x720x24" bench_FlyViewMap [vehicles] [rateHz] [frames] [width] [height]
//       (defaults 10 10 600 1280 720)
//
// Goal: the Fly view's map within 2 ms a frame of the bare map's, no binding loops.

#include "common/BenchTiming.h"
#include "common/FrameSteps.h"
#include "API/OBKCorePlugin.h"
#include "Comms/LinkManager.h"
#include "Comms/UDPConfiguration.h"
#include "FactSystem/Fact.h"
#include "MapEngine/OBKTiledMapItem.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/AppSettings.h"
#include "Settings/FlightMapSettings.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

const QGeoCoordinate kCentre(47.3977420, 8.5455940);
constexpr double kRadiusMeters = 60;

std::atomic<int> bindingLoops{0};
std::atomic<int> qmlWarnings{0};
QtMessageHandler previousHandler = nullptr;

void countWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("binding loop"), Qt::CaseInsensitive)) {
        ++bindingLoops;
    }
    // Only the QML's own warnings are shown: the refused tiles and terrain requests of both maps
    // would flood the output, and the GUI thread with it.
    if (type >= QtWarningMsg && message.contains(QLatin1String("qrc:/qml/"))) {
        ++qmlWarnings;
        if (previousHandler) {
            previousHandler(type, context, message);
        }
    }
}

// Pans 4 px a frame, right then back, and returns the intervals between swapped frames.
QList<double> panFrames(QQuickWindow *window, OBKTiledMapItem *map, int frames)
{
    return FrameSteps::stepFrames(window, frames, [map](int frame) { map->pan((frame / 50) % 2 ? -4 : 4, 0); });
}

// A window of `width` x `height` holding the map type `type` of module `module`, over the fleet.
Stats measure(QQmlEngine *engine, const QString &module, const QString &type, int width, int height, int frames)
{
    QQmlComponent component(engine);
    component.setData(QStringLiteral("import QtQuick\nimport QtQuick.Window\nimport %1\n"
                                     "Window { width: %3; height: %4; visible: true; property alias map: map\n"
                                     "  %2 { id: map; anchors.fill: parent } }")
                          .arg(module, type).arg(width).arg(height).toUtf8(),
                      QUrl(QStringLiteral("qrc:/bench/FlyViewMapBench.qml")));
    std::unique_ptr<QObject> root(component.create());
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    auto *map = window ? window->property("map").value<OBKTiledMapItem *>() : nullptr;
    if (!map) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(type), qPrintable(component.errorString()));
        return {};
    }
    map->setZoomLevel(17);
    map->setCenter(kCentre);
    // Up, drawn and settled before timing.
    bool swapped = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&swapped] { swapped = true; });
    runEventLoop(60000, [&] { return swapped; });
    runEventLoop(1000, [] { return false; });
    return stats(panFrames(window, map, frames));
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const QStringList args = app.arguments();
    const int vehicles = args.size() > 1 ? args.at(1).toInt() : 10;
    const int rateHz = args.size() > 2 ? args.at(2).toInt() : 10;
    const int frames = args.size() > 3 ? args.at(3).toInt() : 600;
    const int width = args.size() > 4 ? args.at(4).toInt() : 1280;
    const int height = args.size() > 5 ? args.at(5).toInt() : 720;
    previousHandler = qInstallMessageHandler(countWarnings);

    SettingsManager::instance()->init();
    // No tiles for either map: a refused local port stands for the tile server.
    SettingsManager::instance()->appSettings()->customURL()->setRawValue(QStringLiteral("http://127.0.0.1:1/{z}/{x}/{y}.png"));
    SettingsManager::instance()->flightMapSettings()->mapProvider()->setRawValue(QStringLiteral("CustomURL"));
    SettingsManager::instance()->flightMapSettings()->mapType()->setRawValue(QStringLiteral("Custom"));
    MultiVehicleManager::instance()->init();
    LinkManager *links = LinkManager::instance();

    const QString peers = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../test/peers"));
    QProcess fleet;
    fleet.setWorkingDirectory(peers);
    const QJsonObject config{{"fleet", QJsonObject{{"count", vehicles}, {"rateHz", 1}}}};
    fleet.start(QStringLiteral("node"), {QStringLiteral("vehicle.js"),
                                         QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact))});
    if (!fleet.waitForReadyRead(60000)) {
        std::fprintf(stderr, "the fleet did not start: %s\n", qPrintable(fleet.readAllStandardError()));
        return 1;
    }
    const int port = QJsonDocument::fromJson(fleet.readLine()).object().value(QStringLiteral("port")).toInt();
    // The fleet's reports are not needed; reading them keeps its pipe from filling.
    QObject::connect(&fleet, &QProcess::readyReadStandardOutput, &fleet, [&fleet] { (void) fleet.readAllStandardOutput(); });

    auto *udp = new UDPConfiguration(QStringLiteral("Fleet"));
    udp->addHost(QStringLiteral("127.0.0.1"), quint16(port));
    if (!links->createConnectedLink(links->addConfiguration(udp))) {
        std::fprintf(stderr, "no UDP link\n");
        return 1;
    }
    QmlObjectListModel *list = MultiVehicleManager::instance()->vehicles();
    runEventLoop(60000, [&] { return list->count() >= vehicles; });
    if (list->count() < vehicles) {
        std::fprintf(stderr, "only %d of %d vehicles appeared\n", list->count(), vehicles);
        return 1;
    }

    // Every vehicle flies its own circle around the centre, nose along the circle, armed so that
    // the active vehicle's trail grows.
    fleet.write(QJsonDocument(QJsonObject{{"do", "arm"}}).toJson(QJsonDocument::Compact) + '\n');
    QElapsedTimer flight;
    flight.start();
    QTimer poses;
    QObject::connect(&poses, &QTimer::timeout, &fleet, [&] {
        const double t = flight.elapsed() / 1000.0;
        QByteArray lines;
        for (int i = 0; i < vehicles; ++i) {
            const double angle = std::fmod(t * 20.0 + i * 360.0 / vehicles, 360.0);
            const QGeoCoordinate centre = kCentre.atDistanceAndAzimuth(kRadiusMeters * 2, i * 360.0 / vehicles);
            const QGeoCoordinate at = centre.atDistanceAndAzimuth(kRadiusMeters, angle);
            double yaw = (angle + 90.0) * M_PI / 180.0;
            yaw = std::remainder(yaw, 2 * M_PI);
            const QJsonObject position{{"do", "send"}, {"name", "GLOBAL_POSITION_INT"}, {"sysid", i + 1},
                                       {"fields", QJsonObject{{"lat", qRound(at.latitude() * 1e7)},
                                                              {"lon", qRound(at.longitude() * 1e7)},
                                                              {"alt", 488000}, {"relative_alt", 10000}}}};
            const QJsonObject attitude{{"do", "send"}, {"name", "ATTITUDE"}, {"sysid", i + 1},
                                       {"fields", QJsonObject{{"roll", 0.1}, {"pitch", 0.05}, {"yaw", yaw}}}};
            lines += QJsonDocument(position).toJson(QJsonDocument::Compact) + '\n';
            lines += QJsonDocument(attitude).toJson(QJsonDocument::Compact) + '\n';
        }
        fleet.write(lines);
    });
    poses.start(1000 / std::max(1, rateHz));
    runEventLoop(3000, [] { return false; });

    std::unique_ptr<QQmlApplicationEngine> engine(OBKCorePlugin::instance()->createQmlApplicationEngine(nullptr));
    const int loopsBefore = bindingLoops;
    const Stats bare = measure(engine.get(), QStringLiteral("Orbisk.FlightMap"), QStringLiteral("FlightMap"), width, height, frames);
    const Stats fly = measure(engine.get(), QStringLiteral("Orbisk.FlyView"), QStringLiteral("FlyViewMap"), width, height, frames);
    const int loops = bindingLoops - loopsBefore;

    int withPosition = 0;
    for (int i = 0; i < list->count(); ++i) {
        if (list->value<Vehicle *>(i)->coordinate().isValid()) {
            ++withPosition;
        }
    }
    std::printf("flyviewmap %dx%d, %d vehicles (%d placed) x %d Hz position and attitude, %d frames panning\n",
                width, height, vehicles, withPosition, rateHz, frames);
    std::printf("bare flight map: median %.2f ms, p95 %.2f ms a frame\n", bare.median, bare.p95);
    std::printf("fly view map:    median %.2f ms, p95 %.2f ms a frame\n", fly.median, fly.p95);
    std::printf("difference: median %+.2f ms, p95 %+.2f ms (goal within 2 ms)\n", fly.median - bare.median,
                fly.p95 - bare.p95);
    std::printf("binding-loop warnings: %d (goal 0); QML warnings: %d\n", loops, int(qmlWarnings));
    std::fflush(stdout);

    poses.stop();
    fleet.closeWriteChannel();
    (void) fleet.waitForFinished(3000);
    links->disconnectAll();
    runEventLoop(10000, [&] { return list->count() == 0; });
    return 0;
}
