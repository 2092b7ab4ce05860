/*
 * Runs the rally point controller and manager of a plan against a scripted vehicle and checks what
 * each side holds after a read or a send. The fixture owns the vehicle and its time, startVehicle
 * builds a PlanMasterController on top of it, and _rally is borrowed from that master. Tests start
 * a transfer, then let runUntil drive the fixture until a signal spy has caught the completion.
 * The spies are created before the transfer starts, since they record only what is emitted after
 * them.
 */
#include "PlanTransferPeer.h"
#include "common/OBKTestMain.h"

#include "MissionManager/PlanMasterController.h"
#include "MissionManager/RallyPoint.h"
#include "MissionManager/RallyPointController.h"
#include "MissionManager/RallyPointManager.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QJsonArray>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

using namespace PlanTransferPeer;

namespace {

// The same type is the key "2" under "plans" in the missions the tests hand to the vehicle.
constexpr int kRallyPlanType = MAV_MISSION_TYPE_RALLY;
constexpr int kRallyWaitMs = 20000;

QJsonObject wireRallyItem(int command, double latitude, double longitude, double altitude)
{
    // Latitude and longitude travel as integers of 1e-7 degree, so 47.1 becomes 471000000, while
    // the altitude stays a plain number of metres.
    return {{"command", command}, {"frame", 3}, {"x", qRound(latitude * 1e7)}, {"y", qRound(longitude * 1e7)}, {"z", altitude}};
}

} // namespace

// The plan's rally points against the scripted vehicle's mission server over UDP: what a read
// keeps, and when the plan counts as uploaded.
class RallyPointTransferTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name: initTestCase runs once, init and cleanup run around each
    // test and each data row.
    void initTestCase();
    void init();
    void cleanup();

    void readStopsAtOtherCommand();
    void upload_data();
    void upload();
    void supportFollowsCapability();
    void unrequestedRead_data();
    void unrequestedRead();
    void showWaitsForInitialPlan();

private:
    bool startVehicle(const QJsonObject &missions, bool flyView = false);
    Vehicle *vehicle() const { return _fixture->vehicle(); }
    // Needs the fixture's vehicle, so call it only after startVehicle has succeeded.
    RallyPointManager *manager() const { return vehicle()->rallyPointManager(); }

    std::unique_ptr<PeerVehicleFixture> _fixture;
    std::unique_ptr<PlanMasterController> _master;
    // Owned by _master and set at the end of a successful startVehicle, so it is valid only from
    // there until cleanup.
    RallyPointController *_rally = nullptr;
};

void RallyPointTransferTest::initTestCase()
{
    SettingsManager::instance()->init();
}

void RallyPointTransferTest::init()
{
    _fixture = std::make_unique<PeerVehicleFixture>();
}

void RallyPointTransferTest::cleanup()
{
    // The controllers work on the fixture's vehicle, so they go before it.
    _master.reset();
    _fixture.reset();
}

// Returns false before any controller exists when the peer doesn't start. Callers wrap it in
// QVERIFY, which leaves the test before _rally is used.
bool RallyPointTransferTest::startVehicle(const QJsonObject &missions, bool flyView)
{
    if (!start(*_fixture, MAV_AUTOPILOT_PX4, missions)) {
        return false;
    }
    _master = std::make_unique<PlanMasterController>();
    // Plan view on the active vehicle, as the program has it.
    MultiVehicleManager::instance()->setActiveVehicle(vehicle());
    _fixture->advance(MultiVehicleManager::kPhaseDelayMsecs);
    // The view is chosen before start(), so the controllers start in the right mode.
    _master->setFlyView(flyView);
    _master->start();
    _rally = _master->rallyPointController();
    return true;
}

void RallyPointTransferTest::readStopsAtOtherCommand()
{
    // Command 16 in third place ends the read: the fourth item is a proper rally point, yet only
    // the first two are kept.
    const QJsonArray items{wireRallyItem(5100, 47.1, 8.1, 30), wireRallyItem(5100, 47.2, 8.2, 40), wireRallyItem(16, 47.3, 8.3, 50),
                           wireRallyItem(5100, 47.4, 8.4, 60)};
    QVERIFY(startVehicle({{"plans", QJsonObject{{"2", items}}}}));
    // Points being edited give way to the ones asked for.
    _rally->addPoint(QGeoCoordinate(40, 8));

    QSignalSpy shown(_rally, &RallyPointController::loadComplete);
    _rally->loadFromVehicle();
    QVERIFY(runUntil(*_fixture, [&] { return !shown.isEmpty(); }, kRallyWaitMs));

    QCOMPARE(_rally->points()->count(), 2);
    const auto *second = _rally->points()->value<RallyPoint *>(1);
    // Compared as a distance in metres, as the position has been through the integer form.
    QVERIFY(second->coordinate().distanceTo(QGeoCoordinate(47.2, 8.2)) < 0.01);
    QCOMPARE(second->coordinate().altitude(), 40.0);
    QCOMPARE(_rally->currentRallyPoint(), _rally->points()->get(0));
    QVERIFY(!_rally->dirty());
}

