/*
 * Checks that the forms of one mission command stay in step: the facts an editor shows, the raw
 * MissionItem parameters that are sent or saved, and the states and signals of the item. Each test
 * builds a PlanMasterController, whose vehicle type decides which fields and terrain queries
 * apply, and then an item that points to it and is destroyed first. Debounce and batch delays run
 * on a manual clock, so they pass only when a test advances it. Terrain answers come from a local
 * server in real time, so waiting for one also means running the event loop.
 */
#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "MissionManager/CameraSection.h"
#include "MissionManager/MissionController.h"
#include "MissionManager/MissionFlightStatusRecord.h"
#include "MissionManager/PlanMasterController.h"
#include "MissionManager/SimpleMissionItem.h"
#include "MissionManager/SpeedSection.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Terrain/TerrainTestServer.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"

#include "MAVLinkLib.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextStream>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>
#include <memory>

namespace SimpleMissionItemTestData {
// Inside the scripted elevation service's flat ground (longitudes 15 to 16): 400 m everywhere.
const QGeoCoordinate kFlatGround(47.1, 15.5);
constexpr double kGroundHeight = 400.0;
// NaN marks a height that is not known. It is unequal even to itself, so comparisons that may meet
// it go through sameDouble.
constexpr double kUnsetAltitude = std::numeric_limits<double>::quiet_NaN();

// Two NaN values count as equal, and a NaN against a number does not. The added 1.0 is there
// because qFuzzyCompare is relative and useless around zero: 0.0 against 1e-14 fails as it stands,
// but 1.0 against 1.00000000000001 passes.
bool sameDouble(double actual, double expected)
{
    return (std::isnan(actual) && std::isnan(expected)) || qFuzzyCompare(actual + 1.0, expected + 1.0);
}
} // namespace SimpleMissionItemTestData

using namespace SimpleMissionItemTestData;

// A simple mission item as the plan editor makes and edits it: a new waypoint and a command
// change, the altitude frames over real terrain (the scripted elevation service, on the clock
// service), the legacy waypoint line, and the fact lists of its editor.
class SimpleMissionItemTest : public QObject
{
    Q_OBJECT

private slots:
    // A slot ending in _data feeds the test of the same name. init and cleanup run around each of
    // its rows, so each row gets a fresh clock.
    void initTestCase();
    void init();
    void cleanup();
    void newWaypoint();
    void commandChange_data();
    void commandChange();
    void altitudeFrames_data();
    void altitudeFrames();
    void terrainTracking();
    void vehicleItemTerrain_data();
    void vehicleItemTerrain();
    void legacyLine_data();
    void legacyLine();
    void jsonLoad_data();
    void jsonLoad();
    void jsonSave();
    void rawEditLists();
    void friendlyEditForbidden_data();
    void friendlyEditForbidden();
    void rebuildKeepsItemClean();
    void editorFollowsVtolMode();
    void flightStatusFillsSections();
    void editorsShareCommandMetaData();
    void newAltitude_data();
    void newAltitude();
    void loiterRadiusShown_data();
    void loiterRadiusShown();
    void commandChangePlacesAtMapCentre();

private:
    // Lets the item's debounce and the terrain batch run out, then waits for the service's answer.
    bool waitForTerrain(SimpleMissionItem &item);

    // Declared before the server so that the directory holding its cache file is removed only
    // after the server is gone.
    QTemporaryDir _dir;
    // Started once and shared by all the tests, unlike the clock, which is renewed for each.
    TerrainTestServer _server;
    std::unique_ptr<OBKManualClock> _clock;
    // Holds a plain pointer to _clock, so it must be made after the clock and end before it.
    std::unique_ptr<OBKClockScope> _clockScope;
};

void SimpleMissionItemTest::initTestCase()
{
    QVERIFY(_server.start(_dir.filePath(QStringLiteral("cache.db"))));
}

void SimpleMissionItemTest::init()
{
    _clock = std::make_unique<OBKManualClock>();
    _clockScope = std::make_unique<OBKClockScope>(_clock.get());
}

void SimpleMissionItemTest::cleanup()
{
    // Filter rules are global to the process. Resetting them here also covers a test that switched
    // on debug output and then left early through a failed QVERIFY.
    QLoggingCategory::setFilterRules(QString());
    _clockScope.reset();
    _clock.reset();
}

// Returns false if no height arrives in time, which is also the outcome of a failed query. A
// height that is already known from before would pass at once, so call it after a move or on an
// item without one.
bool SimpleMissionItemTest::waitForTerrain(SimpleMissionItem &item)
{
    // 500 ms for the item's own debounce, 500 ms for the batch of terrain queries.
    _clock->advance(500);
    // The batch delay begins only after the debounce has fired, hence two steps instead of one
    // wait.
    _clock->advance(500);
    // The loop is entered only if the answer isn't there yet. It waits in real time while the
    // manual clock stands still.
    return !std::isnan(item.terrainAltitude())
           || QTest::qWaitFor([&] { return !std::isnan(item.terrainAltitude()); }, TerrainTestServer::kWaitMs);
}

void SimpleMissionItemTest::newWaypoint()
{
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    // The second argument is fly view. The third is false for a new item with its defaults filled
    // in, and true for a blank one that load() is to fill.
    SimpleMissionItem item(&plan, false, false);

    QCOMPARE(item.command(), int(MAV_CMD_NAV_WAYPOINT));
    QCOMPARE(item.altitude()->rawValue().toDouble(), 100.0);
    // The default altitude of 100 m has to reach the raw item as well, since param7 is what gets
    // sent.
    QCOMPARE(item.missionItem().param7(), 100.0);
    QCOMPARE(item.missionItem().param2(), 0.0);
    QCOMPARE(item.altitudeFrame(), MissionController::AltitudeFrameRelative);
    QCOMPARE(item.missionItem().frame(), int(MAV_FRAME_GLOBAL_RELATIVE_ALT));
    QVERIFY(item.missionItem().autoContinue());
    QVERIFY(item.cameraSection()->available());
    QVERIFY(item.speedSection()->available());
    // Filling in the defaults is not an edit, so a new item starts clean.
    QVERIFY(!item.dirty());
    QVERIFY(!item.rawEdit());
    QCOMPARE(item.readyForSaveState(), VisualMissionItem::ReadyForSave);

    // A move is announced once, with both halves of the new place: the legs, the map and the
    // flight status each take every announcement.
    QSignalSpy moved(&item, &VisualMissionItem::coordinateChanged);
    item.setCoordinate(QGeoCoordinate(47.25, 8.75));
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.at(0).at(0).value<QGeoCoordinate>(), QGeoCoordinate(47.25, 8.75));
    // Only the longitude changes this time, and that still makes exactly one announcement.
    item.setCoordinate(QGeoCoordinate(47.25, 8.5));
    QCOMPARE(moved.count(), 2);
    QVERIFY(item.dirty());
}

