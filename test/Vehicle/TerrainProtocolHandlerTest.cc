/*
 * Lets the peer request terrain blocks by bit mask and checks which blocks come back, when, and
 * with what heights. Each test gets a new fixture, while the elevation server and its cache are
 * shared by all of them. Tests that expect blocks load the tiles first, so that the handler need
 * not wait for a download; from then on, advancing the manual clock releases the next block.
 * Expected heights are the server's stored values at points computed here from the corner, the
 * block's bit and the spacing.
 */
#include "common/OBKTestMain.h"

#include "FactSystem/FactGroup.h"
#include "Vehicle/MultiVehicleManager.h"
#include "PeerVehicleFixture.h"
#include "Terrain/TerrainOfflineQuery.h"
#include "Terrain/TerrainTestServer.h"
#include "Vehicle/TerrainProtocolHandler.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>
#include <memory>

namespace {
constexpr int kProtocolSpacing = 30;
// Seven decimals, so that scaling by 1e7 gives whole numbers, 474012345 for the latitude, and the
// message loses nothing of the corner.
const QGeoCoordinate kProtocolCorner(47.4012345, 8.5023456);

// The mask travels as text because a JSON number is read as a double with 53 significant bits. A
// mask with bits 0 and 55 set needs 56, so bit 0 would be lost.
QJsonObject protocolRequest(const QGeoCoordinate &corner, quint64 mask, int spacing = kProtocolSpacing)
{
    return {{"do", "send"},
            {"name", "TERRAIN_REQUEST"},
            {"fields", QJsonObject{{"mask", QString::number(mask)},
                                   {"lat", qRound(corner.latitude() * 1e7)},
                                   {"lon", qRound(corner.longitude() * 1e7)},
                                   {"grid_spacing", spacing}}}};
}

// The 16 heights of a block as the autopilot expects them: point 4k + l lies l spacings east and
// k spacings north of the block's south-west point.
QList<int> protocolExpectedBlock(const QGeoCoordinate &corner, int bit)
{
    // A block is 4 x 30 = 120 m wide; bit % 8 is its column and bit / 8 its row. Bit 55 gives
    // column 7 and row 6, which is 840 m east and 720 m north. The step east comes before the step
    // north, here and for the points below, since on a sphere the other order ends at a slightly
    // different place.
    const QGeoCoordinate origin = corner.atDistanceAndAzimuth((bit % 8) * kProtocolSpacing * 4, 90)
                                      .atDistanceAndAzimuth((bit / 8) * kProtocolSpacing * 4, 0);
    QList<int> heights;
    for (int k = 0; k < 4; ++k) {
        for (int l = 0; l < 4; ++l) {
            const QGeoCoordinate point = origin.atDistanceAndAzimuth(l * kProtocolSpacing, 90).atDistanceAndAzimuth(k * kProtocolSpacing, 0);
            heights.append(TerrainTestServer::storedHeight(point));
        }
    }
    return heights;
}

QList<int> protocolDataOf(const QJsonObject &event)
{
    // An event without a data array gives an empty list, which then fails the comparison with the
    // 16 expected heights.
    QList<int> result;
    for (const QJsonValue &value : event.value("data").toArray()) {
        result.append(value.toInt());
    }
    return result;
}

} // namespace

// The vehicle's terrain protocol over real UDP with the scripted vehicle, tiles from the scripted
// elevation service, time on the fixture's manual clock.
class TerrainProtocolHandlerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void blocksGoOutOnePerTick();
    void blockHeights_data();
    void blockHeights();
    void positionZeroIsIgnored();
    void newRequestReplacesTheOld();
    void reportSetsTheFacts();

private:
    bool _loadTiles(const QGeoCoordinate &corner);
    // Flushes from the peer first, so that the vehicle has handled its requests, and then to the
    // peer, so that the replies have arrived. The count covers the whole test, not the time since
    // the last call. A failed flush gives -1, which matches no expected count.
    int _terrainDataCount() { return _fixture->flushFromPeer() && _fixture->flushToPeer() ? int(_fixture->peer().events("terrainData").size()) : -1; }

    // Declared before the server, so the directory with the cache file is removed after the server
    // object is gone.
    QTemporaryDir _dir;
    TerrainTestServer _server;
    std::unique_ptr<PeerVehicleFixture> _fixture;
};

void TerrainProtocolHandlerTest::initTestCase()
{
    QVERIFY(_server.start(_dir.filePath(QStringLiteral("cache.db"))));
}

