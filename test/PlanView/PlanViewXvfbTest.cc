#include "PlanViewWindowTest.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "FactSystem/Fact.h"
#include "MissionManager/GeoFenceController.h"
#include "MissionManager/MissionController.h"
#include "MissionManager/PlanMasterController.h"
#include "MissionManager/RallyPointController.h"
#include "MissionManager/SimpleMissionItem.h"
#include "MissionManager/SurveyComplexItem.h"
#include "MissionManager/TakeoffMissionItem.h"
#include "API/OBKCorePlugin.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "MissionManager/VisualMissionItem.h"
#include "QmlControls/OBKFenceCircle.h"
#include "QmlControls/OBKFencePolygon.h"
#include "QmlControls/OBKFileDialogController.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/ParameterManager.h"

#include "mavlink_enums.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>
#include <QtCore/QJsonObject>
#include <QtCore/QLineF>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtGui/QWheelEvent>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/QJSValue>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlExpression>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>
#include <functional>

// The Plan view in the program's main window on a real X server, reached from the view chooser,
// with the scripted ArduPilot copter and its mission server over UDP: waypoints clicked onto the
// map and the plan uploaded to the vehicle.
class PlanViewXvfbTest : public QObject, protected PlanViewWindowTest
{
    Q_OBJECT

public:
    PlanViewXvfbTest() : PlanViewWindowTest(envFlag, "PlanViewXvfbTest", "plan-view") {}

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void clickedWaypointsAreUploaded();
    void uploadChecks();
    void offlineEditing();
    void fixedWingTakeoffWizard();
    void downloadAndPlanFiles();
    void planArchiveOpened();
    void fenceEditing();
    void surveyTemplate();
    void longPlanTreeScrolledToEnd();
    void terrainStripHeldWhileMarkerDragged_data();
    void terrainStripHeldWhileMarkerDragged();

private:
    static constexpr const char *envFlag = "OBK_PLAN_VIEW_ON_DISPLAY";
    // ArduCopter's AUTO custom mode.
    static constexpr int kAuto = 3;

    // Accepts the open message dialog that says `text`; false when there is none.
    bool acceptMessage(const QString &text);
    QVariant evaluate(const QString &expression);
    // Opens the window and the Plan view without a vehicle, starts a plan from no template and
    // clicks home onto the map below its centre; the map, or null.
    QQuickItem *openEmptyPlan();
};

void PlanViewXvfbTest::initTestCase()
{
    prepareProcess();
}

void PlanViewXvfbTest::init()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    setUpCase();
}

void PlanViewXvfbTest::cleanup()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    tearDownCase();
}

bool PlanViewXvfbTest::acceptMessage(const QString &text)
{
    const auto button = [this, text]() -> QQuickItem * {
        for (QObject *object : _window->findChildren<QObject *>()) {
            if (object->inherits("QQuickPopup") && object->property("opened").toBool() &&
                object->property("text").toString() == text) {
                return object->findChild<QQuickItem *>(QStringLiteral("popupDialog_acceptButton"));
            }
        }
        return nullptr;
    };
    return XvfbRun::clickWhenStill(_window.get(), button, kWaitMs) &&
           QTest::qWaitFor([this, text] { return !shownMessages().contains(text); }, kWaitMs);
}

QVariant PlanViewXvfbTest::evaluate(const QString &expression)
{
    QQuickItem *page = find(QStringLiteral("mainView_plan"));
    QQmlExpression evaluation(qmlContext(page), page, expression);
    return evaluation.evaluate();
}

void PlanViewXvfbTest::clickedWaypointsAreUploaded()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openWindow());
    QVERIFY(connectCopter());
    QQuickItem *map = openPlanView();
    QVERIFY(map);
    QVERIFY(find(QStringLiteral("mainView_plan"))->isVisible());
    MissionController *mission = missionController();
    QVERIFY(mission);
    QmlObjectListModel *items = mission->visualItems();
    QCOMPARE(items->count(), 1);
    QVERIFY(planMasterController()->showCreateFromTemplate());
    // A copter: takeoff on offer, and its landing is a return.
    QQuickItem *takeoff = shown(QStringLiteral("planAction_takeoff"));
    QVERIFY(takeoff);
    QCOMPARE(find(QStringLiteral("planAction_land"))->property("text").toString(), QStringLiteral("Return"));
    QVERIFY(scrollTo(QStringLiteral("planTreeSubtitle_planFileGroup")));
    QCOMPARE(find(QStringLiteral("planTreeSubtitle_planFileGroup"))->property("text").toString(),
             QStringLiteral("<Untitled>"));
    screenshot(QStringLiteral("templates"));

    // While templates show, a click moves the planned home and adds nothing.
    const QGeoCoordinate home = clickMap(map, -150, 80);
    QTRY_VERIFY_WITH_TIMEOUT(mission->plannedHomePosition().isValid() &&
                                 mission->plannedHomePosition().distanceTo(home) < 1.0,
                             kWaitMs);
    QCOMPARE(items->count(), 1);

    // Armed, each click adds one waypoint after the current item and makes it current.
    QVERIFY(clickShown(QStringLiteral("planAction_waypoint")));
    QTRY_VERIFY(!planMasterController()->showCreateFromTemplate());
    QList<QGeoCoordinate> clicks;
    const QList<QPointF> offsets{{-60, -60}, {60, -60}, {60, 60}};
    for (const QPointF &offset : offsets) {
        const int before = items->count();
        clicks.append(clickMap(map, offset.x(), offset.y()));
        QTRY_COMPARE_WITH_TIMEOUT(items->count(), before + 1, kWaitMs);
        auto *added = qobject_cast<VisualMissionItem *>(items->get(before));
        QVERIFY(added);
        QCOMPARE(mission->currentPlanViewVIIndex(), before);
        QVERIFY(added->coordinate().distanceTo(clicks.last()) < 1.0);
    }
    // With an earlier item current, the next one goes right after it.
    mission->setCurrentPlanViewSeqNum(1, true);
    const QGeoCoordinate inserted = clickMap(map, 0, -120);
    QTRY_COMPARE_WITH_TIMEOUT(items->count(), 5, kWaitMs);
    QCOMPARE(mission->currentPlanViewVIIndex(), 2);
    QVERIFY(qobject_cast<VisualMissionItem *>(items->get(2))->coordinate().distanceTo(inserted) < 1.0);
    clicks.insert(1, inserted);
    QVERIFY(scrollTo(QStringLiteral("planTreeSubtitle_missionGroup")));
    QTRY_COMPARE(find(QStringLiteral("planTreeSubtitle_missionGroup"))->property("text").toString(),
                 QStringLiteral("4 items"));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("waypoints"));

    // Upload: the vehicle's mission server stores the waypoints in the plan's order.
    QVERIFY(planMasterController()->dirtyForUpload());
    QVERIFY(clickShown(QStringLiteral("planToolbar_upload")));
    const QJsonObject stored =
        _peer->waitForEvent(QStringLiteral("missionStored"), {{"type", int(MAV_MISSION_TYPE_MISSION)}}, kWaitMs);
    QVERIFY2(!stored.isEmpty(), "no mission stored at the vehicle");
    // ArduPilot keeps home as item 0.
    const QJsonArray storedItems = stored.value("items").toArray();
    QList<QGeoCoordinate> waypoints;
    for (qsizetype i = 1; i < storedItems.size(); ++i) {
        const QJsonObject item = storedItems.at(i).toObject();
        QCOMPARE(item.value("command").toInt(), int(MAV_CMD_NAV_WAYPOINT));
        waypoints.append(QGeoCoordinate(item.value("x").toDouble() / 1e7, item.value("y").toDouble() / 1e7));
    }
    QCOMPARE(waypoints.size(), clicks.size());
    for (int i = 0; i < clicks.size(); ++i) {
        QVERIFY2(waypoints.at(i).distanceTo(clicks.at(i)) < 1.0, qPrintable(QString::number(i)));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!planMasterController()->dirtyForUpload(), kWaitMs);
    screenshot(QStringLiteral("uploaded"));

    // Rally points: on a vehicle that has them, a click in their layer adds one.
    RallyPointController *rally = planMasterController()->rallyPointController();
    QVERIFY(rally->supported());
    QVERIFY(clickShown(QStringLiteral("planLayerSwitcher_current")));
    QVERIFY(clickShown(QStringLiteral("planLayerSwitcher_rallyGroup")));
    QCOMPARE(shown(QStringLiteral("planToolbar_rallyHint"))->property("text").toString(),
             QStringLiteral("Click in map to add rally points"));
    clickMap(map, 100, 0);
    QTRY_COMPARE_WITH_TIMEOUT(rally->points()->count(), 1, kWaitMs);
    QCOMPARE(items->count(), 5);
    QVERIFY(scrollTo(QStringLiteral("planTreeSubtitle_rallyGroup")));
    QTRY_COMPARE(find(QStringLiteral("planTreeSubtitle_rallyGroup"))->property("text").toString(),
                 QStringLiteral("1 point")); // one point is not "1 points"
    screenshot(QStringLiteral("rally-point"));
    QVERIFY(clickShown(QStringLiteral("planLayerSwitcher_current")));
    QVERIFY(clickShown(QStringLiteral("planLayerSwitcher_missionGroup")));
    QVERIFY(shown(QStringLiteral("planViewToolStrip")));

    // The vehicle goes while the plan has unsaved changes: asked once, and the plan is kept. The
    // upload button disarmed the waypoint tool.
    QVERIFY(clickShown(QStringLiteral("planAction_waypoint")));
    clickMap(map, -60, 120);
    QTRY_COMPARE_WITH_TIMEOUT(items->count(), 6, kWaitMs);
    QVERIFY(planMasterController()->dirtyForSave());
    _fixture->dropAllLinks();
    const auto prompts = [this] {
        QStringList titles;
        for (QObject *object : _window->findChildren<QObject *>(QStringLiteral("planVehicleChangeDialog"))) {
            if (object->property("opened").toBool()) {
                titles.append(object->property("title").toString());
            }
        }
        return titles;
    };
    QTRY_COMPARE_WITH_TIMEOUT(prompts(), QStringList{QStringLiteral("Plan View - Vehicle Disconnected")}, kWaitMs);
    screenshot(QStringLiteral("vehicle-gone"));
    QVERIFY(clickShown(QStringLiteral("planVehicleChange_keep")));
    QTRY_VERIFY(prompts().isEmpty());
    QCOMPARE(items->count(), 6);
}

