/*
 * Checks that data passes correctly between a Vehicle and the objects around it, in both
 * directions. Some tests use an offline vehicle and call the helper or emit the signal directly;
 * others go through the scripted peer, so that message decoding and sending are covered too. The
 * grid arithmetic is tested offline, and a single frame over the link then shows that the same
 * helper is reached.
 */
#include "PeerVehicleFixture.h"
#include "common/OBKTestMain.h"

#include "FirmwarePlugin/FirmwarePlugin.h"
#include "FollowMe/FollowMe.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/VehicleObjectAvoidance.h"
#include "Vehicle/VehicleSupports.h"

#include "MAVLinkLib.h"

#include <QtCore/QJsonArray>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>

// What the vehicle hands on to its helpers: obstacle reports, the supports object and the
// follow-me report on the primary link.
class VehicleWiringTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void obstacleGrid_data();
    void obstacleGrid();
    void obstacleDistanceReachesAvoidance();
    void supportsFollowsFirmwareType();
    void motionReportOnPrimaryLink();

private:
    std::unique_ptr<PeerVehicleFixture> _fixture;
};

void VehicleWiringTest::init()
{
    _fixture = std::make_unique<PeerVehicleFixture>();
}

void VehicleWiringTest::cleanup()
{
    _fixture.reset();
}

void VehicleWiringTest::obstacleGrid_data()
{
    // The column is float, so row values need the F suffix or nanf; a double would not match the
    // declared type.
    QTest::addColumn<float>("incrementF");
    QTest::addColumn<int>("maxDistance");
    QTest::addColumn<double>("increment");
    QTest::addColumn<int>("gridSize");

    // Sectors 0..3 hold 100, 65535 (no reading), 500 and 900 cm; the rest no reading.
    QTest::newRow("NaN increment_f uses increment") << std::nanf("") << 800 << 5.0 << 2;
    // A usable increment_f replaces the integer increment of 5. NaN and 0.0 both count as not
    // given, as the other rows show.
    QTest::newRow("increment_f wins") << 2.5F << 800 << 2.5 << 2;
    QTest::newRow("max distance 0: empty grid") << 0.0F << 0 << 5.0 << 0;
    // The limit is exclusive: of 100, 500 and 900 cm the last equals the maximum and gives no
    // point. With 1000 it does, and the grid has 3.
    QTest::newRow("a sector at max distance: no point") << 0.0F << 900 << 5.0 << 2;
    QTest::newRow("all below max") << 0.0F << 1000 << 5.0 << 3;
}

