#include "SitlWindowTest.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "MissionManager/MissionController.h"
#include "MissionManager/PlanMasterController.h"
#include "MissionManager/SimpleMissionItem.h"
#include "QmlControls/QmlObjectListModel.h"
#include "FactSystem/Fact.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include "mavlink_enums.h"

#include <QtPositioning/QGeoCoordinate>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <functional>
#include <utility>
#include <memory>

// A whole mission of the real ArduPilot copter in software-in-the-loop, flown from the Fly view as
// an operator flies it: the plan made and sent in the Plan view, the route on the Fly view as the
// Plan view draws it (the return home included), started by the mission slide, the item the
// copter flies to marked as it moves along the route, paused and continued.
class FlyViewMissionSitlXvfbTest : public QObject, protected SitlWindowTest
{
    Q_OBJECT

public:
    FlyViewMissionSitlXvfbTest()
        : SitlWindowTest(envFlag, "FlyViewMissionSitlXvfbTest", "fly-mission-sitl", kSitlWaitMs)
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void copterFliesTheDrawnRoute();

private:
    static constexpr const char *envFlag = "OBK_FLY_MISSION_SITL_ON_DISPLAY";
    // The copter's start (parameters, position, home, its estimator settling) on a busy machine.
    static constexpr int kSitlWaitMs = 240000;
    // Once the mission is started the copter's clock runs this many times faster than real time:
    // the flight takes a minute.
    static constexpr int kSpeedup = 4;

    bool inRealTime(const std::function<bool()> &done, int timeoutMs = kSitlWaitMs)
    {
        return SitlWindowTest::inRealTime(done, timeoutMs);
    }
    // The Fly view's marker of the item of that sequence number, and whether it is marked as the
    // one the vehicle flies to.
    QQuickItem *marker(int sequenceNumber) const;
    bool markedCurrent(int sequenceNumber) const;
    // The sequence numbers whose markers are marked current now.
    QList<int> markedItems(int last) const;
    void slideToConfirm();
};

void FlyViewMissionSitlXvfbTest::initTestCase()
{
    prepareProcess();
}

void FlyViewMissionSitlXvfbTest::init()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    setUpSitlCase();
}

void FlyViewMissionSitlXvfbTest::cleanup()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    tearDownSitlCase();
}

QQuickItem *FlyViewMissionSitlXvfbTest::marker(int sequenceNumber) const
{
    return find(QStringLiteral("flyViewMissionItem_") + QString::number(sequenceNumber));
}

bool FlyViewMissionSitlXvfbTest::markedCurrent(int sequenceNumber) const
{
    QQuickItem *item = marker(sequenceNumber);
    return item && item->property("current").toBool();
}

QList<int> FlyViewMissionSitlXvfbTest::markedItems(int last) const
{
    QList<int> marked;
    for (int i = 0; i <= last; ++i) {
        if (markedCurrent(i)) {
            marked.append(i);
        }
    }
    return marked;
}

void FlyViewMissionSitlXvfbTest::slideToConfirm()
{
    QVERIFY(inRealTime([&] {
        QQuickItem *bar = find(QStringLiteral("guidedBarConfirm"));
        return bar && bar->isVisible();
    }, kWaitMs));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    XvfbRun::slideToEnd(find(QStringLiteral("guidedBarConfirm")));
}