void PlanViewXvfbTest::uploadChecks()
{
    if (!onDisplay()) {
        return;
    }
    // A plan written for a fixed wing, to be uploaded to the copter.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fixedWingPlan = dir.filePath(QStringLiteral("fixed-wing.plan"));
    {
        PlanMasterController offline(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_FIXED_WING);
        offline.setFlyView(false);
        offline.start();
        (void) offline.missionController()->insertSimpleMissionItem(QGeoCoordinate(kLatitude, kLongitude), -1);
        QVERIFY(offline.saveToFile(fixedWingPlan));
    }

    QVERIFY(openWindow());
    // Without rally points (the capability bit 1 << 15 cleared), in its mission mode.
    QVERIFY(connectCopter(QString::number(57356 & ~MAV_PROTOCOL_CAPABILITY_MISSION_RALLY), kAuto));
    QQuickItem *map = openPlanView();
    QVERIFY(map);
    MissionController *mission = missionController();

    // No rally points for this copter: a click in their layer adds none. (The layers are offered
    // once the plan offers no templates; waypoints once home is known.)
    clickMap(map, -100, 100);
    QTRY_VERIFY_WITH_TIMEOUT(mission->plannedHomePosition().isValid(), kWaitMs);
    QTRY_VERIFY(find(QStringLiteral("planAction_waypoint"))->isEnabled());
    QVERIFY(clickShown(QStringLiteral("planAction_waypoint")));
    QVERIFY(!planMasterController()->rallyPointController()->supported());
    QVERIFY(clickShown(QStringLiteral("planLayerSwitcher_current")));
    QVERIFY(clickShown(QStringLiteral("planLayerSwitcher_rallyGroup")));
    QVERIFY(shown(QStringLiteral("planToolbar_rallyHint")));
    clickMap(map, 100, 0);
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    QCOMPARE(planMasterController()->rallyPointController()->points()->count(), 0);
    QVERIFY(clickShown(QStringLiteral("planLayerSwitcher_current")));
    QVERIFY(clickShown(QStringLiteral("planLayerSwitcher_missionGroup")));
    clickMap(map, 50, 50);
    QTRY_COMPARE_WITH_TIMEOUT(mission->visualItems()->count(), 2, kWaitMs);
    auto *waypoint = qobject_cast<SimpleMissionItem *>(mission->visualItems()->get(1));
    QVERIFY(waypoint);
    const auto peerSawCount = [this] {
        return !_peer->events(QStringLiteral("message"), {{"name", "MISSION_COUNT"}}).isEmpty();
    };

    // Items that are not ready stop the upload before anything is sent.
    // An item that lacks data becomes the current one, so its editor shows what is missing.
    struct Case {
        std::function<void(bool)> make;
        QString text;
        int current;
    };
    const QList<Case> notReady{
        {[waypoint](bool on) { waypoint->setWizardMode(on); },
         QStringLiteral("Plan has incomplete items. Complete all items and Upload again."), waypoint->sequenceNumber()},
        {[waypoint](bool on) { waypoint->missionItem().setParam7(on ? std::nan("") : 50.0); },
         QStringLiteral("Plan is waiting on terrain data from server for correct altitude values."), 0},
    };
    for (const Case &check : notReady) {
        check.make(true);
        mission->setCurrentPlanViewSeqNum(0, true);
        QVERIFY(clickShown(QStringLiteral("planToolbar_upload")));
        QTRY_COMPARE_WITH_TIMEOUT(shownMessages(), QStringList{check.text}, kWaitMs);
        QCOMPARE(mission->currentPlanViewSeqNum(), check.current);
        screenshot(QStringLiteral("not-ready"));
        QVERIFY(acceptMessage(check.text));
        check.make(false);
        QVERIFY(!peerSawCount());
    }

    // Armed in its mission mode, the copter must be paused first.
    _peer->command({{"do", "arm"}});
    Vehicle *vehicle = planMasterController()->managerVehicle();
    QVERIFY(advanceUntil([vehicle] { return vehicle->armed(); }));
    const QString paused = QStringLiteral("Current mission must be paused prior to uploading a new Plan");
    QVERIFY(clickShown(QStringLiteral("planToolbar_upload")));
    QTRY_COMPARE_WITH_TIMEOUT(shownMessages(), QStringList{paused}, kWaitMs);
    QVERIFY(acceptMessage(paused));
    _peer->command({{"do", "disarm"}});
    QVERIFY(advanceUntil([vehicle] { return !vehicle->armed(); }));
    QVERIFY(!peerSawCount());

    // The ROI tool: the first click puts an ROI in; with one active, a click offers the choice.
    QVERIFY(shown(QStringLiteral("planAction_roi")));
    QVERIFY(clickShown(QStringLiteral("planAction_roi")));
    const int beforeRoi = mission->visualItems()->count();
    clickMap(map, -50, -50);
    QTRY_COMPARE_WITH_TIMEOUT(mission->visualItems()->count(), beforeRoi + 1, kWaitMs);
    QTRY_VERIFY(mission->isROIActive());
    QCOMPARE(find(QStringLiteral("planAction_roi"))->property("text").toString(), QStringLiteral("Cancel ROI"));
    QVERIFY(clickShown(QStringLiteral("planAction_roi")));
    clickMap(map, 50, -50);
    QCOMPARE(shown(QStringLiteral("planInsertRoi"))->property("text").toString(), QStringLiteral("Insert ROI"));
    QCOMPARE(shown(QStringLiteral("planInsertCancelRoi"))->property("text").toString(),
             QStringLiteral("Insert Cancel ROI"));
    QCOMPARE(mission->visualItems()->count(), beforeRoi + 1);
    screenshot(QStringLiteral("roi-choice"));
    QVERIFY(clickShown(QStringLiteral("planInsertCancelRoi")));
    QTRY_COMPARE_WITH_TIMEOUT(mission->visualItems()->count(), beforeRoi + 2, kWaitMs);

    // A fixed-wing plan on the copter: told, and sent on Ok.
    QVERIFY(QMetaObject::invokeMethod(find(QStringLiteral("mainView_plan")), "loadFromFile",
                                      Q_ARG(QVariant, fixedWingPlan)));
    QTRY_COMPARE_WITH_TIMEOUT(mission->visualItems()->count(), 2, kWaitMs);
    QCOMPARE(mission->currentPlanViewSeqNum(), 0);
    const QString mismatch = QStringLiteral(
        "This Plan was created for a different firmware or vehicle type than the firmware/vehicle type of vehicle you "
        "are uploading to. This can lead to errors or incorrect behavior. It is recommended to recreate the Plan for "
        "the correct firmware/vehicle type.\n\nClick 'Ok' to upload the Plan anyway.");
    QVERIFY(clickShown(QStringLiteral("planToolbar_upload")));
    QTRY_COMPARE_WITH_TIMEOUT(shownMessages(), QStringList{mismatch}, kWaitMs);
    screenshot(QStringLiteral("mismatch"));
    QVERIFY(!peerSawCount());
    QVERIFY(acceptMessage(mismatch));
    QVERIFY(!_peer->waitForEvent(QStringLiteral("message"), {{"name", "MISSION_COUNT"}}, kWaitMs).isEmpty());
}

