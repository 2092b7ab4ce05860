#include "SitlWindowTest.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "Comms/LinkManager.h"
#include "Comms/UDPConfiguration.h"
#include "MissionManager/MissionController.h"
#include "MissionManager/MissionSettingsItem.h"
#include "MissionManager/PlanMasterController.h"
#include "MissionManager/SimpleMissionItem.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Vehicle/Vehicle.h"

#include "mavlink_enums.h"

#include <QtPositioning/QGeoCoordinate>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <functional>
#include <memory>

// The plan of the real ArduPilot copter in software-in-the-loop, made and sent by clicks in the
// program's main window on a real X server: the Plan view starts from the copter's own home (its
// height above sea level, the copter drawn there), an upload says it went through and reads back
// as sent, and the Fly view draws the mission, after the upload and when the copter connects anew
// with the mission on it.
class PlanSitlXvfbTest : public QObject, protected SitlWindowTest
{
    Q_OBJECT

public:
    PlanSitlXvfbTest() : SitlWindowTest(envFlag, "PlanSitlXvfbTest", "plan-sitl", kSitlWaitMs) {}

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void copterPlanByClicks();

private:
    static constexpr const char *envFlag = "OBK_PLAN_SITL_ON_DISPLAY";
    // The copter's start (parameters, its position, its home) in real time on a busy machine.
    static constexpr int kSitlWaitMs = 180000;

    // Starts the copter with its second port sending to one held for the program's next link.
    Vehicle *connectCopter();
    // A new link takes the copter's second port: the copter connects anew, its mission on it.
    Vehicle *connectAnew();
    bool inRealTime(const std::function<bool()> &done, int timeoutMs = kSitlWaitMs)
    {
        return SitlWindowTest::inRealTime(done, timeoutMs);
    }
    // The positions of the plan's waypoints, in order.
    QList<QGeoCoordinate> waypoints() const;
    QList<int> commands() const;

    std::unique_ptr<OBKTest::HeldUdpPort> _secondPort;
};

void PlanSitlXvfbTest::initTestCase()
{
    prepareProcess();
}

void PlanSitlXvfbTest::init()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    setUpSitlCase();
}

void PlanSitlXvfbTest::cleanup()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    tearDownSitlCase();
    _secondPort.reset();
}

Vehicle *PlanSitlXvfbTest::connectCopter()
{
    // Its second port sends to one held for the program's next link, as a program started anew
    // would listen.
    _secondPort = std::make_unique<OBKTest::HeldUdpPort>();
    if (_secondPort->port() == 0) {
        return nullptr;
    }
    return startSitl(SitlVehicle::Kind::Copter, QStringLiteral("SITL copter"),
                     {QStringLiteral("--serial1"), QStringLiteral("udpclient:127.0.0.1:%1").arg(_secondPort->port())});
}

Vehicle *PlanSitlXvfbTest::connectAnew()
{
    auto *config = new UDPConfiguration(QStringLiteral("SITL copter anew"));
    config->setLocalPort(_secondPort->port());
    const SharedLinkConfigurationPtr shared = LinkManager::instance()->addConfiguration(config);
    return LinkManager::instance()->createConnectedLink(shared) ? readyVehicle() : nullptr;
}

QList<QGeoCoordinate> PlanSitlXvfbTest::waypoints() const
{
    QList<QGeoCoordinate> points;
    QmlObjectListModel *items = missionController()->visualItems();
    for (int i = 1; i < items->count(); ++i) {
        auto *item = qobject_cast<SimpleMissionItem *>(items->get(i));
        if (item && item->missionItem().command() == MAV_CMD_NAV_WAYPOINT) {
            points.append(QGeoCoordinate(item->missionItem().param5(), item->missionItem().param6()));
        }
    }
    return points;
}

QList<int> PlanSitlXvfbTest::commands() const
{
    QList<int> list;
    QmlObjectListModel *items = missionController()->visualItems();
    for (int i = 1; i < items->count(); ++i) {
        auto *item = qobject_cast<SimpleMissionItem *>(items->get(i));
        list.append(item ? item->missionItem().command() : -1);
    }
    return list;
}

