/*
 * Shows setup, tuning and monitor controls in a window and checks what the operator would see and
 * what a click causes. Most tests replace the vehicle, the mission item or the autotune object
 * with small QtObjects written into the QML string, so no vehicle connection is needed. Items are
 * found by objectName through item(), dialogs are opened through openedDialog(), and values are
 * pushed in by setting properties or invoking methods by name. Because clicks are real mouse
 * events at an item's centre, a frame is awaited before clicking wherever the layout may still be
 * moving. Data rows feed the variants, and their numbers are worked out from the scale of the
 * control concerned.
 */
#include "common/OBKTestMain.h"
#include "QuickControlFixture.h"

#include <QtCore/QPointer>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExpression>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

// The setup page's veil, the altitude-frame and mission-command dialogs, the tuning chart's
// value range and the joystick axis monitor, in a shown window.
class PanelPagesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void setupPageLocksWhileVehicleBusy_data();
    void setupPageLocksWhileVehicleBusy();
    void altFrameDialogChoosesFrame();
    void missionCommandDialogSetsCommand();
    void tuningChartRange_data();
    void tuningChartRange();
    void tuningAxisReplacesSeries();
    void tuningChartRunsOnlyWhileStarted();
    void autotuneStartsAfterWarning_data();
    void autotuneStartsAfterWarning();
    void rotationCalShowsState_data();
    void rotationCalShowsState();
    void channelMonitorPlacesChannels();
    void subFramePictures_data();
    void subFramePictures();
    void axisMonitorPlacesIndicator_data();
    void axisMonitorPlacesIndicator();

private:
    // Gives null when no item has the name; several tests rely on that to show that an item is
    // absent.
    static QQuickItem *item(QQuickItem *root, const char *objectName)
    {
        return QuickControlFixture::findItem(root, QLatin1String(objectName));
    }
    // Shows `qml`, a window whose dialog named "dialog" opens itself, and waits until it has opened.
    static QPointer<QObject> openedDialog(QuickControlFixture &fixture, const char *qml, QQuickWindow *&window)
    {
        // The window is handed back through the reference, even if the dialog then fails to open.
        // Callers check only the returned dialog, which is null on any failure, before they use
        // the window.
        window = fixture.showWindow(qml);
        if (!window || !QTest::qWaitForWindowExposed(window)) {
            return nullptr;
        }
        QPointer<QObject> dialog = window->findChild<QObject *>(QStringLiteral("dialog"));
        // The pointer is tested again inside the wait because events run there and the dialog
        // could be destroyed meanwhile. The caller receives a QPointer for the same reason: it
        // turns null when the dialog goes, which the tests wait for.
        if (!dialog || !QTest::qWaitFor([&dialog] { return dialog && dialog->property("opened").toBool(); }, 10000)) {
            return nullptr;
        }
        return dialog;
    }
};

void PanelPagesTest::initTestCase()
{
    QuickControlFixture::initTestCase();
}

void PanelPagesTest::setupPageLocksWhileVehicleBusy_data()
{
    QTest::addColumn<bool>("armed");
    QTest::addColumn<bool>("flying");
    QTest::addColumn<bool>("rover");
    QTest::addColumn<bool>("allowArmed");
    QTest::addColumn<bool>("allowFlying");
    QTest::addColumn<QString>("disabledText"); // empty: enabled

    QTest::newRow("on the ground") << false << false << false << false << false << "";
    QTest::newRow("armed") << true << false << false << false << false << "Disabled while the vehicle is armed";
    QTest::newRow("armed, allowed") << true << false << false << true << false << "";
    // Armed set-up is allowed here, so that the lock can come only from flying.
    QTest::newRow("flying") << true << true << false << true << false << "Disabled while the vehicle is flying";
    QTest::newRow("flying, allowed") << true << true << false << true << true << "";
    // A rover reports flying while it moves, and this must not lock the page although set-up while
    // flying is not allowed.
    QTest::newRow("rover moving") << false << true << true << false << false << "";
}

