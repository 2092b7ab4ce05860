#include "PlanViewWindowTest.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "FactSystem/Fact.h"
#include "MissionManager/GeoFenceController.h"
#include "MissionManager/MissionController.h"
#include "MissionManager/PlanMasterController.h"
#include "MissionManager/RallyPoint.h"
#include "MissionManager/RallyPointController.h"
#include "MissionManager/VisualMissionItem.h"
#include "QmlControls/OBKMapPolygon.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/Vehicle.h"

#include "mavlink_enums.h"

#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtPositioning/QGeoCoordinate>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>

// The Plan view as an operator reads it in a 1280 x 720 window, with the scripted ArduPilot copter
// or an offline plane: where a new fence lies, the rally point's fields, the labels on the map, the
// map's scale and what covers the map, the tool bar's status line, items the vehicle never reaches
// and the Transform panel's position.
class PlanReadingXvfbTest : public QObject, protected PlanViewWindowTest
{
    Q_OBJECT

public:
    PlanReadingXvfbTest() : PlanViewWindowTest(envFlag, "PlanReadingXvfbTest", "plan-reading") {}

private slots:
    void initTestCase() { prepareProcess(); }
    void init();
    void cleanup();
    void newFenceHoldsThePlanInTheUncoveredMap();
    void rallyPointFieldsReadWhole();
    void landingMarksReadOnLightTiles();
    void scaleShownAndMapLeftUncovered();
    void heightStripLeavesTheMapItsRoom_data();
    void heightStripLeavesTheMapItsRoom();
    void statusLineSaysOneThingAtATime();
    void itemAfterLandingIsFlaggedNotFlown();
    void transformStartsAtThePlan();

private:
    static constexpr const char *envFlag = "OBK_PLAN_READING_ON_DISPLAY";

    // The copter holding home, a takeoff and three waypoints, one far to the east, in a 1280 x 720
    // window with the Plan view open on it; the map, or null.
    QQuickItem *openCopterPlan();
    QString insertHint() const;
    // The contrast ratio of a text's colour against the colour most of its area shows (what the
    // strokes of its letters stand on): an outline alone does not lift it.
    static double fillContrast(const QImage &image, const QRectF &sceneRect, const QColor &textColor);
    // Where an item ends up in scene pixels.
    QRectF sceneRect(const QString &name) const;
};

void PlanReadingXvfbTest::init()
{
    if (XvfbRun::onDisplay(envFlag)) {
        setUpCase();
    }
}

void PlanReadingXvfbTest::cleanup()
{
    if (XvfbRun::onDisplay(envFlag)) {
        tearDownCase();
    }
}

QQuickItem *PlanReadingXvfbTest::openCopterPlan()
{
    if (!openWindow()) {
        return nullptr;
    }
    _window->resize(1280, 720);
    const auto at = [](int command, int frame, double latitude, double longitude, double altitude) {
        return QJsonObject{{"command", command}, {"frame", frame}, {"x", qint64(std::llround(latitude * 1e7))},
                           {"y", qint64(std::llround(longitude * 1e7))}, {"z", altitude}};
    };
    const QJsonArray mission{at(MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL, kLatitude, kLongitude, 584),
                             at(MAV_CMD_NAV_TAKEOFF, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 15),
                             at(MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL_RELATIVE_ALT, kLatitude + 0.0008, kLongitude, 30),
                             at(MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL_RELATIVE_ALT, kLatitude + 0.0004, kLongitude + 0.0035, 40),
                             at(MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL_RELATIVE_ALT, kLatitude - 0.0009, kLongitude + 0.0012, 50)};
    const QJsonObject params{
        {"file", OBKTest::autopilotDataPath(QStringLiteral("ardupilot/offline-editing/Copter.OfflineEditing.params"))},
        {"floatValues", true}};
    Vehicle *vehicle = startVehicle({{"autopilot", int(MAV_AUTOPILOT_ARDUPILOTMEGA)}, {"type", int(MAV_TYPE_QUADROTOR)},
                                     {"heartbeatMs", 250}, {"baseMode", int(MAV_MODE_FLAG_CUSTOM_MODE_ENABLED)},
                                     {"customMode", kGuided}, {"systemStatus", int(MAV_STATE_STANDBY)}, {"params", params},
                                     {"acks", QJsonObject{{QString::number(MAV_CMD_SET_MESSAGE_INTERVAL), "accept"}}},
                                     {"autopilotVersion", QJsonObject{{"capabilities", "57356"}}},
                                     {"missions", QJsonObject{{"plans", QJsonObject{{"0", mission}}}}}},
                                    [](Vehicle *v) { return v->initialConnectComplete(); }, kConnectMs);
    if (!vehicle) {
        return nullptr;
    }
    QQuickItem *map = openPlanView(17.0);
    if (!map || !QTest::qWaitFor([this] { return missionController()->visualItems()->count() == 5; }, kWaitMs)) {
        return nullptr;
    }
    return map;
}

