#include "PlanViewWindowTest.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "FactSystem/Fact.h"
#include "MissionManager/CorridorScanComplexItem.h"
#include "MissionManager/FixedWingLandingComplexItem.h"
#include "MissionManager/MissionController.h"
#include "MissionManager/MissionItem.h"
#include "MissionManager/PlanMasterController.h"
#include "MissionManager/StructureScanComplexItem.h"
#include "MissionManager/SurveyComplexItem.h"
#include "MissionManager/VTOLLandingComplexItem.h"
#include "QmlControls/OBKMapPolygon.h"
#include "QmlControls/OBKMapPolyline.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/Vehicle.h"

#include "mavlink_enums.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtPositioning/QGeoCoordinate>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <cmath>

// The pattern editors and map visuals in the program's main window on a real X server: a survey
// drawn with the polygon tools, edited and uploaded to the scripted ArduPilot copter; a corridor
// and a structure scan drawn; a fixed-wing landing placed and turned; a VTOL landing placed, its
// distance typed and its landing point dragged.
class PlanPatternsXvfbTest : public QObject, protected PlanViewWindowTest
{
    Q_OBJECT

public:
    PlanPatternsXvfbTest() : PlanViewWindowTest(envFlag, "PlanPatternsXvfbTest", "plan-patterns") {}

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void surveyUploaded();
    void corridorAndStructure();
    void fixedWingLanding();
    void vtolLanding();

private:
    static constexpr const char *envFlag = "OBK_PLAN_PATTERNS_ON_DISPLAY";
    // Inserts the named pattern through the tool strip's pattern panel; the new item, or null.
    VisualMissionItem *insertPattern(const QString &canonicalName);
    // The Plan view of an offline PX4 vehicle of `type`, home clicked and "Land" offered; its map,
    // or null.
    QQuickItem *openForLanding(MAV_TYPE type);
};

QQuickItem *PlanPatternsXvfbTest::openForLanding(MAV_TYPE type)
{
    if (!openWindow()) {
        return nullptr;
    }
    AppSettings *settings = SettingsManager::instance()->appSettings();
    settings->offlineEditingFirmwareClass()->setRawValue(int(MAV_AUTOPILOT_PX4));
    settings->offlineEditingVehicleClass()->setRawValue(int(type));
    QQuickItem *map = openPlanView(16.0);
    if (!map) {
        return nullptr;
    }
    clickMap(map, -250, 150);
    const bool offered = QTest::qWaitFor([&] {
        QQuickItem *land = find(QStringLiteral("planAction_land"));
        return missionController()->plannedHomePosition().isValid() && land
            && land->property("text").toString() == QStringLiteral("Land") && land->isEnabled();
    }, kWaitMs);
    return offered ? map : nullptr;
}

void PlanPatternsXvfbTest::initTestCase()
{
    prepareProcess();
}

void PlanPatternsXvfbTest::init()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    setUpCase();
}

void PlanPatternsXvfbTest::cleanup()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    tearDownCase();
}

VisualMissionItem *PlanPatternsXvfbTest::insertPattern(const QString &canonicalName)
{
    MissionController *mission = missionController();
    const int before = mission->visualItems()->count();
    if (!clickShown(QStringLiteral("planAction_pattern")) || !clickShown(QStringLiteral("planPattern_") + canonicalName)) {
        return nullptr;
    }
    if (!QTest::qWaitFor([&] { return mission->visualItems()->count() == before + 1; }, kWaitMs)) {
        return nullptr;
    }
    return qobject_cast<VisualMissionItem *>(mission->visualItems()->get(mission->currentPlanViewVIIndex()));
}