void PanelPagesTest::setupPageLocksWhileVehicleBusy()
{
    QFETCH(bool, armed);
    QFETCH(bool, flying);
    QFETCH(bool, rover);
    QFETCH(bool, allowArmed);
    QFETCH(bool, allowFlying);
    QFETCH(QString, disabledText);

    // Turns a bool into the QML literal, as a QByteArray so that it can be joined to the string
    // pieces around it.
    const auto flag = [](bool value) { return QByteArray(value ? "true" : "false"); };
    QuickControlFixture fixture;
    // The page's `_vehicle` is overridden with an object holding just the three flags, so the lock
    // is tested apart from any real vehicle.
    QQuickItem *page = fixture.show(
        "SetupPage { width: 400; height: 300\n"
        "    _vehicle: QtObject { property bool armed: " + flag(armed) + "; property bool flying: " + flag(flying) +
        "; property bool rover: " + flag(rover) + " }\n"
        "    vehicleComponent: QtObject { property string name: \"Radio\"; property string description: \"Radio set-up\"\n"
        "        property bool allowSetupWhileArmed: " + flag(allowArmed) + "; property bool allowSetupWhileFlying: " +
        flag(allowFlying) + " }\n"
        "    pageComponent: Component { OBKLabel { objectName: \"content\"; text: \"Content\"; property bool completed: false\n"
        "        function setupPageCompleted() { completed = true } } }\n"
        "}");
    QVERIFY(page);
    QVERIFY(QTest::qWaitForWindowExposed(fixture.view()));
    QQuickItem *veil = item(page, "setupPage_veil");
    QQuickItem *label = item(page, "setupPage_disabledLabel");
    QQuickItem *content = item(page, "content");
    QVERIFY(veil && label && content);
    // Veil and content go together: whenever a reason is shown the veil is visible and the content
    // disabled, and without a reason neither holds.
    QCOMPARE(veil->isVisible(), !disabledText.isEmpty());
    QCOMPARE(content->isEnabled(), disabledText.isEmpty());
    if (!disabledText.isEmpty()) {
        QCOMPARE(label->property("text").toString(), disabledText);
    }
    QCOMPARE(item(page, "setupPage_description")->property("text").toString(), QStringLiteral("Radio set-up"));
    // The loaded page is told that it is complete even when it is locked, so its set-up code must
    // not assume that the vehicle is idle.
    QVERIFY(content->property("completed").toBool());
}

void PanelPagesTest::altFrameDialogChoosesFrame()
{
    QuickControlFixture fixture;
    QQuickWindow *window = nullptr;
    // Frame 0 is removed by rgRemoveModes and frame 4 is the current one. The dialog must
    // therefore offer 1 to 4, with 4 checked.
    const QPointer<QObject> dialog = openedDialog(fixture,
        "Window { width: 900; height: 700\n"
        "    property int chosen: -1\n"
        "    AltFrameDialog { objectName: \"dialog\"; currentAltFrame: 4; rgRemoveModes: [0]\n"
        "        updateAltFrameFn: (frame) => { chosen = frame }\n"
        "        Component.onCompleted: open() }\n"
        "}", window);
    QVERIFY(dialog);
    QQuickItem *root = window->contentItem();
    QVERIFY(!item(root, "altFrameDialog_frame0"));
    QQuickItem *terrain = item(root, "altFrameDialog_frame4");
    QQuickItem *absolute = item(root, "altFrameDialog_frame2");
    QVERIFY(terrain && absolute && item(root, "altFrameDialog_frame1") && item(root, "altFrameDialog_frame3"));
    QVERIFY(terrain->property("checked").toBool());
    QVERIFY(!absolute->property("checked").toBool());
    QVERIFY(QuickControlFixture::findText(root, QStringLiteral("Absolute (AMSL)")));

    QVERIFY(QuickControlFixture::waitForFrame(window));
    // One click on a frame is the whole choice: the callback gets 2 and the dialog closes, with no
    // accept button to press.
    QTest::mouseClick(window, Qt::LeftButton, {}, QuickControlFixture::centreOf(absolute));
    QCOMPARE(window->property("chosen").toInt(), 2);
    // A dialog goes once closed.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, 10000);
}

