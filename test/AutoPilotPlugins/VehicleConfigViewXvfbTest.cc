#include "FrameParamsServer.h"
#include "SetupViewXvfb.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "AutoPilotPlugins/AutoPilotPlugin.h"
#include "Comms/LinkInterface.h"
#include "FactSystem/Fact.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QJsonArray>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtGui/QImage>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlError>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <algorithm>
#include <functional>
#include <memory>

// The vehicle setup view in the program's main window on Xvfb, reached by clicks from the view
// chooser, with a scripted ArduPilot copter serving the offline Copter parameters.
class VehicleConfigViewXvfbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pagesFromTheMainWindow();
    void knownPageAndSpecialEntries();
    void sensorsAndSafetyPages();
    void tuningAndGimbalPages();
    void tuningChartTitleThroughAResize();
    void frameClassBoxes();
    void subFrameLoadsDefaults();
    void quadPlaneEscAndAirspeed();
    void motorTestOfPlanes_data();
    void motorTestOfPlanes();
    void subLightsAndFlightSafety();
    void scriptsAndWifiBridge();

private:
    static constexpr const char *envFlag = "OBK_VEHICLE_CONFIG_ON_DISPLAY";
    static constexpr int kWaitMs = SetupViewXvfb::kWaitMs;
    bool onDisplay() { return _view.onDisplay(); }
    // Connects the copter, opens the main window and the setup view by clicks.
    bool openView();
    QQuickItem *find(const QString &name) const { return _view.find(name); }
    QQuickItem *shown(const QString &name) { return _view.shown(name); }
    bool clickShown(const QString &name) { return _view.clickShown(name); }
    QString loaded() const;
    // Scrolls the page list so that entry is in view, then clicks it.
    bool clickPageEntry(const QString &name);
    // A shown item, dialogs included, whose "text" is `text`; below `within` when given.
    QQuickItem *shownText(const QString &text, QQuickItem *within = nullptr);
    void screenshot(const QString &name) { _view.screenshot(name); }

    SetupViewXvfb _view{envFlag, "VehicleConfigViewXvfbTest", "vehicle-config"};
    ParameterPeer *_peer = nullptr;
    QQuickWindow *_window = nullptr;
    const QStringList &_warnings = _view.warnings();
};

void VehicleConfigViewXvfbTest::initTestCase()
{
    _view.prepareProcess();
}

void VehicleConfigViewXvfbTest::init()
{
    (void) _view.setUpWindowCase();
}

void VehicleConfigViewXvfbTest::cleanup()
{
    _view.reset();
    _peer = nullptr;
    _window = nullptr;
}

QQuickItem *VehicleConfigViewXvfbTest::shownText(const QString &text, QQuickItem *within)
{
    const std::function<QQuickItem *(QQuickItem *)> search = [&](QQuickItem *item) -> QQuickItem * {
        if (!item || !item->isVisible()) {
            return nullptr;
        }
        if (item->property("text").toString() == text && item->width() > 0) {
            return item;
        }
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = search(child)) {
                return found;
            }
        }
        return nullptr;
    };
    QQuickItem *root = within ? within : _window->contentItem();
    QQuickItem *item = nullptr;
    if (!QTest::qWaitFor([&] { return (item = search(root)) != nullptr; }, kWaitMs)) {
        qWarning() << "no item shows" << text;
        return nullptr;
    }
    return OBKTest::waitForFrameSwap(_window, kWaitMs) ? item : nullptr;
}

QString VehicleConfigViewXvfbTest::loaded() const
{
    QQuickItem *loader = find(QStringLiteral("vehicleConfig_panelLoader"));
    return loader ? loader->property("source").toString() : QString();
}

bool VehicleConfigViewXvfbTest::clickPageEntry(const QString &name)
{
    QQuickItem *entry = shown(name);
    QQuickItem *list = find(QStringLiteral("vehicleConfig_sidebarFlickable"));
    if (!entry || !list) {
        return false;
    }
    auto *content = list->property("contentItem").value<QQuickItem *>();
    const qreal top = entry->mapToItem(content, QPointF()).y();
    const qreal bottom = qMax(0.0, list->property("contentHeight").toReal() - list->height());
    list->setProperty("contentY", qBound(0.0, top - list->height() / 2, bottom));
    return clickShown(name);
}

