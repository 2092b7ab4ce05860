/*
 * Drives a real Vehicle and its MissionManager against a simulated peer and checks three sides of
 * each exchange: the manager's state and signals, the mission the peer has stored, and the
 * messages shown to the user. init() only creates the fixture and the message recorder; each test
 * then calls start() with the autopilot it needs before it touches the vehicle. Tests that inject
 * messages must call flushFromPeer() before reading the manager, because the messages arrive
 * asynchronously. Resume tests first upload a mission, then call generateResumeMission(), wait for
 * resumeMissionReady, and only then read back what the peer holds.
 */
#include "PlanTransferPeer.h"
#include "common/AppMessageRecorder.h"
#include "common/OBKTestMain.h"

#include "FirmwarePlugin/FirmwarePlugin.h"
#include "MissionManager/MissionItem.h"
#include "MissionManager/MissionController.h"
#include "MissionManager/MissionManager.h"
#include "MissionManager/PlanMasterController.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Vehicle/Vehicle.h"

#include <QtPositioning/QGeoCoordinate>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace PlanTransferPeer;

// What the mission manager adds to the transfer engine, against the scripted vehicle over UDP:
// the current and last current item from the vehicle's reports, the resume mission, and
// ArduPilot's guided-mode item with its outcome.
class MissionManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void lastCurrentIndexFollowsMissionMode_data();
    void lastCurrentIndexFollowsMissionMode();
    void currentIndexFromHighLatency_data();
    void currentIndexFromHighLatency();
    void resumeMission();
    void resumePrefix_data();
    void resumePrefix();
    void resumeBacksOffToWaypoint();
    void resumeMissionIndexInFlyView();
    void resumeRefused_data();
    void resumeRefused();
    void guidedItem_data();
    void guidedItem();
    void guidedItemRefusedWhileTransferRuns();

private:
    // Both accessors look the object up on each call instead of keeping a pointer, so they stay
    // right when a test replaces its fixture, as guidedItemRefusedWhileTransferRuns() does.
    Vehicle *vehicle() const { return _fixture->vehicle(); }
    MissionManager *missions() const { return vehicle()->missionManager(); }
    // Component id 1 plays the autopilot. Tests pass another id to show that a message from a
    // different component of the same vehicle is ignored.
    void send(const QString &name, const QJsonObject &fields, int compid = 1);
    // Uploads the items (home first) and waits for the vehicle's acknowledgement.
    bool upload(const QList<MissionItem *> &items);

    // Made anew for each test, so neither a stored mission nor an open transfer carries over into
    // the next one.
    std::unique_ptr<PeerVehicleFixture> _fixture;
    std::unique_ptr<AppMessageRecorder> _messages;
};

namespace {

// PX4's main mode AUTO (4), sub mode MISSION (4); POSCTL (3) for another mode.
constexpr int kPx4Mission = 0x04040000;
// The main mode sits in bits 16 to 23 and the sub mode in bits 24 to 31, so 0x04040000 holds 4 in
// both, while 0x00030000 holds main mode 3 and no sub mode.
constexpr int kPx4Position = 0x00030000;

// Builds an item with an explicit sequence number, always at 30 m in the relative altitude frame.
// Tests that must tell waypoints apart afterwards pass distinct latitudes; the others share the
// default place.
MissionItem *numbered(int seq, int command, double param1 = 0, double latitude = 47.4, double longitude = 8.5)
{
    MissionItem *made = item(command, MAV_FRAME_GLOBAL_RELATIVE_ALT, param1, latitude, longitude, 30);
    made->setSequenceNumber(seq);
    return made;
}

} // namespace

void MissionManagerTest::init()
{
    _fixture = std::make_unique<PeerVehicleFixture>();
    _messages = std::make_unique<AppMessageRecorder>();
}

void MissionManagerTest::cleanup()
{
    // The fixture goes first, so the recorder still exists while the vehicle is being torn down.
    _fixture.reset();
    _messages.reset();
}