void PanelPagesTest::missionCommandDialogSetsCommand()
{
    QuickControlFixture fixture;
    QQuickWindow *window = nullptr;
    // The item starts in the category "Camera" but with command 16, which the tree lists under the
    // other category. The dialog must follow the category, so it shows 2000 and 2500 and not 16.
    const QPointer<QObject> dialog = openedDialog(fixture,
        "Window { width: 900; height: 700\n"
        "    QtObject { id: item; property string category: \"Camera\"; property int command: 16; property var hint: null\n"
        "        function setMapCenterHintForCommandChange(coordinate) { hint = coordinate } }\n"
        "    QtObject { id: tree\n"
        "        function categoriesForVehicle(vehicle) { return [\"Basic\", \"Camera\"] }\n"
        "        function getCommandsForCategory(vehicle, category, flyThrough) {\n"
        "            return category === \"Camera\" ? [{ friendlyName: \"Photo\", description: \"Take a photo\", command: 2000 },\n"
        "                                              { friendlyName: \"Video\", description: \"Start video\", command: 2500 }]\n"
        "                                           : [{ friendlyName: \"Waypoint\", description: \"Fly to\", command: 16 }] } }\n"
        "    property alias missionItem: item\n"
        "    MissionCommandDialog { objectName: \"dialog\"; missionItem: item; missionCommandTree: tree\n"
        "        map: QtObject { property var center: \"centre\" }\n"
        "        Component.onCompleted: open() }\n"
        "}", window);
    QVERIFY(dialog);
    QQuickItem *root = window->contentItem();
    QCOMPARE(item(root, "missionCommandDialog_category")->property("currentText").toString(), QStringLiteral("Camera"));
    QVERIFY(!item(root, "missionCommandDialog_command_16"));
    QQuickItem *video = item(root, "missionCommandDialog_command_2500");
    QVERIFY(video && item(root, "missionCommandDialog_command_2000"));

    QVERIFY(QuickControlFixture::waitForFrame(window));
    // Choosing a command does two things to the mission item: it sets the command and passes on
    // the map's centre as a hint. The stub keeps the hint in a property so that it can be read
    // here.
    QTest::mouseClick(window, Qt::LeftButton, {}, QuickControlFixture::centreOf(video));
    // An id in QML cannot be reached from C++, so the window exposes the item through an alias.
    QObject *missionItem = window->property("missionItem").value<QObject *>();
    QCOMPARE(missionItem->property("command").toInt(), 2500);
    QCOMPARE(missionItem->property("hint").toString(), QStringLiteral("centre"));
    // A dialog goes once closed.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, 10000);
}

void PanelPagesTest::tuningChartRange_data()
{
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");

    // Bounds are multiples of 5. The maximum is the next multiple up, so 12 gives 15. The minimum
    // of a value between multiples lies a further step below the next one down, so 3 gives -5 and
    // not 0, and -7 gives -15 and not -10. A value that is itself a multiple is taken as it is, as
    // the next row shows.
    QTest::newRow("3 then 12") << QVariantList{3, 12} << -5.0 << 15.0;
    QTest::newRow("multiples of 5 stay") << QVariantList{10, -20} << -20.0 << 10.0;
    QTest::newRow("negative") << QVariantList{-3} << -10.0 << 0.0;
    QTest::newRow("inside the range") << QVariantList{7, -7, 2} << -15.0 << 10.0;
    QTest::newRow("fractions") << QVariantList{0.5, 4.9} << -5.0 << 5.0;
}

void PanelPagesTest::tuningChartRange()
{
    QFETCH(QVariantList, values);
    QFETCH(double, min);
    QFETCH(double, max);
    QuickControlFixture fixture;
    // The helper feeds the values one at a time, starting from null for no range yet and passing
    // each result back in, so the rows test how a range grows and not only a single call.
    QQuickItem *panel = fixture.show("PIDTuning { width: 600; height: 400\n"
                                     "    function rangeOf(values) { let range = null\n"
                                     "        for (const value of values) { range = widenRange(range, value) }\n"
                                     "        return range } }");
    QVERIFY(panel);
    QVariant range;
    QVERIFY(QMetaObject::invokeMethod(panel, "rangeOf", Q_RETURN_ARG(QVariant, range), Q_ARG(QVariant, values)));
    // The range is a JavaScript object with `min` and `max`, which arrives in C++ as a map.
    const QVariantMap bounds = range.toMap();
    QCOMPARE(bounds.value("min").toDouble(), min);
    QCOMPARE(bounds.value("max").toDouble(), max);
}

