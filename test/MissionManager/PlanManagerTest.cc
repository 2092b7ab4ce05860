/*
 * Drives PlanManager's uploads, downloads and clears against a scripted peer and checks both ends:
 * the frames and stored items at the peer, and the signals, item list and user messages on this
 * side. A test that talks to the peer first calls start() with an autopilot and, where needed, a
 * JSON script of how the peer misbehaves, then begins an exchange and looks at what came of it.
 * The peer answers in real time while the engine's time-outs run on the fixture's clock, which the
 * tests move by hand, so retry times can be compared exactly. Most checks that nothing happened
 * come after a flush or a signal, since an empty list proves nothing while frames are still under
 * way.
 */
#include "PlanTransferPeer.h"
#include "common/AppMessageRecorder.h"
#include "common/OBKTestMain.h"

#include "MissionManager/MissionItem.h"
#include "MissionManager/MissionManager.h"
#include "MissionManager/PlanManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QSet>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace PlanTransferPeer;

// The plan transfer engine against the scripted vehicle's mission server over UDP: what goes on
// the wire for PX4 and ArduPilot, read-back, the vehicle's refusals, silence, a lost final
// acknowledgement, foreign traffic, and round trips over a link that loses and repeats frames
// both ways.
class PlanManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void coordinateOnTheWire_data();
    void coordinateOnTheWire();
    void write_data();
    void write();
    void invalidSequenceAck_data();
    void invalidSequenceAck();
    void coordinateOutOfRangeRefused();
    void silentVehicle();
    void silentVehicleOtherExchanges_data();
    void silentVehicleOtherExchanges();
    void rejectedItemNamed();
    void lostFinalAckRecovered();
    void retriesCountedPerRequest();
    void bigUploadProgressInWholePercents();
    void foreignMessagesIgnored_data();
    void foreignMessagesIgnored();
    void lossyRoundTrip_data();
    void lossyRoundTrip();

private:
    Vehicle *vehicle() const { return _fixture->vehicle(); }
    MissionManager *missions() const { return vehicle()->missionManager(); }
    // Waits for the write to end; its error flag.
    bool written(QSignalSpy &sent);

    // Both are null outside a test: init() makes them and cleanup() drops them. vehicle() and
    // missions() dereference the fixture unchecked, so pointers got from them must not be kept
    // beyond the row.
    std::unique_ptr<PeerVehicleFixture> _fixture;
    std::unique_ptr<AppMessageRecorder> _messages;
};

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Kept as int because QTest's data rows take only the exact column type; a bare enumerator would
// need a cast, as MAV_FRAME_MISSION has below.
constexpr int kWaypoint = MAV_CMD_NAV_WAYPOINT;
constexpr int kRelative = MAV_FRAME_GLOBAL_RELATIVE_ALT;

MissionItem *home()
{
    return item(kWaypoint, MAV_FRAME_GLOBAL, 0, 47.3977419, 8.5455938, 488);
}

// The stored x is in units of 1e-7 degree: 473977419 gives 47.3977419. This holds for items in a
// global frame, not for MAV_FRAME_MISSION, whose x is unscaled.
double wireLatitude(const QJsonObject &item)
{
    return item.value("x").toDouble() * 1e-7;
}

} // namespace

// Qt Test calls this before each data row as well as each test function, so no row sees the plan,
// script or messages of the one before.
void PlanManagerTest::init()
{
    _fixture = std::make_unique<PeerVehicleFixture>();
    _messages = std::make_unique<AppMessageRecorder>();
}

void PlanManagerTest::cleanup()
{
    // The fixture goes first, so the recorder still exists while the vehicle is taken down.
    _fixture.reset();
    _messages.reset();
}

bool PlanManagerTest::written(QSignalSpy &sent)
{
    // QSignalSpy::wait() returns only for a new emission, so a write that has already ended must
    // be caught by isEmpty() or it would cost the full 20 s. A time-out gives false just as a
    // failed write does; callers that expect a failure therefore compare the message too.
    if (sent.isEmpty() && !sent.wait(20000)) {
        return false;
    }
    // The signal's argument is true on error, hence the negation.
    return !sent.first().first().toBool();
}

