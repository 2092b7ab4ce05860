#include "PlanViewWindowTest.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "API/OBKCorePlugin.h"
#include "MissionManager/MissionController.h"
#include "MissionManager/PlanMasterController.h"
#include "MissionManager/SimpleMissionItem.h"
#include "MissionManager/VisualMissionItem.h"
#include "QmlControls/OBKFileDialogController.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/OBKAppMessages.h"
#include "Vehicle/Vehicle.h"

#include "mavlink_enums.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtPositioning/QGeoCoordinate>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>

namespace {
// One mission item as the vehicle keeps it and the plan shows it.
struct Step
{
    int command = 0;
    QGeoCoordinate coordinate;

    bool operator==(const Step &other) const
    {
        return command == other.command && coordinate.isValid() == other.coordinate.isValid()
               && (!coordinate.isValid() || coordinate.distanceTo(other.coordinate) < 0.5);
    }
};

QDebug operator<<(QDebug debug, const Step &step)
{
    return debug << step.command << step.coordinate;
}

char *toString(const Step &step)
{
    QString text;
    QDebug(&text) << step;
    return qstrdup(qPrintable(text));
}

// The commands that carry a position.
bool hasPosition(int command)
{
    return command == MAV_CMD_NAV_WAYPOINT || command == MAV_CMD_NAV_TAKEOFF;
}
} // namespace

// A plan made, uploaded and read back by clicks in the program's main window on a real X server,
// with the scripted vehicle: a PX4 quadcopter unless a case says otherwise. The plan is the
// connected vehicle's whatever the first-run preferences say, the upload says it went through and
// reads back as it was sent, and the Fly view's map draws the vehicle's mission.
class PlanUploadXvfbTest : public QObject, protected PlanViewWindowTest
{
    Q_OBJECT

public:
    PlanUploadXvfbTest() : PlanViewWindowTest(envFlag, "PlanUploadXvfbTest", "plan-upload") {}

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void preferencesLeaveConnectedVehiclesPlan();
    void uploadSaysSoAndReadsBack();
    void vehicleGivingUpIsTold();
    void downloadAsksWhilePatternsUnsaved();
    void flyViewDrawsVehiclesMission_data();
    void flyViewDrawsVehiclesMission();
    void bigPlanOpened();

private:
    // A 10,000-item plan opened from its file in the Plan view: minutes on a busy machine.
    static constexpr int kBigPlanMs = 600000;
    static constexpr const char *envFlag = "OBK_PLAN_UPLOAD_ON_DISPLAY";

    // The scripted PX4 quadcopter with its parameters and `missions` as its mission server's set-up,
    // active and through its connect sequence; null on failure.
    Vehicle *connectPx4(const QJsonObject &missions = {});
    // The Ok button of the open Preferences prompt; null while none is open.
    QQuickItem *preferencesOk() const;
    // The mission of the Plan view, item 0 (the planned home) left out.
    QList<Step> planSteps() const;
    // What the vehicle's mission server stored with its last upload.
    static QList<Step> storedSteps(const QJsonObject &stored);
    // The main window with the PX4 quadcopter, its Plan view with home set by a click and a takeoff
    // added: the Plan view's map, or null.
    QQuickItem *px4PlanFromTakeoff();
    // Opens the Fly view from the view chooser; its map put on the test's place, or null.
    QQuickItem *openFlyView(double zoomLevel);
};

void PlanUploadXvfbTest::initTestCase()
{
    prepareProcess();
}

void PlanUploadXvfbTest::init()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    setUpCase();
}

void PlanUploadXvfbTest::cleanup()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    tearDownCase();
}

Vehicle *PlanUploadXvfbTest::connectPx4(const QJsonObject &missions)
{
    const QJsonObject config{
        {"autopilot", int(MAV_AUTOPILOT_PX4)}, {"type", int(MAV_TYPE_QUADROTOR)}, {"heartbeatMs", 250},
        // PX4's Manual main mode, as a vehicle on the ground is.
        {"baseMode", int(MAV_MODE_FLAG_CUSTOM_MODE_ENABLED)}, {"customMode", 1 << 16},
        {"systemStatus", int(MAV_STATE_STANDBY)},
        {"params", QJsonObject{{"file", OBKTest::autopilotDataPath(QStringLiteral("px4/PX4.OfflineEditing.params"))},
                               {"hash", true}}},
        {"missions", missions}};
    return startVehicle(config, [](Vehicle *vehicle) { return vehicle->initialConnectComplete(); }, kConnectMs);
}