QString PlanReadingXvfbTest::insertHint() const
{
    QQuickItem *hint = find(QStringLiteral("planInsertHint"));
    if (!hint || !hint->isVisible()) {
        return {};
    }
    for (QQuickItem *child : hint->childItems()) {
        const QString text = child->property("text").toString();
        if (!text.isEmpty()) {
            return text;
        }
    }
    return {};
}

double PlanReadingXvfbTest::fillContrast(const QImage &image, const QRectF &sceneRect, const QColor &textColor)
{
    const qreal ratio = image.devicePixelRatio();
    const QRect area = QRectF(sceneRect.topLeft() * ratio, sceneRect.size() * ratio).toAlignedRect() & image.rect();
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            ++counts[image.pixel(x, y) & RGB_MASK];
        }
    }
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    const auto luminance = [](QRgb rgb) {
        const auto channel = [](int value) {
            const double c = value / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
    };
    const double back = luminance(background);
    const double text = luminance(textColor.rgb());
    return (std::max(back, text) + 0.05) / (std::min(back, text) + 0.05);
}

QRectF PlanReadingXvfbTest::sceneRect(const QString &name) const
{
    QQuickItem *item = find(name);
    return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
}

// A new polygon fence lies in the part of the map that nothing covers, whole, and holds every
// waypoint of the plan: laid over the whole map its right corners were under the plan panel, and
// the plan's outer waypoints outside it.
void PlanReadingXvfbTest::newFenceHoldsThePlanInTheUncoveredMap()
{
    if (!onDisplay()) {
        return;
    }
    QQuickItem *map = openCopterPlan();
    QVERIFY(map);
    QVERIFY(scrollTo(QStringLiteral("planTreeGroup_fenceGroup")));
    QVERIFY(clickShown(QStringLiteral("planTreeGroup_fenceGroup")));
    QVERIFY(clickShown(QStringLiteral("fenceAddPolygon")));
    GeoFenceController *fence = planMasterController()->geoFenceController();
    QTRY_COMPARE_WITH_TIMEOUT(fence->polygons()->count(), 1, kWaitMs);
    auto *polygon = qobject_cast<OBKMapPolygon *>(fence->polygons()->get(0));
    QVERIFY(polygon);
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));

    const QRectF panel = sceneRect(QStringLiteral("planRightPanel"));
    const QRectF strip = sceneRect(QStringLiteral("planStatusStrip"));
    const QRectF mapRect = map->mapRectToScene(QRectF(0, 0, map->width(), map->height()));
    const QRectF uncovered(mapRect.left(), mapRect.top(), panel.left() - mapRect.left(),
                           (strip.isValid() ? strip.top() : mapRect.bottom()) - mapRect.top());
    for (const QGeoCoordinate &vertex : polygon->coordinateList()) {
        const QPointF at = onScreen(map, vertex);
        QVERIFY2(uncovered.contains(at), qPrintable(QStringLiteral("vertex at %1, %2 outside %3, %4 - %5, %6")
                                                        .arg(at.x()).arg(at.y()).arg(uncovered.left()).arg(uncovered.top())
                                                        .arg(uncovered.right()).arg(uncovered.bottom())));
    }
    QmlObjectListModel *items = missionController()->visualItems();
    for (int i = 1; i < items->count(); ++i) {
        auto *item = qobject_cast<VisualMissionItem *>(items->get(i));
        if (item->specifiesCoordinate()) {
            QVERIFY2(polygon->containsCoordinate(item->coordinate()), qPrintable(QString::number(i)));
        }
    }
    screenshot(QStringLiteral("new-fence"));
}