void PlanViewXvfbTest::offlineEditing()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openWindow());
    QQuickItem *map = openPlanView();
    QVERIFY(map);
    QQuickItem *page = find(QStringLiteral("mainView_plan"));
    PlanMasterController *plan = planMasterController();
    MissionController *mission = missionController();

    // The map's place is the one the Fly view shares: written on change, taken back on return.
    map->setProperty("zoomLevel", 15.0);
    QTRY_COMPARE(evaluate(QStringLiteral("Orbisk.flightMapZoom")).toDouble(), 15.0);
    QVERIFY(evaluate(QStringLiteral("Orbisk.flightMapPosition")).value<QGeoCoordinate>().distanceTo(
                QGeoCoordinate(kLatitude, kLongitude)) < 1.0);
    QVERIFY(clickShown(QStringLiteral("viewSelectButton")));
    QVERIFY(clickShown(QStringLiteral("selectView_fly")));
    QTRY_VERIFY(!page->isVisible());
    // The Fly view shows the place left in the Plan view; where it moves to comes back.
    QQuickItem *flyMap = shown(QStringLiteral("flyViewMap"));
    QVERIFY(flyMap);
    QCOMPARE(flyMap->property("zoomLevel").toDouble(), 15.0);
    QVERIFY(flyMap->property("center").value<QGeoCoordinate>().distanceTo(QGeoCoordinate(kLatitude, kLongitude)) < 1.0);
    flyMap->setProperty("zoomLevel", 13.0);
    flyMap->setProperty("center", QVariant::fromValue(QGeoCoordinate(-35.3, 149.1)));
    QVERIFY(clickShown(QStringLiteral("viewSelectButton")));
    QVERIFY(clickShown(QStringLiteral("selectView_plan")));
    QTRY_VERIFY(page->isVisible());
    QCOMPARE(map->property("zoomLevel").toDouble(), 13.0);
    QVERIFY(map->property("center").value<QGeoCoordinate>().distanceTo(QGeoCoordinate(-35.3, 149.1)) < 1.0);

    // Without templates and without a home only a takeoff is on offer, and a click places home.
    map->setProperty("zoomLevel", 17.0);
    map->setProperty("center", QVariant::fromValue(QGeoCoordinate(kLatitude, kLongitude)));
    QVERIFY(clickShown(QStringLiteral("planTemplate_No Template")));
    QTRY_VERIFY(!plan->showCreateFromTemplate());
    QVERIFY(!mission->homePositionSet());
    QTRY_VERIFY(find(QStringLiteral("planAction_takeoff"))->isEnabled());
    QVERIFY(!find(QStringLiteral("planAction_waypoint"))->isEnabled());
    const QGeoCoordinate home = clickMap(map, 40, 40);
    QTRY_VERIFY_WITH_TIMEOUT(mission->homePositionSet(), kWaitMs);
    QVERIFY(mission->plannedHomePosition().distanceTo(home) < 1.0);
    QCOMPARE(mission->visualItems()->count(), 1);
    map->setProperty("zoomLevel", 7.0);

    // "Save as KML" with only the settings item does nothing.
    QVERIFY(clickShown(QStringLiteral("planToolbar_menu")));
    QVERIFY(clickShown(QStringLiteral("planToolbar_saveKml")));
    QCOMPARE(find(QStringLiteral("planFileDialog"))->property("title").toString(), QString());

    // A long leg is drawn in pieces along the geodesic, red where it meets the terrain; markers
    // show the item's number, or an abbreviation such as ROI.
    const QGeoCoordinate start(kLatitude, kLongitude);
    (void) mission->insertSimpleMissionItem(start, -1, true);
    (void) mission->insertSimpleMissionItem(start.atDistanceAndAzimuth(120000, 45), -1, true);
    (void) mission->insertROIMissionItem(start.atDistanceAndAzimuth(1000, 0), -1, true);
    QQuickItem *line = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT([&] {
        for (QQuickItem *candidate : drawnItems()) {
            if (candidate->property("pieceCount").toInt() == 3) {
                line = candidate;
                return true;
            }
        }
        return false;
    }(), kWaitMs);
    QCOMPARE(line->property("path").toList().size(), 4);
    auto *segment = line->property("segment").value<QObject *>();
    QVERIFY(segment);
    QVERIFY(segment->setProperty("terrainCollision", true));
    QTRY_COMPARE(line->property("line").value<QObject *>()->property("color").value<QColor>(), QColor(Qt::red));
    QStringList labels;
    QTRY_VERIFY_WITH_TIMEOUT([&] {
        labels.clear();
        for (QQuickItem *label : drawnItems()) {
            if (label->objectName() == QLatin1String("missionItemIndicatorMarker") && label->isVisible()) {
                labels.append(label->property("text").toString());
            }
        }
        labels.sort();
        return labels == QStringList({"1", "2", "ROI"});
    }(), kWaitMs);
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("long-leg"));

    // Saving without a name asks for a file; a renamed plan whose file exists asks first.
    QVERIFY(clickShown(QStringLiteral("planToolbar_save")));
    QTRY_COMPARE(find(QStringLiteral("planFileDialog"))->property("title").toString(), QStringLiteral("Save Plan"));
    QVERIFY(QMetaObject::invokeMethod(find(QStringLiteral("planFileDialog")), "close"));
    const QString folder = SettingsManager::instance()->appSettings()->missionSavePath();
    QVERIFY(QDir().mkpath(folder));
    QFile existing(folder + QStringLiteral("/x.plan"));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();
    plan->setCurrentPlanFileName(QStringLiteral("x"));
    QVERIFY(scrollTo(QStringLiteral("planTreeSubtitle_planFileGroup")));
    QTRY_COMPARE(find(QStringLiteral("planTreeSubtitle_planFileGroup"))->property("text").toString(),
                 QStringLiteral("x"));
    QVERIFY(clickShown(QStringLiteral("planToolbar_save")));
    const QString overwrite = QStringLiteral("'x.plan' already exists. Overwrite?");
    QTRY_COMPARE_WITH_TIMEOUT(shownMessages(), QStringList{overwrite}, kWaitMs);
    QVERIFY(acceptMessage(overwrite));
    QTRY_VERIFY(QFileInfo(existing).size() > 0);

    // The status strip hides with its button; "Stats" brings it back.
    QQuickItem *strip = shown(QStringLiteral("planStatusStrip"));
    QVERIFY(strip);
    QVERIFY(!find(QStringLiteral("planAction_stats"))->isVisible());
    QVERIFY(clickShown(QStringLiteral("planStatus_hide")));
    QTRY_VERIFY(!strip->isVisible());
    QVERIFY(clickShown(QStringLiteral("planAction_stats")));
    QTRY_VERIFY(strip->isVisible());

    // "Show all values" only with the advanced interface.
    mission->setCurrentPlanViewSeqNum(1, true);
    // Every item's editor has the menu; the current one's shows.
    const auto visibleItem = [this](const char *name) {
        return XvfbRun::findVisible(_window->contentItem(), QString::fromLatin1(name));
    };
    QQuickItem *menuButton = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((menuButton = visibleItem("missionItemEditorMenuButton")), kWaitMs);
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    XvfbRun::click(menuButton);
    QTRY_VERIFY_WITH_TIMEOUT(visibleItem("missionItemEditorShowAllValues"), kWaitMs);
    screenshot(QStringLiteral("item-menu"));
    OBKCorePlugin::instance()->setShowAdvancedUI(false);
    QTRY_VERIFY(!visibleItem("missionItemEditorShowAllValues"));
    OBKCorePlugin::instance()->setShowAdvancedUI(true);
    QTRY_VERIFY(visibleItem("missionItemEditorShowAllValues"));
    QTest::keyClick(_window.get(), Qt::Key_Escape);

    // The layer groups of the tree switch the layer: one open at a time.
    QQuickItem *tree = find(QStringLiteral("planTreeView"));
    const auto expanded = [tree](const char *nodeType) {
        QVariant result;
        QMetaObject::invokeMethod(tree, "isExpanded", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, QString::fromLatin1(nodeType)));
        return result.toBool();
    };
    QVERIFY(expanded("missionGroup"));
    QVERIFY(scrollTo(QStringLiteral("planTreeGroup_rallyGroup")));
    QVERIFY(clickShown(QStringLiteral("planTreeGroup_rallyGroup")));
    QTRY_VERIFY(expanded("rallyGroup") && !expanded("missionGroup") && !expanded("fenceGroup"));
    QVERIFY(shown(QStringLiteral("planToolbar_rallyHint")));
    QCOMPARE(find(QStringLiteral("planTreeSubtitle_rallyGroup"))->property("text").toString(), QStringLiteral("0 points"));
    QVERIFY(scrollTo(QStringLiteral("planTreeGroup_fenceGroup")));
    QVERIFY(clickShown(QStringLiteral("planTreeGroup_fenceGroup")));
    QTRY_VERIFY(expanded("fenceGroup") && !expanded("rallyGroup") && !expanded("missionGroup"));

    // A fence polygon over a view several kilometres across is a 3 km square in its middle.
    map->setProperty("zoomLevel", 13.0);
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    QVERIFY(clickShown(QStringLiteral("fenceAddPolygon")));
    QmlObjectListModel *polygons = plan->geoFenceController()->polygons();
    QTRY_COMPARE(polygons->count(), 1);
    const QVariantList vertices = polygons->get(0)->property("path").toList();
    QCOMPARE(vertices.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const double side = vertices.at(i).value<QGeoCoordinate>().distanceTo(vertices.at((i + 1) % 4).value<QGeoCoordinate>());
        QVERIFY2(std::abs(side - 3000) < 5, qPrintable(QString::number(side)));
    }
    QVERIFY(shown(QStringLiteral("fencePolygon")));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("fence-layer"));

    // Opening over unsaved changes asks first.
    QVERIFY(plan->dirtyForSave());
    QVERIFY(clickShown(QStringLiteral("planToolbar_open")));
    QTRY_COMPARE_WITH_TIMEOUT(shownMessages(), QStringList{QStringLiteral(
        "You have unsaved/unsent changes. Loading a new Plan will lose these changes. Are you sure?")}, kWaitMs);
}

