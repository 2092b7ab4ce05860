/*
 * Runs single tile replies from start to finish and checks the picture, the error, the signals and
 * what lands in the cache file. A typical test points the custom URL at a route of the scripted
 * server, builds a reply with _reply, drives it with _finish or by hand, and then queries the
 * database from outside. Saving goes on after a reply has finished, so a test that expects no row
 * calls _drainSaves before it counts. URL, persistence setting and internet check are shared by
 * the process; init and cleanup reset them around each test.
 */
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "MapEngine/OBKMapEngine.h"
#include "MapEngine/OBKMapUrlEngine.h"
#include "MapEngine/OBKTileReachability.h"
#include "MapEngine/QGeoTileFetcherOBK.h"
#include "MapEngine/QGeoTiledMapReplyOBK.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "TileTestSupport.h"
#include "Utilities/Network/OBKHttpTestServer.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

namespace {
// An upper limit, not a delay: the waits return as soon as their condition holds.
constexpr int kReplyWaitMs = 60000;
// The map id of the custom-URL provider. initTestCase checks it against the provider's type name,
// so a renumbering shows up there and not as odd failures in the tests.
constexpr int kCustomMapId = 39;
}

// Tile replies against the scripted HTTP server through the custom-URL provider, with a real
// tile cache file.
class QGeoTiledMapReplyOBKTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void downloadStoresThenCacheAnswers();
    void failuresShowTheBadTileAndStoreNothing_data();
    void failuresShowTheBadTileAndStoreNothing();
    void startTwiceQueuesOneFetch();
    void cancelledDownloadFinishesWithoutError();
    void unreachableInternetSparesLocalServers();
    void localHosts_data();
    void localHosts();
    void persistenceDisabledStoresNothing();
    void bingPlaceholderIsNoTile();

private:
    // Builds a reply without starting it, so a test can attach its spies first. The same id, x, y
    // and zoom go into the request and into the key; the two must agree, or the picture of one
    // tile would be filed under another.
    std::unique_ptr<QGeoTiledMapReplyOBK> _reply(int x, int y, int zoom);
    // Starts the reply and waits for its end, whether good or bad. True says only that it
    // finished; the caller still has to look at error().
    bool _finish(QGeoTiledMapReplyOBK &reply);
    QString _sqlite(const QString &sql) const { return TileTestSupport::sqlite(_dbPath(), sql); }
    QString _dbPath() const { return _dir.filePath(QStringLiteral("cache.db")); }
    // Gives the row count as the text sqlite3 prints, "0" or "1", so a failed query can't be
    // mistaken for zero rows.
    QString _storedCount(int x, int y, int zoom) const;
    // Stores one more tile and waits until it is in the file: the worker runs its queue in
    // order, so every save queued before has been written by then.
    bool _drainSaves();

    OBKHttpTestServer _server;
    QTemporaryDir _dir;
    QTemporaryDir _static;
    QNetworkAccessManager _network;
    // The next x for _drainSaves, which uses y 0 at zoom 9. Each drain needs a tile not yet
    // stored, as a cached one would be answered without a new save. Starting at 100 keeps clear of
    // the small x values in the tests.
    int _drainX = 100;
};

void QGeoTiledMapReplyOBKTest::initTestCase()
{
    SettingsManager::instance()->init();
    // The Bing service answers a tile it does not have with a fixed picture; the server's Bing
    // tile r213 is that picture.
    QFile placeholder(QStringLiteral(":/res/BingNoTileBytes.dat"));
    QVERIFY(placeholder.open(QIODevice::ReadOnly));
    QVERIFY(QDir(_static.path()).mkpath(QStringLiteral("tiles")));
    QFile served(_static.filePath(QStringLiteral("tiles/r213.png")));
    QVERIFY(served.open(QIODevice::WriteOnly));
    // The bytes are copied unchanged, since the tile has to be the very picture the application
    // carries as its resource.
    QVERIFY(served.write(placeholder.readAll()) > 0);
    served.close();
    _server.setStaticRoot(_static.path());
    QVERIFY(_server.start());
    // Before the first provider is made: the origins are read once.
    qputenv("OBK_MAP_ORIGINS", QStringLiteral("bing=%1").arg(_server.url(QStringLiteral("/static"))).toUtf8());
    // The database lies in a temporary folder, so the run starts with an empty cache and leaves
    // the user's own alone.
    OBKMapEngine::instance()->init(_dbPath());
    QCOMPARE(OBKMapUrlEngine::typeForMapId(kCustomMapId), QStringLiteral("CustomURL Custom"));
}

