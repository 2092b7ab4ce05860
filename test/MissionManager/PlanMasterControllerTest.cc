/*
 * Runs plan transfers between a plan master controller and a scripted vehicle, then compares the
 * plan's flags, items and signals with what the vehicle received and stored. A typical test starts
 * the fixture with the peer's scripted answers, sets the vehicle's capabilities, builds a plan on
 * that vehicle, starts a transfer and pumps the fixture with runUntil until a signal or flag marks
 * the end. Capabilities must be set before the transfer, since they decide whether the fence and
 * rally steps take part. The active vehicle, the application settings and one temporary directory
 * outlive a single test, so tests reset or set what they depend on.
 */
#include "PlanTransferPeer.h"
#include "common/AppMessageRecorder.h"
#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include "Comms/LinkConfiguration.h"
#include "Comms/LinkInterface.h"

#include "FirmwarePlugin/FirmwarePlugin.h"
#include "MissionManager/CameraSection.h"
#include "MissionManager/GeoFenceController.h"
#include "MissionManager/MissionController.h"
#include "MissionManager/MissionManager.h"
#include "MissionManager/MissionSettingsItem.h"
#include "MissionManager/PlanMasterController.h"
#include "MissionManager/GeoFenceController.h"
#include "MissionManager/GeoFenceManager.h"
#include "MissionManager/RallyPointController.h"
#include "MissionManager/RallyPointManager.h"
#include "MissionManager/SimpleMissionItem.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/VehicleLinkManager.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <algorithm>
#include <limits>
#include <memory>

namespace {
// Added to the vehicle's capabilities so that a transfer goes on to the fence and the rally
// points. Without these two bits a load asks for the mission alone, as the first row of loadChain
// shows.
constexpr quint64 kFenceAndRally = MAV_PROTOCOL_CAPABILITY_MISSION_FENCE | MAV_PROTOCOL_CAPABILITY_MISSION_RALLY;

// One item in the plan file's JSON form. The seven entries of "params" are param1 to param7, so
// latitude, longitude and altitude land in 5, 6 and 7. Frame 3 is MAVLink's height relative to
// home.
QJsonObject simpleItem(int command, int doJumpId, double param1, double latitude, double longitude, double altitude)
{
    // The default QJsonValue is written as null in param4's place; JSON has no NaN to say "not
    // set".
    return {{"type", "SimpleItem"}, {"command", command}, {"frame", 3}, {"autoContinue", true}, {"doJumpId", doJumpId},
            {"params", QJsonArray{param1, 0, 0, QJsonValue(), latitude, longitude, altitude}}};
}

// A complete plan file holding `items`, a fence polygon and two rally points.
QByteArray planFile(const QJsonArray &items)
{
    // Firmware 12 and vehicle type 2 are MAVLink's PX4 and quadrotor, the kind most tests here
    // build their plan for. Home stands apart from the items, so a loaded plan shows one visual
    // item more than `items` holds.
    const QJsonObject mission{{"version", 2}, {"firmwareType", 12}, {"vehicleType", 2}, {"globalPlanAltitudeMode", 1},
                              {"plannedHomePosition", QJsonArray{47.0, 8.0, 400}}, {"items", items}};
    // A polygon of three corners and no circles. On the wire a polygon becomes one item per
    // corner, which is why the upload test expects three fence items from this single polygon.
    const QJsonObject fence{
        {"version", 2},
        {"polygons", QJsonArray{QJsonObject{{"version", 1}, {"inclusion", true},
                                            {"polygon", QJsonArray{QJsonArray{47.0, 8.0}, QJsonArray{47.0, 8.01},
                                                                   QJsonArray{46.99, 8.01}}}}}},
        {"circles", QJsonArray{}}};
    // Each point becomes one rally item, so two are expected on the vehicle.
    const QJsonObject rally{{"version", 2}, {"points", QJsonArray{QJsonArray{47.2, 8.2, 30}, QJsonArray{47.3, 8.3, 40}}}};
    return QJsonDocument(QJsonObject{{"fileType", "Plan"}, {"version", 1}, {"groundStation", "Orbisk"},
                                     {"mission", mission}, {"geoFence", fence}, {"rallyPoints", rally}})
        .toJson();
}

// Takeoff, A, a jump back to A, B.
QJsonArray jumpMission()
{
    // The jump's param1 names its target by doJumpId, here 2 for waypoint A, and not by array
    // position. sendChainAndDirtyForUpload checks how this number changes on the way to the
    // vehicle.
    return {simpleItem(22, 1, 0, 0, 0, 20), simpleItem(16, 2, 0, 47.1, 8.1, 30), simpleItem(177, 3, 2, 0, 0, 0),
            simpleItem(16, 4, 0, 47.2, 8.2, 30)};
}
} // namespace

// The plan master against the scripted vehicle's mission server: the send and load chains
// mission, fence, rally with the plan's dirty flags, the vehicle's plan upload, items from the
// vehicle and a resumed mission.
class PlanMasterControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls this after every test function and data row, also when a check failed and the
    // function returned early.
    void cleanup();
    void planFileUploadsFenceAndRallyAfterMission();
    void sendChainAndDirtyForUpload_data();
    void sendChainAndDirtyForUpload();
    void loadChain_data();
    void loadChain();
    void rallyLoadOfAnotherLeavesPlanDirty();
    void vehiclesPlanReadAtConnectIsNoEdit_data();
    void vehiclesPlanReadAtConnectIsNoEdit();
    void downloadedVideoScansIntoCameraSection();
    void resumeMissionSkipsFlownItems();
    void sendToVehiclePreCheck();
    void transfersRefused();
    void removeAllFromVehicle();
    void vehicleLeaves_data();
    void vehicleLeaves();
    void planFileName_data();
    void planFileName();
    void readyForSaveState();
    void removeAllAndFileNames_data();
    void removeAllAndFileNames();
    void connectedVehicleKindOverSettings();
    void plansOwnKindOverSettings();
    void sendToVehicleFinished_data();
    void sendToVehicleFinished();
    void emptyPlanStartsAtVehiclesHome_data();
    void emptyPlanStartsAtVehiclesHome();
    void vehiclesPlanReadForItsFirmware();

private:
    // A Plan view controller whose manager vehicle is the fixture's, made active as the program does.
    std::unique_ptr<PlanMasterController> planViewOn(PeerVehicleFixture &fixture, int vehicleType = MAV_TYPE_QUADROTOR,
                                                     MAV_AUTOPILOT autopilot = MAV_AUTOPILOT_PX4);
    QString writePlan(const QByteArray &text);

    // Created in initTestCase and shared by the tests for their plan files; destroying the object
    // removes the directory with all it holds.
    std::unique_ptr<QTemporaryDir> _dir;
};

// Runs once before the first test, so the settings and the directory exist before a test builds a
// controller or writes a plan.
void PlanMasterControllerTest::initTestCase()
{
    SettingsManager::instance()->init();
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
}

// The active vehicle belongs to a process-wide manager. Clearing it here lets tests that need an
// offline plan, such as readyForSaveState, build one without first undoing what the test before
// them did.
void PlanMasterControllerTest::cleanup()
{
    MultiVehicleManager::instance()->setActiveVehicle(nullptr);
}

// Writes `text` to a new file in the shared directory and returns its path, or an empty string if
// the file can't be opened or is written short.
QString PlanMasterControllerTest::writePlan(const QByteArray &text)
{
    // Static, so the numbering runs on across tests and rows: plan1.plan, plan2.plan and so on. No
    // call overwrites a file that an earlier one wrote.
    static int count = 0;
    const QString path = _dir->filePath(QStringLiteral("plan%1.plan").arg(++count));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        return {};
    }
    // The QFile is closed, and with that flushed, when it goes out of scope here, so the caller
    // can load the complete file at once.
    return path;
}

