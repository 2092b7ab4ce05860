/*
 * Checks the settings item through its public interface, with a PlanMasterController built on the
 * stack before it so that the plan outlives the item. init() installs a manual clock before any
 * item exists, so the query delay passes only when a test advances it. Terrain queries are not
 * intercepted: the item's debug log lines are recorded and counted, which is why init() also
 * switches that log category on. Tests that need a terrain answer emit the item's signal
 * themselves.
 */
#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include "MapEngine/OBKMapEngine.h"
#include "MissionManager/MissionItem.h"
#include "MissionManager/MissionSettingsItem.h"
#include "MissionManager/PlanMasterController.h"
#include "MissionManager/SimpleMissionItem.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Vehicle/Vehicle.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"

#include "MAVLinkLib.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QLoggingCategory>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <limits>
#include <memory>

namespace {
const QGeoCoordinate kHomePlace(47.1, 8.5);
} // namespace

// The mission settings item (item 0 of every mission): what it uploads and saves, its altitude,
// its sections, and the terrain query every visual item makes for its coordinate, debounced on the
// clock service.
class MissionSettingsItemTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void newItem();
    void uploadsOneWaypointAtHome();
    void speedSettingAddsItem();
    void altitudeFollowsFact();
    void terrainAnswerSetsAltitude();
    void scanAbsorbsSections();
    void vehicleHome_data();
    void vehicleHome();
    void terrainQueryDebounced();
    void terrainNeverQueried_data();
    void terrainNeverQueried();

private:
    int terrainQueries(const LogLineRecorder &log) const;

    // Holds the map cache for the whole run and is removed together with the test object.
    QTemporaryDir _dir;
    std::unique_ptr<OBKManualClock> _clock;
    std::unique_ptr<OBKClockScope> _clockScope;
};

void MissionSettingsItemTest::initTestCase()
{
    // No elevation service: the queries are counted, their (failed) answers do not matter here.
    qunsetenv("OBK_MAP_ORIGINS");
    SettingsManager::instance()->init();
    OBKMapEngine::instance()->init(_dir.filePath(QStringLiteral("cache.db")));
}

void MissionSettingsItemTest::init()
{
    _clock = std::make_unique<OBKManualClock>();
    // The scope is given a bare pointer to the clock, so the clock must outlive it; cleanup()
    // resets them in the opposite order for that reason.
    _clockScope = std::make_unique<OBKClockScope>(_clock.get());
    // A disabled category writes no lines, and terrainQueries() would then report 0 whatever the
    // item did.
    QLoggingCategory::setFilterRules(QStringLiteral("Plan.VisualMissionItem.debug=true"));
}

void MissionSettingsItemTest::cleanup()
{
    QLoggingCategory::setFilterRules(QString());
    _clockScope.reset();
    _clock.reset();
}

// Counts recorded lines containing this text. It has to stay in step with the wording of the
// item's log message, because the count is the only sign of a query these tests have.
int MissionSettingsItemTest::terrainQueries(const LogLineRecorder &log) const
{
    return int(log.lines().filter(QStringLiteral("terrain query for")).size());
}

void MissionSettingsItemTest::newItem()
{
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    MissionSettingsItem item(&plan, false);
    QVERIFY(!item.dirty());
    QCOMPARE(item.sequenceNumber(), 0);
    // Equal first and last numbers mean the item stands for a single mission item, as no section
    // adds a command yet.
    QCOMPARE(item.lastSequenceNumber(), 0);
    QVERIFY(!item.coordinate().isValid());
    QCOMPARE(item.plannedHomePositionAltitude()->rawValue().toDouble(), 0.0);
    QVERIFY(item.homePosition());
    QVERIFY(item.speedSection()->available());
    QCOMPARE(item.abbreviation(), QStringLiteral("Home"));
}

void MissionSettingsItemTest::uploadsOneWaypointAtHome()
{
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    MissionSettingsItem item(&plan, false);
    // The place carries no altitude of its own. The uploaded coordinate takes latitude and
    // longitude from here and the 488 from the altitude fact.
    item.setCoordinate(kHomePlace);
    item.plannedHomePositionAltitude()->setRawValue(488.0);

    QObject parent;
    QList<MissionItem *> items;
    item.appendMissionItems(items, &parent);
    QCOMPARE(items.size(), 1);
    const MissionItem *home = items.first();
    QCOMPARE(home->command(), int(MAV_CMD_NAV_WAYPOINT));
    // In the global frame altitude counts from mean sea level, not from home, which could not be
    // given relative to itself.
    QCOMPARE(home->frame(), int(MAV_FRAME_GLOBAL));
    QCOMPARE(home->sequenceNumber(), 0);
    QCOMPARE(home->coordinate(), QGeoCoordinate(47.1, 8.5, 488.0));
    // The caller's parent object owns the appended items, so they are freed with it and need no
    // delete here.
    QCOMPARE(home->parent(), &parent);

    // The home itself is the mission object's, not an item of the file.
    QJsonArray saved;
    item.save(saved);
    QVERIFY(saved.isEmpty());
}

