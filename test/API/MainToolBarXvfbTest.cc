#include "Vehicle/MainWindowVehicleTest.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "FactSystem/Fact.h"
#include "MAVLink/SysStatusSensorInfo.h"
#include "QmlControls/OBKPalette.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/BatteryIndicatorSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/OBKAppMessages.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QScopeGuard>
#include <QtGui/QColor>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <functional>
#include <memory>

namespace {
// ArduCopter's custom modes.
constexpr int kStabilize = 0;
constexpr int kLoiter = 5;
constexpr int kRtl = 6;
} // namespace

// The main tool bar in the program's main window on a real X server, with the scripted vehicle
// over UDP: the view chooser, the connection state, the main status and its arming requests, the
// flight mode menu, the GPS, battery and message indicators and the selector of the active
// vehicle. Every page is reached by clicks.
class MainToolBarXvfbTest : public QObject, protected MainWindowVehicleTest
{
    Q_OBJECT

public:
    MainToolBarXvfbTest() : MainWindowVehicleTest(envFlag, "MainToolBarXvfbTest", "main-toolbar") {}

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void withoutVehicleTheChooserSwitchesViews();
    void flightModeMenuSetsTheMode();
    void refusedModeChangeToldWithReason();
    void gpsAndBatteries();
    void healthFailureAndArmRequest();
    void prearmReasonWhileNotReady();
    void criticalMessageAndMessageList();
    void expandedBatteryPageWritesParameter();
    void twoVehiclesSwitchTheActiveOne();

private:
    static constexpr const char *envFlag = "OBK_MAIN_TOOLBAR_ON_DISPLAY";
    // Starts the scripted ArduCopter (with `extra` in its configuration), waits until its vehicle
    // is the active one; null on failure.
    Vehicle *connectVehicle(const QJsonObject &extra = {});
    void send(const QString &name, const QJsonObject &fields, int sysid = 1);
    QString text(const QString &name) const;
    QObject *drawer() const { return _window->findChild<QObject *>(QStringLiteral("indicatorDrawer")); }
    bool drawerOpened() const { return drawer() && drawer()->property("opened").toBool(); }
    bool closeDrawer();
    // Opens the tool bar's flight mode menu by a click and waits until it is drawn.
    bool openFlightModeMenu();
    // The shown entry of an open menu that reads `text`, or null.
    QQuickItem *menuEntry(const QString &text) const;
    OBKAppMessages::Presenter _previousPresenter;
};

void MainToolBarXvfbTest::initTestCase()
{
    prepareProcess();
}

void MainToolBarXvfbTest::init()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    setUpCase();
    // The application object's part: a critical vehicle message goes to the window's popup.
    _previousPresenter = OBKAppMessages::setPresenter([this](OBKAppMessages::Kind kind, const QString &message, const QString &) {
        if (kind == OBKAppMessages::Kind::CriticalVehicle && _window) {
            QMetaObject::invokeMethod(_window.get(), "showCriticalVehicleMessage", Q_ARG(QVariant, QVariant(message)));
        }
    });
}

void MainToolBarXvfbTest::cleanup()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    OBKAppMessages::setPresenter(_previousPresenter);
    tearDownCase();
}

Vehicle *MainToolBarXvfbTest::connectVehicle(const QJsonObject &extra)
{
    QJsonObject config{{"autopilot", 3}, {"type", 2}, {"baseMode", 1}, {"customMode", kStabilize}, {"followModes", true}, {"heartbeatMs", 250}};
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        config.insert(it.key(), it.value());
    }
    return startVehicle(config);
}

void MainToolBarXvfbTest::send(const QString &name, const QJsonObject &fields, int sysid)
{
    _peer->command({{"do", "send"}, {"name", name}, {"sysid", sysid}, {"fields", fields}});
}

QString MainToolBarXvfbTest::text(const QString &name) const
{
    QQuickItem *item = find(name);
    return item ? item->property("text").toString() : QString();
}