// The rally point's fields each under a whole label, the altitude one included ("Altitude (rel"
// before); the list names its count as a count of one.
void PlanReadingXvfbTest::rallyPointFieldsReadWhole()
{
    if (!onDisplay()) {
        return;
    }
    QQuickItem *map = openCopterPlan();
    QVERIFY(map);
    QVERIFY(clickShown(QStringLiteral("planLayerSwitcher_current")));
    QVERIFY(clickShown(QStringLiteral("planLayerSwitcher_rallyGroup")));
    clickMap(map, -200, 120);
    RallyPointController *rally = planMasterController()->rallyPointController();
    QTRY_COMPARE_WITH_TIMEOUT(rally->points()->count(), 1, kWaitMs);
    // A copter's first rally point starts at 0 m above home, as the rally points' defaults have it.
    QCOMPARE(qobject_cast<RallyPoint *>(rally->points()->get(0))->coordinate().altitude(), 0.0);
    QVERIFY(scrollTo(QStringLiteral("planTreeSubtitle_rallyGroup")));
    QTRY_COMPARE(find(QStringLiteral("planTreeSubtitle_rallyGroup"))->property("text").toString(), QStringLiteral("1 point"));
    QVERIFY(scrollTo(QStringLiteral("rallyPointDelete")));
    QVERIFY(shown(QStringLiteral("rallyPointDelete")));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    QStringList labels;
    for (QQuickItem *item : drawnItems()) {
        if (!item->isVisible() || !item->inherits("QQuickText")) {
            continue;
        }
        const QString text = item->property("text").toString();
        if (text == QStringLiteral("Altitude (rel)") || text == QStringLiteral("Latitude") || text == QStringLiteral("Longitude")) {
            labels.append(text);
            QVERIFY2(item->width() + 0.5 >= item->property("implicitWidth").toDouble(),
                     qPrintable(QStringLiteral("%1: %2 of %3").arg(text).arg(item->width())
                                    .arg(item->property("implicitWidth").toDouble())));
        }
    }
    QVERIFY2(labels.contains(QStringLiteral("Altitude (rel)")), qPrintable(labels.join(QLatin1Char(','))));
    screenshot(QStringLiteral("rally-point"));
}

// The landing's altitude marks stand on a plate of their own: white on the light picture of
// tiles that did not load, with a thin outline only, they could not be read.
void PlanReadingXvfbTest::landingMarksReadOnLightTiles()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openWindow());
    _window->resize(1280, 720);
    AppSettings *settings = SettingsManager::instance()->appSettings();
    settings->offlineEditingFirmwareClass()->setRawValue(int(MAV_AUTOPILOT_PX4));
    settings->offlineEditingVehicleClass()->setRawValue(int(MAV_TYPE_FIXED_WING));
    QQuickItem *map = openPlanView(16.0);
    QVERIFY(map);
    clickMap(map, -250, 100);
    QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("planAction_land"))->isEnabled(), kWaitMs);
    QVERIFY(clickShown(QStringLiteral("planAction_land")));
    QTRY_COMPARE_WITH_TIMEOUT(drawnItems(QStringLiteral("landingAltitudeMark")).size(), 3, kWaitMs);
    // Close enough that the marks stand apart along the glide slope.
    auto *landing = qobject_cast<VisualMissionItem *>(missionController()->visualItems()->get(1));
    QVERIFY(landing);
    const QGeoCoordinate approach = landing->entryCoordinate();
    const QGeoCoordinate land = landing->exitCoordinate();
    map->setProperty("zoomLevel", 17.5);
    map->setProperty("center", QVariant::fromValue(approach.atDistanceAndAzimuth(approach.distanceTo(land) / 2,
                                                                                  approach.azimuthTo(land))));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("landing-marks"));
    const QImage image = _window->grabWindow();
    QStringList marks;
    for (QQuickItem *mark : drawnItems(QStringLiteral("landingAltitudeMark"))) {
        marks.append(mark->property("text").toString());
        const QRectF text = mark->mapRectToScene(QRectF(0, 0, mark->width(), mark->height()));
        const double contrast = fillContrast(image, text, mark->property("color").value<QColor>());
        QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("%1: %2").arg(marks.last()).arg(contrast)));
    }
    QVERIFY2(marks.join(QLatin1Char(',')).contains(QStringLiteral(" m")), qPrintable(marks.join(QLatin1Char(','))));
}