bool VehicleConfigViewXvfbTest::openView()
{
    // The offline set leaves out what a battery monitor of its own would bring.
    const QJsonArray battery = ParameterPeer::asList({{"BATT_CAPACITY", 6, 3300},
                                                      {"BATT_VOLT_MULT", 9, 10.1},
                                                      {"BATT_AMP_PERVLT", 9, 17.0},
                                                      {"BATT_AMP_OFFSET", 9, 0.0}});
    const bool open = _view.open({{"file", QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/ardupilot/offline-editing/Copter.OfflineEditing.params")},
                                  {"list", battery}},
                                 MAV_AUTOPILOT_ARDUPILOTMEGA, [](ParameterPeer &peer) {
                                     peer.peer().command({{"do", "acks"}, {"scripts", QJsonObject{{"241", "accept"}}}});
                                 });
    _peer = &_view.peer();
    _window = _view.window();
    return open;
}

void VehicleConfigViewXvfbTest::pagesFromTheMainWindow()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openView());
    // The summary first, warning of unfinished setup; red marks on the unfinished pages.
    QQuickItem *heading = shown(QStringLiteral("vehicleSummary_heading"));
    QVERIFY(heading);
    QVERIFY(heading->property("text").toString().startsWith(QStringLiteral("WARNING: Configuration tasks remain")));
    for (const char *name : {"vehicleConfig_comp_Frame", "vehicleConfig_comp_Joystick", "vehicleConfig_comp_Radio"}) {
        QVERIFY2(shown(QString::fromLatin1(name)), name);
    }
    QVERIFY(!find(QStringLiteral("vehicleConfig_comp_Radio"))->property("setupComplete").toBool());
    QVERIFY(find(QStringLiteral("vehicleConfig_comp_Joystick"))->property("setupComplete").toBool());
    screenshot(QStringLiteral("summary"));

    // The radio needs the frame first: the page says so and loads nothing.
    QVERIFY(clickShown(QStringLiteral("vehicleConfig_comp_Radio")));
    QQuickItem *message = shown(QStringLiteral("vehicleConfig_messageText"));
    QVERIFY(message);
    QCOMPARE(message->property("text").toString(), QStringLiteral("Frame setup must be completed prior to Radio setup."));
    QCOMPARE(loaded(), QString());
    screenshot(QStringLiteral("radio-prerequisite"));

    // The frame page, then the radio page once the frame class is set.
    QVERIFY(clickShown(QStringLiteral("vehicleConfig_comp_Frame")));
    QVERIFY(clickShown(QStringLiteral("apmAirframe_class_1")));
    QCOMPARE(_peer->peer().waitForEvent("paramSet", {{"name", "FRAME_CLASS"}}).value("bytes").toString(), QStringLiteral("01000000"));
    QVERIFY(clickShown(QStringLiteral("vehicleConfig_comp_Radio")));
    QVERIFY(shown(QStringLiteral("radioComponent")));
    QVERIFY(!find(QStringLiteral("vehicleConfig_messagePanel"))->isVisible());
    // The page puts the autopilot into radio calibration.
    QTRY_VERIFY_WITH_TIMEOUT(_peer->fixture().flushToPeer() && !_peer->fixture().commandsAtPeer(241).isEmpty(), kWaitMs);
    QCOMPARE(_peer->fixture().commandsAtPeer(241).first().value("fields").toObject().value("param4").toDouble(), 1.0);
    screenshot(QStringLiteral("radio"));

    // ESC calibration: the button writes 3 and stays off until the vehicle sets 0 again.
    QVERIFY(clickShown(QStringLiteral("vehicleConfig_comp_ESC")));
    QVERIFY(shown(QStringLiteral("esc_outputType")));
    QVERIFY(clickShown(QStringLiteral("esc_calibrate")));
    QCOMPARE(_peer->peer().waitForEvent("paramSet", {{"name", "ESC_CALIBRATION"}}).value("bytes").toString(), QStringLiteral("03000000"));
    QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("esc_calibrate"))->isEnabled(), kWaitMs);
    screenshot(QStringLiteral("esc"));

    // The power page, generated from its VehicleConfig file: every monitor is off, so only the
    // disabled batteries show; switching the first on writes monitor 4 and gives it a section.
    QVERIFY(clickShown(QStringLiteral("vehicleConfig_comp_Power")));
    QVERIFY(shown(QStringLiteral("section_DisabledBatteries")));
    QVERIFY(!find(QStringLiteral("section_Battery1"))->isVisible());
    screenshot(QStringLiteral("power-disabled"));
    QVERIFY(clickShown(QStringLiteral("enable_BATT_MONITOR")));
    const QJsonObject set = _peer->peer().waitForEvent("paramSet", {{"name", "BATT_MONITOR"}});
    QCOMPARE(set.value("bytes").toString(), QStringLiteral("04000000"));
    QVERIFY(shown(QStringLiteral("section_Battery1")));
    QVERIFY(shown(QStringLiteral("dialogButton_AMP_PERVLT")));
    // The voltage calculator: 12.6 V measured, VOLT_MULT 10.1 and 12.0 V from the vehicle give 10.605.
    QJsonArray cells{12000};
    for (int i = 1; i < 10; ++i) {
        cells.append(65535);
    }
    _peer->peer().command({{"do", "send"}, {"name", "BATTERY_STATUS"},
                           {"fields", QJsonObject{{"id", 0}, {"voltages", cells}, {"current_battery", 500}}}});
    QVERIFY(clickShown(QStringLiteral("dialogButton_VOLT_MULT")));
    QQuickItem *measured = shown(QStringLiteral("measuredVoltageField"));
    QVERIFY(measured);
    QQuickItem *calculate = find(QStringLiteral("calculateButton"));
    QTRY_VERIFY_WITH_TIMEOUT(calculate->isEnabled(), kWaitMs);
    measured->setProperty("text", QStringLiteral("12.6"));
    screenshot(QStringLiteral("power-voltage-calculator"));
    XvfbRun::click(calculate);
    Fact *multiplier = _peer->manager()->getParameter(-1, QStringLiteral("BATT_VOLT_MULT"));
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(multiplier->rawValue().toDouble() - 10.605) < 1e-4, kWaitMs);
    // The dialog goes once closed.
    QPointer<QObject> dialog = measured;
    while (dialog && !dialog->inherits("QQuickPopup")) {
        dialog = dialog->parent();
    }
    QVERIFY(dialog);
    QCOMPARE(dialog->property("title").toString(), QStringLiteral("Calculate Voltage Multiplier"));
    XvfbRun::click(dialog->findChild<QQuickItem *>(QStringLiteral("popupDialog_rejectButton")));
    QTRY_VERIFY_WITH_TIMEOUT(!dialog || !dialog->property("opened").toBool(), kWaitMs);

    // The amps-per-volt calculator: 10 A measured, 17 A/V and 5 A from the vehicle give 34; with
    // no current from the vehicle it cannot calculate.
    QVERIFY(clickShown(QStringLiteral("dialogButton_AMP_PERVLT")));
    QQuickItem *measuredCurrent = shown(QStringLiteral("measuredCurrentField"));
    QVERIFY(measuredCurrent);
    QQuickItem *calculateAmps = XvfbRun::findVisible(_window->contentItem(), QStringLiteral("calculateButton"));
    QVERIFY(calculateAmps);
    QTRY_VERIFY_WITH_TIMEOUT(calculateAmps->isEnabled(), kWaitMs);
    measuredCurrent->setProperty("text", QStringLiteral("10"));
    XvfbRun::click(calculateAmps);
    Fact *ampsPerVolt = _peer->manager()->getParameter(-1, QStringLiteral("BATT_AMP_PERVLT"));
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(ampsPerVolt->rawValue().toDouble() - 34.0) < 1e-4, kWaitMs);
    _peer->peer().command({{"do", "send"}, {"name", "BATTERY_STATUS"},
                           {"fields", QJsonObject{{"id", 0}, {"voltages", cells}, {"current_battery", 0}}}});
    QTRY_VERIFY_WITH_TIMEOUT(!calculateAmps->isEnabled(), kWaitMs);
    screenshot(QStringLiteral("power-amps-calculator"));
    QPointer<QObject> ampsDialog = measuredCurrent;
    while (ampsDialog && !ampsDialog->inherits("QQuickPopup")) {
        ampsDialog = ampsDialog->parent();
    }
    QVERIFY(ampsDialog);
    XvfbRun::click(ampsDialog->findChild<QQuickItem *>(QStringLiteral("popupDialog_rejectButton")));
    QTRY_VERIFY_WITH_TIMEOUT(!ampsDialog || !ampsDialog->property("opened").toBool(), kWaitMs);

    // A voltage-only monitor has a multiplier and no current settings; a current-only one the reverse.
    Fact *monitor = _peer->manager()->getParameter(-1, QStringLiteral("BATT_MONITOR"));
    monitor->setRawValue(3);
    QTRY_VERIFY_WITH_TIMEOUT(!XvfbRun::findVisible(_window->contentItem(), QStringLiteral("dialogButton_AMP_PERVLT")), kWaitMs);
    QVERIFY(shown(QStringLiteral("dialogButton_VOLT_MULT")));
    monitor->setRawValue(31);
    QVERIFY(shown(QStringLiteral("dialogButton_AMP_PERVLT")));
    QVERIFY(!XvfbRun::findVisible(_window->contentItem(), QStringLiteral("dialogButton_VOLT_MULT")));
    monitor->setRawValue(4);

    // The page has two sections now: clicked again, its entry opens them in the sidebar.
    QVERIFY(clickShown(QStringLiteral("vehicleConfig_comp_Power")));
    QVERIFY(clickShown(QStringLiteral("vehicleConfig_section_DisabledBatteries")));
    QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("section_Battery1"))->isVisible(), kWaitMs);
    screenshot(QStringLiteral("power-battery"));

    // Search: only matching pages stay.
    QQuickItem *search = shown(QStringLiteral("vehicleConfig_searchField"));
    QVERIFY(search);
    search->forceActiveFocus();
    for (const char c : QByteArray("joy")) {
        QTest::keyClick(_window, c);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("vehicleConfig_comp_Radio"))->isVisible(), kWaitMs);
    QVERIFY(find(QStringLiteral("vehicleConfig_comp_Joystick"))->isVisible());
    QVERIFY(!find(QStringLiteral("vehicleConfig_summary"))->isVisible());
    screenshot(QStringLiteral("search"));
    // A keyword of one section: its page shows opened, with that section only.
    QTest::keyClick(_window, Qt::Key_A, Qt::ControlModifier);
    for (const char c : QByteArray("ekf3")) {
        QTest::keyClick(_window, c);
    }
    QVERIFY(shown(QStringLiteral("vehicleConfig_section_Options")));
    QVERIFY(find(QStringLiteral("vehicleConfig_comp_Logging"))->isVisible());
    QVERIFY(!find(QStringLiteral("vehicleConfig_section_Storage"))->isVisible());
    QVERIFY(!find(QStringLiteral("vehicleConfig_comp_Joystick"))->isVisible());
    screenshot(QStringLiteral("search-keyword"));
    QVERIFY2(_warnings.isEmpty(), qPrintable(_warnings.join('\n')));
}

