/*
 * Exercises the mission half of an offline plan by driving a PlanMasterController and its
 * MissionController through edits, loads and templates, then reading back the resulting items,
 * legs, flight status and tree. Each test builds a fresh plan, takes the controllers from it and
 * works on them while that plan is alive. Flight path legs and status are rebuilt from the event
 * loop, so tests that read them after an edit first wait or process events. Application settings
 * are one shared instance across the tests. A stand-alone firmware plug-in with fixed battery and
 * gimbal figures serves the tests whose expected numbers depend on those.
 */
#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include "FirmwarePlugin/FirmwarePlugin.h"
#include "FirmwarePlugin/FirmwarePluginFactory.h"
#include "MissionManager/CameraSection.h"
#include "MissionManager/ComplexMissionItem.h"
#include "MissionManager/FlightPathSegment.h"
#include "MissionManager/MissionController.h"
#include "MissionManager/MissionSettingsItem.h"
#include "MissionManager/GeoFenceController.h"
#include "MissionManager/MissionItem.h"
#include "MissionManager/PlanCreator.h"
#include "MissionManager/PlanHooks.h"
#include "MissionManager/PlanMasterController.h"
#include "MissionManager/RallyPointController.h"
#include "MissionManager/SimpleMissionItem.h"
#include "MissionManager/SurveyComplexItem.h"
#include "MissionManager/TakeoffMissionItem.h"
#include "QmlControls/QmlObjectListModel.h"
#include "QmlControls/QmlObjectTreeModel.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"

#include "MAVLinkLib.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QScopeGuard>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>

#include <memory>

namespace {
// The altitude of 400 m is far from zero, so a height above sea level cannot pass for a height
// above home, and a home altitude lost on load or shifted by an offset shows up.
const QGeoCoordinate kHome(47.0, 8.0, 400.0);

// Gives the caller ownership of a started PX4 plan in Plan view. The controllers and items reached
// through it belong to the plan, so the returned pointer has to be kept for as long as they are
// used. The Plan view flag is set before start().
std::unique_ptr<PlanMasterController> planView(int vehicleType = MAV_TYPE_QUADROTOR)
{
    auto plan = std::make_unique<PlanMasterController>(MAV_AUTOPILOT_PX4, vehicleType);
    plan->setFlyView(false);
    plan->start();
    return plan;
}

// An autopilot no plug-in serves, with a battery of 5000 mAh that hovers on 20 A, and a gimbal
// that pitches.
constexpr int kBatteryAutopilot = MAV_AUTOPILOT_AEROB;

// Fixed figures make the battery results computable by hand: 5000 mAh is 5 Ah times 60, or 300
// ampere-minutes, before any reserve is taken off.
class BatteryFirmwarePlugin : public FirmwarePlugin
{
public:
    using FirmwarePlugin::FirmwarePlugin;
    // The vehicle is ignored and the three outputs are overwritten unconditionally. Changing the
    // capacity or the hover current breaks the 240 ampere-minutes and the 20 A written out in
    // batteriesAndChangePoint.
    void batteryConsumptionData(Vehicle *, int &mAhBattery, double &hoverAmps, double &cruiseAmps) const override
    {
        mAhBattery = 5000;
        hoverAmps = 20;
        cruiseAmps = 10;
    }
    // Pitch has to be reported as supported for lastSurveyRemoved, which expects a survey to set a
    // gimbal pitch of -90 degrees in the settings item's camera section.
    bool hasGimbal(Vehicle *, bool &rollSupported, bool &pitchSupported, bool &yawSupported) const override
    {
        rollSupported = false;
        pitchSupported = true;
        yawSupported = true;
        return true;
    }
};

// Tests make this known by constructing a static instance and do nothing else with it. Static
// storage keeps the factory, and the plug-in inside it, alive after the test function returns.
class BatteryFirmwarePluginFactory : public FirmwarePluginFactory
{
public:
    // Other autopilots get a null pointer, so PX4 and ArduPilot plans are not served from here.
    // The result points at the member below: callers share that one object and must not delete it.
    FirmwarePlugin *firmwarePluginForAutopilot(int autopilotType, int) override
    {
        return autopilotType == kBatteryAutopilot ? &_plugin : nullptr;
    }
    QList<int> supportedFirmwareClasses() const override { return {kBatteryAutopilot}; }

private:
    BatteryFirmwarePlugin _plugin;
};

// Builds one plan-file item. The params array holds the four command parameters followed by
// latitude, longitude and altitude; the fourth parameter is JSON null, meaning no value. For a
// jump command, param1 is the doJumpId of the target item, not its position in the list.
QJsonObject simpleItem(int command, int doJumpId, double param1, const QGeoCoordinate &at = QGeoCoordinate(0, 0, 0))
{
    return {{"type", "SimpleItem"}, {"command", command}, {"frame", 3}, {"autoContinue", true}, {"doJumpId", doJumpId},
            {"params", QJsonArray{param1, 0, 0, QJsonValue(), at.latitude(), at.longitude(), at.altitude()}}};
}

// A plan file's mission object, home at kHome.
QJsonObject missionObject(int vehicleType, const QJsonArray &items, int firmwareType = MAV_AUTOPILOT_ARDUPILOTMEGA)
{
    // The absolute altitude mode and the ArduPilot default differ from the relative mode and PX4
    // firmware of a plan from planView(). That difference lets loadErrors notice when a refused
    // file has leaked into the plan.
    return {{"version", 2}, {"firmwareType", firmwareType}, {"vehicleType", vehicleType},
            {"cruiseSpeed", 21.0}, {"globalPlanAltitudeMode", int(MissionController::AltitudeFrameAbsolute)},
            {"plannedHomePosition", QJsonArray{kHome.latitude(), kHome.longitude(), kHome.altitude()}},
            {"items", items}};
}

// An entry without the key yields an empty string instead of being dropped, so a malformed entry
// still makes the list comparison fail.
QStringList canonicalNames(const QVariantList &entries)
{
    QStringList names;
    for (const QVariant &entry : entries) {
        names.append(entry.toMap().value(QStringLiteral("canonicalName")).toString());
    }
    return names;
}
} // namespace

// The mission of a plan in Plan view: editing, the flight path with its arrows, the flight
// status, the camera section of its items and the templates that start a plan.
class MissionControllerTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase once before the tests. A slot ending in _data fills the rows for
    // the slot of the same name without the suffix, which then runs once per row, so the two names
    // must be kept in step.
    void initTestCase();
    void firstWaypointPlacesHome();
    void arrowsOnLongRuns();
    void legHomeAddsTimeNotDistance_data();
    void legHomeAddsTimeNotDistance();
    void segmentChains_data();
    void transforms();
    void insertedAltitude_data();
    void insertedAltitude();
    void landItems_data();
    void landItems();
    void segmentChains();
    void splitSegmentFollowsRebuilds_data();
    void splitSegmentFollowsRebuilds();
    void batteriesAndChangePoint();
    void removeVisualItem();
    void lastSurveyRemoved_data();
    void lastSurveyRemoved();
    void cameraActionsRoundTrip_data();
    void cameraActionsRoundTrip();
    void patternsAndTemplates_data();
    void patternsAndTemplates();
    void templates_data();
    void templates();
    void planTreeFollowsItemsAndRallyPoints();
    void loadBuildsItemsForFileVehicle_data();
    void loadBuildsItemsForFileVehicle();
    void loadErrors_data();
    void loadErrors();
    void jumpTargetsFoundByDoJumpId();
};

// The settings have to be initialised before the tests, which read and write application settings
// through the same shared instance.
void MissionControllerTest::initTestCase()
{
    SettingsManager::instance()->init();
}