void PlanViewXvfbTest::fixedWingTakeoffWizard()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openWindow());
    AppSettings *settings = SettingsManager::instance()->appSettings();
    settings->offlineEditingFirmwareClass()->setRawValue(int(MAV_AUTOPILOT_PX4));
    settings->offlineEditingVehicleClass()->setRawValue(int(MAV_TYPE_FIXED_WING));
    QQuickItem *map = openPlanView();
    QVERIFY(map);
    MissionController *mission = missionController();
    QTRY_COMPARE(find(QStringLiteral("planAction_land"))->property("text").toString(), QStringLiteral("Land"));
    QVERIFY(find(QStringLiteral("planAction_takeoff"))->isVisible());
    // A rover takes off from where it stands.
    settings->offlineEditingVehicleClass()->setRawValue(int(MAV_TYPE_GROUND_ROVER));
    QTRY_VERIFY(!find(QStringLiteral("planAction_takeoff"))->isVisible());
    settings->offlineEditingVehicleClass()->setRawValue(int(MAV_TYPE_FIXED_WING));
    QTRY_VERIFY(find(QStringLiteral("planAction_takeoff"))->isVisible());

    // Without a home the tool strip still offers the takeoff: its wizard asks for the launch point.
    QVERIFY(!mission->homePositionSet());
    QTRY_VERIFY(find(QStringLiteral("planAction_takeoff"))->isEnabled());
    QVERIFY(clickShown(QStringLiteral("planAction_takeoff")));
    QTRY_COMPARE_WITH_TIMEOUT(mission->visualItems()->count(), 2, kWaitMs);
    auto *takeoff = qobject_cast<TakeoffMissionItem *>(mission->visualItems()->get(1));
    QVERIFY(takeoff);
    QVERIFY(takeoff->wizardMode());
    QVERIFY(!takeoff->launchCoordinate().isValid());
    takeoff->altitude()->setRawValue(50);
    QCOMPARE(takeoff->altitudeFrame(), int(MissionController::AltitudeFrameRelative));
    QQuickItem *hint = shown(QStringLiteral("takeoffWizardText"));
    QVERIFY(hint);
    QCOMPARE(hint->property("text").toString(), QStringLiteral("Click in map to set planned Launch location."));
    screenshot(QStringLiteral("takeoff-wizard"));

    // The click puts home there and the takeoff 50 / tan 30 degrees north of it.
    const QGeoCoordinate launch = clickMap(map, -100, 100);
    QTRY_VERIFY_WITH_TIMEOUT(mission->plannedHomePosition().isValid(), kWaitMs);
    // Within the pixel the click landed on.
    QVERIFY(mission->plannedHomePosition().distanceTo(launch) < 1.0);
    const QGeoCoordinate expected = mission->plannedHomePosition().atDistanceAndAzimuth(86.6, 0);
    QVERIFY2(takeoff->coordinate().distanceTo(expected) < 0.1,
             qPrintable(QString::number(takeoff->coordinate().distanceTo(mission->plannedHomePosition()))));
    QVERIFY(takeoff->wizardMode());
    QVERIFY(shown(QStringLiteral("takeoffHomeLabel")));
    QQuickItem *done = shown(QStringLiteral("takeoffWizardDone"));
    QVERIFY(done);
    QVERIFY(QMetaObject::invokeMethod(find(QStringLiteral("planTreeView")), "scrollToItem",
                                      Q_ARG(QVariant, QVariant::fromValue(done))));
    QVERIFY(clickShown(QStringLiteral("takeoffWizardDone")));
    QTRY_VERIFY(!takeoff->wizardMode());
    screenshot(QStringLiteral("takeoff-placed"));
}