QQuickItem *PlanUploadXvfbTest::preferencesOk() const
{
    for (QObject *object : _window->findChildren<QObject *>()) {
        if (object->inherits("QQuickPopup") && object->property("opened").toBool()
            && object->property("title").toString() == QStringLiteral("Preferences")) {
            return object->findChild<QQuickItem *>(QStringLiteral("popupDialog_acceptButton"));
        }
    }
    return nullptr;
}

QList<Step> PlanUploadXvfbTest::planSteps() const
{
    QList<Step> steps;
    QmlObjectListModel *items = missionController()->visualItems();
    for (int i = 1; i < items->count(); ++i) {
        auto *item = qobject_cast<SimpleMissionItem *>(items->get(i));
        if (!item) {
            steps.append(Step{-1, {}});
            continue;
        }
        const int command = item->missionItem().command();
        steps.append({command, hasPosition(command) ? QGeoCoordinate(item->missionItem().param5(), item->missionItem().param6())
                                                    : QGeoCoordinate()});
    }
    return steps;
}

QList<Step> PlanUploadXvfbTest::storedSteps(const QJsonObject &stored)
{
    QList<Step> steps;
    for (const QJsonValue &value : stored.value(QStringLiteral("items")).toArray()) {
        const QJsonObject item = value.toObject();
        const int command = item.value(QStringLiteral("command")).toInt();
        steps.append({command, hasPosition(command) ? QGeoCoordinate(item.value(QStringLiteral("x")).toDouble() / 1e7,
                                                                     item.value(QStringLiteral("y")).toDouble() / 1e7)
                                                    : QGeoCoordinate()});
    }
    return steps;
}

QQuickItem *PlanUploadXvfbTest::openFlyView(double zoomLevel)
{
    if (!clickShown(QStringLiteral("viewSelectButton")) || !clickShown(QStringLiteral("selectView_fly"))) {
        return nullptr;
    }
    QQuickItem *map = shown(QStringLiteral("flyViewMap"));
    if (!map) {
        return nullptr;
    }
    map->setProperty("zoomLevel", zoomLevel);
    map->setProperty("center", QVariant::fromValue(QGeoCoordinate(kLatitude, kLongitude)));
    return OBKTest::waitForFrameSwap(_window.get(), kWaitMs) ? map : nullptr;
}