// Follows a plan from empty to one waypoint and back. The settings item at index 0 is part of the
// list throughout, so an empty plan has a count of 1 while containsItems() is false.
void MissionControllerTest::firstWaypointPlacesHome()
{
    auto plan = planView();
    MissionController *mission = plan->missionController();
    QCOMPARE(mission->visualItems()->count(), 1);
    QVERIFY(!mission->containsItems());
    QCOMPARE(mission->currentPlanViewSeqNum(), 0);
    QVERIFY(!mission->isInsertROIValid());
    // Without a home only a takeoff may go in: it asks for its launch point, which sets home.
    QVERIFY(mission->isInsertTakeoffValid());
    QVERIFY(!mission->flyThroughCommandsAllowed());
    QVERIFY(!mission->isInsertLandValid());

    // The click has no altitude and no home is set, so the insert itself has to come up with the
    // home position. The last argument makes the new item the current one, which the sequence
    // number check below relies on.
    const QGeoCoordinate click(47.1, 8.5);
    VisualMissionItem *item = mission->insertSimpleMissionItem(click, -1, true);
    QCOMPARE(item->sequenceNumber(), 1);
    // Home is expected 30 m north of the click. Its altitude must be set to 0 explicitly: the
    // click has none, the derived point inherits that, and comparing coordinates includes the
    // altitude.
    QGeoCoordinate home = click.atDistanceAndAzimuth(30, 0);
    home.setAltitude(0);
    QCOMPARE(mission->plannedHomePosition(), home);
    QVERIFY(mission->containsItems());
    QVERIFY(plan->dirtyForSave());
    QCOMPARE(mission->currentPlanViewSeqNum(), 1);

    // Removing the only item selects the settings item again.
    mission->removeVisualItem(1);
    QCOMPARE(mission->visualItems()->count(), 1);
    QCOMPARE(mission->currentPlanViewSeqNum(), 0);
}

// Lays out a straight run of 100 m legs and lists which of them carry an arrow. Rows are the
// settings item at 0, the takeoff at 1 and the waypoints at 2 to 22.
void MissionControllerTest::arrowsOnLongRuns()
{
    auto plan = planView();
    MissionController *mission = plan->missionController();
    mission->setHomePosition(kHome);
    mission->insertTakeoffItem(QGeoCoordinate(), -1);
    constexpr int waypoints = 21;
    for (int i = 1; i <= waypoints; ++i) {
        mission->insertSimpleMissionItem(kHome.atDistanceAndAzimuth(100.0 * i, 90), -1);
    }
    QmlObjectListModel *items = mission->visualItems();
    QCOMPARE(items->count(), waypoints + 2);
    // 23 items in a chain give 22 legs: home to takeoff, takeoff to the first waypoint, and 20
    // between waypoints. The wait is needed because the legs appear after control returns to the
    // event loop.
    QTRY_COMPARE(mission->simpleFlightPathSegments()->count(), waypoints + 1);

    QList<int> arrowRows;
    for (int row = 1; row < items->count(); ++row) {
        // A leg is looked up by the pair of items it joins and is named here by the row it leads
        // into. Neighbouring items must have a leg, or the row numbers collected below would mean
        // nothing.
        FlightPathSegment *segment =
            mission->segmentFor(items->value<VisualMissionItem *>(row - 1), items->value<VisualMissionItem *>(row));
        QVERIFY(segment);
        if (mission->directionArrows()->contains(segment)) {
            arrowRows.append(row);
        }
    }
    // The climb from home is a takeoff leg.
    QCOMPARE(mission->segmentFor(items->value<VisualMissionItem *>(0), items->value<VisualMissionItem *>(1))->segmentType(),
             FlightPathSegment::SegmentTypeTakeoff);
    // The arrows at rows 8, 14 and 20 are six legs apart. Row 22, the last leg, has one as well
    // although it comes just two rows after the previous arrow.
    QCOMPARE(arrowRows, (QList<int>{8, 14, 20, waypoints + 1}));
}

void MissionControllerTest::legHomeAddsTimeNotDistance_data()
{
    QTest::addColumn<int>("vehicleType");

    QTest::newRow("multirotor") << int(MAV_TYPE_QUADROTOR);
    // On the ground: no takeoff, and no descent on the way back.
    QTest::newRow("rover") << int(MAV_TYPE_GROUND_ROVER);
}

// Computes the same mission with and without a return at its end and checks the differences.
// Working with differences cancels what both have in common, such as the climb and the way out.
void MissionControllerTest::legHomeAddsTimeNotDistance()
{
    QFETCH(int, vehicleType);

    // Distances and altitude are in metres, time is in seconds. The altitude is the last
    // waypoint's height above home, which is the height a returning multirotor has to descend.
    struct Status
    {
        double distance;
        double planned;
        double time;
        double altitude;
    };
    const bool rover = vehicleType == MAV_TYPE_GROUND_ROVER;
    // Each call builds its own plan, which is destroyed on return, so the results are copied out
    // as plain numbers while the plan and its last waypoint still exist.
    const auto status = [&](bool returnHome) {
        auto plan = planView(vehicleType);
        MissionController *mission = plan->missionController();
        mission->setHomePosition(kHome);
        // A rover starts where it stands: the mission's distance counts from its first waypoint.
        if (rover) {
            mission->insertSimpleMissionItem(kHome, -1);
        } else {
            mission->insertTakeoffItem(QGeoCoordinate(), -1);
        }
        VisualMissionItem *last = mission->insertSimpleMissionItem(kHome.atDistanceAndAzimuth(1000, 0), -1);
        if (returnHome) {
            mission->insertLandItem(QGeoCoordinate(), -1);
        }
        // The segments, then the status, are rebuilt once control is back in the event loop.
        for (int turn = 0; turn < 10; ++turn) {
            // One turn is not enough when a rebuild queues the next one, hence a fixed number of
            // turns. Reading earlier would return distances and times from before the last insert.
            QCoreApplication::processEvents();
        }
        return Status{mission->missionTotalDistance(), mission->missionPlannedDistance(), mission->missionTime(),
                      last->amslEntryAlt() - kHome.altitude()};
    };
    const Status out = status(false);
    const Status back = status(true);
    // The tolerance of 1 m leaves room for rounding in the distance calculation on the globe. The
    // multirotor's climb from home adds nothing to this figure, as it is vertical.
    QVERIFY2(out.distance > 999 && out.distance < 1001, qPrintable(QString::number(out.distance)));
    QCOMPARE(back.distance, out.distance);
    // The way back is flown (planned distance and time), but it is not mission distance.
    QVERIFY(back.planned > out.planned + 999);
    // Its time: the way at the vehicle's speed, and a flying vehicle's descent to home.
    AppSettings *settings = SettingsManager::instance()->appSettings();
    // Guards the descent check: with the waypoint at home's height the descent time would be zero
    // and a missing descent would go unnoticed.
    QVERIFY(back.altitude > 1);
    // Metres divided by metres per second: at a speed of 5 m/s, 1000 m back would add 200 s. A
    // rover is timed at the cruise speed setting and a multirotor at the hover speed setting.
    const double way = (back.planned - out.planned)
                       / (rover ? settings->offlineEditingCruiseSpeed() : settings->offlineEditingHoverSpeed())->rawValue().toDouble();
    const double descent = rover ? 0 : back.altitude / settings->offlineEditingDescentSpeed()->rawValue().toDouble();
    QVERIFY2(qAbs(back.time - out.time - way - descent) < 0.01,
             qPrintable(QStringLiteral("%1 s more, expected %2 + %3").arg(back.time - out.time).arg(way).arg(descent)));
}

void MissionControllerTest::segmentChains_data()
{
    QTest::addColumn<int>("vehicleType");
    QTest::addColumn<QStringList>("expected");

    // Legs as from>to, '*' where an ROI is in force. The ROI starts before b and ends before d; no
    // leg leaves the land at e; the return after g closes the chain at home and h is never flown.
    const QStringList legs{"a>b*", "b>c*", "c>d", "d>e", "f>g", "g>home"};
    QTest::newRow("multirotor") << int(MAV_TYPE_QUADROTOR) << legs;
    // A rover drives from home to its first point.
    QTest::newRow("rover") << int(MAV_TYPE_GROUND_ROVER) << (QStringList{"home>a"} + legs);
}