// The autopilot and type given describe the plan, not the fixture's vehicle. A caller can pass a
// kind that differs from the vehicle's, as sendToVehiclePreCheck does to get a mismatch.
std::unique_ptr<PlanMasterController> PlanMasterControllerTest::planViewOn(PeerVehicleFixture &fixture, int vehicleType,
                                                                         MAV_AUTOPILOT autopilot)
{
    MultiVehicleManager::instance()->setActiveVehicle(fixture.vehicle());
    // A change of active vehicle takes some time to complete. Letting it settle first means the
    // controller finds the vehicle already active when it starts.
    fixture.advance(1000);
    auto plan = std::make_unique<PlanMasterController>(autopilot, vehicleType);
    // Set before start(), as for the other Plan view controllers in these tests. A controller in
    // Fly view mode refuses loadFromVehicle, as transfersRefused shows.
    plan->setFlyView(false);
    plan->start();
    return plan;
}

// The upload is started on the vehicle itself and the test builds no plan controller. The peer's
// "missionStored" events are the evidence that all three parts arrived, and in which order.
void PlanMasterControllerTest::planFileUploadsFenceAndRallyAfterMission()
{
    PeerVehicleFixture fixture;
    QVERIFY(PlanTransferPeer::start(fixture, MAV_AUTOPILOT_PX4));
    // Comes before sendPlan, because the fence and rally steps depend on what the vehicle says it
    // can hold.
    fixture.vehicle()->_setCapabilities(MAV_PROTOCOL_CAPABILITY_MISSION_INT | kFenceAndRally);
    const QString path = writePlan(planFile({simpleItem(16, 1, 0, 47.1, 8.1, 20)}));
    QVERIFY(!path.isEmpty());

    fixture.vehicle()->sendPlan(path);

    QList<int> order;
    (void) connect(&fixture.peer(), &ScriptedVehicle::eventReceived, this, [&order](const QJsonObject &event) {
        // The peer reports other events through the same signal, so they are filtered by name. The
        // type recorded is MAVLink's mission type: 0 mission, 1 fence, 2 rally points.
        if (event.value("event").toString() == QStringLiteral("missionStored")) {
            order.append(event.value("type").toInt());
        }
    });
    // Waiting for three stored parts, not for the first, lets the whole chain run. The order is
    // compared afterwards, so a wrong order fails there and not as a timeout.
    QVERIFY(PlanTransferPeer::runUntil(fixture, [&] { return order.count() == 3; }, 30000));
    QCOMPARE(order, (QList<int>{0, 1, 2}));
    // Three items for the one polygon, one per corner.
    QCOMPARE(fixture.peer().events(QStringLiteral("missionStored"), {{"type", 1}}).first().value("items").toArray().count(), 3);
    QCOMPARE(fixture.peer().events(QStringLiteral("missionStored"), {{"type", 2}}).first().value("items").toArray().count(), 2);
}

// Each row scripts which upload the peer refuses. `dirtyAfter` serves twice: as the expected
// upload flag and, where the mission went through, as the expected error result of the fence step.
void PlanMasterControllerTest::sendChainAndDirtyForUpload_data()
{
    QTest::addColumn<QJsonArray>("reject");
    QTest::addColumn<bool>("dirtyAfter");

    // With no reject entries the peer accepts all three parts, and the plan then matches the
    // vehicle.
    QTest::newRow("all steps accepted") << QJsonArray() << false;
    // Departs from clearing the flag after any chain: a refused step leaves the vehicle without this plan.
    QTest::newRow("fence refused") << QJsonArray{QJsonObject{{"type", 1}, {"seq", -1}, {"result", 1}}} << true;
    // Type 0 is the mission, the first step. The fence and the rally points may still arrive, but
    // the plan as a whole is not on the vehicle.
    QTest::newRow("mission refused") << QJsonArray{QJsonObject{{"type", 0}, {"seq", -1}, {"result", 1}}} << true;
}

// Loads a plan, edits and saves it, uploads it and edits it again. This separates three states
// that are easily confused: unsaved, not uploaded, and the mission controller's own dirty flag,
// which later edits depend on.
void PlanMasterControllerTest::sendChainAndDirtyForUpload()
{
    QFETCH(QJsonArray, reject);
    QFETCH(bool, dirtyAfter);

    PeerVehicleFixture fixture;
    QVERIFY(PlanTransferPeer::start(fixture, MAV_AUTOPILOT_PX4, {{"reject", reject}}));
    fixture.vehicle()->_setCapabilities(MAV_PROTOCOL_CAPABILITY_MISSION_INT | kFenceAndRally);
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    // The controller is handed the vehicle directly, so this test doesn't go through planViewOn
    // and the active vehicle.
    plan.startStaticActiveVehicle(fixture.vehicle());
    plan.loadFromFile(writePlan(planFile(jumpMission())));
    // The settings item that holds home, plus the four items of jumpMission.
    QCOMPARE(plan.missionController()->visualItems()->count(), 5);
    QVERIFY(plan.dirtyForUpload());
    // An edit, then a save: the plan is saved, its mission still marked changed since the last send.
    const auto editWaypoint = [&plan](double altitude) {
        // Index 2 is waypoint A, after the settings item at 0 and the takeoff at 1. The heights
        // passed below differ from the one in place, 30 from the file, then 35, then 45, so each
        // call is a real change.
        plan.missionController()->visualItems()->value<SimpleMissionItem *>(2)->altitude()->setRawValue(altitude);
    };
    editWaypoint(35);
    QVERIFY(plan.dirtyForSave());
    QVERIFY(plan.saveToFile(_dir->filePath(QStringLiteral("edited.plan"))));
    // The save clears the save flag alone. The upload is still due, which is the state the send
    // has to start from.
    QVERIFY(!plan.dirtyForSave());

    // The spies are set up before the send so that no completion is missed. The first argument of
    // sendComplete is true when that part failed.
    QSignalSpy missionSent(static_cast<PlanManager *>(fixture.vehicle()->missionManager()), &PlanManager::sendComplete);
    QSignalSpy rallySent(static_cast<PlanManager *>(fixture.vehicle()->rallyPointManager()), &PlanManager::sendComplete);
    QSignalSpy fenceSent(static_cast<PlanManager *>(fixture.vehicle()->geoFenceManager()), &PlanManager::sendComplete);
    plan.sendToVehicle();
    // The rally step ends the chain in all rows: a refused mission or fence doesn't keep the later
    // parts from being sent, so its completion is a valid end mark here.
    QVERIFY(PlanTransferPeer::runUntil(fixture, [&] { return rallySent.count() == 1; }, 30000));

    // PX4 keeps home out of the mission: four items, the jump's target one lower.
    const QList<QJsonObject> counts = PlanTransferPeer::received(fixture, QStringLiteral("MISSION_COUNT"));
    // The mission's count goes out first. Five visual items less the settings item make four.
    QCOMPARE(counts.first().value("count").toInt(), 4);
    const bool missionRefused = missionSent.first().first().toBool();
    // A refused mission has no stored items worth comparing, so the item and fence checks apply to
    // the rows where it was accepted.
    if (!missionRefused) {
        const QJsonArray stored =
            fixture.peer().events(QStringLiteral("missionStored"), {{"type", 0}}).first().value("items").toArray();
        QCOMPARE(stored.at(2).toObject().value("command").toInt(), 177);
        // Sent items are numbered from 0: the takeoff is 0 and A is 1. The jump to doJumpId 2 in
        // the file therefore arrives as a jump to 1.
        QCOMPARE(stored.at(2).toObject().value("param1").toDouble(), 1.0);
        QCOMPARE(fenceSent.first().first().toBool(), dirtyAfter);
    }
    // One failed part is enough to keep the upload flag set, even if the last part went through.
    QCOMPARE(plan.dirtyForUpload(), dirtyAfter);
    // The mission is clean from its send on, refused or not: the next edit marks the plan unsaved.
    QVERIFY(!plan.missionController()->dirty());
    editWaypoint(45);
    // If the mission had stayed dirty after the send, this edit would change no flag in the
    // mission controller, and the plan would not learn that it has unsaved changes.
    QVERIFY(plan.dirtyForSave());
}