void VehicleConfigViewXvfbTest::knownPageAndSpecialEntries()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openView());
    QVERIFY(shown(QStringLiteral("vehicleSummary")));
    // Asked for by kind, as the tool bar's indicators do.
    QVERIFY(QMetaObject::invokeMethod(_window, "showKnownVehicleComponentConfigPage",
                                      Q_ARG(QVariant, int(AutoPilotPlugin::KnownJoystickVehicleComponent))));
    QTRY_COMPARE_WITH_TIMEOUT(loaded(), QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/JoystickComponent.qml"), kWaitMs);
    QVERIFY(shown(QStringLiteral("joystickComponent")));
    screenshot(QStringLiteral("joystick"));

    QVERIFY(clickShown(QStringLiteral("vehicleConfig_parametersButton")));
    QVERIFY(shown(QStringLiteral("parameterEditor")));
    QVERIFY(clickShown(QStringLiteral("vehicleConfig_firmwareButton")));
    QVERIFY(shown(QStringLiteral("firmwareUpgradePage")));
    screenshot(QStringLiteral("firmware"));
    QVERIFY(clickShown(QStringLiteral("vehicleConfig_summary")));
    QVERIFY(shown(QStringLiteral("vehicleSummary")));

    // Over a high-latency link the parameter list is not offered.
    Vehicle *vehicle = _peer->fixture().vehicle();
    vehicle->primaryLink()->linkConfiguration()->setHighLatency(true);
    emit vehicle->usingHighLatencyLinkChanged();
    QVERIFY(vehicle->usingHighLatencyLink());
    QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("vehicleConfig_parametersButton"))->isVisible(), kWaitMs);
    vehicle->primaryLink()->linkConfiguration()->setHighLatency(false);
    emit vehicle->usingHighLatencyLinkChanged();
    QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("vehicleConfig_parametersButton"))->isVisible(), kWaitMs);
    QVERIFY2(_warnings.isEmpty(), qPrintable(_warnings.join('\n')));
}