void MissionSettingsItemTest::speedSettingAddsItem()
{
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    MissionSettingsItem item(&plan, false);
    item.setCoordinate(kHomePlace);
    QSignalSpy last(&item, &VisualMissionItem::lastSequenceNumberChanged);
    // Turning the speed on adds one command behind home, so the last number goes from 0 to 1. The
    // saved array holds just that command, with the jump id 1.
    item.speedSection()->setSpecifyFlightSpeed(true);
    QCOMPARE(item.lastSequenceNumber(), 1);
    QCOMPARE(last.count(), 1);
    QVERIFY(item.dirty());

    QJsonArray saved;
    item.save(saved);
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.first().toObject()["command"].toInt(), int(MAV_CMD_DO_CHANGE_SPEED));
    QCOMPARE(saved.first().toObject()["doJumpId"].toInt(), 1);

    item.cameraSection()->setSpecifyGimbal(true);
    QVERIFY(item.cameraSection()->dirty());
    // Clearing the flag on the item must reach both sections. Each was dirty before this call, the
    // speed section from the change further up.
    item.setDirty(false);
    QVERIFY(!item.speedSection()->dirty());
    QVERIFY(!item.cameraSection()->dirty());
}

void MissionSettingsItemTest::altitudeFollowsFact()
{
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    MissionSettingsItem item(&plan, false);
    item.setCoordinate(kHomePlace);
    // Connected after the coordinate is set, so only changes made through the altitude are
    // counted.
    QSignalSpy moved(&item, &VisualMissionItem::coordinateChanged);
    item.plannedHomePositionAltitude()->setRawValue(50.0);
    QCOMPARE(item.coordinate().altitude(), 50.0);
    QCOMPARE(moved.count(), 1);
    // Writing the value it already has must not announce a move, so the count stays at 1.
    item.plannedHomePositionAltitude()->setRawValue(50.0);
    QCOMPARE(moved.count(), 1);
}

void MissionSettingsItemTest::terrainAnswerSetsAltitude()
{
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    MissionSettingsItem item(&plan, false);
    item.setCoordinate(kHomePlace);
    // Raised by hand in place of a query's answer; the item listens to its own signal and copies
    // the value into the altitude fact, which in turn updates the coordinate.
    emit item.terrainAltitudeChanged(431.5);
    QCOMPARE(item.plannedHomePositionAltitude()->rawValue().toDouble(), 431.5);
    QCOMPARE(item.coordinate().altitude(), 431.5);
    // A failed query answers NaN and keeps the altitude.
    emit item.terrainAltitudeChanged(std::numeric_limits<double>::quiet_NaN());
    QCOMPARE(item.plannedHomePositionAltitude()->rawValue().toDouble(), 431.5);
    QCOMPARE(item.coordinate().altitude(), 431.5);
}

