/*
 * Each case opens the main window, fills the Plan view from a scripted vehicle or from the offline
 * vehicle settings, and then reads the QML items by object name. The checks compare enabled tools
 * and hint text, measure text contrast in a grabbed image, or compare item edges in scene
 * coordinates. Because the interface follows the mission asynchronously, the cases wait for the
 * item count or the current item before they measure. Cases that read a mission rely on the four
 * entries built in connectCopterWithMission(), whose order gives the numbers used in the editors'
 * object names.
 */
#include "PlanViewWindowTest.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "API/OBKCorePlugin.h"
#include "MissionManager/MissionController.h"
#include "MissionManager/PlanMasterController.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/AppSettings.h"
#include "Settings/PlanViewSettings.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/Vehicle.h"

#include "mavlink_enums.h"

#include <QtCore/QJsonArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtGui/QImage>
#include <QtGui/QWheelEvent>
#include <QtPositioning/QGeoCoordinate>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>

// The Plan view's tools and panel as an operator reads them, in the program's main window on a
// real X server with the scripted vehicle: why insert tools are greyed, an item's menu, the
// Transform fields and the plan tree above the status strip in a small window.
class PlanPanelXvfbTest : public QObject, protected PlanViewWindowTest
{
    Q_OBJECT

public:
    PlanPanelXvfbTest() : PlanViewWindowTest(envFlag, "PlanPanelXvfbTest", "plan-panel") {}

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void greyedToolsSayWhyAtReadMission();
    void greyedToolsSayWhyInEmptyPlan();
    void itemMenuReadable();
    void transformFieldsInsidePanel_data();
    void transformFieldsInsidePanel();
    void planTreeAboveStatusStrip();

private:
    // Given to the base class and tested again in init() and cleanup(), so that a run which skips
    // the setup skips the teardown too.
    static constexpr const char *envFlag = "OBK_PLAN_PANEL_ON_DISPLAY";

    // The scripted ArduPilot copter holding home, a takeoff and two waypoints.
    Vehicle *connectCopterWithMission();
    QString insertHint() const;
    // The greatest contrast ratio between the commonest colour of that part of the window (its
    // background) and any other pixel of it (the strokes of a text drawn there).
    static double contrast(const QImage &image, const QRectF &sceneRect);
    // The tool strip's insert tools that are enabled, by name.
    QStringList enabledInsertTools() const;
};

void PlanPanelXvfbTest::initTestCase()
{
    prepareProcess();
}

void PlanPanelXvfbTest::init()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    setUpCase();
}

void PlanPanelXvfbTest::cleanup()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    tearDownCase();
}

Vehicle *PlanPanelXvfbTest::connectCopterWithMission()
{
    // Coordinates go out as whole numbers of 1e-7 degree, the scale of MAVLink's integer mission
    // items. The 0.0008 degree offset below is thus 8000 units. Rounding, not truncating, keeps a
    // product such as 7999.9999 from losing a unit.
    const auto at = [](int command, int frame, double latitude, double longitude, double altitude) {
        return QJsonObject{{"command", command}, {"frame", frame}, {"x", qint64(std::llround(latitude * 1e7))},
                           {"y", qint64(std::llround(longitude * 1e7))}, {"z", altitude}};
    };
    // The first entry carries an absolute altitude, the others altitudes relative to home. The
    // cases count on exactly four entries, with the last waypoint at index 3.
    const QJsonArray mission{at(MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL, kLatitude, kLongitude, 584),
                             at(MAV_CMD_NAV_TAKEOFF, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 15),
                             at(MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL_RELATIVE_ALT, kLatitude + 0.0008, kLongitude, 30),
                             at(MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL_RELATIVE_ALT, kLatitude + 0.0008, kLongitude + 0.001, 40)};
    const QJsonObject params{
        {"file", OBKTest::autopilotDataPath(QStringLiteral("ardupilot/offline-editing/Copter.OfflineEditing.params"))},
        {"floatValues", true}};
    // The condition passed at the end asks for a completed initial connection, not merely for a
    // vehicle to exist.
    return startVehicle({{"autopilot", int(MAV_AUTOPILOT_ARDUPILOTMEGA)}, {"type", int(MAV_TYPE_QUADROTOR)},
                         {"heartbeatMs", 250}, {"baseMode", int(MAV_MODE_FLAG_CUSTOM_MODE_ENABLED)},
                         {"customMode", kGuided}, {"systemStatus", int(MAV_STATE_STANDBY)}, {"params", params},
                         {"acks", QJsonObject{{QString::number(MAV_CMD_SET_MESSAGE_INTERVAL), "accept"}}},
                         {"autopilotVersion", QJsonObject{{"capabilities", "57356"}}},
                         {"missions", QJsonObject{{"plans", QJsonObject{{"0", mission}}}}}},
                        [](Vehicle *vehicle) { return vehicle->initialConnectComplete(); }, kConnectMs);
}

