#include "SitlWindowTest.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "MissionManager/FixedWingLandingComplexItem.h"
#include "MissionManager/MissionController.h"
#include "MissionManager/PlanMasterController.h"
#include "MissionManager/TakeoffMissionItem.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Vehicle/Vehicle.h"

#include <QtPositioning/QGeoCoordinate>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <algorithm>
#include <functional>
#include <memory>

// The real ArduPilot plane in software-in-the-loop, on the program's first start: the Fly view
// opens on the plane; a plan with a landing pattern, made and sent by clicks, is drawn on the Fly
// view with the pattern's loiter circle and glide path; and the plane's reason for refusing to
// arm with it is in the main status drop-down.
class FlyViewPlaneSitlXvfbTest : public QObject, protected SitlWindowTest
{
    Q_OBJECT

public:
    FlyViewPlaneSitlXvfbTest() : SitlWindowTest(envFlag, "FlyViewPlaneSitlXvfbTest", "fly-plane-sitl", kSitlWaitMs) {}

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void landingPatternPlan();

private:
    static constexpr const char *envFlag = "OBK_FLY_PLANE_SITL_ON_DISPLAY";
    static constexpr int kSitlWaitMs = 240000;
    // The plane's clock runs faster than real time: it repeats its pre-arm reasons sooner.
    static constexpr int kSpeedup = 4;

    bool inRealTime(const std::function<bool()> &done, int timeoutMs = kSitlWaitMs)
    {
        return SitlWindowTest::inRealTime(done, timeoutMs);
    }
    // The Fly view's own item of that name (the Plan view holds items of the same names).
    QQuickItem *onFlyView(const QString &name) const
    {
        QQuickItem *view = find(QStringLiteral("mainView_fly"));
        return view ? XvfbRun::findVisible(view, name) : nullptr;
    }
};

void FlyViewPlaneSitlXvfbTest::initTestCase()
{
    prepareProcess();
}

void FlyViewPlaneSitlXvfbTest::init()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    setUpSitlCase();
}

void FlyViewPlaneSitlXvfbTest::cleanup()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    tearDownSitlCase();
}