void PlanUploadXvfbTest::preferencesLeaveConnectedVehiclesPlan()
{
    if (!onDisplay()) {
        return;
    }
    // A first start: the Preferences prompt stands open while the vehicle connects; the firmware
    // not chosen yet follows the vehicle's.
    AppSettings *settings = SettingsManager::instance()->appSettings();
    settings->firstRunPromptIdsShown()->setRawValue(QString());
    QVERIFY(openWindow());
    QTRY_VERIFY_WITH_TIMEOUT(preferencesOk(), kWaitMs);
    QVERIFY(connectPx4());
    screenshot(QStringLiteral("preferences-open"));
    QVERIFY(XvfbRun::clickWhenStill(_window.get(), [this] { return preferencesOk(); }, kWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(!preferencesOk(), kWaitMs);
    // The preference is kept for planning without a vehicle.
    QCOMPARE(settings->preferredFirmwareClass()->rawValue().toInt(), int(MAV_AUTOPILOT_PX4));
    QCOMPARE(settings->offlineEditingFirmwareClass()->rawValue().toInt(), int(MAV_AUTOPILOT_PX4));

    // The plan made now is the PX4 quadcopter's: its firmware's commands, its home handling.
    QQuickItem *map = openPlanView();
    QVERIFY(map);
    QTRY_COMPARE(find(QStringLiteral("planInfoVehicle"))->property("text").toString(), QStringLiteral("PX4 Pro Quadrotor"));
    QCOMPARE(planMasterController()->controllerVehicle()->firmwareType(), int(MAV_AUTOPILOT_PX4));
    QCOMPARE(missionController()->sendToVehiclePreCheck(), MissionController::SendToVehiclePreCheckStateOk);
    screenshot(QStringLiteral("px4-plan"));

    // Without the vehicle the plan editor starts with the preference.
    _fixture->dropAllLinks();
    QTRY_VERIFY_WITH_TIMEOUT(planMasterController()->offline(), kWaitMs);
    QTRY_COMPARE(find(QStringLiteral("planInfoVehicle"))->property("text").toString(),
                 QStringLiteral("PX4 Pro Quadrotor"));
}

QQuickItem *PlanUploadXvfbTest::px4PlanFromTakeoff()
{
    if (!openWindow() || !connectPx4()) {
        return nullptr;
    }
    QQuickItem *map = openPlanView();
    if (!map) {
        return nullptr;
    }
    MissionController *mission = missionController();
    clickMap(map, -200, 120);
    const bool takeoffOffered = QTest::qWaitFor([&] {
        QQuickItem *takeoff = find(QStringLiteral("planAction_takeoff"));
        return mission->plannedHomePosition().isValid() && takeoff && takeoff->isEnabled();
    }, kWaitMs);
    if (!takeoffOffered || !clickShown(QStringLiteral("planAction_takeoff"))) {
        return nullptr;
    }
    return QTest::qWaitFor([mission] { return mission->visualItems()->count() == 2; }, kWaitMs) ? map : nullptr;
}

void PlanUploadXvfbTest::uploadSaysSoAndReadsBack()
{
    if (!onDisplay()) {
        return;
    }
    // Home where the vehicle stands, a takeoff, three waypoints and the return.
    QQuickItem *map = px4PlanFromTakeoff();
    QVERIFY(map);
    MissionController *mission = missionController();
    QTRY_VERIFY(find(QStringLiteral("planAction_waypoint"))->isEnabled());
    QVERIFY(clickShown(QStringLiteral("planAction_waypoint")));
    const QList<QPointF> offsets{{-80, -90}, {110, -40}, {60, 100}};
    for (const QPointF &offset : offsets) {
        const int before = mission->visualItems()->count();
        clickMap(map, offset.x(), offset.y());
        QTRY_COMPARE_WITH_TIMEOUT(mission->visualItems()->count(), before + 1, kWaitMs);
    }
    QVERIFY(clickShown(QStringLiteral("planAction_land")));
    QTRY_COMPARE_WITH_TIMEOUT(mission->visualItems()->count(), 6, kWaitMs);
    const QList<Step> planned = planSteps();
    QCOMPARE(planned.size(), 5);
    QCOMPARE(planned.first().command, int(MAV_CMD_NAV_TAKEOFF));
    QCOMPARE(planned.last().command, int(MAV_CMD_NAV_RETURN_TO_LAUNCH));

    // Up without a question, stored as planned (PX4 keeps no home item), and the bar says so.
    QVERIFY(clickShown(QStringLiteral("planToolbar_upload")));
    const QJsonObject stored =
        _peer->waitForEvent(QStringLiteral("missionStored"), {{"type", int(MAV_MISSION_TYPE_MISSION)}}, kWaitMs);
    QVERIFY2(!stored.isEmpty(), "no mission stored at the vehicle");
    QCOMPARE(storedSteps(stored), planned);
    QQuickItem *uploaded = shown(QStringLiteral("planToolbar_uploaded"));
    QVERIFY(uploaded);
    QCOMPARE(uploaded->property("text").toString(), QStringLiteral("Plan uploaded to vehicle"));
    QVERIFY(shownMessages().isEmpty());
    QVERIFY(!planMasterController()->dirtyForUpload());
    screenshot(QStringLiteral("uploaded"));

    // Read back at once: nothing would be lost, so nothing is asked, and the same items come back.
    QSignalSpy readBack(mission, &MissionController::newItemsFromVehicle);
    QVERIFY(clickShown(QStringLiteral("planToolbar_menu")));
    QVERIFY(clickShown(QStringLiteral("planToolbar_download")));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    QVERIFY2(shownMessages().isEmpty(), qPrintable(shownMessages().join(QLatin1Char('\n'))));
    QVERIFY(advanceUntil([&] { return readBack.count() == 1 && !planMasterController()->syncInProgress(); }));
    QCOMPARE(planSteps(), planned);
    QVERIFY(!find(QStringLiteral("planToolbar_uploaded"))->isVisible());
    screenshot(QStringLiteral("read-back"));

    // The Fly view draws it: the line through the takeoff and the waypoints.
    QVERIFY(openFlyView(17.0));
    QList<QGeoCoordinate> expected;
    for (const Step &step : planned) {
        if (step.coordinate.isValid()) {
            expected.append(step.coordinate);
        }
    }
    QTRY_VERIFY_WITH_TIMEOUT(flyViewMissionLine().size() >= expected.size(), kWaitMs);
    const QList<QGeoCoordinate> line = flyViewMissionLine();
    // The vehicle's home, when it told one, leads the line.
    const QList<QGeoCoordinate> drawn = line.mid(line.size() - expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QVERIFY2(drawn.at(i).distanceTo(expected.at(i)) < 0.5, qPrintable(QString::number(i)));
    }
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("fly-view-mission"));
}

// A vehicle that stops asking for items halfway through an upload: the operator is told the
// plan did not go up, and it stays to be uploaded.
void PlanUploadXvfbTest::vehicleGivingUpIsTold()
{
    if (!onDisplay()) {
        return;
    }
    // What the application does at start-up: the operator's messages open the window's dialog.
    const OBKAppMessages::Presenter previous = OBKAppMessages::setPresenter(
        [this](OBKAppMessages::Kind, const QString &message, const QString &title) {
            if (_window) {
                QMetaObject::invokeMethod(_window.get(), "_showMessageDialog", Q_ARG(QVariant, title), Q_ARG(QVariant, message));
            }
        });
    const auto restore = qScopeGuard([&previous] { (void) OBKAppMessages::setPresenter(previous); });
    QQuickItem *map = px4PlanFromTakeoff();
    QVERIFY(map);
    MissionController *mission = missionController();
    QTRY_VERIFY(find(QStringLiteral("planAction_waypoint"))->isEnabled());
    QVERIFY(clickShown(QStringLiteral("planAction_waypoint")));
    for (const QPointF &offset : {QPointF(-70, -80), QPointF(90, -30), QPointF(40, 110)}) {
        const int before = mission->visualItems()->count();
        clickMap(map, offset.x(), offset.y());
        QTRY_COMPARE_WITH_TIMEOUT(mission->visualItems()->count(), before + 1, kWaitMs);
    }
    _peer->command({{"do", "missions"}, {"giveUpAfter", 2}});
    QVERIFY(!_peer->waitForEvent(QStringLiteral("missionsSet"), {}, kWaitMs).isEmpty());

    QVERIFY(clickShown(QStringLiteral("planToolbar_upload")));
    QVERIFY(!_peer->waitForEvent(QStringLiteral("missionUploadAbandoned"), {{"type", int(MAV_MISSION_TYPE_MISSION)}}, kWaitMs)
                 .isEmpty());
    const auto told = [this] {
        for (const QString &message : shownMessages()) {
            if (message.contains(QStringLiteral("Vehicle did not request all items from ground station"))) {
                return true;
            }
        }
        return false;
    };
    QVERIFY2(advanceUntil([&] { return told() && !planMasterController()->syncInProgress(); }),
             qPrintable(shownMessages().join(QLatin1Char('\n'))));
    QVERIFY(planMasterController()->dirtyForUpload());
    QVERIFY(!find(QStringLiteral("planToolbar_uploaded"))->isVisible());
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("upload-given-up"));
}

