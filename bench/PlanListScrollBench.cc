// "planlistscroll": the Plan view's item panel and height strip with a large plan, without the
// map: how long the plan takes to show in them, frame times while the panel is scrolled (a wheel
// notch a frame, and the scroll bar pulled from top to bottom through the whole list), and frame
// times while an item moves as a map drag moves it (the strip held, as during a drag) and while
// one item's height is edited a frame (the strip drawn anew each time). Run it on a display (Xvfb
// with Mesa's llvmpipe):
//
//   xvfb-run -s "-screen 0 1280x720x24" bench_PlanListScroll [items] [frames] [width] [height]
//       (defaults 10000 200 1280 720)
//
// Goal: a scrolled frame at 10,000 items no slower than at 100, and the strip's frames during a
// drag as cheap as the panel's at rest.

#include "common/BenchTiming.h"
#include "common/FrameSteps.h"
#include "API/OBKCorePlugin.h"
#include "FactSystem/Fact.h"
#include "MissionManager/MissionController.h"
#include "MissionManager/PlanMasterController.h"
#include "MissionManager/SimpleMissionItem.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/MultiVehicleManager.h"

#include "MAVLinkLib.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlIncubationController>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtWidgets/QApplication>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

const QGeoCoordinate kCentre(-35.3632, 149.1652);

// Resident and peak memory of the process, in MB.
double statusMb(const char *key)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(key)) {
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    return 0;
}

using FrameSteps::stepFrames;

void settle(QQuickWindow *window)
{
    FrameSteps::settle(window, 1000);
}

// A plan of `items` waypoints (the first a takeoff) on rows 40 m apart, at heights that vary so
// that the strip's markers spread over its height, written as the program saves one.
bool writePlan(const QString &path, int items)
{
    QJsonArray array;
    for (int i = 0; i < items - 1; ++i) {
        const QGeoCoordinate at = kCentre.atDistanceAndAzimuth(40.0 * (i / 50), 0).atDistanceAndAzimuth(40.0 * (i % 50), 90);
        const int command = i == 0 ? int(MAV_CMD_NAV_TAKEOFF) : int(MAV_CMD_NAV_WAYPOINT);
        const double altitude = 40 + (i % 17) * 5;
        array.append(QJsonObject{{"type", "SimpleItem"}, {"autoContinue", true}, {"command", command}, {"frame", 3},
                                 {"doJumpId", i + 1}, {"AltitudeMode", 1}, {"Altitude", altitude}, {"AMSLAltAboveTerrain", QJsonValue()},
                                 {"params", QJsonArray{0, 0, 0, QJsonValue(), at.latitude(), at.longitude(), altitude}}});
    }
    const QJsonObject mission{{"version", 2}, {"firmwareType", int(MAV_AUTOPILOT_ARDUPILOTMEGA)}, {"vehicleType", int(MAV_TYPE_QUADROTOR)},
                              {"cruiseSpeed", 15}, {"hoverSpeed", 5}, {"globalPlanAltitudeMode", 1}, {"items", array},
                              {"plannedHomePosition", QJsonArray{kCentre.latitude(), kCentre.longitude(), 584}}};
    const QJsonObject plan{{"fileType", "Plan"}, {"version", 1}, {"groundStation", "Orbisk"}, {"mission", mission},
                           {"geoFence", QJsonObject{{"version", 2}, {"circles", QJsonArray()}, {"polygons", QJsonArray()}}},
                           {"rallyPoints", QJsonObject{{"version", 2}, {"points", QJsonArray()}}}};
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(plan).toJson()) > 0;
}

// The panel and the strip as the Plan view places them, on a page that stands in for the Plan
// view itself (what its editors ask of it).
const char *kPage = R"(
import QtQuick
import QtQuick.Window
import OBK
import Orbisk
import Orbisk.PlanView
Window {
    width: %1; height: %2; visible: true
    property alias page: _page
    property alias tree: _panel.treeView
    property alias strip: _strip
    Item {
        id: _page
        anchors.fill: parent
        property alias planMasterController: _pmc
        readonly property var missionController: _pmc.missionController
        readonly property var geoFenceController: _pmc.geoFenceController
        readonly property var rallyPointController: _pmc.rallyPointController
        readonly property var editorMap: null
        property int editingLayer: PlanEditLayers.mission
        property bool held: false
        function clearAddOnClick() {}
        PlanMasterController {
            id: _pmc
            flyView: false
            Component.onCompleted: { start(); missionController.setCurrentPlanViewSeqNum(0, true) }
        }
        PlanViewRightPanel {
            id: _panel
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.bottom: _strip.top
            maxWidth: parent.width / 3
            planView: _page
        }
        TerrainStatus {
            id: _strip
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 124
            missionController: _page.missionController
            held: _page.held
        }
    }
}
)";