// `requested` lists the mission types the vehicle must be asked for, in order. With no fence or
// rally capability the only request is for type 0.
void PlanMasterControllerTest::loadChain_data()
{
    QTest::addColumn<quint64>("capabilities");
    QTest::addColumn<QList<int>>("requested");

    QTest::newRow("mission only") << quint64(0) << QList<int>{0};
    QTest::newRow("mission, fence, rally") << kFenceAndRally << QList<int>{0, 1, 2};
}

// Fills the plan with local items of all three kinds and then downloads. The download must replace
// them all, including the kinds the vehicle wasn't asked for.
void PlanMasterControllerTest::loadChain()
{
    QFETCH(quint64, capabilities);
    QFETCH(QList<int>, requested);

    PeerVehicleFixture fixture;
    // MAVLink sends coordinates as degrees times 1e7, so x 471000000 is latitude 47.1 and y
    // 85000000 is longitude 8.5.
    const QJsonObject plans{{"0", QJsonArray{QJsonObject{{"command", 16}, {"frame", 3}, {"x", 471000000}, {"y", 85000000}, {"z", 30}}}}};
    QVERIFY(PlanTransferPeer::start(fixture, MAV_AUTOPILOT_PX4, {{"plans", plans}}));
    fixture.vehicle()->_setCapabilities(MAV_PROTOCOL_CAPABILITY_MISSION_INT | capabilities);
    auto plan = planViewOn(fixture);
    QCOMPARE(plan->managerVehicle(), fixture.vehicle());
    plan->missionController()->insertSimpleMissionItem(QGeoCoordinate(46.0, 7.0), -1);
    // The circle is given by the corners of its bounding area: north-west first, then south-east.
    plan->geoFenceController()->addInclusionCircle(QGeoCoordinate(46.01, 6.99), QGeoCoordinate(45.99, 7.01));
    plan->rallyPointController()->addPoint(QGeoCoordinate(46.0, 7.01));
    QVERIFY(plan->dirtyForSave());

    QSignalSpy newItems(plan->missionController(), &MissionController::newItemsFromVehicle);
    plan->loadFromVehicle();
    // Both conditions are needed. The local edits have set the upload flag, so its clearing shows
    // that the load has run to its end and not merely that no transfer is under way yet.
    QVERIFY(PlanTransferPeer::runUntil(fixture, [&] { return !plan->dirtyForUpload() && !plan->syncInProgress(); }, 30000));
    QCOMPARE(newItems.count(), 1);
    QList<int> types;
    // The requests the peer received, in order of arrival, show which steps the chain took and
    // which it skipped.
    for (const QJsonObject &fields : PlanTransferPeer::received(fixture, QStringLiteral("MISSION_REQUEST_LIST"))) {
        types.append(fields.value("mission_type").toInt());
    }
    QCOMPARE(types, requested);
    // The settings item and the downloaded waypoint. A count of three would mean the local
    // waypoint at 46.0, 7.0 had survived.
    QCOMPARE(plan->missionController()->visualItems()->count(), 2);
    // The vehicle holds no fence and no rally points, or cannot hold them: the local ones go either way.
    QCOMPARE(plan->geoFenceController()->circles()->count(), 0);
    QCOMPARE(plan->rallyPointController()->points()->count(), 0);
    // After a download the plan equals the vehicle's, so there is nothing left that the operator
    // could lose.
    QVERIFY(!plan->dirtyForSave());
}

// Departs from clearing both flags on every rally download: a load begun elsewhere (the Fly view,
// the vehicle's connect) would mark the operator's unsaved plan saved, and its loss go unasked.
void PlanMasterControllerTest::rallyLoadOfAnotherLeavesPlanDirty()
{
    // A plan with an unsaved waypoint sees a rally download that it didn't ask for. Rally is the
    // last step of the plan's own load chain, where both flags are cleared, so the controller must
    // tell its own load from another's.
    PeerVehicleFixture fixture;
    QVERIFY(PlanTransferPeer::start(fixture, MAV_AUTOPILOT_PX4));
    fixture.vehicle()->_setCapabilities(MAV_PROTOCOL_CAPABILITY_MISSION_INT | kFenceAndRally);
    auto plan = planViewOn(fixture);
    plan->missionController()->insertSimpleMissionItem(QGeoCoordinate(46.0, 7.0), -1);
    QVERIFY(plan->dirtyForUpload());

    QSignalSpy loaded(fixture.vehicle()->rallyPointManager(), &RallyPointManager::loadComplete);
    // Called on the vehicle's manager and not through the plan, which is how a load begun
    // elsewhere looks to the controller.
    fixture.vehicle()->rallyPointManager()->loadFromVehicle();
    QVERIFY(PlanTransferPeer::runUntil(fixture, [&] { return loaded.count() == 1; }, 30000));
    // The downloaded rally points say nothing about the waypoint added above: it is still neither
    // in a file nor on the vehicle.
    QVERIFY(plan->dirtyForSave());
    QVERIFY(plan->dirtyForUpload());
}

// Without `fenceAndRally` the vehicle still claims to support both, but holds empty lists, so the
// empty case passes through the same load steps.
void PlanMasterControllerTest::vehiclesPlanReadAtConnectIsNoEdit_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<bool>("fenceAndRally");

    QTest::newRow("PX4") << int(MAV_AUTOPILOT_PX4) << true;
    // Its mission holds home as item 0, which the Plan view moves into its settings item.
    QTest::newRow("ArduPilot") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << true;
    // An empty fence still sets the fence's (absent) return point.
    QTest::newRow("ArduPilot, mission only") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << false;
}

