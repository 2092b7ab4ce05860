// "planviewdrag": frame times while a waypoint is dragged of a large plan across the Plan
// view's map, against the bare flight map panned by the same pixels a frame, in the same run, and
// against the Plan view drawn with nothing moving; and the flight path rebuilds seen per frame.
// Run it on a display (Xvfb with Mesa's llvmpipe):
//
//   xvfb-run -s "-screen 0 1280x720x24" bench_PlanViewDrag [items] [frames] [width] [height]
//       (defaults 500 300 1280 720)
//   PLANVIEWDRAG_ONLY=drag (or =rest) runs that row alone, for a profiler;
//   PLANVIEWDRAG_NO_STRIP=1 hides the height strip under the map.
//
// Each row also gives its CPU time a frame by thread: the GUI thread's and the render thread's
// add up to the frame interval here (the next frame is asked for once one is swapped), while the
// software rasteriser's threads work in parallel.
//
// Goals: a frame of the drag no slower than a frame of the bare map's pan; at most one flight path
// rebuild a frame; a 10,000-item plan shown within a second of its load.

#include "common/BenchTiming.h"
#include "common/FrameSteps.h"
#include "API/OBKCorePlugin.h"
#include "FactSystem/Fact.h"
#include "MapEngine/OBKTiledMapItem.h"
#include "MissionManager/MissionController.h"
#include "MissionManager/PlanMasterController.h"
#include "MissionManager/VisualMissionItem.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/AppSettings.h"
#include "Settings/FlightMapSettings.h"
#include "Settings/PlanViewSettings.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/MultiVehicleManager.h"

#include "MAVLinkLib.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtCore/QEventLoop>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlIncubationController>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

namespace {

const QGeoCoordinate kCentre(47.3977420, 8.5455940);
constexpr double kZoom = 17;
constexpr int kStepPixels = 4;

// CPU times in milliseconds: of the whole process (all threads: GUI, render and the software
// rasteriser's) and of the calling thread. Less moved by other work on a busy machine than the
// intervals between frames.
double cpuMs(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// CPU time a frame: of the process, of the GUI thread (of which `step`, the pointer's event and
// what it sets off at once), and of the render thread up to its swap. The GUI and render threads'
// shares add up to the frame interval (the next frame is asked for once the last one is swapped),
// the rasteriser's threads work in parallel.
struct FrameCpu
{
    double process = 0;
    double gui = 0;
    double step = 0;
    double render = 0;
};

// Calls `step` with a pixel offset (right for 50 frames, then back) before each of `frames`
// frames, and returns the intervals between swapped frames; `cpu` gets the CPU time a frame.
QList<double> stepFrames(QQuickWindow *window, int frames, const std::function<void(int)> &step, FrameCpu &cpu)
{
    const double processStart = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
    const double guiStart = cpuMs(CLOCK_THREAD_CPUTIME_ID);
    double stepCpu = 0;
    // The render thread's own clock, read as it swaps.
    std::atomic<double> renderFirst {-1};
    std::atomic<double> renderLast {0};
    QObject renderReceiver;
    QObject::connect(window, &QQuickWindow::frameSwapped, &renderReceiver, [&] {
        const double now = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        double unset = -1;
        renderFirst.compare_exchange_strong(unset, now);
        renderLast = now;
    }, Qt::DirectConnection);
    const QList<double> intervals = FrameSteps::stepFrames(window, frames, [&](int frame) {
        const double before = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        step((frame / 50) % 2 ? -kStepPixels : kStepPixels);
        stepCpu += cpuMs(CLOCK_THREAD_CPUTIME_ID) - before;
    });
    // Frames swapped after the first.
    const int measured = std::max(1, frames);
    cpu.process = (cpuMs(CLOCK_PROCESS_CPUTIME_ID) - processStart) / measured;
    cpu.gui = (cpuMs(CLOCK_THREAD_CPUTIME_ID) - guiStart) / measured;
    cpu.step = stepCpu / measured;
    cpu.render = (renderLast - renderFirst) / measured;
    return intervals;
}

// A window of the given size holding `type` of `module`, up, drawn and settled; null on failure.
std::unique_ptr<QObject> createWindow(QQmlEngine *engine, const QString &module, const QString &type, int width,
                                      int height)
{
    QQmlComponent component(engine);
    component.setData(QStringLiteral("import QtQuick\nimport QtQuick.Window\nimport %1\n"
                                     "Window { width: %3; height: %4; visible: true; property alias content: content\n"
                                     "  %2 { id: content; anchors.fill: parent } }")
                          .arg(module, type).arg(width).arg(height).toUtf8(),
                      QUrl(QStringLiteral("qrc:/bench/PlanViewDragBench.qml")));
    std::unique_ptr<QObject> root(component.create());
    if (!qobject_cast<QQuickWindow *>(root.get())) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(type), qPrintable(component.errorString()));
        return nullptr;
    }
    return root;
}

