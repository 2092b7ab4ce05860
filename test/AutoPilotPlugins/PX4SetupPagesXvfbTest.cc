#include "SetupViewXvfb.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "FactSystem/Fact.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <memory>

// The PX4 setup pages in the program's main window on Xvfb, reached by clicks, with a scripted
// PX4 quad serving PX4's offline parameters (no airframe set, three battery slots); the actuators
// page with the quad's actuator metadata.
class PX4SetupPagesXvfbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void pagesFromTheMainWindow();
    void actuatorsFromTheMainWindow();

private:
    static constexpr const char *envFlag = "OBK_PX4_SETUP_ON_DISPLAY";
    static constexpr int kWaitMs = SetupViewXvfb::kWaitMs;
    bool openView();
    QQuickItem *find(const QString &name) const { return _view.find(name); }
    QQuickItem *shown(const QString &name) { return _view.shown(name); }
    bool clickShown(const QString &name) { return _view.clickShown(name); }
    void screenshot(const QString &name) { _view.screenshot(QStringLiteral("px4-setup-") + name); }

    SetupViewXvfb _view;
    ParameterPeer *_peer = nullptr;
    const QStringList &_warnings = _view.warnings();
};

void PX4SetupPagesXvfbTest::initTestCase()
{
    XvfbRun::prepareWindowProcess(envFlag);
    if (XvfbRun::onDisplay(envFlag)) {
        QDir().mkpath(QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts"));
        XvfbRun::freshWindowSettings();
        OBKTest::useLocalMapOrigins();
    }
}

void PX4SetupPagesXvfbTest::cleanup()
{
    _view.reset();
    _peer = nullptr;
}

bool PX4SetupPagesXvfbTest::openView()
{
    const bool open = _view.open({{"file", QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/px4/PX4.OfflineEditing.params")}, {"hash", true}},
                                 MAV_AUTOPILOT_PX4);
    _peer = &_view.peer();
    return open;
}

void PX4SetupPagesXvfbTest::pagesFromTheMainWindow()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "PX4SetupPagesXvfbTest");
        return;
    }
    QVERIFY(openView());
    for (const char *name : {"vehicleConfig_comp_Airframe", "vehicleConfig_comp_Sensors", "vehicleConfig_comp_Radio",
                             "vehicleConfig_comp_FlightModes", "vehicleConfig_comp_Power", "vehicleConfig_comp_Motors",
                             "vehicleConfig_comp_Safety", "vehicleConfig_comp_PIDTuning", "vehicleConfig_comp_FlightBehavior",
                             "vehicleConfig_comp_Joystick"}) {
        QVERIFY2(shown(QString::fromLatin1(name)), name);
    }
    screenshot(QStringLiteral("summary"));

    // No airframe yet: the pages that build on it say so.
    QVERIFY(clickShown(QStringLiteral("vehicleConfig_comp_FlightModes")));
    QQuickItem *message = shown(QStringLiteral("vehicleConfig_messageText"));
    QVERIFY(message);
    QCOMPARE(message->property("text").toString(), QStringLiteral("Airframe setup must be completed prior to Flight Modes setup."));

    QVERIFY(clickShown(QStringLiteral("vehicleConfig_comp_Airframe")));
    QQuickItem *help = shown(QStringLiteral("airframeSetup_helpText"));
    QVERIFY(help);
    QVERIFY(help->property("text").toString().startsWith(QStringLiteral("Airframe is not set. To change this configuration")));
    QVERIFY(shown(QStringLiteral("airframeTypeBox_0")));
    QVERIFY(shown(QStringLiteral("Quadrotor xComboBox")));
    screenshot(QStringLiteral("airframe"));

    // With an airframe the other pages open.
    _peer->manager()->getParameter(-1, QStringLiteral("SYS_AUTOSTART"))->setRawValue(4001);
    QVERIFY(clickShown(QStringLiteral("vehicleConfig_comp_Power")));
    for (const char *section : {"section_Battery1", "section_Battery2", "section_Battery3", "section_ESCPWMCalibration"}) {
        QVERIFY2(shown(QString::fromLatin1(section)), section);
    }
    screenshot(QStringLiteral("power"));

    QVERIFY(clickShown(QStringLiteral("vehicleConfig_comp_Safety")));
    QVERIFY(shown(QStringLiteral("section_Returntolaunchsettings")));
    screenshot(QStringLiteral("safety"));

    QVERIFY(clickShown(QStringLiteral("vehicleConfig_comp_Sensors")));
    QVERIFY(shown(QStringLiteral("sensorsSetup_calibrateCompass")));
    screenshot(QStringLiteral("sensors"));

    // Flight modes also wait for the sticks to be mapped.
    int channel = 1;
    for (const char *map : {"RC_MAP_ROLL", "RC_MAP_PITCH", "RC_MAP_YAW", "RC_MAP_THROTTLE"}) {
        _peer->manager()->getParameter(-1, QString::fromLatin1(map))->setRawValue(channel++);
    }
    QVERIFY(clickShown(QStringLiteral("vehicleConfig_comp_FlightModes")));
    QVERIFY(shown(QStringLiteral("px4FlightModes_channel")));
    screenshot(QStringLiteral("flight-modes"));

    QVERIFY(clickShown(QStringLiteral("vehicleConfig_comp_PIDTuning")));
    QVERIFY(shown(QStringLiteral("pidTuning_tab_RateController")));
    QVERIFY(shown(QStringLiteral("px4Tuning_chart")));
    screenshot(QStringLiteral("tuning"));

    QVERIFY(clickShown(QStringLiteral("vehicleConfig_comp_FlightBehavior")));
    QVERIFY(shown(QStringLiteral("px4FlightBehavior_SYS_VEHICLE_RESP")));
    screenshot(QStringLiteral("flight-behavior"));

    QVERIFY2(_warnings.isEmpty(), qPrintable(_warnings.join('\n')));
}