void VehicleConfigViewXvfbTest::sensorsAndSafetyPages()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openView());
    QVERIFY(shown(QStringLiteral("vehicleSummary")));
    // The sensors tile: compasses by priority with their decoded ids, accelerometers to calibrate.
    QQuickItem *compassTile = shown(QStringLiteral("sensorsSummary_compass1"));
    QVERIFY(compassTile);
    QCOMPARE(compassTile->property("valueText").toString(), QStringLiteral("Primary, External UAVCAN (UAVCAN0)"));
    QCOMPARE(find(QStringLiteral("sensorsSummary_compass2"))->property("valueText").toString(),
             QStringLiteral("Secondary, Internal LSM303D (SPI4)"));
    QVERIFY(find(QStringLiteral("sensorsSummary_accel"))->property("valueText").toString().startsWith("Setup required"));
    // Two simulated barometers by their decoded ids; with every id 0 the tile says none was found.
    QQuickItem *baro = find(QStringLiteral("sensorsSummary_baro"));
    QCOMPARE(baro->property("valueText").toString(), QStringLiteral("SITL (SITL0), SITL (SITL0)"));
    for (const char *id : {"BARO1_DEVID", "BARO2_DEVID"}) {
        _peer->manager()->getParameter(-1, QLatin1String(id))->setRawValue(0);
    }
    QTRY_COMPARE_WITH_TIMEOUT(baro->property("valueText").toString(), QStringLiteral("Not installed"), kWaitMs);
    screenshot(QStringLiteral("summary-sensors"));
    // A compass's priority, bus and name is longer than the tile's room beside its label: it wraps
    // onto a second line, whole, rather than ending in an ellipsis.
    for (const char *row : {"sensorsSummary_compass1", "sensorsSummary_compass2"}) {
        QQuickItem *value = XvfbRun::find(find(QLatin1String(row)), QStringLiteral("summaryRow_value"));
        QVERIFY(value);
        QVERIFY2(!value->property("truncated").toBool(), row);
    }
    // The return altitude with its unit (the metadata the vehicle gets has none for it).
    QQuickItem *rtl = shown(QStringLiteral("flightSafetySummary_rtl"));
    QVERIFY(rtl);
    QCOMPARE(rtl->property("valueText").toString(), QStringLiteral("15.000 m"));
    // The geofence tile: the fence kinds switched on by their metadata names, every breach action by its text
    // (fixed texts would call a polygon fence "Altitude,Circle" and a landing action "Unknown").
    QQuickItem *fence = shown(QStringLiteral("flightSafetySummary_fence"));
    QVERIFY(fence);
    QCOMPARE(fence->property("valueText").toString(), QStringLiteral("Disabled"));
    Fact *fenceType = _peer->manager()->getParameter(-1, QStringLiteral("FENCE_TYPE"));
    Fact *fenceAction = _peer->manager()->getParameter(-1, QStringLiteral("FENCE_ACTION"));
    QCOMPARE(fenceType->selectedBitmaskStrings().size(), 3);
    _peer->manager()->getParameter(-1, QStringLiteral("FENCE_ENABLE"))->setRawValue(1);
    fenceAction->setRawValue(3);
    QTRY_COMPARE_WITH_TIMEOUT(fence->property("valueText").toString(), fenceType->selectedBitmaskStrings().join(", "), kWaitMs);
    QQuickItem *action = shown(QStringLiteral("flightSafetySummary_fenceAction"));
    QVERIFY(action);
    QVERIFY(!fenceAction->enumStringValue().isEmpty());
    QCOMPARE(action->property("valueText").toString(), fenceAction->enumStringValue());
    screenshot(QStringLiteral("summary-fence"));

    _peer->manager()->getParameter(-1, QStringLiteral("FRAME_CLASS"))->setRawValue(1);
    QVERIFY(clickShown(QStringLiteral("vehicleConfig_comp_Sensors")));
    QVERIFY(clickShown(QStringLiteral("sensors_compass")));
    QVERIFY(shownText(QStringLiteral("Accelerometer must be calibrated prior to Compass.")));
    screenshot(QStringLiteral("sensors-compass-refused"));
    QVERIFY(XvfbRun::clickWhenStill(_window, [this] {
        return XvfbRun::findVisible(_window->contentItem(), QStringLiteral("popupDialog_acceptButton"));
    }, kWaitMs));
    QVERIFY(_peer->fixture().commandsAtPeer(42426).isEmpty());

    // The settings dialog names each compass's chip and bus.
    QVERIFY(clickShown(QStringLiteral("sensors_settings")));
    QQuickItem *id1 = shown(QStringLiteral("sensorsSettings_compassId1"));
    QVERIFY(id1);
    QCOMPARE(id1->property("text").toString(), QStringLiteral("UAVCAN (UAVCAN0)"));
    QCOMPARE(find(QStringLiteral("sensorsSettings_compassId2"))->property("text").toString(), QStringLiteral("LSM303D (SPI4)"));
    screenshot(QStringLiteral("sensors-settings"));
    QVERIFY(XvfbRun::clickWhenStill(_window, [this] {
        return XvfbRun::findVisible(_window->contentItem(), QStringLiteral("popupDialog_rejectButton"));
    }, kWaitMs));

    // The six-side accelerometer calibration: the sides show, the vehicle asks for the first.
    QVERIFY(clickShown(QStringLiteral("sensors_accelerometer")));
    QVERIFY(XvfbRun::clickWhenStill(_window, [this] {
        return XvfbRun::findVisible(_window->contentItem(), QStringLiteral("popupDialog_acceptButton"));
    }, kWaitMs));
    QVERIFY(shown(QStringLiteral("sensors_side_Down")));
    _peer->peer().command({{"do", "send"}, {"name", "COMMAND_LONG"},
                           {"fields", QJsonObject{{"command", 42429}, {"param1", 1}, {"target_system", 255}}}});
    QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("sensors_next"))->isEnabled(), kWaitMs);
    screenshot(QStringLiteral("sensors-accelerometer"));
    // Leaving is refused while it runs.
    QVERIFY(clickShown(QStringLiteral("vehicleConfig_comp_Failsafes")));
    QObject *toast = _window->findChild<QObject *>(QStringLiteral("validationToast"));
    QVERIFY(toast);
    QTRY_COMPARE_WITH_TIMEOUT(toast->property("text").toString(), QStringLiteral("Complete or cancel the current calibration first"), kWaitMs);
    QCOMPARE(loaded(), QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/APMSensorsComponent.qml"));
    // The vehicle gives up: the sides go, the buttons come back and leaving is allowed again.
    _peer->peer().command({{"do", "send"}, {"name", "COMMAND_LONG"},
                           {"fields", QJsonObject{{"command", 42429}, {"param1", 16777216}, {"target_system", 255}}}});
    QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("sensors_orientationArea"))->isVisible(), kWaitMs);
    QVERIFY(!find(QStringLiteral("sensors_next"))->isEnabled());
    QVERIFY(find(QStringLiteral("sensors_compass"))->isEnabled());
    screenshot(QStringLiteral("sensors-failed"));

    // The failsafes page, generated; a search for "rssi" keeps its ground-station section only.
    QVERIFY(clickShown(QStringLiteral("vehicleConfig_comp_Failsafes")));
    QQuickItem *gcs = XvfbRun::findVisible(_window->contentItem(), QStringLiteral("section_GroundStationFailsafe"));
    QVERIFY(gcs);
    QVERIFY(shown(QStringLiteral("section_ThrottleFailsafe")));
    // The copter's ground-station switch: on writes 1 (RTL) and shows the actions, off writes 0 and hides them.
    Fact *gcsEnable = _peer->manager()->getParameter(-1, QStringLiteral("FS_GCS_ENABLE"));
    QCOMPARE(gcsEnable->rawValue().toInt(), 0);
    QVERIFY(!XvfbRun::findVisible(gcs, QString(), QStringLiteral("Action:")));
    QQuickItem *gcsSwitch = shownText(QStringLiteral("Enabled"), gcs);
    QVERIFY(gcsSwitch);
    XvfbRun::click(gcsSwitch);
    QTRY_COMPARE_WITH_TIMEOUT(gcsEnable->rawValue().toInt(), 1, kWaitMs);
    QVERIFY(shownText(QStringLiteral("Action:"), gcs));
    screenshot(QStringLiteral("failsafes"));
    XvfbRun::click(gcsSwitch);
    QTRY_COMPARE_WITH_TIMEOUT(gcsEnable->rawValue().toInt(), 0, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!XvfbRun::findVisible(gcs, QString(), QStringLiteral("Action:")), kWaitMs);
    QVERIFY(clickShown(QStringLiteral("vehicleConfig_comp_FlightSafety")));
    QVERIFY(shown(QStringLiteral("section_GeoFence")));
    screenshot(QStringLiteral("flight-safety"));

    // The servo outputs and remote support pages open without warnings.
    QVERIFY(clickShown(QStringLiteral("vehicleConfig_comp_ServoOutputs")));
    QVERIFY(shown(QStringLiteral("servo_position1")));
    // The live output between its limits: 1500 within 1100 to 1900 fills half the bar.
    _peer->peer().command({{"do", "send"}, {"name", "SERVO_OUTPUT_RAW"}, {"fields", QJsonObject{{"servo3_raw", 1500}}}});
    QQuickItem *position = shown(QStringLiteral("servo_position3"));
    QVERIFY(position && !position->childItems().isEmpty() && !position->childItems().first()->childItems().isEmpty());
    QQuickItem *bar = position->childItems().first();
    QQuickItem *fill = bar->childItems().first();
    QTRY_VERIFY_WITH_TIMEOUT(fill->isVisible() && qAbs(fill->width() - bar->width() / 2) < 1, kWaitMs);
    screenshot(QStringLiteral("servo-outputs"));
    QVERIFY(clickShown(QStringLiteral("vehicleConfig_comp_RemoteSupport")));
    QVERIFY(shown(QStringLiteral("remoteSupport_connect")));
    screenshot(QStringLiteral("remote-support"));

    QQuickItem *search = shown(QStringLiteral("vehicleConfig_searchField"));
    QVERIFY(search);
    search->forceActiveFocus();
    for (const char c : QByteArray("rssi")) {
        QTest::keyClick(_window, c);
    }
    QVERIFY(shown(QStringLiteral("vehicleConfig_section_GroundStationFailsafe")));
    QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("vehicleConfig_comp_Radio"))->isVisible(), kWaitMs);
    QVERIFY(find(QStringLiteral("vehicleConfig_comp_Failsafes"))->isVisible());
    QVERIFY(!find(QStringLiteral("vehicleConfig_section_RCFailsafe"))->isVisible());
    screenshot(QStringLiteral("search-rssi"));
    QVERIFY2(_warnings.isEmpty(), qPrintable(_warnings.join('\n')));
}