void FlyViewMissionSitlXvfbTest::copterFliesTheDrawnRoute()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openWindow());
    // In real time until the mission is started, as an operator meets it.
    Vehicle *vehicle = startSitl(SitlVehicle::Kind::Copter, QStringLiteral("SITL copter"));
    QVERIFY(vehicle);
    const QGeoCoordinate home = vehicle->homePosition();

    // A takeoff, three waypoints some 60 m apart and the return, by clicks in the Plan view.
    QQuickItem *planMap = openPlanView(18.0);
    QVERIFY(planMap);
    planMap->setProperty("center", QVariant::fromValue(home));
    MissionController *planMission = missionController();
    QTRY_VERIFY_WITH_TIMEOUT(planMission->plannedHomePosition().isValid(), kWaitMs);
    QVERIFY(clickShown(QStringLiteral("planAction_takeoff")));
    QTRY_COMPARE_WITH_TIMEOUT(planMission->visualItems()->count(), 2, kWaitMs);
    QTRY_VERIFY(find(QStringLiteral("planAction_waypoint"))->isEnabled());
    QVERIFY(clickShown(QStringLiteral("planAction_waypoint")));
    QList<QGeoCoordinate> waypoints;
    for (const QPointF &offset : {QPointF(-110, -90), QPointF(110, -110), QPointF(120, 80)}) {
        const int before = planMission->visualItems()->count();
        waypoints.append(clickMap(planMap, offset.x(), offset.y()));
        QTRY_COMPARE_WITH_TIMEOUT(planMission->visualItems()->count(), before + 1, kWaitMs);
    }
    QVERIFY(clickShown(QStringLiteral("planAction_land")));
    QTRY_COMPARE_WITH_TIMEOUT(planMission->visualItems()->count(), 6, kWaitMs);
    QVERIFY(clickShown(QStringLiteral("planToolbar_upload")));
    QVERIFY(inRealTime([&] {
        QQuickItem *said = find(QStringLiteral("planToolbar_uploaded"));
        return said && said->isVisible();
    }, kWaitMs));

    // The Fly view draws the route the copter will fly: up from home, through the waypoints and
    // back home, as the Plan view does.
    QVERIFY(clickShown(QStringLiteral("viewSelectButton")));
    QVERIFY(clickShown(QStringLiteral("selectView_fly")));
    QQuickItem *flyMap = shown(QStringLiteral("flyViewMap"));
    QVERIFY(flyMap);
    flyMap->setProperty("zoomLevel", 18.0);
    flyMap->setProperty("center", QVariant::fromValue(home));
    QList<QGeoCoordinate> route{home};
    route.append(waypoints);
    route.append(home);
    const auto drawnAsRoute = [&] { return flyViewDrawsRoute(route); };
    QVERIFY2(inRealTime(drawnAsRoute, kWaitMs), qPrintable(QStringLiteral("%1 points drawn").arg(flyViewMissionLine().size())));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("route-before-start"));

    // Started as soon as it is offered: the copter says it is ready but refuses to arm in guided
    // mode until its position estimate uses GPS, a few seconds later. The operator is told why at
    // once, the guided bar is gone, and the copter stays on the ground.
    const auto usesGps = [&] {
        return vehicle->property("formattedMessages").toString().contains(QLatin1String("is using GPS"));
    };
    QVERIFY2(!usesGps(), "the copter used GPS before the plan was up: the start came too late to be refused");
    QVERIFY(clickShown(QStringLiteral("flyViewAction_startMission")));
    QSignalSpy texts(vehicle, &Vehicle::textMessageReceived);
    slideToConfirm();
    // Its first reason ("Arm: Need Position Estimate", or earlier in its start "Arm: Gyros
    // inconsistent").
    QString refusal;
    QVERIFY2(inRealTime([&] {
        for (const QList<QVariant> &text : std::as_const(texts)) {
            if (text.at(3).toString().startsWith(QLatin1String("Arm: "))) {
                refusal = text.at(3).toString();
                return true;
            }
        }
        return false;
    }, kWaitMs), qPrintable(vehicle->property("formattedMessages").toString().left(1500)));
    QVERIFY(inRealTime([&] { return !shownMessages().isEmpty(); }, kWaitMs));
    // The vehicle's reason in the message shows that its refusal ended the wait (a wait that runs
    // out says only "failed to arm"); how soon is timed on the program's clock in
    // FirmwarePluginTest::armRefusalToldAtOnce, not here, where a busy machine would move it.
    QCOMPARE(shownMessages(), QStringList{QStringLiteral("Unable to start mission: Vehicle refused to arm: ") + refusal});
    QVERIFY(!find(QStringLiteral("flyViewGuidedBar"))->isVisible());
    QVERIFY(!vehicle->armed());
    QVERIFY(!vehicle->flying());
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("start-refused"));
    QQuickItem *ok = XvfbRun::findVisible(_window->contentItem(), QStringLiteral("popupDialog_acceptButton"));
    QVERIFY(ok);
    XvfbRun::click(ok);
    QVERIFY(inRealTime([&] { return shownMessages().isEmpty(); }, kWaitMs));
    // The copter's clock runs faster for the flight.
    Fact *speedup = vehicle->parameterManager()->getParameter(-1, QStringLiteral("SIM_SPEEDUP"));
    QVERIFY(speedup);
    speedup->setRawValue(kSpeedup);

    // Started again once the copter may arm: ready, and (for its guided takeoff) its position
    // estimate on GPS.
    QVERIFY(inRealTime([&] {
        return (vehicle->readyToFlyAvailable() ? vehicle->readyToFly() : vehicle->allSensorsHealthy())
               && usesGps();
    }));
    QVERIFY(clickShown(QStringLiteral("flyViewAction_startMission")));
    QVERIFY(inRealTime([&] {
        QQuickItem *title = find(QStringLiteral("guidedBarTitle"));
        return title && title->property("text").toString() == QStringLiteral("Start Mission");
    }, kWaitMs));
    slideToConfirm();
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("mission-started"));
    QVERIFY2(inRealTime([&] { return vehicle->flying(); }, kWaitMs),
             qPrintable(QStringLiteral("mode %1, armed %2, messages: %3")
                            .arg(vehicle->flightMode()).arg(vehicle->armed())
                            .arg(vehicle->property("formattedMessages").toString().right(3000))));

    // The copter's current item moves along the route, one marked at a time: the marked one is
    // the end of a drawn leg, the next the copter flies to.
    const int rtl = 5;
    QList<int> seen;
    const auto state = [&] {
        QStringList numbers;
        for (int n : std::as_const(seen)) {
            numbers.append(QString::number(n));
        }
        return QStringLiteral("current items seen: %1; mode %2, %3 m from the second waypoint, %4 m up; messages: %5")
            .arg(numbers.join(' '), vehicle->flightMode())
            .arg(vehicle->coordinate().distanceTo(waypoints.at(1)))
            .arg(vehicle->altitudeRelative()->rawValue().toDouble())
            .arg(vehicle->property("formattedMessages").toString().left(1500));
    };
    bool paused = false;
    const bool flown = inRealTime([&] {
        const QList<int> marked = markedItems(rtl);
        if (marked.size() > 1) {
            qWarning() << "more than one item marked current:" << marked;
            return true;
        }
        if (marked.size() == 1 && (seen.isEmpty() || seen.last() != marked.first())) {
            seen.append(marked.first());
            screenshot(QStringLiteral("current-item-%1").arg(marked.first()));
        }
        // On the way to the second waypoint the operator pauses.
        if (!paused && !seen.isEmpty() && seen.last() == 3) {
            paused = true;
            return true;
        }
        return !seen.isEmpty() && seen.last() == rtl;
    }, kSitlWaitMs);
    QVERIFY2(flown, qPrintable(state()));
    QVERIFY(markedItems(rtl).size() == 1);
    QCOMPARE(seen.last(), 3);
    QVERIFY(QList<int>({2, 3}) == seen.mid(seen.size() - 2) || QList<int>({1, 2, 3}) == seen);
    const QGeoCoordinate currentAt = marker(3)->property("coordinate").value<QGeoCoordinate>();
    QVERIFY(currentAt.distanceTo(waypoints.at(1)) < 1.0);

    // Paused in the air, the mission is continued, not started anew, and it goes on from there.
    QVERIFY(clickShown(QStringLiteral("flyViewAction_pause")));
    slideToConfirm();
    QVERIFY(inRealTime([&] { return vehicle->flightMode() != vehicle->missionFlightMode(); }, kWaitMs));
    QVERIFY(clickShown(QStringLiteral("flyViewAction_startMission")));
    QVERIFY(inRealTime([&] {
        QQuickItem *title = find(QStringLiteral("guidedBarTitle"));
        return title && title->isVisible() && title->property("text").toString() == QStringLiteral("Continue Mission");
    }, kWaitMs));
    screenshot(QStringLiteral("continue-mission"));
    slideToConfirm();
    QVERIFY(inRealTime([&] { return vehicle->flightMode() == vehicle->missionFlightMode(); }, kWaitMs));
    QVERIFY(markedCurrent(3));

    const bool returned = inRealTime([&] {
        const QList<int> marked = markedItems(rtl);
        if (marked.size() == 1 && seen.last() != marked.first()) {
            seen.append(marked.first());
            screenshot(QStringLiteral("current-item-%1").arg(marked.first()));
        }
        return seen.last() == rtl;
    }, kSitlWaitMs);
    QVERIFY2(returned, qPrintable(state()));
    QCOMPARE(seen.mid(seen.indexOf(3)), (QList<int>{3, 4, rtl}));
    // On its way home the return leg stays drawn.
    QVERIFY(drawnAsRoute());
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("returning-home"));
}

OBK_REGISTER_TEST(FlyViewMissionSitlXvfbTest);
#include "FlyViewMissionSitlXvfbTest.moc"
