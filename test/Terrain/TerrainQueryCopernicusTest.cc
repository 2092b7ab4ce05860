/*
 * Sends height requests to a scripted server and checks both the request text and the signal that
 * comes back. A typical test makes a query object, attaches a spy to the result signal of the mode
 * it asks for, sends one request and waits. The latitude asked for doubles as the script: it
 * decides whether the answer is good, lacks a value or is an error. One server serves all tests
 * and its record of requests grows, so tests search that record or count from a starting size.
 */
#include "common/OBKTestMain.h"

#include "Terrain/TerrainQueryCopernicus.h"
#include "TerrainTestServer.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// Heights asked of the elevation service directly, against the scripted service.
class TerrainQueryCopernicusTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void coordinates();
    void emptyCoordinatesAskNothing();
    void paths_data();
    void paths();
    void carpetStatsOnly();
    void failuresGiveOneSignalOfTheMode_data();
    void failuresGiveOneSignalOfTheMode();
    void failureWithoutARequestSaysSo();

private:
    TerrainTestServer _server;
};

void TerrainQueryCopernicusTest::initTestCase()
{
    // A failure here makes QTest skip the other test functions of the class, so none of them runs
    // without a server.
    QVERIFY(_server.start(QString()));
}

void TerrainQueryCopernicusTest::coordinates()
{
    // Covers negative values and numbers close to zero. The latter matter because common number
    // formatting would write 0.00005 as 5e-05, while the request must contain 0.0000500000.
    const QList<QGeoCoordinate> points{{47.12345, 8.54321}, {-3.5, 100.25}, {0.00005, -0.00005}};
    TerrainQueryCopernicus query;
    QSignalSpy spy(&query, &TerrainQueryInterface::coordinateHeightsReceived);
    query.requestCoordinateHeights(points);
    QVERIFY(spy.wait(TerrainTestServer::kWaitMs));
    QCOMPARE(spy.first().at(0).toBool(), true);
    QList<double> expected;
    for (const QGeoCoordinate &point : points) {
        expected.append(TerrainTestServer::gridHeight(point));
    }
    // The lists are compared in order, so the heights must come back in the order in which the
    // points were asked.
    QCOMPARE(spy.first().at(1).value<QList<double>>(), expected);
    // All points share one request, each as latitude then longitude with ten decimals.
    QVERIFY(_server.requests().contains(
        QStringLiteral("/api/v1?points=47.1234500000,8.5432100000,-3.5000000000,100.2500000000,"
                       "0.0000500000,-0.0000500000")));
}

void TerrainQueryCopernicusTest::emptyCoordinatesAskNothing()
{
    const int before = _server.requests().size();
    TerrainQueryCopernicus query;
    QSignalSpy spy(&query, &TerrainQueryInterface::coordinateHeightsReceived);
    query.requestCoordinateHeights({});
    // The mode is still none after the call, so the query is not waiting for an answer.
    QCOMPARE(query.queryMode(), TerrainQueryInterface::QueryModeNone);
    // A later request's answer shows nothing else was on its way.
    TerrainQueryCopernicus other;
    QSignalSpy otherSpy(&other, &TerrainQueryInterface::coordinateHeightsReceived);
    other.requestCoordinateHeights({QGeoCoordinate(1, 1)});
    QVERIFY(otherSpy.wait(TerrainTestServer::kWaitMs));
    QCOMPARE(spy.size(), 0);
    // Exactly one more than before, the request of the second query; one sent for the empty list
    // would make it two.
    QCOMPARE(_server.requests().size(), before + 1);
}

void TerrainQueryCopernicusTest::paths_data()
{
    QTest::addColumn<QGeoCoordinate>("from");
    QTest::addColumn<QGeoCoordinate>("to");
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("success");

    QTest::newRow("two step values") << QGeoCoordinate(47.5, 8.25) << QGeoCoordinate(47.6, 8.3)
                                     << "/api/v1/path?points=47.5000000000,8.2500000000,47.6000000000,8.3000000000"
                                     << true;
    // The service's answer from latitude 1 holds one step value only.
    QTest::newRow("one step value") << QGeoCoordinate(1, 2) << QGeoCoordinate(1.1, 2)
                                    << "/api/v1/path?points=1.0000000000,2.0000000000,1.1000000000,2.0000000000"
                                    << false;
}

void TerrainQueryCopernicusTest::paths()
{
    QFETCH(QGeoCoordinate, from);
    QFETCH(QGeoCoordinate, to);
    QFETCH(QString, request);
    QFETCH(bool, success);

    TerrainQueryCopernicus query;
    QSignalSpy spy(&query, &TerrainQueryInterface::pathHeightsReceived);
    query.requestPathHeights(from, to);
    QVERIFY(spy.wait(TerrainTestServer::kWaitMs));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.first().at(0).toBool(), success);
    // Checked in the failing row too: the request goes out as usual, and it is the answer that
    // falls short.
    QVERIFY(_server.requests().contains(request));
    if (success) {
        // Arguments 1 and 2 carry the two step values, argument 3 the heights, here one for each
        // end of the path.
        QCOMPARE(spy.first().at(1).toDouble(), 30.0);
        QCOMPARE(spy.first().at(2).toDouble(), 12.5);
        QCOMPARE(spy.first().at(3).value<QList<double>>(),
                 (QList<double>{TerrainTestServer::gridHeight(from), TerrainTestServer::gridHeight(to)}));
    } else {
        // A failure carries NaN and no heights, so it cannot be mistaken for a real step value of
        // 0.
        QVERIFY(std::isnan(spy.first().at(1).toDouble()));
        QVERIFY(spy.first().at(3).value<QList<double>>().isEmpty());
    }
}