void VehicleWiringTest::obstacleGrid()
{
    QFETCH(float, incrementF);
    QFETCH(int, maxDistance);
    QFETCH(double, increment);
    QFETCH(int, gridSize);

    Vehicle vehicle(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    mavlink_obstacle_distance_t obstacle{};
    // Zero-initialised sectors would read as obstacles at 0 cm, so all are first set to
    // UINT16_MAX, meaning no reading. Sector 1 keeps that value between two real ones.
    std::fill(std::begin(obstacle.distances), std::end(obstacle.distances), UINT16_MAX);
    obstacle.distances[0] = 100;
    obstacle.distances[2] = 500;
    obstacle.distances[3] = 900;
    obstacle.increment = 5;
    obstacle.increment_f = incrementF;
    obstacle.max_distance = uint16_t(maxDistance);
    QSignalSpy changed(vehicle.objectAvoidance(), &VehicleObjectAvoidance::objectAvoidanceChanged);

    vehicle.objectAvoidance()->handleObstacleDistance(obstacle, 0.0);

    // One signal per report, also when the grid comes out empty.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(vehicle.objectAvoidance()->increment(), increment);
    // The raw distances keep all 72 sectors; the grid alone leaves out those without a usable
    // reading.
    QCOMPARE(vehicle.objectAvoidance()->distances().size(), 72);
    QCOMPARE(vehicle.objectAvoidance()->gridSize(), gridSize);
    // With a maximum of 0 there is no point to read and the division below would have no meaning.
    // With 800 the expected point is (0.125, 0).
    if (gridSize > 0) {
        // Sector 0 points along the x axis, at its share of the maximum distance.
        QCOMPARE(vehicle.objectAvoidance()->grid(0), QPointF(100.0 / maxDistance, 0.0));
    }
}

void VehicleWiringTest::obstacleDistanceReachesAvoidance()
{
    QString error;
    QVERIFY2(_fixture->start({}, &error), qPrintable(error));
    QJsonArray distances;
    for (int i = 0; i < 72; ++i) {
        // One real reading of 200 cm, below the maximum of 400, so exactly one grid point is
        // expected.
        distances.append(i == 0 ? 200 : 65535);
    }
    _fixture->peer().command({{"do", "send"},
                              {"name", "OBSTACLE_DISTANCE"},
                              {"fields", QJsonObject{{"distances", distances}, {"increment", 5}, {"max_distance", 400}}}});
    QVERIFY(_fixture->flushFromPeer());

    const VehicleObjectAvoidance *avoidance = _fixture->vehicle()->objectAvoidance();
    QCOMPARE(avoidance->maxDistance(), 400);
    QCOMPARE(avoidance->gridSize(), 1);
}

void VehicleWiringTest::supportsFollowsFirmwareType()
{
    Vehicle vehicle(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    QVERIFY(vehicle.supports());
    // The property system, which QML reads through, must give the same object as the C++ getter.
    QCOMPARE(vehicle.property("supports").value<QObject *>(), vehicle.supports());
    QSignalSpy terrainFrame(vehicle.supports(), &VehicleSupports::terrainFrameChanged);
    emit vehicle.firmwareTypeChanged();
    // Exactly one: a missing connection would give 0 and a doubled one 2.
    QCOMPARE(terrainFrame.count(), 1);
}

void VehicleWiringTest::motionReportOnPrimaryLink()
{
    QString error;
    QVERIFY2(_fixture->start({}, &error), qPrintable(error));
    FollowMe::GCSMotionReport report;
    // Latitude and longitude are in degrees times 1e7, here 47.3977420 and 8.5455940, and must
    // arrive as the same integers.
    report.latInt = 473977420;
    report.lonInt = 85455940;
    report.altMetersAMSL = 488.5;
    report.vxMetersPerSec = 1.5;
    report.vyMetersPerSec = -2.0;
    // Vertical speed and posStdDev[1] get values that are not 0 on purpose: the frame carries 0.0
    // in both places, which zeros here could not show.
    report.vzMetersPerSec = 9.0;
    report.posStdDev[0] = 0.5;
    report.posStdDev[1] = 7.0;
    report.posStdDev[2] = 1.5;

    Vehicle *vehicle = _fixture->vehicle();
    vehicle->firmwarePlugin()->sendGCSMotionReport(vehicle, report, 3);
    QVERIFY(_fixture->flushToPeer());

    const QList<QJsonObject> frames = _fixture->peer().events(QStringLiteral("message"), {{"name", "FOLLOW_TARGET"}});
    QCOMPARE(frames.size(), 1);
    const QJsonObject fields = frames.first().value("fields").toObject();
    // The frame must carry the ground station's own ids, not those of the vehicle it is meant for.
    QCOMPARE(frames.first().value("sysid").toInt(), 255);
    QCOMPARE(frames.first().value("compid").toInt(), 190);
    QCOMPARE(fields.value("lat").toInt(), 473977420);
    QCOMPARE(fields.value("lon").toInt(), 85455940);
    QCOMPARE(fields.value("est_capabilities").toInt(), 3);
    // The numbers are exact in binary floating point, so they survive the trip through float
    // fields and JSON and can be compared for equality.
    QCOMPARE(fields.value("vel").toArray(), (QJsonArray{1.5, -2.0, 0.0}));
    QCOMPARE(fields.value("position_cov").toArray(), (QJsonArray{0.5, 0.0, 1.5}));

    // Without a primary link nothing is sent.
    _fixture->dropLink();
    // Read after the link is dropped, so the count can grow through the call below alone.
    const quint32 sent = vehicle->messagesSent();
    vehicle->firmwarePlugin()->sendGCSMotionReport(vehicle, report, 3);
    QCOMPARE(vehicle->messagesSent(), sent);
}

OBK_REGISTER_TEST(VehicleWiringTest);
#include "VehicleWiringTest.moc"