void SimpleMissionItemTest::commandChange_data()
{
    QTest::addColumn<bool>("throughFact");

    // The editor's command picker rebuilds the sections; raw editing of the command fact keeps them.
    QTest::newRow("command property") << false;
    QTest::newRow("raw command fact") << true;
}

void SimpleMissionItemTest::commandChange()
{
    QFETCH(bool, throughFact);
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    SimpleMissionItem item(&plan, false, false);
    item.setCoordinate(kFlatGround);
    // A value other than the default, so that its reset by the command change can be seen below.
    item.missionItem().setParam1(5);
    // Without this the item would already be dirty from the move, and the dirty check at the end
    // would prove nothing.
    item.setDirty(false);
    // A QPointer turns null when its object is deleted. The later comparison then holds even if a
    // new section is allocated at the address of the old one.
    const QPointer<SpeedSection> oldSpeed = item.speedSection();
    QSignalSpy commandChanged(&item, &SimpleMissionItem::commandChanged);

    if (throughFact) {
        item.missionItem().commandFact()->setRawValue(int(MAV_CMD_NAV_LAND));
    } else {
        item.setCommand(MAV_CMD_NAV_LAND);
    }

    QCOMPARE(item.command(), int(MAV_CMD_NAV_LAND));
    // Both routes announce the change once, although the fact and the property each could have
    // reported it.
    QCOMPARE(commandChanged.count(), 1);
    // The new command brings its own defaults: the altitude drops from 100 to 0 and param1 from 5
    // to 0, while the position is kept.
    QCOMPARE(item.altitude()->rawValue().toDouble(), 0.0);
    QCOMPARE(item.missionItem().param7(), 0.0);
    QCOMPARE(item.missionItem().param1(), 0.0);
    // The land command's yaw is left to the vehicle.
    QVERIFY(std::isnan(item.missionItem().param4()));
    QCOMPARE(item.coordinate(), QGeoCoordinate(kFlatGround.latitude(), kFlatGround.longitude()));
    QVERIFY(item.isLandCommand());
    QCOMPARE(item.abbreviation(), QStringLiteral("Land"));
    QVERIFY(item.dirty());
    if (throughFact) {
        // The raw route leaves the section object and its availability alone, even though Land
        // offers no speed section when it is chosen through the picker.
        QCOMPARE(item.speedSection(), oldSpeed.data());
        QVERIFY(item.speedSection()->available());
    } else {
        QVERIFY(item.speedSection() != oldSpeed.data());
        QVERIFY(!item.speedSection()->available());
        QVERIFY(!item.cameraSection()->available());
    }
}

void SimpleMissionItemTest::altitudeFrames_data()
{
    QTest::addColumn<int>("altitudeFrame");
    QTest::addColumn<double>("altitude");
    QTest::addColumn<int>("rawFrame");
    QTest::addColumn<double>("param7Before");
    // Only the calculated row changes when the terrain arrives: param7 is NaN at first and then
    // 400 + 50 = 450. In the other rows it equals the entered altitude from start to end.
    QTest::addColumn<double>("param7After");
    // Unset means that the row makes no claim about this fact, and the test skips the check.
    QTest::addColumn<double>("aboveTerrainAfter");
    // Height above the sea at the item. Relative adds the home's 500 m, so 30 gives 530; absolute
    // is taken as it is; both terrain frames add the 400 m of ground, so 50 gives 450.
    QTest::addColumn<double>("amslEntryAlt");

    // The planned home stands 500 m above the sea.
    QTest::newRow("relative 30") << MissionController::AltitudeFrameRelative << 30.0 << int(MAV_FRAME_GLOBAL_RELATIVE_ALT)
                                 << 30.0 << 30.0 << kUnsetAltitude << 530.0;
    // This row and the calculated one share the raw frame MAV_FRAME_GLOBAL. Only the item's own
    // altitude frame tells them apart.
    QTest::newRow("absolute 480") << MissionController::AltitudeFrameAbsolute << 480.0 << int(MAV_FRAME_GLOBAL) << 480.0
                                  << 480.0 << kUnsetAltitude << 480.0;
    // Sent as an absolute altitude, which needs the terrain first.
    QTest::newRow("calculated above terrain 50")
        << MissionController::AltitudeFrameCalcAboveTerrain << 50.0 << int(MAV_FRAME_GLOBAL) << kUnsetAltitude << 450.0 << 450.0
        << 450.0;
    // The vehicle follows the terrain itself.
    QTest::newRow("terrain 50") << MissionController::AltitudeFrameTerrain << 50.0
                                << int(MAV_FRAME_GLOBAL_TERRAIN_ALT) << 50.0 << 50.0 << 450.0 << 450.0;
}