void FlyViewPlaneSitlXvfbTest::landingPatternPlan()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openWindow());
    Vehicle *vehicle = startSitl(SitlVehicle::Kind::Plane, QStringLiteral("SITL plane"),
                                 {QStringLiteral("--speedup"), QString::number(kSpeedup)});
    QVERIFY(vehicle);
    const QGeoCoordinate home = vehicle->homePosition();

    // A first start: the Fly view's map is on the plane, though the plane first tells a place a
    // few metres from 0, 0, before its position estimate has its origin.
    QQuickItem *flyMap = shown(QStringLiteral("flyViewMap"));
    QVERIFY(flyMap);
    QVERIFY2(inRealTime([&] {
        return flyMap->property("center").value<QGeoCoordinate>().distanceTo(vehicle->coordinate()) < 100;
    }, kWaitMs), qPrintable(QStringLiteral("map at %1, plane at %2, ground station at %3, centred once on the vehicle: %4")
                                .arg(flyMap->property("center").value<QGeoCoordinate>().toString(),
                                     vehicle->coordinate().toString(),
                                     flyMap->property("gcsPosition").value<QGeoCoordinate>().toString(),
                                     flyMap->property("firstVehiclePositionReceived").toString())));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("first-start"));

    // A takeoff, a waypoint and a landing pattern by the Plan view's tools.
    QQuickItem *planMap = openPlanView(15.0);
    QVERIFY(planMap);
    planMap->setProperty("center", QVariant::fromValue(home));
    MissionController *mission = missionController();
    QTRY_VERIFY_WITH_TIMEOUT(mission->plannedHomePosition().isValid(), kWaitMs);
    QVERIFY(clickShown(QStringLiteral("planAction_takeoff")));
    QTRY_COMPARE_WITH_TIMEOUT(mission->visualItems()->count(), 2, kWaitMs);
    // The plane's takeoff starts where it is launched: one marker, and the hint says so.
    auto *takeoff = qobject_cast<TakeoffMissionItem *>(mission->visualItems()->get(1));
    QVERIFY(takeoff);
    QVERIFY(takeoff->wizardMode());
    QVERIFY(!takeoff->specifiesCoordinate());
    QQuickItem *hint = shown(QStringLiteral("takeoffWizardText"));
    QVERIFY(hint);
    QCOMPARE(hint->property("text").toString(),
             QStringLiteral("Adjust the launch point by dragging the takeoff on the map: the takeoff happens there."));
    QVERIFY(!find(QStringLiteral("takeoffLaunchMarker"))->isVisible());
    // Dragged, the marker moves the planned home, which keeps the height the plane reported.
    QVERIFY(shown(QStringLiteral("takeoffIndicator")));
    const QPointF from = onScreen(planMap, mission->plannedHomePosition());
    const QPointF to = from + QPointF(-50, 30);
    drag(from, to);
    const QGeoCoordinate dropped = atScreen(planMap, to);
    QVERIFY(inRealTime([&] { return mission->plannedHomePosition().distanceTo(dropped) < 30.0; }, kWaitMs));
    QVERIFY(mission->plannedHomePosition().distanceTo(home) > 100.0);
    QCOMPARE(mission->plannedHomePosition().altitude(), home.altitude());
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("takeoff-hint"));
    // A plane's takeoff and landing wait for the operator's Done in their editors, which the
    // panel makes once their rows are placed (clickShown waits for them).
    QVERIFY(QMetaObject::invokeMethod(find(QStringLiteral("planTreeView")), "scrollToItem",
                                      Q_ARG(QVariant, QVariant::fromValue(shown(QStringLiteral("takeoffWizardDone"))))));
    QVERIFY(clickShown(QStringLiteral("takeoffWizardDone")));
    QTRY_VERIFY(find(QStringLiteral("planAction_waypoint"))->isEnabled());
    QVERIFY(clickShown(QStringLiteral("planAction_waypoint")));
    const QGeoCoordinate waypoint = clickMap(planMap, 200, -150);
    QTRY_COMPARE_WITH_TIMEOUT(mission->visualItems()->count(), 3, kWaitMs);
    planMap->setProperty("center", QVariant::fromValue(home.atDistanceAndAzimuth(600, 270)));
    QVERIFY(clickShown(QStringLiteral("planAction_land")));
    QTRY_COMPARE_WITH_TIMEOUT(mission->visualItems()->count(), 4, kWaitMs);
    auto *planned = qobject_cast<FixedWingLandingComplexItem *>(mission->visualItems()->get(3));
    QVERIFY(planned);
    QVERIFY(clickShown(QStringLiteral("landingWizardDone")));
    const QGeoCoordinate loiter = planned->finalApproachCoordinate();
    const QGeoCoordinate landing = planned->landingCoordinate();
    // The height profile draws the flight line from the launch through the landing: launch,
    // takeoff, waypoint, and the pattern's approach and glide, each with its height.
    QVERIFY(shown(QStringLiteral("terrainStatusProfile")));
    QVERIFY2(inRealTime([&] { return flightLine().size() >= 6; }, kWaitMs),
             qPrintable(QStringLiteral("%1 points").arg(flightLine().size())));
    for (const QPointF &point : flightLine()) {
        QVERIFY(!qIsNaN(point.y()));
    }
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("height-profile"));
    QVERIFY(clickShown(QStringLiteral("planToolbar_upload")));
    QVERIFY(inRealTime([&] {
        QQuickItem *said = find(QStringLiteral("planToolbar_uploaded"));
        return said && said->isVisible();
    }, kWaitMs));
    screenshot(QStringLiteral("plan-uploaded"));

    // The Fly view draws the landing as planned: the route to the loiter, its circle and the
    // glide path down to the landing point.
    QVERIFY(clickShown(QStringLiteral("viewSelectButton")));
    QVERIFY(clickShown(QStringLiteral("selectView_fly")));
    flyMap->setProperty("zoomLevel", 16.0);
    flyMap->setProperty("center", QVariant::fromValue(home.atDistanceAndAzimuth(300, 270)));
    QVERIFY(inRealTime([&] {
        const QList<QGeoCoordinate> line = flyViewMissionLine();
        return !line.isEmpty() && line.last().distanceTo(loiter) < 2.0 && line.first().distanceTo(home) < 2.0
               && std::any_of(line.cbegin(), line.cend(), [&](const QGeoCoordinate &p) { return p.distanceTo(waypoint) < 2.0; });
    }, kWaitMs));
    QQuickItem *circle = nullptr;
    QVERIFY(inRealTime([&] { return (circle = onFlyView(QStringLiteral("landingLoiterCircle"))) != nullptr; }, kWaitMs));
    QVERIFY(circle->property("center").value<QGeoCoordinate>().distanceTo(loiter) < 2.0);
    QQuickItem *glide = onFlyView(QStringLiteral("landingFlightPath"));
    QVERIFY(glide);
    const QVariantList glidePath = glide->property("path").toList();
    QVERIFY(!glidePath.isEmpty());
    QVERIFY(glidePath.last().value<QGeoCoordinate>().distanceTo(landing) < 2.0);
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("fly-view-landing-pattern"));

    // The plane will not arm with that plan as its parameters stand, and says why: the reason is
    // in the main status drop-down, not only among the messages.
    QVERIFY2(inRealTime([&] { return vehicle->prearmError().contains(QLatin1String("DO_LAND_START")); }),
             qPrintable(vehicle->prearmError()));
    QVERIFY(clickShown(QStringLiteral("mainStatusIndicator")));
    QQuickItem *reason = shown(QStringLiteral("mainStatusPrearmError"));
    QVERIFY(reason);
    QVERIFY(reason->property("text").toString().contains(QLatin1String("RTL_AUTOLAND")));
    screenshot(QStringLiteral("prearm-reason"));
}

OBK_REGISTER_TEST(FlyViewPlaneSitlXvfbTest);
#include "FlyViewPlaneSitlXvfbTest.moc"