// The map shows its scale above the status strip, the strip leaves most of the map uncovered,
// and the tool strip's hint steps aside once the operator goes on on the map (it comes back over
// the tool strip).
void PlanReadingXvfbTest::scaleShownAndMapLeftUncovered()
{
    if (!onDisplay()) {
        return;
    }
    QQuickItem *map = openCopterPlan();
    QVERIFY(map);
    QQuickItem *scale = shown(QStringLiteral("planViewMapScale"));
    QVERIFY(scale);
    QQuickItem *scaleText = shown(QStringLiteral("planViewMapScaleText"));
    QVERIFY(scaleText);
    QVERIFY2(QRegularExpression(QStringLiteral("^[125]0* (m|km)$")).match(scaleText->property("text").toString()).hasMatch(),
             qPrintable(scaleText->property("text").toString()));
    QVERIFY(find(QStringLiteral("planViewMapScaleBar"))->width() > 10);
    const QRectF strip = sceneRect(QStringLiteral("planStatusStrip"));
    QVERIFY(strip.isValid());
    QVERIFY(sceneRect(QStringLiteral("planViewMapScale")).bottom() <= strip.top());
    const QRectF mapRect = map->mapRectToScene(QRectF(0, 0, map->width(), map->height()));
    QVERIFY2(strip.height() <= mapRect.height() / 4,
             qPrintable(QStringLiteral("strip %1 of map %2").arg(strip.height()).arg(mapRect.height())));
    // The read plan starts with its settings item current: the hint says why the tools are grey.
    QTRY_COMPARE(insertHint(), QStringLiteral("New items go after the selected item: select the takeoff or a later item."));
    screenshot(QStringLiteral("hint-and-scale"));

    clickMap(map, -150, -60);
    QTRY_COMPARE(insertHint(), QString());
    QTest::mouseMove(_window.get(), sceneRect(QStringLiteral("planAction_takeoff")).center().toPoint());
    QTRY_VERIFY(!insertHint().isEmpty());
    QTest::mouseMove(_window.get(), mapRect.center().toPoint());
    QTRY_COMPARE(insertHint(), QString());
    screenshot(QStringLiteral("map-uncovered"));
}

void PlanReadingXvfbTest::heightStripLeavesTheMapItsRoom_data()
{
    // The window, and whether the height strip starts folded in it.
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("folded");
    QTest::newRow("1280x720") << QSize(1280, 720) << true;
    QTest::newRow("1920x1080") << QSize(1920, 1080) << false;
}

