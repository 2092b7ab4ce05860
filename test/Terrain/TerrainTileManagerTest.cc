/*
 * Runs terrain queries from the request through tile download and cache to the signal that carries
 * the heights, and compares the outcome with what TerrainTestServer computes. initTestCase starts
 * the server and then puts the manual clock in force; the cases after it share that server, its
 * request log, the cache and the tiles already loaded or failed, so a new case has to pick its
 * tiles with the others in mind. Batches, the rest of a failed tile and the transfer limit move by
 * advancing the clock, while waits for the network run the event loop in real time.
 */
#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "MapEngine/QGeoTiledMapReplyOBK.h"
#include "MapEngine/TileTestSupport.h"
#include "Settings/FlightMapSettings.h"
#include "Settings/SettingsManager.h"
#include "Terrain/TerrainAtCoordinateBatchManager.h"
#include "Terrain/TerrainAtCoordinateQuery.h"
#include "Terrain/TerrainOfflineQuery.h"
#include "Terrain/TerrainPolyPathQuery.h"
#include "Terrain/TerrainTileManager.h"
#include "TerrainTestServer.h"
#include "Utilities/Geo/OBKGeo.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>
#include <vector>

// Heights from elevation tiles that come from the scripted elevation service through the tile
// cache, and the client queries on top of them; time runs on a manual clock.
class TerrainTileManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tileComesThroughTheCache();
    void failedTileRestsFiveSeconds();
    void oneDownloadServesEveryWaitingRequest();
    void failedDownloadFailsEveryWaitingRequest();
    void trickledTileEndsAtItsTransferLimit();
    void pathPoints_data();
    void pathPoints();
    void carpets_data();
    void carpets();
    void batchesGatherAndFollowEachOther();
    void queriesLeftBehindAFailedBatchAnswer();
    void unknownProviderFailsWithOneWarning();
    void repeatedFailuresWarnOnceUntilHeightsCome();
    void batchesNeverSplitARequest_data();
    void batchesNeverSplitARequest();
    void polylinesGoLegByLeg();

private:
    // One coordinates request through its own offline query: (answered, success, heights).
    struct Answer {
        bool success = false;
        QList<double> heights;
    };
    bool _ask(const QList<QGeoCoordinate> &coordinates, Answer &answer);
    QString _dbPath() const { return _dir.filePath(QStringLiteral("cache.db")); }

    // Declared first and so destroyed last of the members: the directory of the cache file
    // outlasts the server.
    QTemporaryDir _dir;
    TerrainTestServer _server;
    OBKManualClock _clock;
    // Declared after _clock, so the scope ends before the clock it points to is destroyed.
    std::unique_ptr<OBKClockScope> _clockScope;
};

void TerrainTileManagerTest::initTestCase()
{
    QVERIFY(_server.start(_dbPath()));
    // Far from zero: the failure window compares against the clock's own time.
    _clock.advance(1000000);
    // From here on the time read through the scope stands still between calls of advance().
    _clockScope = std::make_unique<OBKClockScope>(&_clock);
}

// The query is a local and lives just until its answer is in. False means no answer within kWaitMs
// or more than one; whether heights came is in answer.success, so callers check both.
bool TerrainTileManagerTest::_ask(const QList<QGeoCoordinate> &coordinates, Answer &answer)
{
    TerrainOfflineQuery query;
    QSignalSpy spy(&query, &TerrainQueryInterface::coordinateHeightsReceived);
    query.requestCoordinateHeights(coordinates);
    // An answer given inside requestCoordinateHeights is already in the spy, and wait() would then
    // sit out its full time for a second one.
    if (spy.isEmpty() && !spy.wait(TerrainTestServer::kWaitMs)) {
        return false;
    }
    answer = {spy.first().at(0).toBool(), spy.first().at(1).value<QList<double>>()};
    return spy.size() == 1;
}