// The vehicle keeps a pattern as its waypoints alone: after the upload of an unsaved plan with a
// survey, reading the vehicle's plan would lose the survey, and the operator is asked first.
void PlanUploadXvfbTest::downloadAsksWhilePatternsUnsaved()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(px4PlanFromTakeoff());
    MissionController *mission = missionController();
    QTRY_VERIFY(find(QStringLiteral("planAction_pattern"))->isEnabled());
    QVERIFY(clickShown(QStringLiteral("planAction_pattern")));
    QVERIFY(clickShown(QStringLiteral("planPattern_Survey")));
    QTRY_COMPARE_WITH_TIMEOUT(mission->visualItems()->count(), 3, kWaitMs);
    // Its area: the square the polygon tools lay in the middle of the map.
    QVERIFY(clickShown(QStringLiteral("transectAreaBasic")));
    QTRY_COMPARE_WITH_TIMEOUT(planMasterController()->readyForSaveState(), VisualMissionItem::ReadyForSave, kWaitMs);

    QVERIFY(clickShown(QStringLiteral("planToolbar_upload")));
    QVERIFY(shown(QStringLiteral("planToolbar_uploaded")));
    QVERIFY(planMasterController()->dirtyForSave());
    QVERIFY(clickShown(QStringLiteral("planToolbar_menu")));
    QVERIFY(clickShown(QStringLiteral("planToolbar_download")));
    const QString unsaved =
        QStringLiteral("You have unsaved changes. Downloading from the Vehicle will lose these changes. Are you sure?");
    QTRY_COMPARE_WITH_TIMEOUT(shownMessages(), QStringList{unsaved}, kWaitMs);
    screenshot(QStringLiteral("download-would-lose-survey"));
}

