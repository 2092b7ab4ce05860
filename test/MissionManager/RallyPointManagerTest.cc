/*
 * Transfers rally points between a vehicle's RallyPointManager and a scripted peer, and checks
 * both the manager's list and what the peer stored or received. Each test starts the fixture with
 * its own peer set-up, puts spies on the manager's signals, begins a transfer and waits for its
 * completion signal before reading any result. start has to succeed first, because rally() reaches
 * the manager through the fixture's vehicle.
 */
#include "PlanTransferPeer.h"
#include "common/AppMessageRecorder.h"
#include "common/OBKTestMain.h"

#include "MissionManager/MissionCommandTree.h"
#include "MissionManager/RallyPointManager.h"
#include "Vehicle/Vehicle.h"

#include <QtPositioning/QGeoCoordinate>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace PlanTransferPeer;

// Rally points to and from the scripted vehicle's mission server over UDP: the items on the wire,
// a read with a foreign item, a refused write, and a round trip over a lossy link.
class RallyPointManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void writeThenRead_data();
    void writeThenRead();
    void readStopsAtForeignItem();
    void refusedWriteForgetsPoints();

private:
    // Goes through the fixture on each call, so it needs a fixture whose start has succeeded.
    RallyPointManager *rally() const { return _fixture->vehicle()->rallyPointManager(); }

    std::unique_ptr<PeerVehicleFixture> _fixture;
    std::unique_ptr<AppMessageRecorder> _messages;
};

namespace {

// The steps have eight decimals, one more than the wire's 1e-7 degrees, so rounding takes part in
// the test. Point 1 is at 47.39897647, 8.54482837 and altitude 41; the rising altitude also shows
// up swapped points.
QList<QGeoCoordinate> points(int count)
{
    QList<QGeoCoordinate> made;
    for (int i = 0; i < count; ++i) {
        made.append(QGeoCoordinate(47.3977419 + i * 0.00123457, 8.5455938 - i * 0.00076543, 40 + i));
    }
    return made;
}

// Latitude and longitude travel as whole units of 1e-7 degrees and the altitude as a float, so
// exact equality cannot be asked for. The order counts, and lists of different length are never
// the same.
bool samePoints(const QList<QGeoCoordinate> &a, const QList<QGeoCoordinate> &b)
{
    if (a.count() != b.count()) {
        return false;
    }
    for (qsizetype i = 0; i < a.count(); ++i) {
        if (qAbs(a.at(i).latitude() - b.at(i).latitude()) >= 1e-7 ||
            qAbs(a.at(i).longitude() - b.at(i).longitude()) >= 1e-7 || qAbs(a.at(i).altitude() - b.at(i).altitude()) > 1e-4) {
            return false;
        }
    }
    return true;
}

QJsonObject rallyItem(int command)
{
    // x and y are degrees times 1e7, as in MISSION_ITEM_INT: 473977419 stands for 47.3977419. z is
    // in metres.
    return {{"command", command}, {"frame", int(MAV_FRAME_GLOBAL_RELATIVE_ALT)}, {"x", 473977419}, {"y", 85455938}, {"z", 50}};
}

} // namespace

void RallyPointManagerTest::init()
{
    _fixture = std::make_unique<PeerVehicleFixture>();
    _messages = std::make_unique<AppMessageRecorder>();
}

void RallyPointManagerTest::cleanup()
{
    // The fixture goes first, so the recorder is still there for messages sent while the vehicle
    // is taken down.
    _fixture.reset();
    _messages.reset();
}

void RallyPointManagerTest::writeThenRead_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("lossy");

    QTest::newRow("three points") << 3 << false;
    // 20 % of the frames lost each way, and some repeated.
    QTest::newRow("five points, lossy link") << 5 << true;
}