void PanelPagesTest::tuningAxisReplacesSeries()
{
    QuickControlFixture fixture;
    QQuickItem *panel = fixture.show(
        "PIDTuning { width: 700; height: 400; availableWidth: 700; availableHeight: 400; title: \"Rate\"\n"
        "    axis: [{ name: \"Roll\", plotTitle: \"Roll rate\", params: [],\n"
        "             plot: [{ name: \"Response\", value: 1 }, { name: \"Setpoint\", value: 2 }] },\n"
        "           { name: \"Yaw\", params: [], plot: [{ name: \"Response\", value: 3 }] }] }");
    QVERIFY(panel);
    QVERIFY(QTest::qWaitForWindowExposed(fixture.view()));
    QQuickItem *chart = item(panel, "pidTuning_chart");
    QVERIFY(chart);
    QCOMPARE(chart->property("count").toInt(), 2);
    // The chart title is the axis's plot title followed by the panel's title, which is why the
    // word appears twice in different case.
    QCOMPARE(chart->property("title").toString(), QStringLiteral("Roll rate Rate"));
    QVERIFY(item(panel, "pidTuning_axis_1"));

    // Switching must remove the two series of the first axis before adding the new one; series
    // left behind would give a count of 3.
    QVERIFY(QMetaObject::invokeMethod(panel, "selectAxis", Q_ARG(QVariant, 1)));
    QCOMPARE(chart->property("count").toInt(), 1);
    // Without a plot title the axis is named by its name.
    QCOMPARE(chart->property("title").toString(), QStringLiteral("Yaw Rate"));
    const QVariantList series = panel->property("_series").toList();
    QCOMPARE(series.size(), 1);
    QCOMPARE(series.first().value<QObject *>()->property("color").value<QColor>(), QColor("#21be2b"));
}