void QGeoTiledMapReplyOBKTest::init()
{
    // The tests move the URL to failing or slow routes; each one, and each data row, starts again
    // from the route that serves good tiles.
    TileTestSupport::useCustomUrl(_server, QStringLiteral("/xyz/{z}/{x}/{y}.png"));
}

void QGeoTiledMapReplyOBKTest::cleanup()
{
    // The check set by a test may hold a reference to one of its local variables, so it must not
    // outlive the test.
    OBKTileReachability::setInternetCheck({});
    SettingsManager::instance()->appSettings()->disableAllPersistence()->setRawValue(false);
}

std::unique_ptr<QGeoTiledMapReplyOBK> QGeoTiledMapReplyOBKTest::_reply(int x, int y, int zoom)
{
    return std::make_unique<QGeoTiledMapReplyOBK>(&_network, QGeoTileFetcherOBK::tileRequest(kCustomMapId, x, y, zoom),
                                                  OBKTileKey{kCustomMapId, x, y, zoom});
}

bool QGeoTiledMapReplyOBKTest::_finish(QGeoTiledMapReplyOBK &reply)
{
    if (!reply.start()) {
        return false;
    }
    // qWaitFor keeps the event loop running, without which neither the cache's answer nor the
    // network's would reach the reply.
    return QTest::qWaitFor([&reply] { return reply.isFinished(); }, kReplyWaitMs);
}

QString QGeoTiledMapReplyOBKTest::_storedCount(int x, int y, int zoom) const
{
    return _sqlite(QStringLiteral("SELECT COUNT(*) FROM Tiles WHERE hash = '%1';")
                       .arg(OBKMapUrlEngine::tileHash(kCustomMapId, x, y, zoom)));
}

bool QGeoTiledMapReplyOBKTest::_drainSaves()
{
    // Callers arrive with the URL on a route that fails; the drain tile has to come from one that
    // works.
    TileTestSupport::useCustomUrl(_server, QStringLiteral("/xyz/{z}/{x}/{y}.png"));
    const int x = _drainX++;
    std::unique_ptr<QGeoTiledMapReplyOBK> reply = _reply(x, 0, 9);
    // A failed download stores nothing, so waiting for its row would only run into the time limit.
    if (!_finish(*reply) || reply->error() != QGeoTiledMapReplyOBK::NoError) {
        return false;
    }
    return QTest::qWaitFor([&] { return _storedCount(x, 0, 9) == QLatin1String("1"); }, kReplyWaitMs);
}

void QGeoTiledMapReplyOBKTest::downloadStoresThenCacheAnswers()
{
    std::unique_ptr<QGeoTiledMapReplyOBK> first = _reply(3, 5, 4);
    QVERIFY(_finish(*first));
    QCOMPARE(first->error(), QGeoTiledMapReplyOBK::NoError);
    QVERIFY(!first->isCached());
    QCOMPARE(first->mapImageFormat(), QStringLiteral("png"));
    // tileRgb(3, 5, 4) is red 56, green 88, blue 45. PNG is lossless, so the decoded pixel can be
    // compared exactly.
    QCOMPARE(QImage::fromData(first->mapImageData()).pixel(10, 10), TileTestSupport::tileRgb(3, 5, 4));

    // What the tile server was asked with.
    QNetworkAccessManager network;
    // This route reports the headers the server saw with the tile request, so it has to be asked
    // after the tile was downloaded.
    std::unique_ptr<QNetworkReply> headers(network.get(QNetworkRequest(QUrl(_server.url(QStringLiteral("/xyz-headers"))))));
    QSignalSpy headersDone(headers.get(), &QNetworkReply::finished);
    QVERIFY(headersDone.wait(kReplyWaitMs));
    const QString seen = QString::fromUtf8(headers->readAll());
    QVERIFY2(seen.contains(QStringLiteral("Accept: */*\n")), qPrintable(seen));
    QVERIFY2(seen.contains(QStringLiteral(
                 "User-Agent: Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:100.0) Gecko/20100101 Firefox/112.0\n")),
             qPrintable(seen));

    // The reply is finished before its row is written, so the count is polled. The queries below
    // rely on the row being there.
    QTRY_COMPARE_WITH_TIMEOUT(_storedCount(3, 5, 4), QStringLiteral("1"), kReplyWaitMs);
    QCOMPARE(_sqlite(QStringLiteral("PRAGMA user_version;")), QStringLiteral("1"));
    QCOMPARE(_sqlite(QStringLiteral("SELECT name, defaultSet FROM TileSets;")), QStringLiteral("Default Tile Set|1"));
    const QString hash = OBKMapUrlEngine::tileHash(kCustomMapId, 3, 5, 4);
    // The hash opens with the map id padded to ten digits, 39 becoming 0000000039.
    QVERIFY(hash.startsWith(QStringLiteral("0000000039")));
    QCOMPARE(_sqlite(QStringLiteral("SELECT format FROM Tiles WHERE hash = '%1';").arg(hash)), QStringLiteral("png"));
    // The tile must also be linked to the default set; a row in Tiles alone would not give this
    // count.
    QCOMPARE(_sqlite(QStringLiteral("SELECT COUNT(*) FROM SetTiles JOIN TileSets USING (setID) JOIN Tiles USING "
                                    "(tileID) WHERE defaultSet = 1 AND hash = '%1';")
                         .arg(hash)),
             QStringLiteral("1"));

    // No server at all now: the same tile comes from the cache, the same picture.
    TileTestSupport::useCustomUrl(QStringLiteral("http://127.0.0.1:1/xyz/{z}/{x}/{y}.png"));
    // The hash is made from map id, x, y and zoom and not from the URL, so the changed address
    // still finds the stored tile.
    std::unique_ptr<QGeoTiledMapReplyOBK> again = _reply(3, 5, 4);
    QVERIFY(_finish(*again));
    QCOMPARE(again->error(), QGeoTiledMapReplyOBK::NoError);
    QVERIFY(again->isCached());
    QCOMPARE(again->mapImageData(), first->mapImageData());
    QCOMPARE(again->mapImageFormat(), QStringLiteral("png"));
}

