#include "common/AppMessageRecorder.h"
#include "common/OBKTestMain.h"

#include "PeerVehicleFixture.h"
#include "Terrain/TerrainAtCoordinateBatchManager.h"
#include "Terrain/TerrainOfflineQuery.h"
#include "Terrain/TerrainTestServer.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/TerrainQueryCoordinator.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>
#include <memory>

namespace {
constexpr int kCoordinatorBatchMs = TerrainAtCoordinateBatchManager::kBatchTimeoutMsecs;
const QGeoCoordinate kCoordinatorHome(47.40123, 8.50234);
// Longitude 10.x: the elevation service answers 404 there.
const QGeoCoordinate kCoordinatorNoTerrain(47.40123, 10.50234);

bool coordinatorIsNaN(const QJsonValue &value)
{
    // NaN travels through JSON as null.
    return value.isNull() || std::isnan(value.toDouble());
}
} // namespace

// Home, region of interest and altitude above terrain at terrain height, on a PX4 vehicle over
// real UDP with tiles of the scripted elevation service; time on the fixture's manual clock.
class TerrainQueryCoordinatorTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void setHomeAtTerrainHeight();
    void setHomeLimits_data();
    void setHomeLimits();
    void setHomeWithoutTerrainTellsTheOperator();
    void secondSetHomeWins();
    void px4RegionOfInterestOnTheTerrain();
    void altitudeAboveTerrainFollowsMoves();

private:
    QList<QJsonObject> _commands(int command) { return _fixture->flushToPeer() ? _fixture->commandsAtPeer(command) : QList<QJsonObject>{}; }
    // Runs the batch timer once everything the peer sent has arrived, and waits for the tile
    // download a lookup may need.
    void _runBatch();

    QTemporaryDir _dir;
    TerrainTestServer _server;
    std::unique_ptr<PeerVehicleFixture> _fixture;
    std::unique_ptr<AppMessageRecorder> _messages;
};

void TerrainQueryCoordinatorTest::initTestCase()
{
    QVERIFY(_server.start(_dir.filePath(QStringLiteral("cache.db"))));
    // The tiles near home are loaded once: lookups there answer when their batch goes.
    TerrainOfflineQuery query;
    QSignalSpy spy(&query, &TerrainQueryInterface::coordinateHeightsReceived);
    query.requestCoordinateHeights({kCoordinatorHome, kCoordinatorHome.atDistanceAndAzimuth(100, 45)});
    QVERIFY(!spy.isEmpty() || spy.wait(TerrainTestServer::kWaitMs));
    QVERIFY(spy.first().at(0).toBool());
}

void TerrainQueryCoordinatorTest::init()
{
    _messages = std::make_unique<AppMessageRecorder>();
    _fixture = std::make_unique<PeerVehicleFixture>();
    QString error;
    QVERIFY2(_fixture->start({}, &error), qPrintable(error));
    _fixture->vehicle()->_setCapabilities(MAV_PROTOCOL_CAPABILITY_COMMAND_INT);
}

void TerrainQueryCoordinatorTest::cleanup()
{
    // The batch timer runs on this fixture's clock: let it go before the clock does.
    _fixture->advance(kCoordinatorBatchMs);
    MultiVehicleManager::instance()->setActiveVehicle(nullptr);
    _fixture->advance(MultiVehicleManager::kPhaseDelayMsecs);
    _fixture.reset();
    _messages.reset();
}

void TerrainQueryCoordinatorTest::_runBatch()
{
    QVERIFY(_fixture->flushFromPeer());
    _fixture->advance(kCoordinatorBatchMs);
}

void TerrainQueryCoordinatorTest::setHomeAtTerrainHeight()
{
    _fixture->vehicle()->doSetHome(kCoordinatorHome);
    _runBatch();
    const QList<QJsonObject> sent = _commands(MAV_CMD_DO_SET_HOME);
    QCOMPARE(sent.size(), 1);
    const QJsonObject fields = sent.first().value("fields").toObject();
    QCOMPARE(sent.first().value("name").toString(), QStringLiteral("COMMAND_LONG"));
    QCOMPARE(fields.value("param1").toDouble(), 0.0);
    QVERIFY(coordinatorIsNaN(fields.value("param4")));
    QCOMPARE(float(fields.value("param5").toDouble()), float(kCoordinatorHome.latitude()));
    QCOMPARE(float(fields.value("param6").toDouble()), float(kCoordinatorHome.longitude()));
    QCOMPARE(fields.value("param7").toDouble(), double(TerrainTestServer::storedHeight(kCoordinatorHome)));
}

void TerrainQueryCoordinatorTest::setHomeLimits_data()
{
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("sent");
    QTest::newRow("100 m") << 100.0 << true;
    QTest::newRow("10000 m") << 10000.0 << true;
    QTest::newRow("-500 m") << -500.0 << true;
    QTest::newRow("10000.5 m") << 10000.5 << false;
    QTest::newRow("-500.5 m") << -500.5 << false;
}

