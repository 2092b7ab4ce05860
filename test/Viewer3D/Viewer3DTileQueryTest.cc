/*
 * Checks how Viewer3DTileQuery fetches the tiles of a region and paints them into one image.
 * loadTilesForRegion() returns the tile counts and corners at once; the tiles come in through the
 * event loop, and loadingMapCompleted ends the load, also when a tile was given up and left grey.
 * The tests steer the outcome by the URL path they ask the local server for: ordinary tiles,
 * placeholders, stalled or trickling transfers. Timeouts are driven by a manual clock, while the
 * waits for network traffic use real time. The custom URL, the tile cache and the server's
 * counters carry over between tests.
 */
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include "MapEngine/MapProvider.h"
#include "MapEngine/OBKMapEngine.h"
#include "MapEngine/OBKMapUrlEngine.h"
#include "MapEngine/QGeoFileTileCacheOBK.h"
#include "MapEngine/TileTestSupport.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Network/OBKHttpTestServer.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"
#include "Viewer3D/Viewer3DTileQuery.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

// Real time, and an upper limit for waits that normally end much sooner; the manual clock does not
// affect it.
constexpr int kLoadWaitMs = 60000;
constexpr int kCustomMapId = 39;
const QString kCustomType = QStringLiteral("CustomURL Custom");

// A point inside tile (x, y) at the zoom, a little in from its north-west corner.
QGeoCoordinate insideTile(const MapProvider &provider, int x, int y, int zoom)
{
    // Row y starts at its northern edge, and the edge of row y + 1 is its southern one; columns
    // work the same way from west to east.
    const double north = provider.tileYToLat(y, zoom);
    const double south = provider.tileYToLat(y + 1, zoom);
    const double west = provider.tileXToLon(x, zoom);
    const double east = provider.tileXToLon(x + 1, zoom);
    // A quarter of a tile in from both edges, because a point exactly on an edge could be rounded
    // into the neighbouring tile.
    return QGeoCoordinate(north - (north - south) / 4, west + (east - west) / 4, 0);
}

QRgb pixel(const QImage &image, int x, int y)
{
    // Reduces any image format to opaque 8-bit RGB, so pixels of the float texture can be compared
    // with plain colours.
    return image.pixelColor(x, y).rgb();
}

} // namespace

// Tiles of the 3D terrain fetched from the scripted HTTP server and the tile cache, and
// painted into one image.
class Viewer3DTileQueryTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void regionTilesArePaintedInPlace();
    void cachedTileAsksNoServer();
    void placeholderReloadsOneZoomCoarser();
    void placeholderAtZoomZeroIsGivenUp();
    void placeholderBytesOfAnotherMapArePainted();
    void earlierLoadNeitherPaintsNorCompletes();
    void stalledTransferIsGivenUp();
    void tricklingServerIsGivenUpAtTheSeventhTimeout();

private:
    QString _serverText(const QString &path);
    int _serverCount(const QString &kind);

    OBKHttpTestServer _server;
    QTemporaryDir _dir;
    // For the test's own questions to the server, apart from the traffic of the queries under
    // test.
    QNetworkAccessManager _network;
    // Looked up by name in initTestCase(), as the id is not fixed here; -1 until then.
    int _bingMapId = -1;
};

void Viewer3DTileQueryTest::initTestCase()
{
    QVERIFY(_server.start());
    // Read once per process, before the first tile URL is built.
    qputenv("OBK_MAP_ORIGINS",
            OBKTest::localMapOrigins(QStringLiteral("bing=%1").arg(_server.url(QStringLiteral("/v3d-bing"))))
                .toUtf8());
    SettingsManager::instance()->init();
    // The cache lies in a new temporary directory, so no tile from an earlier run can answer in
    // place of the server.
    OBKMapEngine::instance()->init(_dir.filePath(QStringLiteral("cache.db")));
    QCOMPARE(OBKMapUrlEngine::typeForMapId(kCustomMapId), kCustomType);
    _bingMapId = OBKMapUrlEngine::mapIdForType(QStringLiteral("Bing Satellite"));
    QVERIFY(_bingMapId >= 0);
}