void TerrainTileManagerTest::tileComesThroughTheCache()
{
    // The server's tile at (-0.01, 0) .. (0, 0.01) is [[10, 11], [12, 20]]: (-0.0025, 0.0025)
    // lies in the north-west cell.
    auto *query = new TerrainAtCoordinateQuery(true);
    // The query is made with true and not deleted here; the guard shows below that it deletes
    // itself after answering.
    QPointer<TerrainAtCoordinateQuery> guard(query);
    QSignalSpy spy(query, &TerrainAtCoordinateQuery::terrainDataReceived);
    query->requestData({QGeoCoordinate(-0.0025, 0.0025)});
    // The coordinates wait in a batch until its time-out, so without this step no request would go
    // out.
    _clock.advance(TerrainAtCoordinateBatchManager::kBatchTimeoutMsecs);
    QVERIFY(spy.wait(TerrainTestServer::kWaitMs));
    QCOMPARE(spy.first().at(0).toBool(), true);
    // The 2 x 2 tile has cells of 0.005 degrees: row floor(0.0075 / 0.005) = 1 from the south,
    // column floor(0.0025 / 0.005) = 0 from the west, hence 12.
    QCOMPARE(spy.first().at(1).value<QList<double>>(), QList<double>{12});
    QTRY_VERIFY_WITH_TIMEOUT(!guard, TerrainTestServer::kWaitMs);

    QVERIFY(_server.requests().contains(QStringLiteral("/api/v1/carpet?points=-0.01,0,0,0.01")));
    // The row may reach the database later than the heights reach the query, hence the polling.
    // The size of 64 bytes is the 56-byte header plus 2 x 2 heights of 2 bytes.
    QTRY_COMPARE_WITH_TIMEOUT(
        TileTestSupport::sqlite(_dbPath(), QStringLiteral("SELECT hash, format, size FROM Tiles WHERE type = 40;")),
        QStringLiteral("00000000400001800000008999001|bin|64"), TerrainTestServer::kWaitMs);
}

void TerrainTileManagerTest::failedTileRestsFiveSeconds()
{
    // Longitude 10.x answers 404.
    const QGeoCoordinate point(47.005, 10.005);
    // The server's log runs over the whole test, so the counts below hold because no other case
    // asks for this tile.
    const QString route = TerrainTestServer::tileRequest(point);
    Answer answer;
    QVERIFY(_ask({point}, answer));
    QVERIFY(!answer.success);
    QCOMPARE(_server.requestCount(route), 1);

    // One millisecond short of the rest: the failure is answered from memory and the server sees
    // no new request.
    _clock.advance(TerrainTileManager::kTileRetryMsecs - 1);
    QVERIFY(_ask({point}, answer));
    QVERIFY(!answer.success);
    QCOMPARE(_server.requestCount(route), 1);

    // The rest ends at kTileRetryMsecs exactly, not one millisecond later, and the tile is fetched
    // again.
    _clock.advance(1);
    QVERIFY(_ask({point}, answer));
    QVERIFY(!answer.success);
    QCOMPARE(_server.requestCount(route), 2);
}

void TerrainTileManagerTest::oneDownloadServesEveryWaitingRequest()
{
    // Both points lie in the tile from (46, 7) to (46.01, 7.01), so the second request joins the
    // download of the first.
    const QGeoCoordinate older(46.00123, 7.00347);
    const QGeoCoordinate newer(46.00715, 7.00525);
    TerrainOfflineQuery first;
    TerrainOfflineQuery second;
    QStringList order;
    QList<double> heights;
    for (TerrainOfflineQuery *query : {&first, &second}) {
        connect(query, &TerrainQueryInterface::coordinateHeightsReceived, this,
                [&, query](bool success, const QList<double> &received) {
                    // Noted before the check: QVERIFY returns just from the lambda, and a failed
                    // answer must still count towards the two awaited below.
                    order << (query == &first ? QStringLiteral("older") : QStringLiteral("newer"));
                    QVERIFY(success);
                    heights += received;
                });
    }
    first.requestCoordinateHeights({older});
    second.requestCoordinateHeights({newer});
    QTRY_COMPARE_WITH_TIMEOUT(order.size(), 2, TerrainTestServer::kWaitMs);
    // Waiting requests are answered newest first. The grid gives 20 for the newer point and 13 for
    // the older, so heights swapped between the two would show.
    QCOMPARE(order, (QStringList{"newer", "older"}));
    QCOMPARE(heights, (QList<double>{double(TerrainTestServer::storedHeight(newer)),
                                     double(TerrainTestServer::storedHeight(older))}));
    QCOMPARE(_server.requestCount(TerrainTestServer::tileRequest(older)), 1);
}