void PlanViewXvfbTest::downloadAndPlanFiles()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openWindow());
    Vehicle *vehicle = connectCopter();
    QVERIFY(vehicle);
    QQuickItem *map = openPlanView();
    QVERIFY(map);
    PlanMasterController *plan = planMasterController();
    MissionController *mission = missionController();
    QmlObjectListModel *items = mission->visualItems();

    // The copter holds a mission some kilometres across: home, then three waypoints.
    const QGeoCoordinate home(kLatitude, kLongitude, 580);
    const QList<QGeoCoordinate> stored{home, home.atDistanceAndAzimuth(2000, 0), home.atDistanceAndAzimuth(3000, 90),
                                       home.atDistanceAndAzimuth(2500, 200)};
    QJsonArray storedItems;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        storedItems.append(QJsonObject{{"command", int(MAV_CMD_NAV_WAYPOINT)},
                                       {"frame", int(i == 0 ? MAV_FRAME_GLOBAL : MAV_FRAME_GLOBAL_RELATIVE_ALT)},
                                       {"x", qRound(stored.at(i).latitude() * 1e7)},
                                       {"y", qRound(stored.at(i).longitude() * 1e7)},
                                       {"z", i == 0 ? 580 : 50}});
    }
    _peer->command({{"do", "missions"}, {"plans", QJsonObject{{"0", storedItems}}}});
    QVERIFY(!_peer->waitForEvent(QStringLiteral("missionsSet"), {}, kWaitMs).isEmpty());

    // A plan of our own, unsaved: the download asks before it replaces it.
    clickMap(map, 0, 80);
    QTRY_VERIFY_WITH_TIMEOUT(mission->homePositionSet(), kWaitMs);
    QVERIFY(clickShown(QStringLiteral("planAction_waypoint")));
    clickMap(map, 60, -60);
    QTRY_COMPARE_WITH_TIMEOUT(items->count(), 2, kWaitMs);
    QVERIFY(clickShown(QStringLiteral("planToolbar_menu")));
    QVERIFY(clickShown(QStringLiteral("planToolbar_download")));
    const QString unsaved =
        QStringLiteral("You have unsaved changes. Downloading from the Vehicle will lose these changes. Are you sure?");
    QTRY_COMPARE_WITH_TIMEOUT(shownMessages(), QStringList{unsaved}, kWaitMs);
    QVERIFY(acceptMessage(unsaved));

    // The vehicle's plan, fitted into the map, its first item current.
    QTRY_COMPARE_WITH_TIMEOUT(mission->visualItems()->count(), 4, kWaitMs);
    items = mission->visualItems();
    QTRY_VERIFY_WITH_TIMEOUT(!plan->dirtyForSave() && !plan->syncInProgress(), kWaitMs);
    QCOMPARE(mission->currentPlanViewSeqNum(), 0);
    const auto fitted = [&] {
        const QRectF view = map->mapRectToScene(QRectF(0, 0, map->width(), map->height()));
        for (const QGeoCoordinate &point : stored) {
            if (!view.contains(onScreen(map, point))) {
                return false;
            }
        }
        return map->property("zoomLevel").toDouble() < 17.0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(fitted(), kWaitMs);
    for (qsizetype i = 1; i < stored.size(); ++i) {
        QVERIFY(qobject_cast<VisualMissionItem *>(items->get(i))->coordinate().distanceTo(stored.at(i)) < 1.0);
    }
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("downloaded"));

    // A click on an item of the terrain profile makes it current: each stands at its distance
    // along the mission.
    QVERIFY(shown(QStringLiteral("terrainStatusProfile")));
    QTRY_COMPARE_WITH_TIMEOUT(profileMarkerAt(profileMarker(2)), 2, kWaitMs);
    // And on the flight line the chart draws, at its item's distance and altitude (the markers
    // stood the strip title's height above it).
    QQuickItem *chart = find(QStringLiteral("terrainStatusChart"));
    QVERIFY(chart);
    VisualMissionItem *second = nullptr;
    for (qsizetype i = 0; i < items->count(); ++i) {
        auto *item = qobject_cast<VisualMissionItem *>(items->get(i));
        if (item->sequenceNumber() == 2) {
            second = item;
        }
    }
    QVERIFY(second);
    const auto offLine = [&] {
        const QPointF value(second->distanceFromStart(), second->amslEntryAlt());
        QPointF drawn;
        if (!QMetaObject::invokeMethod(chart, "mapToPosition", Q_RETURN_ARG(QPointF, drawn), Q_ARG(QPointF, value))) {
            return qInf();
        }
        return QLineF(profileMarker(2), chart->mapToScene(drawn)).length();
    };
    QTRY_VERIFY2_WITH_TIMEOUT(offLine() < 1.5, qPrintable(QStringLiteral("%1 px off").arg(offLine())), kWaitMs);
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("terrain-profile"));
    QTest::mouseClick(_window.get(), Qt::LeftButton, Qt::NoModifier, profileMarker(2).toPoint());
    QTRY_COMPARE(mission->currentPlanViewSeqNum(), 2);

    // The copter's circular fence shows around home once it is enabled.
    Fact *fenceEnable = vehicle->parameterManager()->getParameter(-1, QStringLiteral("FENCE_ENABLE"));
    QVERIFY(fenceEnable);
    fenceEnable->setRawValue(1);
    QQuickItem *fenceCircle = shown(QStringLiteral("fenceParameterCircle"));
    QVERIFY(fenceCircle);
    QCOMPARE(fenceCircle->property("radius").toDouble(), 300.0);
    QVERIFY(fenceCircle->property("center").value<QGeoCoordinate>().distanceTo(mission->plannedHomePosition()) < 1.0);

    // Saved through the file dialog, then opened from it again with the map elsewhere. (The
    // dialog's answer is preset: Qt's own dialog takes no typed name here.)
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("downloaded.plan"));
    OBKFileDialogController::setTestNextFile(file);
    QVERIFY(clickShown(QStringLiteral("planToolbar_save")));
    QTRY_VERIFY(QFileInfo(file).size() > 0);
    QCOMPARE(find(QStringLiteral("planFileDialog"))->property("title").toString(), QStringLiteral("Save Plan"));
    QCOMPARE(plan->currentPlanFile(), file);
    map->setProperty("zoomLevel", 12.0);
    map->setProperty("center", QVariant::fromValue(QGeoCoordinate(-35.0, 149.5)));
    mission->setCurrentPlanViewSeqNum(2, true);
    OBKFileDialogController::setTestNextFile(file);
    const bool asks = plan->dirtyForSave() || plan->dirtyForUpload();
    QVERIFY(clickShown(QStringLiteral("planToolbar_open")));
    const QString unsent =
        QStringLiteral("You have unsaved/unsent changes. Loading a new Plan will lose these changes. Are you sure?");
    if (asks) {
        QVERIFY(acceptMessage(unsent));
    }
    QTRY_COMPARE(find(QStringLiteral("planFileDialog"))->property("title").toString(), QStringLiteral("Select Plan File"));
    QTRY_VERIFY_WITH_TIMEOUT(fitted(), kWaitMs);
    QCOMPARE(mission->visualItems()->count(), 4);
    QCOMPARE(mission->currentPlanViewSeqNum(), 0);

    // Opened from its file and not sent: the download replaces it without asking.
    QVERIFY(!plan->dirtyForSave());
    QVERIFY(plan->dirtyForUpload());
    QVERIFY(clickShown(QStringLiteral("planToolbar_menu")));
    QVERIFY(clickShown(QStringLiteral("planToolbar_download")));
    QTRY_VERIFY_WITH_TIMEOUT(!plan->dirtyForUpload() && !plan->syncInProgress(), kWaitMs);
    QVERIFY(shownMessages().isEmpty());
    QCOMPARE(mission->visualItems()->count(), 4);
}