void SimpleMissionItemTest::altitudeFrames()
{
    QFETCH(int, altitudeFrame);
    QFETCH(double, altitude);
    QFETCH(int, rawFrame);
    QFETCH(double, param7Before);
    QFETCH(double, param7After);
    QFETCH(double, aboveTerrainAfter);
    QFETCH(double, amslEntryAlt);
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    // Fly view: the settings item keeps the home altitude it is given (no terrain query).
    plan.missionController()->start(true);
    // Home lies 100 m above the ground under the item, so a mix-up of the two bases would show: 30
    // relative must give 530, not the 430 it would be over the terrain.
    plan.missionController()->setHomePosition(QGeoCoordinate(47.0, 15.5, 500.0));
    SimpleMissionItem item(&plan, false, false);
    item.setCoordinate(kFlatGround);
    // The frame is set first so that the altitude entered next is already meant in that frame.
    item.setAltitudeFrame(altitudeFrame);
    item.altitude()->setRawValue(altitude);

    // The clock has not moved since the item was placed, so from here to the wait the terrain is
    // still unknown.
    QCOMPARE(item.missionItem().frame(), rawFrame);
    QVERIFY2(sameDouble(item.missionItem().param7(), param7Before), qPrintable(QString::number(item.missionItem().param7())));
    // A NaN param7 must hold back saving, or the file would get an altitude nobody has computed
    // yet.
    QCOMPARE(item.readyForSaveState(), std::isnan(param7Before) ? VisualMissionItem::NotReadyForSaveTerrain
                                                                 : VisualMissionItem::ReadyForSave);

    QVERIFY(waitForTerrain(item));
    QCOMPARE(item.terrainAltitude(), kGroundHeight);
    QVERIFY2(sameDouble(item.missionItem().param7(), param7After), qPrintable(QString::number(item.missionItem().param7())));
    if (!std::isnan(aboveTerrainAfter)) {
        QCOMPARE(item.amslAltAboveTerrain()->rawValue().toDouble(), aboveTerrainAfter);
    }
    QCOMPARE(item.amslEntryAlt(), amslEntryAlt);
    // A waypoint is left at the height at which it is reached, so entry and exit agree.
    QCOMPARE(item.amslExitAlt(), amslEntryAlt);
    QCOMPARE(item.readyForSaveState(), VisualMissionItem::ReadyForSave);
    // The terrain's arrival may fill in the altitude but must not change the frame that is sent.
    QCOMPARE(item.missionItem().frame(), rawFrame);
}

void SimpleMissionItemTest::terrainTracking()
{
    // The queries are counted by their debug lines, so the category must be switched on before the
    // first one. Rewording that log message would break the counts in this test and in
    // vehicleItemTerrain.
    QLoggingCategory::setFilterRules(QStringLiteral("Plan.VisualMissionItem.debug=true"));
    const LogLineRecorder log(QStringLiteral("Plan.VisualMissionItem"));
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    SimpleMissionItem item(&plan, false, false);
    item.setCoordinate(kFlatGround);
    QVERIFY(waitForTerrain(item));
    QCOMPARE(item.terrainAltitude(), kGroundHeight);
    QCOMPARE(log.count(QStringLiteral("terrain query for")), 1);

    // Not placed yet: the terrain state stays.
    QSignalSpy heights(&item, &VisualMissionItem::terrainAltitudeChanged);
    item.setCoordinate(QGeoCoordinate(0, 0, 50));
    // 1000 ms covers both the debounce and the batch, so a query wrongly started for the place 0,
    // 0 would have gone out by now.
    _clock->advance(1000);
    QCOMPARE(heights.count(), 0);
    QCOMPARE(item.terrainAltitude(), kGroundHeight);

    // Moves in quick succession: the height is unknown at once, and one query goes out, for where
    // the item came to rest, 500 ms after the last move.
    item.setCoordinate(QGeoCoordinate(47.1, 15.51, 50));
    QVERIFY(std::isnan(item.terrainAltitude()));
    // Shorter than the 500 ms debounce, so each further move restarts the wait before it can run
    // out.
    _clock->advance(300);
    item.setCoordinate(QGeoCoordinate(47.1, 15.52, 50));
    _clock->advance(300);
    item.setCoordinate(QGeoCoordinate(47.1, 16.2, 50));
    // Now 300 + 300 + 499 = 1099 ms have passed since the first move but only 499 since the last,
    // so the count must still be 1.
    _clock->advance(499);
    QCOMPARE(log.count(QStringLiteral("terrain query for")), 1);
    QVERIFY(waitForTerrain(item));
    QCOMPARE(log.count(QStringLiteral("terrain query for")), 2);
    // Longitude 16.2 is off the flat block that ends at 16. The 0 m found there proves that the
    // answer belongs to the last place, as the two earlier ones would have given 400.
    QCOMPARE(item.terrainAltitude(), 0.0);

    // A query still awaited when the next one starts is cut off: its answer (400 m, from a tile
    // not fetched yet) never reaches the item.
    item.setCoordinate(QGeoCoordinate(47.305, 15.505, 50));
    // Ends the debounce and no more: the first query has started but has no answer when the item
    // moves again.
    _clock->advance(500);
    item.setCoordinate(QGeoCoordinate(47.205, 16.205, 50));
    // Drops the announcements made by the moves themselves, leaving those from the wait below to
    // be checked.
    heights.clear();
    // The second tile is asked for once the first has come in: the clock keeps going meanwhile.
    QVERIFY(QTest::qWaitFor(
        [&] {
            // The predicate is called again and again, and each call moves the clock on by 100 ms.
            // With a clock standing still, the second query's own delays would not run out.
            _clock->advance(100);
            return !std::isnan(item.terrainAltitude());
        },
        TerrainTestServer::kWaitMs));
    QCOMPARE(item.terrainAltitude(), 0.0);
    for (const QList<QVariant> &height : std::as_const(heights)) {
        // NaN also differs from 400, so an announcement that the height is unknown passes this
        // check.
        QVERIFY(height.at(0).toDouble() != kGroundHeight);
    }

    // The service fails for this place; the next move forgets the failure.
    QSignalSpy failed(&item, &VisualMissionItem::terrainQueryFailedChanged);
    item.setCoordinate(QGeoCoordinate(47.1, 10.5, 50));
    // The two delays are stepped by hand because waitForTerrain would sit out its whole timeout
    // for a height that doesn't come.
    _clock->advance(500);
    _clock->advance(500);
    QVERIFY(failed.wait(TerrainTestServer::kWaitMs));
    QVERIFY(item.terrainQueryFailed());
    QVERIFY(std::isnan(item.terrainAltitude()));
    item.setCoordinate(kFlatGround);
    QVERIFY(!item.terrainQueryFailed());
    // One signal for the failure and one for its reset by the move.
    QCOMPARE(failed.count(), 2);
}

void SimpleMissionItemTest::vehicleItemTerrain_data()
{
    QTest::addColumn<int>("vehicleType");
    QTest::addColumn<bool>("flyView");
    QTest::addColumn<bool>("queried");

    QTest::newRow("plan view") << int(MAV_TYPE_QUADROTOR) << false << true;
    QTest::newRow("fly view") << int(MAV_TYPE_QUADROTOR) << true << false;
    // Boat and submarine run in plan view, so the vehicle type alone accounts for the absent
    // query.
    QTest::newRow("boat") << int(MAV_TYPE_SURFACE_BOAT) << false << false;
    QTest::newRow("submarine") << int(MAV_TYPE_SUBMARINE) << false << false;
}