void PlanManagerTest::coordinateOnTheWire_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("frame");
    QTest::addColumn<bool>("sendable");
    QTest::addColumn<int>("wire");
    QTest::addColumn<double>("readBack"); // NaN: reads back as NaN

    // Truncation gave 473977418: each round trip crept south.
    QTest::newRow("rounded, not truncated") << 47.3977419 << kRelative << true << 473977419 << 47.3977419;
    // The product with 1e7 may land a hair to either side of -85455938; rounding to nearest
    // absorbs both, where cutting the fraction would lose one unit on one side.
    QTest::newRow("negative rounds away from 0") << -8.5455938 << kRelative << true << -85455938 << -8.5455938;
    // The largest 32-bit value is set aside for this, so it must come back as NaN and not as
    // 214.7483647 degrees.
    QTest::newRow("NaN is MAVLink's unset") << kNaN << kRelative << true << std::numeric_limits<int>::max() << kNaN;
    // Times 1e7 this is 2147483648, one more than a qint32 holds; the next row is 2147483649 below
    // zero, one less than it holds. Their last two columns are placeholders, as the test returns
    // before it reads them.
    QTest::newRow("beyond 32 bits") << 214.7483648 << kRelative << false << 0 << 0.0;
    QTest::newRow("below 32 bits") << -214.7483649 << kRelative << false << 0 << 0.0;
    // In this frame x and y are plain parameters, so there is no factor of 1e7, and the fraction
    // is lost for good: 12.7 goes out as 13 and reads back as 13.
    QTest::newRow("mission frame unscaled, rounded") << 12.7 << int(MAV_FRAME_MISSION) << true << 13 << 13.0;
}

void PlanManagerTest::coordinateOnTheWire()
{
    QFETCH(double, value);
    QFETCH(int, frame);
    QFETCH(bool, sendable);
    QFETCH(int, wire);
    QFETCH(double, readBack);

    qint32 packed = 0;
    QCOMPARE(PlanManager::coordinateToWire(value, frame, &packed), sendable);
    if (!sendable) {
        return;
    }
    QCOMPARE(packed, wire);
    const double back = PlanManager::coordinateFromWire(packed, frame);
    if (std::isnan(readBack)) {
        QVERIFY(std::isnan(back));
    } else {
        // The tolerance is a hundredth of the wire's step of 1e-7 degree, so a value one unit off
        // fails.
        QVERIFY2(qAbs(back - readBack) < 1e-9, qPrintable(QString::number(back, 'g', 12)));
    }
}

void PlanManagerTest::write_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<QList<int>>("commands"); // after home
    QTest::addColumn<QList<int>>("storedCommands");
    QTest::addColumn<double>("storedJumpTarget"); // param1 of the stored DO_JUMP; NaN: none
    QTest::addColumn<double>("readJumpTarget");

    // PX4 keeps home out of the mission: the jump to item 1 (A) becomes a jump to 0.
    QTest::newRow("PX4 without home, jump renumbered")
        << int(MAV_AUTOPILOT_PX4) << QList<int>{kWaypoint, MAV_CMD_DO_JUMP, kWaypoint}
        << QList<int>{kWaypoint, MAV_CMD_DO_JUMP, kWaypoint} << 0.0 << 1.0;
    // Two commands make three stored items, because home goes out as item 0. Without a DO_JUMP in
    // the row its two NaN targets are not compared with anything.
    QTest::newRow("ArduPilot with home") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << QList<int>{kWaypoint, kWaypoint}
                                         << QList<int>{kWaypoint, kWaypoint, kWaypoint} << kNaN << kNaN;
    QTest::newRow("PX4 home only: an empty mission") << int(MAV_AUTOPILOT_PX4) << QList<int>{} << QList<int>{} << kNaN
                                                     << kNaN;
}