// Builds one mission that mixes waypoints with ROI, landing and return commands, then turns the
// legs into short strings so a whole chain can be compared at once.
void MissionControllerTest::segmentChains()
{
    QFETCH(int, vehicleType);
    QFETCH(QStringList, expected);
    auto plan = planView(vehicleType);
    MissionController *mission = plan->missionController();
    mission->setHomePosition(kHome);
    // Places are looked up by coordinate without altitude, so home is stored without its 400 m.
    // Otherwise the leg that closes at home would not be found under that name.
    QMap<QString, QGeoCoordinate> places{{"home", QGeoCoordinate(kHome.latitude(), kHome.longitude())}};
    // The distance grows with the item count, so no two items share a place. The settings item
    // counts too: the first item lies at 200 m, the second at 400 m, and so on.
    const auto add = [&](int command, const QString &name = {}) {
        const QGeoCoordinate at = kHome.atDistanceAndAzimuth(200.0 * (mission->visualItems()->count()), 45);
        VisualMissionItem *item = mission->insertSimpleMissionItem(at, -1);
        qobject_cast<SimpleMissionItem *>(item)->setCommand(command);
        // Items added without a name stay out of the map. Should a leg start or end at an ROI or
        // return item, it would be printed with a question mark and fail the comparison.
        if (!name.isEmpty()) {
            places.insert(name, item->coordinate());
        }
    };
    // By count, a lies at 200 m, b at 600 m, c at 800 m, d at 1200 m, e at 1400 m, f at 1600 m, g
    // at 1800 m and h at 2200 m. The gaps are the ROI, ROI-none and return items.
    add(MAV_CMD_NAV_WAYPOINT, "a");
    add(MAV_CMD_DO_SET_ROI_LOCATION);
    add(MAV_CMD_NAV_WAYPOINT, "b");
    add(MAV_CMD_NAV_WAYPOINT, "c");
    add(MAV_CMD_DO_SET_ROI_NONE);
    add(MAV_CMD_NAV_WAYPOINT, "d");
    add(MAV_CMD_NAV_LAND, "e");
    add(MAV_CMD_NAV_WAYPOINT, "f");
    add(MAV_CMD_NAV_WAYPOINT, "g");
    add(MAV_CMD_NAV_RETURN_TO_LAUNCH);
    add(MAV_CMD_NAV_WAYPOINT, "h");

    // The leg's end points may carry an altitude, which is dropped before the lookup because the
    // stored places have none.
    const auto nameOf = [&](const QGeoCoordinate &at) {
        const QGeoCoordinate flat(at.latitude(), at.longitude());
        return places.key(flat, QStringLiteral("?"));
    };
    // Reads the segment list afresh on each call, as the wait below repeats the call until the
    // rebuilt legs match. List order counts, so legs in the wrong sequence fail as well.
    const auto legs = [&] {
        QStringList found;
        QmlObjectListModel *segments = mission->simpleFlightPathSegments();
        for (int i = 0; i < segments->count(); ++i) {
            auto *segment = segments->value<FlightPathSegment *>(i);
            found.append(nameOf(segment->coordinate1()) + QLatin1Char('>') + nameOf(segment->coordinate2())
                         + (segment->specialVisual() ? QStringLiteral("*") : QString()));
        }
        return found;
    };
    QTRY_COMPARE(legs(), expected);
    // The closing leg home carries an arrow.
    QmlObjectListModel *arrows = mission->directionArrows();
    // Makes sure there is an arrow before the last one is read at count() - 1, which would be -1
    // for an empty list.
    QVERIFY(arrows->count() > 0);
    QCOMPARE(nameOf(arrows->value<FlightPathSegment *>(arrows->count() - 1)->coordinate2()), QStringLiteral("home"));
}

void MissionControllerTest::splitSegmentFollowsRebuilds_data()
{
    QTest::addColumn<int>("command");
    // The leg into the current point after the edit, from>to; empty for none.
    QTest::addColumn<QString>("expected");

    // A speed change has no position, so b falls out of the path: a>b and b>c are replaced by a>c,
    // and this new leg leads into the current point.
    QTest::newRow("previous point made a speed change") << int(MAV_CMD_DO_CHANGE_SPEED) << "a>c";
    // No leg leaves a landing.
    QTest::newRow("previous point made a landing") << int(MAV_CMD_NAV_LAND) << QString();
}

// The leg the map offers to split belongs to the current point. An edit of an earlier item that
// drops that leg, with the selection unchanged, must not leave the map holding the leg dropped.
void MissionControllerTest::splitSegmentFollowsRebuilds()
{
    // Points a, b and c go in first, c is selected, then b is turned into another command. The
    // check is on what splitSegment() returns after the legs have been rebuilt.
    QFETCH(int, command);
    QFETCH(QString, expected);
    auto plan = planView();
    MissionController *mission = plan->missionController();
    mission->setHomePosition(kHome);
    QMap<QString, QGeoCoordinate> places;
    QList<SimpleMissionItem *> points;
    // The spacing follows the number of points so far: a lies at 150 m, b at 300 m and c at 450 m
    // from home, all on one bearing.
    for (const char *name : {"a", "b", "c"}) {
        const QGeoCoordinate at = kHome.atDistanceAndAzimuth(150.0 * (points.size() + 1), 30);
        points.append(qobject_cast<SimpleMissionItem *>(mission->insertSimpleMissionItem(at, -1)));
        places.insert(QLatin1String(name), QGeoCoordinate(at.latitude(), at.longitude()));
    }
    // A null segment becomes an empty string, the same value the landing row uses for no leg, so
    // one comparison covers both outcomes.
    const auto nameOf = [&](FlightPathSegment *segment) {
        const auto place = [&](const QGeoCoordinate &at) {
            return places.key(QGeoCoordinate(at.latitude(), at.longitude()), QStringLiteral("?"));
        };
        return segment ? place(segment->coordinate1()) + QLatin1Char('>') + place(segment->coordinate2()) : QString();
    };
    // The two legs are a>b and b>c; without a takeoff, this multirotor path has no leg from home
    // to a. Both must exist before c is selected, as the split segment is one of them.
    QTRY_COMPARE(mission->simpleFlightPathSegments()->count(), 2);
    mission->setCurrentPlanViewSeqNum(points[2]->sequenceNumber(), true);
    QCOMPARE(nameOf(mission->splitSegment()), QStringLiteral("b>c"));

    // Created after the selection, so the signals it records come from the edit alone and not from
    // choosing c.
    QSignalSpy splitChanged(mission, &MissionController::splitSegmentChanged);
    // Changes the item in place, so the sequence numbers and the selected point stay as they are.
    // A landing keeps a>b and drops b>c; a speed change merges the two into a>c.
    points[1]->setCommand(command);
    // Either way one leg is left, and the one into c is the only leg the edit dropped.
    QTRY_COMPARE(mission->simpleFlightPathSegments()->count(), 1);
    QCOMPARE(mission->currentPlanViewItem(), points[2]);
    FlightPathSegment *split = mission->splitSegment();
    QCOMPARE(nameOf(split), expected);
    // A leg of the flight path as it now is, never one that has been deleted.
    QCOMPARE(!split || mission->simpleFlightPathSegments()->contains(split), true);
    QVERIFY(!splitChanged.isEmpty());
}

// Rotation and offset are applied in turn to the same two waypoints, one 500 m north of home and
// one exactly on it. Later steps build on where earlier ones left them.
void MissionControllerTest::transforms()
{
    auto plan = planView();
    MissionController *mission = plan->missionController();
    mission->setHomePosition(kHome);
    // Item coordinates are compared exactly below and carry no altitude, so home is needed in that
    // form too.
    const QGeoCoordinate flatHome(kHome.latitude(), kHome.longitude());
    auto *north = qobject_cast<SimpleMissionItem *>(mission->insertSimpleMissionItem(kHome.atDistanceAndAzimuth(500, 0), -1));
    auto *atHome = qobject_cast<SimpleMissionItem *>(mission->insertSimpleMissionItem(flatHome, -1));
    // Inserting has marked the mission dirty. The flag is cleared so that it shows what the
    // rotations do: none for 0 degrees, set for 90.
    mission->setDirty(false);

    mission->rotateMission(0);
    QVERIFY(!mission->dirty());
    QVERIFY(north->coordinate().distanceTo(kHome.atDistanceAndAzimuth(500, 0)) < 0.01);

    // The turn is clockwise about home: the waypoint goes from bearing 0 to bearing 90 and stays
    // 500 m away. The one at the centre must not move at all.
    mission->rotateMission(90);
    QVERIFY(std::abs(flatHome.distanceTo(north->coordinate()) - 500) < 0.01);
    QVERIFY(std::abs(flatHome.azimuthTo(north->coordinate()) - 90) < 0.01);
    QCOMPARE(atHome->coordinate(), flatHome);
    QVERIFY(mission->dirty());

    // Up only: every item but the settings item climbs, nothing moves.
    const QGeoCoordinate east = north->coordinate();
    // One starting altitude serves for both waypoints, because both were inserted with the same
    // default. The offset is the third argument, in metres up.
    const double before = north->altitude()->rawValue().toDouble();
    mission->offsetMission(0, 0, 10);
    QCOMPARE(north->altitude()->rawValue().toDouble(), before + 10);
    QCOMPARE(atHome->altitude()->rawValue().toDouble(), before + 10);
    QCOMPARE(north->coordinate(), east);
    QCOMPARE(mission->plannedHomePosition().altitude(), kHome.altitude());
}