void PanelPagesTest::tuningChartRunsOnlyWhileStarted()
{
    QuickControlFixture fixture;
    // The plotted value is an object with a `value` property and not a plain number, so the test
    // can change it between two steps.
    QQuickItem *panel = fixture.show(
        "PIDTuning { width: 700; height: 400; availableWidth: 700; availableHeight: 400; title: \"Rate\"\n"
        "    property QtObject source: QtObject { property var value: 3 }\n"
        "    axis: [{ name: \"Roll\", params: [], plot: [{ name: \"Response\", value: source }] }] }");
    QVERIFY(panel);
    QVERIFY(QTest::qWaitForWindowExposed(fixture.view()));
    QObject *source = panel->property("source").value<QObject *>();
    QQuickItem *startStop = item(panel, "pidTuning_startStop");
    QObject *line = panel->property("_series").toList().value(0).value<QObject *>();
    QVERIFY(source && startStop && line);
    // The axes by their ids inside the panel.
    const auto byId = [&](const char *id) {
        // An id is known only inside the component that declares it. Evaluating it as an
        // expression in the context of the start button, which belongs to the panel, gives access
        // to the axes; an unknown id gives null, which is checked below.
        return QQmlExpression(qmlContext(startStop), startStop, QLatin1String(id)).evaluate().value<QObject *>();
    };
    QObject *timeAxis = byId("_timeAxis");
    QObject *valueAxis = byId("_valueAxis");
    QVERIFY(timeAxis && valueAxis);
    QCOMPARE(timeAxis->objectName(), QStringLiteral("pidTuning_timeAxis"));
    // The panel's own timer is left out: the steps are taken here, with times of our choosing.
    const auto tick = [&](double now) { QVERIFY(QMetaObject::invokeMethod(panel, "tick", Q_ARG(QVariant, now))); };
    const auto points = [&] { return line->property("count").toInt(); };

    // The panel has not been started yet, so this step must leave the chart empty.
    tick(500);
    QCOMPARE(points(), 0);
    QVERIFY(QuickControlFixture::waitForFrame(fixture.view()));
    QTest::mouseClick(fixture.view(), Qt::LeftButton, {}, QuickControlFixture::centreOf(startStop));
    QVERIFY(panel->property("running").toBool());
    QCOMPARE(startStop->property("text").toString(), QStringLiteral("Stop"));

    // The first step after a start only sets the reference time: it adds the point for 3 at 0 ms,
    // and the step at 1010 adds 12 at 10 ms. Together they give the range -5 to 15, as in the "3
    // then 12" row above.
    tick(1000);
    source->setProperty("value", 12);
    tick(1010);
    QCOMPARE(points(), 2);
    QCOMPARE(panel->property("elapsedMsecs").toDouble(), 10.0);
    QCOMPARE(valueAxis->property("min").toDouble(), -5.0);
    QCOMPARE(valueAxis->property("max").toDouble(), 15.0);
    // A value that is not a number adds no point.
    source->setProperty("value", QStringLiteral("-"));
    // Time still moves on, from 10 to 20 ms, even though no point is added; the value of 20 is
    // checked after the stop.
    tick(1020);
    QCOMPARE(points(), 2);
    source->setProperty("value", 4);

    // Stopped: no points, and the time stopped does not count.
    QTest::mouseClick(fixture.view(), Qt::LeftButton, {}, QuickControlFixture::centreOf(startStop));
    QVERIFY(!panel->property("running").toBool());
    tick(5000);
    QCOMPARE(points(), 2);
    QCOMPARE(panel->property("elapsedMsecs").toDouble(), 20.0);
    QTest::mouseClick(fixture.view(), Qt::LeftButton, {}, QuickControlFixture::centreOf(startStop));
    // The first step after restarting adds a point but no time, so elapsed time is still 20 ms;
    // the next adds 100 and gives 120. With the two earlier points that makes four.
    tick(6000);
    tick(6100);
    QCOMPARE(panel->property("elapsedMsecs").toDouble(), 120.0);
    QCOMPARE(points(), 4);

    // The time axis shows the last 8 seconds.
    tick(6100 + 20000);
    // 120 ms plus 20000 ms is 20.12 s. The axis is in seconds while elapsedMsecs is in
    // milliseconds.
    QCOMPARE(timeAxis->property("min").toDouble(), 20.12 - 8);
    QCOMPARE(timeAxis->property("max").toDouble(), 20.12);
    // Points older than 3 minutes go.
    tick(6100 + 20000 + 150000);
    // At 170.12 s the oldest point is still younger than 180 s, so all six remain.
    QCOMPARE(points(), 6);
    // At 180.17 s the four points of the first 0.12 s are older than 3 minutes.
    tick(6100 + 20000 + 150000 + 10050);
    // Anything before 180.17 - 180 = 0.17 s goes. Seven points less the four at 0, 0.01, 0.02 and
    // 0.12 s leave those at 20.12, 170.12 and 180.17 s.
    QCOMPARE(points(), 3);

    // Clearing resets the time as well as the points, so a new recording begins at zero.
    QTest::mouseClick(fixture.view(), Qt::LeftButton, {}, QuickControlFixture::centreOf(item(panel, "pidTuning_clear")));
    QCOMPARE(points(), 0);
    QCOMPARE(panel->property("elapsedMsecs").toDouble(), 0.0);
}

void PanelPagesTest::autotuneStartsAfterWarning_data()
{
    QTest::addColumn<bool>("flying");
    QTest::addColumn<bool>("landing");
    QTest::addColumn<bool>("inProgress");
    QTest::addColumn<bool>("enabled");

    // The start button needs all three conditions: flying, not landing and no tuning under way.
    // Each disabled row breaks just one of them.
    QTest::newRow("on the ground") << false << false << false << false;
    QTest::newRow("landing") << true << true << false << false;
    QTest::newRow("already tuning") << true << false << true << false;
    QTest::newRow("flying") << true << false << false << true;
}