void MissionManagerTest::send(const QString &name, const QJsonObject &fields, int compid)
{
    // Hands the peer a JSON command to emit the named message. Nothing has reached the vehicle
    // when this returns; flushFromPeer() is what makes the effect visible.
    _fixture->peer().command({{"do", "send"}, {"name", name}, {"fields", fields}, {"compid", compid}});
}

bool MissionManagerTest::upload(const QList<MissionItem *> &items)
{
    // The spy must exist before the write starts, or an early sendComplete would be missed.
    QSignalSpy sent(missions(), &PlanManager::sendComplete);
    missions()->writeMissionItems(items);
    // The isEmpty() test covers a signal that came during the write itself, for which wait() would
    // sit out its 20 seconds. The signal's argument is an error flag, so true from upload() means
    // finished without error. On a time-out the && stops before first() could touch an empty list.
    return (!sent.isEmpty() || sent.wait(20000)) && !sent.first().first().toBool();
}

void MissionManagerTest::lastCurrentIndexFollowsMissionMode_data()
{
    QTest::addColumn<int>("customMode");
    QTest::addColumn<int>("heartbeatCompid");
    QTest::addColumn<int>("lastCurrent");

    // The columns are the mode in each heartbeat, the sender of the second heartbeat, and the last
    // current index expected right after it, where -1 means none has been recorded.
    QTest::newRow("in mission mode") << kPx4Mission << 1 << 4;
    QTest::newRow("in another mode") << kPx4Position << 1 << -1;
    // A camera's heartbeat says nothing about the autopilot's mission.
    QTest::newRow("heartbeat of another component") << kPx4Mission << int(MAV_COMP_ID_CAMERA) << -1;
}

void MissionManagerTest::lastCurrentIndexFollowsMissionMode()
{
    QFETCH(int, customMode);
    QFETCH(int, heartbeatCompid);
    QFETCH(int, lastCurrent);
    QVERIFY(start(*_fixture, MAV_AUTOPILOT_PX4));
    QSignalSpy currentChanged(missions(), &PlanManager::currentIndexChanged);

    const QJsonObject heartbeat{{"type", int(MAV_TYPE_QUADROTOR)}, {"autopilot", int(MAV_AUTOPILOT_PX4)},
                                {"base_mode", int(MAV_MODE_FLAG_CUSTOM_MODE_ENABLED)}, {"custom_mode", customMode},
                                {"system_status", int(MAV_STATE_ACTIVE)}, {"mavlink_version", 3}};
    // This heartbeat puts the vehicle into the row's mode before any current item is known, so it
    // cannot set a last current index itself.
    send("HEARTBEAT", heartbeat);
    send("MISSION_CURRENT", {{"seq", 4}});
    send("MISSION_CURRENT", {{"seq", 4}});
    QVERIFY(_fixture->flushFromPeer());
    QCOMPARE(missions()->currentIndex(), 4);
    // The same item again is no change.
    QCOMPARE(currentChanged.count(), 1);
    // Reporting item 4 moves only the current index. In mission mode the last current index trails
    // it until the next autopilot heartbeat: -1 here, 4 after that heartbeat.
    QCOMPARE(missions()->lastCurrentIndex(), -1);

    // It becomes the last current item one heartbeat later, in mission mode only.
    send("HEARTBEAT", heartbeat, heartbeatCompid);
    QVERIFY(_fixture->flushFromPeer());
    QCOMPARE(missions()->lastCurrentIndex(), lastCurrent);
    if (heartbeatCompid != 1) {
        // The item stays cached for the autopilot's next heartbeat.
        send("HEARTBEAT", heartbeat);
        QVERIFY(_fixture->flushFromPeer());
        QCOMPARE(missions()->lastCurrentIndex(), 4);
    }

    // A current item from another component changes nothing.
    send("MISSION_CURRENT", {{"seq", 9}}, int(MAV_COMP_ID_CAMERA));
    QVERIFY(_fixture->flushFromPeer());
    QCOMPARE(missions()->currentIndex(), 4);
}