void MissionSettingsItemTest::scanAbsorbsSections()
{
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    QmlObjectListModel items;
    auto *settings = new MissionSettingsItem(&plan, false);
    items.append(settings);
    // A gimbal command, then the speed command written behind it, then a waypoint that stays.
    items.append(new SimpleMissionItem(&plan, false,
                                       MissionItem(1, MAV_CMD_DO_MOUNT_CONTROL, MAV_FRAME_MISSION, -45, 0, 30, 0, 0, 0,
                                                   MAV_MOUNT_MODE_MAVLINK_TARGETING, true, false)));
    items.append(new SimpleMissionItem(
        &plan, false, MissionItem(2, MAV_CMD_DO_CHANGE_SPEED, MAV_FRAME_MISSION, 1, 4.5, -1, 0, 0, 0, 0, true, false)));
    items.append(new SimpleMissionItem(&plan, false,
                                       MissionItem(3, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0,
                                                   47.2, 8.6, 30, true, false)));

    // Scanning starts at 1, right behind the settings item. The gimbal and speed commands are
    // taken into its sections and removed from the list, and the scan stops at the waypoint.
    QVERIFY(settings->scanForMissionSettings(&items, 1));
    QCOMPARE(items.count(), 2);
    QCOMPARE(qobject_cast<SimpleMissionItem *>(items.get(1))->command(), int(MAV_CMD_NAV_WAYPOINT));
    QCOMPARE(settings->specifiedGimbalPitch(), -45.0);
    QCOMPARE(settings->specifiedGimbalYaw(), 30.0);
    QCOMPARE(settings->specifiedFlightSpeed(), 4.5);
    // Home is 0 and the two absorbed commands still take the numbers 1 and 2, so the waypoint's
    // number 3 remains correct.
    QCOMPARE(settings->lastSequenceNumber(), 2);
    // The absorbed items and the list go before their plan.
    while (items.count() > 0) {
        delete items.removeAt(0);
    }
    // Objects released with deleteLater() live until this event is delivered. Sending it here
    // destroys them while the plan still exists, as no event loop runs before the end of the test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void MissionSettingsItemTest::vehicleHome_data()
{
    QTest::addColumn<bool>("flyView");
    QTest::addColumn<QString>("abbreviation");

    QTest::newRow("fly view follows") << true << QStringLiteral("H");
    QTest::newRow("plan view stays") << false << QStringLiteral("Home");
}

void MissionSettingsItemTest::vehicleHome()
{
    QFETCH(bool, flyView);
    QFETCH(QString, abbreviation);
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    // Known before the item is made, then moved.
    const QGeoCoordinate knownHome(47.2, 8.6, 380);
    // Set before the item is constructed, so the first comparison checks what the constructor
    // picks up and the second one checks the change signal.
    plan.managerVehicle()->_setHomePosition(knownHome);
    MissionSettingsItem item(&plan, flyView);
    QCOMPARE(item.abbreviation(), abbreviation);
    // In plan view the coordinate stays invalid. Two invalid coordinates compare equal, so the
    // default one serves as the expected value.
    QCOMPARE(item.coordinate(), flyView ? knownHome : QGeoCoordinate());
    const QGeoCoordinate vehicleHome(47.3, 8.7, 420);
    plan.managerVehicle()->_setHomePosition(vehicleHome);
    QCOMPARE(item.coordinate(), flyView ? vehicleHome : QGeoCoordinate());
}

void MissionSettingsItemTest::terrainQueryDebounced()
{
    LogLineRecorder log(QStringLiteral("Plan.VisualMissionItem"));
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    MissionSettingsItem item(&plan, false);
    QSignalSpy terrain(&item, &VisualMissionItem::terrainAltitudeChanged);

    // 0, 0 is an item not yet placed.
    item.setCoordinate(QGeoCoordinate(0, 0));
    QCOMPARE(terrain.count(), 0);

    // Coordinates are set at 0, 200 and 400 ms, and each restarts the 500 ms delay. The query is
    // therefore due at 900 ms: none at 899, one at 900, although the first change is long past its
    // own delay by then.
    item.setCoordinate(kHomePlace);
    _clock->advance(200);
    item.setCoordinate(kHomePlace.atDistanceAndAzimuth(100, 90));
    _clock->advance(200);
    const QGeoCoordinate last = kHomePlace.atDistanceAndAzimuth(200, 90);
    item.setCoordinate(last);
    _clock->advance(499);
    QCOMPARE(terrainQueries(log), 0);
    _clock->advance(1);
    QCOMPARE(terrainQueries(log), 1);
    // The query must be for the last place. 200 m east of home is longitude 8.5026, while the
    // skipped place at 100 m would be about 8.5013, so four decimals tell them apart.
    QVERIFY(log.lines().filter(QStringLiteral("terrain query for")).first().contains(QString::number(last.longitude(), 'f', 4).left(6)));
    // A long further wait shows that the delay fires once and does not repeat.
    _clock->advance(5000);
    QCOMPARE(terrainQueries(log), 1);
}

void MissionSettingsItemTest::terrainNeverQueried_data()
{
    QTest::addColumn<int>("vehicleType");
    QTest::addColumn<bool>("flyView");

    // Either condition is enough to prevent the query: the two vessels are tried in plan view, and
    // the fly view with a vehicle type that is queried in plan view.
    QTest::newRow("boat") << int(MAV_TYPE_SURFACE_BOAT) << false;
    QTest::newRow("submarine") << int(MAV_TYPE_SUBMARINE) << false;
    QTest::newRow("fly view") << int(MAV_TYPE_QUADROTOR) << true;
}

void MissionSettingsItemTest::terrainNeverQueried()
{
    QFETCH(int, vehicleType);
    QFETCH(bool, flyView);
    LogLineRecorder log(QStringLiteral("Plan.VisualMissionItem"));
    PlanMasterController plan(MAV_AUTOPILOT_PX4, vehicleType);
    MissionSettingsItem item(&plan, flyView);
    item.setCoordinate(kHomePlace);
    // Twice the 500 ms delay, so a query that had been scheduled would have been logged by now.
    _clock->advance(1000);
    QCOMPARE(terrainQueries(log), 0);
    // NaN stands for an unknown terrain altitude, which keeps it distinct from a real altitude of
    // 0.
    QVERIFY(std::isnan(item.terrainAltitude()));
}

OBK_REGISTER_TEST(MissionSettingsItemTest);
#include "MissionSettingsItemTest.moc"