void TerrainTileManagerTest::failedDownloadFailsEveryWaitingRequest()
{
    // The first waits for a 503 tile; the second, queued behind it, for a tile that would load.
    TerrainOfflineQuery failing;
    TerrainOfflineQuery waiting;
    QSignalSpy failingSpy(&failing, &TerrainQueryInterface::coordinateHeightsReceived);
    QSignalSpy waitingSpy(&waiting, &TerrainQueryInterface::coordinateHeightsReceived);
    failing.requestCoordinateHeights({QGeoCoordinate(45.005, 11.005)});
    waiting.requestCoordinateHeights({QGeoCoordinate(45.005, 9.005)});
    QTRY_COMPARE_WITH_TIMEOUT(waitingSpy.size(), 1, TerrainTestServer::kWaitMs);
    // Checked without waiting: the request whose download failed must have its answer by the time
    // the one behind it has.
    QCOMPARE(failingSpy.size(), 1);
    QCOMPARE(failingSpy.first().at(0).toBool(), false);
    QCOMPARE(waitingSpy.first().at(0).toBool(), false);
    // The queued request fails along with the download ahead of it, and its own tile is not asked
    // for.
    QCOMPARE(_server.requestCount(TerrainTestServer::tileRequest(QGeoCoordinate(45.005, 9.005))), 0);
}

void TerrainTileManagerTest::trickledTileEndsAtItsTransferLimit()
{
    // Longitude 14.x: the service sends its tile a little at a time and never pauses long, so the
    // request's own time-out (a pause in the transfer) never comes. A second request waits behind it.
    const QGeoCoordinate trickled(41.005, 14.005);
    const QGeoCoordinate good(41.00523, 9.00537);
    TerrainOfflineQuery first;
    TerrainOfflineQuery second;
    QSignalSpy firstSpy(&first, &TerrainQueryInterface::coordinateHeightsReceived);
    QSignalSpy secondSpy(&second, &TerrainQueryInterface::coordinateHeightsReceived);
    first.requestCoordinateHeights({trickled});
    second.requestCoordinateHeights({good});
    // The download has to be running before the clock moves, or its limit would start from a later
    // time than the steps below reckon with.
    QTRY_COMPARE_WITH_TIMEOUT(_server.requestCount(TerrainTestServer::tileRequest(trickled)), 1,
                              TerrainTestServer::kWaitMs);

    _clock.advance(QGeoTiledMapReplyOBK::kTransferLimitMsecs - 1);
    QVERIFY(firstSpy.isEmpty());
    _clock.advance(1);
    // No wait here: the limit is reached inside advance(), which ends the download and answers
    // both requests before it returns.
    QCOMPARE(firstSpy.size(), 1);
    QCOMPARE(firstSpy.first().at(0).toBool(), false);
    QCOMPARE(secondSpy.size(), 1);
    QCOMPARE(secondSpy.first().at(0).toBool(), false);

    // The manager is free again: the next tile loads.
    Answer answer;
    // The clock has not moved since the failure, so this also shows that a request which merely
    // waited does not put its own tile to rest.
    QVERIFY(_ask({good}, answer));
    QVERIFY(answer.success);
    QCOMPARE(answer.heights, QList<double>{double(TerrainTestServer::storedHeight(good))});
}

void TerrainTileManagerTest::pathPoints_data()
{
    QTest::addColumn<QGeoCoordinate>("to");
    QTest::addColumn<int>("points");

    const QGeoCoordinate from(47, 8);
    // Identical ends still give two points, the start and the end.
    QTest::newRow("same point") << from << 2;
    // The count is the length over 30 m rounded up, plus one: 1000 / 30 gives 34 steps and 35
    // points. Lengths over 990 m up to 1020 m give the same, which leaves room for the difference
    // between Qt's spherical distance and the geodesic one.
    QTest::newRow("1 km") << from.atDistanceAndAzimuth(1000, 45) << 35;
    QTest::newRow("29 m") << from.atDistanceAndAzimuth(29, 0) << 2;
}