// Each row names the mission's altitude frame, the insert position and the command, then the
// altitude and frame the new item should end up with.
void MissionControllerTest::insertedAltitude_data()
{
    QTest::addColumn<int>("globalFrame");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("command");
    QTest::addColumn<double>("altitude");
    QTest::addColumn<int>("frame");

    // The earlier waypoint flies at 75 m in the absolute frame; the setting's default is 100 m.
    const int relative = MissionController::AltitudeFrameRelative;
    const int absolute = MissionController::AltitudeFrameAbsolute;
    // Index -1 appends, which places the new item after the second waypoint. That one still has
    // the default of 100 m, so the 75 m of the first waypoint must not show.
    QTest::newRow("appended") << relative << -1 << int(MAV_CMD_NAV_WAYPOINT) << 100.0 << relative;
    // Index 2 puts the item between the two waypoints, right behind the one at 75 m. The number 75
    // is taken over, but in a relative mission the frame is not.
    QTest::newRow("inserted, relative mission") << relative << 2 << int(MAV_CMD_NAV_WAYPOINT) << 75.0 << relative;
    // A mixed mission has no single frame to impose, so the new item takes both the 75 m and the
    // absolute frame from the waypoint before it.
    QTest::newRow("inserted, mixed mission") << int(MissionController::AltitudeFrameMixed) << 2
                                             << int(MAV_CMD_NAV_WAYPOINT) << 75.0 << absolute;
    QTest::newRow("inserted return") << relative << 2 << int(MAV_CMD_NAV_RETURN_TO_LAUNCH) << 0.0 << relative;
}

// Prepares two waypoints with different altitudes, sets the mission's frame and then inserts the
// item under test, so the frame in force at the moment of the insert is known.
void MissionControllerTest::insertedAltitude()
{
    QFETCH(int, globalFrame);
    QFETCH(int, index);
    QFETCH(int, command);
    QFETCH(double, altitude);
    QFETCH(int, frame);
    auto plan = planView();
    MissionController *mission = plan->missionController();
    mission->setHomePosition(kHome);
    auto *first = qobject_cast<SimpleMissionItem *>(mission->insertSimpleMissionItem(kHome.atDistanceAndAzimuth(300, 0), -1));
    // The frame and the altitude are set on the first waypoint alone. They are what an inserted
    // item can be seen to inherit, as the second waypoint keeps the defaults.
    first->setAltitudeFrame(MissionController::AltitudeFrameAbsolute);
    first->altitude()->setRawValue(75.0);
    (void) mission->insertSimpleMissionItem(kHome.atDistanceAndAzimuth(600, 0), -1);
    mission->setGlobalAltitudeFrame(globalFrame);

    const QGeoCoordinate at = kHome.atDistanceAndAzimuth(450, 0);
    // A multirotor's land tool inserts a return, which has no altitude to inherit.
    VisualMissionItem *item = command == MAV_CMD_NAV_RETURN_TO_LAUNCH ? mission->insertLandItem(at, index)
                                                          : mission->insertSimpleMissionItem(at, index);
    auto *simple = qobject_cast<SimpleMissionItem *>(item);
    QVERIFY(simple);
    QCOMPARE(simple->command(), command);
    QCOMPARE(simple->altitude()->rawValue().toDouble(), altitude);
    QCOMPARE(simple->altitudeFrame(), frame);
}

void MissionControllerTest::landItems_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("landing");

    QTest::newRow("waypoint") << int(MAV_CMD_NAV_WAYPOINT) << false;
    QTest::newRow("return") << int(MAV_CMD_NAV_RETURN_TO_LAUNCH) << true;
    QTest::newRow("land") << int(MAV_CMD_NAV_LAND) << true;
    QTest::newRow("VTOL land") << int(MAV_CMD_NAV_VTOL_LAND) << true;
    QTest::newRow("land start") << int(MAV_CMD_DO_LAND_START) << true;
}

// Inserts a plain waypoint and changes its command, so the rows differ in nothing but the command.
// The plain waypoint row checks that the flag does not come on for an ordinary item.
void MissionControllerTest::landItems()
{
    QFETCH(int, command);
    QFETCH(bool, landing);
    // A VTOL is used so that one vehicle type serves all the rows, the VTOL landing included.
    auto plan = planView(MAV_TYPE_VTOL_TILTROTOR);
    MissionController *mission = plan->missionController();
    mission->setHomePosition(kHome);
    auto *item = qobject_cast<SimpleMissionItem *>(mission->insertSimpleMissionItem(kHome.atDistanceAndAzimuth(300, 0), -1));
    item->setCommand(command);
    // The plan-view flags follow the selection.
    mission->setCurrentPlanViewSeqNum(item->sequenceNumber(), true);
    QCOMPARE(mission->hasLandItem(), landing);
}

// Checks battery counting against a calculation by hand, using the plug-in's 20 A hover current
// and legs whose flying time is known.
void MissionControllerTest::batteriesAndChangePoint()
{
    static BatteryFirmwarePluginFactory factory;
    // A 20 percent reserve leaves 80 percent of 300 ampere-minutes, which is the 240 checked
    // below. It is set before the plan is built, so the first status already uses it.
    SettingsManager::instance()->appSettings()->batteryPercentRemainingAnnounce()->setRawValue(20);
    // Built by hand because planView() is tied to PX4, and the battery figures come from the
    // plug-in for this other autopilot.
    auto plan = std::make_unique<PlanMasterController>(kBatteryAutopilot, MAV_TYPE_QUADROTOR);
    plan->setFlyView(false);
    plan->start();
    MissionController *mission = plan->missionController();
    QCOMPARE(mission->missionFlightStatus().usableAmpMinutes, 240.0);
    // A mission of only the settings item: no batteries counted, change point 0.
    QCOMPARE(mission->batteriesRequired(), -1);

    mission->setHomePosition(kHome);
    mission->insertTakeoffItem(QGeoCoordinate(), -1);
    // Waypoints are spaced by 200 times this speed, making each leg 200 s whatever the default is.
    // A speed of zero would put them all on top of home, hence the check.
    const double hoverSpeed = plan->controllerVehicle()->defaultHoverSpeed();
    QVERIFY(hoverSpeed > 0);
    // Each leg hovers 200 s: 12 minutes of 20 A empty one battery.
    for (int i = 1; i <= 8; ++i) {
        mission->insertSimpleMissionItem(kHome.atDistanceAndAzimuth(200 * hoverSpeed * i, 90), -1);
    }
    // Eight legs give 1600 s and the climb comes on top, so this holds only once the whole mission
    // has been counted. Waiting for less could read a status that is still partly built.
    QTRY_VERIFY(mission->missionHoverTime() > 1600);
    const MissionFlightStatusRecord &status = mission->missionFlightStatus();
    QCOMPARE(status.usableAmpMinutes, 240.0);
    // Without the climb, 1600 s are 26.7 minutes, at 20 A 533 ampere-minutes; divided by 240 that
    // is 2.2, rounded up to 3 batteries.
    QCOMPARE(mission->batteriesRequired(), int(std::ceil(status.hoverTime / 60 * 20 / 240)));
    // The change point is the item before the first leg whose own time needs a second battery.
    int changeLeg = -1;
    // What remains of the hover time after the eight legs is the climb. It is flown before the
    // first leg, so it is part of the total at each leg's end.
    double climb = status.hoverTime - 8 * 200;
    for (int leg = 1; leg <= 8 && changeLeg == -1; ++leg) {
        // Three legs use 600 s or 200 ampere-minutes and still fit; a fourth makes 800 s or 267.
        // With a climb of up to 120 s the change therefore falls on leg 4.
        if ((climb + 200.0 * leg) / 60 * 20 > 240) {
            changeLeg = leg;
        }
    }
    // Waypoint `changeLeg` has sequence number changeLeg + 1 (the takeoff is 1).
    QCOMPARE(mission->batteryChangePoint(), changeLeg);
}