// Gives the text of the first child that has one, and an empty string when the hint is absent,
// hidden or without text. Callers can therefore compare with an empty string to say that no hint
// is shown.
QString PlanPanelXvfbTest::insertHint() const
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

// Counts the colours in the area, takes the commonest as background and returns the highest WCAG
// contrast ratio against it. The highest is used because smoothed edges blend into the background,
// and only the core of a stroke has the text's full colour. Black on white gives 1.05 / 0.05 = 21,
// a single flat colour gives 1, and an area outside the image gives 0.
double PlanPanelXvfbTest::contrast(const QImage &image, const QRectF &sceneRect)
{
    const qreal ratio = image.devicePixelRatio();
    // Scene coordinates are logical while the image holds device pixels. At a ratio of 2, a 30 by
    // 20 area at (10, 10) becomes 60 by 40 at (20, 20). Clipping to the image keeps the pixel
    // reads below in range.
    const QRect area = QRectF(sceneRect.topLeft() * ratio, sceneRect.size() * ratio).toAlignedRect() & image.rect();
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // The mask drops alpha, so pixels that differ only in it count as one colour.
            ++counts[image.pixel(x, y) & RGB_MASK];
        }
    }
    if (counts.isEmpty()) {
        return 0;
    }
    // Any entry will do as a start. With equal counts the colour met first stays, and the order of
    // a QHash is not defined.
    QRgb background = counts.constBegin().key();
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        if (it.value() > counts.value(background)) {
            background = it.key();
        }
    }
    const auto luminance = [](QRgb rgb) {
        const auto channel = [](int value) {
            const double c = value / 255.0;
            // Undoes the sRGB curve: linear near black, a power above it. A channel value of 10 is
            // 0.0392 and takes the linear branch, 11 is 0.0431 and takes the other.
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        // The weights add up to 1, so white has luminance 1 and black 0.
        return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
    };
    const double back = luminance(background);
    double best = 1;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        const double other = luminance(it.key());
        // The lighter of the two goes on top, so light text on dark measures the same as dark on
        // light. The 0.05 also keeps the divisor above zero.
        best = std::max(best, (std::max(back, other) + 0.05) / (std::min(back, other) + 0.05));
    }
    return best;
}

// The names come out in the fixed order of this loop, and the callers' expected lists must keep
// that order. A tool that is missing or hidden counts as not enabled.
QStringList PlanPanelXvfbTest::enabledInsertTools() const
{
    QStringList enabled;
    for (const char *name : {"takeoff", "pattern", "waypoint", "land"}) {
        QQuickItem *tool = find(QStringLiteral("planAction_") + QLatin1String(name));
        if (tool && tool->isVisible() && tool->isEnabled()) {
            enabled.append(QLatin1String(name));
        }
    }
    return enabled;
}

void PlanPanelXvfbTest::greyedToolsSayWhyAtReadMission()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openWindow());
    QVERIFY(connectCopterWithMission());
    QVERIFY(openPlanView());
    MissionController *mission = missionController();
    // The mission arrives from the vehicle after the view has opened, so the count is waited for
    // before anything is said about the current item.
    QTRY_COMPARE_WITH_TIMEOUT(mission->visualItems()->count(), 4, kWaitMs);

    // The read plan starts with its settings item current: nothing may go before the takeoff, and
    // the strip says so.
    QTRY_COMPARE(mission->currentPlanViewSeqNum(), 0);
    QCOMPARE(enabledInsertTools(), QStringList());
    QTRY_COMPARE(insertHint(), QStringLiteral("New items go after the selected item: select the takeoff or a later item."));
    screenshot(QStringLiteral("read-mission-start-selected"));

    // With the last waypoint current every tool is there again, and no hint.
    QVERIFY(scrollTo(QStringLiteral("missionItemEditor_3")));
    QVERIFY(clickShown(QStringLiteral("missionItemEditor_3")));
    QTRY_COMPARE(mission->currentPlanViewSeqNum(), 3);
    QTRY_COMPARE(enabledInsertTools(), (QStringList{QStringLiteral("pattern"), QStringLiteral("waypoint"), QStringLiteral("land")}));
    QCOMPARE(insertHint(), QString());
    screenshot(QStringLiteral("read-mission-last-selected"));
}