void Viewer3DTileQueryTest::init()
{
    // Several tests point the custom URL elsewhere, and it stays that way, so each test starts
    // again from the ordinary tiles.
    TileTestSupport::useCustomUrl(_server, QStringLiteral("/xyz/{z}/{x}/{y}.png"));
}

QString Viewer3DTileQueryTest::_serverText(const QString &path)
{
    std::unique_ptr<QNetworkReply> reply(_network.get(QNetworkRequest(QUrl(_server.url(path)))));
    // No event loop runs between the request and the spy, so the signal cannot be missed. The wait
    // does run it, which means a tile load in progress moves on while the server is being asked.
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    if (!finished.wait(kLoadWaitMs)) {
        return QString();
    }
    return QString::fromUtf8(reply->readAll());
}

// Picks one number out of the server's list of space-separated pairs: from "stall=2" with kind
// "stall" it takes the text after 5 + 1 characters and returns 2. The result is -1 if the kind is
// not listed or no answer came in time.
int Viewer3DTileQueryTest::_serverCount(const QString &kind)
{
    for (const QString &part : _serverText(QStringLiteral("/v3d-count")).split(QLatin1Char(' '))) {
        if (part.startsWith(kind + QLatin1Char('='))) {
            return part.mid(kind.size() + 1).toInt();
        }
    }
    return -1;
}

void Viewer3DTileQueryTest::regionTilesArePaintedInPlace()
{
    const SharedMapProvider provider = OBKMapUrlEngine::providerForMapId(kCustomMapId);
    constexpr int zoom = 12;
    Viewer3DTileQuery query;
    query.setMapId(kCustomMapId);
    query.setMapType(kCustomType);
    QSignalSpy completed(&query, &Viewer3DTileQuery::loadingMapCompleted);
    // North-east corner first: the order does not matter.
    const Viewer3DTileStatistics statistics =
        query.loadTilesForRegion(zoom, insideTile(*provider, 2141, 1438, zoom), insideTile(*provider, 2139, 1439, zoom));
    // Columns 2139 to 2141 and rows 1438 to 1439 make 3 x 2 tiles, although the corners were
    // passed in swapped order.
    QCOMPARE(statistics.tileCounts, QSize(3, 2));
    QCOMPARE(statistics.zoomLevel, zoom);
    QCOMPARE(statistics.coordinateMax.latitude(), provider->tileYToLat(1438, zoom));
    QCOMPARE(statistics.coordinateMin.longitude(), provider->tileXToLon(2139, zoom));
    // The southern border of the region is the northern edge of the row after the last, 1440.
    QCOMPARE(statistics.coordinateMin.latitude(), provider->tileYToLat(1440, zoom));
    // All six are still open, since no reply can be handled before the event loop runs.
    QCOMPARE(query.pendingTileCount(), 6);

    QVERIFY(completed.wait(kLoadWaitMs));
    QCOMPARE(completed.size(), 1);
    const QImage &image = query.textureImage();
    QCOMPARE(image.size(), QSize(3 * 256, 2 * 256));
    QCOMPARE(image.format(), QImage::Format_RGBA32FPx4);
    QCOMPARE(pixel(image, 10, 10), TileTestSupport::tileRgb(2139, 1438, zoom));
    // Pixel (612, 456) lies in the third column and second row, so it has to show tile (2141,
    // 1439); a swapped axis or a wrong offset would show another colour.
    QCOMPARE(pixel(image, 2 * 256 + 100, 256 + 200), TileTestSupport::tileRgb(2141, 1439, zoom));
}