void TerrainQueryCoordinatorTest::setHomeLimits()
{
    QFETCH(double, height);
    QFETCH(bool, sent);
    // The service cannot give such heights: the answer is handed to the coordinator as its query
    // would; the real query's later answer then finds no home waiting.
    TerrainQueryCoordinator *coordinator = _fixture->vehicle()->terrainQueryCoordinator();
    coordinator->setHomeWithTerrain(kCoordinatorHome);
    QVERIFY(QMetaObject::invokeMethod(coordinator, "_doSetHomeTerrainReceived", Q_ARG(bool, true),
                                      Q_ARG(QList<double>, QList<double>{height})));
    _runBatch();
    const QList<QJsonObject> commands = _commands(MAV_CMD_DO_SET_HOME);
    QCOMPARE(commands.size(), sent ? 1 : 0);
    if (sent) {
        QCOMPARE(commands.first().value("fields").toObject().value("param7").toDouble(), height);
    }
    QVERIFY(_messages->texts().isEmpty());
}

void TerrainQueryCoordinatorTest::setHomeWithoutTerrainTellsTheOperator()
{
    _fixture->vehicle()->doSetHome(kCoordinatorNoTerrain);
    _runBatch();
    QTRY_VERIFY_WITH_TIMEOUT(
        _messages->contains(QStringLiteral("Set Home failed, terrain data not available for selected coordinate")),
        TerrainTestServer::kWaitMs);
    QVERIFY(_commands(MAV_CMD_DO_SET_HOME).isEmpty());
}

void TerrainQueryCoordinatorTest::secondSetHomeWins()
{
    const QGeoCoordinate second = kCoordinatorHome.atDistanceAndAzimuth(50, 90);
    _fixture->vehicle()->doSetHome(kCoordinatorHome);
    _fixture->vehicle()->doSetHome(second);
    _runBatch();
    const QList<QJsonObject> sent = _commands(MAV_CMD_DO_SET_HOME);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(float(sent.first().value("fields").toObject().value("param6").toDouble()), float(second.longitude()));
}

void TerrainQueryCoordinatorTest::px4RegionOfInterestOnTheTerrain()
{
    QVERIFY(_fixture->vehicle()->px4Firmware());
    _fixture->vehicle()->guidedModeROI(kCoordinatorHome);
    QVERIFY(_commands(MAV_CMD_DO_SET_ROI_LOCATION).isEmpty());
    _runBatch();
    const QList<QJsonObject> sent = _commands(MAV_CMD_DO_SET_ROI_LOCATION);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().value("name").toString(), QStringLiteral("COMMAND_INT"));
    const QJsonObject fields = sent.first().value("fields").toObject();
    QCOMPARE(fields.value("frame").toInt(), int(MAV_FRAME_GLOBAL));
    QCOMPARE(fields.value("x").toInt(), qRound(kCoordinatorHome.latitude() * 1e7));
    QCOMPARE(fields.value("z").toDouble(), double(TerrainTestServer::storedHeight(kCoordinatorHome)));
    QVERIFY(coordinatorIsNaN(fields.value("param1")));
}

void TerrainQueryCoordinatorTest::altitudeAboveTerrainFollowsMoves()
{
    Vehicle *vehicle = _fixture->vehicle();
    Fact *aboveTerrain = vehicle->altitudeAboveTerr();
    auto moveTo = [&](const QGeoCoordinate &coordinate, double amsl, double relative) {
        vehicle->altitudeAMSL()->setRawValue(amsl);
        vehicle->altitudeRelative()->setRawValue(relative);
        vehicle->_setCoordinate(coordinate);
        _runBatch();
    };
    _fixture->advance(TerrainQueryCoordinator::kAltitudeQueryIntervalMsecs);
    moveTo(kCoordinatorHome, 500, 20);
    QCOMPARE(aboveTerrain->rawValue().toDouble(), 500.0 - TerrainTestServer::storedHeight(kCoordinatorHome));

    // 1.9 m and 0.4 m: no new lookup, the value stays although AMSL changed.
    moveTo(kCoordinatorHome.atDistanceAndAzimuth(1.9, 0), 600, 20.4);
    QCOMPARE(aboveTerrain->rawValue().toDouble(), 500.0 - TerrainTestServer::storedHeight(kCoordinatorHome));

    // 2 m (a hair more: distances round-trip through the sphere), 500 ms after the last lookup: a
    // new one; a far move right after it asks nothing.
    const QGeoCoordinate moved = kCoordinatorHome.atDistanceAndAzimuth(2.01, 0);
    const QGeoCoordinate far = kCoordinatorHome.atDistanceAndAzimuth(80, 45);
    QVERIFY(TerrainTestServer::storedHeight(far) != TerrainTestServer::storedHeight(moved));
    vehicle->altitudeAMSL()->setRawValue(700);
    vehicle->_setCoordinate(moved);
    vehicle->_setCoordinate(far);
    _runBatch();
    QCOMPARE(aboveTerrain->rawValue().toDouble(), 700.0 - TerrainTestServer::storedHeight(moved));
}

OBK_REGISTER_TEST(TerrainQueryCoordinatorTest);
#include "TerrainQueryCoordinatorTest.moc"