void PlanViewXvfbTest::planArchiveOpened()
{
    if (!onDisplay()) {
        return;
    }
    // A plan some kilometres off the map's place, packed in a folder of a ZIP archive.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString planPath = dir.filePath(QStringLiteral("survey-day.plan"));
    const QGeoCoordinate centre = QGeoCoordinate(kLatitude, kLongitude).atDistanceAndAzimuth(3000, 45);
    const QList<QGeoCoordinate> points{centre.atDistanceAndAzimuth(500, 0), centre.atDistanceAndAzimuth(500, 120),
                                       centre.atDistanceAndAzimuth(500, 240)};
    {
        PlanMasterController packed(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
        packed.setFlyView(false);
        packed.start();
        for (const QGeoCoordinate &point : points) {
            (void) packed.missionController()->insertSimpleMissionItem(point, -1);
        }
        QVERIFY(packed.saveToFile(planPath));
    }
    const QString archive = dir.filePath(QStringLiteral("plans.zip"));
    QProcess zip;
    zip.start(QStringLiteral("python3"),
              {QStringLiteral("-c"),
               QStringLiteral("import sys, zipfile\n"
                              "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                              "    z.write(sys.argv[2], 'field/survey-day.plan')\n"),
               archive, planPath});
    QVERIFY(zip.waitForFinished(30000));
    QCOMPARE(zip.exitCode(), 0);
    QVERIFY(QFile::remove(planPath));

    QVERIFY(openWindow());
    QQuickItem *map = openPlanView();
    QVERIFY(map);
    PlanMasterController *plan = planMasterController();
    MissionController *mission = missionController();

    // Opened as plans are: the dialog offers archives beside plan files.
    OBKFileDialogController::setTestNextFile(archive);
    QVERIFY(clickShown(QStringLiteral("planToolbar_open")));
    QTRY_COMPARE(find(QStringLiteral("planFileDialog"))->property("title").toString(), QStringLiteral("Select Plan File"));
    QVariant filterList = find(QStringLiteral("planFileDialog"))->property("nameFilters");
    if (filterList.userType() == qMetaTypeId<QJSValue>()) {
        filterList = filterList.value<QJSValue>().toVariant();
    }
    const QStringList filters = filterList.toStringList();
    QCOMPARE(filters.size(), 3);
    QVERIFY2(filters.at(1).startsWith(QStringLiteral("Plan Archives (*.zip *.7z *.tar ")), qPrintable(filters.at(1)));
    QCOMPARE(filters.at(2), QStringLiteral("All Files (*)"));

    // Unpacked in the background, then shown as a plan opened from a file is.
    QTRY_COMPARE_WITH_TIMEOUT(mission->visualItems()->count(), 4, kWaitMs);
    QCOMPARE(plan->currentPlanFileName(), QStringLiteral("survey-day"));
    for (int row = 1; row < 4; ++row) {
        QVERIFY(mission->visualItems()->value<VisualMissionItem *>(row)->coordinate().distanceTo(points.at(row - 1)) < 1.0);
    }
    // Fitted into the map where neither the plan panel nor the status strip covers it.
    const auto sceneRect = [](QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    const auto fitted = [&] {
        const QList<QRectF> covered{sceneRect(find(QStringLiteral("planRightPanel"))),
                                    sceneRect(find(QStringLiteral("planStatusStrip"))),
                                    sceneRect(find(QStringLiteral("planViewToolStrip")))};
        for (const QGeoCoordinate &point : points) {
            const QPointF at = onScreen(map, point);
            if (!sceneRect(map).contains(at)
                || std::any_of(covered.cbegin(), covered.cend(), [at](const QRectF &rect) { return rect.contains(at); })) {
                return false;
            }
        }
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(fitted(), kWaitMs);
    QCOMPARE(mission->currentPlanViewSeqNum(), 0);
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("archive-opened"));
}

void PlanViewXvfbTest::fenceEditing()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openWindow());
    QQuickItem *map = openPlanView(14.0);
    QVERIFY(map);
    GeoFenceController *fence = planMasterController()->geoFenceController();
    QVERIFY(clickShown(QStringLiteral("planTemplate_No Template")));
    QVERIFY(clickShown(QStringLiteral("planLayerSwitcher_current")));
    QVERIFY(clickShown(QStringLiteral("planLayerSwitcher_fenceGroup")));
    const QGeoCoordinate mapCentre = map->property("center").value<QGeoCoordinate>();
    const QPointF middle = onScreen(map, mapCentre);
    // A drop lands within two pixels of where the pointer let go.
    const double tolerance = 2 * atScreen(map, middle).distanceTo(atScreen(map, middle + QPointF(1, 0)));
    const auto drawn = [this](const QString &name) -> QQuickItem * {
        const QList<QQuickItem *> items = drawnItems(name);
        const auto it = std::find_if(items.cbegin(), items.cend(), [](QQuickItem *item) { return item->isVisible(); });
        return it == items.cend() ? nullptr : *it;
    };
    const auto middleOf = [](QQuickItem *item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)); };
    const auto near = [tolerance](const QGeoCoordinate &a, const QGeoCoordinate &b) {
        if (a.distanceTo(b) < tolerance) {
            return true;
        }
        qWarning() << "apart by" << a.distanceTo(b) << "m, allowed" << tolerance;
        return false;
    };

    // A polygon: a vertex follows the pointer alone, the centre carries the whole shape.
    QVERIFY(scrollTo(QStringLiteral("fenceAddPolygon")));
    QVERIFY(clickShown(QStringLiteral("fenceAddPolygon")));
    QTRY_COMPARE(fence->polygons()->count(), 1);
    auto *polygon = fence->polygons()->value<OBKFencePolygon *>(0);
    QVERIFY(polygon->inclusion());
    const QList<QGeoCoordinate> corners = polygon->coordinateList();
    QQuickItem *vertex = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT([&] {
        for (QQuickItem *candidate : drawnItems(QStringLiteral("fenceVertex"))) {
            if (candidate->isVisible() && candidate->property("coordinate").value<QGeoCoordinate>() == corners.at(0)) {
                vertex = candidate;
            }
        }
        return vertex != nullptr;
    }(), kWaitMs);
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    QPointF from = middleOf(vertex);
    drag(from, from + QPointF(40, 30));
    QTRY_VERIFY(near(polygon->vertexCoordinate(0), atScreen(map, from + QPointF(40, 30))));
    QCOMPARE(polygon->vertexCoordinate(1), corners.at(1));
    QCOMPARE(polygon->vertexCoordinate(3), corners.at(3));
    QQuickItem *outline = drawn(QStringLiteral("fencePolygon"));
    QVERIFY(outline);
    QTRY_COMPARE(outline->property("path").toList().at(0).value<QGeoCoordinate>(), polygon->vertexCoordinate(0));

    const QGeoCoordinate secondCorner = polygon->vertexCoordinate(1);
    QQuickItem *centre = drawn(QStringLiteral("fencePolygonCentre"));
    QVERIFY(centre);
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    from = middleOf(centre);
    drag(from, from + QPointF(-30, 20));
    QTRY_VERIFY(near(polygon->center(), atScreen(map, from + QPointF(-30, 20))));
    QVERIFY(near(polygon->vertexCoordinate(1), atScreen(map, onScreen(map, secondCorner) + QPointF(-30, 20))));
    QTRY_COMPARE(outline->property("path").toList().at(1).value<QGeoCoordinate>(), polygon->vertexCoordinate(1));
    // The handles took the pointer, not the map.
    QCOMPARE(map->property("center").value<QGeoCoordinate>(), mapCentre);

    // Switched to an exclusion in the tree, drawn red; then deleted.
    QVERIFY(scrollTo(QStringLiteral("fencePolygonInclusion")));
    QVERIFY(clickShown(QStringLiteral("fencePolygonInclusion")));
    QTRY_VERIFY(!polygon->inclusion());
    QTRY_COMPARE(outline->property("border").value<QObject *>()->property("color").value<QColor>(), QColor(Qt::red));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("fence-exclusion"));

    // A circle: its centre drags, its radius and inclusion are edited in the tree. (It is added
    // before the polygon goes: a plan left empty offers its templates again.)
    QVERIFY(scrollTo(QStringLiteral("fenceAddCircle")));
    QVERIFY(clickShown(QStringLiteral("fenceAddCircle")));
    QTRY_COMPARE(fence->circles()->count(), 1);
    QVERIFY(scrollTo(QStringLiteral("fencePolygonDelete")));
    QVERIFY(clickShown(QStringLiteral("fencePolygonDelete")));
    QTRY_COMPARE(fence->polygons()->count(), 0);
    auto *circle = fence->circles()->value<OBKFenceCircle *>(0);
    QQuickItem *circleCentre = shown(QStringLiteral("fenceCircleCentre"));
    QVERIFY(circleCentre);
    from = middleOf(circleCentre);
    drag(from, from + QPointF(-50, 20));
    QTRY_VERIFY(near(circle->center(), atScreen(map, from + QPointF(-50, 20))));
    QVERIFY(typeInto(QStringLiteral("fenceCircleRadius"), QStringLiteral("250")));
    QTRY_COMPARE(circle->radius()->rawValue().toDouble(), 250.0);
    QTRY_COMPARE(find(QStringLiteral("fenceCircle"))->property("radius").toDouble(), 250.0);
    QVERIFY(scrollTo(QStringLiteral("fenceCircleInclusion")));
    QVERIFY(clickShown(QStringLiteral("fenceCircleInclusion")));
    QTRY_VERIFY(!circle->inclusion());
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("fence-circle"));

    // The breach return point starts in the middle of the map, takes an altitude and is dragged.
    QVERIFY(scrollTo(QStringLiteral("fenceBreachAdd")));
    QVERIFY(clickShown(QStringLiteral("fenceBreachAdd")));
    QTRY_VERIFY(fence->breachReturnPoint().isValid());
    QVERIFY(fence->breachReturnPoint().distanceTo(mapCentre) < 1.0);
    QVERIFY(typeInto(QStringLiteral("fenceBreachAltitude"), QStringLiteral("55")));
    QTRY_COMPARE(fence->breachReturnAltitude()->rawValue().toDouble(), 55.0);
    QQuickItem *breach = shown(QStringLiteral("fenceBreachReturn"));
    QVERIFY(breach);
    from = middleOf(breach);
    drag(from, from + QPointF(60, -40));
    QTRY_VERIFY(near(fence->breachReturnPoint(), atScreen(map, from + QPointF(60, -40))));
    QCOMPARE(map->property("center").value<QGeoCoordinate>(), mapCentre);
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("fence-breach"));
    QVERIFY(planMasterController()->dirtyForSave());

    // The last shape deleted leaves the plan empty: the templates are offered again.
    QVERIFY(scrollTo(QStringLiteral("fenceCircleDelete")));
    QVERIFY(clickShown(QStringLiteral("fenceCircleDelete")));
    QTRY_COMPARE(fence->circles()->count(), 0);
    QTRY_VERIFY(planMasterController()->showCreateFromTemplate());
}