void PanelPagesTest::autotuneStartsAfterWarning()
{
    QFETCH(bool, flying);
    QFETCH(bool, landing);
    QFETCH(bool, inProgress);
    QFETCH(bool, enabled);

    const auto flag = [](bool value) { return QByteArray(value ? "true" : "false"); };
    QuickControlFixture fixture;
    // The autotune object is a stub that counts requests, so the test can tell how often the
    // vehicle would have been asked.
    QQuickWindow *window = fixture.showWindow(
        "Window { width: 900; height: 700\n"
        "    property alias tune: tune\n"
        "    QtObject { id: tune; property bool autotuneInProgress: " + flag(inProgress) + "\n"
        "        property string autotuneStatus: \"Tuning roll\"; property real autotuneProgress: 0.25\n"
        "        property int requests: 0; function autotuneRequest() { requests++ } }\n"
        "    AutotuneUI { objectName: \"autotune\"; width: 400\n"
        "        _vehicle: QtObject { property bool flying: " + flag(flying) + "; property bool landing: " + flag(landing) +
        "; property var autotune: tune } }\n"
        "}");
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QQuickItem *root = window->contentItem();
    QQuickItem *start = item(root, "autotuneUI_start");
    QVERIFY(start);
    QCOMPARE(start->isEnabled(), enabled);
    QCOMPARE(item(root, "autotuneUI_status")->property("text").toString(), QStringLiteral("Tuning roll"));
    QCOMPARE(item(root, "autotuneUI_progress")->property("value").toDouble(), 0.25);
    // The remaining steps need an enabled button, so the rows with a disabled one end here.
    if (!enabled) {
        return;
    }
    QObject *tune = window->property("tune").value<QObject *>();
    // Cancelled: nothing asked of the vehicle; Ok: one request.
    for (const char *button : {"popupDialog_rejectButton", "popupDialog_acceptButton"}) {
        QVERIFY(QuickControlFixture::waitForFrame(window));
        QTest::mouseClick(window, Qt::LeftButton, {}, QuickControlFixture::centreOf(start));
        QPointer<QObject> warning;
        // The warning is looked up again on each try. In the second round the first dialog may
        // still exist for a moment, but it is no longer open, so the wait goes on until the new
        // one is.
        QTRY_VERIFY_WITH_TIMEOUT((warning = window->findChild<QObject *>(QStringLiteral("autotuneUI_warning")))
                                     && warning->property("opened").toBool(),
                                 10000);
        bool warned = false;
        // The text is searched for in all items of the dialog. An item without a text property
        // gives an empty string and simply does not match.
        for (QQuickItem *label : warning->findChildren<QQuickItem *>()) {
            warned = warned || label->property("text").toString().startsWith(QLatin1String("WARNING!"));
        }
        QVERIFY(warned);
        QQuickItem *choice = nullptr;
        // Searched for only within this warning, so that a button of the same name in a dialog
        // that is just closing is not clicked.
        for (QQuickItem *candidate : warning->findChildren<QQuickItem *>(QLatin1String(button))) {
            choice = candidate;
        }
        QVERIFY(choice);
        QVERIFY(QuickControlFixture::waitForFrame(window));
        QTest::mouseClick(window, Qt::LeftButton, {}, QuickControlFixture::centreOf(choice));
        // Either the dialog has been destroyed or it still exists but is closed; both count, and
        // the null check has to come first.
        QTRY_VERIFY_WITH_TIMEOUT(!warning || !warning->property("opened").toBool(), 10000);
    }
    QCOMPARE(tune->property("requests").toInt(), 1);
}

void PanelPagesTest::rotationCalShowsState_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("frame"); // empty: the palette's text colour
    QTest::addColumn<QString>("text");

    // Each state has its own frame colour and text. Only state 2 shows the text given by the user
    // of the control; idle shows none and takes the normal text colour.
    QTest::newRow("idle") << 0 << QString() << QString();
    QTest::newRow("incomplete") << 1 << "red" << "Incomplete";
    QTest::newRow("in progress") << 2 << "yellow" << "Keep it level";
    QTest::newRow("completed") << 3 << "green" << "Completed";
}

