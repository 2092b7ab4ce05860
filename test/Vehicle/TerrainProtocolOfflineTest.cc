#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include "MapEngine/OBKMapEngine.h"
#include "PeerVehicleFixture.h"
#include "Terrain/TerrainTestServer.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <memory>

namespace {
constexpr int kOfflineRepeats = 12;
const QString kOfflineDownloadError = QStringLiteral("Elevation tile fetching returned error");

QJsonObject offlineRequest(const QGeoCoordinate &corner)
{
    return {{"do", "send"},
            {"name", "TERRAIN_REQUEST"},
            {"fields", QJsonObject{{"mask", "1"},
                                   {"lat", qRound(corner.latitude() * 1e7)},
                                   {"lon", qRound(corner.longitude() * 1e7)},
                                   {"grid_spacing", 30}}}};
}
} // namespace

// An autopilot asking for blocks every second, as autopilots do, while no tile can be had: the
// tile is asked for at most once per five seconds and nothing goes to the vehicle. The cases run
// in order: the tile cache is opened only by the second.
class TerrainProtocolOfflineTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cacheRefusingTasks();
    void serverAnswering503();

private:
    // The peer's request each second for twelve seconds, each answered before time moves on.
    void _repeatRequests(const QGeoCoordinate &corner, const std::function<void()> &afterEach);

    QTemporaryDir _dir;
    TerrainTestServer _server;
    std::unique_ptr<PeerVehicleFixture> _fixture;
};

void TerrainProtocolOfflineTest::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("Terrain.TerrainTileManager.debug=true"));
    QVERIFY(_server.start(QString()));
}

void TerrainProtocolOfflineTest::init()
{
    _fixture = std::make_unique<PeerVehicleFixture>();
    QString error;
    QVERIFY2(_fixture->start({}, &error), qPrintable(error));
}

void TerrainProtocolOfflineTest::cleanup()
{
    MultiVehicleManager::instance()->setActiveVehicle(nullptr);
    _fixture->advance(MultiVehicleManager::kPhaseDelayMsecs);
    _fixture.reset();
}

void TerrainProtocolOfflineTest::_repeatRequests(const QGeoCoordinate &corner, const std::function<void()> &afterEach)
{
    for (int i = 0; i < kOfflineRepeats; ++i) {
        _fixture->peer().command(offlineRequest(corner));
        QVERIFY(_fixture->flushFromPeer());
        afterEach();
        _fixture->advance(1000);
    }
    QVERIFY(_fixture->flushFromPeer());
    QVERIFY(_fixture->flushToPeer());
    QCOMPARE(_fixture->peer().events(QStringLiteral("terrainData")).size(), 0);
}

void TerrainProtocolOfflineTest::cacheRefusingTasks()
{
    LogLineRecorder log(QStringLiteral("Terrain."));
    _repeatRequests(QGeoCoordinate(46.5012, 7.5034), [] {});
    // At 0, 5 and 10 seconds; the blocks in between fail without an attempt.
    QCOMPARE(log.count(QStringLiteral("Elevation tile download could not start:")), 3);
}

void TerrainProtocolOfflineTest::serverAnswering503()
{
    OBKMapEngine::instance()->init(_dir.filePath(QStringLiteral("cache.db")));
    // Longitude 11.x answers 503.
    const QGeoCoordinate corner(46.5012, 11.5034);
    const QString route = TerrainTestServer::tileRequest(corner);
    LogLineRecorder log(QStringLiteral("Terrain."));
    _repeatRequests(corner, [] {});
    // A download may still be on its way when time moves on, which only delays the next one:
    // at most three in twelve seconds, whatever the timing.
    const int started = log.count(QStringLiteral("Elevation tile download started:"));
    QVERIFY2(started >= 1 && started <= 3, qPrintable(QString::number(started)));
    QTRY_VERIFY_WITH_TIMEOUT(_server.requestCount(route) >= 1, TerrainTestServer::kWaitMs);
    QVERIFY(_server.requestCount(route) <= started);
}

OBK_REGISTER_TEST(TerrainProtocolOfflineTest);
#include "TerrainProtocolOfflineTest.moc"