void PlanPatternsXvfbTest::surveyUploaded()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openWindow());
    QVERIFY(connectCopter());
    QQuickItem *map = openPlanView(16.0);
    QVERIFY(map);
    MissionController *mission = missionController();
    QVERIFY(mission);
    // The first click puts home down; then the tool strip offers patterns.
    clickMap(map, -250, 150);
    QTRY_VERIFY_WITH_TIMEOUT(mission->plannedHomePosition().isValid(), kWaitMs);
    QTRY_VERIFY(find(QStringLiteral("planAction_pattern"))->isEnabled());

    auto *survey = qobject_cast<SurveyComplexItem *>(insertPattern(QStringLiteral("Survey")));
    QVERIFY(survey);
    QVERIFY(survey->wizardMode());
    QQuickItem *help = shown(QStringLiteral("transectAreaHelp"));
    QVERIFY(help);
    QCOMPARE(help->property("text").toString(),
             QStringLiteral("Use the Polygon Tools to create the polygon which outlines your survey area."));
    QVERIFY(shown(QStringLiteral("transectAreaTools")));
    screenshot(QStringLiteral("survey-tools"));

    // "Basic" lays a square in the middle of the map: the grid is laid over it and the editor opens.
    QVERIFY(clickShown(QStringLiteral("transectAreaBasic")));
    QTRY_COMPARE_WITH_TIMEOUT(survey->surveyAreaPolygon()->count(), 4, kWaitMs);
    QTRY_VERIFY(!survey->wizardMode());
    QVERIFY(!survey->transects().isEmpty());
    QVERIFY(shown(QStringLiteral("transectAreaPolygon")));
    QVERIFY(shown(QStringLiteral("transectFlightLine")));
    QVERIFY(shown(QStringLiteral("transectEntryIndicator")));
    QVERIFY(shown(QStringLiteral("transectEditorTabs")));
    QVERIFY(!find(QStringLiteral("transectAreaTools"))->isVisible());
    QTRY_COMPARE(find(QStringLiteral("transectStatPhotoCount"))->property("text").toString(),
                 QString::number(survey->cameraShots()));
    screenshot(QStringLiteral("survey-drawn"));

    // A vertex dragged on the map moves the polygon's corner.
    const QGeoCoordinate corner = survey->surveyAreaPolygon()->vertexCoordinate(0);
    QQuickItem *vertex = nullptr;
    for (QQuickItem *candidate : drawnItems(QStringLiteral("transectAreaVertex"))) {
        if (candidate->property("coordinate").value<QGeoCoordinate>() == corner) {
            vertex = candidate;
        }
    }
    QVERIFY(vertex);
    const QPoint from = vertex->mapToScene(QPointF(vertex->width() / 2, vertex->height() / 2)).toPoint();
    QTest::mousePress(_window.get(), Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 5; ++step) {
        QTest::mouseMove(_window.get(), from + QPoint(-8 * step, -6 * step));
    }
    QTest::mouseRelease(_window.get(), Qt::LeftButton, Qt::NoModifier, from + QPoint(-40, -30));
    QTRY_VERIFY_WITH_TIMEOUT(survey->surveyAreaPolygon()->vertexCoordinate(0).distanceTo(corner) > 10, kWaitMs);

    // The manual camera's spacing and the grid angle typed in the editor rebuild the grid.
    QVERIFY(typeInto(QStringLiteral("cameraCalcSpacing"), QStringLiteral("40")));
    QTRY_COMPARE(survey->cameraCalc()->adjustedFootprintSide()->rawValue().toDouble(), 40.0);
    QVERIFY(typeInto(QStringLiteral("surveyAngle"), QStringLiteral("30")));
    QTRY_COMPARE(survey->gridAngle()->rawValue().toDouble(), 30.0);
    QVERIFY(typeInto(QStringLiteral("cameraCalcDistance"), QStringLiteral("60")));
    QTRY_COMPARE(survey->cameraCalc()->distanceToSurface()->rawValue().toDouble(), 60.0);
    const QList<TransectStyleComplexItem::Transect> transects = survey->transects();
    QVERIFY(transects.size() > 1);
    for (const TransectStyleComplexItem::Transect &transect : transects) {
        const double azimuth = transect.first().coordinate.azimuthTo(transect.last().coordinate);
        const double offAngle = std::fmod(std::abs(azimuth - 30.0) + 360.0, 180.0);
        QVERIFY2(offAngle < 1.0 || offAngle > 179.0, qPrintable(QString::number(azimuth)));
    }
    QVERIFY(scrollTo(QStringLiteral("transectStatistics")));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("survey-edited"));

    // The camera tab lists the cameras; the terrain tab the altitude modes.
    QVERIFY(scrollTo(QStringLiteral("transectEditorTabs")));
    QVERIFY(clickShown(QStringLiteral("transectTab_camera")));
    QQuickItem *brand = shown(QStringLiteral("cameraCalcBrand"));
    QVERIFY(brand);
    QCOMPARE(brand->property("currentText").toString(), QStringLiteral("Manual (no camera specs)"));
    screenshot(QStringLiteral("survey-camera"));
    QVERIFY(clickShown(QStringLiteral("transectTab_grid")));

    // Uploaded: the copter stores the items the survey expands into, after its home.
    QObject parent;
    QList<MissionItem *> expected;
    survey->appendMissionItems(expected, &parent);
    QVERIFY(expected.size() > 4);
    QVERIFY(clickShown(QStringLiteral("planToolbar_upload")));
    const QJsonObject stored =
        _peer->waitForEvent(QStringLiteral("missionStored"), {{"type", int(MAV_MISSION_TYPE_MISSION)}}, kWaitMs);
    QVERIFY2(!stored.isEmpty(), "no mission stored at the vehicle");
    // Item 0 is home; the plan's settings may add their camera item before the survey.
    const QJsonArray items = stored.value("items").toArray();
    const int first = survey->sequenceNumber();
    QCOMPARE(items.size(), first + expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const QJsonObject item = items.at(first + i).toObject();
        const MissionItem *want = expected.at(i);
        QCOMPARE(item.value("command").toInt(), int(want->command()));
        if (want->command() == MAV_CMD_NAV_WAYPOINT) {
            QVERIFY2(std::abs(item.value("x").toDouble() / 1e7 - want->param5()) < 1e-6, qPrintable(QString::number(i)));
            QVERIFY2(std::abs(item.value("y").toDouble() / 1e7 - want->param6()) < 1e-6, qPrintable(QString::number(i)));
            QCOMPARE(item.value("z").toDouble(), 60.0);
        }
    }
    screenshot(QStringLiteral("survey-uploaded"));
}