bool MainToolBarXvfbTest::openFlightModeMenu()
{
    if (!clickShown(QStringLiteral("flightModeIndicator"))) {
        return false;
    }
    QObject *menu = _window->findChild<QObject *>(QStringLiteral("flightModeMenu"));
    return menu && QTest::qWaitFor([menu] { return menu->property("opened").toBool(); }, kWaitMs)
           && OBKTest::waitForFrameSwap(_window.get(), kWaitMs);
}

QQuickItem *MainToolBarXvfbTest::menuEntry(const QString &text) const
{
    for (QQuickItem *entry : _window->findChildren<QQuickItem *>()) {
        if (entry->inherits("QQuickMenuItem") && entry->isVisible() && entry->property("text").toString() == text) {
            return entry;
        }
    }
    return nullptr;
}

bool MainToolBarXvfbTest::closeDrawer()
{
    // A press outside closes it, as an operator does.
    QTest::mouseClick(_window.get(), Qt::LeftButton, {}, QPoint(_window->width() - 5, _window->height() - 5));
    return QTest::qWaitFor([this] { return !drawer()->property("visible").toBool(); }, kWaitMs);
}

void MainToolBarXvfbTest::withoutVehicleTheChooserSwitchesViews()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openWindow());
    QQuickItem *toolBar = shown(QStringLiteral("mainToolBar"));
    QVERIFY(toolBar);
    QCOMPARE(text(QStringLiteral("connectionStatusLabel")), QStringLiteral("Disconnected"));
    QVERIFY(find(QStringLiteral("connectionStatusLabel"))->isVisible());
    // Nothing that needs a vehicle.
    for (const char *name : {"mainStatusIndicator", "flightModeIndicator", "messageIndicator", "gpsIndicator",
                             "batteryIndicator", "multiVehicleSelector"}) {
        QQuickItem *item = find(QLatin1String(name));
        QVERIFY2(!item || !item->isVisible(), name);
    }
    // The views start below the tool bar: the window's content item, not its root.
    auto *content = _window->property("contentItem").value<QQuickItem *>();
    QVERIFY(content && content != _window->contentItem());
    QCOMPARE(content->y(), toolBar->height());
    screenshot(QStringLiteral("no-vehicle"));

    QQuickItem *fly = find(QStringLiteral("mainView_fly"));
    QQuickItem *plan = find(QStringLiteral("mainView_plan"));
    QVERIFY(fly && plan);
    QVERIFY(clickShown(QStringLiteral("viewSelectButton")));
    QVERIFY(shown(QStringLiteral("selectView_joystick")));
    screenshot(QStringLiteral("view-chooser"));
    QVERIFY(clickShown(QStringLiteral("selectView_plan")));
    QTRY_VERIFY(plan->isVisible() && !fly->isVisible());
    QTRY_VERIFY(!drawerOpened());

    QVERIFY(clickShown(QStringLiteral("viewSelectButton")));
    QVERIFY(clickShown(QStringLiteral("selectView_fly")));
    QTRY_VERIFY(fly->isVisible() && !plan->isVisible());

    // Settings fill the window: its own bar replaces the main one, which gives its room back.
    QVERIFY(clickShown(QStringLiteral("viewSelectButton")));
    QVERIFY(clickShown(QStringLiteral("selectView_settings")));
    QQuickItem *toolDrawer = find(QStringLiteral("toolDrawer"));
    QTRY_VERIFY(toolDrawer->isVisible());
    QTRY_VERIFY(!toolBar->isVisible());
    QTRY_COMPARE(content->y(), 0.0);
    QCOMPARE(toolDrawer->height(), qreal(_window->height()));
    QVERIFY(shown(QStringLiteral("toolDrawerLogoButton")));
    screenshot(QStringLiteral("settings"));

    // Back to the Fly view from the drawer's own bar.
    QVERIFY(clickShown(QStringLiteral("toolDrawerLogoButton")));
    QVERIFY(clickShown(QStringLiteral("selectView_fly")));
    QTRY_VERIFY(!toolDrawer->isVisible() && fly->isVisible());
    QTRY_VERIFY(toolBar->isVisible());
    QTRY_COMPARE(content->y(), toolBar->height());
}