// The vehicle's own plan request at connect (mission, fence, rally) fills the Plan view's
// controllers with what the vehicle holds: nothing to save or upload, so the main window's close
// asks no "Unsaved Mission" question.
void PlanMasterControllerTest::vehiclesPlanReadAtConnectIsNoEdit()
{
    QFETCH(int, autopilot);
    QFETCH(bool, fenceAndRally);

    // Builds an item at a height relative to home (frame 3), with x and y in degrees times 1e7.
    const auto at = [](int command, int x, int y, double z) {
        return QJsonObject{{"command", command}, {"frame", 3}, {"x", x}, {"y", y}, {"z", z}};
    };
    // The first item is home in ArduPilot's form: frame 0 counts height from sea level, so its 480
    // is an absolute altitude while the 30 and 40 after it are relative to home.
    const QJsonArray mission{QJsonObject{{"command", 16}, {"frame", 0}, {"x", 470000000}, {"y", 80000000}, {"z", 480}},
                             at(22, 470000000, 80000000, 30), at(16, 470100000, 80100000, 40), at(16, 470200000, 80000000, 40)};
    // Command 5001 is a corner of an inclusion polygon. Each corner carries the polygon's corner
    // count in param1, here 3, so these three items form one polygon.
    const QJsonArray fence{QJsonObject{{"command", 5001}, {"frame", 0}, {"param1", 3}, {"x", 470000000}, {"y", 80000000}},
                           QJsonObject{{"command", 5001}, {"frame", 0}, {"param1", 3}, {"x", 470300000}, {"y", 80000000}},
                           QJsonObject{{"command", 5001}, {"frame", 0}, {"param1", 3}, {"x", 470300000}, {"y", 80300000}}};
    const QJsonArray rally{QJsonObject{{"command", 5100}, {"frame", 3}, {"x", 470050000}, {"y", 80050000}, {"z", 30}}};
    QJsonArray stored = mission;
    if (autopilot == MAV_AUTOPILOT_PX4) {
        // PX4 stores no home in its mission. Both autopilots end at four visual items: PX4 with
        // the settings item and three others, ArduPilot with home taken into the settings item and
        // the same three.
        stored.removeFirst();
    }
    PeerVehicleFixture fixture;
    QVERIFY(PlanTransferPeer::start(fixture, MAV_AUTOPILOT(autopilot),
                                    {{"plans", QJsonObject{{"0", stored}, {"1", fenceAndRally ? fence : QJsonArray()},
                                                           {"2", fenceAndRally ? rally : QJsonArray()}}}}));
    fixture.vehicle()->_setCapabilities(MAV_PROTOCOL_CAPABILITY_MISSION_INT | kFenceAndRally);
    auto plan = planViewOn(fixture, MAV_TYPE_QUADROTOR, MAV_AUTOPILOT(autopilot));
    // A baseline: with the flag already set by the connect itself, the checks after the loads
    // would prove nothing.
    QVERIFY(!plan->dirtyForSave());

    // As the connect sequence does: each part in turn, asked by the vehicle, not by the plan.
    QSignalSpy missionLoaded(fixture.vehicle()->missionManager(), &MissionManager::newMissionItemsAvailable);
    // The next part is requested only after the previous one has arrived and the plan is idle, so
    // the three loads don't overlap.
    fixture.vehicle()->missionManager()->loadFromVehicle();
    QVERIFY(PlanTransferPeer::runUntil(fixture, [&] { return missionLoaded.count() == 1 && !plan->syncInProgress(); }, 30000));
    QSignalSpy fenceLoaded(fixture.vehicle()->geoFenceManager(), &GeoFenceManager::loadComplete);
    fixture.vehicle()->geoFenceManager()->loadFromVehicle();
    QVERIFY(PlanTransferPeer::runUntil(fixture, [&] { return fenceLoaded.count() == 1 && !plan->syncInProgress(); }, 30000));
    QSignalSpy rallyLoaded(fixture.vehicle()->rallyPointManager(), &RallyPointManager::loadComplete);
    fixture.vehicle()->rallyPointManager()->loadFromVehicle();
    QVERIFY(PlanTransferPeer::runUntil(fixture, [&] { return rallyLoaded.count() == 1 && !plan->syncInProgress(); }, 30000));
    // Leaves time for delayed work after the last load. A flag set late would otherwise escape the
    // checks below.
    fixture.advance(1000);

    QCOMPARE(plan->missionController()->visualItems()->count(), 4);
    if (autopilot == MAV_AUTOPILOT_ARDUPILOTMEGA) {
        // Its home altitude is the plan's, shown in the home's field.
        auto *home = qobject_cast<MissionSettingsItem *>(plan->missionController()->visualItems()->get(0));
        // Stops the test on a null pointer, so the two lines below can use `home` without a check
        // of their own.
        QVERIFY(home);
        QCOMPARE(home->coordinate().altitude(), 480.0);
        // The same altitude is held in the coordinate and in the field the operator sees; both
        // have to follow the item read from the vehicle.
        QCOMPARE(home->plannedHomePositionAltitude()->rawValue().toDouble(), 480.0);
    }
    // The three corners come back as one polygon, and the empty list as none.
    QCOMPARE(plan->geoFenceController()->polygons()->count(), fenceAndRally ? 1 : 0);
    QCOMPARE(plan->rallyPointController()->points()->count(), fenceAndRally ? 1 : 0);
    QVERIFY(!plan->dirtyForSave());
    QVERIFY(!plan->dirtyForUpload());

    // An edit of the operator's own still counts.
    plan->missionController()->insertSimpleMissionItem(QGeoCoordinate(47.03, 8.0), -1);
    // Shows that the clean flags above don't come from change tracking being switched off by the
    // loads.
    QVERIFY(plan->dirtyForSave());
}

// A video command that follows a waypoint should not appear as an item of its own. It is taken
// into the waypoint's camera section, which then shows the action.
void PlanMasterControllerTest::downloadedVideoScansIntoCameraSection()
{
    PeerVehicleFixture fixture;
    // Command 2500 is MAVLink's start of video capture. Frame 2 marks an item without a position.
    const QJsonObject plans{{"0", QJsonArray{QJsonObject{{"command", 16}, {"frame", 3}, {"x", 471000000}, {"y", 85000000}, {"z", 30}},
                                             QJsonObject{{"command", 2500}, {"frame", 2}, {"param2", 0.2}}}}};
    QVERIFY(PlanTransferPeer::start(fixture, MAV_AUTOPILOT_PX4, {{"plans", plans}}));
    auto plan = planViewOn(fixture);
    QSignalSpy newItems(plan->missionController(), &MissionController::newItemsFromVehicle);
    plan->loadFromVehicle();
    QVERIFY(PlanTransferPeer::runUntil(fixture, [&] { return newItems.count() == 1; }, 30000));

    QmlObjectListModel *items = plan->missionController()->visualItems();
    // The settings item and the waypoint. Had the video command stayed separate, there would be
    // three.
    QCOMPARE(items->count(), 2);
    auto *waypoint = items->value<SimpleMissionItem *>(1);
    QCOMPARE(waypoint->cameraSection()->cameraAction()->rawValue().toInt(), int(CameraSection::TakeVideo));
}

// Resuming rewrites the vehicle's mission: waypoints already flown are dropped, but commands that
// set a lasting state, such as a region of interest, are kept. The result is read from the peer's
// store, so this covers the new mission's upload too.
void PlanMasterControllerTest::resumeMissionSkipsFlownItems()
{
    PeerVehicleFixture fixture;
    // Coordinates are in degrees times 1e7 and the height is fixed at 30. For command 201, a
    // region of interest, param1 3 means that the item's own position is the target.
    const auto at = [](int command, double param1, int x, int y) {
        return QJsonObject{{"command", command}, {"frame", 3}, {"param1", param1}, {"x", x}, {"y", y}, {"z", 30}};
    };
    // Takeoff, waypoint 1, ROI A, waypoint 2, ROI B, waypoint 3.
    const QJsonArray mission{at(22, 0, 470000000, 80000000), at(16, 0, 470100000, 80000000),
                             at(201, 3, 470200000, 80100000), at(16, 0, 470300000, 80000000),
                             at(201, 3, 470400000, 80100000), at(16, 0, 470500000, 80000000)};
    QVERIFY(PlanTransferPeer::start(fixture, MAV_AUTOPILOT_PX4, {{"plans", QJsonObject{{"0", mission}}}}));
    MissionManager *missions = fixture.vehicle()->missionManager();
    QSignalSpy read(missions, &MissionManager::newMissionItemsAvailable);
    missions->loadFromVehicle();
    QVERIFY(PlanTransferPeer::runUntil(fixture, [&] { return read.count() == 1; }, 30000));
    // Confirms that the manager holds the whole mission before a resume is asked for.
    QCOMPARE(missions->missionItems().count(), 6);

    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    plan.startStaticActiveVehicle(fixture.vehicle());
    QSignalSpy ready(plan.missionController(), &MissionController::resumeMissionReady);
    // Plan-view number 5 is ROI B, which nothing flies through: the resume starts at waypoint 2.
    plan.missionController()->resumeMission(5);
    // The signal is awaited before the store is read, since the shortened mission has to be
    // uploaded first.
    QVERIFY(PlanTransferPeer::runUntil(fixture, [&] { return ready.count() == 1; }, 30000));

    const QJsonArray stored = PlanTransferPeer::stored(fixture, 0);
    QList<int> commands;
    for (const QJsonValue &item : stored) {
        commands.append(item.toObject().value("command").toInt());
    }
    // Of the six items only waypoint 1 is gone. Takeoff (22) stays, ROI A (201) stays because it
    // was in force when waypoint 2 was flown to, and then waypoint 2, ROI B and waypoint 3 follow
    // in their old order.
    QCOMPARE(commands, (QList<int>{22, 201, 16, 201, 16}));
    QList<int> current;
    for (const QJsonObject &fields : PlanTransferPeer::received(fixture, QStringLiteral("MISSION_ITEM_INT"))) {
        // The peer's log holds the item messages of the upload; the one flagged current tells the
        // vehicle where to start.
        if (fields.value("current").toInt() == 1) {
            current.append(fields.value("seq").toInt());
        }
    }
    QVERIFY(!current.isEmpty());
    // The vehicle begins at the first item of the shortened mission, the takeoff, and not at an
    // index counted in the old one.
    QCOMPARE(current.first(), 0);
}

