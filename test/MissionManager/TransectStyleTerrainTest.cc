#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "MissionManager/MissionController.h"
#include "MissionManager/PlanMasterController.h"
#include "MissionManager/SurveyComplexItem.h"
#include "Settings/SettingsManager.h"
#include "Terrain/TerrainTestServer.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"
#include "common/LogLineRecorder.h"

#include "MAVLinkLib.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QLoggingCategory>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <memory>

namespace {

// The scripted elevation service's ridge: 30 m along longitude 16.5, flat ground at 0 m around it.
const QGeoCoordinate kTerrainRidge(47.0, 16.5);
constexpr double kTerrainDistance = 50;

} // namespace

// Transects held at a height above the terrain the elevation service reports: samples kept beyond
// the tolerance, climbs limited, and answers for replaced transects never applied.
class TransectStyleTerrainTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void ridge_data();
    void ridge();
    void maxRates_data();
    void maxRates();
    void editsWithinASecond();
    void lateAnswerIgnored();
    void loadedTerrainFrame();
    void failedQuery();

private:
    std::unique_ptr<SurveyComplexItem> _survey(const QGeoCoordinate &center = kTerrainRidge);
    bool _waitForTerrain(const SurveyComplexItem &survey);

    QTemporaryDir _dir;
    TerrainTestServer _server;
    std::unique_ptr<PlanMasterController> _plan;
    std::unique_ptr<OBKManualClock> _clock;
    std::unique_ptr<OBKClockScope> _clockScope;
};

void TransectStyleTerrainTest::initTestCase()
{
    SettingsManager::instance()->init();
    QVERIFY(_server.start(_dir.filePath(QStringLiteral("cache.db"))));
}