void VehicleConfigViewXvfbTest::tuningAndGimbalPages()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openView());
    QVERIFY(shown(QStringLiteral("vehicleSummary")));
    _peer->manager()->getParameter(-1, QStringLiteral("FRAME_CLASS"))->setRawValue(1);

    // Two mounts without their settings yet: a tab each, the type only.
    QVERIFY(clickShown(QStringLiteral("vehicleConfig_comp_Gimbal")));
    QVERIFY(shown(QStringLiteral("gimbal_tab2")));
    QVERIFY(shown(QStringLiteral("gimbal_type")));
    QVERIFY(!find(QStringLiteral("gimbal_notAvailable"))->isVisible());
    screenshot(QStringLiteral("gimbal"));

    // The generated tuning page: the sensitivity slider carries the other rate gains along, the
    // climb slider its I gain at twice the value.
    QVERIFY(clickShown(QStringLiteral("vehicleConfig_comp_Tuning")));
    QVERIFY(shown(QStringLiteral("section_FlightResponse")));
    QVERIFY(shown(QStringLiteral("section_InFlightTuning")));
    _peer->manager()->getParameter(-1, QStringLiteral("ATC_RAT_RLL_P"))->setRawValue(0.2);
    for (const char *name : {"ATC_RAT_RLL_I", "ATC_RAT_PIT_P", "ATC_RAT_PIT_I"}) {
        const QJsonObject set = _peer->peer().waitForEvent("paramSet", {{"name", name}});
        QVERIFY2(!set.isEmpty(), name);
        QVERIFY2(qAbs(_peer->manager()->getParameter(-1, QString::fromLatin1(name))->rawValue().toDouble() - 0.2) < 1e-6, name);
    }
    _peer->manager()->getParameter(-1, QStringLiteral("PSC_D_ACC_P"))->setRawValue(0.3);
    QVERIFY(!_peer->peer().waitForEvent("paramSet", {{"name", "PSC_D_ACC_I"}}).isEmpty());
    QVERIFY(qAbs(_peer->manager()->getParameter(-1, QStringLiteral("PSC_D_ACC_I"))->rawValue().toDouble() - 0.6) < 1e-6);

    // The AutoTune switch follows RC10_OPTION; choosing channel 8 moves the option there.
    Fact *rc10 = _peer->manager()->getParameter(-1, QStringLiteral("RC10_OPTION"));
    rc10->setRawValue(17);
    QQuickItem *autotune = shown(QStringLiteral("autotune_channel"));
    QVERIFY(autotune);
    QTRY_COMPARE_WITH_TIMEOUT(autotune->property("currentText").toString(), QStringLiteral("Channel 10"), kWaitMs);
    screenshot(QStringLiteral("tuning"));
    QVERIFY(QMetaObject::invokeMethod(autotune, "activated", Q_ARG(int, 2)));
    QCOMPARE(_peer->peer().waitForEvent("paramSet", {{"name", "RC8_OPTION"}}).value("bytes").toString(), QStringLiteral("11000000"));
    QCOMPARE(rc10->rawValue().toInt(), 0);
    QCOMPARE(_peer->manager()->getParameter(-1, QStringLiteral("RC8_OPTION"))->rawValue().toInt(), 17);
    QTRY_COMPARE_WITH_TIMEOUT(autotune->property("currentText").toString(), QStringLiteral("Channel 8"), kWaitMs);

    QVERIFY(clickShown(QStringLiteral("vehicleConfig_comp_Tuning-Advanced")));
    QVERIFY(shown(QStringLiteral("apmAdvancedTuningCopter")));
    screenshot(QStringLiteral("tuning-advanced"));

    // A search keyword of the tuning page keeps its section.
    QQuickItem *search = shown(QStringLiteral("vehicleConfig_searchField"));
    QVERIFY(search);
    search->forceActiveFocus();
    for (const char c : QByteArray("autotune")) {
        QTest::keyClick(_window, c);
    }
    QVERIFY(shown(QStringLiteral("vehicleConfig_section_AutoTune")));
    QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("vehicleConfig_comp_Radio"))->isVisible(), kWaitMs);
    QVERIFY2(_warnings.isEmpty(), qPrintable(_warnings.join('\n')));
}

// How much the chart's title stands out from its background, row by row: the band between the
// chart's top and its plot frame, within the plot's width. A shift to the side keeps the rows' sums.
static QList<int> titleInkPerRow(QQuickWindow *window, QQuickItem *chart)
{
    const QRectF plot = chart->property("plotArea").toRectF();
    const QRect band = chart->mapRectToScene(QRectF(plot.x(), 0, plot.width(), plot.y() - 3)).toAlignedRect();
    const QImage image = window->grabWindow().copy(band);
    const QColor background = image.pixelColor(0, 0);
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        int ink = 0;
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            ink += qAbs(pixel.red() - background.red()) + qAbs(pixel.green() - background.green())
                   + qAbs(pixel.blue() - background.blue());
        }
        rows << ink;
    }
    return rows;
}

// Qt Charts draws a chart as one picture placed pixel for pixel: half a pixel down the window, rows
// of it went missing, the title's tops first ("Roll Rate" cut by the plot's frame). The page is
// opened at 1280 x 800 and the window then enlarged, as the operator did.
void VehicleConfigViewXvfbTest::tuningChartTitleThroughAResize()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openView());
    QVERIFY(shown(QStringLiteral("vehicleSummary")));
    _peer->manager()->getParameter(-1, QStringLiteral("FRAME_CLASS"))->setRawValue(1);
    QVERIFY(clickPageEntry(QStringLiteral("vehicleConfig_comp_Tuning-Advanced")));
    QQuickItem *chart = shown(QStringLiteral("pidTuning_chart"));
    QVERIFY(chart);
    QVERIFY(OBKTest::waitForFrameSwap(_window, kWaitMs));
    const QList<int> before = titleInkPerRow(_window, chart);
    QVERIFY(std::any_of(before.cbegin(), before.cend(), [](int ink) { return ink > 0; }));
    screenshot(QStringLiteral("tuning-advanced-1280"));

    _window->resize(1920, 1080);
    QTRY_VERIFY_WITH_TIMEOUT(_window->contentItem()->width() == 1920 && chart->width() > 1000, kWaitMs);
    QVERIFY(OBKTest::waitForFrameSwap(_window, kWaitMs));
    const QList<int> after = titleInkPerRow(_window, chart);
    screenshot(QStringLiteral("tuning-advanced-enlarged"));
    // Row for row the same title, give or take the rounding of a glyph's edge.
    const QPointF place = chart->mapToScene(QPointF());
    QCOMPARE(after.size(), before.size());
    for (int row = 0; row < before.size(); ++row) {
        QVERIFY2(qAbs(after[row] - before[row]) <= 64 + qMax(after[row], before[row]) / 10,
                 qPrintable(QStringLiteral("title row %1: %2 before, %3 after, the chart at %4,%5")
                                .arg(row).arg(before[row]).arg(after[row]).arg(place.x()).arg(place.y())));
    }
}

void VehicleConfigViewXvfbTest::frameClassBoxes()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openView());
    QVERIFY(clickShown(QStringLiteral("vehicleConfig_comp_Frame")));
    QQuickItem *help = shown(QStringLiteral("apmAirframe_help"));
    QVERIFY(help);
    QVERIFY(help->property("text").toString().startsWith(QStringLiteral("Airframe is currently not set. To change")));
    // One box per class the copter offers; none chosen, so no frame type list.
    QVERIFY(shown(QStringLiteral("apmAirframe_class_5")));
    QVERIFY(!find(QStringLiteral("apmAirframe_class_0")));
    QVERIFY(!find(QStringLiteral("apmAirframe_class_6")));
    QVERIFY(!find(QStringLiteral("apmAirframe_frameType_5"))->isVisible());
    screenshot(QStringLiteral("frame-classes"));

    // Y6: its default type first, then the class.
    QVERIFY(clickShown(QStringLiteral("apmAirframe_class_5")));
    QCOMPARE(_peer->peer().waitForEvent("paramSet", {{"name", "FRAME_TYPE"}}).value("bytes").toString(), QStringLiteral("0a000000"));
    QCOMPARE(_peer->peer().waitForEvent("paramSet", {{"name", "FRAME_CLASS"}}).value("bytes").toString(), QStringLiteral("05000000"));
    QQuickItem *types = shown(QStringLiteral("apmAirframe_frameType_5"));
    QVERIFY(types);
    QCOMPARE(types->property("currentText").toString(), QStringLiteral("Y6B"));
    QTRY_VERIFY_WITH_TIMEOUT(help->property("text").toString().startsWith(QStringLiteral("Currently set to frame class 'Y6' and frame type 'Y6B'.")),
                             kWaitMs);
    screenshot(QStringLiteral("frame-y6"));

    // A frame type the class does not offer: the box offers to reset it.
    _peer->manager()->getParameter(-1, QStringLiteral("FRAME_TYPE"))->setRawValue(1);
    QVERIFY(clickShown(QStringLiteral("apmAirframe_invalidType_5")));
    QTRY_COMPARE_WITH_TIMEOUT(_peer->manager()->getParameter(-1, QStringLiteral("FRAME_TYPE"))->rawValue().toInt(), 10, kWaitMs);
    QVERIFY(!find(QStringLiteral("apmAirframe_invalidType_5"))->isVisible());
    QVERIFY2(_warnings.isEmpty(), qPrintable(_warnings.join('\n')));
}