void printRow(const char *name, const QList<double> &frames)
{
    const Stats s = stats(frames);
    std::printf("%s median %.2f ms, p95 %.2f ms a frame\n", name, s.median, s.p95);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const QStringList args = app.arguments();
    const int itemCount = args.size() > 1 ? std::max(3, args.at(1).toInt()) : 10000;
    const int frames = args.size() > 2 ? args.at(2).toInt() : 200;
    const int width = args.size() > 3 ? args.at(3).toInt() : 1280;
    const int height = args.size() > 4 ? args.at(4).toInt() : 720;

    SettingsManager::instance()->init();
    MultiVehicleManager::instance()->init();
    std::unique_ptr<QQmlApplicationEngine> engine(OBKCorePlugin::instance()->createQmlApplicationEngine(nullptr));
    QQmlComponent component(engine.get());
    component.setData(QString::fromLatin1(kPage).arg(width).arg(height).toUtf8(),
                      QUrl(QStringLiteral("qrc:/bench/PlanListScrollBench.qml")));
    std::unique_ptr<QObject> root(component.create());
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    auto *page = window->property("page").value<QQuickItem *>();
    auto *tree = window->property("tree").value<QQuickItem *>();
    auto *plan = page->property("planMasterController").value<PlanMasterController *>();
    MissionController *mission = plan->missionController();
    settle(window);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.plan"));
    if (!writePlan(path, itemCount)) {
        std::fprintf(stderr, "could not write the plan\n");
        return 1;
    }
    const double rssBefore = statusMb("VmRSS:");
    bool swapped = false;
    QObject receiver;
    QObject::connect(window, &QQuickWindow::frameSwapped, &receiver, [&swapped] { swapped = true; });
    QElapsedTimer timer;
    timer.start();
    plan->loadFromFile(path);
    const double loadMs = msecs(timer);
    runEventLoop(120000, [&] { return swapped; }, 1);
    const double firstFrameMs = msecs(timer);
    QQmlIncubationController *incubation = engine->incubationController();
    runEventLoop(120000, [&] { return !incubation || incubation->incubatingObjectCount() == 0; }, 1);
    settle(window);
    const double settledMs = msecs(timer);
    std::printf("planlistscroll %dx%d, %d items, %d frames a row\n", width, height,
                int(mission->visualItems()->count()) - 1, frames);
    std::printf("opened: loadFromFile %.0f ms, first frame %.0f ms, settled %.0f ms; RSS %.0f MB more (peak %.0f MB)\n",
                loadMs, firstFrameMs, settledMs, statusMb("VmRSS:") - rssBefore, statusMb("VmHWM:"));
    std::fflush(stdout);

    // The panel lets go of the item it was sent to, as at the operator's first scroll.
    QMetaObject::invokeMethod(tree, "_clearScrollTarget");
    const QList<double> rest = stepFrames(window, frames, [](int) {});
    printRow("at rest:                         ", rest);

    // A wheel notch (120 px) a frame from the middle of the list, down then up.
    const auto contentEnd = [tree] {
        return std::max(0.0, tree->property("contentHeight").toDouble() - tree->height());
    };
    tree->setProperty("contentY", contentEnd() / 2);
    settle(window);
    const QList<double> wheel = stepFrames(window, frames, [tree](int frame) {
        const double y = tree->property("contentY").toDouble();
        tree->setProperty("contentY", y + ((frame / 50) % 2 ? -120 : 120));
    });
    printRow("a wheel notch a frame:           ", wheel);

    // The scroll bar pulled from the top to the bottom of the list over the frames.
    tree->setProperty("contentY", 0);
    settle(window);
    const QList<double> bar = stepFrames(window, frames, [&](int frame) {
        tree->setProperty("contentY", contentEnd() * frame / frames);
    });
    printRow("scroll bar, top to bottom:       ", bar);

    // An item in the middle moved a few metres a frame while held, as a map drag moves it.
    auto *moved = qobject_cast<VisualMissionItem *>(mission->visualItems()->get(itemCount / 2));
    const QGeoCoordinate start = moved->coordinate();
    page->setProperty("held", true);
    const QList<double> drag = stepFrames(window, frames, [&](int frame) {
        moved->setCoordinate(start.atDistanceAndAzimuth(3.0 * (frame % 50), 45));
    });
    page->setProperty("held", false);
    settle(window);
    printRow("an item dragged (strip held):    ", drag);

    // One item's height changed a frame, the strip not held: drawn anew each time.
    auto *edited = qobject_cast<SimpleMissionItem *>(mission->visualItems()->get(itemCount / 3));
    const double altitude = edited->altitude()->rawValue().toDouble();
    const QList<double> edit = stepFrames(window, frames, [&](int frame) {
        edited->altitude()->setRawValue(altitude + (frame % 10) * 3);
    });
    printRow("an item's height edited a frame: ", edit);
    std::fflush(stdout);
    return 0;
}
