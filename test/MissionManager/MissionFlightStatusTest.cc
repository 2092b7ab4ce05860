/*
 * Applies one edit per data row to a freshly built VTOL plan and compares two status texts, one
 * taken with the controller's _legMemo still filled and one after it is cleared. The rows carry
 * their edits as functions, which editMatchesFullPass runs between building the plan and taking
 * the snapshots. initTestCase has to come first, because it creates the plug-in factory whose
 * small battery the second-battery check rests on. The application settings are shared by all
 * rows, so the test function sets both speeds anew at its start.
 */
#include "common/OBKTestMain.h"

#include "FirmwarePlugin/FirmwarePlugin.h"
#include "FirmwarePlugin/FirmwarePluginFactory.h"
#include "MissionManager/MissionController.h"
#include "MissionManager/MissionItem.h"
#include "MissionManager/PlanMasterController.h"
#include "MissionManager/SimpleMissionItem.h"
#include "MissionManager/SurveyComplexItem.h"
#include "MissionManager/VTOLLandingComplexItem.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/Vehicle.h"

#include "MAVLinkLib.h"

#include <QtTest/QTest>

#include <functional>
#include <memory>

// The flight status a plan shows after an edit, worked out from the legs the last pass kept, is
// the one a pass that keeps nothing works out.
class MissionFlightStatusTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void editMatchesFullPass_data();
    void editMatchesFullPass();
};