void SimpleMissionItemTest::vehicleItemTerrain()
{
    QFETCH(int, vehicleType);
    QFETCH(bool, flyView);
    QFETCH(bool, queried);
    QLoggingCategory::setFilterRules(QStringLiteral("Plan.VisualMissionItem.debug=true"));
    // Set up before the item is built, because an item made from a vehicle's waypoint starts its
    // terrain request by itself.
    LogLineRecorder log(QStringLiteral("Plan.VisualMissionItem"));
    PlanMasterController plan(MAV_AUTOPILOT_PX4, vehicleType);
    // A waypoint as a vehicle reports it: the item asks for its terrain without being moved.
    const MissionItem raw(1, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL_TERRAIN_ALT, 0, 0, 0, 0, kFlatGround.latitude(),
                          kFlatGround.longitude(), 20, true, false);
    SimpleMissionItem item(&plan, flyView, raw);
    QCOMPARE(item.altitudeFrame(), MissionController::AltitudeFrameTerrain);
    QCOMPARE(item.altitude()->rawValue().toDouble(), 20.0);

    if (queried) {
        QVERIFY(waitForTerrain(item));
        // Ground plus altitude above it: 400 + 20 = 420 m.
        QCOMPARE(item.amslEntryAlt(), kGroundHeight + 20.0);
    } else {
        // Five times the debounce and batch together, so a query that was merely late would show
        // up.
        _clock->advance(5000);
        QVERIFY(std::isnan(item.terrainAltitude()));
    }
    // An unknown height could also mean an unanswered query; the log count shows that none was
    // started.
    QCOMPARE(log.count(QStringLiteral("terrain query for")), queried ? 1 : 0);
}

void SimpleMissionItemTest::legacyLine_data()
{
    // Twelve tab-separated fields make a line: sequence number, current flag, frame, command, four
    // parameters, latitude, longitude, altitude and autocontinue. One row ends in a carriage
    // return, as a file with Windows line ends would, and must still load.
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<int>("sequenceNumber");
    // Not looked at in rows that fail to load, where 0 is just a filler.
    QTest::addColumn<int>("altitudeFrame");

    QTest::newRow("eleven fields") << QStringLiteral("3\t0\t3\t16\t0\t0\t0\t0\t47.1\t8.5\t30") << false << 0 << 0;
    // One field too many is refused just like one too few: the count has to match exactly.
    QTest::newRow("thirteen fields") << QStringLiteral("3\t0\t3\t16\t0\t0\t0\t0\t47.1\t8.5\t30\t1\t1") << false << 0 << 0;
    QTest::newRow("relative waypoint") << QStringLiteral("3\t0\t3\t16\t0\t0\t0\t0\t47.1\t8.5\t30\t1") << true << 3
                                       << MissionController::AltitudeFrameRelative;
    // Such files say only relative or not.
    QTest::newRow("terrain frame reads absolute") << QStringLiteral("4\t0\t10\t16\t0\t0\t0\t0\t47.1\t8.5\t30\t1\r")
                                                  << true << 4 << MissionController::AltitudeFrameAbsolute;
}

void SimpleMissionItemTest::legacyLine()
{
    QFETCH(QString, line);
    QFETCH(bool, loaded);
    QFETCH(int, sequenceNumber);
    QFETCH(int, altitudeFrame);
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    SimpleMissionItem item(&plan, false, true);
    // The stream works on this string through a pointer, so it needs a variable that outlives the
    // stream and not a temporary.
    QString text = line + QLatin1Char('\n');
    QTextStream stream(&text);

    QCOMPARE(item.load(stream), loaded);
    // A refused line leaves the number at 0, although its first field reads 3.
    QCOMPARE(item.sequenceNumber(), sequenceNumber);
    if (!loaded) {
        // Nothing of the line was taken.
        QCOMPARE(item.command(), int(MAV_CMD_NAV_WAYPOINT));
        // 0 is the blank value of an item made for loading, neither the 30 of the line nor the 100
        // of a new item.
        QCOMPARE(item.missionItem().param7(), 0.0);
        return;
    }
    QCOMPARE(item.command(), int(MAV_CMD_NAV_WAYPOINT));
    QCOMPARE(item.coordinate(), QGeoCoordinate(47.1, 8.5));
    QCOMPARE(item.altitude()->rawValue().toDouble(), 30.0);
    // In the last row frame 10 reads as absolute, with the altitude number 30 taken over
    // unchanged.
    QCOMPARE(item.altitudeFrame(), altitudeFrame);
    QVERIFY(item.missionItem().autoContinue());
    QVERIFY(!item.missionItem().isCurrentItem());
    // Taking values from a file is not an edit.
    QVERIFY(!item.dirty());
    // Loaded, the item is connected: an edit reaches the raw item.
    item.altitude()->setRawValue(45.0);
    // Shows that the altitude fact and param7 are linked once loading is done: 45 entered in one
    // appears in the other.
    QCOMPARE(item.missionItem().param7(), 45.0);
    QVERIFY(item.dirty());
}