// In a short window the height strip starts folded to one row, so that the map keeps its room
// and the plan is fitted above it; the operator opens and folds it by its buttons, and open it
// shows its buttons whole.
void PlanReadingXvfbTest::heightStripLeavesTheMapItsRoom()
{
    QFETCH(QSize, size);
    QFETCH(bool, folded);
    if (!onDisplay()) {
        return;
    }
    QQuickItem *map = openCopterPlan();
    QVERIFY(map);
    _window->resize(size);
    QTRY_COMPARE(_window->size(), size);
    QQuickItem *strip = shown(QStringLiteral("planStatusStrip"));
    QVERIFY(strip);
    const auto mapRect = [map] { return map->mapRectToScene(QRectF(0, 0, map->width(), map->height())); };
    const auto stripShare = [&] { return strip->height() / mapRect().height(); };
    QTRY_COMPARE(strip->property("folded").toBool(), folded);
    // Every item of the plan with a place lies on the map above the strip.
    const auto planAboveStrip = [&] {
        const QRectF free = mapRect().adjusted(0, 0, 0, -(mapRect().bottom() - sceneRect(QStringLiteral("planStatusStrip")).top()));
        for (int i = 0; i < missionController()->visualItems()->count(); ++i) {
            auto *item = qobject_cast<VisualMissionItem *>(missionController()->visualItems()->get(i));
            if (item && item->specifiesCoordinate() && !free.contains(onScreen(map, item->coordinate()))) {
                return false;
            }
        }
        return true;
    };
    if (folded) {
        QVERIFY2(stripShare() < 0.1, qPrintable(QStringLiteral("folded strip %1 of the map").arg(stripShare())));
        QVERIFY(!find(QStringLiteral("terrainStatus"))->isVisible());
        QTRY_VERIFY(planAboveStrip());
        QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
        screenshot(QStringLiteral("strip-folded-%1").arg(QTest::currentDataTag()));
        QVERIFY(clickShown(QStringLiteral("planStatus_unfold")));
        QTRY_VERIFY(!strip->property("folded").toBool());
    }
    // Open: the profile and the strip's buttons, each whole inside the strip.
    QTRY_VERIFY(find(QStringLiteral("terrainStatus"))->isVisible());
    for (const char *name : {"planStatus_terrain", "planStatus_stats", "planStatus_hide", "planStatus_fold"}) {
        QQuickItem *button = shown(QLatin1String(name));
        QVERIFY2(button, name);
        QVERIFY2(sceneRect(QStringLiteral("planStatusStrip")).contains(sceneRect(QLatin1String(name))), name);
    }
    QVERIFY(!find(QStringLiteral("planStatus_unfold"))->isVisible());
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("strip-open-%1").arg(QTest::currentDataTag()));
    if (!folded) {
        QVERIFY2(stripShare() < 0.2, qPrintable(QStringLiteral("open strip %1 of the map").arg(stripShare())));
    }

    // Folded by its button; the choice holds when the window changes.
    QVERIFY(clickShown(QStringLiteral("planStatus_fold")));
    QTRY_VERIFY(strip->property("folded").toBool());
    QTRY_VERIFY(stripShare() < 0.1);
    QVERIFY(shown(QStringLiteral("planStatus_unfold")));
    _window->resize(1920, 1080);
    QTRY_COMPARE(_window->size(), QSize(1920, 1080));
    QVERIFY(strip->property("folded").toBool());
}

// The tool bar says one thing at a time: the upload's news, then, once the operator goes on, the
// rally layer's hint; side by side they read as one sentence, and the news stayed for good.
void PlanReadingXvfbTest::statusLineSaysOneThingAtATime()
{
    if (!onDisplay()) {
        return;
    }
    QQuickItem *map = openCopterPlan();
    QVERIFY(map);
    const auto visibleStatus = [this] {
        QStringList said;
        for (const char *name : {"planToolbar_rallyHint", "planToolbar_uploaded"}) {
            QQuickItem *label = find(QLatin1String(name));
            if (label && label->isVisible()) {
                said.append(label->property("text").toString());
            }
        }
        return said;
    };
    QVERIFY(clickShown(QStringLiteral("planLayerSwitcher_current")));
    QVERIFY(clickShown(QStringLiteral("planLayerSwitcher_rallyGroup")));
    QTRY_COMPARE(visibleStatus(), QStringList{QStringLiteral("Click in map to add rally points")});
    clickMap(map, -200, 80);
    QTRY_COMPARE_WITH_TIMEOUT(planMasterController()->rallyPointController()->points()->count(), 1, kWaitMs);

    QVERIFY(clickShown(QStringLiteral("planToolbar_upload")));
    QVERIFY(advanceUntil([this] { return !planMasterController()->syncInProgress() && !planMasterController()->dirtyForUpload(); }));
    QTRY_COMPARE_WITH_TIMEOUT(visibleStatus(), QStringList{QStringLiteral("Plan uploaded to vehicle")}, kWaitMs);
    screenshot(QStringLiteral("status-uploaded"));

    // The operator goes on: a pan of the map.
    const QPointF from = map->mapToScene(QPointF(map->width() / 3, map->height() / 2));
    drag(from, from + QPointF(60, 30));
    QTRY_COMPARE(visibleStatus(), QStringList{QStringLiteral("Click in map to add rally points")});
    screenshot(QStringLiteral("status-rally-hint"));
}