// Goes through the states that should stop or question an upload: no vehicle, a plan made for
// another kind of vehicle, and a mission being flown.
void PlanMasterControllerTest::sendToVehiclePreCheck()
{
    // No vehicle is active at this point, so the kind given here plays no part in the result.
    PlanMasterController offline(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_FIXED_WING);
    offline.setFlyView(false);
    offline.start();
    QCOMPARE(offline.missionController()->sendToVehiclePreCheck(), MissionController::SendToVehiclePreCheckStateNoActiveVehicle);

    PeerVehicleFixture fixture;
    QVERIFY(PlanTransferPeer::start(fixture, MAV_AUTOPILOT_PX4));
    // The fixture's vehicle is a quadrotor, so the firmware matches and the vehicle type alone
    // causes the mismatch.
    auto fixedWing = planViewOn(fixture, MAV_TYPE_FIXED_WING);
    QCOMPARE(fixedWing->missionController()->sendToVehiclePreCheck(),
             MissionController::SendToVehiclePreCheckStateFirwmareVehicleMismatch);

    Vehicle *vehicle = fixture.vehicle();
    // A mission counts as active when the vehicle is armed and in its firmware's mission mode, so
    // both are set.
    vehicle->_setArmed(true);
    vehicle->_setCurrentFlightMode(vehicle->firmwarePlugin()->missionFlightMode());
    // The plan is still for a fixed wing. The active mission is reported ahead of the mismatch, so
    // this also fixes the order of the checks.
    QCOMPARE(fixedWing->missionController()->sendToVehiclePreCheck(),
             MissionController::SendToVehiclePreCheckStateActiveMission);
}

// Covers two refusals: any transfer over a high latency link, and a download asked of a Fly view
// controller. Neither may leave the plan marked as syncing, nor send anything to the vehicle.
void PlanMasterControllerTest::transfersRefused()
{
    PeerVehicleFixture fixture;
    QVERIFY(PlanTransferPeer::start(fixture, MAV_AUTOPILOT_PX4));
    auto plan = planViewOn(fixture);
    plan->missionController()->insertSimpleMissionItem(QGeoCoordinate(46.0, 7.0), -1);
    LinkConfiguration *configuration = fixture.vehicle()->vehicleLinkManager()->primaryLink()->linkConfiguration().get();
    // Changes the configuration of the link already in use, so the controller must look at it at
    // the time of each transfer.
    configuration->setHighLatency(true);

    AppMessageRecorder messages;
    plan->loadFromVehicle();
    plan->sendToVehicle();
    // One message per refused call, in the order of the calls.
    QCOMPARE(messages.texts(), (QStringList{QStringLiteral("Download not supported on high latency links."),
                                            QStringLiteral("Upload not supported on high latency links.")}));
    QVERIFY(!plan->syncInProgress());
    // Restored before the next part, so that the refusal there can only come from the Fly view.
    configuration->setHighLatency(false);

    // The download chain is the Plan view's own.
    plan->setFlyView(true);
    const LogLineRecorder log(QStringLiteral("PlanManager.PlanMasterController"));
    plan->loadFromVehicle();
    QVERIFY(log.contains(QStringLiteral("PlanMasterController::loadFromVehicle called from Fly view")));
    QVERIFY(!plan->syncInProgress());
    // Gives a request sent in error time to reach the peer before its log is found empty. Both
    // empty lists cover the high latency calls above as well.
    fixture.advance(1000);
    QVERIFY(PlanTransferPeer::received(fixture, QStringLiteral("MISSION_REQUEST_LIST")).isEmpty());
    QVERIFY(PlanTransferPeer::received(fixture, QStringLiteral("MISSION_COUNT")).isEmpty());
}

// Clearing the vehicle has to empty the parts it supports and forget the plan's file names, while
// a part the vehicle can't hold is left alone in the plan.
void PlanMasterControllerTest::removeAllFromVehicle()
{
    // Offline: nothing but the manual-creation choice goes.
    PlanMasterController offline(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    offline.setFlyView(false);
    offline.start();
    offline.setUserSelectedManualCreation(true);
    {
        // Recorded within this block alone, so the messages of the online part below aren't
        // collected.
        const LogLineRecorder log(QStringLiteral("PlanManager.PlanMasterController"));
        offline.removeAllFromVehicle();
        QVERIFY(log.contains(QStringLiteral("PlanMasterController::removeAllFromVehicle called while offline")));
    }
    QVERIFY(!offline.userSelectedManualCreation());

    PeerVehicleFixture fixture;
    QVERIFY(PlanTransferPeer::start(fixture, MAV_AUTOPILOT_PX4));
    // Rally points without a fence. The fence bit is left out on purpose, so that the circle added
    // below has no counterpart on the vehicle.
    fixture.vehicle()->_setCapabilities(MAV_PROTOCOL_CAPABILITY_MISSION_INT | MAV_PROTOCOL_CAPABILITY_MISSION_RALLY);
    auto plan = planViewOn(fixture);
    plan->geoFenceController()->addInclusionCircle(QGeoCoordinate(47.01, 7.99), QGeoCoordinate(46.99, 8.01));
    // Saving gives the plan its file name, without the suffix, so there is something to forget
    // later.
    QVERIFY(plan->saveToFile(_dir->filePath(QStringLiteral("cleared.plan"))));
    QCOMPARE(plan->currentPlanFileName(), QStringLiteral("cleared"));
    plan->setUserSelectedManualCreation(true);

    plan->removeAllFromVehicle();
    // No fence on this vehicle: the mission and the rally points are cleared there, side by side.
    QVERIFY(PlanTransferPeer::runUntil(fixture, [&] { return !plan->syncInProgress(); }, 30000));
    QList<int> cleared;
    for (const QJsonObject &fields : PlanTransferPeer::received(fixture, QStringLiteral("MISSION_CLEAR_ALL"))) {
        cleared.append(fields.value("mission_type").toInt());
    }
    // The two clears run side by side and may arrive in either order, so they are sorted before
    // the comparison. A fence request would show up as a 1.
    std::sort(cleared.begin(), cleared.end());
    QCOMPARE(cleared, (QList<int>{0, 2}));
    QVERIFY(!plan->dirtyForUpload());
    // With the names gone, a later save can't silently overwrite the file of the plan that was
    // cleared.
    QVERIFY(plan->currentPlanFileName().isEmpty());
    QVERIFY(plan->originalPlanFileName().isEmpty());
    QVERIFY(plan->currentPlanFile().isEmpty());
    QVERIFY(!plan->userSelectedManualCreation());
    // The circle was not cleared anywhere, so the plan still holds it.
    QCOMPARE(plan->geoFenceController()->circles()->count(), 1);
}

void PlanMasterControllerTest::vehicleLeaves_data()
{
    QTest::addColumn<bool>("saved");

    // An unsaved plan stays and the operator is asked; a saved one is in its file and goes.
    QTest::newRow("unsaved plan") << false;
    QTest::newRow("saved plan") << true;
}

// The same departure with and without a saved plan. What counts is the save flag: it decides
// between asking the operator and dropping the items.
void PlanMasterControllerTest::vehicleLeaves()
{
    QFETCH(bool, saved);
    PeerVehicleFixture fixture;
    QVERIFY(PlanTransferPeer::start(fixture, MAV_AUTOPILOT_PX4));
    auto plan = planViewOn(fixture);
    // The first load after the connect must be over, or it could replace the waypoint added next.
    QVERIFY(PlanTransferPeer::runUntil(fixture, [&] { return !plan->syncInProgress(); }, 30000));
    plan->missionController()->insertSimpleMissionItem(QGeoCoordinate(47.0, 8.0), -1);
    if (saved) {
        QVERIFY(plan->saveToFile(_dir->filePath(QStringLiteral("left.plan"))));
    }
    QSignalSpy prompted(plan.get(), &PlanMasterController::promptForPlanUsageOnVehicleChange);

    // Takes the vehicle away from the plan through the manager; the fixture and its peer live on
    // until the test ends.
    MultiVehicleManager::instance()->setActiveVehicle(nullptr);
    fixture.advance(MultiVehicleManager::kPhaseDelayMsecs);
    // QTRY_VERIFY keeps the event loop running while it repeats the check, so the change may
    // arrive a little after the phase delay.
    QTRY_VERIFY(plan->offline());
    QCOMPARE(prompted.count(), saved ? 0 : 1);
    // The unsaved waypoint is still in the plan; the saved plan has been emptied.
    QCOMPARE(plan->containsItems(), !saved);
    if (!saved) {
        QVERIFY(plan->dirtyForUpload());
        // Both flags survive the departure, so the plan can still be saved or sent to the next
        // vehicle.
        QVERIFY(plan->dirtyForSave());
    }
}

// Pairs of a name as typed and the name the plan should keep from it. The plan in the test starts
// as "survey", so the first row is the one that ends in no rename.
void PlanMasterControllerTest::planFileName_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("stored");

    // Outer blanks go before the suffix is looked for, and the suffix is matched whatever its
    // case.
    QTest::newRow("blanks and .PLAN") << QStringLiteral("  survey.PLAN ") << QStringLiteral("survey");
    // The blank is at the end only once ".plan" is off, so the name has to be trimmed again after
    // that.
    QTest::newRow("blank before the suffix") << QStringLiteral("north .plan") << QStringLiteral("north");
    // Forbidden characters are dropped and not replaced: "a/b:c" becomes "abc", not "a_b_c".
    QTest::newRow("slash and colon") << QStringLiteral("a/b:c") << QStringLiteral("abc");
    QTest::newRow("every forbidden character") << QStringLiteral("x\\*?\"<>|y") << QStringLiteral("xy");
    QTest::newRow("suffix only at the end") << QStringLiteral("my.plan.bak") << QStringLiteral("my.plan.bak");
}