void SimpleMissionItemTest::jsonLoad_data()
{
    QTest::addColumn<int>("frame");
    // Merged into an otherwise fixed item, so each row differs only in its frame and in these
    // keys.
    QTest::addColumn<QJsonObject>("altitudeKeys");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("altitudeFrame");
    QTest::addColumn<double>("altitude");

    // Files written before the altitude keys: only relative or not survives.
    QTest::newRow("old file, frame 0") << int(MAV_FRAME_GLOBAL) << QJsonObject() << QString()
                                       << MissionController::AltitudeFrameAbsolute << 30.0;
    // The raw frame 10 is kept, yet the altitude frame reads as absolute and the altitude is the
    // 30 from the last parameter.
    QTest::newRow("old file, frame 10") << int(MAV_FRAME_GLOBAL_TERRAIN_ALT) << QJsonObject() << QString()
                                        << MissionController::AltitudeFrameAbsolute << 30.0;
    // The Altitude key says 25.5 and the last parameter says 30. The expected 25.5 shows that the
    // key wins. A null height above the sea is accepted and reads as not known.
    QTest::newRow("terrain frame kept")
        << int(MAV_FRAME_GLOBAL_TERRAIN_ALT)
        << QJsonObject{{"AltitudeMode", MissionController::AltitudeFrameTerrain}, {"Altitude", 25.5}, {"AMSLAltAboveTerrain", QJsonValue()}}
        << QString() << MissionController::AltitudeFrameTerrain << 25.5;
    // The three altitude keys come together or not at all: two of them are an error, while none at
    // all marks an old file. The last two columns are fillers, as the test stops after comparing
    // the error.
    QTest::newRow("one key missing") << int(MAV_FRAME_GLOBAL) << QJsonObject{{"AltitudeMode", 2}, {"Altitude", 25.5}}
                                     << QStringLiteral("The following required keys are missing: AMSLAltAboveTerrain")
                                     << 0 << 0.0;
    // All keys are present but one has the wrong type. The message names the key, the type found
    // and the type wanted.
    QTest::newRow("altitude as text")
        << int(MAV_FRAME_GLOBAL) << QJsonObject{{"AltitudeMode", 2}, {"Altitude", "high"}, {"AMSLAltAboveTerrain", 3.0}}
        << QStringLiteral("Incorrect value type - key:type:expected Altitude:String:Double") << 0 << 0.0;
}

void SimpleMissionItemTest::jsonLoad()
{
    QFETCH(int, frame);
    QFETCH(QJsonObject, altitudeKeys);
    QFETCH(QString, error);
    QFETCH(int, altitudeFrame);
    QFETCH(double, altitude);
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    SimpleMissionItem item(&plan, false, true);
    QJsonObject json{{"type", "SimpleItem"}, {"frame", frame}, {"command", int(MAV_CMD_NAV_WAYPOINT)},
                     {"autoContinue", true}, {"params", QJsonArray{0, 0, 0, 0, 47.1, 8.5, 30}}};
    for (auto it = altitudeKeys.constBegin(); it != altitudeKeys.constEnd(); ++it) {
        json.insert(it.key(), it.value());
    }

    QString errorString;
    // Loading must succeed exactly in the rows without an expected error, and must then leave the
    // error string empty.
    QCOMPARE(item.load(json, 7, errorString), error.isEmpty());
    QCOMPARE(errorString, error);
    if (!error.isEmpty()) {
        return;
    }
    QCOMPARE(item.sequenceNumber(), 7);
    QCOMPARE(item.altitudeFrame(), altitudeFrame);
    QCOMPARE(item.altitude()->rawValue().toDouble(), altitude);
    // The raw frame stays as the file has it, even where the item shows another altitude frame.
    QCOMPARE(item.missionItem().frame(), frame);
    // No terrain has been asked for at this point, so the height above the sea is unknown in each
    // row that loads.
    QVERIFY(std::isnan(item.amslAltAboveTerrain()->rawValue().toDouble()));
    QVERIFY(!item.dirty());
}

void SimpleMissionItemTest::jsonSave()
{
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    SimpleMissionItem item(&plan, false, false);
    item.setSequenceNumber(4);
    item.setCoordinate(QGeoCoordinate(47.1, 8.5));
    item.altitude()->setRawValue(35.0);
    // A speed set by the item is a command of its own in the plan, which takes up a second
    // sequence number: 4 for the waypoint, 5 for the speed.
    item.speedSection()->setSpecifyFlightSpeed(true);
    QCOMPARE(item.lastSequenceNumber(), 5);

    QJsonArray saved;
    item.save(saved);
    QCOMPARE(saved.size(), 2);
    const QJsonObject first = saved.at(0).toObject();
    const QJsonObject speed = saved.at(1).toObject();
    QCOMPARE(first.value("AltitudeMode").toInt(), MissionController::AltitudeFrameRelative);
    QCOMPARE(first.value("Altitude").toDouble(), 35.0);
    // JSON has no NaN, so an unknown height is written as null. The key must be there all the
    // same: isNull() is false for an absent key, and loading refuses a file with only two of the
    // three.
    QVERIFY(first.value("AMSLAltAboveTerrain").isNull());
    QCOMPARE(first.value("doJumpId").toInt(), 4);
    QCOMPARE(speed.value("command").toInt(), int(MAV_CMD_DO_CHANGE_SPEED));
    QCOMPARE(speed.value("doJumpId").toInt(), 5);
    // The altitude keys belong to the item itself; the commands its sections add are saved without
    // them.
    QVERIFY(!speed.contains("AltitudeMode") && !speed.contains("Altitude") && !speed.contains("AMSLAltAboveTerrain"));

    // Only the first entry is read back, to show that what was saved restores the place, the
    // altitude and its frame.
    SimpleMissionItem loaded(&plan, false, true);
    QString errorString;
    QVERIFY2(loaded.load(first, 4, errorString), qPrintable(errorString));
    QCOMPARE(loaded.coordinate(), item.coordinate());
    QCOMPARE(loaded.altitude()->rawValue().toDouble(), 35.0);
    QCOMPARE(loaded.missionItem().param7(), 35.0);
    QCOMPARE(loaded.altitudeFrame(), MissionController::AltitudeFrameRelative);
}