void PlanPatternsXvfbTest::corridorAndStructure()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openWindow());
    AppSettings *settings = SettingsManager::instance()->appSettings();
    settings->offlineEditingFirmwareClass()->setRawValue(int(MAV_AUTOPILOT_ARDUPILOTMEGA));
    settings->offlineEditingVehicleClass()->setRawValue(int(MAV_TYPE_QUADROTOR));
    QQuickItem *map = openPlanView(16.0);
    QVERIFY(map);
    MissionController *mission = missionController();
    clickMap(map, -250, 150);
    QTRY_VERIFY_WITH_TIMEOUT(mission->plannedHomePosition().isValid(), kWaitMs);
    QTRY_VERIFY(find(QStringLiteral("planAction_pattern"))->isEnabled());

    // Corridor: "Basic" lays a line, the corridor's polygon and transects follow it.
    auto *corridor = qobject_cast<CorridorScanComplexItem *>(insertPattern(QStringLiteral("Corridor Scan")));
    QVERIFY(corridor);
    QQuickItem *help = shown(QStringLiteral("transectAreaHelp"));
    QVERIFY(help);
    QCOMPARE(help->property("text").toString(),
             QStringLiteral("Use the Polyline Tools to create the polyline which defines the corridor."));
    QVERIFY(clickShown(QStringLiteral("corridorLineBasic")));
    QTRY_COMPARE_WITH_TIMEOUT(corridor->corridorPolyline()->count(), 2, kWaitMs);
    QTRY_VERIFY(!corridor->wizardMode());
    QVERIFY(shown(QStringLiteral("corridorLinePolyline")));
    QVERIFY(shown(QStringLiteral("transectAreaPolygon")));
    // The corridor's polygon is drawn but not edited: only the line's two ends have handles.
    QVERIFY(drawnItems(QStringLiteral("transectAreaVertex")).isEmpty());
    QCOMPARE(drawnItems(QStringLiteral("corridorLineVertex")).size(), 2);
    const int transects = int(corridor->transects().size());
    QVERIFY(transects > 0);
    QVERIFY(typeInto(QStringLiteral("corridorWidth"), QStringLiteral("200")));
    QTRY_COMPARE(corridor->corridorWidth()->rawValue().toDouble(), 200.0);
    QTRY_VERIFY(int(corridor->transects().size()) > transects);
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("corridor"));

    // Structure: drawn by tracing four clicks; the flight polygon lies outside the structure.
    auto *structure = qobject_cast<StructureScanComplexItem *>(insertPattern(QStringLiteral("Structure Scan")));
    QVERIFY(structure);
    QVERIFY(shown(QStringLiteral("structureAreaHelp")));
    QVERIFY(clickShown(QStringLiteral("structureTrace")));
    QTRY_VERIFY(structure->structurePolygon()->traceMode());
    const QList<QPointF> clicks{{-60, -60}, {60, -60}, {60, 60}, {-60, 60}};
    for (const QPointF &click : clicks) {
        const int before = structure->structurePolygon()->count();
        clickMap(map, click.x(), click.y());
        QTRY_COMPARE_WITH_TIMEOUT(structure->structurePolygon()->count(), before + 1, kWaitMs);
    }
    QVERIFY(clickShown(QStringLiteral("structureTraceDone")));
    QTRY_VERIFY(!structure->structurePolygon()->traceMode());
    QTRY_VERIFY(!structure->wizardMode());
    QVERIFY(shown(QStringLiteral("structureFlightPolygon")));
    QVERIFY(shown(QStringLiteral("structureEntryIndicator")));
    QVERIFY(structure->flightPolygon()->area() > structure->structurePolygon()->area());
    QVERIFY(typeInto(QStringLiteral("structureHeight"), QStringLiteral("40")));
    QTRY_COMPARE(structure->structureHeight()->rawValue().toDouble(), 40.0);
    QVERIFY(scrollTo(QStringLiteral("structureStatistics")));
    QTRY_COMPARE(find(QStringLiteral("structureStatPhotoCount"))->property("text").toString(),
                 QString::number(structure->cameraShots()));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("structure"));
}