void TerrainTileManagerTest::pathPoints()
{
    QFETCH(QGeoCoordinate, to);
    QFETCH(int, points);

    const QGeoCoordinate from(47, 8);
    double between = -1;
    double last = -1;
    const QList<QGeoCoordinate> path = TerrainTileManager::_pathQueryToCoords(from, to, between, last);
    QCOMPARE(path.size(), points);
    const double length = OBKGeo::geodesicDistance(from, to);
    // Of the points - 1 steps, the last has a length of its own: for 35 points, 33 times between
    // plus last must add up to the whole length, within a metre.
    QVERIFY(qAbs(between * (points - 2) + last - length) < 1);
    QVERIFY(between <= TerrainTileManager::kPathPointSpacing);
}

void TerrainTileManagerTest::carpets_data()
{
    QTest::addColumn<double>("latArcSeconds");
    QTest::addColumn<double>("lonArcSeconds");
    QTest::addColumn<bool>("statsOnly");
    QTest::addColumn<bool>("success");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("warning");

    // 9.5 is rounded up to 10 steps of one arc-second, which makes 11 points a side.
    QTest::newRow("9.5 arc-seconds") << 9.5 << 9.5 << false << true << 11 << QString();
    // Whole arc-seconds whose subtraction leaves a rounding crumb: still 10 steps, 11 rows of 11.
    QTest::newRow("10 arc-seconds") << 10.0 << 10.0 << false << true << 11 << QString();
    // The minimum and maximum are still expected, but no rows are handed over.
    QTest::newRow("stats only") << 9.5 << 9.5 << true << true << 0 << QString();
    QTest::newRow("one latitude") << 0.0 << 9.5 << false << false << 0 << "Carpet area too small";
    QTest::newRow("inverted") << -1.0 << 9.5 << false << false << 0
                              << "Invalid carpet bounds: SW must be south-west of NE";
    // 2 x 10002 points are far below 4 million, so it is the length of the side that is refused.
    QTest::newRow("10001 arc-seconds") << 1.0 << 10001.0 << false << false << 0 << "Carpet area too large";
    // 2500 x 2500 steps are 6.25 million points.
    QTest::newRow("over 4 million points") << 2500.0 << 2500.0 << false << false << 0 << "Carpet area too large";
}

void TerrainTileManagerTest::carpets()
{
    QFETCH(double, latArcSeconds);
    QFETCH(double, lonArcSeconds);
    QFETCH(bool, statsOnly);
    QFETCH(bool, success);
    QFETCH(int, rows);
    QFETCH(QString, warning);

    const QGeoCoordinate sw(44.00123, 6.00127);
    const QGeoCoordinate ne(sw.latitude() + latArcSeconds / 3600, sw.longitude() + lonArcSeconds / 3600);
    LogLineRecorder log(QStringLiteral("Terrain."));
    TerrainOfflineQuery query;
    QSignalSpy spy(&query, &TerrainQueryInterface::carpetHeightsReceived);
    query.requestCarpetHeights(sw, ne, statsOnly);
    QVERIFY(!spy.isEmpty() || spy.wait(TerrainTestServer::kWaitMs));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.first().at(0).toBool(), success);
    const auto carpet = spy.first().at(3).value<QList<QList<double>>>();
    QCOMPARE(carpet.size(), rows);
    if (!warning.isEmpty()) {
        QVERIFY(log.contains(warning));
        // A refused carpet has no minimum, and NaN cannot be taken for a height.
        QVERIFY(std::isnan(spy.first().at(1).toDouble()));
        return;
    }
    double lowest = 1e9;
    double highest = -1e9;
    for (int i = 0; i <= 10; ++i) {
        for (int j = 0; j <= 10; ++j) {
            // The points step whole arc-seconds from the south-west corner, so for 9.5 the last
            // row and column lie half an arc-second beyond ne.
            const QGeoCoordinate point(sw.latitude() + i / 3600.0, sw.longitude() + j / 3600.0);
            const double stored = TerrainTestServer::storedHeight(point);
            // The extremes are gathered for the stats-only row too, where they are the one result
            // left to compare.
            lowest = std::min(lowest, stored);
            highest = std::max(highest, stored);
            if (!statsOnly) {
                QCOMPARE(carpet.at(i).size(), 11);
                QCOMPARE(carpet.at(i).at(j), stored);
            }
        }
    }
    QCOMPARE(spy.first().at(1).toDouble(), lowest);
    QCOMPARE(spy.first().at(2).toDouble(), highest);
}