void PlanViewXvfbTest::surveyTemplate()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openWindow());
    QQuickItem *map = openPlanView();
    QVERIFY(map);
    // The Survey template: a takeoff, a survey and the landing, the takeoff current.
    QVERIFY(clickShown(QStringLiteral("planTemplate_Survey")));
    MissionController *mission = missionController();
    QmlObjectListModel *items = mission->visualItems();
    QTRY_COMPARE_WITH_TIMEOUT(items->count(), 4, kWaitMs);
    QTRY_VERIFY(!planMasterController()->showCreateFromTemplate());
    QVERIFY(qobject_cast<TakeoffMissionItem *>(items->get(1)));
    QVERIFY(qobject_cast<SurveyComplexItem *>(items->get(2)));
    QCOMPARE(mission->currentPlanViewItem(), items->get(1));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("survey-template"));
}

QQuickItem *PlanViewXvfbTest::openEmptyPlan()
{
    if (!openWindow()) {
        return nullptr;
    }
    QQuickItem *map = openPlanView();
    if (!map || !clickShown(QStringLiteral("planTemplate_No Template"))) {
        return nullptr;
    }
    clickMap(map, 0, 80);
    MissionController *mission = missionController();
    return QTest::qWaitFor([mission] { return mission->homePositionSet(); }, kWaitMs) ? map : nullptr;
}

void PlanViewXvfbTest::longPlanTreeScrolledToEnd()
{
    // Run after the class's other cases in one process, the tree took no wheel turn (cause not
    // found yet): it keeps a process of its own.
    if (!onDisplay(XvfbRun::Child::Fresh)) {
        return;
    }
    QQuickItem *map = openEmptyPlan();
    QVERIFY(map);
    MissionController *mission = missionController();

    // A plan of 500 items on a grid round the map's centre; the first waypoint current.
    constexpr int kItems = 500;
    const QGeoCoordinate centre(kLatitude, kLongitude);
    for (int i = 1; i < kItems; ++i) {
        const double east = (i % 28 - 14) * 35.0;
        const double north = (i / 28 - 9) * 35.0;
        (void) mission->insertSimpleMissionItem(
            centre.atDistanceAndAzimuth(std::hypot(east, north), std::atan2(east, north) * 180 / M_PI), -1);
    }
    mission->setCurrentPlanViewSeqNum(1, true);
    const QString lastName = QStringLiteral("missionItemEditor_%1").arg(kItems - 1);
    auto *tree = find(QStringLiteral("planTreeView"));
    QVERIFY(tree);
    QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("missionItemEditor_1")), kWaitMs);
    // Rows far below the view get no editor until they come near it.
    QTRY_VERIFY_WITH_TIMEOUT(tree->property("contentHeight").toDouble() > 10 * tree->height(), kWaitMs);
    QVERIFY(!find(lastName));

    // The operator turns the wheel over the tree until it stops at its end.
    const QPointF over = tree->mapToScene(QPointF(tree->width() / 2, tree->height() / 2));
    const auto atEnd = [tree] { return tree->property("atYEnd").toBool(); };
    // A notch moves the view on, or lets it come to rest: one that meets the view still moving near
    // its end can leave it a pixel short (it rests on whole pixels, rounding either way), and the
    // next notch takes it there. A view that stops short for good runs out of notches.
    for (int notch = 0; notch < 2000 && !atEnd(); ++notch) {
        const double before = tree->property("contentY").toDouble();
        QWheelEvent wheel(over, _window->mapToGlobal(over), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(_window.get(), &wheel);
        QTRY_VERIFY_WITH_TIMEOUT(atEnd() || tree->property("contentY").toDouble() > before
                                     || !tree->property("moving").toBool(),
                                 kWaitMs);
    }
    QTRY_VERIFY_WITH_TIMEOUT(atEnd() && !tree->property("moving").toBool(), kWaitMs);

    // The last row is drawn there, and a click makes its item current with the row in view.
    QVERIFY(clickShown(lastName));
    QTRY_COMPARE_WITH_TIMEOUT(mission->currentPlanViewSeqNum(), kItems - 1, kWaitMs);
    QQuickItem *last = find(lastName);
    const QRectF view = tree->mapRectToScene(QRectF(0, 0, tree->width(), tree->height()));
    QTRY_VERIFY_WITH_TIMEOUT(last->isVisible()
                                 && view.intersects(last->mapRectToScene(QRectF(0, 0, last->width(), last->height()))),
                             kWaitMs);
    // Rows left far above the view keep no editor: scrolling a long plan through costs no more
    // than its view.
    QVERIFY(!find(QStringLiteral("missionItemEditor_1")));
    // Drawn as the current one, unlike its neighbour.
    QQuickItem *before = find(QStringLiteral("missionItemEditor_%1").arg(kItems - 2));
    QVERIFY(before);
    QVERIFY(last->property("color").value<QColor>() != before->property("color").value<QColor>());
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("long-plan-tree-end"));
}