void PanelPagesTest::rotationCalShowsState()
{
    QFETCH(int, state);
    QFETCH(QString, frame);
    QFETCH(QString, text);
    QuickControlFixture fixture;
    // The palette is exposed on the root item so that the colour expected for idle can be read
    // from it, which keeps the test independent of the palette's actual colours.
    QQuickItem *tile = fixture.show("Item { width: 200; height: 200\n"
                                    "    property alias palette: palette\n"
                                    "    OBKPalette { id: palette }\n"
                                    "    VehicleRotationCal { objectName: \"tile\"; anchors.fill: parent; calState: " +
                                    QByteArray::number(state) + "; calInProgressText: \"Keep it level\" } }");
    QVERIFY(tile);
    QQuickItem *cal = item(tile, "tile");
    QVERIFY(cal);
    const QColor expected = frame.isEmpty() ? tile->property("palette").value<QObject *>()->property("text").value<QColor>()
                                            : QColor(frame);
    QCOMPARE(cal->property("color").value<QColor>(), expected);
    QCOMPARE(item(cal, "vehicleRotationCal_status")->property("text").toString(), text);
}

void PanelPagesTest::channelMonitorPlacesChannels()
{
    QuickControlFixture fixture;
    QQuickItem *monitor = fixture.show("RCChannelMonitor { width: 500 }");
    QVERIFY(monitor);
    QVERIFY(QTest::qWaitForWindowExposed(fixture.view()));
    QObject *controller = nullptr;
    // The controller has no visual form and no objectName to search for, so it is picked from the
    // QObject children by its class name.
    for (QObject *child : monitor->children()) {
        if (child->inherits("RCChannelMonitorController")) {
            controller = child;
        }
    }
    QVERIFY(controller);
    // 800 and 2200 are the ends of the bar; 0 and 65535 mean a channel without input.
    const QList<int> values{1500, 800, 2200, 1150, 0, 65535};
    // The fraction is (value - 800) / 1400: 1500 gives 0.5 and 1150 gives 0.25. The -1 is the
    // test's own mark for a channel that should show as not mapped.
    const QList<double> fractions{0.5, 0.0, 1.0, 0.25, -1, -1};
    // The values go straight into the controller by method name, so the monitor is tested without
    // a vehicle or RC messages.
    QVERIFY(QMetaObject::invokeMethod(controller, "channelValuesChanged", Q_ARG(QList<int>, values)));
    QVERIFY(QuickControlFixture::waitForFrame(fixture.view()));
    for (int channel = 0; channel < values.size(); ++channel) {
        // Row names count from 1 while the lists count from 0.
        QQuickItem *row = item(monitor, QByteArray("rcChannelMonitor_row_" + QByteArray::number(channel + 1)).constData());
        QVERIFY2(row, qPrintable(QString::number(channel)));
        QQuickItem *bar = item(row, "rcChannelMonitor_bar");
        QQuickItem *indicator = item(row, "rcChannelMonitor_indicator");
        QQuickItem *notMapped = item(row, "rcChannelMonitor_notMapped");
        QVERIFY(bar && indicator && notMapped);
        const bool mapped = fractions[channel] >= 0;
        // Indicator and "not mapped" label exclude each other; exactly one of them is visible in a
        // row.
        QCOMPARE(indicator->isVisible(), mapped);
        QCOMPARE(notMapped->isVisible(), !mapped);
        if (mapped) {
            // The centre of the indicator marks the value, not its left edge, so at fraction 0
            // half of it lies outside the bar.
            QCOMPARE(indicator->x() + indicator->width() / 2, fractions[channel] * bar->width());
            QCOMPARE(indicator->height(), bar->height() * 0.75);
        }
    }
    // Six values make six rows, so a seventh must not exist.
    QVERIFY(!item(monitor, "rcChannelMonitor_row_7"));
}