void PlanManagerTest::write()
{
    QFETCH(int, autopilot);
    QFETCH(QList<int>, commands);
    QFETCH(QList<int>, storedCommands);
    QFETCH(double, storedJumpTarget);
    QFETCH(double, readJumpTarget);
    QVERIFY(start(*_fixture, MAV_AUTOPILOT(autopilot)));

    QList<MissionItem *> items{home()};
    for (int i = 0; i < commands.count(); ++i) {
        // Sequence 1 is the first waypoint after home. The upload to PX4 takes one off the target
        // and the download adds it again, so the jump is stored as 0 and read as 1.
        const double param1 = commands.at(i) == MAV_CMD_DO_JUMP ? 1.0 : 0.0;
        MissionItem *next = item(commands.at(i), kRelative, param1, 47.39 + i * 0.001, 8.54, 30);
        next->setSequenceNumber(i + 1);
        items.append(next);
    }
    QSignalSpy sent(missions(), &PlanManager::sendComplete);
    missions()->writeMissionItems(items);
    QVERIFY(written(sent));

    // The qualifier is needed: the new variable is already in scope in its own initializer and
    // hides the function of the same name.
    const QJsonArray stored = PlanTransferPeer::stored(*_fixture, MAV_MISSION_TYPE_MISSION);
    QList<int> storedCmds;
    for (const QJsonValue &value : stored) {
        storedCmds.append(value.toObject().value("command").toInt());
        if (value.toObject().value("command").toInt() == MAV_CMD_DO_JUMP) {
            QCOMPARE(value.toObject().value("param1").toDouble(), storedJumpTarget);
        }
    }
    QCOMPARE(storedCmds, storedCommands);
    // The last count is taken since a repeated request would be recorded as well. For the plan of
    // home alone it must be 0, which still has to be sent.
    QCOMPARE(received(*_fixture, "MISSION_COUNT").last().value("count").toInt(), storedCommands.count());
    // Only the first item goes out as the current one.
    for (const QJsonObject &frame : received(*_fixture, "MISSION_ITEM_INT")) {
        // Sequence 0 is home on ArduPilot and the first waypoint on PX4. The empty mission has no
        // frames, so the loop does not run for it.
        QCOMPARE(frame.value("current").toInt(), frame.value("seq").toInt() == 0 ? 1 : 0);
        QCOMPARE(frame.value("target_component").toInt(), int(MAV_COMP_ID_AUTOPILOT1));
    }
    QCOMPARE(missions()->missionItems().count(), storedCommands.count());

    // The spy has to exist before the load starts, and wait() then runs the event loop that
    // receives the peer's answers.
    QSignalSpy loaded(missions(), &PlanManager::newMissionItemsAvailable);
    missions()->loadFromVehicle();
    QVERIFY(loaded.wait(20000));
    QCOMPARE(missions()->missionItems().count(), storedCommands.count());
    for (const MissionItem *read : missions()->missionItems()) {
        if (read->command() == MAV_CMD_DO_JUMP) {
            QCOMPARE(read->param1(), readJumpTarget);
        }
    }
    // Retries or notices that reach the user count as a failure even though the plan arrived
    // intact.
    QVERIFY(_messages->texts().isEmpty());
}

void PlanManagerTest::invalidSequenceAck_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<QString>("shown"); // empty: the write completes

    // ArduPilot sends MAV_MISSION_INVALID_SEQUENCE where nothing is wrong.
    QTest::newRow("ArduPilot ignores it") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << QString();
    // Only the beginning is compared, so the text after "Command: " is left open.
    QTest::newRow("PX4 fails on it") << int(MAV_AUTOPILOT_PX4)
                                     << "Mission transfer failed. Error: Received mission item out of sequence. "
                                        "Item #0 Command: ";
}

void PlanManagerTest::invalidSequenceAck()
{
    QFETCH(int, autopilot);
    QFETCH(QString, shown);
    QVERIFY(start(*_fixture, MAV_AUTOPILOT(autopilot), {{"spuriousAck13", true}}));

    QSignalSpy sent(missions(), &PlanManager::sendComplete);
    missions()->writeMissionItems({home(), item(kWaypoint, kRelative, 0, 47.4, 8.5, 20), item(kWaypoint, kRelative, 0, 47.5, 8.5, 20)});
    // An empty text stands for success, so one comparison covers both autopilots: the write must
    // end well exactly when no message is expected.
    QCOMPARE(written(sent), shown.isEmpty());
    if (shown.isEmpty()) {
        QVERIFY(_messages->texts().isEmpty());
    } else {
        QCOMPARE(_messages->texts().count(), 1);
        QVERIFY2(_messages->texts().first().startsWith(shown), qPrintable(_messages->texts().first()));
    }
}

