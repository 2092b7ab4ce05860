#include "common/OBKTestMain.h"
#include "QuickControlFixture.h"

#include <QtCore/QPointer>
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
    void axisMonitorPlacesIndicator_data();
    void axisMonitorPlacesIndicator();

private:
    static QQuickItem *item(QQuickItem *root, const char *objectName)
    {
        return QuickControlFixture::findItem(root, QLatin1String(objectName));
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
    QTest::newRow("flying") << true << true << false << true << false << "Disabled while the vehicle is flying";
    QTest::newRow("flying, allowed") << true << true << false << true << true << "";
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

    const auto flag = [](bool value) { return QByteArray(value ? "true" : "false"); };
    QuickControlFixture fixture;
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
    QCOMPARE(veil->isVisible(), !disabledText.isEmpty());
    QCOMPARE(content->isEnabled(), disabledText.isEmpty());
    if (!disabledText.isEmpty()) {
        QCOMPARE(label->property("text").toString(), disabledText);
    }
    QCOMPARE(item(page, "setupPage_description")->property("text").toString(), QStringLiteral("Radio set-up"));
    QVERIFY(content->property("completed").toBool());
}

void PanelPagesTest::altFrameDialogChoosesFrame()
{
    QuickControlFixture fixture;
    QQuickWindow *window = fixture.showWindow(
        "Window { width: 900; height: 700\n"
        "    property int chosen: -1\n"
        "    AltFrameDialog { objectName: \"dialog\"; currentAltFrame: 4; rgRemoveModes: [0]\n"
        "        updateAltFrameFn: (frame) => { chosen = frame }\n"
        "        Component.onCompleted: open() }\n"
        "}");
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QPointer<QObject> dialog = window->findChild<QObject *>(QStringLiteral("dialog"));
    QVERIFY(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->property("opened").toBool(), 10000);
    QQuickItem *root = window->contentItem();
    QVERIFY(!item(root, "altFrameDialog_frame0"));
    QQuickItem *terrain = item(root, "altFrameDialog_frame4");
    QQuickItem *absolute = item(root, "altFrameDialog_frame2");
    QVERIFY(terrain && absolute && item(root, "altFrameDialog_frame1") && item(root, "altFrameDialog_frame3"));
    QVERIFY(terrain->property("checked").toBool());
    QVERIFY(!absolute->property("checked").toBool());
    QVERIFY(QuickControlFixture::findText(root, QStringLiteral("Absolute (AMSL)")));

    QVERIFY(QuickControlFixture::waitForFrame(window));
    QTest::mouseClick(window, Qt::LeftButton, {}, QuickControlFixture::centreOf(absolute));
    QCOMPARE(window->property("chosen").toInt(), 2);
    // A dialog goes once closed.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, 10000);
}

void PanelPagesTest::missionCommandDialogSetsCommand()
{
    QuickControlFixture fixture;
    QQuickWindow *window = fixture.showWindow(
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
        "}");
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QPointer<QObject> dialog = window->findChild<QObject *>(QStringLiteral("dialog"));
    QVERIFY(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->property("opened").toBool(), 10000);
    QQuickItem *root = window->contentItem();
    QCOMPARE(item(root, "missionCommandDialog_category")->property("currentText").toString(), QStringLiteral("Camera"));
    QVERIFY(!item(root, "missionCommandDialog_command_16"));
    QQuickItem *video = item(root, "missionCommandDialog_command_2500");
    QVERIFY(video && item(root, "missionCommandDialog_command_2000"));

    QVERIFY(QuickControlFixture::waitForFrame(window));
    QTest::mouseClick(window, Qt::LeftButton, {}, QuickControlFixture::centreOf(video));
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
    QQuickItem *panel = fixture.show("PIDTuning { width: 600; height: 400\n"
                                     "    function rangeOf(values) { let range = null\n"
                                     "        for (const value of values) { range = widenRange(range, value) }\n"
                                     "        return range } }");
    QVERIFY(panel);
    QVariant range;
    QVERIFY(QMetaObject::invokeMethod(panel, "rangeOf", Q_RETURN_ARG(QVariant, range), Q_ARG(QVariant, values)));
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
    QCOMPARE(chart->property("title").toString(), QStringLiteral("Roll rate Rate"));
    QVERIFY(item(panel, "pidTuning_axis_1"));

    QVERIFY(QMetaObject::invokeMethod(panel, "selectAxis", Q_ARG(QVariant, 1)));
    QCOMPARE(chart->property("count").toInt(), 1);
    // Without a plot title the axis is named by its name.
    QCOMPARE(chart->property("title").toString(), QStringLiteral("Yaw Rate"));
    const QVariantList series = panel->property("_series").toList();
    QCOMPARE(series.size(), 1);
    QCOMPARE(series.first().value<QObject *>()->property("color").value<QColor>(), QColor("#21be2b"));
}

void PanelPagesTest::axisMonitorPlacesIndicator_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<double>("fraction");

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
    QCOMPARE(indicator->x() + indicator->width() / 2, fraction * 400);
    QVERIFY(deadband->isVisible());
    QCOMPARE(deadband->width(), 400.0 * 2 * 8192 / 65536);
}

OBK_REGISTER_TEST(PanelPagesTest);
#include "PanelPagesTest.moc"