void MainToolBarXvfbTest::flightModeMenuSetsTheMode()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openWindow());
    QVERIFY(connectVehicle());
    QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("flightModeIndicator")), QStringLiteral("Stabilize"), kWaitMs);
    QVERIFY(!find(QStringLiteral("connectionStatusLabel"))->isVisible());

    QVERIFY(openFlightModeMenu());
    screenshot(QStringLiteral("flight-mode-menu"));
    // The menu's entries are its items; the one named Loiter is clicked.
    QQuickItem *loiter = menuEntry(QStringLiteral("Loiter"));
    QVERIFY(loiter);
    XvfbRun::click(loiter);

    QJsonObject setMode;
    QVERIFY2(QTest::qWaitFor([&] {
                 for (const QJsonObject &frame : _peer->events(QStringLiteral("message"), {{"name", "COMMAND_LONG"}})) {
                     if (frame.value(QStringLiteral("fields")).toObject().value(QStringLiteral("command")).toInt() == 176) {
                         setMode = frame.value(QStringLiteral("fields")).toObject();
                     }
                 }
                 return !setMode.isEmpty();
             }, kWaitMs),
             "no MAV_CMD_DO_SET_MODE at the peer");
    QCOMPARE(setMode.value(QStringLiteral("param2")).toDouble(), double(kLoiter));
    // The peer follows the command; its next heartbeat carries the mode.
    QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("flightModeIndicator")), QStringLiteral("Loiter"), kWaitMs);
}

// The vehicle refuses the mode chosen in the menu: the operator reads its reason in one message,
// not the command queue's bare "Set mode command failed".
void MainToolBarXvfbTest::refusedModeChangeToldWithReason()
{
    if (!onDisplay()) {
        return;
    }
    const QString reason = QStringLiteral("Mode change to Loiter failed: requires position");
    const QJsonObject refuse{{"result", int(MAV_RESULT_FAILED)},
                             {"reply", QJsonArray{QJsonObject{{"name", "STATUSTEXT"},
                                                              {"fields", QJsonObject{{"severity", int(MAV_SEVERITY_WARNING)},
                                                                                     {"text", reason}}}}}}};
    const OBKAppMessages::Presenter previous = OBKAppMessages::setPresenter(
        [this](OBKAppMessages::Kind, const QString &message, const QString &title) {
            if (_window) {
                QMetaObject::invokeMethod(_window.get(), "_showMessageDialog", Q_ARG(QVariant, title), Q_ARG(QVariant, message));
            }
        });
    const auto restore = qScopeGuard([&previous] { (void) OBKAppMessages::setPresenter(previous); });
    QVERIFY(openWindow());
    QVERIFY(connectVehicle({{"followModes", false}, {"acks", QJsonObject{{QString::number(MAV_CMD_DO_SET_MODE), refuse}}}}));
    QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("flightModeIndicator")), QStringLiteral("Stabilize"), kWaitMs);

    QVERIFY(openFlightModeMenu());
    QQuickItem *loiter = menuEntry(QStringLiteral("Loiter"));
    QVERIFY(loiter);
    XvfbRun::click(loiter);

    QTRY_VERIFY_WITH_TIMEOUT(!shownMessages().isEmpty(), kWaitMs);
    QCOMPARE(shownMessages(), QStringList{QStringLiteral("Vehicle refused mode change to Loiter: ") + reason});
    QCOMPARE(text(QStringLiteral("flightModeIndicator")), QStringLiteral("Stabilize"));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("mode-change-refused"));
}