namespace {

// The plan's positions are laid out as distance and bearing from this point. The legs decide how
// much battery the plan uses, so changing the layout can break the check for exactly two
// batteries.
const QGeoCoordinate kStatusHome(47.3977420, 8.5455940, 488.0);
// An autopilot no plug-in serves, with a small battery, so that the plan needs a second one.
constexpr int kStatusAutopilot = MAV_AUTOPILOT_SMACCMPILOT;

class SmallBatteryPlugin : public FirmwarePlugin
{
public:
    using FirmwarePlugin::FirmwarePlugin;
    void batteryConsumptionData(Vehicle *, int &mAhBattery, double &hoverAmps, double &cruiseAmps) const override
    {
        // At these currents the full 2700 mAh last about 7 minutes in hover (2.7 Ah / 23 A) and 18
        // minutes in cruise (2.7 Ah / 9 A).
        mAhBattery = 2700;
        hoverAmps = 23;
        cruiseAmps = 9;
    }
};

// Holds the one plug-in by value and hands out its address, so the factory has to outlive whatever
// uses that pointer.
class SmallBatteryPluginFactory : public FirmwarePluginFactory
{
public:
    FirmwarePlugin *firmwarePluginForAutopilot(int autopilotType, int) override
    {
        return autopilotType == kStatusAutopilot ? &_plugin : nullptr;
    }
    // Has to name the same autopilot that firmwarePluginForAutopilot() answers for.
    QList<int> supportedFirmwareClasses() const override { return {kStatusAutopilot}; }

private:
    SmallBatteryPlugin _plugin;
};

// The caller owns the plan. A MissionController taken from it is good only while the returned
// pointer lives.
std::unique_ptr<PlanMasterController> statusPlanView()
{
    auto plan = std::make_unique<PlanMasterController>(MAV_AUTOPILOT(kStatusAutopilot), MAV_TYPE_VTOL_TILTROTOR);
    // The view is chosen before start(), so the controllers start up with editing already
    // selected.
    plan->setFlyView(false);
    plan->start();
    return plan;
}

// Lets the queued recalculations run; they queue no more once the plan is at rest.
void settle()
{
    // Handling one event may post another, which a later round then picks up. The fixed count
    // keeps the loop finite even if something goes on posting.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The row is an index into the visual items, not a sequence number. Callers use the result at
// once, so the row must hold a simple item; in the mixed plan rows 6 and 11 do not.
SimpleMissionItem *simpleAt(MissionController *mission, int row)
{
    return mission->visualItems()->value<SimpleMissionItem *>(row);
}

// Takes the bearing before the distance, the reverse of atDistanceAndAzimuth(). Rows added for
// commands without a place pass zeros and so are inserted at home.
SimpleMissionItem *addSimple(MissionController *mission, int command, double bearing, double metres, double altitude)
{
    auto *item = qobject_cast<SimpleMissionItem *>(
        mission->insertSimpleMissionItem(kStatusHome.atDistanceAndAzimuth(metres, bearing), -1));
    if (item) {
        // The altitude goes in after the command, so it stands whatever the change of command does
        // to the item's values.
        item->setCommand(command);
        item->altitude()->setRawValue(altitude);
    }
    return item;
}

// A VTOL plan of every kind of row the walk treats apart: takeoff, waypoints of distinct places
// and heights, a speed change, transitions to forward flight and back, a survey, a return to
// launch (the rows after it fly no more) and a landing pattern after it. Rows:
// 0 home, 1 takeoff, 2 A, 3 speed, 4 B, 5 to FW, 6 survey, 7 C, 8 to MC, 9 RTL, 10 D, 11 landing.
void buildMixedPlan(MissionController *mission)
{
    mission->setHomePosition(kStatusHome);
    mission->insertTakeoffItem(QGeoCoordinate(), -1);
    addSimple(mission, MAV_CMD_NAV_WAYPOINT, 20, 850, 61);
    // The takeoff was inserted with an invalid coordinate. It gets its place here, 140 m from
    // home, once A is in the plan.
    simpleAt(mission, 1)->setCoordinate(kStatusHome.atDistanceAndAzimuth(140, 300));
    SimpleMissionItem *speed = addSimple(mission, MAV_CMD_DO_CHANGE_SPEED, 0, 0, 0);
    // Param 2 of this command is the speed, here 7.5 m/s. The "speed changed" edit rewrites the
    // same parameter.
    speed->missionItem().setParam2(7.5);
    addSimple(mission, MAV_CMD_NAV_WAYPOINT, 75, 1900, 83);
    SimpleMissionItem *forward = addSimple(mission, MAV_CMD_DO_VTOL_TRANSITION, 0, 0, 0);
    forward->missionItem().setParam1(MAV_VTOL_STATE_FW);
    auto *survey = qobject_cast<SurveyComplexItem *>(mission->insertComplexMissionItem(
        QString::fromLatin1(SurveyComplexItem::name), kStatusHome.atDistanceAndAzimuth(2600, 110), -1));
    const QGeoCoordinate area = kStatusHome.atDistanceAndAzimuth(2600, 110);
    // Four corners clockwise from the north-west, at unequal distances from the centre, so the
    // area is not a regular shape.
    survey->surveyAreaPolygon()->setPath({area.atDistanceAndAzimuth(160, 315), area.atDistanceAndAzimuth(210, 45),
                                          area.atDistanceAndAzimuth(180, 135), area.atDistanceAndAzimuth(150, 225)});
    addSimple(mission, MAV_CMD_NAV_WAYPOINT, 160, 3100, 97);
    SimpleMissionItem *hover = addSimple(mission, MAV_CMD_DO_VTOL_TRANSITION, 0, 0, 0);
    hover->missionItem().setParam1(MAV_VTOL_STATE_MC);
    addSimple(mission, MAV_CMD_NAV_RETURN_TO_LAUNCH, 0, 0, 0);
    addSimple(mission, MAV_CMD_NAV_WAYPOINT, 230, 1400, 44);
    mission->insertComplexMissionItem(QString::fromLatin1(VTOLLandingComplexItem::name),
                                      kStatusHome.atDistanceAndAzimuth(600, 300), -1);
}

// Everything the walk sets, as text: exact numbers, and a readable difference when they part.
QStringList statusOf(MissionController *mission)
{
    QStringList lines;
    const MissionFlightStatusRecord &status = mission->missionFlightStatus();
    // 17 significant digits tell any two different doubles apart, so equal text means equal
    // values. NaN is written as "nan" and thus matches itself here, which a comparison of the
    // numbers would not allow.
    lines << QStringLiteral("totals %1 %2 %3 %4 %5 %6 %7 %8")
                 .arg(status.totalDistance, 0, 'g', 17)
                 .arg(status.plannedDistance, 0, 'g', 17)
                 .arg(status.maxTelemetry, 0, 'g', 17)
                 .arg(status.totalTime, 0, 'g', 17)
                 .arg(status.hoverDistance, 0, 'g', 17)
                 .arg(status.hoverTime, 0, 'g', 17)
                 .arg(status.cruiseDistance, 0, 'g', 17)
                 .arg(status.cruiseTime, 0, 'g', 17);
    lines << QStringLiteral("battery %1 change at %2, AMSL %3 to %4")
                 .arg(status.batteriesRequired)
                 .arg(status.batteryChangePoint)
                 .arg(mission->minAMSLAltitude(), 0, 'g', 17)
                 .arg(mission->maxAMSLAltitude(), 0, 'g', 17);
    QmlObjectListModel *items = mission->visualItems();
    for (int row = 0; row < items->count(); ++row) {
        const auto *item = items->value<VisualMissionItem *>(row);
        // QString::arg() fills the lowest-numbered marker left, so the calls below must stay in
        // the order of the numbers. Adding a value in the middle means renumbering the markers
        // after it.
        lines << QStringLiteral("row %1 %2: leg %3 at %4, from start %5, climb %6, yaw %7, gimbal %8, VTOL %9, "
                                "height %10, terrain %11 %12")
                     .arg(row)
                     .arg(item->sequenceNumber())
                     .arg(item->distance(), 0, 'g', 17)
                     .arg(item->azimuth(), 0, 'g', 17)
                     .arg(item->distanceFromStart(), 0, 'g', 17)
                     .arg(item->altDifference(), 0, 'g', 17)
                     .arg(item->missionVehicleYaw(), 0, 'g', 17)
                     .arg(item->missionGimbalYaw(), 0, 'g', 17)
                     .arg(item->previousVTOLMode())
                     .arg(item->altPercent(), 0, 'g', 17)
                     .arg(item->terrainPercent(), 0, 'g', 17)
                     .arg(item->terrainCollision());
    }
    return lines;
}

using Edit = std::function<void(MissionController *)>;

} // namespace

void MissionFlightStatusTest::initTestCase()
{
    // Static, because the plans built in later test functions still use the plug-in inside it
    // after this function has returned.
    static SmallBatteryPluginFactory factory;
    SettingsManager::instance()->init();
    SettingsManager::instance()->appSettings()->batteryPercentRemainingAnnounce()->setRawValue(15);
}

void MissionFlightStatusTest::editMatchesFullPass_data()
{
    QTest::addColumn<Edit>("edit");
    // The returned function runs after this one has ended, so it captures its values by copy. It
    // goes through VisualMissionItem, which lets it move the survey as well as a waypoint.
    const auto moveTo = [](int row, double bearing, double metres) {
        return [=](MissionController *mission) {
            mission->visualItems()->value<VisualMissionItem *>(row)->setCoordinate(
                kStatusHome.atDistanceAndAzimuth(metres, bearing));
        };
    };
    QTest::newRow("waypoint dragged") << Edit(moveTo(4, 64, 2300));
    // Latitude stays the same and longitude grows by 0.004 degrees, about 300 m here. A kept leg
    // matched on latitude alone would show up as stale.
    QTest::newRow("waypoint moved east only") << Edit([](MissionController *mission) {
        SimpleMissionItem *item = simpleAt(mission, 7);
        const QGeoCoordinate at = item->coordinate();
        item->setCoordinate(QGeoCoordinate(at.latitude(), at.longitude() + 0.004));
    });
    // The counterpart with longitude fixed: 0.003 degrees of latitude is about 330 m.
    QTest::newRow("waypoint moved north only") << Edit([](MissionController *mission) {
        SimpleMissionItem *item = simpleAt(mission, 2);
        const QGeoCoordinate at = item->coordinate();
        item->setCoordinate(QGeoCoordinate(at.latitude() + 0.003, at.longitude()));
    });
    QTest::newRow("survey moved") << Edit(moveTo(6, 125, 2900));
    // C rises from 97 to 142 without moving sideways, so a kept leg must not be matched on
    // position alone.
    QTest::newRow("altitude changed") << Edit([](MissionController *mission) { simpleAt(mission, 7)->altitude()->setRawValue(142); });
    // Goes in ahead of the speed change, which moves from row 3 to row 4, with the later rows
    // shifting likewise.
    QTest::newRow("waypoint inserted") << Edit([](MissionController *mission) {
        mission->insertSimpleMissionItem(kStatusHome.atDistanceAndAzimuth(1300, 48), 3);
    });
    // Takes out B, so the rows on both sides of it become neighbours.
    QTest::newRow("waypoint deleted") << Edit([](MissionController *mission) { mission->removeVisualItem(4); });
    // With the return gone, D and the landing, which did not count as flown before, join the flown
    // route.
    QTest::newRow("return to launch made a waypoint") << Edit([](MissionController *mission) {
        SimpleMissionItem *item = simpleAt(mission, 9);
        item->setCommand(MAV_CMD_NAV_WAYPOINT);
        item->setCoordinate(kStatusHome.atDistanceAndAzimuth(3500, 190));
    });
    QTest::newRow("speed changed") << Edit([](MissionController *mission) { simpleAt(mission, 3)->missionItem().setParam2(11.25); });
    QTest::newRow("home moved") << Edit([](MissionController *mission) {
        mission->setHomePosition(kStatusHome.atDistanceAndAzimuth(420, 250));
    });
    // Changes a setting and leaves the mission alone, so a leg's time can go stale although its
    // geometry still matches.
    QTest::newRow("cruise speed setting") << Edit([](MissionController *) {
        SettingsManager::instance()->appSettings()->offlineEditingCruiseSpeed()->setRawValue(19.5);
    });
    QTest::newRow("hover speed setting") << Edit([](MissionController *) {
        SettingsManager::instance()->appSettings()->offlineEditingHoverSpeed()->setRawValue(3.25);
    });
    // Calls the vehicle's handler directly and leaves the stored setting unwritten. The tiltrotor
    // becomes a quadrotor while the plan keeps its VTOL rows.
    QTest::newRow("vehicle class changed") << Edit([](MissionController *mission) {
        mission->masterController()->controllerVehicle()->_offlineVehicleTypeSettingChanged(int(MAV_TYPE_QUADROTOR));
    });
}

void MissionFlightStatusTest::editMatchesFullPass()
{
    QFETCH(Edit, edit);
    AppSettings *settings = SettingsManager::instance()->appSettings();
    // Set before the plan is built. An earlier row may have left 19.5 or 3.25 behind, since the
    // settings outlive the plan.
    settings->offlineEditingCruiseSpeed()->setRawValue(16);
    settings->offlineEditingHoverSpeed()->setRawValue(4.5);

    auto plan = statusPlanView();
    MissionController *mission = plan->missionController();
    buildMixedPlan(mission);
    settle();
    // Serves twice: as the message if the battery check fails, and as the baseline the edit must
    // differ from.
    const QStringList before = statusOf(mission);
    // The fixture needs a second battery on the way.
    QVERIFY2(mission->batteriesRequired() == 2 && mission->batteryChangePoint() > 1, qPrintable(before.join('\n')));

    edit(mission);
    settle();
    // The speed settings reach the pass through a manager vehicle, which this plan has not: it runs by hand.
    mission->_recalcMissionFlightStatus();
    const QStringList edited = statusOf(mission);
    // An edit without effect would make the final comparison pass without proving anything.
    QVERIFY(edited != before);

    // Nothing but the memo is touched between the two snapshots. With it empty, the next pass has
    // no kept leg to draw on.
    mission->_legMemo.clear();
    mission->_recalcMissionFlightStatus();
    QCOMPARE(edited, statusOf(mission));
}

OBK_REGISTER_TEST(MissionFlightStatusTest);
#include "MissionFlightStatusTest.moc"