// Covers indexes that must be refused, the selection after a removal at the end, and the point at
// which an emptied plan lets go of its vehicle.
void MissionControllerTest::removeVisualItem()
{
    auto plan = planView();
    MissionController *mission = plan->missionController();
    for (int i = 0; i < 3; ++i) {
        mission->insertSimpleMissionItem(kHome.atDistanceAndAzimuth(100 * (i + 1), 0), -1);
    }
    QmlObjectListModel *items = mission->visualItems();
    {
        // The inner scope limits the recorder to the two bad calls. Index 0 is the settings item,
        // which cannot be removed, and count() is one past the end; each must log one line and
        // leave the list alone.
        const LogLineRecorder log(QStringLiteral("PlanManager.MissionController"));
        mission->removeVisualItem(0);
        mission->removeVisualItem(items->count());
        QCOMPARE(log.count(QStringLiteral("MissionController::removeVisualItem called with bad index - count:index")), 2);
    }
    QCOMPARE(items->count(), 4);

    // The last item goes: the new last one is selected.
    mission->removeVisualItem(3);
    QCOMPARE(mission->currentPlanViewItem(), items->get(2));

    // The only item goes: the settings item is selected, and the plan's vehicle follows the
    // offline-editing settings again.
    mission->removeVisualItem(1);
    AppSettings *settings = SettingsManager::instance()->appSettings();
    const QVariant vehicleClassBefore = settings->offlineEditingVehicleClass()->rawValue();
    // Changed while one waypoint is still in the plan, so the vehicle must stay a multirotor.
    // Removing that waypoint afterwards must make it a fixed wing, which separates the two
    // moments.
    settings->offlineEditingVehicleClass()->setRawValue(int(OBKMAVLink::VehicleClassFixedWing));
    QCOMPARE(OBKMAVLink::vehicleClass(plan->controllerVehicle()->vehicleType()), OBKMAVLink::VehicleClassMultiRotor);
    mission->removeVisualItem(1);
    QCOMPARE(mission->currentPlanViewSeqNum(), 0);
    QCOMPARE(OBKMAVLink::vehicleClass(plan->controllerVehicle()->vehicleType()), OBKMAVLink::VehicleClassFixedWing);
    // The settings are shared with the tests that follow, so the former vehicle class is put back.
    settings->offlineEditingVehicleClass()->setRawValue(vehicleClassBefore);
}

// The yaw and the camera mode are what the test sets by hand after the surveys went in. The two
// kept columns say whether each setting should still be switched on after one survey is removed.
void MissionControllerTest::lastSurveyRemoved_data()
{
    QTest::addColumn<int>("surveys");
    QTest::addColumn<double>("yaw");
    QTest::addColumn<bool>("gimbalKept");
    QTest::addColumn<int>("cameraMode");
    QTest::addColumn<bool>("cameraModeKept");

    // With yaw left at 0 the gimbal still matches what the survey set, so it goes with the last
    // survey. A yaw of 10 counts as an edit and is kept, as is the video mode; a second survey
    // keeps everything.
    QTest::newRow("last survey, gimbal as the survey set it") << 1 << 0.0 << false << 0 << false;
    QTest::newRow("last survey, yaw edited since") << 1 << 10.0 << true << 0 << false;
    QTest::newRow("last survey, video mode") << 1 << 0.0 << false << 1 << true;
    QTest::newRow("another survey left") << 2 << 0.0 << true << 0 << true;
}

// Inserts the surveys, adjusts the settings item's camera section as the row says, removes the
// first survey and looks at what is left switched on.
void MissionControllerTest::lastSurveyRemoved()
{
    QFETCH(int, surveys);
    QFETCH(double, yaw);
    QFETCH(bool, gimbalKept);
    QFETCH(int, cameraMode);
    QFETCH(bool, cameraModeKept);

    // Needed for its gimbal support. Being static inside this function, it is a separate object
    // from the one in batteriesAndChangePoint.
    static BatteryFirmwarePluginFactory factory;
    auto plan = std::make_unique<PlanMasterController>(kBatteryAutopilot, MAV_TYPE_QUADROTOR);
    plan->setFlyView(false);
    plan->start();
    MissionController *mission = plan->missionController();
    for (int i = 0; i < surveys; ++i) {
        QVERIFY(mission->insertComplexMissionItem(QStringLiteral("Survey"), kHome.atDistanceAndAzimuth(500 * (i + 1), 0), -1));
    }
    auto *settingsItem = mission->visualItems()->value<VisualMissionItem *>(0);
    // The camera section is reached as a property by name, because the base item type used here is
    // common to all visual items. A missing property gives null, which the next check catches.
    CameraSection *camera = qobject_cast<CameraSection *>(settingsItem->property("cameraSection").value<QObject *>());
    QVERIFY(camera);
    // A survey points the gimbal straight down from the start.
    QVERIFY(camera->specifyGimbal());
    QCOMPARE(camera->gimbalPitch()->rawValue().toDouble(), -90.0);
    camera->gimbalYaw()->setRawValue(yaw);
    camera->setSpecifyCameraMode(true);
    camera->cameraMode()->setRawValue(cameraMode);

    // Index 1 is the first survey. In the row with two surveys the other one moves up into its
    // place, so the plan still contains a survey.
    mission->removeVisualItem(1);
    QCOMPARE(camera->specifyGimbal(), gimbalKept);
    QCOMPARE(camera->specifyCameraMode(), cameraModeKept);
}

// A single photo and photos by time share one command, and photos by distance begins with the same
// command as stopping. Scanning therefore has to look at parameters and at the following command,
// not at the first command alone.
void MissionControllerTest::cameraActionsRoundTrip_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QList<int>>("commands");

    QTest::newRow("none") << int(CameraSection::CameraActionNone) << QList<int>{};
    QTest::newRow("photo") << int(CameraSection::TakePhoto) << QList<int>{MAV_CMD_IMAGE_START_CAPTURE};
    QTest::newRow("photos by time") << int(CameraSection::TakePhotosIntervalTime)
                                    << QList<int>{MAV_CMD_IMAGE_START_CAPTURE};
    QTest::newRow("photos by distance") << int(CameraSection::TakePhotoIntervalDistance)
                                        << QList<int>{MAV_CMD_DO_SET_CAM_TRIGG_DIST};
    // Stopping takes two commands because distance triggering and timed capture are separate
    // functions on the vehicle and each has to be ended.
    QTest::newRow("stop photos") << int(CameraSection::StopTakingPhotos)
                                 << QList<int>{MAV_CMD_DO_SET_CAM_TRIGG_DIST, MAV_CMD_IMAGE_STOP_CAPTURE};
    QTest::newRow("video") << int(CameraSection::TakeVideo) << QList<int>{MAV_CMD_VIDEO_START_CAPTURE};
    QTest::newRow("stop video") << int(CameraSection::StopTakingVideo) << QList<int>{MAV_CMD_VIDEO_STOP_CAPTURE};
}