void MainToolBarXvfbTest::gpsAndBatteries()
{
    if (!onDisplay()) {
        return;
    }
    BatteryIndicatorSettings *settings = SettingsManager::instance()->batteryIndicatorSettings();
    settings->threshold2()->setRawValue(25);
    QVERIFY(openWindow());
    Vehicle *vehicle = connectVehicle();
    QVERIFY(vehicle);

    // An RTK fix: the longest of the lock texts.
    send(QStringLiteral("GPS_RAW_INT"), {{"fix_type", 6}, {"satellites_visible", 12}, {"eph", 140}, {"epv", 210},
                                         {"lat", 473977420}, {"lon", 85455940}, {"cog", 9000}});
    QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("gpsIndicator_value")), QStringLiteral("12"), kWaitMs);
    QVERIFY(clickShown(QStringLiteral("gpsIndicator")));
    QVERIFY(shown(QStringLiteral("gpsPage")));
    QCOMPARE(find(QStringLiteral("gpsLock"))->property("valueText").toString(), QStringLiteral("3D RTK GPS Lock (fixed)"));
    QVERIFY2(find(QStringLiteral("gpsHdop"))->property("valueText").toString().startsWith(QLatin1String("1.4")),
             qPrintable(find(QStringLiteral("gpsHdop"))->property("valueText").toString()));
    // A course is read with its unit (cog 9000 is 90 degrees).
    QCOMPARE(find(QStringLiteral("gpsCourseOverGround"))->property("valueText").toString(), QStringLiteral("90.0 deg"));
    screenshot(QStringLiteral("gps-page"));
    QVERIFY(closeDrawer());

    // 23 % is below the second threshold: the warning colour.
    const OBKPalette palette;
    send(QStringLiteral("BATTERY_STATUS"), {{"id", 0}, {"battery_remaining", 23}});
    QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("batteryValue_0")), QStringLiteral("23%"), kWaitMs);
    QCOMPARE(find(QStringLiteral("batteryValue_0"))->property("color").value<QColor>(), palette.colorYellow());

    // A second battery: consolidated, the weaker one stands for both; otherwise each has an entry.
    send(QStringLiteral("BATTERY_STATUS"), {{"id", 1}, {"battery_remaining", 90}});
    QTRY_COMPARE_WITH_TIMEOUT(vehicle->batteries()->count(), 2, kWaitMs);
    QVERIFY(!find(QStringLiteral("batteryValue_1")));
    QCOMPARE(text(QStringLiteral("batteryValue_0")), QStringLiteral("23%"));
    settings->consolidateMultipleBatteries()->setRawValue(false);
    QTRY_COMPARE(text(QStringLiteral("batteryValue_1")), QStringLiteral("90%"));
    QCOMPARE(find(QStringLiteral("batteryValue_1"))->property("color").value<QColor>(), palette.colorGreen());
    QCOMPARE(text(QStringLiteral("batteryValue_0")), QStringLiteral("23%"));
    screenshot(QStringLiteral("two-batteries"));
}