void PlanUploadXvfbTest::flyViewDrawsVehiclesMission_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<int>("homeItems");
    QTest::addColumn<bool>("takeoffAtItsPosition");

    // ArduPilot keeps home as item 0, which the line starts from, and its copter climbs where it
    // stands; PX4 keeps no home item and takes off at the takeoff's position.
    QTest::newRow("PX4") << int(MAV_AUTOPILOT_PX4) << 0 << true;
    QTest::newRow("ArduPilot") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << 1 << false;
}

void PlanUploadXvfbTest::flyViewDrawsVehiclesMission()
{
    QFETCH(int, autopilot);
    QFETCH(int, homeItems);
    QFETCH(bool, takeoffAtItsPosition);
    if (!onDisplay()) {
        return;
    }
    // A mission already on the vehicle when the program starts: home (ArduPilot only), a takeoff
    // and three waypoints at distinct places and heights.
    QJsonArray items;
    const auto item = [](int command, double latitude, double longitude, double altitude) {
        return QJsonObject{{"command", command}, {"frame", int(MAV_FRAME_GLOBAL_RELATIVE_ALT_INT)},
                           {"x", qint64(std::llround(latitude * 1e7))}, {"y", qint64(std::llround(longitude * 1e7))},
                           {"z", altitude}};
    };
    if (homeItems) {
        items.append(QJsonObject{{"command", int(MAV_CMD_NAV_WAYPOINT)}, {"frame", int(MAV_FRAME_GLOBAL)},
                                 {"x", qint64(std::llround(kLatitude * 1e7))}, {"y", qint64(std::llround(kLongitude * 1e7))},
                                 {"z", 584.0}});
    }
    const QList<QGeoCoordinate> points{{kLatitude + 0.0004, kLongitude + 0.0001, 12},
                                       {kLatitude + 0.0010, kLongitude + 0.0012, 25},
                                       {kLatitude + 0.0002, kLongitude + 0.0020, 31},
                                       {kLatitude - 0.0006, kLongitude + 0.0009, 18}};
    items.append(item(MAV_CMD_NAV_TAKEOFF, points[0].latitude(), points[0].longitude(), points[0].altitude()));
    for (int i = 1; i < points.size(); ++i) {
        items.append(item(MAV_CMD_NAV_WAYPOINT, points[i].latitude(), points[i].longitude(), points[i].altitude()));
    }
    const QJsonObject missions{{"plans", QJsonObject{{"0", items}}}};

    QVERIFY(openWindow());
    if (autopilot == MAV_AUTOPILOT_PX4) {
        QVERIFY(connectPx4(missions));
    } else {
        const QJsonObject params{
            {"file", OBKTest::autopilotDataPath(QStringLiteral("ardupilot/offline-editing/Copter.OfflineEditing.params"))},
            {"floatValues", true}};
        QVERIFY(startVehicle({{"autopilot", autopilot}, {"type", int(MAV_TYPE_QUADROTOR)}, {"heartbeatMs", 250},
                              {"baseMode", int(MAV_MODE_FLAG_CUSTOM_MODE_ENABLED)}, {"customMode", kGuided},
                              {"systemStatus", int(MAV_STATE_STANDBY)}, {"params", params},
                              {"acks", QJsonObject{{QString::number(MAV_CMD_SET_MESSAGE_INTERVAL), "accept"}}},
                              {"autopilotVersion", QJsonObject{{"capabilities", "57356"}}}, {"missions", missions}},
                             [](Vehicle *vehicle) { return vehicle->initialConnectComplete(); }, kConnectMs));
    }
    // The copter's set-up reminder covers the map: the operator closes it.
    if (setupReminderButton()) {
        QVERIFY(XvfbRun::clickWhenStill(_window.get(), [this] { return setupReminderButton(); }, kWaitMs));
        QTRY_VERIFY_WITH_TIMEOUT(!setupReminderButton(), kWaitMs);
    }
    QQuickItem *map = find(QStringLiteral("flyViewMap"));
    QVERIFY(map && map->isVisible());
    map->setProperty("zoomLevel", 17.0);
    map->setProperty("center", QVariant::fromValue(points[1]));

    QList<QGeoCoordinate> expected;
    if (homeItems) {
        expected.append(QGeoCoordinate(kLatitude, kLongitude));
    }
    expected.append(takeoffAtItsPosition ? points : points.mid(1));
    QTRY_COMPARE_WITH_TIMEOUT(flyViewMissionLine().size(), expected.size(), kWaitMs);
    const QList<QGeoCoordinate> line = flyViewMissionLine();
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QVERIFY2(line.at(i).distanceTo(expected.at(i)) < 0.5, qPrintable(QString::number(i)));
    }
    // A marker for each point, the mission's home too while the vehicle told none of its own.
    QTRY_COMPARE(XvfbRun::visibleNames(_window->contentItem(), QStringLiteral("flyViewMissionItem_")).size(),
                 expected.size());
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("fly-view-at-start-") + QString::fromLatin1(QTest::currentDataTag()).toLower());

    // The vehicle flies to the second waypoint (its own numbering, home counted or not): that
    // marker alone is marked as the current one.
    _peer->command({{"do", "send"}, {"name", "MISSION_CURRENT"}, {"fields", QJsonObject{{"seq", homeItems + 2}}}});
    const auto currentAt = [this] {
        QList<QGeoCoordinate> marked;
        for (QQuickItem *marker : drawnItems()) {
            if (marker->objectName().startsWith(QLatin1String("flyViewMissionItem_")) && marker->property("current").toBool()) {
                marked.append(marker->property("coordinate").value<QGeoCoordinate>());
            }
        }
        return marked;
    };
    QTRY_COMPARE_WITH_TIMEOUT(currentAt().size(), 1, kWaitMs);
    QVERIFY2(currentAt().first().distanceTo(points[2]) < 0.5, qPrintable(currentAt().first().toString()));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("fly-view-current-item-") + QString::fromLatin1(QTest::currentDataTag()).toLower());
}