void TerrainTileManagerTest::batchesGatherAndFollowEachOther()
{
    // Thirty points each in one tile, loaded first so that batches answer when they go.
    QList<QGeoCoordinate> points;
    for (int i = 0; i < 30; ++i) {
        // The last point is at latitude 43.00633, still inside the tile that ends at 43.01.
        points.append(QGeoCoordinate(43.00053 + i * 0.0002, 5.00057));
    }
    Answer answer;
    QVERIFY(_ask(points, answer));
    QVERIFY(answer.success);

    QList<int> answeredAt;
    std::vector<std::unique_ptr<TerrainAtCoordinateQuery>> queries;
    for (int i = 0; i < 3; ++i) {
        // Made with false because the vector owns the queries; one that deleted itself would be
        // deleted twice.
        queries.push_back(std::make_unique<TerrainAtCoordinateQuery>(false));
        connect(queries.back().get(), &TerrainAtCoordinateQuery::terrainDataReceived, this,
                [&answeredAt, i, &answer](bool success, const QList<double> &heights) {
                    QVERIFY(success);
                    QCOMPARE(heights, answer.heights);
                    answeredAt.append(i);
                });
        queries.back()->requestData(points);
        // The requests go in at 0, 100 and 200 ms, and the loop ends at 300.
        _clock.advance(100);
    }
    // At 499 ms nothing has gone. The batch goes at 500, counted from the first request and not
    // put off by the later ones.
    _clock.advance(199);
    QCOMPARE(answeredAt, QList<int>{});
    _clock.advance(1);
    // Two queries of 30 points make 60, and a batch past 50 points takes in no further query. The
    // third waits for a time-out of its own, from 500 to 1000 ms.
    QCOMPARE(answeredAt, (QList<int>{0, 1}));
    _clock.advance(499);
    QCOMPARE(answeredAt, (QList<int>{0, 1}));
    _clock.advance(1);
    QCOMPARE(answeredAt, (QList<int>{0, 1, 2}));
}

void TerrainTileManagerTest::queriesLeftBehindAFailedBatchAnswer()
{
    // A tile that has just failed answers a batch in it with failure at once, while the batch is
    // being sent: the third query, left in the queue, must still go with the next batch.
    const QGeoCoordinate failed(40.005, 10.005);
    Answer answer;
    QVERIFY(_ask({failed}, answer));
    QVERIFY(!answer.success);

    // Thirty points each, so the first two queries fill a batch. The tile stays at rest
    // throughout: the two time-outs come to one second, the rest lasts five.
    const QList<QGeoCoordinate> points(30, failed);
    QList<int> answeredAt;
    std::vector<std::unique_ptr<TerrainAtCoordinateQuery>> queries;
    for (int i = 0; i < 3; ++i) {
        queries.push_back(std::make_unique<TerrainAtCoordinateQuery>(false));
        connect(queries.back().get(), &TerrainAtCoordinateQuery::terrainDataReceived, this,
                [&answeredAt, i](bool success, const QList<double> &heights) {
                    QVERIFY(!success);
                    QVERIFY(heights.isEmpty());
                    answeredAt.append(i);
                });
        queries.back()->requestData(points);
    }
    _clock.advance(TerrainAtCoordinateBatchManager::kBatchTimeoutMsecs);
    QCOMPARE(answeredAt, (QList<int>{0, 1}));
    _clock.advance(TerrainAtCoordinateBatchManager::kBatchTimeoutMsecs - 1);
    QCOMPARE(answeredAt, (QList<int>{0, 1}));
    // If the answers given during sending upset the queue or left no timer running, the third
    // query would stay unanswered here.
    _clock.advance(1);
    QCOMPARE(answeredAt, (QList<int>{0, 1, 2}));
}

void TerrainTileManagerTest::unknownProviderFailsWithOneWarning()
{
    Fact *provider = SettingsManager::instance()->flightMapSettings()->elevationMapProvider();
    // The setting is shared by the whole program, so the cases that follow need the old value
    // back.
    const QVariant saved = provider->rawValue();
    provider->setRawValue(QStringLiteral("Nowhere"));
    LogLineRecorder log(QStringLiteral("Terrain."));
    for (int i = 0; i < 2; ++i) {
        Answer answer;
        QVERIFY(_ask({QGeoCoordinate(42.5, 4.5)}, answer));
        QVERIFY(!answer.success);
    }
    // Put back ahead of the count, since a failed QCOMPARE leaves the function at once.
    provider->setRawValue(saved);
    QCOMPARE(log.count(QStringLiteral("elevation provider not found:")), 1);
}