void PlanViewXvfbTest::terrainStripHeldWhileMarkerDragged_data()
{
    // Whose marker is dragged: the middle one of three waypoints, a takeoff before them or a
    // landing pattern after them.
    QTest::addColumn<QString>("kind");
    QTest::newRow("waypoint") << QStringLiteral("waypoint");
    QTest::newRow("takeoff") << QStringLiteral("takeoff");
    QTest::newRow("landing pattern") << QStringLiteral("landing");
}

void PlanViewXvfbTest::terrainStripHeldWhileMarkerDragged()
{
    QFETCH(QString, kind);
    if (!onDisplay()) {
        return;
    }
    // A hold whose bindings read their own values shows as a loop warning.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Binding loop detected")));
    QQuickItem *map = openEmptyPlan();
    QVERIFY(map);
    MissionController *mission = missionController();

    // Three waypoints in a row east of the map's centre; a takeoff at the centre before them, or a
    // landing pattern north-east of them after them. The dragged item is current.
    const QGeoCoordinate centre = map->property("center").value<QGeoCoordinate>();
    for (int i = 1; i <= 3; ++i) {
        (void) mission->insertSimpleMissionItem(centre.atDistanceAndAzimuth(i * 60.0, 90), -1);
    }
    VisualMissionItem *dragged = nullptr;
    if (kind == QLatin1String("waypoint")) {
        dragged = qobject_cast<VisualMissionItem *>(mission->visualItems()->get(2));
    } else if (kind == QLatin1String("takeoff")) {
        dragged = mission->insertTakeoffItem(QGeoCoordinate(), 1);
        QVERIFY(dragged);
        dragged->setCoordinate(centre);
    } else {
        dragged = mission->insertComplexMissionItem(QStringLiteral("Fixed Wing Landing"),
                                                    centre.atDistanceAndAzimuth(200, 60), -1);
        QVERIFY(dragged);
    }
    mission->setCurrentPlanViewSeqNum(dragged->sequenceNumber(), true);
    // The last of the three waypoints: its marker's place is watched.
    auto *watched = qobject_cast<VisualMissionItem *>(mission->visualItems()->get(kind == QLatin1String("takeoff") ? 4 : 3));
    QVERIFY(watched);
    QQuickItem *profile = shown(QStringLiteral("terrainStatusProfile"));
    QVERIFY(profile);

    // A marker's place along the strip, in scene pixels, and where the chart puts its item's
    // distance. (Without terrain heights the markers have no height to stand at and are not
    // shown; their places still move.)
    QQuickItem *chart = find(QStringLiteral("terrainStatusChart"));
    QVERIFY(chart);
    const auto placeOf = [&](VisualMissionItem *item) { return profileMarker(item->sequenceNumber()).x(); };
    // The strip agrees with the plan: its width is the mission's length, and the watched marker
    // stands at its item's distance along it.
    const auto matchesPlan = [&] {
        QPointF drawn;
        if (qIsNaN(placeOf(watched)) || profile->property("held").toBool()
            || !qFuzzyCompare(profile->property("visibleWidth").toDouble(), mission->missionTotalDistance())
            || !QMetaObject::invokeMethod(chart, "mapToPosition", Q_RETURN_ARG(QPointF, drawn),
                                          Q_ARG(QPointF, QPointF(watched->distanceFromStart(), 0)))) {
            return false;
        }
        const double expected = chart->mapToScene(drawn).x();
        return watched->distanceFromStart() > 0 && std::abs(placeOf(watched) - expected) < 1.0;
    };
    // The chart lays out its plot a pass of the event loop after its axes change, and the markers
    // follow: the strip is read once it stands still from one frame to the next (read earlier, a
    // busy machine saw the plot narrow by some pixels during the drag).
    const auto settled = [&] {
        const double at = placeOf(watched);
        return matchesPlan() && OBKTest::waitForFrameSwap(_window.get(), kWaitMs) && matchesPlan()
               && placeOf(watched) == at;
    };
    QTRY_VERIFY_WITH_TIMEOUT(settled(), kWaitMs);
    const double widthBefore = profile->property("visibleWidth").toDouble();
    const double placeBefore = placeOf(watched);
    const double totalBefore = mission->missionTotalDistance();

    // The pointer takes the marker and pulls it 80 pixels north, step by step.
    const QPointF from = onScreen(map, kind == QLatin1String("landing")
                                           ? dragged->property("landingCoordinate").value<QGeoCoordinate>()
                                           : dragged->coordinate());
    QTest::mousePress(_window.get(), Qt::LeftButton, Qt::NoModifier, from.toPoint());
    constexpr int kSteps = 8;
    for (int step = 1; step <= kSteps; ++step) {
        QTest::mouseMove(_window.get(), (from + QPointF(0, -10.0 * step)).toPoint());
    }
    // The plan follows the pointer while the strip stands still.
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(mission->missionTotalDistance() - totalBefore) > 20, kWaitMs);
    QVERIFY(profile->property("held").toBool());
    QCOMPARE(profile->property("visibleWidth").toDouble(), widthBefore);
    QCOMPARE(placeOf(watched), placeBefore);
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("terrain-strip-during-%1-drag").arg(kind));

    // Let go: the strip catches up with the moved item.
    QTest::mouseRelease(_window.get(), Qt::LeftButton, Qt::NoModifier, (from + QPointF(0, -10.0 * kSteps)).toPoint());
    QTRY_VERIFY_WITH_TIMEOUT(matchesPlan(), kWaitMs);
    QVERIFY(std::abs(profile->property("visibleWidth").toDouble() - widthBefore) > 20);
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("terrain-strip-after-%1-drag").arg(kind));

    // A drag whose marker goes while the button is still down (the item removed) does not leave
    // the strip held.
    const QPointF again = from + QPointF(0, -10.0 * kSteps);
    QTest::mousePress(_window.get(), Qt::LeftButton, Qt::NoModifier, again.toPoint());
    for (int step = 1; step <= kSteps; ++step) {
        QTest::mouseMove(_window.get(), (again + QPointF(10.0 * step, 0)).toPoint());
    }
    QTRY_VERIFY_WITH_TIMEOUT(profile->property("held").toBool(), kWaitMs);
    mission->removeVisualItem(mission->visualItemIndexForObject(dragged));
    QTRY_VERIFY_WITH_TIMEOUT(!profile->property("held").toBool(), kWaitMs);
    QTest::mouseRelease(_window.get(), Qt::LeftButton, Qt::NoModifier, (again + QPointF(10.0 * kSteps, 0)).toPoint());
    QTRY_VERIFY_WITH_TIMEOUT(qFuzzyCompare(profile->property("visibleWidth").toDouble(), mission->missionTotalDistance()),
                             kWaitMs);
}

OBK_REGISTER_TEST(PlanViewXvfbTest);
#include "PlanViewXvfbTest.moc"