void SimpleMissionItemTest::rawEditLists()
{
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    SimpleMissionItem item(&plan, false, false);
    // Friendly: labelled from the metadata, no raw command or frame.
    QCOMPARE(item.comboboxFacts()->count(), 0);
    // Yaw is left unset for a new waypoint, so it is listed with the facts that may be NaN and not
    // with the plain text fields.
    QVERIFY(item.nanFacts()->count() + item.nanFactsAdvanced()->count() > 0);
    const Fact *hold = item.textFieldFactsAdvanced()->value<Fact *>(0);
    // The editor is given the raw item's own fact and not a copy, so typing in the field changes
    // the parameter directly. Only its label and limits come from the command's metadata.
    QCOMPARE(hold, item.missionItem().param1Fact());
    QCOMPARE(hold->name(), QStringLiteral("Hold"));
    QCOMPARE(hold->decimalPlaces(), 0);
    QCOMPARE(hold->metaData()->rawUserMax().toDouble(), 600.0);
    QCOMPARE(item.nanFactsAdvanced()->value<Fact *>(0)->name(), QStringLiteral("Yaw"));

    // The altitude field: one decimal, steps of 1, a user range up to 400 ft, values outside it kept.
    const FactMetaData *altitude = item.altitude()->metaData();
    QCOMPARE(altitude->rawUnits(), QStringLiteral("m"));
    QCOMPARE(altitude->decimalPlaces(), 1);
    QCOMPARE(altitude->rawIncrement(), 1.0);
    QCOMPARE(altitude->rawUserMin().toDouble(), 0.0);
    // 400 ft times 0.3048 gives 121.92 m.
    QCOMPARE(altitude->rawUserMax().toDouble(), 121.92);
    // Above the suggested 121.92 m and still stored in full: the user range does not clamp.
    item.altitude()->setRawValue(130.0);
    QCOMPARE(item.altitude()->rawValue().toDouble(), 130.0);

    QSignalSpy rawEdit(&item, &SimpleMissionItem::rawEditChanged);
    item.setRawEdit(true);
    QCOMPARE(rawEdit.count(), 1);
    QVERIFY(item.rawEdit());

    QStringList names;
    for (int i = 0; i < item.textFieldFacts()->count(); ++i) {
        const Fact *fact = item.textFieldFacts()->value<Fact *>(i);
        names.append(fact->name());
        // Raw fields show seven decimals, enough for a coordinate in steps of 1e-7 degree. In the
        // friendly editor the first of these facts had none.
        QCOMPARE(fact->decimalPlaces(), 7);
    }
    // The order is that of the parameters, with generic names in place of the command's own.
    QCOMPARE(names, QStringList({QStringLiteral("Param1"), QStringLiteral("Param2"), QStringLiteral("Param3"),
                                 QStringLiteral("Param4"), QStringLiteral("Lat/X"), QStringLiteral("Lon/Y"),
                                 QStringLiteral("Alt/Z")}));
    // Still the same fact as before the switch; only the way it is presented has changed.
    QCOMPARE(item.textFieldFacts()->value<Fact *>(6), item.missionItem().param7Fact());
    QCOMPARE(item.textFieldFactsAdvanced()->count(), 0);
    QCOMPARE(item.comboboxFacts()->count(), 2);
    // The command comes first and the frame second, and the raw editor offers both as pickers
    // listing the MAVLink names.
    QCOMPARE(item.comboboxFacts()->value<Fact *>(0), item.missionItem().commandFact());
    QCOMPARE(item.comboboxFacts()->value<Fact *>(1), item.missionItem().frameFact());
    QCOMPARE(item.missionItem().commandFact()->enumStringValue(), QStringLiteral("MAV_CMD_NAV_WAYPOINT"));
    QCOMPARE(item.missionItem().frameFact()->enumStringValue(), QStringLiteral("MAV_FRAME_GLOBAL_RELATIVE_ALT"));
    // Raw editing has no separate lists for values that may be NaN: all seven parameters are plain
    // text fields.
    QCOMPARE(item.nanFacts()->count(), 0);
    QCOMPARE(item.nanFactsAdvanced()->count(), 0);
}

void SimpleMissionItemTest::friendlyEditForbidden_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("autoContinue");
    QTest::addColumn<int>("frame");
    // True where the friendly editor can show the whole item. Each row that says false departs
    // from the plain waypoint in one respect: autocontinue, frame or command.
    QTest::addColumn<bool>("friendly");

    QTest::newRow("waypoint, relative") << int(MAV_CMD_NAV_WAYPOINT) << true << int(MAV_FRAME_GLOBAL_RELATIVE_ALT) << true;
    QTest::newRow("waypoint, terrain") << int(MAV_CMD_NAV_WAYPOINT) << true << int(MAV_FRAME_GLOBAL_TERRAIN_ALT) << true;
    QTest::newRow("autocontinue off") << int(MAV_CMD_NAV_WAYPOINT) << false << int(MAV_FRAME_GLOBAL_RELATIVE_ALT) << false;
    QTest::newRow("frame 5") << int(MAV_CMD_NAV_WAYPOINT) << true << int(MAV_FRAME_GLOBAL_INT) << false;
    // There is no metadata to name or limit the fields of this command, so raw editing is all that
    // can be offered.
    QTest::newRow("command without metadata") << 1234 << true << int(MAV_FRAME_GLOBAL_RELATIVE_ALT) << false;
}

void SimpleMissionItemTest::friendlyEditForbidden()
{
    QFETCH(int, command);
    QFETCH(bool, autoContinue);
    QFETCH(int, frame);
    QFETCH(bool, friendly);
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    // Arguments in order: sequence number, command, frame, the seven parameters, autocontinue and
    // the current flag.
    const MissionItem raw(1, command, frame, 0, 0, 0, 0, 47.1, 8.5, 30, autoContinue, false);
    SimpleMissionItem item(&plan, false, raw);

    QCOMPARE(item.friendlyEditAllowed(), friendly);
    // Where friendly editing is not allowed this request has no effect, and the item stays in raw
    // mode.
    item.setRawEdit(false);
    QCOMPARE(item.rawEdit(), !friendly);
    // Raw editing lists all seven parameters.
    QCOMPARE(item.textFieldFacts()->count() == 7 && item.comboboxFacts()->count() == 2, !friendly);
    // Falling back to raw mode by itself is a matter of display, not a change to the plan.
    QVERIFY(!item.dirty());
}