void TerrainTileManagerTest::repeatedFailuresWarnOnceUntilHeightsCome()
{
    // Offline, the vehicle's position and every plan leg ask again and again: the log says each
    // failure once, not once per question, and again only after heights have come in between.
    const auto warnings = [](const LogLineRecorder &log, const QString &text) {
        // Counts lines of warning level and above, so a repeat logged at a lower level does not
        // count.
        return int(log.linesAtLeast(QtWarningMsg).filter(text).size());
    };
    const QString signalled = QStringLiteral("signalling failure due to internal error");
    const QString fetch = QStringLiteral("Elevation tile fetching returned error");
    // Longitude 10.x answers 404; each tile that loads is one no earlier case has fetched.
    const QGeoCoordinate failing(47.105, 10.105);
    const auto askLoading = [this](const QGeoCoordinate &point) {
        Answer answer;
        QVERIFY(_ask({point}, answer));
        QVERIFY(answer.success);
    };
    // The case before ends in failures, which could keep the warnings silent. Heights that come in
    // first make the next failure speak again.
    askLoading(QGeoCoordinate(43.0051, 6.0051));

    LogLineRecorder log(QStringLiteral("Terrain."));
    const auto failTimes = [&](int times) {
        for (int i = 0; i < times; ++i) {
            // Past the rest of a failed tile every other time, so the tile is fetched again too.
            _clock.advance(i % 2 ? TerrainTileManager::kTileRetryMsecs : 1);
            Answer answer;
            QVERIFY(_ask({failing}, answer));
            QVERIFY(!answer.success);
        }
    };
    // The clock moves by 1 ms and by the full rest in turn: rounds 0, 1, 3 and 5 fetch the tile,
    // rounds 2 and 4 are answered from its rest. Both warnings must still come once.
    failTimes(6);
    QCOMPARE(warnings(log, signalled), 1);
    QCOMPARE(warnings(log, fetch), 1);

    askLoading(QGeoCoordinate(43.0151, 6.0151));
    // Two rounds are needed: the first falls within the tile's rest and can bring just the
    // signalling warning, the second fetches again and brings the other.
    failTimes(2);
    QCOMPARE(warnings(log, signalled), 2);
    QCOMPARE(warnings(log, fetch), 2);
}

void TerrainTileManagerTest::batchesNeverSplitARequest_data()
{
    QTest::addColumn<QList<int>>("sizes");
    // Queries answered after each batch time-out, cumulatively.
    QTest::addColumn<QList<int>>("answered");
    // A batch takes in whole queries as long as it holds no more than 50 points: 50 still admits
    // the next one, 51 does not.
    QTest::newRow("50 then 1 go together") << QList<int>{50, 1} << QList<int>{2};
    // A query far above that limit goes alone and in one piece.
    QTest::newRow("500 alone, then 1") << QList<int>{500, 1} << QList<int>{1, 2};
    QTest::newRow("51 alone, then 30") << QList<int>{51, 30} << QList<int>{1, 2};
    // 20 + 15 = 35 still admits the 25, and the batch goes with 60 points.
    QTest::newRow("three share a batch") << QList<int>{20, 15, 25} << QList<int>{3};
}