// A waypoint that follows a landing is flagged in its editor as never flown; one before the
// landing is not.
void PlanReadingXvfbTest::itemAfterLandingIsFlaggedNotFlown()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openWindow());
    _window->resize(1280, 720);
    AppSettings *settings = SettingsManager::instance()->appSettings();
    settings->offlineEditingFirmwareClass()->setRawValue(int(MAV_AUTOPILOT_ARDUPILOTMEGA));
    settings->offlineEditingVehicleClass()->setRawValue(int(MAV_TYPE_FIXED_WING));
    QQuickItem *map = openPlanView(16.0);
    QVERIFY(map);
    MissionController *mission = missionController();
    clickMap(map, -250, 100);
    QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("planAction_waypoint"))->isEnabled(), kWaitMs);
    QVERIFY(clickShown(QStringLiteral("planAction_waypoint")));
    clickMap(map, -150, -80);
    QTRY_COMPARE_WITH_TIMEOUT(mission->visualItems()->count(), 2, kWaitMs);
    QVERIFY(clickShown(QStringLiteral("planAction_land")));
    QTRY_COMPARE_WITH_TIMEOUT(mission->visualItems()->count(), 3, kWaitMs);
    QVERIFY(find(QStringLiteral("planAction_waypoint"))->isEnabled());
    QVERIFY(clickShown(QStringLiteral("planAction_waypoint")));
    clickMap(map, -60, -120);
    QTRY_COMPARE_WITH_TIMEOUT(mission->visualItems()->count(), 4, kWaitMs);
    auto *after = qobject_cast<VisualMissionItem *>(mission->visualItems()->get(3));
    QVERIFY(after && after->isSimpleItem());
    const QString editor = QStringLiteral("missionItemEditor_%1").arg(after->sequenceNumber());
    // The new item's editor is made once its row is placed near the panel's view.
    QTRY_VERIFY_WITH_TIMEOUT(scrollTo(editor), kWaitMs);
    QQuickItem *flag = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((flag = XvfbRun::findVisible(find(editor), QStringLiteral("missionItemEditorUnreachable"))), kWaitMs);
    QCOMPARE(flag->property("text").toString(),
             QStringLiteral("Not flown: the vehicle lands before this item, and no landing start leads to it."));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("after-landing"));

    // The waypoint before the landing is flown.
    mission->setCurrentPlanViewSeqNum(1, true);
    QVERIFY(scrollTo(QStringLiteral("missionItemEditor_1")));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    QVERIFY(!XvfbRun::findVisible(find(QStringLiteral("missionItemEditor_1")), QStringLiteral("missionItemEditorUnreachable")));
}

// The Transform panel's position fields start at the plan's home, not at 0, 0.
void PlanReadingXvfbTest::transformStartsAtThePlan()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openCopterPlan());
    const QGeoCoordinate home = missionController()->plannedHomePosition();
    QVERIFY(home.isValid());
    QVERIFY(scrollTo(QStringLiteral("planTreeGroup_transformGroup")));
    QVERIFY(clickShown(QStringLiteral("planTreeGroup_transformGroup")));
    QQuickItem *editor = shown(QStringLiteral("transformEditor"));
    QVERIFY(editor);
    QStringList fields;
    QList<QQuickItem *> items{editor};
    for (qsizetype i = 0; i < items.size(); ++i) {
        items.append(items.at(i)->childItems());
        if (items.at(i)->isVisible() && items.at(i)->inherits("QQuickTextInput")) {
            fields.append(items.at(i)->property("text").toString());
        }
    }
    QVERIFY2(fields.contains(QString::number(home.latitude(), 'f', 7)), qPrintable(fields.join(QLatin1Char(','))));
    QVERIFY2(fields.contains(QString::number(home.longitude(), 'f', 7)), qPrintable(fields.join(QLatin1Char(','))));
    scrollTo(QStringLiteral("transformEditor"));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("transform"));
}

OBK_REGISTER_TEST(PlanReadingXvfbTest);
#include "PlanReadingXvfbTest.moc"