void PlanPatternsXvfbTest::fixedWingLanding()
{
    if (!onDisplay()) {
        return;
    }
    QQuickItem *map = openForLanding(MAV_TYPE_FIXED_WING);
    QVERIFY(map);
    MissionController *mission = missionController();

    // The landing goes down at the map's centre, in its placing step.
    const int before = mission->visualItems()->count();
    QVERIFY(clickShown(QStringLiteral("planAction_land")));
    QTRY_COMPARE_WITH_TIMEOUT(mission->visualItems()->count(), before + 1, kWaitMs);
    auto *landing = qobject_cast<FixedWingLandingComplexItem *>(mission->visualItems()->get(before));
    QVERIFY(landing);
    QVERIFY(landing->landingCoordSet());
    QVERIFY(landing->wizardMode());
    QQuickItem *hint = shown(QStringLiteral("landingWizardText"));
    QVERIFY(hint);
    QCOMPARE(hint->property("text").toString(),
             QStringLiteral("Drag the loiter point to adjust landing direction for wind and obstacles."));
    QVERIFY(shown(QStringLiteral("landingLandIndicator")));
    QVERIFY(shown(QStringLiteral("landingLoiterCircle")));
    QVERIFY(shown(QStringLiteral("landingArea")));
    QVERIFY(shown(QStringLiteral("landingGlideSlope")));
    screenshot(QStringLiteral("landing-placed"));

    // Dragging the loiter point turns the approach about the landing point at the same distance.
    QQuickItem *approach = shown(QStringLiteral("landingApproachIndicator"));
    QVERIFY(approach);
    const QGeoCoordinate land = landing->landingCoordinate();
    const double distance = land.distanceTo(landing->finalApproachCoordinate());
    const double heading = landing->landingHeading()->rawValue().toDouble();
    const QPoint from = approach->mapToScene(QPointF(approach->width() / 2, approach->height() / 2)).toPoint();
    const QPointF landPoint = onScreen(map, land);
    // A quarter turn about the landing point on the screen.
    const QPointF offset = QPointF(from) - landPoint;
    const QPoint to = (landPoint + QPointF(-offset.y(), offset.x())).toPoint();
    QTest::mousePress(_window.get(), Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 8; ++step) {
        QTest::mouseMove(_window.get(), from + (to - from) * step / 8);
    }
    QTest::mouseRelease(_window.get(), Qt::LeftButton, Qt::NoModifier, to);
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(std::remainder(landing->landingHeading()->rawValue().toDouble() - heading, 360.0)) > 45,
                             kWaitMs);
    QVERIFY(std::abs(land.distanceTo(landing->finalApproachCoordinate()) - distance) < 1.0);
    QVERIFY(landing->landingCoordinate().distanceTo(land) < 0.01);

    // Done: the editor's sections; the distance typed moves the glide slope's start out.
    QVERIFY(clickShown(QStringLiteral("landingWizardDone")));
    QTRY_VERIFY(!landing->wizardMode());
    QVERIFY(shown(QStringLiteral("landingFinalApproach")));
    // A new pattern derives its distance from the glide slope: the distance is chosen first.
    QVERIFY(scrollTo(QStringLiteral("fwLandingByDistance")));
    QVERIFY(clickShown(QStringLiteral("fwLandingByDistance")));
    QTRY_VERIFY(landing->valueSetIsDistance()->rawValue().toBool());
    QVERIFY(typeInto(QStringLiteral("fwLandingDistance"), QStringLiteral("500")));
    QTRY_COMPARE(landing->landingDistance()->rawValue().toDouble(), 500.0);
    QTRY_VERIFY(std::abs(landing->landingCoordinate().distanceTo(landing->slopeStartCoordinate()) - 500.0) < 1.0);
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("landing-edited"));
}