void QGeoTiledMapReplyOBKTest::failuresShowTheBadTileAndStoreNothing_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");
    // "/mixed/": odd last parts answer 200 "hello", even ones 404.
    QTest::newRow("200 hello") << "/mixed/{z}/{y}/{x}" << int(QGeoTiledMapReplyOBK::ParseError) << "Unknown Format";
    // The last part is fixed at 2, so the answer is 404. The expected text is left empty because
    // the wording is Qt's; the key is there to see whether it leaks into that wording.
    QTest::newRow("404, key in the query") << "/mixed/{z}/{y}/2?key=SECRETKEY" << int(QGeoTiledMapReplyOBK::CommunicationError)
                                           << "";
}

void QGeoTiledMapReplyOBKTest::failuresShowTheBadTileAndStoreNothing()
{
    QFETCH(QString, route);
    QFETCH(int, error);
    QFETCH(QString, text);
    TileTestSupport::useCustomUrl(_server, route);
    // This does more than silence the warning: the test fails if no such message comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Tile fetch failed:")));
    std::unique_ptr<QGeoTiledMapReplyOBK> reply = _reply(1, 7, 6);
    QSignalSpy errors(reply.get(), &QGeoTiledMapReplyOBK::errorOccurred);
    QSignalSpy finished(reply.get(), &QGeoTiledMapReplyOBK::finished);
    QVERIFY(_finish(*reply));
    QCOMPARE(int(reply->error()), error);
    if (!text.isEmpty()) {
        QCOMPARE(reply->errorString(), text);
    }
    // Qt's own text quotes the URL: never its query.
    QVERIFY2(!reply->errorString().contains(QStringLiteral("SECRETKEY")), qPrintable(reply->errorString()));
    // One error and one finish for each failed tile; a second signal would have the map handle the
    // same reply twice.
    QCOMPARE(errors.size(), 1);
    QCOMPARE(finished.size(), 1);
    QVERIFY(!reply->isCached());
    QCOMPARE(reply->mapImageFormat(), QStringLiteral("png"));
    // A failed reply still carries a picture that can be drawn, so error() and not the image data
    // tells whether the tile is real.
    QCOMPARE(reply->mapImageData(), QGeoTiledMapReplyOBK::badTileImage());
    QVERIFY(!QImage::fromData(reply->mapImageData()).isNull());
    // Without the drain a count of 0 could just mean that a wrongly queued save had not been
    // written yet.
    QVERIFY(_drainSaves());
    QCOMPARE(_storedCount(1, 7, 6), QStringLiteral("0"));
}