void RallyPointManagerTest::writeThenRead()
{
    QFETCH(int, count);
    QFETCH(bool, lossy);
    QJsonObject link;
    if (lossy) {
        // Loss and duplication are set for both directions, each with a fixed seed of its own.
        link = {{"loss", QJsonObject{{"probability", 0.2}, {"seed", 11}}},
                {"lossIn", QJsonObject{{"probability", 0.2}, {"seed", 12}}},
                {"duplicate", QJsonObject{{"probability", 0.1}, {"seed", 13}}},
                {"duplicateIn", QJsonObject{{"probability", 0.1}, {"seed", 14}}}};
    }
    QVERIFY(start(*_fixture, MAV_AUTOPILOT_PX4, {}, link));

    QSignalSpy sent(rally(), &RallyPointManager::sendComplete);
    QSignalSpy errors(rally(), &RallyPointManager::error);
    rally()->sendToVehicle(points(count));
    // The fixture runs on a manual clock, which runUntil moves on so that the manager's time-outs
    // fall due and lost frames are sent again. The bound is 60 seconds of real time.
    QVERIFY(runUntil(*_fixture, [&] { return !sent.isEmpty(); }, 60000));
    // The inner test keeps first() away from an empty list in case the message is evaluated
    // although the check holds.
    QVERIFY2(errors.isEmpty(), qPrintable(errors.isEmpty() ? QString() : errors.first().at(1).toString()));
    // The argument tells whether the transfer failed; refusedWriteForgetsPoints expects true.
    QCOMPARE(sent.first().first().toBool(), false);
    QVERIFY(samePoints(rally()->points(), points(count)));

    // On the wire: rally point items in frame 3, numbered by position, none twice.
    const QJsonArray stored = PlanTransferPeer::stored(*_fixture, MAV_MISSION_TYPE_RALLY);
    // A repeated frame that was stored twice would make this count too high.
    QCOMPARE(stored.count(), count);
    for (const QJsonValue &value : stored) {
        QCOMPARE(value.toObject().value("command").toInt(), int(MAV_CMD_NAV_RALLY_POINT));
        QCOMPARE(value.toObject().value("frame").toInt(), int(MAV_FRAME_GLOBAL_RELATIVE_ALT));
    }
    // These frames are not counted, since a lossy link can make the manager send an item more than
    // once.
    for (const QJsonObject &frame : received(*_fixture, "MISSION_ITEM_INT")) {
        QCOMPARE(frame.value("mission_type").toInt(), int(MAV_MISSION_TYPE_RALLY));
    }

    QSignalSpy loaded(rally(), &RallyPointManager::loadComplete);
    rally()->loadFromVehicle();
    QVERIFY(runUntil(*_fixture, [&] { return !loaded.isEmpty(); }, 60000));
    QVERIFY2(errors.isEmpty(), qPrintable(errors.isEmpty() ? QString() : errors.first().at(1).toString()));
    // The list held the same points after the write already, so it is the wait for loadComplete
    // above that shows a read took place.
    QVERIFY(samePoints(rally()->points(), points(count)));
}

void RallyPointManagerTest::readStopsAtForeignItem()
{
    // The waypoint in third place ends the list: the two points before it are kept, and the rally
    // point after it is not taken.
    const QJsonArray plan{rallyItem(MAV_CMD_NAV_RALLY_POINT), rallyItem(MAV_CMD_NAV_RALLY_POINT),
                          rallyItem(MAV_CMD_NAV_WAYPOINT), rallyItem(MAV_CMD_NAV_RALLY_POINT)};
    // The key "2" is the value of MAV_MISSION_TYPE_RALLY.
    QVERIFY(start(*_fixture, MAV_AUTOPILOT_PX4, {{"plans", QJsonObject{{"2", plan}}}}));

    QSignalSpy loaded(rally(), &RallyPointManager::loadComplete);
    rally()->loadFromVehicle();
    QVERIFY(loaded.wait(10000));
    QCOMPARE(rally()->points().count(), 2);
    // 473977419 on the wire has to come back as 47.3977419 degrees.
    QVERIFY(qAbs(rally()->points().at(1).latitude() - 47.3977419) < 1e-9);
    QCOMPARE(rally()->points().at(1).altitude(), 50.0);
}

void RallyPointManagerTest::refusedWriteForgetsPoints()
{
    // The peer refuses the item with sequence number 1, the second of the three, for want of
    // space. The message expected below names it as Item #1.
    QVERIFY(start(*_fixture, MAV_AUTOPILOT_PX4,
                  {{"reject", QJsonArray{QJsonObject{{"type", 2}, {"seq", 1}, {"result", MAV_MISSION_NO_SPACE}}}}}));
    QSignalSpy sent(rally(), &RallyPointManager::sendComplete);
    rally()->sendToVehicle(points(3));
    QVERIFY(sent.wait(10000));
    QCOMPARE(sent.first().first().toBool(), true);
    // The vehicle may hold anything now: the manager claims nothing.
    QVERIFY(rally()->points().isEmpty());
    // Comparing the whole list also demands that the refusal is reported once and that nothing
    // else is shown.
    QCOMPARE(_messages->texts(), QStringList{"Rally Point transfer failed. Error: Mission item exceeds storage space. "
                                             "Item #1 Command: " +
                                             MissionCommandTree::instance()->friendlyName(MAV_CMD_NAV_RALLY_POINT)});
}

OBK_REGISTER_TEST(RallyPointManagerTest);
#include "RallyPointManagerTest.moc"