void PlanManagerTest::coordinateOutOfRangeRefused()
{
    QVERIFY(start(*_fixture, MAV_AUTOPILOT_PX4));

    QSignalSpy sent(missions(), &PlanManager::sendComplete);
    // Latitude 300 scales to 3000000000, beyond 32 bits. It is the third entry of the list but is
    // named #1, because PX4's numbering leaves home out and starts at 0.
    missions()->writeMissionItems({home(), item(kWaypoint, kRelative, 0, 47.4, 8.5, 20), item(kWaypoint, kRelative, 0, 300, 8.5, 20)});
    // No wait here: the refusal must be signalled before writeMissionItems() returns.
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent.first().first().toBool(), true);
    QVERIFY(!missions()->inProgress());
    QCOMPARE(_messages->texts(),
             QStringList{"Mission transfer failed. Error: Item #1 has a coordinate out of range (300, 8.5). Send to Vehicle failed."});
    // No count has reached the vehicle, so a plan with one bad item does not open an exchange that
    // would have to be broken off halfway.
    QVERIFY(_fixture->fieldsAtPeer("MISSION_COUNT").isEmpty());
}

void PlanManagerTest::silentVehicle()
{
    QVERIFY(start(*_fixture, MAV_AUTOPILOT_PX4, {{"silent", true}}));
    const qint64 begin = _fixture->clock().msecs();

    missions()->writeMissionItems({home(), item(kWaypoint, kRelative, 0, 47.4, 8.5, 20)});
    QList<qint64> sentAt;
    for (int i = 0; i < 7; ++i) {
        // The frame is awaited in real time while the engine's clock stands still; only then is
        // the clock moved. Advancing first could run a time-out before the peer has seen the
        // request.
        QVERIFY(!_fixture->peer().waitForEvent("message", {{"name", "MISSION_COUNT"}}).isEmpty());
        sentAt.append(_fixture->clock().msecs() - begin);
        // Checked before each advance, so the failure may appear only after the seventh one, at
        // 10500 ms.
        QVERIFY(_messages->texts().isEmpty());
        _fixture->clock().advance(PlanManager::kAckTimeoutMsecs);
    }
    // The first count and six repeats. The times are exact multiples of 1500 because nothing but
    // the loop moves the clock.
    QCOMPARE(sentAt, (QList<qint64>{0, 1500, 3000, 4500, 6000, 7500, 9000}));
    QCOMPARE(_messages->texts(),
             QStringList{"Mission transfer failed. Error: Mission write mission count failed, maximum retries exceeded."});
    QVERIFY(!missions()->inProgress());
    QCOMPARE(_fixture->fieldsAtPeer("MISSION_COUNT").count(), 7);
}

void PlanManagerTest::silentVehicleOtherExchanges_data()
{
    QTest::addColumn<QString>("exchange");
    QTest::addColumn<QJsonObject>("missions");
    QTest::addColumn<QString>("repeated");
    QTest::addColumn<QString>("shown");

    QTest::newRow("read, no count") << "read" << QJsonObject{{"silent", true}} << "MISSION_REQUEST_LIST"
                                    << "Mission request list failed, maximum retries exceeded.";
    // The peer has a plan of two items and announces it, but does not hand the items over. The
    // read thus gets past its first request and stalls on the second kind.
    const QJsonObject withheld{{"withholdItems", true},
                               {"plans", QJsonObject{{"0", QJsonArray{QJsonObject{{"command", kWaypoint}},
                                                                      QJsonObject{{"command", kWaypoint}}}}}}};
    QTest::newRow("read, no item") << "read" << withheld << "MISSION_REQUEST_INT"
                                   << "Mission read failed, maximum retries exceeded.";
    QTest::newRow("remove all") << "remove" << QJsonObject{{"silent", true}} << "MISSION_CLEAR_ALL"
                                << "Mission remove all, maximum retries exceeded.";
}

