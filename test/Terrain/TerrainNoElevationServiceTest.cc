#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include "MapEngine/OBKMapEngine.h"
#include "Settings/SettingsManager.h"
#include "Terrain/TerrainOfflineQuery.h"
#include "Terrain/TerrainQueryCopernicus.h"
#include "Terrain/TerrainTileManager.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// A fresh install has no elevation service: every height is unknown, no request goes out (none
// could: there is no address), and the log says so in one information line per run, however
// often and in whichever way heights are asked for.
class TerrainNoElevationServiceTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void oneInformationLineAndNoRequest();

private:
    QTemporaryDir _dir;
};

void TerrainNoElevationServiceTest::initTestCase()
{
    qunsetenv("OBK_MAP_ORIGINS");
    SettingsManager::instance()->init();
    OBKMapEngine::instance()->init(_dir.filePath(QStringLiteral("cache.db")));
    QVERIFY(TerrainQueryCopernicus::baseUrl().isEmpty());
    QLoggingCategory::setFilterRules(QStringLiteral("QtLocationPlugin.QGeoTiledMapReplyOBK.debug=true"));
}

void TerrainNoElevationServiceTest::oneInformationLineAndNoRequest()
{
    OBKManualClock clock(9000000);
    OBKClockScope scope(&clock);
    // Every category: the terrain's and the tile replies'.
    LogLineRecorder log(QString{});
    const QGeoCoordinate a(42.5, 4.5);
    const QGeoCoordinate b(42.51, 4.52);

    // Twice each way, the second time after the failed tile's rest has passed.
    for (int round = 0; round < 2; ++round) {
        TerrainOfflineQuery tiles;
        QSignalSpy coordinates(&tiles, &TerrainQueryInterface::coordinateHeightsReceived);
        tiles.requestCoordinateHeights({a, b});
        QVERIFY(!coordinates.isEmpty() || coordinates.wait(30000));
        QVERIFY(!coordinates.first().at(0).toBool());

        TerrainOfflineQuery carpet;
        QSignalSpy carpets(&carpet, &TerrainQueryInterface::carpetHeightsReceived);
        carpet.requestCarpetHeights(a, b, true);
        QVERIFY(!carpets.isEmpty() || carpets.wait(30000));
        QVERIFY(!carpets.first().at(0).toBool());

        TerrainQueryCopernicus online;
        QSignalSpy paths(&online, &TerrainQueryInterface::pathHeightsReceived);
        online.requestPathHeights(a, b);
        QCOMPARE(paths.size(), 1);
        QVERIFY(!paths.first().at(0).toBool());

        QList<double> heights;
        bool error = false;
        (void) TerrainTileManager::instance()->getAltitudesForCoordinates({a}, heights, error);
        clock.advance(TerrainTileManager::kTileRetryMsecs + 1);
    }

    QCOMPARE(log.count(QStringLiteral("No elevation service configured: terrain heights unknown")), 1);
    // Neither the terrain nor the tile replies complain of anything.
    const QStringList complaints = log.linesAtLeast(QtWarningMsg).filter(
        QRegularExpression(QStringLiteral("[Ee]levation|[Tt]ile|[Pp]rotocol")));
    QVERIFY2(complaints.isEmpty(), qPrintable(complaints.join(QLatin1Char('\n'))));
    // The tile cache was asked, the network never.
    QVERIFY(log.count(QStringLiteral("Tile not in the cache, no service to ask")) >= 2);
}

OBK_REGISTER_TEST(TerrainNoElevationServiceTest);
#include "TerrainNoElevationServiceTest.moc"