void MissionManagerTest::currentIndexFromHighLatency_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("index");

    // The field is 8 bits wide in HIGH_LATENCY and 16 bits in HIGH_LATENCY2. The index 300 does
    // not fit in 8 bits, so the second row would fail if the value were narrowed on the way.
    QTest::newRow("HIGH_LATENCY") << "HIGH_LATENCY" << 7;
    QTest::newRow("HIGH_LATENCY2") << "HIGH_LATENCY2" << 300;
}

void MissionManagerTest::currentIndexFromHighLatency()
{
    QFETCH(QString, message);
    QFETCH(int, index);
    QVERIFY(start(*_fixture, MAV_AUTOPILOT_PX4));

    send(message, {{"wp_num", index}});
    QVERIFY(_fixture->flushFromPeer());
    QCOMPARE(missions()->currentIndex(), index);
}

void MissionManagerTest::resumeMission()
{
    QVERIFY(start(*_fixture, MAV_AUTOPILOT_ARDUPILOTMEGA));
    // The two ROI items carry their own sequence number in param1 and each later waypoint has its
    // own latitude, so the checks can tell which of several like commands survived.
    QVERIFY(upload({numbered(0, MAV_CMD_NAV_WAYPOINT), numbered(1, MAV_CMD_NAV_TAKEOFF),
                    numbered(2, MAV_CMD_NAV_WAYPOINT, 0, 47.41), numbered(3, MAV_CMD_DO_SET_ROI, 3),
                    numbered(4, MAV_CMD_NAV_WAYPOINT, 0, 47.42), numbered(5, MAV_CMD_DO_SET_ROI, 5),
                    numbered(6, MAV_CMD_DO_SET_CAM_TRIGG_DIST, 25), numbered(7, MAV_CMD_NAV_WAYPOINT, 0, 47.43),
                    numbered(8, MAV_CMD_NAV_WAYPOINT, 0, 47.44)}));
    QVERIFY(!stored(*_fixture, MAV_MISSION_TYPE_MISSION).isEmpty());

    QSignalSpy ready(missions(), &PlanManager::resumeMissionReady);
    // Resuming at 7 drops the waypoints 2 and 4 that were already flown, and the ROI at 3, which
    // the one at 5 replaces. Home, takeoff, the ROI from 5 and the trigger distance from 6 go in
    // front of waypoints 7 and 8, which makes six items out of nine.
    missions()->generateResumeMission(7);
    QVERIFY(ready.wait(20000));

    const QJsonArray resumed = stored(*_fixture, MAV_MISSION_TYPE_MISSION);
    QList<int> commands;
    for (const QJsonValue &value : resumed) {
        commands.append(value.toObject().value("command").toInt());
    }
    QCOMPARE(commands, (QList<int>{MAV_CMD_NAV_WAYPOINT, MAV_CMD_NAV_TAKEOFF, MAV_CMD_DO_SET_ROI,
                                   MAV_CMD_DO_SET_CAM_TRIGG_DIST, MAV_CMD_NAV_WAYPOINT, MAV_CMD_NAV_WAYPOINT}));
    // The later ROI survives; waypoints C and D follow.
    QCOMPARE(resumed.at(2).toObject().value("param1").toDouble(), 5.0);
    // The peer stores latitude as an integer in units of 1e-7 degrees, so 47.43 reads back as
    // 474300000.
    QCOMPARE(resumed.at(4).toObject().value("x").toInt(), 474300000);
    QCOMPARE(resumed.at(5).toObject().value("x").toInt(), 474400000);
    // The takeoff is the current item, numbered 1 like every item by its position.
    QCOMPARE(missions()->missionItems().count(), 6);
    for (int i = 0; i < 6; ++i) {
        // Items are renumbered without gaps: the waypoint uploaded as 7 is now number 4, and the
        // one uploaded as 8 is number 5.
        QCOMPARE(missions()->missionItems().at(i)->sequenceNumber(), i);
        QCOMPARE(missions()->missionItems().at(i)->isCurrentItem(), i == 1);
    }
}