// Follows a plan's name from its first save through a rename, a repeat, a return to the saved name
// and a second save.
void PlanMasterControllerTest::planFileName()
{
    QFETCH(QString, written);
    QFETCH(QString, stored);

    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    plan.setFlyView(false);
    plan.start();
    // A new plan has no name yet, so there is nothing to save under and the call reports failure.
    QVERIFY(!plan.saveWithCurrentName());
    QVERIFY(plan.saveToFile(_dir->filePath(QStringLiteral("survey.plan"))));
    QCOMPARE(plan.originalPlanFileName(), QStringLiteral("survey"));

    // Set up after the first save, so that the counts below belong to the rename alone.
    QSignalSpy nameChanged(&plan, &PlanMasterController::currentPlanFileNameChanged);
    QSignalSpy renamedChanged(&plan, &PlanMasterController::planFileRenamedChanged);
    plan.setCurrentPlanFileName(written);
    QCOMPARE(plan.currentPlanFileName(), stored);
    // Compares the cleaned name and not the typed one: "  survey.PLAN " is still "survey", so no
    // signal is expected for it.
    const bool renamed = stored != QLatin1String("survey");
    QCOMPARE(plan.planFileRenamed(), renamed);
    QCOMPARE(nameChanged.count(), renamed ? 1 : 0);
    QCOMPARE(renamedChanged.count(), renamed ? 1 : 0);

    // The same name again changes nothing; the name of the last save undoes the rename.
    plan.setCurrentPlanFileName(stored);
    QCOMPARE(nameChanged.count(), renamed ? 1 : 0);
    plan.setCurrentPlanFileName(QStringLiteral("survey"));
    // The renamed state is a comparison with the last saved name, not a record that an edit took
    // place.
    QVERIFY(!plan.planFileRenamed());

    // A renamed plan is saved beside the file it came from, not in the missions folder.
    plan.setCurrentPlanFileName(written);
    QVERIFY(plan.saveWithCurrentName());
    // The first save went to the test's directory, so the renamed file must be there too, and the
    // plan must take it as its current file.
    QVERIFY(QFileInfo::exists(_dir->filePath(stored + QStringLiteral(".plan"))));
    QCOMPARE(plan.currentPlanFile(), _dir->filePath(stored + QStringLiteral(".plan")));
}

// The plan's state is that of the first item in the list that isn't ready. Fixing that item brings
// out the next one.
void PlanMasterControllerTest::readyForSaveState()
{
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    plan.setFlyView(false);
    plan.start();
    MissionController *mission = plan.missionController();
    // Three waypoints, each 0.001 degrees of latitude north of the one before. They take visual
    // items 1 to 3, after the settings item.
    for (int i = 0; i < 3; ++i) {
        mission->insertSimpleMissionItem(QGeoCoordinate(47.0 + i * 0.001, 8.0), -1);
    }
    QCOMPARE(plan.readyForSaveState(), (VisualMissionItem::ReadyForSave));

    // A height still to come from the terrain, then an item waiting for its data: the first tells.
    QmlObjectListModel *items = mission->visualItems();
    // Param 7 is the height. NaN marks it as unknown until terrain data supplies it.
    items->value<SimpleMissionItem *>(2)->missionItem().setParam7(std::numeric_limits<double>::quiet_NaN());
    items->value<SimpleMissionItem *>(3)->setWizardMode(true);
    QCOMPARE(plan.readyForSaveState(), (VisualMissionItem::NotReadyForSaveTerrain));
    // With item 2 complete, the state moves on to item 3, which is still waiting for the
    // operator's input.
    items->value<SimpleMissionItem *>(2)->missionItem().setParam7(30);
    QCOMPARE(plan.readyForSaveState(), (VisualMissionItem::NotReadyForSaveData));
}

void PlanMasterControllerTest::removeAllAndFileNames_data()
{
    QTest::addColumn<bool>("withVehicle");

    QTest::newRow("offline: the names go") << false;
    QTest::newRow("with a vehicle: the names stay") << true;
}