void printRow(const char *name, const Stats &frames, const FrameCpu &cpu)
{
    std::printf("%s median %.2f ms, p95 %.2f ms a frame; CPU a frame %.2f ms: GUI thread %.2f (pointer step %.2f), "
                "render thread %.2f\n",
                name, frames.median, frames.p95, cpu.process, cpu.gui, cpu.step, cpu.render);
}

void settle(QQuickWindow *window)
{
    FrameSteps::settle(window, 2000);
}

// A plan of `items` waypoints (the first a takeoff) on a grid 35 m apart around the centre, written
// as the program saves one.
bool writeGridPlan(const QString &path, int items)
{
    const int columns = int(std::ceil(std::sqrt(items * 1.6)));
    QJsonArray array;
    for (int i = 0; i < items - 1; ++i) {
        const double east = (i % columns - columns / 2) * 35.0;
        const double north = (i / columns - (items / columns) / 2) * 35.0;
        const QGeoCoordinate at = kCentre.atDistanceAndAzimuth(std::hypot(east, north), std::atan2(east, north) * 180 / M_PI);
        const int command = i == 0 ? int(MAV_CMD_NAV_TAKEOFF) : int(MAV_CMD_NAV_WAYPOINT);
        array.append(QJsonObject{{"type", "SimpleItem"}, {"autoContinue", true}, {"command", command}, {"frame", 3},
                                 {"doJumpId", i + 1}, {"AltitudeMode", 1}, {"Altitude", 50}, {"AMSLAltAboveTerrain", QJsonValue()},
                                 {"params", QJsonArray{0, 0, 0, QJsonValue(), at.latitude(), at.longitude(), 50}}});
    }
    const QJsonObject mission{{"version", 2}, {"firmwareType", int(MAV_AUTOPILOT_PX4)}, {"vehicleType", int(MAV_TYPE_QUADROTOR)}, {"cruiseSpeed", 15},
                              {"hoverSpeed", 5}, {"globalPlanAltitudeMode", 1}, {"items", array},
                              {"plannedHomePosition", QJsonArray{kCentre.latitude(), kCentre.longitude(), 488}}};
    const QJsonObject plan{{"fileType", "Plan"}, {"version", 1}, {"groundStation", "Orbisk"}, {"mission", mission},
                           {"geoFence", QJsonObject{{"version", 2}, {"circles", QJsonArray()}, {"polygons", QJsonArray()}}},
                           {"rallyPoints", QJsonObject{{"version", 2}, {"points", QJsonArray()}}}};
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(plan).toJson()) > 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The bare map's window closes before the Plan view's opens.
    app.setQuitOnLastWindowClosed(false);
    QStandardPaths::setTestModeEnabled(true);
    const QStringList args = app.arguments();
    const int itemCount = args.size() > 1 ? std::max(2, args.at(1).toInt()) : 500;
    const int frames = args.size() > 2 ? args.at(2).toInt() : 300;
    const int width = args.size() > 3 ? args.at(3).toInt() : 1280;
    const int height = args.size() > 4 ? args.at(4).toInt() : 720;

    SettingsManager::instance()->init();
    // No tiles for either map: a refused local port stands for the tile server.
    SettingsManager::instance()->appSettings()->customURL()->setRawValue(QStringLiteral("http://127.0.0.1:1/{z}/{x}/{y}.png"));
    SettingsManager::instance()->flightMapSettings()->mapProvider()->setRawValue(QStringLiteral("CustomURL"));
    SettingsManager::instance()->flightMapSettings()->mapType()->setRawValue(QStringLiteral("Custom"));
    MultiVehicleManager::instance()->init();
    std::unique_ptr<QQmlApplicationEngine> engine(OBKCorePlugin::instance()->createQmlApplicationEngine(nullptr));

    // PLANVIEWDRAG_ONLY=drag or =rest runs that row alone, so that a profiler sees only it.
    const QByteArray only = qgetenv("PLANVIEWDRAG_ONLY");
    // PLANVIEWDRAG_NO_STRIP=1 hides the height strip under the map (as the operator can), so that
    // the map's own cost shows.
    if (qEnvironmentVariableIntValue("PLANVIEWDRAG_NO_STRIP") == 1) {
        SettingsManager::instance()->planViewSettings()->showMissionItemStatus()->setRawValue(false);
    }
    const bool dragOnly = only == "drag";

    // The bare map, panned.
    Stats bare;
    FrameCpu bareCpu;
    if (only.isEmpty()) {
        std::unique_ptr<QObject> root = createWindow(engine.get(), QStringLiteral("Orbisk.FlightMap"),
                                                     QStringLiteral("FlightMap"), width, height);
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        auto *map = window ? window->property("content").value<OBKTiledMapItem *>() : nullptr;
        if (!map) {
            return 1;
        }
        map->setZoomLevel(kZoom);
        map->setCenter(kCentre);
        settle(window);
        bare = stats(stepFrames(window, frames, [map](int dx) { map->pan(dx, 0); }, bareCpu));
    }

    // The Plan view with a plan on a grid around the centre, the middle item current.
    std::unique_ptr<QObject> root = createWindow(engine.get(), QStringLiteral("Orbisk.PlanView"),
                                                 QStringLiteral("PlanView"), width, height);
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    auto *page = window ? window->property("content").value<QQuickItem *>() : nullptr;
    auto *plan = page ? page->property("planMasterController").value<PlanMasterController *>() : nullptr;
    auto *map = page ? page->property("editorMap").value<OBKTiledMapItem *>() : nullptr;
    if (!plan || !map) {
        std::fprintf(stderr, "no Plan view\n");
        return 1;
    }
    map->setZoomLevel(kZoom);
    map->setCenter(kCentre);
    MissionController *mission = plan->missionController();
    // The plan is opened from a file, as Plan view > Open does: from the call to the frame that
    // shows it, and until the map's item visuals (loaded asynchronously) are all made.
    QTemporaryDir planDir;
    const QString planPath = planDir.filePath(QStringLiteral("drag.plan"));
    if (!writeGridPlan(planPath, itemCount)) {
        std::fprintf(stderr, "could not write the plan\n");
        return 1;
    }
    bool shown = false;
    QObject shownReceiver;
    QObject::connect(window, &QQuickWindow::frameSwapped, &shownReceiver, [&shown] { shown = true; });
    QElapsedTimer openTimer;
    openTimer.start();
    plan->loadFromFile(planPath);
    const double loadMs = msecs(openTimer);
    runEventLoop(60000, [&] { return shown; }, 1);
    const double firstFrameMs = msecs(openTimer);
    QQmlIncubationController *incubation = engine->incubationController();
    runEventLoop(120000, [&] { return !incubation || incubation->incubatingObjectCount() == 0; }, 1);
    const double visualsMs = msecs(openTimer);
    std::printf("plan of %d items opened: loadFromFile %.1f ms, first frame after it %.1f ms, map visuals all made %.1f ms\n",
                int(mission->visualItems()->count()) - 1, loadMs, firstFrameMs, visualsMs);
    std::fflush(stdout);
    auto *dragged = qobject_cast<VisualMissionItem *>(mission->visualItems()->get(itemCount / 2));
    mission->setCurrentPlanViewSeqNum(dragged->sequenceNumber(), true);
    // The dragged marker in the middle of the map, clear of the panels whatever the plan's size.
    map->setCenter(dragged->coordinate());
    settle(window);

    // The page drawn again with nothing moving: what a frame of it costs at rest.
    FrameCpu idleCpu;
    const Stats idle = dragOnly ? Stats() : stats(stepFrames(window, frames, [](int) {}, idleCpu));
    if (only == "rest") {
        printRow("plan view at rest:      ", idle, idleCpu);
        return 0;
    }

    // The pointer takes the current item's marker and moves it about.
    int rebuilds = 0;
    QObject::connect(mission->simpleFlightPathSegments(), &QAbstractItemModel::modelReset, [&rebuilds] { ++rebuilds; });
    int rebuildsThisFrame = 0;
    int mostRebuilds = 0;
    int framesWithRebuild = 0;
    const QMetaObject::Connection perFrame = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        const int seen = rebuilds - rebuildsThisFrame;
        rebuildsThisFrame = rebuilds;
        mostRebuilds = std::max(mostRebuilds, seen);
        framesWithRebuild += seen > 0 ? 1 : 0;
    });
    // The pointer presses the marker and moves it a step a frame; the marker's drag area moves
    // the item to the map point under the pointer.
    const QGeoCoordinate start = dragged->coordinate();
    QPointF pointer = map->mapToScene(map->fromCoordinate(start, false));
    const auto send = [window, &pointer](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, pointer, pointer, window->mapToGlobal(pointer), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &event);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    double farthest = 0;
    rebuildsThisFrame = rebuilds;
    FrameCpu dragCpu;
    const Stats drag = stats(stepFrames(window, frames, [&](int dx) {
        pointer += QPointF(dx, dx / 2.0);
        send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
        farthest = std::max(farthest, dragged->coordinate().distanceTo(start));
    }, dragCpu));
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    QObject::disconnect(perFrame);
    const double moved = dragged->coordinate().distanceTo(start);

    std::printf("planviewdrag %dx%d, %d items, %d frames, %d px a frame\n", width, height,
                mission->visualItems()->count(), frames, kStepPixels);
    printRow("bare flight map, panned:", bare, bareCpu);
    printRow("plan view at rest:      ", idle, idleCpu);
    printRow("waypoint dragged:       ", drag, dragCpu);
    std::printf("difference: median %+.2f ms, p95 %+.2f ms (goal: not above 0)\n", drag.median - bare.median,
                drag.p95 - bare.p95);
    std::printf("flight path rebuilds: %d in all, at most %d in one frame (goal at most 1), %d frames with one\n",
                rebuilds, mostRebuilds, framesWithRebuild);
    std::printf("the waypoint went %.1f m from its start at most and ended %.1f m from it (the drag goes out and back)\n",
                farthest, moved);
    std::fflush(stdout);
    if (farthest < 1) {
        std::fprintf(stderr, "the pointer did not take the marker\n");
        return 1;
    }
    return 0;
}