void MissionManagerTest::resumePrefix_data()
{
    // Items between a waypoint and the resume point, as {command, param1, param3}; what of them
    // goes out in front of the resumed waypoints, as {command, param1}.
    QTest::addColumn<QList<QList<double>>>("prefix");
    QTest::addColumn<QList<QList<double>>>("kept");

    // In these two rows param3 is the number of images. A capture limited to 5 counts as done and
    // is left out, while 0 means it never ends by itself, so it has to be started again.
    QTest::newRow("five images taken already") << QList<QList<double>>{{2000, 0, 5}} << QList<QList<double>>{};
    QTest::newRow("endless capture") << QList<QList<double>>{{2000, 0, 0}} << QList<QList<double>>{{2000, 0}};
    // The stop comes after the trigger distance and cancels it, so only the stop needs to go out
    // again.
    QTest::newRow("trigger distance, then stop") << QList<QList<double>>{{206, 25, 0}, {2001, 0, 0}}
                                                 << QList<QList<double>>{{2001, 0}};
    // Of two camera mode commands only the later one counts. The speed command between them is
    // kept, and the order of the survivors does not change.
    QTest::newRow("two camera modes, speed between") << QList<QList<double>>{{530, 0, 0}, {178, 1, 0}, {530, 1, 0}}
                                                     << QList<QList<double>>{{178, 1}, {530, 1}};
    QTest::newRow("a delay is not carried") << QList<QList<double>>{{93, 5, 0}} << QList<QList<double>>{};
    // Video, camera set-up, mount and fence: each is carried as it is, whatever came before.
    const QList<QList<double>> setUp{{200, 1, 0}, {202, 2, 0}, {203, 3, 0}, {204, 4, 0}, {205, 5, 0}, {207, 1, 0}};
    QTest::newRow("set-up commands carried") << setUp
                                             << QList<QList<double>>{{200, 1}, {202, 2}, {203, 3}, {204, 4}, {205, 5}, {207, 1}};
}

void MissionManagerTest::resumePrefix()
{
    QFETCH(QList<QList<double>>, prefix);
    QFETCH(QList<QList<double>>, kept);
    QVERIFY(start(*_fixture, MAV_AUTOPILOT_ARDUPILOTMEGA));
    QList<MissionItem *> items{numbered(0, MAV_CMD_NAV_WAYPOINT), numbered(1, MAV_CMD_NAV_TAKEOFF),
                               numbered(2, MAV_CMD_NAV_WAYPOINT, 0, 47.41)};
    for (const QList<double> &entry : prefix) {
        // The next number is the current list length, so the first prefix item gets 3, right
        // behind home, takeoff and the first waypoint.
        MissionItem *item = numbered(int(items.count()), int(entry.at(0)), entry.at(1));
        item->setParam3(entry.at(2));
        items.append(item);
    }
    // With a prefix of two items the list holds five here, so the resume waypoint becomes number 5
    // and directly follows the prefix.
    const int resumeAt = int(items.count());
    items.append(numbered(resumeAt, MAV_CMD_NAV_WAYPOINT, 0, 47.42));
    QVERIFY(upload(items));
    // Shows that the peer really held the full mission, so the list read after the resume is a
    // replacement and not a first upload.
    QVERIFY(!stored(*_fixture, MAV_MISSION_TYPE_MISSION).isEmpty());

    QSignalSpy ready(missions(), &PlanManager::resumeMissionReady);
    missions()->generateResumeMission(resumeAt);
    QVERIFY(ready.wait(20000));
    const QJsonArray resumed = stored(*_fixture, MAV_MISSION_TYPE_MISSION);
    QList<QList<double>> sent;
    for (const QJsonValue &value : resumed) {
        // Only command and param1 are compared. For the trigger distance row that gives {16, 0},
        // {22, 0}, {2001, 0}, {16, 0}.
        sent.append({double(value.toObject().value("command").toInt()), value.toObject().value("param1").toDouble()});
    }
    // Home and the takeoff first, the resume waypoint last.
    QList<QList<double>> expected{{16, 0}, {22, 0}};
    expected += kept;
    expected.append({16, 0});
    QCOMPARE(sent, expected);
}