// Each exchange asks six times more, one ack time-out apart, before it gives up and says so.
void PlanManagerTest::silentVehicleOtherExchanges()
{
    QFETCH(QString, exchange);
    QFETCH(QJsonObject, missions);
    QFETCH(QString, repeated);
    QFETCH(QString, shown);
    QVERIFY(start(*_fixture, MAV_AUTOPILOT_PX4, missions));

    if (exchange == QLatin1String("read")) {
        // The fetched JSON object named missions hides the member function, hence this-> in this
        // test.
        this->missions()->loadFromVehicle();
    } else {
        this->missions()->removeAll();
    }
    for (int i = 1; i <= 7; ++i) {
        // Equality with i also catches a request sent too often: with more than i the comparison
        // cannot come true and times out.
        QTRY_COMPARE_WITH_TIMEOUT(received(*_fixture, repeated).count(), i, 10000);
        QVERIFY(_messages->texts().isEmpty());
        // To the next request or the end, in steps: an item is waited for less long than the
        // count, and less long still on a link whose round trip is known.
        const quint32 sent = vehicle()->messagesSent();
        // The loop stops as soon as a frame leaves or a message appears; running on would eat into
        // the next request's time-out. Steps from 0 to 1500 make at most 151 advances, 1510 ms,
        // just enough for the longest wait.
        for (int waited = 0; waited <= PlanManager::kAckTimeoutMsecs && vehicle()->messagesSent() == sent
                             && _messages->texts().isEmpty();
             waited += 10) {
            _fixture->clock().advance(10);
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(_messages->texts(), QStringList{"Mission transfer failed. Error: " + shown}, 10000);
    QVERIFY(!this->missions()->inProgress());
    // Still seven after the message: giving up must not send an eighth.
    QCOMPARE(received(*_fixture, repeated).count(), 7);
}

void PlanManagerTest::rejectedItemNamed()
{
    // The vehicle refuses item 3 (the fourth after home) for its latitude.
    QVERIFY(start(*_fixture, MAV_AUTOPILOT_PX4,
                  {{"reject", QJsonArray{QJsonObject{{"type", 0}, {"seq", 3}, {"result", MAV_MISSION_INVALID_PARAM5_X}}}}}));
    QList<MissionItem *> items{home()};
    for (int i = 0; i < 5; ++i) {
        // Latitudes run 47.25, 48.25 and so on, so the value in the message tells which item was
        // meant: sequence 3 without home is i = 3, latitude 50.25. Quarters are exact in binary,
        // so the text has no stray digits.
        items.append(item(kWaypoint, kRelative, 0, 47.25 + i, 8.5, 20));
    }
    QSignalSpy sent(missions(), &PlanManager::sendComplete);
    missions()->writeMissionItems(items);
    QVERIFY(!written(sent));
    QCOMPARE(_messages->texts(), QStringList{"Mission transfer failed. Error: Param 5 invalid value. Item #3 Command: "
                                             "Waypoint Value: 50.25"});
    // After a refusal the manager must not present the plan as one the vehicle holds.
    QVERIFY(missions()->missionItems().isEmpty());
}

void PlanManagerTest::lostFinalAckRecovered()
{
    QVERIFY(start(*_fixture, MAV_AUTOPILOT_PX4, {{"withholdFinalAck", 1}}));
    QSignalSpy sent(missions(), &PlanManager::sendComplete);
    missions()->writeMissionItems({home(), item(kWaypoint, kRelative, 0, 47.4, 8.5, 20), item(kWaypoint, kRelative, 0, 47.5, 8.5, 20)});
    QCOMPARE(stored(*_fixture, MAV_MISSION_TYPE_MISSION).count(), 2);
    // Whatever the peer did send has been handled by now, so the missing signal means the engine
    // is truly waiting.
    QVERIFY(_fixture->flushFromPeer());
    QVERIFY(sent.isEmpty());

    // The last item again, and the vehicle repeats its acknowledgement.
    _fixture->clock().advance(PlanManager::kAckTimeoutMsecs);
    QVERIFY(written(sent));
    QVERIFY(_messages->texts().isEmpty());
    QCOMPARE(received(*_fixture, "MISSION_ITEM_INT").last().value("seq").toInt(), 1);
    // Sequences 0, 1 and 1 again: only the last item is repeated, not the whole plan.
    QCOMPARE(received(*_fixture, "MISSION_ITEM_INT").count(), 3);
}

// Each request has its own retries: a count asked for again up to the limit leaves the final
// acknowledgement all of its own.
void PlanManagerTest::retriesCountedPerRequest()
{
    // The peer passes over kMaxRetries + 1 counts and answers the next, which makes the
    // kMaxRetries + 2 checked below. The withheld acknowledgement then needs one more retry, which
    // a tally carried over from the counts would no longer allow.
    QVERIFY(start(*_fixture, MAV_AUTOPILOT_PX4, {{"ignoreCounts", PlanManager::kMaxRetries + 1}, {"withholdFinalAck", 1}}));
    QSignalSpy sent(missions(), &PlanManager::sendComplete);
    missions()->writeMissionItems({home(), item(kWaypoint, kRelative, 0, 47.4, 8.5, 20), item(kWaypoint, kRelative, 0, 47.5, 8.5, 20)});
    // written() would not do here: it waits in real time without moving the engine's clock, so the
    // repeats would not fall due.
    QVERIFY2(runUntil(*_fixture, [&] { return !sent.isEmpty(); }, 120000), "upload did not end");
    QVERIFY2(_messages->texts().isEmpty(), qPrintable(_messages->texts().join('\n')));
    QCOMPARE(sent.first().first().toBool(), false);
    QCOMPARE(received(*_fixture, "MISSION_COUNT").count(), PlanManager::kMaxRetries + 2);
    QCOMPARE(stored(*_fixture, MAV_MISSION_TYPE_MISSION).count(), 2);
}

// Each progress step repaints the window: a big plan moves it by whole percents, not per item, so
// the main thread stays free for the vehicle's requests.
void PlanManagerTest::bigUploadProgressInWholePercents()
{
    QVERIFY(start(*_fixture, MAV_AUTOPILOT_PX4));
    // Three items to a percent, so a step for each item would go far over the limit checked below.
    constexpr int kItems = 300;
    QList<MissionItem *> items{home()};
    for (int i = 1; i <= kItems; ++i) {
        MissionItem *next = item(kWaypoint, kRelative, 0, 47.3 + i * 1e-5, 8.5 - i * 1e-5, 20 + i % 7);
        next->setSequenceNumber(i);
        items.append(next);
    }
    QList<double> steps;
    (void) connect(missions(), &PlanManager::progressPctChanged, this, [&steps](double pct) { steps.append(pct); });
    QSignalSpy sent(missions(), &PlanManager::sendComplete);
    missions()->writeMissionItems(items);
    QVERIFY2(runUntil(*_fixture, [&] { return !sent.isEmpty(); }, 120000), "upload did not end");
    QCOMPARE(sent.first().first().toBool(), false);
    QCOMPARE(stored(*_fixture, MAV_MISSION_TYPE_MISSION).count(), kItems);

    // Whole percents from 0 to 100 are 101 steps; two more are tolerated.
    QVERIFY2(steps.size() <= 103, qPrintable(QString::number(steps.size())));
    QCOMPARE(steps.first(), 0.0);
    QCOMPARE(steps.last(), 1.0);
    // Equal neighbours pass, but the bar may not go back.
    QVERIFY(std::is_sorted(steps.cbegin(), steps.cend()));
    // Every percent is told: the bar still moves smoothly.
    QSet<int> percents;
    for (double pct : steps) {
        percents.insert(int(pct * 100));
    }
    QCOMPARE(percents.size(), 101);
}

void PlanManagerTest::foreignMessagesIgnored_data()
{
    QTest::addColumn<int>("compid");
    QTest::addColumn<int>("targetSystem");
    QTest::addColumn<int>("targetComponent");

    // Each row is wrong in one field alone; the right address is component 1 of the vehicle, to
    // system 255 and component 190. A filter that skips one of the three fields fails in its row.
    QTest::newRow("a camera of the vehicle") << int(MAV_COMP_ID_CAMERA) << 255 << 190;
    QTest::newRow("to another station") << 1 << 200 << 190;
    QTest::newRow("to another component of ours") << 1 << 255 << 50;
}

void PlanManagerTest::foreignMessagesIgnored()
{
    QFETCH(int, compid);
    QFETCH(int, targetSystem);
    QFETCH(int, targetComponent);
    // The silent peer leaves the read waiting for its count, the state in which a foreign count or
    // acknowledgement would do harm.
    QVERIFY(start(*_fixture, MAV_AUTOPILOT_PX4, {{"silent", true}}));

    QSignalSpy loaded(missions(), &PlanManager::newMissionItemsAvailable);
    QSignalSpy errors(missions(), &PlanManager::error);
    missions()->loadFromVehicle();
    QVERIFY(!_fixture->peer().waitForEvent("message", {{"name", "MISSION_REQUEST_LIST"}}).isEmpty());
    const QJsonObject to{{"target_system", targetSystem}, {"target_component", targetComponent}, {"mission_type", 0}};
    QJsonObject count = to;
    // Each foreign message would leave its own trace if it were taken: the count of 3 a
    // MISSION_REQUEST_INT, the acknowledgement an error, the current item a changed index.
    count.insert("count", 3);
    QJsonObject ack = to;
    ack.insert("type", int(MAV_MISSION_ERROR));
    QJsonObject current{{"seq", 6}};
    for (const auto &[name, fields] : {std::pair{"MISSION_COUNT", count}, std::pair{"MISSION_ACK", ack},
                                       std::pair{"MISSION_CURRENT", current}}) {
        _fixture->peer().command({{"do", "send"}, {"name", name}, {"fields", fields}, {"compid", compid}});
    }
    QVERIFY(_fixture->flushFromPeer());
    QVERIFY(errors.isEmpty());
    QVERIFY(loaded.isEmpty());
    QVERIFY(missions()->inProgress());
    QVERIFY(_fixture->fieldsAtPeer("MISSION_REQUEST_INT").isEmpty());
    // MISSION_CURRENT has no target fields. From component 1 it is therefore the autopilot's own
    // report and may move the index; only the camera's has to be ignored.
    if (compid != 1) {
        QCOMPARE(missions()->currentIndex(), -1);
    }

    // The vehicle's own answer still counts.
    count.insert("target_system", 255);
    count.insert("target_component", 190);
    // A count of 0 finishes the read at once, without item requests. That it does finish shows the
    // read was still alive and had not just gone quiet.
    count.insert("count", 0);
    _fixture->peer().command({{"do", "send"}, {"name", "MISSION_COUNT"}, {"fields", count}});
    QVERIFY(loaded.wait(10000));
    QVERIFY(errors.isEmpty());
}

void PlanManagerTest::lossyRoundTrip_data()
{
    QTest::addColumn<int>("planType");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("seed");

    QTest::newRow("60-item mission") << int(MAV_MISSION_TYPE_MISSION) << 60 << 7;
    QTest::newRow("60-item mission, other seed") << int(MAV_MISSION_TYPE_MISSION) << 60 << 1234;
    // Two polygons, two circles and a return point.
    QTest::newRow("fence") << int(MAV_MISSION_TYPE_FENCE) << 10 << 99;
}

void PlanManagerTest::lossyRoundTrip()
{
    QFETCH(int, planType);
    QFETCH(int, count);
    QFETCH(int, seed);
    // Three different seeds, so that losses in, losses out and repeats do not fall on the frames
    // in step.
    const QJsonObject loss{{"probability", 0.2}, {"seed", seed}};
    const QJsonObject duplicate{{"probability", 0.1}, {"seed", seed + 1}};
    const QJsonObject lossIn{{"probability", 0.2}, {"seed", seed + 2}};
    // The vehicle asks again for a lost item every 50 ms (for 10 s), well inside the engine's
    // time-out: its re-requests run in real time, and 250 ms would make the uploads slow.
    const QJsonObject requests{{"requestMs", 50}, {"requestTries", 200}};
    // ArduPilot's mission keeps its item 0, so the stored count equals the list's length for
    // missions and fences alike, and the sequence numbers below start at 0.
    QVERIFY(start(*_fixture, MAV_AUTOPILOT_ARDUPILOTMEGA, requests,
                  {{"loss", loss}, {"duplicate", duplicate}, {"lossIn", lossIn}, {"duplicateIn", duplicate}}));

    // The vehicle's own fence engine is not under test here: a second one of the same type.
    PlanManager *engine = planType == MAV_MISSION_TYPE_MISSION ? missions() : new PlanManager(vehicle(), planType);
    QList<MissionItem *> items;
    for (int i = 0; i < count; ++i) {
        int command = kWaypoint;
        double param1 = 0;
        if (planType == MAV_MISSION_TYPE_FENCE) {
            // 3-vertex inclusion polygon, 4-vertex exclusion polygon, two circles, return point.
            command = i < 3 ? MAV_CMD_NAV_FENCE_POLYGON_VERTEX_INCLUSION
                      : i < 7 ? MAV_CMD_NAV_FENCE_POLYGON_VERTEX_EXCLUSION
                      : i < 9 ? MAV_CMD_NAV_FENCE_CIRCLE_INCLUSION
                              : MAV_CMD_NAV_FENCE_RETURN_POINT;
            // For a vertex this is the number of vertices of its polygon, the same on each of
            // them; for the circles it is the radius, 107 and 108.
            param1 = i < 3 ? 3 : i < 7 ? 4 : i < 9 ? 100 + i : 0;
        }
        // The steps are finer than the wire's 1e-7 degree, so the values need rounding. For i = 1
        // the latitude 47.3978653567 travels as 473978654 and comes back 0.43e-7 off, within the
        // tolerance of 1e-7 used below.
        MissionItem *next = item(command, kRelative, param1, 47.3977419 + i * 0.0001234567, 8.5455938 - i * 0.0000765432, 20 + i);
        next->setSequenceNumber(i);
        items.append(next);
    }
    // The values are copied out before the write, so the comparisons do not rely on the items
    // after they have been handed to the engine.
    QList<std::array<double, 4>> expected;
    for (const MissionItem *each : items) {
        expected.append({double(each->command()), each->param1(), each->param5(), each->param6()});
    }

    QSignalSpy sent(engine, &PlanManager::sendComplete);
    QSignalSpy errors(engine, &PlanManager::error);
    engine->writeMissionItems(items);
    QVERIFY2(runUntil(*_fixture, [&] { return !sent.isEmpty(); }, 120000), "upload did not end");
    // The condition inside the message keeps first() off an empty list should the text be built
    // when the check passes.
    QVERIFY2(errors.isEmpty(), qPrintable(errors.isEmpty() ? QString() : errors.first().at(1).toString()));
    QCOMPARE(sent.first().first().toBool(), false);

    // The vehicle holds every item once, in order.
    const QJsonArray stored = PlanTransferPeer::stored(*_fixture, planType);
    // Together with the comparison by index this rules out gaps, repeats and swapped items: a
    // duplicated frame must not be stored twice.
    QCOMPARE(stored.count(), count);
    for (int i = 0; i < count; ++i) {
        QCOMPARE(stored.at(i).toObject().value("command").toInt(), int(expected.at(i)[0]));
        QVERIFY(qAbs(wireLatitude(stored.at(i).toObject()) - expected.at(i)[2]) < 1e-7);
    }

    QSignalSpy loaded(engine, &PlanManager::newMissionItemsAvailable);
    engine->loadFromVehicle();
    QVERIFY2(runUntil(*_fixture, [&] { return !loaded.isEmpty(); }, 120000), "download did not end");
    QVERIFY2(errors.isEmpty(), qPrintable(errors.isEmpty() ? QString() : errors.first().at(1).toString()));
    QCOMPARE(engine->missionItems().count(), count);
    for (int i = 0; i < count; ++i) {
        const MissionItem *read = engine->missionItems().at(i);
        QCOMPARE(read->sequenceNumber(), i);
        QCOMPARE(read->command(), int(expected.at(i)[0]));
        // Compared without a tolerance: the values are small whole numbers, which pass through the
        // message's float field unchanged.
        QCOMPARE(read->param1(), expected.at(i)[1]);
        QVERIFY(qAbs(read->param5() - expected.at(i)[2]) < 1e-7);
        QVERIFY(qAbs(read->param6() - expected.at(i)[3]) < 1e-7);
    }
}

OBK_REGISTER_TEST(PlanManagerTest);
#include "PlanManagerTest.moc"
