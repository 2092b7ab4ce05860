#include "Vehicle/Parameter/ParameterPeer.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "AutoPilotPlugins/AutoPilotPlugin.h"
#include "FactSystem/Fact.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QPointer>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlError>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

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

private:
    static constexpr const char *envFlag = "OBK_VEHICLE_CONFIG_ON_DISPLAY";
    static constexpr int kWaitMs = 60000;
    bool onDisplay();
    // Connects the copter, opens the main window and the setup view by clicks.
    bool openView();
    QQuickItem *find(const QString &name) const { return XvfbRun::find(_window->contentItem(), name); }
    QQuickItem *shown(const QString &name);
    bool clickShown(const QString &name);
    QString loaded() const;
    void screenshot(const QString &name);

    std::unique_ptr<ParameterPeer> _peer;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    std::unique_ptr<QQuickWindow> _window;
    QStringList _warnings;
};

void VehicleConfigViewXvfbTest::initTestCase()
{
    XvfbRun::prepareWindowProcess(envFlag);
    if (XvfbRun::onDisplay(envFlag)) {
        QDir().mkpath(QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts"));
    }
}

void VehicleConfigViewXvfbTest::init()
{
    if (XvfbRun::onDisplay(envFlag)) {
        XvfbRun::freshWindowSettings();
        OBKTest::useLocalMapOrigins();
    }
}

void VehicleConfigViewXvfbTest::cleanup()
{
    _window.reset();
    _engine.reset();
    OBKTest::setActiveVehicleNow(nullptr);
    _peer.reset();
    _warnings.clear();
}

bool VehicleConfigViewXvfbTest::onDisplay()
{
    if (XvfbRun::onDisplay(envFlag)) {
        return true;
    }
    XvfbRun::runCurrentCaseOnDisplay(envFlag, "VehicleConfigViewXvfbTest");
    return false;
}

QQuickItem *VehicleConfigViewXvfbTest::shown(const QString &name)
{
    QQuickItem *item = nullptr;
    if (!QTest::qWaitFor([&] { return (item = find(name)) && item->isVisible() && item->width() > 0; }, kWaitMs)) {
        qWarning() << "not shown:" << name;
        return nullptr;
    }
    return OBKTest::waitForFrameSwap(_window.get(), kWaitMs) ? item : nullptr;
}

bool VehicleConfigViewXvfbTest::clickShown(const QString &name)
{
    QQuickItem *item = shown(name);
    if (!item) {
        return false;
    }
    XvfbRun::click(item);
    return true;
}

QString VehicleConfigViewXvfbTest::loaded() const
{
    QQuickItem *loader = find(QStringLiteral("vehicleConfig_panelLoader"));
    return loader ? loader->property("source").toString() : QString();
}

void VehicleConfigViewXvfbTest::screenshot(const QString &name)
{
    (void) OBKTest::waitForFrameSwap(_window.get(), kWaitMs);
    _window->grabWindow().save(QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts/vehicle-config-%1.png").arg(name));
}

bool VehicleConfigViewXvfbTest::openView()
{
    _peer = std::make_unique<ParameterPeer>();
    // The offline set leaves out what a battery monitor of its own would bring.
    const QJsonArray battery = ParameterPeer::asList({{"BATT_CAPACITY", 6, 3300},
                                                      {"BATT_VOLT_MULT", 9, 10.1},
                                                      {"BATT_AMP_PERVLT", 9, 17.0},
                                                      {"BATT_AMP_OFFSET", 9, 0.0}});
    if (!_peer->start({{"file", QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/ardupilot/offline-editing/Copter.OfflineEditing.params")},
                       {"list", battery}},
                      MAV_AUTOPILOT_ARDUPILOTMEGA)
        || !_peer->loadAll()) {
        return false;
    }
    _peer->peer().command({{"do", "acks"}, {"scripts", QJsonObject{{"241", "accept"}}}});
    OBKTest::setActiveVehicleNow(_peer->fixture().vehicle());
    _window.reset(XvfbRun::createMainWindow(_engine));
    if (!_window) {
        return false;
    }
    connect(_engine.get(), &QQmlEngine::warnings, this, [this](const QList<QQmlError> &warnings) {
        for (const QQmlError &warning : warnings) {
            if (warning.url().toString().contains(QLatin1String("VehicleSetup"))) {
                _warnings << warning.toString();
            }
        }
    });
    _window->resize(1280, 800);
    return QTest::qWaitForWindowExposed(_window.get(), OBKTest::peerStartMs) && clickShown(QStringLiteral("viewSelectButton"))
           && clickShown(QStringLiteral("selectView_vehicleConfig")) && shown(QStringLiteral("vehicleConfig_root"));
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
    QVERIFY(shown(QStringLiteral("apmAirframe_frameClass")));
    _peer->manager()->getParameter(-1, QStringLiteral("FRAME_CLASS"))->setRawValue(1);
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
        QTest::keyClick(_window.get(), c);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("vehicleConfig_comp_Radio"))->isVisible(), kWaitMs);
    QVERIFY(find(QStringLiteral("vehicleConfig_comp_Joystick"))->isVisible());
    QVERIFY(!find(QStringLiteral("vehicleConfig_summary"))->isVisible());
    screenshot(QStringLiteral("search"));
    // A keyword of one section: its page shows opened, with that section only.
    QTest::keyClick(_window.get(), Qt::Key_A, Qt::ControlModifier);
    for (const char c : QByteArray("ekf3")) {
        QTest::keyClick(_window.get(), c);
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
    QVERIFY(QMetaObject::invokeMethod(_window.get(), "showKnownVehicleComponentConfigPage",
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
    QVERIFY2(_warnings.isEmpty(), qPrintable(_warnings.join('\n')));
}

OBK_REGISTER_TEST(VehicleConfigViewXvfbTest);
#include "VehicleConfigViewXvfbTest.moc"