void MissionManagerTest::resumeBacksOffToWaypoint()
{
    QVERIFY(start(*_fixture, MAV_AUTOPILOT_ARDUPILOTMEGA));
    QVERIFY(upload({numbered(0, MAV_CMD_NAV_WAYPOINT), numbered(1, MAV_CMD_NAV_TAKEOFF),
                    numbered(2, MAV_CMD_NAV_WAYPOINT, 0, 47.41), numbered(3, MAV_CMD_NAV_WAYPOINT, 0, 47.42),
                    numbered(4, MAV_CMD_CONDITION_YAW, 90)}));
    QVERIFY(!stored(*_fixture, MAV_MISSION_TYPE_MISSION).isEmpty());

    // Past the end, and the last item has no position: the resume starts at waypoint B.
    QSignalSpy ready(missions(), &PlanManager::resumeMissionReady);
    // Index 99 is first limited to the last item, 4. That is a yaw condition without a position,
    // so the start moves back to waypoint 3 at latitude 47.42. The yaw item lies behind the new
    // start and is therefore sent as well.
    missions()->generateResumeMission(99);
    QVERIFY(ready.wait(20000));
    const QJsonArray resumed = stored(*_fixture, MAV_MISSION_TYPE_MISSION);
    QList<int> commands;
    for (const QJsonValue &value : resumed) {
        commands.append(value.toObject().value("command").toInt());
    }
    QCOMPARE(commands, (QList<int>{MAV_CMD_NAV_WAYPOINT, MAV_CMD_NAV_TAKEOFF, MAV_CMD_NAV_WAYPOINT, MAV_CMD_CONDITION_YAW}));
    QCOMPARE(resumed.at(2).toObject().value("x").toInt(), 474200000);
}

void MissionManagerTest::resumeMissionIndexInFlyView()
{
    QVERIFY(start(*_fixture, MAV_AUTOPILOT_PX4));
    // Home, then five waypoints; PX4 keeps home out of its mission.
    QList<MissionItem *> items;
    for (int i = 0; i < 6; ++i) {
        items.append(numbered(i, MAV_CMD_NAV_WAYPOINT, 0, 47.41 + i * 0.01));
    }
    QVERIFY(upload(items));
    // Six items were uploaded and the manager holds five, so the vehicle's sequence number 0 is
    // the first real waypoint. Every index in this test is one lower on the vehicle than in the
    // plan.
    QCOMPARE(missions()->missionItems().count(), 5);
    vehicle()->_setInitialPlanRequestComplete();
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    plan.startStaticActiveVehicle(vehicle());
    MissionController *mission = plan.missionController();
    // Six again, because the plan puts its settings item in front of the vehicle's five. The list
    // fills while events are processed, hence the wait.
    QTRY_COMPARE_WITH_TIMEOUT(mission->visualItems()->count(), 6, 5000);

    // The vehicle was flying to item 3 (plan-view number 4): resume at the item before it.
    const QJsonObject heartbeat{{"type", int(MAV_TYPE_QUADROTOR)}, {"autopilot", int(MAV_AUTOPILOT_PX4)},
                                {"base_mode", int(MAV_MODE_FLAG_CUSTOM_MODE_ENABLED)}, {"custom_mode", kPx4Mission},
                                {"system_status", int(MAV_STATE_ACTIVE)}, {"mavlink_version", 3}};
    // The first heartbeat makes sure the vehicle is in mission mode, the report sets the current
    // item, and the second heartbeat turns that item into the last current one. Leaving out either
    // of the last two would keep the old index.
    const auto flyingTo = [&](int seq) {
        send("HEARTBEAT", heartbeat);
        send("MISSION_CURRENT", {{"seq", seq}});
        send("HEARTBEAT", heartbeat);
        return _fixture->flushFromPeer() && missions()->lastCurrentIndex() == seq;
    };
    QCOMPARE(mission->resumeMissionIndex(), 0);
    // Vehicle item 3 is plan item 4, and the item before it is 3. Vehicle item 0 is plan item 1,
    // whose predecessor is home, so the index is 0. Vehicle item 4 is the last of the mission and
    // gives 0 too.
    QVERIFY(flyingTo(3));
    QCOMPARE(mission->resumeMissionIndex(), 3);
    QVERIFY(flyingTo(0));
    QCOMPARE(mission->resumeMissionIndex(), 0);
    QVERIFY(flyingTo(4));
    QCOMPARE(mission->resumeMissionIndex(), 0);
}