void TerrainProtocolHandlerTest::init()
{
    _fixture = std::make_unique<PeerVehicleFixture>();
    QString error;
    QVERIFY2(_fixture->start({}, &error), qPrintable(error));
    QVERIFY(_fixture->vehicle()->terrainProtocolHandler());
}

void TerrainProtocolHandlerTest::cleanup()
{
    // The order matters: releasing the active vehicle takes a delay that runs on the fixture's
    // clock, so the clock is advanced past it while the fixture still exists.
    MultiVehicleManager::instance()->setActiveVehicle(nullptr);
    _fixture->advance(MultiVehicleManager::kPhaseDelayMsecs);
    _fixture.reset();
}

bool TerrainProtocolHandlerTest::_loadTiles(const QGeoCoordinate &corner)
{
    // Every tile under the 8 x 7 blocks: points 0.002 degrees apart over the area and its edge.
    QList<QGeoCoordinate> points;
    // The far corner is 8 x 4 x 30 = 960 m east and 7 x 4 x 30 = 840 m north. The loops run up to
    // one step beyond it, so that the edge is covered even when the step does not divide the
    // distance evenly.
    const QGeoCoordinate far = corner.atDistanceAndAzimuth(8 * 4 * kProtocolSpacing, 90).atDistanceAndAzimuth(7 * 4 * kProtocolSpacing, 0);
    for (double lat = corner.latitude(); lat <= far.latitude() + 0.002; lat += 0.002) {
        for (double lon = corner.longitude(); lon <= far.longitude() + 0.002; lon += 0.002) {
            points.append(QGeoCoordinate(lat, lon));
        }
    }
    TerrainOfflineQuery query;
    // The spy is attached before the request because the answer can come during the call. In that
    // case waiting would time out, so the return below looks at the spy first.
    QSignalSpy spy(&query, &TerrainQueryInterface::coordinateHeightsReceived);
    query.requestCoordinateHeights(points);
    // One tile at a time: the query answers once every tile it needs is in.
    return (!spy.isEmpty() || spy.wait(TerrainTestServer::kWaitMs)) && spy.first().at(0).toBool();
}

void TerrainProtocolHandlerTest::blocksGoOutOnePerTick()
{
    QVERIFY(_loadTiles(kProtocolCorner));
    // Bits 0 and 55 are the two ends of the mask. The first block must arrive without the clock
    // moving, the second exactly one interval later: one millisecond short of it the count is
    // still 1.
    _fixture->peer().command(protocolRequest(kProtocolCorner, 1 | (quint64(1) << 55)));
    const QJsonObject first = _fixture->peer().waitForEvent("terrainData", {}, TerrainTestServer::kWaitMs);
    QCOMPARE(first.value("gridbit").toInt(), 0);
    QCOMPARE(_terrainDataCount(), 1);
    _fixture->advance(TerrainProtocolHandler::kSendIntervalMsecs - 1);
    QCOMPARE(_terrainDataCount(), 1);
    _fixture->advance(1);
    const QJsonObject last = _fixture->peer().waitForEvent("terrainData", {}, TerrainTestServer::kWaitMs);
    QCOMPARE(last.value("gridbit").toInt(), 55);
    QCOMPARE(protocolDataOf(last), protocolExpectedBlock(kProtocolCorner, 55));
    QVERIFY(last.contains("atMs"));
    QCOMPARE(last.value("lat").toInt(), qRound(kProtocolCorner.latitude() * 1e7));
    QCOMPARE(last.value("grid_spacing").toInt(), kProtocolSpacing);
    // Nothing is left: later ticks send nothing.
    _fixture->advance(5 * TerrainProtocolHandler::kSendIntervalMsecs);
    QCOMPARE(_terrainDataCount(), 2);
}

void TerrainProtocolHandlerTest::blockHeights_data()
{
    QTest::addColumn<int>("bit");
    QTest::newRow("corner block") << 0;
    // Block 9 starts 120 m east and north: its data[5] lies 150 m east and 150 m north.
    QTest::newRow("row 1 column 1") << 9;
    QTest::newRow("row 3 column 5") << 29;
    QTest::newRow("last block") << 55;
}