void TransectStyleTerrainTest::init()
{
    _clock = std::make_unique<OBKManualClock>();
    _clockScope = std::make_unique<OBKClockScope>(_clock.get());
    _plan = std::make_unique<PlanMasterController>(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
}

void TransectStyleTerrainTest::cleanup()
{
    _plan.reset();
    _clockScope.reset();
    _clock.reset();
}

std::unique_ptr<SurveyComplexItem> TransectStyleTerrainTest::_survey(const QGeoCoordinate &center)
{
    auto survey = std::make_unique<SurveyComplexItem>(_plan.get(), false);
    survey->cameraCalc()->cameraName()->setRawValue(QString::fromLatin1(CameraCalc::manualCameraName));
    survey->cameraCalc()->distanceToSurface()->setRawValue(kTerrainDistance);
    survey->cameraCalc()->adjustedFootprintFrontal()->setRawValue(0.0);
    survey->cameraCalc()->adjustedFootprintSide()->setRawValue(300.0);
    survey->turnAroundDistance()->setRawValue(0);
    survey->terrainAdjustMaxClimbRate()->setRawValue(0);
    survey->terrainAdjustMaxDescentRate()->setRawValue(0);
    survey->terrainAdjustTolerance()->setRawValue(10);
    // East-west across the ridge: one transect, 400 m long, centred on it.
    survey->gridAngle()->setRawValue(90);
    const QGeoCoordinate north = center.atDistanceAndAzimuth(20, 0);
    const QGeoCoordinate south = center.atDistanceAndAzimuth(20, 180);
    survey->surveyAreaPolygon()->setPath({north.atDistanceAndAzimuth(200, 270), north.atDistanceAndAzimuth(200, 90),
                                          south.atDistanceAndAzimuth(200, 90), south.atDistanceAndAzimuth(200, 270)});
    survey->cameraCalc()->setDistanceMode(MissionController::AltitudeFrameCalcAboveTerrain);
    return survey;
}

bool TransectStyleTerrainTest::_waitForTerrain(const SurveyComplexItem &survey)
{
    return QTest::qWaitFor([&] { return survey.readyForSaveState() == VisualMissionItem::ReadyForSave; },
                           TerrainTestServer::kWaitMs);
}

void TransectStyleTerrainTest::ridge_data()
{
    QTest::addColumn<double>("climbRate");
    QTest::newRow("no rate limit") << 0.0;
    QTest::newRow("climbing at most 1 m/s at 5 m/s") << 1.0;
}

void TransectStyleTerrainTest::ridge()
{
    QFETCH(double, climbRate);
    auto survey = _survey();
    survey->terrainAdjustMaxClimbRate()->setRawValue(climbRate);
    QCOMPARE(survey->transects().size(), 1);
    QCOMPARE(survey->readyForSaveState(), VisualMissionItem::NotReadyForSaveTerrain);
    QVERIFY(survey->flightPathPoints().isEmpty());

    // Nothing is asked before the pattern has rested for a second.
    _clock->advance(999);
    QCoreApplication::processEvents();
    QCOMPARE(survey->readyForSaveState(), VisualMissionItem::NotReadyForSaveTerrain);
    _clock->advance(1);
    QVERIFY(_waitForTerrain(*survey));

    const auto &points = survey->flightPathPoints();
    QVERIFY(points.size() >= 3);
    QCOMPARE(points.first().kind, TransectStyleComplexItem::PointTransectEntry);
    QCOMPARE(points.last().kind, TransectStyleComplexItem::PointTransectExit);
    QCOMPARE(points.last().coordinate.altitude(), kTerrainDistance);
    double highest = 0;
    for (qsizetype i = 1; i < points.size(); i++) {
        const double previous = points[i - 1].coordinate.altitude();
        const double altitude = points[i].coordinate.altitude();
        highest = std::max(highest, altitude);
        if (points[i].kind == TransectStyleComplexItem::PointTerrainAdjust && climbRate == 0) {
            // Only samples beyond the tolerance from the last kept point stay.
            QVERIFY2(std::abs(altitude - previous) > 10, qPrintable(QString::number(altitude - previous)));
        }
        if (climbRate > 0 && altitude > previous) {
            const double seconds = points[i - 1].coordinate.distanceTo(points[i].coordinate) / 5.0;
            QVERIFY2((altitude - previous) / seconds <= climbRate + 0.1,
                     qPrintable(QStringLiteral("%1 m in %2 s").arg(altitude - previous).arg(seconds)));
        }
    }
    // Over the ridge's top (with a climb limit, raised samples near it fall within the tolerance).
    QVERIFY2(climbRate > 0 || (highest > kTerrainDistance + 25 && highest <= kTerrainDistance + 30.01),
             qPrintable(QString::number(highest)));
    QCOMPARE(survey->maxAMSLAltitude(), highest);

    QObject parent;
    QList<MissionItem *> items;
    survey->appendMissionItems(items, &parent);
    QCOMPARE(items.size(), points.size());
    QCOMPARE(survey->lastSequenceNumber(), int(items.size()) - 1);
}

void TransectStyleTerrainTest::maxRates_data()
{
    // Altitudes of points 50 m apart, flown at 5 m/s (10 s a leg), and what the limits make of them.
    QTest::addColumn<QList<double>>("altitudes");
    QTest::addColumn<double>("climb");
    QTest::addColumn<double>("descent");
    QTest::addColumn<QList<double>>("expected");
    QTest::newRow("rising 20 m at 1 m/s: the earlier point 10 m below the later")
        << QList<double>{50, 70} << 1.0 << 0.0 << QList<double>{60, 70};
    QTest::newRow("falling 20 m at 1 m/s: the later point 10 m below the earlier")
        << QList<double>{70, 50} << 0.0 << 1.0 << QList<double>{70, 60};
    QTest::newRow("a raised point raises the one before it")
        << QList<double>{50, 50, 80} << 1.0 << 0.0 << QList<double>{60, 70, 80};
    QTest::newRow("a lowered end carries on down")
        << QList<double>{80, 50, 50} << 0.0 << 1.0 << QList<double>{80, 70, 60};
    QTest::newRow("within the limits: unchanged")
        << QList<double>{50, 55, 50} << 1.0 << 1.0 << QList<double>{50, 55, 50};
    QTest::newRow("no limits") << QList<double>{50, 90} << 0.0 << 0.0 << QList<double>{50, 90};
}

void TransectStyleTerrainTest::maxRates()
{
    QFETCH(QList<double>, altitudes);
    QFETCH(double, climb);
    QFETCH(double, descent);
    QFETCH(QList<double>, expected);
    const QGeoCoordinate start(47.0, 8.0);
    QList<TransectStyleComplexItem::TransectPoint> points;
    for (qsizetype i = 0; i < altitudes.size(); i++) {
        QGeoCoordinate coordinate = start.atDistanceAndAzimuth(50.0 * double(i), 90);
        coordinate.setAltitude(altitudes[i]);
        points.append({coordinate, TransectStyleComplexItem::PointTerrainAdjust});
    }
    TransectStyleComplexItem::adjustForMaxRates(points, climb, descent, 5.0);
    for (qsizetype i = 0; i < points.size(); i++) {
        QVERIFY2(std::abs(points[i].coordinate.altitude() - expected[i]) < 0.01,
                 qPrintable(QStringLiteral("point %1: %2").arg(i).arg(points[i].coordinate.altitude())));
    }
}

void TransectStyleTerrainTest::editsWithinASecond()
{
    // The pattern names each terrain question it asks in its debug log.
    LogLineRecorder log(QStringLiteral("Plan.TransectStyleComplexItem"));
    QLoggingCategory::setFilterRules(QStringLiteral("Plan.TransectStyleComplexItem.debug=true"));
    const auto asked = [&log] { return log.count(QStringLiteral("_reallyQueryTransectsPathHeightInfo")); };

    // Moved 600 ms after it was made: the first place is given up before a second has passed.
    const QGeoCoordinate second = kTerrainRidge.atDistanceAndAzimuth(1000, 0);
    auto survey = _survey();
    QCoreApplication::processEvents();
    _clock->advance(600);
    const QGeoCoordinate north = second.atDistanceAndAzimuth(20, 0);
    const QGeoCoordinate south = second.atDistanceAndAzimuth(20, 180);
    survey->surveyAreaPolygon()->setPath({north.atDistanceAndAzimuth(200, 270), north.atDistanceAndAzimuth(200, 90),
                                          south.atDistanceAndAzimuth(200, 90), south.atDistanceAndAzimuth(200, 270)});
    QCoreApplication::processEvents();
    // A second after the first edit, but not after the second: nothing asked yet.
    _clock->advance(600);
    QCoreApplication::processEvents();
    QCOMPARE(asked(), 0);
    QCOMPARE(survey->readyForSaveState(), VisualMissionItem::NotReadyForSaveTerrain);
    _clock->advance(400);
    QVERIFY(_waitForTerrain(*survey));
    QCOMPARE(asked(), 1);
    QVERIFY(survey->flightPathPoints().first().coordinate.distanceTo(second) < 250);
    QLoggingCategory::setFilterRules(QString());
}

void TransectStyleTerrainTest::lateAnswerIgnored()
{
    auto waiting = _survey();
    auto witness = _survey();
    _clock->advance(1000);
    // Both have asked; one is changed before its answer comes.
    waiting->turnAroundDistance()->setRawValue(5);
    QVERIFY(_waitForTerrain(*witness));
    QCoreApplication::processEvents();
    QCOMPARE(waiting->readyForSaveState(), VisualMissionItem::NotReadyForSaveTerrain);
    QVERIFY(waiting->flightPathPoints().isEmpty());

    // Its own question, a second later, is answered.
    _clock->advance(1000);
    QVERIFY(_waitForTerrain(*waiting));
    QCOMPARE(waiting->flightPathPoints().first().kind, TransectStyleComplexItem::PointTurnaround);
}

void TransectStyleTerrainTest::loadedTerrainFrame()
{
    auto survey = _survey();
    survey->cameraCalc()->setDistanceMode(MissionController::AltitudeFrameTerrain);
    QVERIFY(!survey->flightPathPoints().isEmpty());
    QJsonArray saved;
    survey->save(saved);

    // Loaded, the pattern flies its items at their height above the terrain under each of them.
    SurveyComplexItem loaded(_plan.get(), false);
    QString error;
    QVERIFY2(loaded.load(saved.first().toObject(), 1, error), qPrintable(error));
    QVERIFY(loaded.hasLoadedMissionItems());
    // The terrain service's coordinate questions leave in batches, half a second apart.
    _clock->advance(500);
    QVERIFY(QTest::qWaitFor([&] { return !loaded.flightPathPoints().isEmpty(); }, TerrainTestServer::kWaitMs));
    // Both ends lie on the flat ground at 0 m.
    QCOMPARE(loaded.amslEntryAlt(), kTerrainDistance);
    QCOMPARE(loaded.amslExitAlt(), kTerrainDistance);
    QCOMPARE(loaded.flightPathPoints().size(), survey->flightPathPoints().size());
}

void TransectStyleTerrainTest::failedQuery()
{
    LogLineRecorder log(QStringLiteral("Plan.TransectStyleComplexItem"));
    QLoggingCategory::setFilterRules(QStringLiteral("Plan.TransectStyleComplexItem.debug=true"));
    // The elevation service answers 404 for every tile at these longitudes.
    auto survey = _survey(QGeoCoordinate(47.0, 10.5));
    _clock->advance(1000);
    QVERIFY(QTest::qWaitFor([&log] { return log.count(QStringLiteral("_polyPathTerrainData false")) == 1; },
                            TerrainTestServer::kWaitMs));
    QLoggingCategory::setFilterRules(QString());

    // No terrain, no flight path: the pattern stays unsaved and writes no items, and asks nothing again.
    QCOMPARE(survey->readyForSaveState(), VisualMissionItem::NotReadyForSaveTerrain);
    QVERIFY(survey->flightPathPoints().isEmpty());
    QObject parent;
    QList<MissionItem *> items;
    survey->appendMissionItems(items, &parent);
    QVERIFY(items.isEmpty());
    _clock->advance(5000);
    QCoreApplication::processEvents();
    QCOMPARE(log.count(QStringLiteral("_reallyQueryTransectsPathHeightInfo")), 1);
}

OBK_REGISTER_TEST(TransectStyleTerrainTest);
#include "TransectStyleTerrainTest.moc"