void MissionManagerTest::resumeRefused_data()
{
    QTest::addColumn<QList<int>>("commands"); // empty: nothing uploaded
    QTest::addColumn<QString>("shown");

    QTest::newRow("DO_JUMP") << QList<int>{MAV_CMD_NAV_WAYPOINT, MAV_CMD_NAV_WAYPOINT, MAV_CMD_DO_JUMP, MAV_CMD_NAV_WAYPOINT}
                             << "Unable to generate resume mission due to MAV_CMD_DO_JUMP command.";
    QTest::newRow("no mission") << QList<int>{} << "Unable to generate resume mission: the mission has no items to resume.";
    QTest::newRow("home only") << QList<int>{MAV_CMD_NAV_WAYPOINT}
                               << "Unable to generate resume mission: the mission has no items to resume.";
}

void MissionManagerTest::resumeRefused()
{
    QFETCH(QList<int>, commands);
    QFETCH(QString, shown);
    QVERIFY(start(*_fixture, MAV_AUTOPILOT_ARDUPILOTMEGA));
    if (!commands.isEmpty()) {
        QList<MissionItem *> items;
        for (int i = 0; i < commands.count(); ++i) {
            // The jump gets param1 1, a target that exists in the uploaded mission.
            items.append(numbered(i, commands.at(i), commands.at(i) == MAV_CMD_DO_JUMP ? 1 : 0));
        }
        QVERIFY(upload(items));
    }
    // Taken after the upload, which announces its own item count to the peer. An unchanged number
    // at the end proves that the refused resume never began a transfer.
    const int countsBefore = _fixture->fieldsAtPeer("MISSION_COUNT").count();

    QSignalSpy inProgress(missions(), &PlanManager::inProgressChanged);
    missions()->generateResumeMission(2);
    // Compares the whole list, so exactly one message may appear, and the upload before it must
    // have shown none.
    QCOMPARE(_messages->texts(), QStringList{shown});
    QVERIFY(inProgress.isEmpty());
    QCOMPARE(_fixture->fieldsAtPeer("MISSION_COUNT").count(), countsBefore);
}

void MissionManagerTest::guidedItem_data()
{
    QTest::addColumn<QJsonValue>("answer"); // the peer's MISSION_ACK result, or "silent"
    QTest::addColumn<QString>("shown");     // empty: nothing

    QTest::newRow("accepted") << QJsonValue(0) << QString();
    QTest::newRow("refused") << QJsonValue(int(MAV_MISSION_DENIED))
                             << "Mission transfer failed. Error: Vehicle did not accept guided item: Not accepting any "
                                "mission commands.";
    QTest::newRow("no answer") << QJsonValue("silent")
                               << "Mission transfer failed. Error: Vehicle did not respond to mission item "
                                  "communication: Guided Mode Item";
}