void MainToolBarXvfbTest::healthFailureAndArmRequest()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openWindow());
    Vehicle *vehicle = connectVehicle();
    QVERIFY(vehicle);

    // Gyro, accelerometer and compass present and enabled; the compass unhealthy.
    send(QStringLiteral("SYS_STATUS"), {{"onboard_control_sensors_present", 7}, {"onboard_control_sensors_enabled", 7},
                                        {"onboard_control_sensors_health", 3}});
    QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("mainStatusIndicator_value")), QStringLiteral("Not Ready"), kWaitMs);
    const QString failing = vehicle->sysStatusSensorInfo()->sensorNames().value(0);
    QCOMPARE(vehicle->sysStatusSensorInfo()->sensorStatus().value(0), QStringLiteral("Error"));

    QVERIFY(clickShown(QStringLiteral("mainStatusIndicator")));
    QQuickItem *sensors = shown(QStringLiteral("mainStatusSensors"));
    QVERIFY(sensors);
    QCOMPARE(text(QStringLiteral("mainStatusArmedLabel")), QStringLiteral("Disarmed"));
    QCOMPARE(text(QStringLiteral("mainStatusReadyLabel")), QStringLiteral("Not Ready"));
    // Rows made by a repeater are visual children only: walk the item tree.
    bool listed = false;
    QList<QQuickItem *> items{sensors};
    while (!items.isEmpty()) {
        QQuickItem *row = items.takeFirst();
        items += row->childItems();
        listed = listed || (row->isVisible() && row->property("labelText").toString() == failing
                            && row->property("valueText").toString() == QLatin1String("Error"));
    }
    QVERIFY2(listed, qPrintable(failing));
    screenshot(QStringLiteral("main-status-not-ready"));

    // Arming only asks the window; the Fly view confirms it.
    QSignalSpy arm(_window.get(), SIGNAL(armVehicleRequest()));
    QSignalSpy forceArm(_window.get(), SIGNAL(forceArmVehicleRequest()));
    QVERIFY(shown(QStringLiteral("mainStatusForceArmButton")));
    QVERIFY(clickShown(QStringLiteral("mainStatusArmButton")));
    QCOMPARE(arm.count(), 1);
    QCOMPARE(forceArm.count(), 0);
    QTRY_VERIFY(!drawerOpened());

    // Healthy again: ready, and no force arm offered.
    send(QStringLiteral("SYS_STATUS"), {{"onboard_control_sensors_present", 7}, {"onboard_control_sensors_enabled", 7},
                                        {"onboard_control_sensors_health", 7}});
    QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("mainStatusIndicator_value")), QStringLiteral("Ready To Fly"), kWaitMs);
    QVERIFY(clickShown(QStringLiteral("mainStatusIndicator")));
    QVERIFY(shown(QStringLiteral("mainStatusArmButton")));
    QVERIFY(!find(QStringLiteral("mainStatusForceArmButton"))->isVisible());
    QVERIFY(closeDrawer());

    // The Fly view asked for the slide when Arm was clicked, and nothing reaches the vehicle before it.
    const auto armsAtPeer = [this] {
        int count = 0;
        for (const QJsonObject &frame : _peer->events(QStringLiteral("message"), {{"name", "COMMAND_LONG"}})) {
            const QJsonObject fields = frame.value(QStringLiteral("fields")).toObject();
            count += fields.value(QStringLiteral("command")).toInt() == 400 && fields.value(QStringLiteral("param1")).toDouble() == 1.0;
        }
        return count;
    };
    QQuickItem *confirm = shown(QStringLiteral("guidedBarConfirm"));
    QVERIFY(confirm);
    QCOMPARE(text(QStringLiteral("guidedBarTitle")), QStringLiteral("Arm"));
    QCOMPARE(armsAtPeer(), 0);
    screenshot(QStringLiteral("arm-confirmation"));
    XvfbRun::slideToEnd(confirm);
    QTRY_COMPARE_WITH_TIMEOUT(armsAtPeer(), 1, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("guidedBarConfirm"))->isVisible(), kWaitMs);
}

// An ArduPilot vehicle tells why it refuses to arm only every 30 s of its own time; its text is
// cleared sooner. The main status keeps the reason for as long as the vehicle is not ready.
void MainToolBarXvfbTest::prearmReasonWhileNotReady()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openWindow());
    Vehicle *vehicle = connectVehicle();
    QVERIFY(vehicle);
    constexpr int kPrearm = 0x10000000;
    const QString reason = QStringLiteral("PreArm: DO_LAND_START set and RTL_AUTOLAND disable");
    send(QStringLiteral("SYS_STATUS"), {{"onboard_control_sensors_present", kPrearm | 7},
                                        {"onboard_control_sensors_enabled", kPrearm | 7},
                                        {"onboard_control_sensors_health", 7}});
    send(QStringLiteral("STATUSTEXT"), {{"severity", 2}, {"text", reason}});
    QTRY_COMPARE_WITH_TIMEOUT(vehicle->prearmError(), reason, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("mainStatusIndicator_value")), QStringLiteral("Not Ready"), kWaitMs);
    // The vehicle's own text goes after its time; the reason stays in the drop-down.
    QVERIFY(advanceUntil([&] { return vehicle->prearmError().isEmpty(); }));
    QVERIFY(clickShown(QStringLiteral("mainStatusIndicator")));
    QQuickItem *said = shown(QStringLiteral("mainStatusPrearmError"));
    QVERIFY(said);
    QCOMPARE(said->property("text").toString(), reason);
    screenshot(QStringLiteral("main-status-prearm-reason"));
    QVERIFY(closeDrawer());

    // Ready: no reason left over.
    send(QStringLiteral("SYS_STATUS"), {{"onboard_control_sensors_present", kPrearm | 7},
                                        {"onboard_control_sensors_enabled", kPrearm | 7},
                                        {"onboard_control_sensors_health", kPrearm | 7}});
    QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("mainStatusIndicator_value")), QStringLiteral("Ready To Fly"), kWaitMs);
    QVERIFY(clickShown(QStringLiteral("mainStatusIndicator")));
    QVERIFY(shown(QStringLiteral("mainStatusArmButton")));
    QVERIFY(!find(QStringLiteral("mainStatusPrearmError"))->isVisible());
    QVERIFY(closeDrawer());
}