void PlanPanelXvfbTest::greyedToolsSayWhyInEmptyPlan()
{
    if (!onDisplay()) {
        return;
    }
    // A PX4 multirotor's plan, which starts with a takeoff where missions must have one.
    AppSettings *settings = SettingsManager::instance()->appSettings();
    // The offline vehicle is chosen before the window opens, so the empty plan is made for it from
    // the start.
    settings->offlineEditingFirmwareClass()->setRawValue(int(MAV_AUTOPILOT_PX4));
    settings->offlineEditingVehicleClass()->setRawValue(int(MAV_TYPE_QUADROTOR));
    SettingsManager::instance()->planViewSettings()->takeoffItemNotRequired()->setRawValue(false);
    QVERIFY(openWindow());
    QQuickItem *map = openPlanView();
    QVERIFY(map);
    MissionController *mission = missionController();
    // Without home nothing but a takeoff may go in.
    QTRY_COMPARE(enabledInsertTools(), QStringList{QStringLiteral("takeoff")});
    // This hint and the next one go with the same set of enabled tools. Only the text tells the
    // operator whether home or the takeoff is missing.
    QTRY_COMPARE(insertHint(), QStringLiteral("Add a takeoff, or click in map to set the planned home position, first."));
    screenshot(QStringLiteral("empty-plan-no-home"));

    clickMap(map, -120, 80);
    QTRY_VERIFY_WITH_TIMEOUT(mission->plannedHomePosition().isValid(), kWaitMs);
    QTRY_COMPARE(enabledInsertTools(), QStringList{QStringLiteral("takeoff")});
    QTRY_COMPARE(insertHint(), QStringLiteral("The mission starts with a takeoff: add it first."));
    screenshot(QStringLiteral("empty-plan-takeoff-first"));

    QVERIFY(clickShown(QStringLiteral("planAction_takeoff")));
    // Two items are the plan's settings item, which is there from the start, and the new takeoff.
    // The planned home adds no item of its own.
    QTRY_COMPARE_WITH_TIMEOUT(mission->visualItems()->count(), 2, kWaitMs);
    QTRY_COMPARE(insertHint(), QString());
}

void PlanPanelXvfbTest::itemMenuReadable()
{
    if (!onDisplay()) {
        return;
    }
    OBKCorePlugin::instance()->setShowAdvancedUI(true);
    QVERIFY(openWindow());
    QVERIFY(connectCopterWithMission());
    QVERIFY(openPlanView());
    MissionController *mission = missionController();
    QTRY_COMPARE_WITH_TIMEOUT(mission->visualItems()->count(), 4, kWaitMs);
    // Item 2 is the first waypoint, and the item number read from the menu below must agree with
    // it.
    mission->setCurrentPlanViewSeqNum(2, true);
    QVERIFY(scrollTo(QStringLiteral("missionItemEditor_2")));
    // The lookup asks for a visible button, so a hidden one of the same name is not clicked.
    QVERIFY(XvfbRun::clickWhenStill(_window.get(), [this] {
        return XvfbRun::findVisible(_window->contentItem(), QStringLiteral("missionItemEditorMenuButton"));
    }, kWaitMs));
    QQuickItem *showAll = shown(QStringLiteral("missionItemEditorShowAllValues"));
    QVERIFY(showAll);
    QQuickItem *itemNumber = shown(QStringLiteral("missionItemEditorNumber"));
    QVERIFY(itemNumber);
    QCOMPARE(itemNumber->property("text").toString(), QStringLiteral("Item #2"));
    screenshot(QStringLiteral("item-menu"));
    // The check box's label and the item's number read against the menu's own background.
    const QImage image = _window->grabWindow();
    QQuickItem *label = showAll->property("contentItem").value<QQuickItem *>();
    QVERIFY(label);
    // The label's left padding leaves room for the check box's indicator. Cutting it off keeps the
    // indicator's strokes out of the measurement: with a width of 200 and a padding of 30, only
    // the 170 on the right are read.
    const QRectF text = label->mapRectToScene(QRectF(label->property("leftPadding").toDouble(), 0,
                                                     label->width() - label->property("leftPadding").toDouble(),
                                                     label->height()));
    // Text that vanished into its background would measure close to 1. A failure prints the
    // measured ratio.
    QVERIFY2(contrast(image, text) >= 3.0, qPrintable(QString::number(contrast(image, text))));
    const QRectF number = itemNumber->mapRectToScene(QRectF(0, 0, itemNumber->width(), itemNumber->height()));
    QVERIFY2(contrast(image, number) >= 3.0, qPrintable(QString::number(contrast(image, number))));
    OBKCorePlugin::instance()->setShowAdvancedUI(false);
}