// Writes a waypoint's camera section out as mission items, rebuilds visual items from them and
// scans those back into a section. The rebuilt section must report the same action and values.
void MissionControllerTest::cameraActionsRoundTrip()
{
    QFETCH(int, action);
    QFETCH(QList<int>, commands);

    auto plan = planView();
    // Stands outside the mission list and refers to the plan, so it is declared after it and is
    // destroyed first.
    SimpleMissionItem waypoint(plan.get(), false, false);
    waypoint.setCoordinate(QGeoCoordinate(47.1, 8.5));
    CameraSection *camera = waypoint.cameraSection();
    QVERIFY(camera->available());
    // Both intervals are set for every row, whatever the action. They are compared at the end just
    // for the action that writes them out, as the others have no command to carry them.
    camera->cameraPhotoIntervalTime()->setRawValue(7);
    camera->cameraPhotoIntervalDistance()->setRawValue(25.0);
    camera->setSpecifyGimbal(true);
    camera->gimbalPitch()->setRawValue(-45.0);
    camera->gimbalYaw()->setRawValue(30.0);
    camera->cameraAction()->setRawValue(action);
    // The extra item is the gimbal command: no action gives 1, a photo gives 2 and stopping photos
    // gives 3. The waypoint's last sequence number must grow by the same amount, or later items
    // would be numbered wrongly.
    QCOMPARE(camera->itemCount(), int(commands.count()) + 1);
    QCOMPARE(waypoint.lastSequenceNumber(), waypoint.sequenceNumber() + camera->itemCount());

    // Handed over as parent of the mission items created below, so they are deleted along with it
    // when the test ends.
    QObject parent;
    QList<MissionItem *> items;
    waypoint.appendMissionItems(items, &parent);
    QList<int> appended;
    // The order is fixed: the waypoint itself at 0, the gimbal command at 1 and the camera
    // commands from 2 onward.
    for (const MissionItem *item : items.mid(2)) {
        appended.append(item->command());
    }
    QCOMPARE(items.at(1)->command(), int(MAV_CMD_DO_MOUNT_CONTROL));
    QCOMPARE(appended, commands);

    // As a vehicle gives them back: parameters in single precision.
    QmlObjectListModel list;
    // Built from the waypoint command alone, so its camera section knows nothing of the settings
    // until the scan. The commands behind it go into the list as separate items, as after a
    // download.
    auto *reloaded = new SimpleMissionItem(plan.get(), false, *items.at(0));
    list.append(reloaded);
    for (const MissionItem *item : items.mid(1)) {
        // Works on a copy, because the originals are still the reference and belong to the parent
        // above.
        MissionItem downloaded(*item);
        downloaded.setParam1(double(float(item->param1())));
        downloaded.setParam2(double(float(item->param2())));
        downloaded.setParam3(double(float(item->param3())));
        list.append(new SimpleMissionItem(plan.get(), false, downloaded));
    }
    // The scan starts at index 1, right behind the waypoint, and takes the items it recognises out
    // of the list. A count of 1 afterwards shows that no command was left standing as an item of
    // its own.
    QVERIFY(reloaded->cameraSection()->scanForSection(&list, 1));
    QCOMPARE(list.count(), 1);
    CameraSection *scanned = reloaded->cameraSection();
    QCOMPARE(scanned->cameraAction()->rawValue().toInt(), action);
    QVERIFY(scanned->specifyGimbal());
    QCOMPARE(scanned->gimbalPitch()->rawValue().toDouble(), -45.0);
    QCOMPARE(scanned->gimbalYaw()->rawValue().toDouble(), 30.0);
    if (action == CameraSection::TakePhotosIntervalTime) {
        QCOMPARE(scanned->cameraPhotoIntervalTime()->rawValue().toInt(), 7);
    }
    if (action == CameraSection::TakePhotoIntervalDistance) {
        QCOMPARE(scanned->cameraPhotoIntervalDistance()->rawValue().toDouble(), 25.0);
    }
}

// The fixed wing has no structure scan, neither as a pattern nor as a template. The template list
// repeats the patterns in order and ends with the entry for an empty plan.
void MissionControllerTest::patternsAndTemplates_data()
{
    QTest::addColumn<int>("vehicleType");
    QTest::addColumn<QStringList>("patterns");
    QTest::addColumn<QStringList>("templates");

    QTest::newRow("fixed wing") << int(MAV_TYPE_FIXED_WING) << QStringList{"Survey", "Corridor Scan"}
                                << QStringList{"Survey", "Corridor Scan", "No Template"};
    QTest::newRow("multirotor") << int(MAV_TYPE_QUADROTOR) << QStringList{"Survey", "Corridor Scan", "Structure Scan"}
                                << QStringList{"Survey", "Corridor Scan", "Structure Scan", "No Template"};
}

// Compares what is offered to the user for a vehicle type, then checks that each offered name can
// really be turned into an item.
void MissionControllerTest::patternsAndTemplates()
{
    QFETCH(int, vehicleType);
    QFETCH(QStringList, patterns);
    QFETCH(QStringList, templates);

    auto plan = planView(vehicleType);
    QCOMPARE(canonicalNames(plan->missionController()->complexMissionItems()), patterns);
    QStringList offered;
    for (int row = 0; row < plan->planCreators()->count(); ++row) {
        offered.append(plan->planCreators()->value<PlanCreator *>(row)->name());
    }
    QCOMPARE(offered, templates);

    // Names are matched exactly: the offered one and the plan file's.
    const auto &create = PlanHooks::hooks().createComplexMissionItem;
    // The hook is a callable that has to be installed; calling it empty would fail, so this is
    // checked before the loop.
    QVERIFY(create);
    for (const QString &name : patterns) {
        // The hook returns a new item that the caller owns. An unknown name gives null.
        std::unique_ptr<ComplexMissionItem> item(create(name, plan.get(), false, QString()));
        QVERIFY2(item, qPrintable(name));
    }
    // The lower-case name is the one used in plan files and must lead to a survey as well. The
    // upper-case spelling matches neither form and has to give null.
    std::unique_ptr<ComplexMissionItem> survey(create(QStringLiteral("survey"), plan.get(), false, QString()));
    QVERIFY(qobject_cast<SurveyComplexItem *>(survey.get()));
    QVERIFY(!create(QStringLiteral("SURVEY"), plan.get(), false, QString()));
}

// An empty pattern marks the template that leaves the plan blank.
void MissionControllerTest::templates_data()
{
    QTest::addColumn<int>("vehicleType");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pattern");

    QTest::newRow("survey") << int(MAV_TYPE_QUADROTOR) << QStringLiteral("Survey") << QStringLiteral("Survey");
    QTest::newRow("corridor scan") << int(MAV_TYPE_QUADROTOR) << QStringLiteral("Corridor Scan") << QStringLiteral("Corridor Scan");
    QTest::newRow("structure scan") << int(MAV_TYPE_QUADROTOR) << QStringLiteral("Structure Scan") << QStringLiteral("Structure Scan");
    QTest::newRow("no template") << int(MAV_TYPE_QUADROTOR) << QStringLiteral("No Template") << QString();
    // A rover does not take off: its plan starts with the pattern.
    QTest::newRow("rover survey") << int(MAV_TYPE_GROUND_ROVER) << QStringLiteral("Survey") << QStringLiteral("Survey");
    QTest::newRow("boat corridor scan") << int(MAV_TYPE_SURFACE_BOAT) << QStringLiteral("Corridor Scan") << QStringLiteral("Corridor Scan");
}

// Fills a plan with a waypoint, a fence and a rally point, applies a template and checks that the
// old content is gone and the new items stand in the right order.
void MissionControllerTest::templates()
{
    QFETCH(int, vehicleType);
    QFETCH(QString, name);
    QFETCH(QString, pattern);

    // Offline, an emptied plan's vehicle takes the offline-editing class again.
    AppSettings *settings = SettingsManager::instance()->appSettings();
    const QVariant vehicleClassBefore = settings->offlineEditingVehicleClass()->rawValue();
    // The checks below return from the function when they fail, so the shared setting is restored
    // by a guard that also runs on those paths.
    const auto restore = qScopeGuard([&] { settings->offlineEditingVehicleClass()->setRawValue(vehicleClassBefore); });
    // Applying a template empties the plan first, and at that moment the vehicle is taken from
    // this setting. Without it a rover row could go on with another vehicle class and get a
    // takeoff.
    settings->offlineEditingVehicleClass()->setRawValue(int(OBKMAVLink::vehicleClass(MAV_TYPE(vehicleType))));
    auto plan = planView(vehicleType);
    MissionController *mission = plan->missionController();
    // The old content lies around 46 north, 7 east, well away from the place where the template is
    // applied.
    mission->insertSimpleMissionItem(QGeoCoordinate(46.0, 7.0), -1);
    plan->geoFenceController()->addInclusionCircle(QGeoCoordinate(46.01, 6.99), QGeoCoordinate(45.99, 7.01));
    plan->rallyPointController()->addPoint(QGeoCoordinate(46.0, 7.01));
    // Templates are found by name, so the order in which they are offered does not matter here.
    // The pointer stays null if the name is not offered for this vehicle.
    PlanCreator *creator = nullptr;
    for (int row = 0; row < plan->planCreators()->count(); ++row) {
        if (plan->planCreators()->value<PlanCreator *>(row)->name() == name) {
            creator = plan->planCreators()->value<PlanCreator *>(row);
        }
    }
    QVERIFY(creator);
    QCOMPARE(creator->blankPlan(), pattern.isEmpty());

    creator->createPlan(QGeoCoordinate(47.2, 8.2));
    // The whole plan goes first, fence and rally points with it.
    QCOMPARE(plan->geoFenceController()->circles()->count(), 0);
    QCOMPARE(plan->rallyPointController()->points()->count(), 0);
    QmlObjectListModel *items = mission->visualItems();
    if (pattern.isEmpty()) {
        QCOMPARE(items->count(), 1);
        QVERIFY(!plan->containsItems());
        // A blank plan has no takeoff, pattern or return, so the row checks that follow do not
        // apply to it.
        return;
    }
    const bool takesOff = OBKMAVLink::vehicleClass(MAV_TYPE(vehicleType)) != OBKMAVLink::VehicleClassRoverBoat;
    // With a takeoff the rows are settings, takeoff, pattern and return, so the pattern is at 2
    // and the count is 4. Without one the pattern is at 1 and the count is 3.
    const int patternRow = takesOff ? 2 : 1;
    QCOMPARE(items->count(), patternRow + 2);
    auto *complex = qobject_cast<ComplexMissionItem *>(items->get(patternRow));
    QVERIFY(complex);
    QCOMPARE(complex->patternName(), pattern);
    // Only the structure scan waits for its outline to be drawn.
    if (pattern == QLatin1String("Structure Scan")) {
        QVERIFY(complex->wizardMode());
    }
    QCOMPARE(items->value<SimpleMissionItem *>(patternRow + 1)->command(), int(MAV_CMD_NAV_RETURN_TO_LAUNCH));
    // Row 1 is the first item to work on: the takeoff where there is one, otherwise the pattern
    // itself.
    QCOMPARE(mission->currentPlanViewItem(), items->get(1));
    QCOMPARE(mission->takeoffMissionItem(), takesOff ? items->get(1) : nullptr);
    QCOMPARE(bool(qobject_cast<TakeoffMissionItem *>(items->get(1))), takesOff);
}