void QGeoTiledMapReplyOBKTest::startTwiceQueuesOneFetch()
{
    // A missing tile: every fetch the reply queued ends in a download of its own.
    TileTestSupport::useCustomUrl(_server, QStringLiteral("/counter/{z}/{x}/{y}"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Tile fetch failed:")));
    std::unique_ptr<QGeoTiledMapReplyOBK> reply = _reply(4, 4, 8);
    QVERIFY(reply->start());
    // The second call also returns true: starting a reply that is already under way is no failure.
    QVERIFY(reply->start());
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), kReplyWaitMs);
    // The counter route answers text: "Unknown Format", after one request.
    QCOMPARE(reply->errorString(), QStringLiteral("Unknown Format"));
    // A second fetch would have been answered before the drain's and asked the server first.
    QVERIFY(_drainSaves());
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> count(network.get(QNetworkRequest(QUrl(_server.url(QStringLiteral("/counter/8/4/4"))))));
    QSignalSpy done(count.get(), &QNetworkReply::finished);
    QVERIFY(done.wait(kReplyWaitMs));
    // The route counts its own requests: the reply's was the first and the one just made is the
    // second. A second fetch by the reply would have made it count=3.
    QCOMPARE(count->readAll(), QByteArray("count=2"));
}

void QGeoTiledMapReplyOBKTest::cancelledDownloadFinishesWithoutError()
{
    // The server trickles this one until the client gives up.
    TileTestSupport::useCustomUrl(_server, QStringLiteral("/slow?tile={z}-{x}-{y}"));
    std::unique_ptr<QGeoTiledMapReplyOBK> reply = _reply(2, 2, 5);
    QSignalSpy errors(reply.get(), &QGeoTiledMapReplyOBK::errorOccurred);
    QVERIFY(reply->start());
    QNetworkReply *download = nullptr;
    // The download is a child of the reply and appears only once the cache has answered that it
    // lacks the tile, hence the polling.
    QTRY_VERIFY_WITH_TIMEOUT((download = reply->findChild<QNetworkReply *>()) != nullptr, kReplyWaitMs);
    QSignalSpy progress(download, &QNetworkReply::downloadProgress);
    // Waiting for the first progress makes sure the abort hits a transfer that is running and not
    // one still being set up.
    QVERIFY(progress.wait(kReplyWaitMs));
    // This aborts the network reply beneath the tile reply, which has to take the cancellation as
    // an end and not as an error.
    download->abort();
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), kReplyWaitMs);
    QCOMPARE(reply->error(), QGeoTiledMapReplyOBK::NoError);
    QCOMPARE(errors.size(), 0);

    // The map's own abort, while the download runs, ends it too and reports once.
    std::unique_ptr<QGeoTiledMapReplyOBK> second = _reply(2, 3, 5);
    QSignalSpy finished(second.get(), &QGeoTiledMapReplyOBK::finished);
    QVERIFY(second->start());
    // The assignment inside the condition replaces the pointer to the first download, which would
    // otherwise pass the null test at once.
    QTRY_VERIFY_WITH_TIMEOUT((download = second->findChild<QNetworkReply *>()) != nullptr, kReplyWaitMs);
    QSignalSpy downloadDone(download, &QNetworkReply::finished);
    second->abort();
    // abort() may emit finished before it returns; wait() would then sit out its whole time for a
    // signal already gone, so the spy's count is looked at first.
    QVERIFY(downloadDone.size() == 1 || downloadDone.wait(kReplyWaitMs));
    // Counted after the download has ended too, so a second report caused by that end would be
    // seen.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(second->error(), QGeoTiledMapReplyOBK::NoError);
}