void VehicleConfigViewXvfbTest::quadPlaneEscAndAirspeed()
{
    if (!onDisplay()) {
        return;
    }
    // A QuadPlane keeps its multirotor outputs under Q_M_ and calibrates them through Q_ESC_CAL.
    const QJsonArray quadPlane = ParameterPeer::asList({{"Q_M_PWM_TYPE", 2, 0}, {"Q_M_PWM_MIN", 4, 1000}, {"Q_ESC_CAL", 2, 0}});
    _view.vehicleType = MAV_TYPE_FIXED_WING;
    QVERIFY(_view.open({{"file", QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/ardupilot/offline-editing/Plane.OfflineEditing.params")},
                        {"list", quadPlane}},
                       MAV_AUTOPILOT_ARDUPILOTMEGA));
    _peer = &_view.peer();
    _window = _view.window();
    QVERIFY(clickPageEntry(QStringLiteral("vehicleConfig_comp_ESC")));
    QVERIFY(shown(QStringLiteral("esc_outputType")));
    QVERIFY(shownText(QStringLiteral("Output PWM min")));
    QVERIFY(clickShown(QStringLiteral("esc_calibrate")));
    Fact *calibration = _peer->manager()->getParameter(-1, QStringLiteral("Q_ESC_CAL"));
    QTRY_COMPARE_WITH_TIMEOUT(calibration->rawValue().toInt(), 3, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("esc_calibrate"))->isEnabled(), kWaitMs);
    QVERIFY(shownText(QStringLiteral("Now perform these steps:")));
    screenshot(QStringLiteral("quadplane-esc"));
    // The vehicle ends its calibration: the button comes back.
    calibration->setRawValue(0);
    QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("esc_calibrate"))->isEnabled(), kWaitMs);

    // The analog sensor has a ratio, an offset and a pin, no I2C bus; an NMEA one has none of these.
    QVERIFY(clickPageEntry(QStringLiteral("vehicleConfig_comp_Airspeed")));
    QQuickItem *primary = shown(QStringLiteral("airspeed_primary"));
    QVERIFY(primary);
    QVERIFY(shownText(QStringLiteral("Airspeed ratio"), primary));
    QVERIFY(clickShown(QStringLiteral("airspeed_advancedTab")));
    QVERIFY(shownText(QStringLiteral("Analog pin")));
    QVERIFY(shownText(QStringLiteral("Airspeed offset")));
    QVERIFY(!XvfbRun::findVisible(_window->contentItem(), QString(), QStringLiteral("I2C bus")));
    screenshot(QStringLiteral("airspeed-analog"));
    _peer->manager()->getParameter(-1, QStringLiteral("ARSPD_TYPE"))->setRawValue(13);
    QTRY_VERIFY_WITH_TIMEOUT(!XvfbRun::findVisible(_window->contentItem(), QString(), QStringLiteral("Airspeed offset")), kWaitMs);
    QVERIFY(!XvfbRun::findVisible(_window->contentItem(), QString(), QStringLiteral("I2C bus")));
    QVERIFY(clickShown(QStringLiteral("airspeed_basicTab")));
    QVERIFY(shownText(QStringLiteral("Use airspeed"), primary));
    QVERIFY(!XvfbRun::findVisible(primary, QString(), QStringLiteral("Airspeed ratio")));
    screenshot(QStringLiteral("airspeed-nmea"));
    QVERIFY2(_warnings.isEmpty(), qPrintable(_warnings.join('\n')));
}

void VehicleConfigViewXvfbTest::motorTestOfPlanes_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<int>("vehicleType");
    QTest::addColumn<QJsonObject>("values");
    QTest::addColumn<QJsonArray>("added");
    QTest::addColumn<QStringList>("motors");
    QTest::addColumn<QString>("note");
    // ArduPilot tests a plane's motors only as a QuadPlane's lift motors; its Q_ parameters exist once Q_ENABLE is set.
    QTest::newRow("ArduPilot plane") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << int(MAV_TYPE_FIXED_WING) << QJsonObject()
                                     << QJsonArray() << QStringList() << QStringLiteral("QuadPlane is not enabled");
    QTest::newRow("ArduPilot QuadPlane, quad") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << int(MAV_TYPE_VTOL_FIXEDROTOR)
                                               << QJsonObject{{"Q_ENABLE", 1}}
                                               << ParameterPeer::asList({{"Q_FRAME_CLASS", 2, 1}, {"Q_FRAME_TYPE", 2, 1}})
                                               << QStringList{"A", "B", "C", "D"} << QString();
    QTest::newRow("ArduPilot QuadPlane, octa-quad") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << int(MAV_TYPE_VTOL_FIXEDROTOR)
                                                    << QJsonObject{{"Q_ENABLE", 1}}
                                                    << ParameterPeer::asList({{"Q_FRAME_CLASS", 2, 4}, {"Q_FRAME_TYPE", 2, 1}})
                                                    << QStringList{"A", "B", "C", "D", "E", "F", "G", "H"} << QString();
    QTest::newRow("ArduPilot QuadPlane, single/dual") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << int(MAV_TYPE_VTOL_TAILSITTER)
                                                      << QJsonObject{{"Q_ENABLE", 1}}
                                                      << ParameterPeer::asList({{"Q_FRAME_CLASS", 2, 10}})
                                                      << QStringList() << QStringLiteral("frame class");
    QTest::newRow("PX4 standard plane") << int(MAV_AUTOPILOT_PX4) << int(MAV_TYPE_FIXED_WING)
                                        << QJsonObject{{"SYS_AUTOSTART", 2100}, {"CA_AIRFRAME", 1}, {"CA_ROTOR_COUNT", 1}}
                                        << QJsonArray() << QStringList{"1"} << QString();
    QTest::newRow("PX4 VTOL") << int(MAV_AUTOPILOT_PX4) << int(MAV_TYPE_VTOL_FIXEDROTOR)
                              << QJsonObject{{"SYS_AUTOSTART", 13000}, {"CA_AIRFRAME", 2}, {"CA_ROTOR_COUNT", 5}}
                              << QJsonArray() << QStringList{"1", "2", "3", "4", "5"} << QString();
    QTest::newRow("PX4 plane without rotors") << int(MAV_AUTOPILOT_PX4) << int(MAV_TYPE_FIXED_WING)
                                              << QJsonObject{{"SYS_AUTOSTART", 2100}, {"CA_AIRFRAME", 1}, {"CA_ROTOR_COUNT", 0}}
                                              << QJsonArray() << QStringList() << QStringLiteral("no motors set up");
}