namespace {
// The tree as "groupType:childType,childType" per group.
QStringList treeShape(QmlObjectTreeModel *tree)
{
    // Walks the two levels of the tree, groups and their children, and goes no deeper. A group
    // without children ends in a bare colon, so an empty group is visible in the comparison.
    QStringList shape;
    for (int row = 0; row < tree->rowCount(); ++row) {
        const QModelIndex group = tree->index(row, 0);
        QStringList children;
        for (int child = 0; child < tree->rowCount(group); ++child) {
            children.append(tree->data(tree->index(child, 0, group), QmlObjectTreeModel::NodeTypeRole).toString());
        }
        shape.append(tree->data(group, QmlObjectTreeModel::NodeTypeRole).toString() + QLatin1Char(':') +
                     children.join(QLatin1Char(',')));
    }
    return shape;
}

// Returns the children in row order, so comparing with listObjects() checks both identity and
// order. The objects remain the property of their controllers.
QObjectList treeChildren(QmlObjectTreeModel *tree, const QModelIndex &group)
{
    QObjectList objects;
    for (int row = 0; row < tree->rowCount(group); ++row) {
        objects.append(tree->getObject(tree->index(row, 0, group)));
    }
    return objects;
}

QObjectList listObjects(QmlObjectListModel *list)
{
    QObjectList objects;
    for (int row = 0; row < list->count(); ++row) {
        objects.append(list->get(row));
    }
    return objects;
}
} // namespace

// Edits the mission and the rally points in turn and compares the tree with the underlying lists
// after the changes, object by object.
void MissionControllerTest::planTreeFollowsItemsAndRallyPoints()
{
    auto plan = planView();
    MissionController *mission = plan->missionController();
    QmlObjectTreeModel *tree = mission->visualItemsTree();
    // An empty plan already shows a mission item, because the settings item is in the mission
    // group. The rally group holds a header in place of points.
    QCOMPARE(treeShape(tree), (QStringList{"planFileGroup:planFileInfo", "defaultsGroup:defaultsInfo",
                                           "missionGroup:missionItem", "fenceGroup:fenceEditor",
                                           "rallyGroup:rallyHeader", "transformGroup:transformEditor"}));
    const QStringList titles{"Plan Info", "Defaults", "Mission Items", "GeoFence", "Rally Points", "Transform"};
    // Listed in the same order as the titles and the tree rows, since one row number is used for
    // all three.
    const char *indexProperties[] = {"planFileGroupIndex", "defaultsGroupIndex", "missionGroupIndex",
                                     "fenceGroupIndex", "rallyGroupIndex", "transformGroupIndex"};
    for (int row = 0; row < 6; ++row) {
        QCOMPARE(tree->getObject(tree->index(row, 0))->objectName(), titles.at(row));
        // The indexes are persistent and so follow their group when rows around it change. They
        // are converted to plain indexes for the comparison.
        const auto index = mission->property(indexProperties[row]).value<QPersistentModelIndex>();
        QCOMPARE(QModelIndex(index), tree->index(row, 0));
    }
    QCOMPARE(tree->getObject(tree->index(0, 0, mission->rallyGroupIndex()))->objectName(), QStringLiteral("rallyHeader"));

    // Inserts anywhere and removals keep the mission group in list order.
    const QGeoCoordinate click(47.1, 8.5);
    (void) mission->insertSimpleMissionItem(click, -1, true);
    (void) mission->insertSimpleMissionItem(click.atDistanceAndAzimuth(100, 90), -1, true);
    (void) mission->insertSimpleMissionItem(click.atDistanceAndAzimuth(100, 180), 1, true);
    // The third insert went to index 1, ahead of both earlier waypoints. The list is now the
    // settings item, the third, the first and the second waypoint; appending to the tree would
    // give a different order.
    QCOMPARE(treeChildren(tree, mission->missionGroupIndex()), listObjects(mission->visualItems()));
    // Takes out an item from the middle, here the first waypoint inserted, so a tree that drops
    // the wrong row is noticed.
    mission->removeVisualItem(2);
    QCOMPARE(mission->visualItems()->count(), 3);
    QCOMPARE(treeChildren(tree, mission->missionGroupIndex()), listObjects(mission->visualItems()));

    // Rally points replace the header, which comes back when the last one goes.
    RallyPointController *rally = plan->rallyPointController();
    rally->addPoint(click);
    rally->addPoint(click.atDistanceAndAzimuth(50, 0));
    QCOMPARE(treeChildren(tree, mission->rallyGroupIndex()), listObjects(rally->points()));
    QCOMPARE(treeShape(tree).at(4), QStringLiteral("rallyGroup:rallyItem,rallyItem"));
    // Index 0 is used twice: after the first removal the remaining point has moved up. The group
    // must follow the list with one point left and show the header again with none.
    rally->removePoint(rally->points()->get(0));
    QCOMPARE(treeChildren(tree, mission->rallyGroupIndex()), listObjects(rally->points()));
    rally->removePoint(rally->points()->get(0));
    QCOMPARE(treeShape(tree).at(4), QStringLiteral("rallyGroup:rallyHeader"));
    rally->addPoint(click);
    // Clearing in one go takes another way than removing points singly, and the header must return
    // here too.
    rally->removeAll();
    QCOMPARE(treeShape(tree).at(4), QStringLiteral("rallyGroup:rallyHeader"));

    // A replaced list shows its own items, and later edits of it still reach the tree.
    mission->removeAll();
    QCOMPARE(treeChildren(tree, mission->missionGroupIndex()), listObjects(mission->visualItems()));
    // Clearing the mission leaves the settings item, so the mission group never goes empty the way
    // the rally points do.
    QCOMPARE(mission->visualItems()->count(), 1);
    (void) mission->insertSimpleMissionItem(click, -1, true);
    QCOMPARE(treeChildren(tree, mission->missionGroupIndex()), listObjects(mission->visualItems()));
    QCOMPARE(tree->rowCount(), 6);
}

// Plan and file have different vehicle types in both rows. The last column then tells which of the
// two was used to build the takeoff.
void MissionControllerTest::loadBuildsItemsForFileVehicle_data()
{
    QTest::addColumn<int>("planVehicle");
    QTest::addColumn<int>("fileVehicle");
    QTest::addColumn<bool>("sameLocation");

    // A PX4 takeoff at home: a multirotor launches where it takes off, a fixed wing never does.
    QTest::newRow("multirotor file over a fixed-wing plan") << int(MAV_TYPE_FIXED_WING) << int(MAV_TYPE_QUADROTOR) << true;
    QTest::newRow("fixed-wing file over a multirotor plan") << int(MAV_TYPE_QUADROTOR) << int(MAV_TYPE_FIXED_WING) << false;
}