// A plan of 10,000 waypoints opened from its file by clicks (Plan view > Open) with the vehicle
// connected: every item shown, the upload offered, and all of them stored by the vehicle.
void PlanUploadXvfbTest::bigPlanOpened()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openWindow());
    QVERIFY(connectPx4());
    QVERIFY(openPlanView());

    // A takeoff and 9,999 waypoints on a grid 30 m apart round the test's place, made here.
    constexpr int kItems = 10000;
    const QGeoCoordinate centre(kLatitude, kLongitude);
    QJsonArray items;
    for (int i = 0; i < kItems; ++i) {
        const QGeoCoordinate at = centre.atDistanceAndAzimuth((i % 100) * 30.0, 90).atDistanceAndAzimuth((i / 100) * 30.0, 0);
        const int command = i == 0 ? int(MAV_CMD_NAV_TAKEOFF) : int(MAV_CMD_NAV_WAYPOINT);
        items.append(QJsonObject{{"type", "SimpleItem"}, {"autoContinue", true}, {"command", command}, {"frame", 3},
                                 {"doJumpId", i + 1}, {"AltitudeMode", 1}, {"Altitude", 40}, {"AMSLAltAboveTerrain", QJsonValue()},
                                 {"params", QJsonArray{0, 0, 0, QJsonValue(), at.latitude(), at.longitude(), 40}}});
    }
    const QJsonObject mission{{"version", 2}, {"firmwareType", int(MAV_AUTOPILOT_PX4)}, {"vehicleType", int(MAV_TYPE_QUADROTOR)},
                              {"cruiseSpeed", 15}, {"hoverSpeed", 5}, {"globalPlanAltitudeMode", 1}, {"items", items},
                              {"plannedHomePosition", QJsonArray{kLatitude, kLongitude, 584}}};
    const QJsonObject plan{{"fileType", "Plan"}, {"version", 1}, {"groundStation", "Orbisk"}, {"mission", mission},
                           {"geoFence", QJsonObject{{"version", 2}, {"circles", QJsonArray()}, {"polygons", QJsonArray()}}},
                           {"rallyPoints", QJsonObject{{"version", 2}, {"points", QJsonArray()}}}};
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("big.plan"));
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QVERIFY(out.write(QJsonDocument(plan).toJson()) > 0);
    }

    OBKFileDialogController::setTestNextFile(file);
    QVERIFY(clickShown(QStringLiteral("planToolbar_open")));
    QTRY_COMPARE_WITH_TIMEOUT(missionController()->visualItems()->count(), kItems + 1, kBigPlanMs);
    QCOMPARE(planMasterController()->currentPlanFile(), file);
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kBigPlanMs));
    const QList<Step> planned = planSteps();
    QCOMPARE(planned.size(), kItems);
    screenshot(QStringLiteral("big-plan-opened"));

    // Ready to go up: the upload is offered for the opened plan.
    QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("planToolbar_upload"))->isEnabled(), kWaitMs);
    QVERIFY(planMasterController()->dirtyForUpload());

    // Up by a click: the vehicle stores every item as planned, and the bar says it went through.
    QVERIFY(clickShown(QStringLiteral("planToolbar_upload")));
    // The vehicle giving up on the upload ends the wait as well.
    const QJsonObject stored = _peer->waitForEvent([](const QJsonObject &event) {
        const QString name = event.value(QStringLiteral("event")).toString();
        return event.value(QStringLiteral("type")).toInt(-1) == MAV_MISSION_TYPE_MISSION
               && (name == QLatin1String("missionStored") || name == QLatin1String("missionUploadAbandoned"));
    }, kBigPlanMs);
    QVERIFY2(stored.value(QStringLiteral("event")).toString() == QLatin1String("missionStored"),
             qPrintable(QStringLiteral("no mission stored at the vehicle (%1); shown: %2")
                            .arg(stored.value(QStringLiteral("event")).toString(), shownMessages().join(QLatin1Char('\n')))));
    QCOMPARE(storedSteps(stored), planned);
    QTRY_VERIFY_WITH_TIMEOUT(!planMasterController()->syncInProgress(), kBigPlanMs);
    QQuickItem *uploaded = shown(QStringLiteral("planToolbar_uploaded"));
    QVERIFY(uploaded);
    QCOMPARE(uploaded->property("text").toString(), QStringLiteral("Plan uploaded to vehicle"));
    QVERIFY2(shownMessages().isEmpty(), qPrintable(shownMessages().join(QLatin1Char('\n'))));
    QVERIFY(!planMasterController()->dirtyForUpload());
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kBigPlanMs));
    screenshot(QStringLiteral("big-plan-uploaded"));

    // Close up, a click on a drawn marker makes its item current, and the current one drags.
    QQuickItem *map = find(QStringLiteral("planViewMap"));
    QQuickItem *layer = find(QStringLiteral("planViewBulkMarkers"));
    QVERIFY(map && layer && layer->isVisible());
    auto *picked = qobject_cast<VisualMissionItem *>(missionController()->visualItems()->get(5047));
    QVERIFY(picked);
    map->setProperty("zoomLevel", 19.0);
    map->setProperty("center", QVariant::fromValue(picked->coordinate()));
    QTRY_VERIFY_WITH_TIMEOUT(layer->property("drawnMarkers").toInt() > 20, kWaitMs);
    // The legs in the trajectory's colour, one that runs into the ground red.
    QmlObjectListModel *segments = missionController()->simpleFlightPathSegments();
    const auto legFrom = [&](int sequence) -> QObject * {
        const QGeoCoordinate from = qobject_cast<VisualMissionItem *>(missionController()->visualItems()->get(sequence))->coordinate();
        for (int i = 0; i < segments->count(); ++i) {
            if (segments->get(i)->property("coordinate1").value<QGeoCoordinate>() == from) {
                return segments->get(i);
            }
        }
        return nullptr;
    };
    QObject *grounded = legFrom(5145);
    QObject *clear = legFrom(5146);
    QVERIFY(grounded && clear);
    QVERIFY(grounded->setProperty("terrainCollision", true));
    // A third of the way along: clear of the markers at the ends and the arrow half way.
    const auto middle = [&](QObject *leg) {
        const QGeoCoordinate from = leg->property("coordinate1").value<QGeoCoordinate>();
        const QGeoCoordinate to = leg->property("coordinate2").value<QGeoCoordinate>();
        return onScreen(map, from.atDistanceAndAzimuth(from.distanceTo(to) * 0.3, from.azimuthTo(to))).toPoint();
    };
    const QColor trajectory = find(QStringLiteral("planViewBulkLegs"))->property("lineColor").value<QColor>();
    // Near the colour: the map is drawn at an opacity of 0.99.
    const auto near = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 && std::abs(a.blue() - b.blue()) <= 8;
    };
    QImage picture;
    QTRY_VERIFY2_WITH_TIMEOUT([&] {
        picture = _window->grabWindow();
        return near(picture.pixelColor(middle(grounded)), Qt::red) && near(picture.pixelColor(middle(clear)), trajectory);
    }(), qPrintable(picture.pixelColor(middle(grounded)).name() + QLatin1Char(' ') + picture.pixelColor(middle(clear)).name()
                    + QLatin1Char(' ') + trajectory.name()), kWaitMs);
    QVERIFY(grounded->setProperty("terrainCollision", false));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    const QPointF at = onScreen(map, picked->coordinate());
    QTest::mouseClick(_window.get(), Qt::LeftButton, {}, at.toPoint());
    QTRY_COMPARE_WITH_TIMEOUT(missionController()->currentPlanViewSeqNum(), picked->sequenceNumber(), kWaitMs);
    // Its own marker is made to be dragged; the layer no longer draws it.
    QTRY_VERIFY_WITH_TIMEOUT([&] {
        for (QQuickItem *marker : drawnItems(QStringLiteral("simpleItemIndicator"))) {
            if (marker->isVisible() && marker->property("coordinate").value<QGeoCoordinate>() == picked->coordinate()) {
                return true;
            }
        }
        return false;
    }(), kWaitMs);
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    const QGeoCoordinate before = picked->coordinate();
    drag(at, at + QPointF(-60, 45));
    QTRY_VERIFY_WITH_TIMEOUT(picked->coordinate().distanceTo(atScreen(map, at + QPointF(-60, 45))) < 1.0, kWaitMs);
    QVERIFY(picked->coordinate().distanceTo(before) > 10);
    QCOMPARE(picked->coordinate().altitude(), before.altitude());
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("big-plan-marker-dragged"));

    // The Fly view draws the vehicle's 10,000 items as well, and the window goes on answering.
    QQuickItem *flyMap = openFlyView(16.0);
    QVERIFY(flyMap);
    QQuickItem *flyMarkers = find(QStringLiteral("flyViewBulkMarkers"));
    QVERIFY(flyMarkers);
    QTRY_VERIFY_WITH_TIMEOUT(flyMarkers->property("bulk").toBool() && flyMarkers->property("drawnMarkers").toInt() > 100,
                             kBigPlanMs);
    QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("flyViewBulkLegs"))->property("drawnLegs").toInt() > 100, kWaitMs);
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("big-plan-fly-view"));
}

OBK_REGISTER_TEST(PlanUploadXvfbTest);
#include "PlanUploadXvfbTest.moc"