void SimpleMissionItemTest::rebuildKeepsItemClean()
{
    // A VTOL is needed here because the last two rebuilds switch its flight mode.
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_VTOL_TAILSITTER_QUADROTOR);
    SimpleMissionItem item(&plan, false, false);
    item.setCoordinate(kFlatGround);
    item.setAltitudeFrame(MissionController::AltitudeFrameCalcAboveTerrain);
    item.altitude()->setRawValue(50.0);
    QVERIFY(waitForTerrain(item));
    // 400 m of ground plus 50 m. This value depends on the terrain height, so it would be lost if
    // a rebuild forgot that height.
    QCOMPARE(item.missionItem().param7(), 450.0);
    // The item is cleaned once the terrain has arrived, so that any later dirt comes from a
    // rebuild.
    item.setDirty(false);
    QSignalSpy moved(&item, &VisualMissionItem::coordinateChanged);

    // Run in this order on the same item: into raw editing, back to the friendly editor, then
    // fixed-wing and multirotor labels.
    const std::function<void()> rebuilds[] = {
        [&] { item.setRawEdit(true); },
        [&] { item.setRawEdit(false); },
        // The metadata differs between the VTOL's fixed-wing and multirotor flight.
        [&] { item.setPreviousVTOLMode(1); },
        [&] { item.setPreviousVTOLMode(2); },
    };
    for (const auto &rebuild : rebuilds) {
        rebuild();
        // Checked after each step and not just at the end, so a failure points to the rebuild that
        // caused it.
        QVERIFY(!item.dirty());
        // Re-labelling is no move: the terrain and the altitude computed from it stay.
        QCOMPARE(moved.count(), 0);
        QCOMPARE(item.missionItem().param7(), 450.0);
        // Had a rebuild counted as a move, the height would be unknown again and this would read
        // NotReadyForSaveTerrain.
        QCOMPARE(item.readyForSaveState(), VisualMissionItem::ReadyForSave);
    }
    // Guards against an empty success: the rebuilds must have left an editor with something in it.
    QVERIFY(item.textFieldFacts()->count() + item.textFieldFactsAdvanced()->count() + item.nanFacts()->count()
                + item.nanFactsAdvanced()->count() + item.comboboxFacts()->count()
                + item.comboboxFactsAdvanced()->count()
            > 0);
}

// A VTOL's waypoint offers the fields of the flight it is reached in, each time that changes.
void SimpleMissionItemTest::editorFollowsVtolMode()
{
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_VTOL_TAILSITTER_QUADROTOR);
    SimpleMissionItem item(&plan, false, false);
    item.setCoordinate(kFlatGround);
    // Collects names and not fact pointers, because a mode change rebuilds the lists and two
    // states can then be compared by content.
    const auto shown = [&item] {
        QStringList names;
        for (QmlObjectListModel *list : {item.textFieldFacts(), item.textFieldFactsAdvanced(), item.nanFacts(),
                                         item.nanFactsAdvanced(), item.comboboxFacts(), item.comboboxFactsAdvanced()}) {
            for (int row = 0; row < list->count(); ++row) {
                names.append(list->value<Fact *>(row)->name());
            }
        }
        return names;
    };
    // 2: multirotor flight, 1: fixed-wing flight.
    item.setPreviousVTOLMode(2);
    const QStringList hover = shown();
    item.setPreviousVTOLMode(1);
    const QStringList forward = shown();
    item.setPreviousVTOLMode(2);
    // Compares order as well as content: going to forward flight and back must restore the hover
    // editor exactly.
    QCOMPARE(shown(), hover);
    // Forward flight offers no hold time and no yaw: two fields fewer, the rest as in a hover.
    QCOMPARE(forward.count(), hover.count() - 2);
    // Together with the count above this means that forward flight only takes two fields away and
    // adds none of its own.
    for (const QString &name : forward) {
        QVERIFY2(hover.contains(name), qPrintable(name));
    }
}

// Items of one command label their editors' facts from one metadata object, not a copy each;
// another command's fields have their own.
void SimpleMissionItemTest::editorsShareCommandMetaData()
{
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    // Gives back an item loaded with the command and latitude, or null if loading failed. The
    // caller has to check for null before using it.
    const auto loaded = [&plan](int command, double latitude) {
        auto item = std::make_unique<SimpleMissionItem>(&plan, false, true);
        const QJsonObject json{{"type", "SimpleItem"}, {"command", command}, {"frame", 3}, {"autoContinue", true},
                               {"doJumpId", 1}, {"params", QJsonArray{3, 0, 25, 0, latitude, 8.5, 40}}};
        QString error;
        return item->load(json, 1, error) ? std::move(item) : nullptr;
    };
    const auto first = loaded(MAV_CMD_NAV_WAYPOINT, 47.1);
    // Same command but another latitude, so shared labels can be told from wrongly shared values.
    const auto second = loaded(MAV_CMD_NAV_WAYPOINT, 47.2);
    const auto loiter = loaded(MAV_CMD_NAV_LOITER_TIME, 47.3);
    QVERIFY(first && second && loiter);

    // Every fact the editor shows, in the editor's order.
    const auto editorFacts = [](SimpleMissionItem *item) {
        // The pointers are borrowed from the item's lists and are good only while the item lives
        // and its editor is not rebuilt.
        QList<Fact *> facts;
        for (QmlObjectListModel *list : {item->textFieldFacts(), item->textFieldFactsAdvanced(), item->nanFacts(),
                                         item->nanFactsAdvanced(), item->comboboxFacts(), item->comboboxFactsAdvanced()}) {
            for (int row = 0; row < list->count(); ++row) {
                facts.append(list->value<Fact *>(row));
            }
        }
        return facts;
    };
    const QList<Fact *> firstFacts = editorFacts(first.get());
    const QList<Fact *> secondFacts = editorFacts(second.get());
    QVERIFY(!firstFacts.isEmpty());
    QCOMPARE(secondFacts.count(), firstFacts.count());
    for (qsizetype row = 0; row < firstFacts.count(); ++row) {
        // Separate fact objects in each item, but one and the same metadata object behind each
        // pair: the comparison of metaData() is by address.
        QVERIFY(firstFacts.at(row) != secondFacts.at(row));
        QCOMPARE(firstFacts.at(row)->name(), secondFacts.at(row)->name());
        QCOMPARE(firstFacts.at(row)->metaData(), secondFacts.at(row)->metaData());
    }
    // Each keeps its own value.
    QCOMPARE(first->missionItem().param1(), 3.0);
    QCOMPARE(first->coordinate().latitude(), 47.1);
    QCOMPARE(second->coordinate().latitude(), 47.2);

    const QList<Fact *> loiterFacts = editorFacts(loiter.get());
    QVERIFY(!loiterFacts.isEmpty());
    for (const Fact *fact : loiterFacts) {
        QVERIFY(!firstFacts.contains(fact));
        // Measured against the metadata of the waypoint's first field, which a loiter command must
        // not borrow.
        QVERIFY(fact->metaData() != firstFacts.first()->metaData());
    }
}