void MissionManagerTest::guidedItem()
{
    QFETCH(QJsonValue, answer);
    QFETCH(QString, shown);
    // The answer is scripted before the item is sent: a number comes back as the acknowledgement's
    // result, while "silent" leaves the manager waiting.
    QVERIFY(start(*_fixture, MAV_AUTOPILOT_ARDUPILOTMEGA, {{"guidedResult", answer}}));
    QSignalSpy inProgress(missions(), &PlanManager::inProgressChanged);
    QSignalSpy sent(missions(), &PlanManager::sendComplete);

    QVERIFY(missions()->writeArduPilotGuidedMissionItem(QGeoCoordinate(47.41, 8.55, 25), false));
    const QJsonObject frame = _fixture->peer().waitForEvent("guidedItem").value("fields").toObject();
    QCOMPARE(frame.value("frame").toInt(), int(MAV_FRAME_GLOBAL_RELATIVE_ALT));
    // A current value of 2 marks the item as a guided-mode target for ArduPilot, not as part of a
    // stored mission.
    QCOMPARE(frame.value("current").toInt(), 2);
    QCOMPARE(frame.value("command").toInt(), int(MAV_CMD_NAV_WAYPOINT));
    QCOMPARE(frame.value("target_component").toInt(), vehicle()->defaultComponentId());
    // MISSION_ITEM carries coordinates as 32-bit floats, whose steps near 47 are about 4e-6
    // degrees, so the latitude can only match approximately. The altitude 25 is exact in a float
    // and is compared directly.
    QVERIFY(qAbs(frame.value("x").toDouble() - 47.41) < 1e-5);
    QCOMPARE(frame.value("z").toDouble(), 25.0);

    QVERIFY(_fixture->flushFromPeer());
    if (answer == QJsonValue("silent")) {
        QVERIFY(missions()->inProgress());
        // The fixture's clock is moved by hand, so the time-out comes without real waiting. One
        // full period is enough to end the transfer.
        _fixture->clock().advance(PlanManager::kAckTimeoutMsecs);
    }
    QVERIFY(!missions()->inProgress());
    // One change when the item goes out and one when it ends, whichever way it ends.
    QCOMPARE(inProgress.count(), 2);
    QCOMPARE(_messages->texts(), shown.isEmpty() ? QStringList{} : QStringList{shown});
    // Only a time-out ends it like a failed write.
    QCOMPARE(sent.count(), answer == QJsonValue("silent") ? 1 : 0);
}

void MissionManagerTest::guidedItemRefusedWhileTransferRuns()
{
    // A silent peer never answers the load request, so that transfer is still running when the
    // guided item is tried.
    QVERIFY(start(*_fixture, MAV_AUTOPILOT_ARDUPILOTMEGA, {{"silent", true}}));
    missions()->loadFromVehicle();

    QVERIFY(!missions()->writeArduPilotGuidedMissionItem(QGeoCoordinate(47.41, 8.55, 25), false));
    QCOMPARE(_messages->texts(),
             QStringList{"Unable to go to location: a mission transfer with the vehicle is in progress."});
    QVERIFY(_fixture->fieldsAtPeer("MISSION_ITEM").isEmpty());

    // Without a link nothing starts: no transfer is left waiting.
    _fixture.reset();
    _fixture = std::make_unique<PeerVehicleFixture>();
    _messages->clear();
    QVERIFY(start(*_fixture, MAV_AUTOPILOT_ARDUPILOTMEGA));
    // The link is dropped only after start() has connected the vehicle, so the refusal comes from
    // the missing link and not from a missing vehicle.
    _fixture->dropLink();
    QVERIFY(!missions()->writeArduPilotGuidedMissionItem(QGeoCoordinate(47.41, 8.55, 25), false));
    QCOMPARE(_messages->texts(), QStringList{"Unable to go to location: the vehicle has no link."});
    QVERIFY(!missions()->inProgress());
}

OBK_REGISTER_TEST(MissionManagerTest);
#include "MissionManagerTest.moc"