void PlanPatternsXvfbTest::vtolLanding()
{
    if (!onDisplay()) {
        return;
    }
    QQuickItem *map = openForLanding(MAV_TYPE_VTOL_TILTROTOR);
    QVERIFY(map);
    MissionController *mission = missionController();

    // A VTOL's land action places the VTOL pattern at the map's centre, finished at once: no
    // placing step and no glide slope.
    const int before = mission->visualItems()->count();
    QVERIFY(clickShown(QStringLiteral("planAction_land")));
    QTRY_COMPARE_WITH_TIMEOUT(mission->visualItems()->count(), before + 1, kWaitMs);
    auto *landing = qobject_cast<VTOLLandingComplexItem *>(mission->visualItems()->get(before));
    QVERIFY(landing);
    QVERIFY(landing->landingCoordSet());
    QVERIFY(!landing->wizardMode());
    QVERIFY(shown(QStringLiteral("landingLandIndicator")));
    QVERIFY(shown(QStringLiteral("landingLoiterCircle")));
    QVERIFY(shown(QStringLiteral("landingFinalApproach")));
    QQuickItem *slope = find(QStringLiteral("landingGlideSlope"));
    QVERIFY(!slope || !slope->isVisible());
    screenshot(QStringLiteral("vtol-landing-placed"));

    // The typed landing distance moves the slope's start (and the loiter past it) out from the
    // landing point, which stays.
    const QGeoCoordinate landAt = landing->landingCoordinate();
    QVERIFY(scrollTo(QStringLiteral("vtolLandingDistance")));
    QVERIFY(typeInto(QStringLiteral("vtolLandingDistance"), QStringLiteral("200")));
    QTRY_COMPARE(landing->landingDistance()->rawValue().toDouble(), 200.0);
    QTRY_VERIFY(std::abs(landAt.distanceTo(landing->slopeStartCoordinate()) - 200.0) < 1.0);
    QVERIFY(landing->landingCoordinate().distanceTo(landAt) < 0.01);
    const QGeoCoordinate approach = landing->finalApproachCoordinate();

    // Dragging "Land" moves the landing point alone: the approach point stays, and the distance
    // follows the new landing point.
    QQuickItem *land = shown(QStringLiteral("landingLandIndicator"));
    QVERIFY(land);
    const QGeoCoordinate landBefore = landing->landingCoordinate();
    const QPointF from = land->mapToScene(QPointF(land->width() / 2, land->height() / 2));
    const QPointF to = from + QPointF(40, 30);
    drag(from, to);
    QTRY_VERIFY_WITH_TIMEOUT(landing->landingCoordinate().distanceTo(landBefore) > 10, kWaitMs);
    QVERIFY((onScreen(map, landing->landingCoordinate()) - to).manhattanLength() < 4);
    QVERIFY(landing->finalApproachCoordinate().distanceTo(approach) < 0.01);
    QTRY_VERIFY(std::abs(landing->landingDistance()->rawValue().toDouble()
                         - landing->landingCoordinate().distanceTo(landing->slopeStartCoordinate())) < 1.0);
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("vtol-landing-moved"));
}

OBK_REGISTER_TEST(PlanPatternsXvfbTest);
#include "PlanPatternsXvfbTest.moc"