// Loads a takeoff and a waypoint into a plan made for another vehicle and checks that the vehicle
// switches before the items are built from the file.
void MissionControllerTest::loadBuildsItemsForFileVehicle()
{
    QFETCH(int, planVehicle);
    QFETCH(int, fileVehicle);
    QFETCH(bool, sameLocation);

    auto plan = planView(planVehicle);
    MissionController *mission = plan->missionController();
    // Same latitude and longitude as home but 30 m as altitude, so it can count as the launch
    // place without repeating home's altitude.
    const QGeoCoordinate takeoffAt(kHome.latitude(), kHome.longitude(), 30);
    QString error;
    const QJsonArray items{simpleItem(MAV_CMD_NAV_TAKEOFF, 1, 0, takeoffAt),
                           simpleItem(MAV_CMD_NAV_WAYPOINT, 2, 0, kHome.atDistanceAndAzimuth(500, 0))};
    // The firmware is given as PX4 because the rule about the launch place in the rows is the one
    // for PX4 takeoffs.
    QVERIFY2(mission->load(missionObject(fileVehicle, items, MAV_AUTOPILOT_PX4), error), qPrintable(error));
    QCOMPARE(plan->controllerVehicle()->vehicleType(), fileVehicle);
    TakeoffMissionItem *takeoff = mission->takeoffMissionItem();
    QVERIFY(takeoff);
    // Depends on the vehicle type the item was built for. Items created before the switch would
    // give the opposite answer in both rows.
    QCOMPARE(takeoff->launchTakeoffAtSameLocation(), sameLocation);
    QCOMPARE(mission->globalAltitudeFrame(), int(MissionController::AltitudeFrameAbsolute));
    // The file's home altitude is the one its field shows and the vehicle is sent.
    auto *home = qobject_cast<MissionSettingsItem *>(mission->visualItems()->get(0));
    QVERIFY(home);
    QCOMPARE(home->plannedHomePositionAltitude()->rawValue().toDouble(), kHome.altitude());
}

// Each row damages one thing in an otherwise loadable mission and gives the message expected for
// it, without the prefix that the test adds.
void MissionControllerTest::loadErrors_data()
{
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<QString>("message");

    const QJsonObject waypoint = simpleItem(MAV_CMD_NAV_WAYPOINT, 1, 0, kHome.atDistanceAndAzimuth(300, 90));
    QJsonObject noItems = missionObject(MAV_TYPE_QUADROTOR, {});
    noItems.remove(QStringLiteral("items"));
    QJsonObject shortHome = missionObject(MAV_TYPE_QUADROTOR, {waypoint});
    // Latitude and longitude without an altitude; the home position needs three values.
    shortHome.insert(QStringLiteral("plannedHomePosition"), QJsonArray{47.0, 8.0});
    QJsonObject noCommand = waypoint;
    noCommand.remove(QStringLiteral("command"));
    const auto items = [](const QJsonArray &items) { return missionObject(MAV_TYPE_QUADROTOR, items); };

    QTest::newRow("no items") << noItems << "The following required keys are missing: items";
    QTest::newRow("home without altitude") << shortHome << "Coordinate array must contain 3 values";
    // The number in the message counts from 0, so item 1 is the second entry, the bare 5.
    QTest::newRow("item not an object") << items({waypoint, 5}) << "Mission item 1 is not an object";
    QTest::newRow("item without type") << items({QJsonObject{{"command", 16}}})
                                       << "The following required keys are missing: type";
    QTest::newRow("unknown type") << items({QJsonObject{{"type", "Waypoint"}}}) << "Unknown item type: Waypoint";
    QTest::newRow("pattern without class") << items({QJsonObject{{"type", "ComplexItem"}}})
                                           << "The following required keys are missing: complexItemType";
    QTest::newRow("unsupported pattern") << items({QJsonObject{{"type", "ComplexItem"}, {"complexItemType", "Orbit"}}})
                                         << "Unsupported complex item type: Orbit";
    // The first item is good and the second is not. One refused item must make the whole load fail
    // instead of leaving a mission with the good part.
    QTest::newRow("simple item refused") << items({waypoint, noCommand})
                                         << "The following required keys are missing: command";
    // The ids present in the file are 1 and 2, so a jump to 9 has no target. This can be found out
    // only after the items have been read.
    QTest::newRow("jump to nothing") << items({waypoint, simpleItem(MAV_CMD_DO_JUMP, 2, 9)})
                                     << "Could not find doJumpId: 9";
}

// A refused file must leave no trace. The plan starts with a fixed wing, PX4 and the relative
// frame, against a multirotor, ArduPilot and the absolute frame in the file, so each can be told
// apart.
void MissionControllerTest::loadErrors()
{
    QFETCH(QJsonObject, json);
    QFETCH(QString, message);

    auto plan = planView(MAV_TYPE_FIXED_WING);
    MissionController *mission = plan->missionController();
    mission->setHomePosition(kHome);
    (void) mission->insertSimpleMissionItem(kHome.atDistanceAndAzimuth(400, 0), -1);
    AppSettings *settings = SettingsManager::instance()->appSettings();
    // Taken before the load, because the file brings a vehicle type and a cruise speed of 21 that
    // could end up in the shared settings.
    const QVariant vehicleClass = settings->offlineEditingVehicleClass()->rawValue();
    const QVariant cruiseSpeed = settings->offlineEditingCruiseSpeed()->rawValue();

    QString error;
    QVERIFY(!mission->load(json, error));
    QCOMPARE(error, QStringLiteral("Mission: %1").arg(message));
    // The settings item and the waypoint inserted above are still there; nothing from the file has
    // replaced or joined them.
    QCOMPARE(mission->visualItems()->count(), 2);
    // Departs from the reader's left-over side effects: the plan kept on screen stays bound to
    // the vehicle it was made for, so a later save does not write the refused file's vehicle.
    QCOMPARE(plan->controllerVehicle()->vehicleType(), int(MAV_TYPE_FIXED_WING));
    QCOMPARE(plan->controllerVehicle()->firmwareType(), int(MAV_AUTOPILOT_PX4));
    QCOMPARE(mission->globalAltitudeFrame(), int(MissionController::AltitudeFrameRelative));
    QCOMPARE(settings->offlineEditingVehicleClass()->rawValue(), vehicleClass);
    QCOMPARE(settings->offlineEditingCruiseSpeed()->rawValue(), cruiseSpeed);
}

// Loads jumps whose target ids do not follow the item order and checks that they become sequence
// numbers, both in the loaded items and in the saved file.
void MissionControllerTest::jumpTargetsFoundByDoJumpId()
{
    auto plan = planView();
    MissionController *mission = plan->missionController();
    // Jump ids as another program numbered them: the first item's id is the second's number.
    const QJsonArray items{simpleItem(MAV_CMD_NAV_WAYPOINT, 7, 0, kHome.atDistanceAndAzimuth(300, 0)),
                           simpleItem(MAV_CMD_NAV_WAYPOINT, 2, 0, kHome.atDistanceAndAzimuth(300, 90)),
                           simpleItem(MAV_CMD_DO_JUMP, 30, 2, kHome),
                           simpleItem(MAV_CMD_DO_JUMP, 31, 7, kHome)};
    QString error;
    QVERIFY2(mission->load(missionObject(MAV_TYPE_QUADROTOR, items), error), qPrintable(error));
    QmlObjectListModel *visualItems = mission->visualItems();
    QCOMPARE(visualItems->count(), 5);
    // Id 2 belongs to the second item, so this target stays 2. Id 7 belongs to the first, so the
    // other becomes 1. Items start at row 1 because row 0 is the settings item.
    QCOMPARE(visualItems->value<SimpleMissionItem *>(3)->missionItem().param1(), 2.0);
    QCOMPARE(visualItems->value<SimpleMissionItem *>(4)->missionItem().param1(), 1.0);

    // Written back, each id is the item's own number and the jumps name them.
    QJsonObject saved;
    mission->save(saved);
    QList<int> ids;
    QList<double> targets;
    // The settings item is not among the saved items, so four entries are expected. Jump targets
    // are gathered from the first parameter in file order.
    for (const QJsonValue &item : saved.value("items").toArray()) {
        const QJsonObject object = item.toObject();
        ids.append(object.value("doJumpId").toInt());
        if (object.value("command").toInt() == MAV_CMD_DO_JUMP) {
            targets.append(object.value("params").toArray().at(0).toDouble());
        }
    }
    QCOMPARE(ids, (QList<int>{1, 2, 3, 4}));
    QCOMPARE(targets, (QList<double>{2, 1}));
}

// Makes the class known to the test runner. The include below it is required because the class is
// declared in a source file, so its generated meta-object code has to be compiled in here.
OBK_REGISTER_TEST(MissionControllerTest);
#include "MissionControllerTest.moc"