void MainToolBarXvfbTest::criticalMessageAndMessageList()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openWindow());
    Vehicle *vehicle = connectVehicle();
    QVERIFY(vehicle);
    QObject *popup = _window->findChild<QObject *>(QStringLiteral("criticalVehicleMessagePopup"));
    QVERIFY(popup);

    send(QStringLiteral("STATUSTEXT"), {{"severity", 2}, {"text", "Motor 3 failure"}});
    QTRY_VERIFY_WITH_TIMEOUT(popup->property("opened").toBool(), kWaitMs);
    QVERIFY(text(QStringLiteral("criticalVehicleMessageText")).contains(QLatin1String("Motor 3 failure")));
    QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("messageIndicator_value")), QStringLiteral("1"), kWaitMs);
    const OBKPalette palette;
    QCOMPARE(find(QStringLiteral("messageIndicator_value"))->property("color").value<QColor>(), palette.colorRed());
    screenshot(QStringLiteral("critical-message"));

    // A second one while the first shows: marked, and a click on the popup opens the main status.
    send(QStringLiteral("STATUSTEXT"), {{"severity", 2}, {"text", "Motor 4 failure"}});
    QTRY_VERIFY_WITH_TIMEOUT(popup->property("additionalMessagesReceived").toBool(), kWaitMs);
    QTRY_COMPARE(text(QStringLiteral("messageIndicator_value")), QStringLiteral("2"));
    QVERIFY(clickShown(QStringLiteral("criticalVehicleMessageArea")));
    QTRY_VERIFY(!popup->property("opened").toBool());
    QVERIFY(shown(QStringLiteral("mainStatusArmedLabel")));
    QVERIFY(drawerOpened());
    QVERIFY(closeDrawer());

    // The list holds both; opening it marks them read.
    QVERIFY(clickShown(QStringLiteral("messageIndicator")));
    QVERIFY(shown(QStringLiteral("messageList")));
    // Newest first.
    QVERIFY(shown(QStringLiteral("messageListEntry_1")));
    QVERIFY(text(QStringLiteral("messageListEntry_0")).contains(QLatin1String("Motor 4 failure")));
    QVERIFY(text(QStringLiteral("messageListEntry_1")).contains(QLatin1String("Motor 3 failure")));
    QTRY_COMPARE(vehicle->messageCount(), 0u);
    QTRY_VERIFY(!find(QStringLiteral("messageIndicator_value"))->isVisible());
    screenshot(QStringLiteral("message-list"));
}