void TerrainTileManagerTest::batchesNeverSplitARequest()
{
    QFETCH(QList<int>, sizes);
    QFETCH(QList<int>, answered);
    // Points of one tile, loaded first so that every batch answers as it goes.
    QList<QGeoCoordinate> tilePoints;
    for (int i = 0; i < 30; ++i) {
        tilePoints.append(QGeoCoordinate(43.00053 + i * 0.0002, 5.00057));
    }
    Answer loaded;
    QVERIFY(_ask(tilePoints, loaded));
    QVERIFY(loaded.success);

    int answers = 0;
    std::vector<std::unique_ptr<TerrainAtCoordinateQuery>> queries;
    for (const int size : sizes) {
        // Each query starts at its own point: a query answered from another's slice shows.
        const int first = 7 * int(queries.size());
        QList<QGeoCoordinate> points;
        QList<double> expected;
        for (int i = 0; i < size; ++i) {
            // Wraps round the 30 loaded points, so a query of 500 repeats them. The second query
            // starts at index 7, the third at 14.
            const int index = (first + i) % int(tilePoints.size());
            points.append(tilePoints.at(index));
            expected.append(loaded.heights.at(index));
        }
        queries.push_back(std::make_unique<TerrainAtCoordinateQuery>(false));
        // The lambda keeps its own copy of expected, which ends with this round of the loop while
        // the answer comes after it.
        connect(queries.back().get(), &TerrainAtCoordinateQuery::terrainDataReceived, this,
                [&answers, expected](bool success, const QList<double> &heights) {
                    QVERIFY(success);
                    QCOMPARE(heights, expected);
                    ++answers;
                });
        queries.back()->requestData(points);
    }
    for (const int expected : answered) {
        // Answers arrive inside advance(), so the count can be compared at once. {1, 2} means one
        // query for each time-out.
        _clock.advance(TerrainAtCoordinateBatchManager::kBatchTimeoutMsecs);
        QCOMPARE(answers, expected);
    }
}

void TerrainTileManagerTest::polylinesGoLegByLeg()
{
    const QGeoCoordinate a(43.00105, 5.00105);
    const QGeoCoordinate b(43.00205, 5.00305);
    const QGeoCoordinate c(43.00405, 5.00205);
    Answer loaded;
    // Loads the tile that a, b and c share.
    QVERIFY(_ask({a}, loaded));
    QVERIFY(loaded.success);

    TerrainPolyPathQuery threePoints(false);
    QSignalSpy legs(&threePoints, &TerrainPolyPathQuery::terrainDataReceived);
    threePoints.requestData({a, b, c});
    QTRY_COMPARE_WITH_TIMEOUT(legs.size(), 1, TerrainTestServer::kWaitMs);
    QVERIFY(legs.first().at(0).toBool());
    const auto info = legs.first().at(1).value<QList<TerrainPathQuery::PathHeightInfo_t>>();
    // Three points give two legs in a single answer, in the order of the line.
    QCOMPARE(info.size(), 2);
    for (int leg = 0; leg < 2; ++leg) {
        const QGeoCoordinate from = leg == 0 ? a : b;
        const QGeoCoordinate to = leg == 0 ? b : c;
        QCOMPARE(info.at(leg).heights.first(), double(TerrainTestServer::storedHeight(from)));
        // From a to b is some 197 m: 7 steps of at most 30 m and so 8 heights, both ends included.
        QCOMPARE(info.at(leg).heights.size(), qsizetype(std::ceil(OBKGeo::geodesicDistance(from, to) / 30.0)) + 1);
    }

    TerrainPolyPathQuery onePoint(false);
    QSignalSpy refused(&onePoint, &TerrainPolyPathQuery::terrainDataReceived);
    // Has to precede the call. QTest also fails the case if the message does not come.
    QTest::ignoreMessage(QtWarningMsg, "requestData polyPath requires at least 2 coordinates");
    onePoint.requestData({a});
    // The refusal is given inside requestData, so there is nothing to wait for.
    QCOMPARE(refused.size(), 1);
    QVERIFY(!refused.first().at(0).toBool());

    // The second leg crosses into longitude 10, whose tiles the service answers with 404: the
    // first leg's answer goes too.
    TerrainPolyPathQuery failing(false);
    QSignalSpy failed(&failing, &TerrainPolyPathQuery::terrainDataReceived);
    failing.requestData({QGeoCoordinate(43.001, 9.995), QGeoCoordinate(43.002, 9.998), QGeoCoordinate(43.002, 10.002)});
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, TerrainTestServer::kWaitMs);
    QVERIFY(!failed.first().at(0).toBool());
    QVERIFY(failed.first().at(1).value<QList<TerrainPathQuery::PathHeightInfo_t>>().isEmpty());
}

// The class with Q_OBJECT is declared in a source file, so its moc output has to be included
// below.
OBK_REGISTER_TEST(TerrainTileManagerTest);
#include "TerrainTileManagerTest.moc"