void Viewer3DTileQueryTest::cachedTileAsksNoServer()
{
    constexpr int x = 70001, y = 46002, zoom = 17;
    QImage magenta(256, 256, QImage::Format_RGB32);
    magenta.fill(Qt::magenta);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(magenta.save(&buffer, "PNG"));
    QGeoFileTileCacheOBK::storeTile(kCustomType, x, y, zoom, png, QStringLiteral("png"));
    const QString hash = OBKMapUrlEngine::tileHash(kCustomType, x, y, zoom);
    // The tile may reach the database only after storeTile() returns. Loading before the row is
    // there could miss it, so the test polls for it.
    QTRY_COMPARE_WITH_TIMEOUT(TileTestSupport::sqlite(_dir.filePath(QStringLiteral("cache.db")),
                                                      QStringLiteral("SELECT COUNT(*) FROM Tiles WHERE hash='%1';").arg(hash)),
                              QStringLiteral("1"), kLoadWaitMs);
    // Nothing listens there: a request would leave the tile grey.
    TileTestSupport::useCustomUrl(QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png"));

    const SharedMapProvider provider = OBKMapUrlEngine::providerForMapId(kCustomMapId);
    Viewer3DTileQuery query;
    query.setMapId(kCustomMapId);
    query.setMapType(kCustomType);
    QSignalSpy completed(&query, &Viewer3DTileQuery::loadingMapCompleted);
    // The same point as both corners asks for exactly the one tile around it.
    const QGeoCoordinate point = insideTile(*provider, x, y, zoom);
    QCOMPARE(query.loadTilesForRegion(zoom, point, point).tileCounts, QSize(1, 1));
    QVERIFY(completed.wait(kLoadWaitMs));
    QCOMPARE(query.textureImage().size(), QSize(256, 256));
    QCOMPARE(pixel(query.textureImage(), 128, 128), QColor(Qt::magenta).rgb());
}

void Viewer3DTileQueryTest::placeholderReloadsOneZoomCoarser()
{
    const SharedMapProvider provider = OBKMapUrlEngine::providerForMapId(_bingMapId);
    Viewer3DTileQuery query;
    query.setMapId(_bingMapId);
    query.setMapType(QStringLiteral("Bing Satellite"));
    // Two tiles side by side at zoom 17, within one tile of zoom 16.
    const QGeoCoordinate west = insideTile(*provider, 68000, 46000, 17);
    // Each zoom level halves the tile numbers: 68000 and 68001 both become 34000, and 46000
    // becomes 23000.
    const QGeoCoordinate east = insideTile(*provider, 68001, 46000, 17);
    query.setRoiMin(west);
    query.setRoiMax(east);
    // The query's own zoom, which the reload has to lower from 17 to 16.
    query.setZoomLevel(17);
    QSignalSpy geometry(&query, &Viewer3DTileQuery::textureGeometryReady);
    QSignalSpy completed(&query, &Viewer3DTileQuery::loadingMapCompleted);
    // This result still describes zoom 17. The figures of the reload arrive with
    // textureGeometryReady and are checked below.
    QCOMPARE(query.loadTilesForRegion(17, west, east).tileCounts, QSize(2, 1));

    QVERIFY(completed.wait(kLoadWaitMs));
    // The second placeholder of zoom 17 came after the reload and changed nothing.
    QCOMPARE(geometry.size(), 1);
    const auto statistics = geometry.first().first().value<Viewer3DTileStatistics>();
    QCOMPARE(statistics.zoomLevel, 16);
    QCOMPARE(statistics.tileCounts, QSize(1, 1));
    QCOMPARE(statistics.coordinateMax.latitude(), provider->tileYToLat(23000, 16));
    QCOMPARE(query.zoomLevel(), 16);
    QCOMPARE(query.textureImage().size(), QSize(256, 256));
    QCOMPARE(pixel(query.textureImage(), 5, 5), TileTestSupport::tileRgb(34000, 23000, 16));
    // The abandoned zoom 17 load must not report its own completion.
    QCOMPARE(completed.size(), 1);
}

void Viewer3DTileQueryTest::placeholderAtZoomZeroIsGivenUp()
{
    Viewer3DTileQuery query;
    query.setMapId(_bingMapId);
    query.setMapType(QStringLiteral("Bing Satellite"));
    QSignalSpy geometry(&query, &Viewer3DTileQuery::textureGeometryReady);
    QSignalSpy completed(&query, &Viewer3DTileQuery::loadingMapCompleted);
    query.loadTilesForRegion(0, QGeoCoordinate(10, 10, 0), QGeoCoordinate(20, 20, 0));
    // Nothing coarser exists: the load ends with the tile left grey.
    // Given up rather than left pending: a pending tile would keep the load, and the texture, from
    // ever completing.
    QVERIFY(completed.wait(kLoadWaitMs));
    // No reload was announced, as there is no zoom level below 0 to go to.
    QCOMPARE(geometry.size(), 0);
    QCOMPARE(pixel(query.textureImage(), 128, 128), QColor(Qt::gray).rgb());
}

void Viewer3DTileQueryTest::placeholderBytesOfAnotherMapArePainted()
{
    // A map without a no-imagery placeholder: the same bytes are an ordinary tile.
    TileTestSupport::useCustomUrl(_server, QStringLiteral("/v3d-placeholder/{z}/{x}/{y}.png"));
    QFile file(QStringLiteral(":/res/BingNoTileBytes.dat"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QImage placeholder = QImage::fromData(file.readAll());
    // Without a readable image the pixel comparison at the end would prove nothing.
    QVERIFY(!placeholder.isNull());

    Viewer3DTileQuery query;
    query.setMapId(kCustomMapId);
    query.setMapType(kCustomType);
    QSignalSpy geometry(&query, &Viewer3DTileQuery::textureGeometryReady);
    QSignalSpy completed(&query, &Viewer3DTileQuery::loadingMapCompleted);
    const QGeoCoordinate point(46.3, 7.3, 0);
    query.setRoiMin(point);
    query.setRoiMax(point);
    query.setZoomLevel(17);
    query.loadTilesForRegion(17, point, point);
    QVERIFY(completed.wait(kLoadWaitMs));
    // No reload takes place, and the zoom stays at 17.
    QCOMPARE(geometry.size(), 0);
    QCOMPARE(query.zoomLevel(), 17);
    QCOMPARE(pixel(query.textureImage(), 128, 128), placeholder.pixelColor(128, 128).rgb());
}

void Viewer3DTileQueryTest::earlierLoadNeitherPaintsNorCompletes()
{
    const SharedMapProvider provider = OBKMapUrlEngine::providerForMapId(kCustomMapId);
    constexpr int zoom = 13;
    Viewer3DTileQuery query;
    query.setMapId(kCustomMapId);
    query.setMapType(kCustomType);
    QSignalSpy completed(&query, &Viewer3DTileQuery::loadingMapCompleted);
    // Four tiles asked for, then at once one other: the first load's tiles arrive during the second.
    query.loadTilesForRegion(zoom, insideTile(*provider, 4280, 2870, zoom), insideTile(*provider, 4281, 2871, zoom));
    // Follows without a turn of the event loop, so the first load's four tiles are all still open
    // when the second load replaces it.
    query.loadTilesForRegion(zoom, insideTile(*provider, 4290, 2880, zoom), insideTile(*provider, 4290, 2880, zoom));
    QVERIFY(completed.wait(kLoadWaitMs));
    // Waits until every reply is gone, including those of the first load. Checking straight after
    // the completion could miss a late tile that still paints or completes.
    QTRY_COMPARE_WITH_TIMEOUT(query.findChildren<Viewer3DTileReply *>().size(), 0, kLoadWaitMs);
    QCOMPARE(completed.size(), 1);
    // One tile, not the 512 x 512 image the first load would have made.
    QCOMPARE(query.textureImage().size(), QSize(256, 256));
    QCOMPARE(pixel(query.textureImage(), 128, 128), TileTestSupport::tileRgb(4290, 2880, zoom));
}

void Viewer3DTileQueryTest::stalledTransferIsGivenUp()
{
    TileTestSupport::useCustomUrl(_server, QStringLiteral("/v3d-stall/{z}/{x}/{y}.png"));
    OBKManualClock clock;
    // Declared after the clock and before the query: the query is set up while the manual clock is
    // in force, and at the end query, scope and clock go in that order.
    OBKClockScope scope(&clock);
    // The server's counters run on across tests, so only the difference means anything.
    const int before = _serverCount(QStringLiteral("stall"));

    Viewer3DTileQuery query;
    query.setMapId(kCustomMapId);
    query.setMapType(kCustomType);
    QSignalSpy completed(&query, &Viewer3DTileQuery::loadingMapCompleted);
    const QGeoCoordinate point(47.1, 8.1, 0);
    query.loadTilesForRegion(15, point, point);
    // The clock may move only once the request has reached the server; until then there is no
    // stalled transfer to time out.
    QTRY_COMPARE_WITH_TIMEOUT(_serverCount(QStringLiteral("stall")), before + 1, kLoadWaitMs);

    // One millisecond short of the limit the load is still open; the next one ends it.
    clock.advance(Viewer3DTileReply::kTransferTimeoutMs - 1);
    QCOMPARE(completed.size(), 0);
    clock.advance(1);
    QTRY_COMPARE_WITH_TIMEOUT(completed.size(), 1, kLoadWaitMs);
    QCOMPARE(pixel(query.textureImage(), 128, 128), QColor(Qt::gray).rgb());
}

void Viewer3DTileQueryTest::tricklingServerIsGivenUpAtTheSeventhTimeout()
{
    TileTestSupport::useCustomUrl(_server, QStringLiteral("/v3d-trickle/{z}/{x}/{y}.png"));
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    const int before = _serverCount(QStringLiteral("trickle"));

    Viewer3DTileQuery query;
    query.setMapId(kCustomMapId);
    query.setMapType(kCustomType);
    QSignalSpy completed(&query, &Viewer3DTileQuery::loadingMapCompleted);
    const QGeoCoordinate point(47.2, 8.2, 0);
    query.loadTilesForRegion(15, point, point);
    // The reply object may appear only after a turn of the event loop, so the test waits for it
    // before taking the pointer.
    QTRY_COMPARE_WITH_TIMEOUT(query.findChildren<Viewer3DTileReply *>().size(), 1, kLoadWaitMs);
    Viewer3DTileReply *reply = query.findChildren<Viewer3DTileReply *>().first();
    QTRY_VERIFY_WITH_TIMEOUT(reply->bytesReceived() > 0, kLoadWaitMs);

    // Data keeps moving, so the transfer never stalls; but no tile ever arrives. One second
    // of the clock at a time, each after more bytes came in.
    constexpr int kStepMs = 1000;
    int elapsed = 0;
    // Waiting for new bytes before each step keeps the stall timeout from being the cause of the
    // end. The 80000 ms bound ends the loop if the query never gives up.
    while (completed.isEmpty() && elapsed < 80000) {
        // Read again on every turn, so the wait always compares with the latest count.
        const qint64 received = reply->bytesReceived();
        QTRY_VERIFY_WITH_TIMEOUT(reply->bytesReceived() > received, kLoadWaitMs);
        clock.advance(kStepMs);
        elapsed += kStepMs;
    }
    QCOMPARE(completed.size(), 1);
    // The time advances in steps of 1000 ms, so this match needs the load to end in exactly the
    // step that reaches the seventh interval.
    QCOMPARE(elapsed, 7 * Viewer3DTileReply::kRetryIntervalMs);
    // The first six timeouts each start another try and the seventh gives up. Together with the
    // first request that makes 7 requests, the number the server has to have counted.
    QCOMPARE(reply->retryCount(), 6);
    QTRY_COMPARE_WITH_TIMEOUT(_serverCount(QStringLiteral("trickle")), before + 7, kLoadWaitMs);
}

OBK_REGISTER_TEST(Viewer3DTileQueryTest);
#include "Viewer3DTileQueryTest.moc"