void VehicleConfigViewXvfbTest::motorTestOfPlanes()
{
    if (!onDisplay()) {
        return;
    }
    QFETCH(int, autopilot);
    QFETCH(int, vehicleType);
    QFETCH(QJsonObject, values);
    QFETCH(QJsonArray, added);
    QFETCH(QStringList, motors);
    QFETCH(QString, note);
    // The page showed "unable to determine motor count" above eight motors for every plane.
    const QString file = autopilot == MAV_AUTOPILOT_PX4 ? QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/px4/PX4.OfflineEditing.params")
                                                        : QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/ardupilot/offline-editing/Plane.OfflineEditing.params");
    QJsonObject params{{"file", file}, {"values", values}};
    // PX4 answers the hash check that starts its parameter load.
    if (autopilot == MAV_AUTOPILOT_PX4) {
        params.insert(QStringLiteral("hash"), true);
    }
    if (!added.isEmpty()) {
        params.insert(QStringLiteral("list"), added);
    }
    _view.vehicleType = MAV_TYPE(vehicleType);
    QVERIFY(_view.open(params, MAV_AUTOPILOT(autopilot)));
    _peer = &_view.peer();
    _window = _view.window();
    QVERIFY(clickPageEntry(QStringLiteral("vehicleConfig_comp_Motors")));
    QVERIFY(shown(QStringLiteral("motorComponent")));
    QQuickItem *root = _window->contentItem();
    QStringList shownMotors;
    for (int motor = 1; QQuickItem *button = XvfbRun::findVisible(root, QStringLiteral("motorComponent_motor%1").arg(motor)); ++motor) {
        shownMotors << button->property("text").toString();
    }
    QCOMPARE(shownMotors, motors);
    QVERIFY(!XvfbRun::findVisible(root, QStringLiteral("motorComponent_countUnknown")));
    QQuickItem *notAvailable = XvfbRun::findVisible(root, QStringLiteral("motorComponent_notAvailable"));
    QCOMPARE(notAvailable != nullptr, !note.isEmpty());
    if (notAvailable) {
        QVERIFY2(notAvailable->property("text").toString().contains(note), qPrintable(notAvailable->property("text").toString()));
        // Nothing to switch on or drive.
        QVERIFY(!XvfbRun::findVisible(root, QStringLiteral("motorComponent_throttle")));
        QVERIFY(!XvfbRun::findVisible(root, QStringLiteral("motorComponent_safety")));
    }
    screenshot(QStringLiteral("motors-") + QString::fromLatin1(QTest::currentDataTag()).toLower().replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-")));
    QVERIFY2(_warnings.isEmpty(), qPrintable(_warnings.join('\n')));
}

void VehicleConfigViewXvfbTest::subLightsAndFlightSafety()
{
    if (!onDisplay()) {
        return;
    }
    // A sub on 3.4 whose board drives 7 outputs: 8 + 3 channels.
    _view.vehicleType = MAV_TYPE_SUBMARINE;
    QVERIFY(_view.open({{"file", QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/ardupilot/offline-editing/Sub.OfflineEditing.params")},
                        {"list", ParameterPeer::asList({{"BRD_PWM_COUNT", 2, 7}})}},
                       MAV_AUTOPILOT_ARDUPILOTMEGA, {}, {},
                       [](ParameterPeer &peer) { peer.fixture().vehicle()->setFirmwareVersion(3, 4, 0); }));
    _peer = &_view.peer();
    _window = _view.window();
    QVERIFY(clickPageEntry(QStringLiteral("vehicleConfig_comp_Lights")));
    QQuickItem *lights1 = shown(QStringLiteral("lights_output1"));
    QVERIFY(lights1);
    const QStringList choices = lights1->property("model").toStringList();
    QCOMPARE(choices.first(), QStringLiteral("Disabled"));
    QCOMPARE(choices.last(), QStringLiteral("Channel 11"));
    QCOMPARE(lights1->property("currentText").toString(), QStringLiteral("Channel 9"));
    // A second channel holding the light: choosing channel 10 leaves the light on that one only.
    Fact *servo7 = _peer->manager()->getParameter(-1, QStringLiteral("SERVO7_FUNCTION"));
    Fact *servo9 = _peer->manager()->getParameter(-1, QStringLiteral("SERVO9_FUNCTION"));
    Fact *servo10 = _peer->manager()->getParameter(-1, QStringLiteral("SERVO10_FUNCTION"));
    servo7->setRawValue(59);
    QVERIFY(QMetaObject::invokeMethod(lights1, "activated", Q_ARG(int, choices.indexOf(QStringLiteral("Channel 10")))));
    QTRY_COMPARE_WITH_TIMEOUT(servo10->rawValue().toInt(), 59, kWaitMs);
    QCOMPARE(servo7->rawValue().toInt(), 0);
    QCOMPARE(servo9->rawValue().toInt(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(lights1->property("currentText").toString(), QStringLiteral("Channel 10"), kWaitMs);
    screenshot(QStringLiteral("sub-lights"));

    // Before 3.5 a sub has no battery, EKF or pilot-input failsafe.
    QVERIFY(clickPageEntry(QStringLiteral("vehicleConfig_comp_FlightSafety")));
    QQuickItem *page = shown(QStringLiteral("apmFlightSafetySub"));
    QVERIFY(page);
    QVERIFY(shownText(QStringLiteral("Leak"), page));
    for (const char *hidden : {"Battery", "EKF", "Pilot Input"}) {
        QVERIFY2(!XvfbRun::findVisible(page, QString(), QLatin1String(hidden)), hidden);
    }
    screenshot(QStringLiteral("sub-flight-safety"));

    // Before 3.5 a sub also has the flight mode page. That version's descriptions know no channel
    // options, which this sub has: each shows its number (they were empty boxes a few pixels wide).
    QVERIFY(clickPageEntry(QStringLiteral("vehicleConfig_comp_FlightModes")));
    QVERIFY(shown(QStringLiteral("flightModes_channelOptionValue9")));
    for (int channel = 6; channel <= 16; ++channel) {
        const QString name = QStringLiteral("flightModes_channelOption%1").arg(channel);
        QVERIFY2(!XvfbRun::findVisible(_window->contentItem(), name), qPrintable(name));
        QQuickItem *value = XvfbRun::findVisible(_window->contentItem(), QStringLiteral("flightModes_channelOptionValue%1").arg(channel));
        QVERIFY2(value, qPrintable(name));
        auto *field = value->property("textField").value<QQuickItem *>();
        QVERIFY(field);
        const QString param = QStringLiteral("RC%1_OPTION").arg(channel);
        QCOMPARE(field->property("text").toString(), _peer->manager()->getParameter(-1, param)->rawValue().toString());
    }
    screenshot(QStringLiteral("sub-flight-modes"));
    QVERIFY2(_warnings.isEmpty(), qPrintable(_warnings.join('\n')));
}

void VehicleConfigViewXvfbTest::subFrameLoadsDefaults()
{
    if (!onDisplay()) {
        return;
    }
    // The repository API and file host, local.
    FrameParamsServer server;
    QVERIFY(server.start());
    server.useForFrameParams();
    const QString file = QStringLiteral("Sub/bluerov2-heavy-4_0_0.params");
    QVERIFY(server.putFile(QStringLiteral("raw/") + file, "# heavy frame\n\nJS_GAIN_DEFAULT,0.7\nNOT_ON_THIS_SUB,1\n"));
    QVERIFY(server.putApiAnswer(file, server.origin() + QStringLiteral("/raw/") + file));

    // A sub on 4.0: choosing a frame offers its default parameters.
    _view.vehicleType = MAV_TYPE_SUBMARINE;
    QVERIFY(_view.open({{"file", QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/ardupilot/offline-editing/Sub.OfflineEditing.params")}},
                       MAV_AUTOPILOT_ARDUPILOTMEGA, {}, {},
                       [](ParameterPeer &peer) { peer.fixture().vehicle()->setFirmwareVersion(4, 0, 0); }));
    _peer = &_view.peer();
    _window = _view.window();
    QQuickItem *entry = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((entry = XvfbRun::findVisible(_window->contentItem(), QStringLiteral("vehicleConfig_comp_Frame"))), kWaitMs);
    XvfbRun::click(entry);
    QVERIFY(shown(QStringLiteral("subFrame_frame_1")));
    screenshot(QStringLiteral("sub-frame"));
    QVERIFY(clickShown(QStringLiteral("subFrame_frame_2")));
    QVERIFY(shownText(QStringLiteral("Would you like to load the default parameters for the frame?")));
    QVERIFY(clickShown(QStringLiteral("subFrame_loadDefaults")));
    QCOMPARE(_peer->peer().waitForEvent("paramSet", {{"name", "FRAME_CONFIG"}}).value("bytes").toString(), QStringLiteral("02000000"));

    // The file's one change is listed; applying it writes it and reads every parameter again.
    QQuickItem *change = shown(QStringLiteral("subFrame_change_JS_GAIN_DEFAULT"));
    QVERIFY(change);
    QVERIFY(change->property("text").toString().endsWith(QStringLiteral("\u2192 0.7")));
    QVERIFY(_peer->fixture().flushToPeer());
    QVERIFY(_peer->peer().events(QStringLiteral("paramSet"), {{"name", "JS_GAIN_DEFAULT"}}).isEmpty());
    screenshot(QStringLiteral("sub-frame-changes"));
    const int lists = _peer->framesAtPeer(QStringLiteral("PARAM_REQUEST_LIST")).size();
    QQuickItem *apply = XvfbRun::findVisible(_window->contentItem(), QStringLiteral("popupDialog_acceptButton"));
    QVERIFY(apply);
    XvfbRun::click(apply);
    const float gain = 0.7f;
    QCOMPARE(_peer->peer().waitForEvent("paramSet", {{"name", "JS_GAIN_DEFAULT"}}).value("bytes").toString(),
             QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(&gain), sizeof gain).toHex()));
    QTRY_VERIFY_WITH_TIMEOUT(_peer->framesAtPeer(QStringLiteral("PARAM_REQUEST_LIST")).size() > lists, kWaitMs);
    QVERIFY2(_warnings.isEmpty(), qPrintable(_warnings.join('\n')));
}

void VehicleConfigViewXvfbTest::scriptsAndWifiBridge()
{
    if (!onDisplay()) {
        return;
    }
    // The bridge's status document, served where WIFI_IPADDRESS points (never its factory address).
    FrameParamsServer bridge;
    QVERIFY(bridge.start());
    QVERIFY(bridge.putFile(QStringLiteral("status.json"), R"({"vpackets": 12345, "gpackets": 7, "vlost": 0, "glost": 0})"));
    qputenv("OBK_WIFI_BRIDGE_HTTP_PORT", QByteArray::number(bridge.port()));

    // Component 240, the bridge, with a 16-byte SSID "aaaabbbbccccdddd".
    QJsonArray bridgeParams;
    const QList<QPair<QString, qint64>> values{{"SW_VER", (1 << 24) | (2 << 16) | 11}, {"WIFI_IPADDRESS", 127 | (1 << 24)},
                                               {"WIFI_SSID1", 0x61616161}, {"WIFI_SSID2", 0x62626262},
                                               {"WIFI_SSID3", 0x63636363}, {"WIFI_SSID4", 0x64646464},
                                               {"WIFI_PASSWORD1", 0x73736170}, {"WIFI_PASSWORD2", 0},
                                               {"WIFI_PASSWORD3", 0}, {"WIFI_PASSWORD4", 0},
                                               {"WIFI_CHANNEL", 11}, {"WIFI_UDP_HPORT", 14550},
                                               {"WIFI_UDP_CPORT", 14555}, {"UART_BAUDRATE", 921600}, {"DEBUG_ENABLED", 0}};
    for (const auto &[name, value] : values) {
        bridgeParams.append(QJsonObject{{"name", name}, {"value", value}, {"type", 5}});
    }
    // The vehicle lists one plain script and one whose name climbs out of the scripts folder.
    const QJsonObject ftp{{"listings", QJsonObject{{"/APM/scripts", QJsonArray{"F../x.lua\t9", "Fhello.lua\t5"}}}}};
    QVERIFY(_view.open({{"file", QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/ardupilot/offline-editing/Copter.OfflineEditing.params")},
                        {"list", ParameterPeer::asList({{"SCR_ENABLE", 2, 1}})},
                        {"components", QJsonObject{{"240", bridgeParams}}}},
                       MAV_AUTOPILOT_ARDUPILOTMEGA, {}, {{"ftp", ftp}}));
    _peer = &_view.peer();
    _window = _view.window();

    QVERIFY(clickPageEntry(QStringLiteral("vehicleConfig_comp_Scripting")));
    QQuickItem *refused = shown(QStringLiteral("scripting_refused"));
    QVERIFY(refused);
    QCOMPARE(refused->property("text").toString(), QStringLiteral("A script with the unusable name \"../x.lua\" is not shown."));
    QVERIFY(shown(QStringLiteral("scripting_script_hello.lua")));
    QCOMPARE(XvfbRun::visibleNames(_window->contentItem(), QStringLiteral("scripting_script_")),
             QStringList{QStringLiteral("scripting_script_hello.lua")});
    screenshot(QStringLiteral("scripting-refused"));

    QVERIFY(clickPageEntry(QStringLiteral("vehicleConfig_comp_WiFiBridge")));
    QQuickItem *page = shown(QStringLiteral("esp8266_page"));
    QVERIFY(page);
    // The counters come from the bridge at 127.0.0.1.
    QQuickItem *received = shown(QStringLiteral("esp8266_vpackets"));
    QVERIFY(received);
    QTRY_COMPARE_WITH_TIMEOUT(received->property("text").toString(), QStringLiteral("12,345"), kWaitMs);
    screenshot(QStringLiteral("wifi-bridge"));

    // A shorter SSID: its bytes in the first word, zeros in the other three.
    QQuickItem *ssid = shown(QStringLiteral("esp8266_ssid"));
    QVERIFY(ssid);
    QCOMPARE(ssid->property("text").toString(), QStringLiteral("aaaabbbbccccdddd"));
    ssid->setProperty("text", QStringLiteral("abc"));
    QVERIFY(QMetaObject::invokeMethod(ssid, "editingFinished"));
    const QList<QPair<QString, QString>> words{{"WIFI_SSID1", "61626300"}, {"WIFI_SSID2", "00000000"},
                                               {"WIFI_SSID3", "00000000"}, {"WIFI_SSID4", "00000000"}};
    for (const auto &[name, bytes] : words) {
        const QJsonObject set = _peer->peer().waitForEvent("paramSet", {{"name", name}}, kWaitMs);
        QCOMPARE(set.value("bytes").toString(), bytes);
        QCOMPARE(set.value("component").toInt(), 240);
    }

    // Two error answers in a row end the polling (the timer also rests while a request is out).
    QTRY_VERIFY_WITH_TIMEOUT(page->property("_polling").toBool(), kWaitMs);
    QVERIFY(bridge.putFile(QStringLiteral("status.json"), R"({"errors": [{"message": "bridge busy"}]})"));
    QTRY_COMPARE_WITH_TIMEOUT(page->property("_errors").toInt(), 2, kWaitMs);
    QVERIFY(!page->property("_polling").toBool());
    QVERIFY2(_warnings.isEmpty(), qPrintable(_warnings.join('\n')));
}

OBK_REGISTER_TEST(VehicleConfigViewXvfbTest);
#include "VehicleConfigViewXvfbTest.moc"