// Each row holds a window size, an index into the coordinate system combo box and the labels that
// must be visible for it. The row's tag also becomes part of the screenshot's name.
void PlanPanelXvfbTest::transformFieldsInsidePanel_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("coordinateSystem");
    // The labels the system's fields stand under.
    QTest::addColumn<QStringList>("labels");

    const QStringList geographic{QStringLiteral("Latitude of item position"), QStringLiteral("Longitude of item position")};
    QTest::newRow("1280x800 geographic") << QSize(1280, 800) << 0 << geographic;
    QTest::newRow("1280x720 geographic") << QSize(1280, 720) << 0 << geographic;
    QTest::newRow("1280x720 UTM") << QSize(1280, 720) << 1
                                  << QStringList{QStringLiteral("UTM zone"), QStringLiteral("Hemisphere for position"),
                                                 QStringLiteral("Easting of item position"),
                                                 QStringLiteral("Northing of item position")};
    QTest::newRow("1280x720 MGRS") << QSize(1280, 720) << 2 << QStringList{QStringLiteral("MGRS coordinate")};
}

void PlanPanelXvfbTest::transformFieldsInsidePanel()
{
    QFETCH(QSize, size);
    QFETCH(int, coordinateSystem);
    QFETCH(QStringList, labels);
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openWindow());
    // Resized before the Plan view opens, so its panel is laid out for the size under test.
    _window->resize(size);
    QVERIFY(connectCopterWithMission());
    QVERIFY(openPlanView());
    QTRY_COMPARE_WITH_TIMEOUT(missionController()->visualItems()->count(), 4, kWaitMs);
    QVERIFY(scrollTo(QStringLiteral("planTreeGroup_transformGroup")));
    QVERIFY(clickShown(QStringLiteral("planTreeGroup_transformGroup")));
    QQuickItem *editor = shown(QStringLiteral("transformEditor"));
    QVERIFY(editor);
    QQuickItem *system = shown(QStringLiteral("transformCoordinateSystem"));
    QVERIFY(system);
    // Setting the index from code does not emit activated(), which a combo box keeps for a choice
    // made by the user. It is invoked by hand below so that its handlers run as well.
    system->setProperty("currentIndex", coordinateSystem);
    QVERIFY(QMetaObject::invokeMethod(system, "activated", Q_ARG(int, coordinateSystem)));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    QQuickItem *tree = find(QStringLiteral("planTreeView"));
    // Edges are compared in scene coordinates, since the editor's items are nested and each has
    // its own local origin.
    const double treeRight = tree->mapToScene(QPointF(tree->width(), 0)).x();
    // Every field, label and button of the editor ends inside the panel, its unit ("deg") whole.
    QList<QQuickItem *> items{editor};
    QStringList outside;
    QStringList shownTexts;
    // The list grows while it is walked, which visits the editor's whole visible tree. An index
    // stays valid when append() reallocates, where an iterator would not.
    for (qsizetype i = 0; i < items.size(); ++i) {
        QQuickItem *item = items.at(i);
        // Skipped before its children are added, so everything below a hidden item is left out
        // too, both from the edges and from the texts.
        if (!item->isVisible()) {
            continue;
        }
        items.append(item->childItems());
        // An item without a text property adds an empty string, which matches no label.
        shownTexts.append(item->property("text").toString());
        const double right = item->mapToScene(QPointF(item->width(), 0)).x();
        // Half a pixel is allowed for fractional layout: with the panel's edge at 1280, an item
        // ending at 1280.5 passes and one at 1280.6 is reported. Items without width draw nothing
        // that could stick out.
        if (item->width() > 0 && right > treeRight + 0.5) {
            outside.append(QStringLiteral("%1 \"%2\" ends at %3, the panel at %4")
                               .arg(QString::fromLatin1(item->metaObject()->className()), item->property("text").toString())
                               .arg(right).arg(treeRight));
        }
    }
    // Offenders are gathered first, so one failure names them all.
    QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QLatin1Char('\n'))));
    // No field of the chosen system stands without its label.
    for (const QString &label : labels) {
        // Only visible items gave their texts, so a label that exists but is hidden fails here.
        QVERIFY2(shownTexts.contains(label), qPrintable(label));
    }
    scrollTo(QStringLiteral("transformEditor"));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    // The tag "1280x720 UTM" gives the name "transform-1280x720-utm".
    screenshot(QStringLiteral("transform-") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')).toLower());
}