void PX4SetupPagesXvfbTest::actuatorsFromTheMainWindow()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "PX4SetupPagesXvfbTest");
        return;
    }
    const QString metadata = QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/px4/actuators.sitl-2023.json");
    QFile file(metadata);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    QVERIFY(_view.open({{"file", QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/px4/PX4.OfflineEditing.params")},
                        {"hash", true},
                        {"list", QJsonArray{QJsonObject{{"name", "SYS_CTRL_ALLOC"}, {"value", 1}}}}},
                       MAV_AUTOPILOT_PX4, {}, {{"px4Actuators", QJsonObject{{"metadata", metadata}}}},
                       [&](ParameterPeer &peer) { peer.fixture().vehicle()->setActuatorsMetadata(1, metadata, document); }));
    _peer = &_view.peer();
    screenshot(QStringLiteral("actuators-summary"));

    QVERIFY(clickShown(QStringLiteral("vehicleConfig_comp_Actuators")));
    QVERIFY(shown(QStringLiteral("actuatorGeometryPanel")));
    QVERIFY(shown(QStringLiteral("actuatorGeometryImage")));
    QVERIFY(shown(QStringLiteral("actuatorOutputPanel")));
    QVERIFY(shown(QStringLiteral("actuatorSlider_101")));
    QVERIFY(shown(QStringLiteral("identifyMotorsButton")));
    screenshot(QStringLiteral("actuators"));

    // The safety switch enables the sliders and disables the output configuration.
    QQuickItem *panel = find(QStringLiteral("actuatorOutputPanel"));
    QVERIFY(panel->isEnabled());
    QVERIFY(clickShown(QStringLiteral("actuatorTestingSwitch")));
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isEnabled(), kWaitMs);
    screenshot(QStringLiteral("actuators-testing"));

    QVERIFY2(_warnings.isEmpty(), qPrintable(_warnings.join('\n')));
}

OBK_REGISTER_TEST(PX4SetupPagesXvfbTest);
#include "PX4SetupPagesXvfbTest.moc"