void TerrainProtocolHandlerTest::blockHeights()
{
    QFETCH(int, bit);
    QVERIFY(_loadTiles(kProtocolCorner));
    _fixture->peer().command(protocolRequest(kProtocolCorner, quint64(1) << bit));
    const QJsonObject block = _fixture->peer().waitForEvent("terrainData", {}, TerrainTestServer::kWaitMs);
    QCOMPARE(block.value("gridbit").toInt(), bit);
    QCOMPARE(protocolDataOf(block), protocolExpectedBlock(kProtocolCorner, bit));
    // Computes the point straight from the corner instead of through protocolExpectedBlock, so a
    // mistake in that helper's index arithmetic cannot hide here. Index 5 is k = 1, l = 1, so 120
    // + 30 = 150 m each way.
    if (bit == 9) {
        const QGeoCoordinate point = kProtocolCorner.atDistanceAndAzimuth(150, 90).atDistanceAndAzimuth(150, 0);
        QCOMPARE(protocolDataOf(block).at(5), TerrainTestServer::storedHeight(point));
    }
}

void TerrainProtocolHandlerTest::positionZeroIsIgnored()
{
    QVERIFY(_loadTiles(kProtocolCorner));
    // Two bits, so that block 1 is still pending when the request at position zero arrives.
    _fixture->peer().command(protocolRequest(kProtocolCorner, 0b11));
    QCOMPARE(_fixture->peer().waitForEvent("terrainData", {}, TerrainTestServer::kWaitMs).value("gridbit").toInt(), 0);
    // If this request were accepted it would replace the pending one and bring bit 2. Instead the
    // count stays 1, the next tick sends bit 1, and the total ends at 2.
    _fixture->peer().command(protocolRequest(QGeoCoordinate(0, 0), 0b100));
    QCOMPARE(_terrainDataCount(), 1);
    _fixture->advance(TerrainProtocolHandler::kSendIntervalMsecs);
    QCOMPARE(_fixture->peer().waitForEvent("terrainData", {}, TerrainTestServer::kWaitMs).value("gridbit").toInt(), 1);
    _fixture->advance(5 * TerrainProtocolHandler::kSendIntervalMsecs);
    QCOMPARE(_terrainDataCount(), 2);
}

void TerrainProtocolHandlerTest::newRequestReplacesTheOld()
{
    QVERIFY(_loadTiles(kProtocolCorner));
    // Block 0 goes out at once, which leaves bits 1 and 2 pending for the next request to discard.
    _fixture->peer().command(protocolRequest(kProtocolCorner, 0b111));
    QCOMPARE(_fixture->peer().waitForEvent("terrainData", {}, TerrainTestServer::kWaitMs).value("gridbit").toInt(), 0);
    const QGeoCoordinate other = kProtocolCorner.atDistanceAndAzimuth(60, 45);
    // The new block 8 arrives without the clock being advanced. The final count of 2 is made up of
    // blocks 0 and 8, which shows that bits 1 and 2 were dropped.
    _fixture->peer().command(protocolRequest(other, quint64(1) << 8));
    const QJsonObject replaced = _fixture->peer().waitForEvent("terrainData", {}, TerrainTestServer::kWaitMs);
    QCOMPARE(replaced.value("gridbit").toInt(), 8);
    QCOMPARE(replaced.value("lat").toInt(), qRound(other.latitude() * 1e7));
    // The vehicle sees the corner only as whole numbers of 1e-7 degrees. This corner was computed
    // and has more decimals, so the expected heights start from the rounded position.
    QCOMPARE(protocolDataOf(replaced), protocolExpectedBlock(QGeoCoordinate(qRound(other.latitude() * 1e7) / 1e7,
                                                            qRound(other.longitude() * 1e7) / 1e7), 8));
    _fixture->advance(5 * TerrainProtocolHandler::kSendIntervalMsecs);
    QCOMPARE(_terrainDataCount(), 2);
}

void TerrainProtocolHandlerTest::reportSetsTheFacts()
{
    FactGroup *terrain = _fixture->vehicle()->terrainFactGroup();
    // No tiles or clock steps are needed, because a report is stored as it arrives; the flush
    // below must succeed before the facts are read.
    _fixture->peer().command({{"do", "send"},
                              {"name", "TERRAIN_REPORT"},
                              {"fields", QJsonObject{{"lat", 474000000}, {"lon", 85000000}, {"spacing", 30},
                                                     {"terrain_height", 12.5}, {"current_height", 40},
                                                     {"pending", 7}, {"loaded", 49}}}});
    QVERIFY(_fixture->flushFromPeer());
    QCOMPARE(terrain->getFact(QStringLiteral("blocksPending"))->rawValue().toInt(), 7);
    QCOMPARE(terrain->getFact(QStringLiteral("blocksLoaded"))->rawValue().toInt(), 49);
}

OBK_REGISTER_TEST(TerrainProtocolHandlerTest);
#include "TerrainProtocolHandlerTest.moc"