// In a 1280 x 720 window the plan tree of a connected copter is taller than its panel, which ends
// on the terrain strip: the panel shows that it scrolls, and the wheel brings its last rows (Rally
// Points, Transform) whole into view.
void PlanPanelXvfbTest::planTreeAboveStatusStrip()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openWindow());
    _window->resize(1280, 720);
    QVERIFY(connectCopter());
    QVERIFY(openPlanView());
    QQuickItem *tree = shown(QStringLiteral("planTreeView"));
    QVERIFY(tree);
    // The case needs content taller than the panel. Otherwise the view would be at its end from
    // the start and the wheel loop would have nothing to show.
    QTRY_VERIFY(tree->property("contentHeight").toDouble() > tree->height());
    QQuickItem *bar = shown(QStringLiteral("planTreeScrollBar"));
    QVERIFY(bar);
    auto *handle = bar->property("contentItem").value<QQuickItem *>();
    QVERIFY(handle);
    // The opacity of the handle is tested because a scroll bar can be present and visible while
    // its handle is faded out.
    QTRY_VERIFY(handle->opacity() > 0.5);
    // The bar has its own gutter: no row runs under it.
    QQuickItem *rally = find(QStringLiteral("planTreeGroup_rallyGroup"));
    QVERIFY(rally);
    // The row's right edge is held against the bar's left edge, with half a pixel for rounding.
    QVERIFY(rally->mapToScene(QPointF(rally->width(), 0)).x() <= bar->mapToScene(QPointF(0, 0)).x() + 0.5);
    screenshot(QStringLiteral("tree-1280x720-top"));

    // Over the rows' labels at the left, not over a field or a combo box, which take the wheel.
    const QPointF over = tree->mapToScene(QPointF(4.0, tree->height() / 2));
    const auto atEnd = [tree] { return tree->property("atYEnd").toBool(); };
    // The limit of 200 notches ends the loop if the view never reaches its end, and the wait after
    // the loop then fails the case.
    for (int notch = 0; notch < 200 && !atEnd(); ++notch) {
        const double before = tree->property("contentY").toDouble();
        // An angle delta of -120 is one standard wheel notch towards the user, which scrolls down.
        // The pixel delta stays empty, as with a plain mouse wheel.
        QWheelEvent wheel(over, _window->mapToGlobal(over), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // A hand's notches come apart in time: the view takes notches of one time stamp as one.
        wheel.setTimestamp(quint64(notch + 1) * 500);
        // Time stamps run 500, 1000, 1500 and so on. sendEvent() delivers before it returns and
        // does not take ownership, so an event on the stack is enough.
        QCoreApplication::sendEvent(_window.get(), &wheel);
        // The next notch waits until this one has moved the content, the end is reached or the
        // view is at rest. The last condition keeps a notch without effect from using up the whole
        // timeout.
        QTRY_VERIFY_WITH_TIMEOUT(atEnd() || tree->property("contentY").toDouble() > before
                                     || !tree->property("moving").toBool(),
                                 kWaitMs);
    }
    // Being at the end is not enough: the rows are measured next, so the view must have stopped
    // moving.
    QTRY_VERIFY_WITH_TIMEOUT(atEnd() && !tree->property("moving").toBool(), kWaitMs);
    // The view rests on whole pixels.
    const QRectF view = tree->mapRectToScene(QRectF(0, 0, tree->width(), tree->height())).adjusted(0, -1, 0, 1);
    // The view's rectangle was grown by one pixel at top and bottom, so a row that overhangs by a
    // fraction after rounding still counts as whole.
    for (const char *name : {"planTreeGroup_rallyGroup", "planTreeGroup_transformGroup"}) {
        QQuickItem *row = find(QLatin1String(name));
        QVERIFY2(view.contains(row->mapRectToScene(QRectF(0, 0, row->width(), row->height()))), name);
    }
    QQuickItem *strip = find(QStringLiteral("planStatusStrip"));
    QVERIFY(strip && strip->isVisible());
    // Subtracting 1 takes that margin off again. A tree ending at 600 has a grown bottom of 601,
    // and 600 must not lie below the strip's top.
    QVERIFY(view.bottom() - 1 <= strip->mapToScene(QPointF(0, 0)).y());
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("tree-1280x720-end"));
}

OBK_REGISTER_TEST(PlanPanelXvfbTest);
#include "PlanPanelXvfbTest.moc"