void TerrainQueryCopernicusTest::carpetStatsOnly()
{
    for (const bool statsOnly : {true, false}) {
        TerrainQueryCopernicus query;
        QSignalSpy spy(&query, &TerrainQueryInterface::carpetHeightsReceived);
        query.requestCarpetHeights(QGeoCoordinate(5, 5), QGeoCoordinate(5.01, 5.01), statsOnly);
        QVERIFY(spy.wait(TerrainTestServer::kWaitMs));
        QCOMPARE(spy.first().at(0).toBool(), true);
        // Both passes expect the same two statistics. They lie outside the carpet's own heights of
        // 1.5 to 4.5, so they must be taken from the answer and not worked out from the grid.
        QCOMPARE(spy.first().at(1).toDouble(), -5.0);
        QCOMPARE(spy.first().at(2).toDouble(), 34.9);
        const auto carpet = spy.first().at(3).value<QList<QList<double>>>();
        // With statsOnly the carpet argument is an empty list; without it, two rows of two
        // heights.
        const QList<QList<double>> expected = statsOnly ? QList<QList<double>>() : QList<QList<double>>({{1.5, 2.5}, {3.5, 4.5}});
        QCOMPARE(carpet, expected);
    }
}

void TerrainQueryCopernicusTest::failuresGiveOneSignalOfTheMode_data()
{
    // Three modes, each with both kinds of failure, make six rows.
    QTest::addColumn<TerrainQueryInterface::QueryMode>("mode");
    QTest::addColumn<double>("latitude");
    // The service answers 503 from latitude 2 and a bad envelope from latitude 3.
    QTest::newRow("coordinates, network error") << TerrainQueryInterface::QueryModeCoordinates << 2.0;
    QTest::newRow("coordinates, bad envelope") << TerrainQueryInterface::QueryModeCoordinates << 3.0;
    QTest::newRow("path, network error") << TerrainQueryInterface::QueryModePath << 2.0;
    QTest::newRow("path, bad envelope") << TerrainQueryInterface::QueryModePath << 3.0;
    QTest::newRow("carpet, network error") << TerrainQueryInterface::QueryModeCarpet << 2.0;
    QTest::newRow("carpet, bad envelope") << TerrainQueryInterface::QueryModeCarpet << 3.0;
}

void TerrainQueryCopernicusTest::failuresGiveOneSignalOfTheMode()
{
    QFETCH(TerrainQueryInterface::QueryMode, mode);
    QFETCH(double, latitude);
    const QGeoCoordinate from(latitude, 5);
    const QGeoCoordinate to(latitude + 0.01, 5.01);
    TerrainQueryCopernicus query;
    // All three signals are watched, because a failure must come through the signal of the mode
    // asked for and through neither of the others.
    QSignalSpy coordinates(&query, &TerrainQueryInterface::coordinateHeightsReceived);
    QSignalSpy path(&query, &TerrainQueryInterface::pathHeightsReceived);
    QSignalSpy carpet(&query, &TerrainQueryInterface::carpetHeightsReceived);
    if (latitude == 2.0) {
        // Told when the error comes and again when the reply ends.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^error:url:data"));
        // Each ignoreMessage() call covers one warning, so two warnings need two calls. An
        // announced warning that never comes fails the test, which makes these calls checks as
        // well.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^error:url:data"));
    } else {
        QTest::ignoreMessage(QtWarningMsg, "Invalid terrain tile.");
    }
    QSignalSpy *expected = nullptr;
    switch (mode) {
    case TerrainQueryInterface::QueryModeCoordinates:
        query.requestCoordinateHeights({from, to});
        expected = &coordinates;
        break;
    case TerrainQueryInterface::QueryModePath:
        query.requestPathHeights(from, to);
        expected = &path;
        break;
    // Carpet is the one mode left in the table.
    default:
        query.requestCarpetHeights(from, to, false);
        expected = &carpet;
        break;
    }
    QVERIFY(expected->wait(TerrainTestServer::kWaitMs));
    // The sum rules out a second signal of any mode, and the next line pins the single one to the
    // mode asked for.
    QCOMPARE(coordinates.size() + path.size() + carpet.size(), 1);
    QCOMPARE(expected->size(), 1);
    const QList<QVariant> args = expected->first();
    QCOMPARE(args.at(0).toBool(), false);
    // In the coordinates signal argument 1 is the list of heights and not a number, so the NaN
    // checks are for path and carpet.
    if (mode != TerrainQueryInterface::QueryModeCoordinates) {
        QVERIFY(std::isnan(args.at(1).toDouble()));
        QVERIFY(std::isnan(args.at(2).toDouble()));
    }
}

void TerrainQueryCopernicusTest::failureWithoutARequestSaysSo()
{
    TerrainQueryCopernicus query;
    QSignalSpy coordinates(&query, &TerrainQueryInterface::coordinateHeightsReceived);
    QSignalSpy path(&query, &TerrainQueryInterface::pathHeightsReceived);
    QSignalSpy carpet(&query, &TerrainQueryInterface::carpetHeightsReceived);
    QTest::ignoreMessage(QtWarningMsg, "Query Mode Not Supported");
    // Called directly on a query that has asked for nothing. There is no mode to choose a signal
    // by, so the warning is the only result.
    query._requestFailed();
    // Read straight after the call without waiting, so this covers signals sent during the call
    // itself.
    QCOMPARE(coordinates.size() + path.size() + carpet.size(), 0);
}

OBK_REGISTER_TEST(TerrainQueryCopernicusTest);
#include "TerrainQueryCopernicusTest.moc"