void MainToolBarXvfbTest::expandedBatteryPageWritesParameter()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openWindow());
    const QJsonObject params{
        {"params", QJsonObject{{"file", OBKTest::autopilotDataPath(QStringLiteral("ardupilot/offline-editing/Copter.OfflineEditing.params"))},
                               // As ArduPilot does: every value a float holding the value.
                               {"floatValues", true},
                               // The offline set has no failsafe parameters; a battery monitor makes the page show them.
                               {"list", QJsonArray{QJsonObject{{"name", "BATT_MONITOR"}, {"value", 4}, {"type", 2}},
                                                   QJsonObject{{"name", "BATT_FS_LOW_ACT"}, {"value", 0}, {"type", 2}},
                                                   QJsonObject{{"name", "BATT_LOW_VOLT"}, {"value", 10.5}, {"type", 9}},
                                                   QJsonObject{{"name", "BATT_LOW_MAH"}, {"value", 0}, {"type", 9}},
                                                   QJsonObject{{"name", "BATT_FS_CRT_ACT"}, {"value", 0}, {"type", 2}},
                                                   QJsonObject{{"name", "BATT_CRT_VOLT"}, {"value", 0}, {"type", 9}},
                                                   QJsonObject{{"name", "BATT_CRT_MAH"}, {"value", 0}, {"type", 9}}}}}}};
    Vehicle *vehicle = connectVehicle(params);
    QVERIFY(vehicle);
    // The connect sequence runs on the fixture's clock.
    QVERIFY(advanceUntil([] { return MultiVehicleManager::instance()->parameterReadyVehicleAvailable(); }, 120000));
    send(QStringLiteral("BATTERY_STATUS"), {{"id", 0}, {"battery_remaining", 60}});

    QVERIFY(clickShown(QStringLiteral("batteryIndicator")));
    QVERIFY(shown(QStringLiteral("batteryPage")));
    QVERIFY(clickShown(QStringLiteral("indicatorExpandButton")));
    QQuickItem *slider = shown(QStringLiteral("BATT_LOW_VOLT"));
    QVERIFY(slider);
    screenshot(QStringLiteral("battery-expanded"));
    // The trigger's scale is dragged under its marker from near its left end (the value field in
    // the middle takes clicks), as an operator does; closing the page writes it.
    QPoint at = slider->mapToScene(QPointF(slider->width() / 8, slider->height() / 2)).toPoint();
    QTest::mousePress(_window.get(), Qt::LeftButton, {}, at);
    for (int step = 0; step < 30; ++step) {
        at.rx() += 2;
        QTest::mouseMove(_window.get(), at);
    }
    QTest::mouseRelease(_window.get(), Qt::LeftButton, {}, at);
    const double chosen = slider->property("value").toDouble();
    QVERIFY2(chosen != 10.5, qPrintable(QString::number(chosen)));
    QVERIFY(closeDrawer());

    const QJsonObject set = _peer->waitForEvent(QStringLiteral("paramSet"), {{"name", "BATT_LOW_VOLT"}}, kWaitMs);
    QVERIFY2(!set.isEmpty(), "no PARAM_SET of BATT_LOW_VOLT at the peer");
    // The vehicle keeps a float: compared as one.
    QTRY_COMPARE_WITH_TIMEOUT(vehicle->parameterManager()->getParameter(-1, QStringLiteral("BATT_LOW_VOLT"))->rawValue().toFloat(),
                              float(chosen), kWaitMs);
}

void MainToolBarXvfbTest::twoVehiclesSwitchTheActiveOne()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openWindow());
    Vehicle *first = connectVehicle();
    QVERIFY(first);
    QVERIFY(!find(QStringLiteral("multiVehicleSelector"))->isVisible());

    // A second system on the same link, in RTL.
    _peer->command({{"do", "send"}, {"name", "HEARTBEAT"}, {"sysid", 2},
                    {"fields", QJsonObject{{"type", 2}, {"autopilot", 3}, {"base_mode", 1}, {"custom_mode", kRtl},
                                           {"mavlink_version", 3}}}});
    Vehicle *second = _fixture->waitForVehicle(2);
    QVERIFY(second);
    QVERIFY(shown(QStringLiteral("multiVehicleSelector")));
    QCOMPARE(text(QStringLiteral("multiVehicleSelector_value")), QStringLiteral("Vehicle 1"));
    QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("flightModeIndicator")), QStringLiteral("Stabilize"), kWaitMs);
    screenshot(QStringLiteral("two-vehicles"));

    QVERIFY(clickShown(QStringLiteral("multiVehicleSelector")));
    QObject *menu = _window->findChild<QObject *>(QStringLiteral("multiVehicleMenu"));
    QVERIFY(menu);
    QTRY_VERIFY_WITH_TIMEOUT(menu->property("opened").toBool(), kWaitMs);
    QVERIFY(clickShown(QStringLiteral("selectVehicle_2")));
    QVERIFY(advanceUntil([second] { return MultiVehicleManager::instance()->activeVehicle() == second; }));
    QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("multiVehicleSelector_value")), QStringLiteral("Vehicle 2"), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("flightModeIndicator")), QStringLiteral("RTL"), kWaitMs);
    screenshot(QStringLiteral("second-vehicle-active"));
}

OBK_REGISTER_TEST(MainToolBarXvfbTest);
#include "MainToolBarXvfbTest.moc"