// Emptying a plan resets items, flags and the manual-creation choice in either case. The file
// names differ: they go offline and stay while a vehicle is connected.
void PlanMasterControllerTest::removeAllAndFileNames()
{
    QFETCH(bool, withVehicle);
    std::unique_ptr<PeerVehicleFixture> fixture;
    // Declared after the fixture and so destroyed before it, while the vehicle the plan refers to
    // still exists.
    std::unique_ptr<PlanMasterController> plan;
    if (withVehicle) {
        fixture = std::make_unique<PeerVehicleFixture>();
        QVERIFY(PlanTransferPeer::start(*fixture, MAV_AUTOPILOT_PX4));
        plan = planViewOn(*fixture);
        QVERIFY(PlanTransferPeer::runUntil(*fixture, [&] { return !plan->syncInProgress(); }, 30000));
    } else {
        plan = std::make_unique<PlanMasterController>(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
        plan->setFlyView(false);
        plan->start();
    }
    QCOMPARE(plan->offline(), !withVehicle);
    plan->missionController()->insertSimpleMissionItem(QGeoCoordinate(47.0, 8.0), -1);
    QVERIFY(plan->saveToFile(_dir->filePath(QStringLiteral("kept.plan"))));
    // Renamed after the save, so that the current and the original name differ and can be told
    // apart at the end.
    plan->setCurrentPlanFileName(QStringLiteral("renamed"));
    // Added after the save as well, to make the plan unsaved again through another part than the
    // mission.
    plan->rallyPointController()->addPoint(QGeoCoordinate(47.01, 8.0));
    plan->setUserSelectedManualCreation(true);
    QVERIFY(plan->dirtyForSave());

    plan->removeAll();
    QVERIFY(!plan->containsItems());
    QVERIFY(!plan->dirtyForSave());
    QVERIFY(!plan->dirtyForUpload());
    QVERIFY(!plan->missionController()->dirty());
    // Checked apart from the plan's flags: a controller left dirty could keep a later edit from
    // being noticed.
    QVERIFY(!plan->rallyPointController()->dirty());
    QVERIFY(!plan->userSelectedManualCreation());
    QVERIFY(plan->showCreateFromTemplate());
    QCOMPARE(plan->currentPlanFileName(), withVehicle ? QStringLiteral("renamed") : QString());
    // The rename survives with a vehicle: "renamed" is the current name and "kept" still the saved
    // one.
    QCOMPARE(plan->originalPlanFileName(), withVehicle ? QStringLiteral("kept") : QString());
    QCOMPARE(plan->currentPlanFile().isEmpty(), !withVehicle);
}

// The Plan view's plan follows the offline-editing settings while it is empty. Other pages write
// those settings at any time (the first-run preferences on OK, a preferred firmware chosen): with
// a vehicle connected its plan stays that vehicle's, whatever they write.
void PlanMasterControllerTest::connectedVehicleKindOverSettings()
{
    AppSettings *settings = SettingsManager::instance()->appSettings();
    PeerVehicleFixture fixture;
    QVERIFY(PlanTransferPeer::start(fixture, MAV_AUTOPILOT_PX4));
    MultiVehicleManager::instance()->setActiveVehicle(fixture.vehicle());
    fixture.advance(1000);
    // Built without a kind of its own, so it has to take one from the connected vehicle or from
    // the settings.
    PlanMasterController plan;
    plan.setFlyView(false);
    plan.start();
    // The vehicle the plan is made for, not the connected one. It can be used after the fixture's
    // vehicle has left, as the checks further down do.
    Vehicle *planVehicle = plan.controllerVehicle();
    QCOMPARE(planVehicle->firmwareType(), int(MAV_AUTOPILOT_PX4));
    QCOMPARE(planVehicle->vehicleType(), int(MAV_TYPE_QUADROTOR));

    // The plan is still empty here, so offline it would follow these two writes at once.
    settings->offlineEditingFirmwareClass()->setRawValue(int(MAV_AUTOPILOT_ARDUPILOTMEGA));
    settings->offlineEditingVehicleClass()->setRawValue(int(MAV_TYPE_FIXED_WING));
    QCOMPARE(planVehicle->firmwareType(), int(MAV_AUTOPILOT_PX4));
    QCOMPARE(planVehicle->vehicleType(), int(MAV_TYPE_QUADROTOR));
    // Had the plan become an ArduPilot fixed wing plan, this would report a firmware or vehicle
    // mismatch.
    QCOMPARE(plan.missionController()->sendToVehiclePreCheck(), MissionController::SendToVehiclePreCheckStateOk);

    // Without the vehicle the empty plan is made for what the settings say.
    MultiVehicleManager::instance()->setActiveVehicle(nullptr);
    fixture.advance(MultiVehicleManager::kPhaseDelayMsecs);
    QTRY_VERIFY(plan.offline());
    // The values written while the vehicle was connected were not lost; they take effect as soon
    // as the plan is offline and empty.
    QCOMPARE(planVehicle->firmwareType(), int(MAV_AUTOPILOT_ARDUPILOTMEGA));
    QCOMPARE(planVehicle->vehicleType(), int(MAV_TYPE_FIXED_WING));
    settings->offlineEditingVehicleClass()->setRawValue(int(MAV_TYPE_QUADROTOR));
    // Offline, a further change of the setting reaches the empty plan directly.
    QCOMPARE(planVehicle->vehicleType(), int(MAV_TYPE_QUADROTOR));
}

// A plan with items keeps the kind it was made for when the settings change, however often it
// was emptied before; emptied again it follows them.
void PlanMasterControllerTest::plansOwnKindOverSettings()
{
    AppSettings *settings = SettingsManager::instance()->appSettings();
    // The settings are shared by all tests, and another one leaves the firmware class on
    // ArduPilot, so the starting kind is set here.
    settings->offlineEditingFirmwareClass()->setRawValue(int(MAV_AUTOPILOT_PX4));
    settings->offlineEditingVehicleClass()->setRawValue(int(MAV_TYPE_QUADROTOR));
    PlanMasterController plan;
    plan.setFlyView(false);
    plan.start();
    // Emptied twice so that anything that builds up with repeated emptying would show when the
    // settings change below.
    plan.removeAll();
    plan.removeAll();
    Vehicle *planVehicle = plan.controllerVehicle();
    QCOMPARE(planVehicle->firmwareType(), int(MAV_AUTOPILOT_PX4));

    (void) plan.missionController()->insertSimpleMissionItem(QGeoCoordinate(47.0, 8.0), -1);
    settings->offlineEditingFirmwareClass()->setRawValue(int(MAV_AUTOPILOT_ARDUPILOTMEGA));
    settings->offlineEditingVehicleClass()->setRawValue(int(MAV_TYPE_FIXED_WING));
    // The waypoint ties the plan to PX4 and quadrotor, whatever the settings say now.
    QCOMPARE(planVehicle->firmwareType(), int(MAV_AUTOPILOT_PX4));
    QCOMPARE(planVehicle->vehicleType(), int(MAV_TYPE_QUADROTOR));

    plan.removeAll();
    // Emptying takes over the settings as they are at that moment; no new write is needed.
    QCOMPARE(planVehicle->firmwareType(), int(MAV_AUTOPILOT_ARDUPILOTMEGA));
    QCOMPARE(planVehicle->vehicleType(), int(MAV_TYPE_FIXED_WING));
    // Puts the shared settings back to the kind set at the start.
    settings->offlineEditingFirmwareClass()->setRawValue(int(MAV_AUTOPILOT_PX4));
    settings->offlineEditingVehicleClass()->setRawValue(int(MAV_TYPE_QUADROTOR));
}

// `missions` is passed to the peer as its whole script, so an empty object means that it accepts
// everything.
void PlanMasterControllerTest::sendToVehicleFinished_data()
{
    QTest::addColumn<QJsonObject>("missions");
    QTest::addColumn<bool>("succeeded");

    QTest::newRow("accepted") << QJsonObject{} << true;
    // The rally points step fails: the plan still differs from the vehicle's.
    QTest::newRow("rally points refused")
        << QJsonObject{{"reject", QJsonArray{QJsonObject{{"type", 2}, {"seq", -1}, {"result", int(MAV_MISSION_DENIED)}}}}}
        << false;
}

// An upload tells its plan's page once, at the end of its chain, whether it went through; an
// upload of another plan of the same vehicle tells this one nothing.
void PlanMasterControllerTest::sendToVehicleFinished()
{
    QFETCH(QJsonObject, missions);
    QFETCH(bool, succeeded);
    PeerVehicleFixture fixture;
    QVERIFY(PlanTransferPeer::start(fixture, MAV_AUTOPILOT_PX4, missions));
    fixture.vehicle()->_setCapabilities(MAV_PROTOCOL_CAPABILITY_MISSION_INT | kFenceAndRally);
    auto plan = planViewOn(fixture);
    // A second plan on the same vehicle. Both hear the same managers, so the other one has to know
    // that the upload isn't its own.
    auto other = planViewOn(fixture);
    // Lets the first load finish, so it can't replace the items added next or be mistaken for the
    // upload.
    QVERIFY(PlanTransferPeer::runUntil(fixture, [&] { return !plan->syncInProgress(); }, 30000));
    plan->missionController()->insertSimpleMissionItem(QGeoCoordinate(47.0, 8.0), -1);
    // Gives the rally step something to send, since it is the step refused in the second row.
    plan->rallyPointController()->addPoint(QGeoCoordinate(47.001, 8.001, 30));
    QSignalSpy finished(plan.get(), &PlanMasterController::sendToVehicleFinished);
    QSignalSpy otherFinished(other.get(), &PlanMasterController::sendToVehicleFinished);

    plan->sendToVehicle();
    QVERIFY(PlanTransferPeer::runUntil(fixture, [&] { return finished.count() == 1 && !plan->syncInProgress(); }, 30000));
    // takeFirst also removes the entry, so the count of zero at the end proves that no second
    // signal came.
    QCOMPARE(finished.takeFirst().at(0).toBool(), succeeded);
    QCOMPARE(plan->dirtyForUpload(), !succeeded);
    QCOMPARE(otherFinished.count(), 0);
    // More time for a late or repeated signal to arrive before the last check.
    fixture.advance(1000);
    QCOMPARE(finished.count(), 0);
}

// The two flags give the order in which plan and home become known, and whether the operator has
// placed a home before the vehicle tells its own.
void PlanMasterControllerTest::emptyPlanStartsAtVehiclesHome_data()
{
    QTest::addColumn<bool>("homeBeforePlan");
    QTest::addColumn<bool>("operatorsHome");

    // The vehicle's plan read at connect comes before its home, or after it.
    QTest::newRow("home told after the plan was read") << false << false;
    QTest::newRow("home known before") << true << false;
    // A home the operator placed stays where it is.
    QTest::newRow("home of the operator's") << false << true;
}

// An empty Plan view plan without a home starts at the connected vehicle's home, its height
// above sea level in the home's field, and is no edit of the operator's.
void PlanMasterControllerTest::emptyPlanStartsAtVehiclesHome()
{
    QFETCH(bool, homeBeforePlan);
    QFETCH(bool, operatorsHome);
    const QGeoCoordinate vehicleHome(47.3977, 8.5456, 488.2);
    // Its height is 0, far from the vehicle's 488.2, so the altitude check below also shows whose
    // home was taken.
    const QGeoCoordinate placed(47.401, 8.551, 0);
    PeerVehicleFixture fixture;
    QVERIFY(PlanTransferPeer::start(fixture, MAV_AUTOPILOT_PX4));
    if (homeBeforePlan) {
        // Set before the controller exists, so the plan must look up the home when it starts and
        // can't wait for a change signal.
        fixture.vehicle()->_setHomePosition(vehicleHome);
    }
    auto plan = planViewOn(fixture);
    QVERIFY(PlanTransferPeer::runUntil(fixture, [&] { return !plan->syncInProgress(); }, 30000));
    fixture.advance(1000);
    MissionController *mission = plan->missionController();
    if (operatorsHome) {
        mission->setHomePosition(placed);
    }
    if (!homeBeforePlan) {
        if (!operatorsHome) {
            // Shows that the plan has no home of its own, so that a valid one later can only have
            // come from the vehicle.
            QVERIFY(!mission->plannedHomePosition().isValid());
        }
        fixture.vehicle()->_setHomePosition(vehicleHome);
    }

    const QGeoCoordinate expected = operatorsHome ? placed : vehicleHome;
    QVERIFY(mission->plannedHomePosition().isValid());
    // distanceTo gives metres along the ground and ignores height, hence one centimetre here and a
    // separate check of the altitude below.
    QVERIFY2(mission->plannedHomePosition().distanceTo(expected) < 0.01,
             qPrintable(QStringLiteral("%1").arg(mission->plannedHomePosition().toString())));
    auto *home = qobject_cast<MissionSettingsItem *>(mission->visualItems()->get(0));
    QCOMPARE(home->plannedHomePositionAltitude()->rawValue().toDouble(), expected.altitude());
    QVERIFY(!plan->dirtyForSave());
    // The adopted home changes the settings item, but marks neither flag.
    QVERIFY(!plan->dirtyForUpload());

    // Once the plan has its home a new one of the vehicle's moves nothing.
    fixture.vehicle()->_setHomePosition(vehicleHome.atDistanceAndAzimuth(300, 45));
    // The vehicle's new home is 300 metres to the north-east, far beyond the tolerance, so a plan
    // that followed it would fail.
    QVERIFY(mission->plannedHomePosition().distanceTo(expected) < 0.01);
}

// A plan made for ArduPilot, and then the plan of the PX4 vehicle that connects, downloaded: it is
// read by PX4's rules, its first item its takeoff, not a home (ArduPilot's item 0).
void PlanMasterControllerTest::vehiclesPlanReadForItsFirmware()
{
    // The plan must start offline, since the vehicle is to connect after the file has been loaded.
    MultiVehicleManager::instance()->setActiveVehicle(nullptr);
    PlanMasterController plan;
    plan.setFlyView(false);
    plan.start();
    QJsonObject file = QJsonDocument::fromJson(planFile(jumpMission())).object();
    QJsonObject mission = file.value(QStringLiteral("mission")).toObject();
    mission.insert(QStringLiteral("firmwareType"), int(MAV_AUTOPILOT_ARDUPILOTMEGA));
    // QJsonObject::value returns a copy, so the changed mission has to be put back into the file
    // object.
    file.insert(QStringLiteral("mission"), mission);
    plan.loadFromFile(writePlan(QJsonDocument(file).toJson()));
    // The file's firmware type decides the plan's kind; this is the state that could mislead the
    // download below.
    QCOMPARE(plan.controllerVehicle()->firmwareType(), int(MAV_AUTOPILOT_ARDUPILOTMEGA));
    QVERIFY(!plan.dirtyForSave());

    // Takeoff, a waypoint and a return to launch (command 20), with no home in front, as PX4
    // stores a mission.
    const QJsonArray onVehicle{QJsonObject{{"command", 22}, {"frame", 3}, {"x", 470000000}, {"y", 80000000}, {"z", 25}},
                               QJsonObject{{"command", 16}, {"frame", 3}, {"x", 470100000}, {"y", 80100000}, {"z", 40}},
                               QJsonObject{{"command", 20}, {"frame", 2}}};
    PeerVehicleFixture fixture;
    QVERIFY(PlanTransferPeer::start(fixture, MAV_AUTOPILOT_PX4, {{"plans", QJsonObject{{"0", onVehicle}}}}));
    QSignalSpy read(fixture.vehicle()->missionManager(), &MissionManager::newMissionItemsAvailable);
    MultiVehicleManager::instance()->setActiveVehicle(fixture.vehicle());
    fixture.advance(1000);
    QVERIFY(!plan.offline());
    // The plan existed before the vehicle connected, so by now its kind has to have changed from
    // the file's to the vehicle's.
    plan.loadFromVehicle();
    QVERIFY(PlanTransferPeer::runUntil(fixture, [&] { return read.count() == 1 && !plan.syncInProgress(); }, 30000));
    fixture.advance(1000);

    QmlObjectListModel *items = plan.missionController()->visualItems();
    QList<int> commands;
    // Starts at 1 to pass over the settings item, which isn't one of the vehicle's commands.
    for (int i = 1; i < items->count(); ++i) {
        auto *item = qobject_cast<SimpleMissionItem *>(items->get(i));
        // An item of another type is recorded as -1, so the comparison fails with a readable list
        // and not on a null pointer.
        commands.append(item ? item->missionItem().command() : -1);
    }
    // Read by ArduPilot's rules, the takeoff would have been taken as home and the list would
    // start with the waypoint.
    QCOMPARE(commands, (QList<int>{MAV_CMD_NAV_TAKEOFF, MAV_CMD_NAV_WAYPOINT, MAV_CMD_NAV_RETURN_TO_LAUNCH}));
    QCOMPARE(plan.controllerVehicle()->firmwareType(), int(MAV_AUTOPILOT_PX4));
    // The plan now fits the connected vehicle, so an upload would meet no mismatch.
    QCOMPARE(plan.missionController()->sendToVehiclePreCheck(), MissionController::SendToVehiclePreCheckStateOk);
}

OBK_REGISTER_TEST(PlanMasterControllerTest);
#include "PlanMasterControllerTest.moc"