void PlanSitlXvfbTest::copterPlanByClicks()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openWindow());
    Vehicle *vehicle = connectCopter();
    QVERIFY(vehicle);
    const QGeoCoordinate home = vehicle->homePosition();
    QQuickItem *map = openPlanView();
    QVERIFY(map);
    map->setProperty("center", QVariant::fromValue(home));

    // The plan starts at the copter's home, at its height above sea level, with the copter there.
    MissionController *mission = missionController();
    QTRY_VERIFY_WITH_TIMEOUT(mission->plannedHomePosition().isValid(), kWaitMs);
    QVERIFY(mission->plannedHomePosition().distanceTo(home) < 1.0);
    auto *settingsItem = qobject_cast<MissionSettingsItem *>(mission->visualItems()->get(0));
    QVERIFY(settingsItem);
    QVERIFY2(std::abs(settingsItem->plannedHomePositionAltitude()->rawValue().toDouble() - home.altitude()) < 1.0,
             qPrintable(settingsItem->plannedHomePositionAltitude()->rawValueString()));
    QVERIFY(std::abs(home.altitude()) > 100);
    QQuickItem *icon = shown(QStringLiteral("planViewVehicle_") + QString::number(vehicle->id()));
    QVERIFY(icon);
    const QPointF iconCentre = icon->mapToScene(QPointF(icon->width() / 2, icon->height() / 2));
    QVERIFY(QLineF(iconCentre, onScreen(map, vehicle->coordinate())).length() < 3);
    screenshot(QStringLiteral("home-and-copter"));

    // A takeoff, three waypoints and the return, by the strip's tools and clicks on the map.
    QVERIFY(clickShown(QStringLiteral("planAction_takeoff")));
    QTRY_COMPARE_WITH_TIMEOUT(mission->visualItems()->count(), 2, kWaitMs);
    QTRY_VERIFY(find(QStringLiteral("planAction_waypoint"))->isEnabled());
    QVERIFY(clickShown(QStringLiteral("planAction_waypoint")));
    const QList<QPointF> offsets{{-90, -110}, {120, -60}, {80, 110}};
    for (const QPointF &offset : offsets) {
        const int before = mission->visualItems()->count();
        clickMap(map, offset.x(), offset.y());
        QTRY_COMPARE_WITH_TIMEOUT(mission->visualItems()->count(), before + 1, kWaitMs);
    }
    QVERIFY(clickShown(QStringLiteral("planAction_land")));
    QTRY_COMPARE_WITH_TIMEOUT(mission->visualItems()->count(), 6, kWaitMs);
    const QList<int> planned = commands();
    QCOMPARE(planned, (QList<int>{MAV_CMD_NAV_TAKEOFF, MAV_CMD_NAV_WAYPOINT, MAV_CMD_NAV_WAYPOINT,
                                  MAV_CMD_NAV_WAYPOINT, MAV_CMD_NAV_RETURN_TO_LAUNCH}));
    const QList<QGeoCoordinate> plannedWaypoints = waypoints();

    // Up, said so, and nothing left to upload.
    QVERIFY(clickShown(QStringLiteral("planToolbar_upload")));
    QVERIFY(inRealTime([&] {
        QQuickItem *said = find(QStringLiteral("planToolbar_uploaded"));
        return said && said->isVisible();
    }, kWaitMs));
    QVERIFY(!planMasterController()->dirtyForUpload());
    screenshot(QStringLiteral("uploaded"));

    // Read back at once: no question, and the same items.
    QSignalSpy readBack(mission, &MissionController::newItemsFromVehicle);
    QVERIFY(clickShown(QStringLiteral("planToolbar_menu")));
    QVERIFY(clickShown(QStringLiteral("planToolbar_download")));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    QVERIFY(inRealTime([&] { return readBack.count() == 1 && !planMasterController()->syncInProgress(); }, kWaitMs));
    QCOMPARE(commands(), planned);
    const QList<QGeoCoordinate> readWaypoints = waypoints();
    QCOMPARE(readWaypoints.size(), plannedWaypoints.size());
    for (qsizetype i = 0; i < readWaypoints.size(); ++i) {
        QVERIFY2(readWaypoints.at(i).distanceTo(plannedWaypoints.at(i)) < 0.5, qPrintable(QString::number(i)));
    }
    screenshot(QStringLiteral("read-back"));

    // The Fly view draws it from the copter's home through the waypoints and back.
    QVERIFY(clickShown(QStringLiteral("viewSelectButton")));
    QVERIFY(clickShown(QStringLiteral("selectView_fly")));
    QQuickItem *flyMap = shown(QStringLiteral("flyViewMap"));
    QVERIFY(flyMap);
    flyMap->setProperty("zoomLevel", 17.0);
    flyMap->setProperty("center", QVariant::fromValue(home));
    QList<QGeoCoordinate> expected{home};
    expected.append(plannedWaypoints);
    // The return-to-launch item's leg back home.
    expected.append(home);
    const auto drawn = [&] { return flyViewDrawsRoute(expected); };
    QVERIFY(inRealTime(drawn, kWaitMs));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("fly-view-after-upload"));

    // As after a fresh start: the copter goes, the plan with it, and connects with the mission on
    // it; the Fly view draws the mission read from it.
    _fixture->dropAllLinks();
    QVERIFY(inRealTime([&] { return flyViewMissionLine().isEmpty(); }, kWaitMs));
    QVERIFY(connectAnew());
    QVERIFY(inRealTime(drawn, kWaitMs));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("fly-view-connected-anew"));
}

OBK_REGISTER_TEST(PlanSitlXvfbTest);
#include "PlanSitlXvfbTest.moc"