void PanelPagesTest::subFramePictures_data()
{
    QTest::addColumn<int>("frameType");
    QTest::addColumn<QString>("source"); // empty: no picture

    QTest::newRow("BlueROV1") << 0 << "qrc:///qmlimages/Frames/BlueROV1.png";
    QTest::newRow("vectored") << 1 << "qrc:///qmlimages/Frames/Vectored.png";
    QTest::newRow("vectored 6DOF") << 2 << "qrc:///qmlimages/Frames/Vectored6DOF.png";
    // Type 3 is valid but has no picture, which is why the simple frames with 3 and 4 in their
    // file names belong to types 4 and 5.
    QTest::newRow("no picture") << 3 << QString();
    QTest::newRow("simple 3") << 4 << "qrc:///qmlimages/Frames/SimpleROV-3.png";
    QTest::newRow("simple 4") << 5 << "qrc:///qmlimages/Frames/SimpleROV-4.png";
}

void PanelPagesTest::subFramePictures()
{
    QFETCH(int, frameType);
    QFETCH(QString, source);
    QuickControlFixture fixture;
    QQuickItem *display = fixture.show("APMSubMotorDisplay { width: 200; height: 200; frameType: " +
                                       QByteArray::number(frameType) + " }");
    QVERIFY(display);
    // The image has no name to search by, so it is recognised by its class among the direct
    // children.
    QQuickItem *image = nullptr;
    for (QQuickItem *child : display->childItems()) {
        if (child->inherits("QQuickImage")) {
            image = child;
        }
    }
    QVERIFY(image);
    // Compared as URLs; for the type without a picture the image must be left without a source.
    QCOMPARE(image->property("source").toUrl(), QUrl(source));
    if (!source.isEmpty()) {
        // The picture is in the program and is a picture: it loads with a size.
        QTRY_COMPARE_WITH_TIMEOUT(image->property("status").toInt(), 1 /* Image.Ready */, 10000);
        QVERIFY(!image->property("sourceSize").toSize().isEmpty());
    }
}

void PanelPagesTest::axisMonitorPlacesIndicator_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<double>("fraction");

    // The fraction is (value + 32768) / 65536, so -16384 gives 0.25. Reversing mirrors it about
    // the centre, which gives 0.75.
    QTest::newRow("lowest") << -32768 << false << 0.0;
    QTest::newRow("centre") << 0 << false << 0.5;
    QTest::newRow("quarter") << -16384 << false << 0.25;
    QTest::newRow("quarter reversed") << -16384 << true << 0.75;
}

void PanelPagesTest::axisMonitorPlacesIndicator()
{
    QFETCH(int, value);
    QFETCH(bool, reversed);
    QFETCH(double, fraction);
    QuickControlFixture fixture;
    // The root item offers a `deadbandToggle` that is checked, though itself invisible, and the
    // test expects the deadband to be shown with it.
    QQuickItem *monitor = fixture.show("Item { width: 400; height: 40\n"
                                       "    property alias deadbandToggle: toggle\n"
                                       "    OBKCheckBox { id: toggle; visible: false; checked: true }\n"
                                       "    AxisMonitor { objectName: \"monitor\"; width: 400; mapped: true; deadbandValue: 8192; axisValue: " +
                                       QByteArray::number(value) + "; reversed: " + QByteArray(reversed ? "true" : "false") +
                                       " } }");
    QVERIFY(monitor);
    QQuickItem *indicator = item(monitor, "axisMonitor_indicator");
    QQuickItem *deadband = item(monitor, "axisMonitor_deadband");
    QVERIFY(indicator && deadband);
    // The monitor is 400 wide, so the quarter row expects the indicator's centre at 100 and the
    // reversed one at 300.
    QCOMPARE(indicator->x() + indicator->width() / 2, fraction * 400);
    QVERIFY(deadband->isVisible());
    // The deadband reaches 8192 to either side of the centre, so it covers 16384 of the 65536
    // steps, a quarter of the width or 100 pixels. It does not depend on the axis value or on
    // reversing.
    QCOMPARE(deadband->width(), 400.0 * 2 * 8192 / 65536);
}

OBK_REGISTER_TEST(PanelPagesTest);
#include "PanelPagesTest.moc"