void QGeoTiledMapReplyOBKTest::unreachableInternetSparesLocalServers()
{
    // Shows that the refusal came from the internet check and not from a failed name lookup.
    int asked = 0;
    OBKTileReachability::setInternetCheck([&asked] {
        ++asked;
        return false;
    });
    TileTestSupport::useCustomUrl(QStringLiteral("http://tiles.invalid/{z}/{x}/{y}.png"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Tile fetch failed:")));
    std::unique_ptr<QGeoTiledMapReplyOBK> away = _reply(6, 6, 6);
    QVERIFY(_finish(*away));
    QCOMPARE(away->error(), QGeoTiledMapReplyOBK::CommunicationError);
    QCOMPARE(away->errorString(), QStringLiteral("Network Not Available"));
    // The reply was turned down before a network request was made.
    QVERIFY(!away->findChild<QNetworkReply *>());
    QVERIFY(asked > 0);

    TileTestSupport::useCustomUrl(_server, QStringLiteral("/xyz/{z}/{x}/{y}.png"));
    // The same tile as above: the refusal stored nothing, so this one has to be downloaded,
    // although the check still says there is no internet.
    std::unique_ptr<QGeoTiledMapReplyOBK> local = _reply(6, 6, 6);
    QVERIFY(_finish(*local));
    QCOMPARE(local->error(), QGeoTiledMapReplyOBK::NoError);
    QCOMPARE(QImage::fromData(local->mapImageData()).pixel(0, 0), TileTestSupport::tileRgb(6, 6, 6));
}

void QGeoTiledMapReplyOBKTest::localHosts_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("local");
    QTest::newRow("loopback") << "http://127.0.0.1:8080/t" << true;
    QTest::newRow("loopback range") << "http://127.9.9.9/t" << true;
    QTest::newRow("localhost") << "http://LocalHost/t" << true;
    QTest::newRow("10/8") << "http://10.1.2.3/t" << true;
    QTest::newRow("172.16/12") << "http://172.31.255.1/t" << true;
    QTest::newRow("172.32 is public") << "http://172.32.0.1/t" << false;
    QTest::newRow("192.168/16") << "https://192.168.4.1/t" << true;
    QTest::newRow("link-local") << "http://169.254.10.1/t" << true;
    QTest::newRow("v6 loopback") << "http://[::1]/t" << true;
    QTest::newRow("v6 link-local") << "http://[fe80::1]/t" << true;
    // Unique local addresses are fc00::/7, which covers everything starting with fc or fd.
    QTest::newRow("v6 unique local") << "http://[fd12::1]/t" << true;
    QTest::newRow("public address") << "http://8.8.8.8/t" << false;
    QTest::newRow("name") << "https://tiles.invalid/t" << false;
    // The name has to match as a whole; comparing only its start would take this public host for
    // the local machine.
    QTest::newRow("localhost look-alike") << "https://localhost.example.com/t" << false;
}

void QGeoTiledMapReplyOBKTest::localHosts()
{
    QFETCH(QString, url);
    QFETCH(bool, local);
    OBKTileReachability::setInternetCheck([] { return false; });
    QCOMPARE(OBKTileReachability::isLocalHost(QUrl(url)), local);
    // With the internet reported as gone, only local hosts count as reachable, so both answers
    // must agree. Once the check says yes, every row is reachable.
    QCOMPARE(OBKTileReachability::isReachable(QUrl(url)), local);
    OBKTileReachability::setInternetCheck([] { return true; });
    QVERIFY(OBKTileReachability::isReachable(QUrl(url)));
}

void QGeoTiledMapReplyOBKTest::persistenceDisabledStoresNothing()
{
    SettingsManager::instance()->appSettings()->disableAllPersistence()->setRawValue(true);
    std::unique_ptr<QGeoTiledMapReplyOBK> reply = _reply(9, 9, 9);
    QVERIFY(_finish(*reply));
    QCOMPARE(reply->error(), QGeoTiledMapReplyOBK::NoError);
    QCOMPARE(QImage::fromData(reply->mapImageData()).pixel(0, 0), TileTestSupport::tileRgb(9, 9, 9));
    // Saving has to be on again before the drain, whose own tile would otherwise never reach the
    // file.
    SettingsManager::instance()->appSettings()->disableAllPersistence()->setRawValue(false);
    QVERIFY(_drainSaves());
    QCOMPARE(_storedCount(9, 9, 9), QStringLiteral("0"));
}

void QGeoTiledMapReplyOBKTest::bingPlaceholderIsNoTile()
{
    constexpr int bingRoad = 6;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Tile fetch failed:")));
    // Bing names a tile by one digit per zoom level, the x bit plus twice the y bit. For x 3 (011)
    // and y 5 (101) that gives 2, 1, 3: the file r213 laid out in initTestCase.
    QGeoTiledMapReplyOBK reply(&_network, QGeoTileFetcherOBK::tileRequest(bingRoad, 3, 5, 3), OBKTileKey{bingRoad, 3, 5, 3});
    QVERIFY(_finish(reply));
    // The server delivers the file successfully, so the reply has to know the placeholder by its
    // content and turn it into an error itself.
    QCOMPARE(reply.error(), QGeoTiledMapReplyOBK::CommunicationError);
    QCOMPARE(reply.errorString(), QStringLiteral("Bing Tile Above Zoom Level"));
    QCOMPARE(reply.mapImageData(), QGeoTiledMapReplyOBK::badTileImage());
    QVERIFY(!reply.isCached());
    QVERIFY(_drainSaves());
    // Written out because _storedCount looks up hashes of the custom map only.
    QCOMPARE(_sqlite(QStringLiteral("SELECT COUNT(*) FROM Tiles WHERE hash = '%1';")
                         .arg(OBKMapUrlEngine::tileHash(bingRoad, 3, 5, 3))),
             QStringLiteral("0"));
}

OBK_REGISTER_TEST(QGeoTiledMapReplyOBKTest);
#include "QGeoTiledMapReplyOBKTest.moc"