void RallyPointTransferTest::upload_data()
{
    QTest::addColumn<QJsonObject>("missions");
    QTest::addColumn<bool>("failed");
    QTest::newRow("accepted") << QJsonObject() << false;
    // Sequence numbers count from 0, so the refusal falls on the second of the three points.
    QTest::newRow("refused")
        << QJsonObject{{"reject", QJsonArray{QJsonObject{{"type", kRallyPlanType}, {"seq", 1}, {"result", 1}}}}} << true;
}

void RallyPointTransferTest::upload()
{
    QFETCH(QJsonObject, missions);
    QFETCH(bool, failed);
    QVERIFY(startVehicle(missions));
    for (int i = 0; i < 3; ++i) {
        _rally->addPoint(QGeoCoordinate(47.0 + i * 0.001, 8.0));
    }
    QVERIFY(_rally->dirty());

    QSignalSpy sent(manager(), &RallyPointManager::sendComplete);
    _rally->sendToVehicle();
    // Clean from the send on, refused or not (the plan's upload flag keeps a refusal): the next
    // edit dirties the points again.
    QVERIFY(!_rally->dirty());
    QVERIFY(_rally->syncInProgress());
    QVERIFY(runUntil(*_fixture, [&] { return !sent.isEmpty(); }, kRallyWaitMs));
    // The signal's first argument is the error flag, true in the refused row.
    QCOMPARE(sent.first().first().toBool(), failed);
    QVERIFY(!_rally->dirty());
    QCOMPARE(_rally->points()->count(), 3);
    QSignalSpy dirtied(_rally, &PlanElementController::dirtyChanged);
    _rally->addPoint(QGeoCoordinate(47.01, 8.0));
    QCOMPARE(dirtied.count(), 1);
    // Index 3 is the point just added, which leaves the three that were sent.
    _rally->removePoint(_rally->points()->get(3));
    if (!failed) {
        // The namespace has to be spelled out because the new variable already hides the
        // function's name here.
        const QJsonArray stored = PlanTransferPeer::stored(*_fixture, kRallyPlanType);
        QCOMPARE(stored.count(), 3);
        QCOMPARE(stored.at(2).toObject().value("command").toInt(), 5100);
    }
}

void RallyPointTransferTest::supportFollowsCapability()
{
    QVERIFY(startVehicle({}));
    QSignalSpy supported(_rally, &PlanElementController::supportedChanged);
    // The first set lacks the rally bit and the second has it, so support must go off and come
    // back without a restart.
    vehicle()->_setCapabilities(MAV_PROTOCOL_CAPABILITY_MISSION_INT);
    QVERIFY(!_rally->supported());
    QVERIFY(!supported.isEmpty());
    QCOMPARE(supported.last().first().toBool(), false);
    vehicle()->_setCapabilities(MAV_PROTOCOL_CAPABILITY_MISSION_INT | MAV_PROTOCOL_CAPABILITY_MISSION_RALLY);
    QVERIFY(_rally->supported());
    QCOMPARE(supported.last().first().toBool(), true);
}

void RallyPointTransferTest::unrequestedRead_data()
{
    QTest::addColumn<bool>("flyView");
    QTest::addColumn<int>("points");

    QTest::newRow("plan view keeps the points being edited") << false << 1;
    QTest::newRow("fly view shows the vehicle's") << true << 2;
}

void RallyPointTransferTest::unrequestedRead()
{
    QFETCH(bool, flyView);
    QFETCH(int, points);
    // The vehicle has two points and the editor one, so the final count tells whose points are
    // shown: 1 for the edited, 2 for the vehicle's, 3 if they were merged.
    const QJsonArray items{wireRallyItem(5100, 47.1, 8.1, 30), wireRallyItem(5100, 47.2, 8.2, 40)};
    QVERIFY(startVehicle({{"plans", QJsonObject{{"2", items}}}}, flyView));
    _rally->addPoint(QGeoCoordinate(40, 8));

    // A read the controller did not ask for (the vehicle's own plan request, another view's).
    QSignalSpy read(manager(), &RallyPointManager::loadComplete);
    manager()->loadFromVehicle();
    QVERIFY(runUntil(*_fixture, [&] { return !read.isEmpty(); }, kRallyWaitMs));
    // The manager takes the vehicle's points in both rows; only what the controller shows differs.
    QCOMPARE(manager()->points().count(), 2);
    QCOMPARE(_rally->points()->count(), points);
}

void RallyPointTransferTest::showWaitsForInitialPlan()
{
    QVERIFY(startVehicle({}));
    QVERIFY(!vehicle()->initialPlanRequestComplete());
    _rally->addPoint(QGeoCoordinate(40, 8));
    _rally->addPoint(QGeoCoordinate(40.1, 8));
    QSignalSpy shown(_rally, &RallyPointController::loadComplete);

    // True here goes with a show that has not happened: both edited points stay, still dirty, and
    // no load is announced.
    QVERIFY(_rally->showPlanFromManagerVehicle());
    QCOMPARE(_rally->points()->count(), 2);
    QVERIFY(shown.isEmpty());
    QVERIFY(_rally->dirty());
}

// A Q_OBJECT class defined in a .cc file needs its moc output included after the class, as done
// below.
OBK_REGISTER_TEST(RallyPointTransferTest);
#include "RallyPointTransferTest.moc"
