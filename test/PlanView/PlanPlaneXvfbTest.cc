#include "PlanViewWindowTest.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "MissionManager/MissionController.h"
#include "MissionManager/TakeoffMissionItem.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Vehicle/Vehicle.h"

#include "mavlink_enums.h"

#include <QtCore/QJsonObject>
#include <QtPositioning/QGeoCoordinate>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

// A plan for the scripted ArduPilot plane, made by clicks in the program's main window on a real
// X server: its takeoff, which this autopilot flies from the launch point, and the height profile
// of takeoff, waypoints and landing pattern.
class PlanPlaneXvfbTest : public QObject, protected PlanViewWindowTest
{
    Q_OBJECT

public:
    PlanPlaneXvfbTest() : PlanViewWindowTest(envFlag, "PlanPlaneXvfbTest", "plan-plane") {}

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void takeoffAndHeightProfile();

private:
    static constexpr const char *envFlag = "OBK_PLAN_PLANE_ON_DISPLAY";
    // ArduPlane's MANUAL custom mode.
    static constexpr int kManual = 0;
    static constexpr double kHomeAltitude = 584.0;

    Vehicle *connectPlane();
};

void PlanPlaneXvfbTest::initTestCase()
{
    prepareProcess();
}

void PlanPlaneXvfbTest::init()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    setUpCase();
}

void PlanPlaneXvfbTest::cleanup()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    tearDownCase();
}

Vehicle *PlanPlaneXvfbTest::connectPlane()
{
    const QJsonObject params{
        {"file", OBKTest::autopilotDataPath(QStringLiteral("ardupilot/offline-editing/Plane.OfflineEditing.params"))},
        {"floatValues", true}};
    return startVehicle({{"autopilot", int(MAV_AUTOPILOT_ARDUPILOTMEGA)}, {"type", int(MAV_TYPE_FIXED_WING)},
                         {"heartbeatMs", 250}, {"baseMode", int(MAV_MODE_FLAG_CUSTOM_MODE_ENABLED)},
                         {"customMode", kManual}, {"systemStatus", int(MAV_STATE_STANDBY)}, {"params", params},
                         {"acks", QJsonObject{{QString::number(MAV_CMD_SET_MESSAGE_INTERVAL), "accept"}}},
                         {"autopilotVersion", QJsonObject{{"capabilities", "57356"}}}},
                        [](Vehicle *vehicle) { return vehicle->initialConnectComplete(); }, kConnectMs);
}


void PlanPlaneXvfbTest::takeoffAndHeightProfile()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openWindow());
    Vehicle *vehicle = connectPlane();
    QVERIFY(vehicle);
    QVERIFY(vehicle->fixedWing());
    QQuickItem *map = openPlanView(15.0);
    QVERIFY(map);
    MissionController *mission = missionController();

    // Home first, with its height, as the plane reports it (the scripted plane sends none); then
    // the takeoff: a plane's takeoff opens on its placement hints.
    const QGeoCoordinate home(kLatitude, kLongitude, kHomeAltitude);
    map->setProperty("center", QVariant::fromValue(home));
    mission->setHomePosition(home);
    QTRY_VERIFY_WITH_TIMEOUT(mission->plannedHomePosition().isValid(), kWaitMs);
    QVERIFY(clickShown(QStringLiteral("planAction_takeoff")));
    QTRY_COMPARE_WITH_TIMEOUT(mission->visualItems()->count(), 2, kWaitMs);
    auto *takeoff = qobject_cast<TakeoffMissionItem *>(mission->visualItems()->get(1));
    QVERIFY(takeoff);
    QVERIFY(takeoff->wizardMode());
    // This autopilot's takeoff has no place of its own: it starts where the plane is launched, so
    // there is one marker and no second point to drag apart.
    QVERIFY(!takeoff->specifiesCoordinate());
    QVERIFY(takeoff->launchTakeoffAtSameLocation());
    QQuickItem *hint = shown(QStringLiteral("takeoffWizardText"));
    QVERIFY(hint);
    QCOMPARE(hint->property("text").toString(),
             QStringLiteral("Adjust the launch point by dragging the takeoff on the map: the takeoff happens there."));
    QVERIFY(!find(QStringLiteral("takeoffLaunchMarker"))->isVisible());

    // Dragging the one marker moves the launch, that is the planned home.
    QQuickItem *marker = shown(QStringLiteral("takeoffIndicator"));
    QVERIFY(marker);
    const QPointF from = onScreen(map, mission->plannedHomePosition());
    drag(from, from + QPointF(60, -40));
    const QGeoCoordinate dropped = atScreen(map, from + QPointF(60, -40));
    QTRY_VERIFY_WITH_TIMEOUT(mission->plannedHomePosition().distanceTo(dropped) < 30.0, kWaitMs);
    QVERIFY(mission->plannedHomePosition().distanceTo(home) > 100.0);
    // The map gives the dropped place no height: home keeps its own, which every height of the
    // plan is measured from.
    QCOMPARE(mission->plannedHomePosition().altitude(), kHomeAltitude);
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("takeoff-hint"));
    QVERIFY(QMetaObject::invokeMethod(find(QStringLiteral("planTreeView")), "scrollToItem",
                                      Q_ARG(QVariant, QVariant::fromValue(shown(QStringLiteral("takeoffWizardDone"))))));
    QVERIFY(clickShown(QStringLiteral("takeoffWizardDone")));
    QTRY_VERIFY(!takeoff->wizardMode());

    // Two waypoints and a landing pattern by the tools and clicks on the map.
    QTRY_VERIFY(find(QStringLiteral("planAction_waypoint"))->isEnabled());
    QVERIFY(clickShown(QStringLiteral("planAction_waypoint")));
    (void) clickMap(map, 150, -120);
    QTRY_COMPARE_WITH_TIMEOUT(mission->visualItems()->count(), 3, kWaitMs);
    (void) clickMap(map, 250, 40);
    QTRY_COMPARE_WITH_TIMEOUT(mission->visualItems()->count(), 4, kWaitMs);
    QVERIFY(clickShown(QStringLiteral("planAction_land")));
    QTRY_COMPARE_WITH_TIMEOUT(mission->visualItems()->count(), 5, kWaitMs);
    if (QQuickItem *done = find(QStringLiteral("landingWizardDone")); done && done->isVisible()) {
        QVERIFY(clickShown(QStringLiteral("landingWizardDone")));
    }

    // The height profile draws the flight line from the launch through the landing.
    QVERIFY(shown(QStringLiteral("terrainStatusProfile")));
    // Launch, two waypoints, and the pattern's approach and glide: no point of it without a height.
    QTRY_VERIFY_WITH_TIMEOUT(flightLine().size() >= 8, kWaitMs);
    for (const QPointF &point : flightLine()) {
        QVERIFY(!qIsNaN(point.y()));
    }
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("height-profile"));
}

OBK_REGISTER_TEST(PlanPlaneXvfbTest);
#include "PlanPlaneXvfbTest.moc"