void SimpleMissionItemTest::flightStatusFillsSections()
{
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    SimpleMissionItem item(&plan, false, false);
    // Stands for the speed and gimbal state in force when the vehicle gets to this item.
    MissionFlightStatusRecord status;
    status.vehicleSpeed = 7;
    status.gimbalYaw = 30;
    status.gimbalPitch = -20;
    item.setMissionFlightStatus(status);
    // Shown as in force, not set by the item: nothing to save.
    QCOMPARE(item.speedSection()->flightSpeed()->rawValue().toDouble(), 7.0);
    QCOMPARE(item.cameraSection()->gimbalYaw()->rawValue().toDouble(), 30.0);
    QCOMPARE(item.cameraSection()->gimbalPitch()->rawValue().toDouble(), -20.0);
    QCOMPARE(item.missionGimbalYaw(), 30.0);
    QVERIFY(!item.dirty());

    // What the item sets itself stays.
    item.cameraSection()->setSpecifyGimbal(true);
    item.cameraSection()->gimbalYaw()->setRawValue(-45.0);
    // 60 replaces the earlier 30 in the status. The section must go on showing -45, the angle set
    // by the item.
    status.gimbalYaw = 60;
    item.setMissionFlightStatus(status);
    QCOMPARE(item.cameraSection()->gimbalYaw()->rawValue().toDouble(), -45.0);
}

void SimpleMissionItemTest::newAltitude_data()
{
    QTest::addColumn<int>("command");
    // Whether a new altitude for the plan is taken over. Both landing commands keep their own, and
    // a speed change has no altitude to set.
    QTest::addColumn<bool>("follows");

    QTest::newRow("waypoint") << int(MAV_CMD_NAV_WAYPOINT) << true;
    QTest::newRow("land") << int(MAV_CMD_NAV_LAND) << false;
    QTest::newRow("VTOL land") << int(MAV_CMD_NAV_VTOL_LAND) << false;
    QTest::newRow("no altitude") << int(MAV_CMD_DO_CHANGE_SPEED) << false;
}

void SimpleMissionItemTest::newAltitude()
{
    QFETCH(int, command);
    QFETCH(bool, follows);
    // A VTOL type, since one of the rows uses the VTOL landing command.
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_VTOL_TAILSITTER_QUADROTOR);
    SimpleMissionItem item(&plan, false, false);
    item.setCommand(command);
    // Read after setCommand, because a command change can reset the altitude. A value taken
    // earlier would be wrong for the rows that must not change.
    const double before = item.altitude()->rawValue().toDouble();
    item.applyNewAltitude(80);
    QCOMPARE(item.altitude()->rawValue().toDouble(), follows ? 80.0 : before);
    // The raw parameter must agree with the fact in both cases, so a new altitude can't reach one
    // without the other.
    QCOMPARE(item.missionItem().param7(), follows ? 80.0 : before);
}

void SimpleMissionItemTest::loiterRadiusShown_data()
{
    QTest::addColumn<int>("vehicleType");
    QTest::addColumn<int>("command");
    // The radius is shown only where a fixed-wing vehicle meets a loiter command; either one alone
    // is not enough.
    QTest::addColumn<bool>("shown");

    QTest::newRow("multirotor loiter") << int(MAV_TYPE_QUADROTOR) << int(MAV_CMD_NAV_LOITER_UNLIM) << false;
    QTest::newRow("fixed-wing loiter") << int(MAV_TYPE_FIXED_WING) << int(MAV_CMD_NAV_LOITER_UNLIM) << true;
    QTest::newRow("fixed-wing waypoint") << int(MAV_TYPE_FIXED_WING) << int(MAV_CMD_NAV_WAYPOINT) << false;
    QTest::newRow("fixed-wing loiter to altitude") << int(MAV_TYPE_FIXED_WING) << int(MAV_CMD_NAV_LOITER_TO_ALT) << true;
}

void SimpleMissionItemTest::loiterRadiusShown()
{
    QFETCH(int, vehicleType);
    QFETCH(int, command);
    QFETCH(bool, shown);
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE(vehicleType));
    SimpleMissionItem item(&plan, false, false);
    item.setCoordinate(kFlatGround);
    item.setCommand(command);
    QCOMPARE(item.showLoiterRadius(), shown);
    // Depends on the command being a loiter, not on whether the radius is shown. Other commands
    // have no radius to set and report NaN.
    if (!item.isLoiterItem()) {
        QVERIFY(std::isnan(item.loiterRadius()));
        return;
    }
    // Loiter to altitude keeps its radius in param2, the other loiters in param3.
    item.setLoiterRadius(75);
    QCOMPARE(command == MAV_CMD_NAV_LOITER_TO_ALT ? item.missionItem().param2() : item.missionItem().param3(), 75.0);
    QCOMPARE(item.loiterRadius(), 75.0);
}

void SimpleMissionItemTest::commandChangePlacesAtMapCentre()
{
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    SimpleMissionItem item(&plan, false, false);
    // This command has no place of its own, so the item ends up without coordinates.
    item.setCommand(MAV_CMD_DO_CHANGE_SPEED);
    QCOMPARE(item.missionItem().param5(), 0.0);
    // The hint has to be given before the command change that uses it.
    item.setMapCenterHintForCommandChange(QGeoCoordinate(47.4, 8.5));
    // The item goes from a command without a place to one that needs it, and so takes the hint:
    // 47.4, 8.5.
    item.setCommand(MAV_CMD_NAV_WAYPOINT);
    QCOMPARE(item.coordinate(), QGeoCoordinate(47.4, 8.5));

    // A command with a coordinate keeps its place on the next change.
    item.setMapCenterHintForCommandChange(QGeoCoordinate(10, 10));
    item.setCommand(MAV_CMD_NAV_LOITER_UNLIM);
    // The hint of 10, 10 is ignored, as the waypoint was already placed and a loiter takes over
    // its position.
    QCOMPARE(item.coordinate(), QGeoCoordinate(47.4, 8.5));

    // A mount-control item has no camera section: its gimbal yaw is its own param3 in angle mode.
    item.setCommand(MAV_CMD_DO_MOUNT_CONTROL);
    item.missionItem().setParam3(25);
    // In this command param7 holds the mount mode and not an altitude.
    item.missionItem().setParam7(MAV_MOUNT_MODE_MAVLINK_TARGETING);
    QVERIFY(!item.cameraSection()->available());
    QCOMPARE(item.specifiedGimbalYaw(), 25.0);
}

OBK_REGISTER_TEST(SimpleMissionItemTest);
#include "SimpleMissionItemTest.moc"
