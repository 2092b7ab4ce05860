/*
 * Each test has the same course: start() builds a fresh simulated vehicle and stores its plug-in,
 * loadAll() on the peer brings in the parameters, and only then are the pages looked up by name
 * and questioned. The order matters because the plug-in gives an empty page list and a warning
 * until the parameters are in. Tests shape the vehicle either beforehand, through values and extra
 * parameters given to start(), or afterwards, by writing to a live parameter and checking that the
 * same page object reacts. The peer and the plug-in pointer are the only state the tests share.
 */
#include "Vehicle/Parameter/ParameterPeer.h"
#include "common/AppMessageRecorder.h"
#include "common/LogLineRecorder.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include "AutoPilotPlugins/AutoPilotPlugin.h"
#include "AutoPilotPlugins/PX4/SensorsComponent.h"
#include "AutoPilotPlugins/VehicleComponent.h"
#include "FactSystem/Fact.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QJsonArray>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// The PX4 setup plug-in on a scripted quad serving PX4's offline parameters: the pages it builds,
// which page waits for which, when each page counts as finished, and the hardware-in-the-loop warning.
class PX4AutoPilotPluginTest : public QObject
{
    Q_OBJECT

private slots:
    // Enabled before the first test because pagesAfterParameters searches the log for lines
    // recorded under Vehicle.Actuators.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("Vehicle.Actuators.PX4AutoPilotPlugin.debug=true")); }
    // Qt Test runs this after each test function and after each data row, so no vehicle outlives
    // its test. The plug-in pointer isn't cleared here: use it only after start() has succeeded in
    // the same test.
    void cleanup() { _peer.reset(); }
    void pagesAfterParameters();
    void flightModesWaitForAirframeThenRadio();
    void pagesFinishedByParameters_data();
    void pagesFinishedByParameters();
    void sensorsSectionsFollowCompass();
    void hardwareInTheLoopWarnsAtEachLoad();
    void syslinkOnceParametersReady();
    void radioNeedsNoSetupWithoutRc();
    void noSensorsPageInHardwareInTheLoop();
    void pageFilesByVehicleType_data();
    void pageFilesByVehicleType();
    void airspeedRulesByFirmware_data();
    void airspeedRulesByFirmware();

private:
    // Leaves the vehicle connected but its parameters not loaded, so that a test can install
    // recorders or set a firmware version before it calls loadAll(). Wrap it in QVERIFY: on false
    // the plug-in pointer can't be used.
    bool start(const QJsonObject &values = {}, const QJsonArray &extraParams = {}, MAV_TYPE type = MAV_TYPE_QUADROTOR);
    // Gives nullptr for a name that isn't in the list, which is how the tests check that a page is
    // absent.
    VehicleComponent *page(const QString &name) const;
    // Needs a peer from start(). The tests write through the result without checking it, so ask
    // only for parameters the vehicle has loaded.
    Fact *param(const QString &name) const { return _peer->manager()->getParameter(-1, name); }

    // Owns the simulated side and the fixture through which the vehicle is reached.
    std::unique_ptr<ParameterPeer> _peer;
    // Borrowed from the vehicle and never deleted here; each start replaces it.
    AutoPilotPlugin *_plugin = nullptr;
};

bool PX4AutoPilotPluginTest::start(const QJsonObject &values, const QJsonArray &extraParams, MAV_TYPE type)
{
    // A test may start twice: the assignment destroys the earlier peer before the new one is
    // started below.
    _peer = std::make_unique<ParameterPeer>();
    // The file is the base set. "values" changes parameters that the file has, while "list" adds
    // ones that it lacks.
    if (!_peer->start({{"file", QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/px4/PX4.OfflineEditing.params")},
                       {"hash", true},
                       {"values", values},
                       {"list", extraParams}},
                      MAV_AUTOPILOT_PX4, {}, type)) {
        return false;
    }
    _plugin = _peer->fixture().vehicle()->autopilotPlugin();
    return _plugin != nullptr;
}

VehicleComponent *PX4AutoPilotPluginTest::page(const QString &name) const
{
    // Asks the plug-in for its list at each call, so a call made before the parameters are loaded
    // finds nothing and also triggers the plug-in's warning.
    for (const QVariant &element : _plugin->vehicleComponents()) {
        auto *component = qobject_cast<VehicleComponent *>(element.value<QObject *>());
        if (component && component->name() == name) {
            return component;
        }
    }
    return nullptr;
}

void PX4AutoPilotPluginTest::pagesAfterParameters()
{
    QVERIFY(start());
    // Must come before the call that warns. The text has to match exactly, spelling included, and
    // Qt Test fails the test if the message never arrives.
    QTest::ignoreMessage(QtWarningMsg, "Call to vehicleCompenents prior to parametersReady");
    QVERIFY(_plugin->vehicleComponents().isEmpty());

    // Both recorders must exist before loadAll(), since the log lines and the message checked
    // below come up during the load or the first building of the pages.
    LogLineRecorder log(QStringLiteral("Vehicle.Actuators"));
    AppMessageRecorder messages;
    QVERIFY(_peer->loadAll());
    QStringList names;
    const QVariantList pages = _plugin->vehicleComponents();
    for (const QVariant &element : pages) {
        names << qobject_cast<VehicleComponent *>(element.value<QObject *>())->name();
    }
    // No actuator metadata: the motor test page in place of the actuators page.
    QCOMPARE(names, (QStringList{"Airframe", "Flight Behavior", "Flight Modes", "Joystick", "Motors", "PID Tuning", "Power",
                                 "Radio", "Safety", "Sensors"}));
    QVERIFY(log.contains("  - Vehicle did not provide actuators metadata via component information"));
    QVERIFY(log.contains("  → Using legacy Motor page instead"));
    // The variants hold object pointers, so equality means the very same pages: a second call must
    // not build new ones.
    QCOMPARE(_plugin->vehicleComponents(), pages);

    QCOMPARE(_plugin->findKnownVehicleComponent(AutoPilotPlugin::KnownSensorsVehicleComponent), page("Sensors"));
    QCOMPARE(_plugin->findKnownVehicleComponent(AutoPilotPlugin::KnownSafetyVehicleComponent), page("Safety"));
    QCOMPARE(_plugin->findKnownVehicleComponent(AutoPilotPlugin::KnownPowerVehicleComponent), page("Power"));
    QVERIFY(!_plugin->setupComplete());
    QVERIFY(messages.contains("Configuration tasks remain before this vehicle is ready to fly."));

    // A quad: copter tuning and the flight behaviour page; the page files exist.
    QCOMPARE(page("PID Tuning")->setupSource().toString(), QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/PX4TuningComponentCopter.qml"));
    QCOMPARE(page("Flight Behavior")->setupSource().toString(), QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/PX4FlightBehaviorCopter.qml"));
    QCOMPARE(page("Sensors")->summaryQmlSource().toString(), QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/PX4SensorsComponentSummary.qml"));
}

void PX4AutoPilotPluginTest::flightModesWaitForAirframeThenRadio()
{
    QVERIFY(start());
    QVERIFY(_peer->loadAll());
    VehicleComponent *modes = page("Flight Modes");
    QVERIFY(modes);
    // The result is the name of the page to finish first, or an empty string when nothing stands
    // in the way.
    QCOMPARE(_plugin->prerequisiteSetup(modes), QStringLiteral("Airframe"));
    for (const char *name : {"Sensors", "Power", "Safety", "PID Tuning"}) {
        QCOMPARE(_plugin->prerequisiteSetup(page(name)), QStringLiteral("Airframe"));
    }
    QCOMPARE(_plugin->prerequisiteSetup(page("Radio")), QString());
    QCOMPARE(_plugin->prerequisiteSetup(page("Joystick")), QString());

    // The count is read straight after the write with no event loop in between, so the page has to
    // signal from within setRawValue().
    QSignalSpy airframeChanged(page("Airframe"), &VehicleComponent::setupCompleteChanged);
    param("SYS_AUTOSTART")->setRawValue(4001);
    QCOMPARE(airframeChanged.count(), 1);
    QCOMPARE(_plugin->prerequisiteSetup(page("Sensors")), QString());
    QCOMPARE(_plugin->prerequisiteSetup(modes), QStringLiteral("Radio"));
    // Three functions share channel 2 and roll later gets 1, which is enough to clear the radio
    // step: the check asks whether each is mapped, not whether the channels differ.
    for (const char *name : {"RC_MAP_PITCH", "RC_MAP_YAW", "RC_MAP_THROTTLE"}) {
        param(name)->setRawValue(2);
    }
    // Roll still unmapped.
    QCOMPARE(_plugin->prerequisiteSetup(modes), QStringLiteral("Radio"));
    param("RC_MAP_ROLL")->setRawValue(1);
    QCOMPARE(_plugin->prerequisiteSetup(modes), QString());

    // Without radio input nothing comes first, not even an unset airframe.
    param("SYS_AUTOSTART")->setRawValue(0);
    param("RC_MAP_ROLL")->setRawValue(0);
    param("COM_RC_IN_MODE")->setRawValue(1);
    QCOMPARE(_plugin->prerequisiteSetup(modes), QString());
    QVERIFY(!page("Radio")->requiresSetup());
    QVERIFY(page("Radio")->setupComplete());
}

void PX4AutoPilotPluginTest::pagesFinishedByParameters_data()
{
    QTest::addColumn<QString>("pageName");
    QTest::addColumn<QJsonObject>("values");
    QTest::addColumn<bool>("complete");

    // Rows with no values test the offline set as it is.
    QTest::newRow("power: no cells") << "Power" << QJsonObject{} << false;
    QTest::newRow("power: cells") << "Power" << QJsonObject{{"BAT1_N_CELLS", 4}} << true;
    // The cell count stays as in the first row, which is unfinished, so the source of -1 alone
    // makes the page finished.
    QTest::newRow("power: unused battery") << "Power" << QJsonObject{{"BAT1_SOURCE", -1}} << true;
    // The same 4 cells as in the finished row above, but an empty voltage of 0 makes the page
    // unfinished again.
    QTest::newRow("power: no empty voltage") << "Power" << QJsonObject{{"BAT1_N_CELLS", 4}, {"BAT1_V_EMPTY", 0}} << false;
    QTest::newRow("sensors: none calibrated") << "Sensors" << QJsonObject{} << false;
    QTest::newRow("sensors: all calibrated")
        << "Sensors" << QJsonObject{{"CAL_GYRO0_ID", 1}, {"CAL_ACC0_ID", 2}, {"CAL_MAG0_ID", 3}} << true;
    // Gyroscope and accelerometer have ids but the compass has none. With SYS_HAS_MAG at 0 the
    // page is finished; the next row has the same two ids without that setting and is not.
    QTest::newRow("sensors: no compass needed")
        << "Sensors" << QJsonObject{{"CAL_GYRO0_ID", 1}, {"CAL_ACC0_ID", 2}, {"SYS_HAS_MAG", 0}} << true;
    QTest::newRow("sensors: compass missing") << "Sensors" << QJsonObject{{"CAL_GYRO0_ID", 1}, {"CAL_ACC0_ID", 2}} << false;
    QTest::newRow("airframe: unset") << "Airframe" << QJsonObject{} << false;
    QTest::newRow("airframe: quad") << "Airframe" << QJsonObject{{"SYS_AUTOSTART", 4001}} << true;
}

void PX4AutoPilotPluginTest::pagesFinishedByParameters()
{
    QFETCH(QString, pageName);
    QFETCH(QJsonObject, values);
    QFETCH(bool, complete);
    QVERIFY(start(values));
    QVERIFY(_peer->loadAll());
    VehicleComponent *component = page(pageName);
    QVERIFY(component);
    // Checked apart from completion because a page that needs no setup can also report itself
    // complete, as the radio page does without radio input.
    QVERIFY(component->requiresSetup());
    QCOMPARE(component->setupComplete(), complete);
}

void PX4AutoPilotPluginTest::sensorsSectionsFollowCompass()
{
    // Only the accelerometer gets an id, so the sections must be judged one by one.
    QVERIFY(start({{"CAL_ACC0_ID", 2}}));
    QVERIFY(_peer->loadAll());
    VehicleComponent *sensors = page("Sensors");
    QVERIFY(sensors);
    QVERIFY(sensors->showFirstSectionOnRootClick());
    // A quad has no airspeed sensor to calibrate.
    QCOMPARE(sensors->sections(), (QStringList{"Compass", "Gyroscope", "Accelerometer", "Level Horizon", "Orientations"}));
    QVERIFY(!sensors->sectionSetupComplete("Compass"));
    QVERIFY(!sensors->sectionSetupComplete("Gyroscope"));
    QVERIFY(sensors->sectionSetupComplete("Accelerometer"));
    QVERIFY(!sensors->sectionSetupComplete("Level Horizon"));
    QVERIFY(sensors->sectionSetupComplete("Orientations"));
    QVERIFY(!sensors->property("airspeedCalSupported").toBool());

    QSignalSpy changed(sensors, &VehicleComponent::setupCompleteChanged);
    // The gyroscope is still uncalibrated, so the page has not gone from unfinished to finished.
    // The one signal tells that a parameter behind the result changed, and listeners have to read
    // the state again.
    param("SYS_HAS_MAG")->setRawValue(0);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(sensors->sections().first(), QStringLiteral("Gyroscope"));
    // A section that has left the list counts as complete, so it can't hold the page back.
    QVERIFY(sensors->sectionSetupComplete("Compass"));
}

void PX4AutoPilotPluginTest::hardwareInTheLoopWarnsAtEachLoad()
{
    const QString warning = QStringLiteral("Warning: Hardware In The Loop (HITL) simulation is enabled for this vehicle.");
    {
        QVERIFY(start());
        // Lives only in this block, so that the second vehicle's messages go to a recorder of
        // their own and the count starts at zero.
        AppMessageRecorder messages;
        QVERIFY(_peer->loadAll());
        QVERIFY(!messages.contains(warning));
    }
    QVERIFY(start({{"SYS_HITL", 1}}));
    AppMessageRecorder messages;
    QVERIFY(_peer->loadAll());
    QCOMPARE(messages.texts().count(warning), 1);
    // The parameter manager runs the checks at every complete load.
    _plugin->parametersReadyPreChecks();
    QCOMPARE(messages.texts().count(warning), 2);
}

void PX4AutoPilotPluginTest::syslinkOnceParametersReady()
{
    // A Crazyflie's radio parameter: the Syslink page, sorted among the others, once the parameters are in.
    // Not before: a page made then would be the whole list from then on, since the list is built once.
    QVERIFY(start({}, {QJsonObject{{"name", "SLNK_RADIO_CHAN"}, {"value", 80}}}));
    QTest::ignoreMessage(QtWarningMsg, "Call to vehicleCompenents prior to parametersReady");
    QVERIFY(_plugin->vehicleComponents().isEmpty());
    QVERIFY(_peer->loadAll());
    QStringList names;
    for (const QVariant &element : _plugin->vehicleComponents()) {
        names << qobject_cast<VehicleComponent *>(element.value<QObject *>())->name();
    }
    QCOMPARE(names, (QStringList{"Airframe", "Flight Behavior", "Flight Modes", "Joystick", "Motors", "PID Tuning", "Power",
                                 "Radio", "Safety", "Sensors", "Syslink"}));
}

void PX4AutoPilotPluginTest::radioNeedsNoSetupWithoutRc()
{
    // Joystick only, no radio mapped at all.
    QVERIFY(start({{"COM_RC_IN_MODE", 1}, {"RC_MAP_ROLL", 0}, {"RC_MAP_PITCH", 0}, {"RC_MAP_YAW", 0}, {"RC_MAP_THROTTLE", 0}}));
    QVERIFY(_peer->loadAll());
    VehicleComponent *radio = page(QStringLiteral("Radio"));
    QVERIFY(radio);
    QVERIFY(!radio->requiresSetup());
    QVERIFY(radio->setupComplete());
    QCOMPARE(_plugin->prerequisiteSetup(radio), QString());
    // The same page object must change its answers at once, without a reload: mode 0 brings the
    // radio back, and with no channel mapped it is unfinished.
    param(QStringLiteral("COM_RC_IN_MODE"))->setRawValue(0);
    QVERIFY(radio->requiresSetup());
    QVERIFY(!radio->setupComplete());
}

void PX4AutoPilotPluginTest::noSensorsPageInHardwareInTheLoop()
{
    // A vehicle in hardware-in-the-loop simulation, saying so in heartbeats of its own.
    _peer = std::make_unique<ParameterPeer>();
    QVERIFY(_peer->start({{"file", QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/px4/PX4.OfflineEditing.params")}, {"hash", true}},
                         MAV_AUTOPILOT_PX4, {{"baseMode", MAV_MODE_FLAG_HIL_ENABLED}, {"heartbeatMs", 200}}));
    _plugin = _peer->fixture().vehicle()->autopilotPlugin();
    QVERIFY(_plugin);
    // The mode reaches the vehicle only by heartbeat. It must have arrived before the pages are
    // first requested, since the list is built then and kept.
    QVERIFY(QTest::qWaitFor([this] {
        _peer->run(50);
        return _peer->fixture().vehicle()->baseMode() & MAV_MODE_FLAG_HIL_ENABLED;
    }, OBKTest::peerStartMs));
    QVERIFY(_peer->loadAll());
    QVERIFY(page(QStringLiteral("Airframe")));
    QVERIFY(!page(QStringLiteral("Sensors")));
    QVERIFY(!_plugin->findKnownVehicleComponent(AutoPilotPlugin::KnownSensorsVehicleComponent));
    // Switched off later: the list stays as it was built.
    _peer->peer().command({{"do", "set"}, {"baseMode", 0}});
    (void)_peer->peer().waitForEvent(QStringLiteral("set"));
    QTRY_VERIFY_WITH_TIMEOUT(!(_peer->fixture().vehicle()->baseMode() & MAV_MODE_FLAG_HIL_ENABLED), OBKTest::peerStartMs);
    QVERIFY(!page(QStringLiteral("Sensors")));
}

void PX4AutoPilotPluginTest::pageFilesByVehicleType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("tuning");
    QTest::addColumn<QString>("behavior");
    QTest::addColumn<QString>("sensorsSummary");
    QTest::newRow("fixed wing") << int(MAV_TYPE_FIXED_WING) << "PX4TuningComponentPlane" << "" << "PX4SensorsComponentSummaryFixedWing";
    QTest::newRow("hexarotor") << int(MAV_TYPE_HEXAROTOR) << "PX4TuningComponentCopter" << "PX4FlightBehaviorCopter"
                               << "PX4SensorsComponentSummary";
    QTest::newRow("tilt-rotor VTOL") << int(MAV_TYPE_VTOL_TILTROTOR) << "PX4TuningComponentVTOL" << ""
                                     << "PX4SensorsComponentSummaryFixedWing";
    QTest::newRow("dodecarotor") << int(MAV_TYPE_DODECAROTOR) << "" << "" << "PX4SensorsComponentSummary";
}

void PX4AutoPilotPluginTest::pageFilesByVehicleType()
{
    QFETCH(int, type);
    QFETCH(QString, tuning);
    QFETCH(QString, behavior);
    QFETCH(QString, sensorsSummary);
    QVERIFY(start({}, {}, MAV_TYPE(type)));
    QVERIFY(_peer->loadAll());
    // The table holds bare names. The hexarotor's PX4TuningComponentCopter becomes the full
    // resource path ending in PX4TuningComponentCopter.qml, while an empty name stays empty
    // instead of becoming a path with no file in it.
    const auto file = [](const QString &name) {
        return name.isEmpty() ? QString() : QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/%1.qml").arg(name);
    };
    // A page without a file keeps its object and leaves the sidebar.
    QVERIFY(page(QStringLiteral("PID Tuning")));
    QVERIFY(page(QStringLiteral("Flight Behavior")));
    QCOMPARE(page(QStringLiteral("PID Tuning"))->setupSource().toString(), file(tuning));
    QCOMPARE(page(QStringLiteral("Flight Behavior"))->setupSource().toString(), file(behavior));
    QCOMPARE(page(QStringLiteral("Sensors"))->summaryQmlSource().toString(), file(sensorsSummary));
}

void PX4AutoPilotPluginTest::airspeedRulesByFirmware_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<QJsonObject>("values");
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<bool>("supported");
    QTest::addColumn<bool>("required");
    // 1.14 counts its airspeed sensors in SYS_HAS_NUM_ASPD, for the rules as for the triggers: one version
    // test for both, so that a change of the parameter the rules read always reaches the page.
    QTest::newRow("1.13, check on") << 1 << 13 << QJsonObject{} << "CBRK_AIRSPD_CHK" << true << true;
    // "breaker" is no parameter name: the test takes it out of the values and uses it for
    // CBRK_AIRSPD_CHK. Rows without it give that parameter 0.
    QTest::newRow("1.13, breaker set") << 1 << 13 << QJsonObject{{"breaker", 162128}} << "CBRK_AIRSPD_CHK" << false << false;
    // An offset other than zero counts as calibrated, so the sensor stays supported but is no
    // longer required.
    QTest::newRow("1.13, calibrated") << 1 << 13 << QJsonObject{{"SENS_DPRES_OFF", 0.5}} << "SENS_DPRES_OFF" << true << false;
    QTest::newRow("1.14, one sensor") << 1 << 14 << QJsonObject{{"SYS_HAS_NUM_ASPD", 1}} << "SYS_HAS_NUM_ASPD" << true << true;
    // The minor number 5 is below 14, yet the newer rules must apply because the major number is
    // higher. A test on the minor number alone would fail here.
    QTest::newRow("2.5, no sensor") << 2 << 5 << QJsonObject{} << "SYS_HAS_NUM_ASPD" << false << false;
}

void PX4AutoPilotPluginTest::airspeedRulesByFirmware()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(QJsonObject, values);
    QFETCH(QString, trigger);
    QFETCH(bool, supported);
    QFETCH(bool, required);
    // The parameters of firmware before 1.14, which the offline set no longer has.
    const QJsonArray older{QJsonObject{{"name", "FW_ARSP_MODE"}, {"value", 0}},
                           QJsonObject{{"name", "CBRK_AIRSPD_CHK"}, {"value", values.take(QStringLiteral("breaker")).toInt()}}};
    // The values must be passed only after take() above has removed "breaker", or it would be
    // handed on as a parameter. A fixed wing is used because a quad has no airspeed section.
    QVERIFY(start(values, older, MAV_TYPE_FIXED_WING));
    // The vehicle exists only after start(), and the version has to be in place before the sensors
    // page is built, so it is set between the two.
    _peer->fixture().vehicle()->setFirmwareVersion(major, minor, 0);
    QVERIFY(_peer->loadAll());
    auto *sensors = qobject_cast<SensorsComponent *>(page(QStringLiteral("Sensors")));
    QVERIFY(sensors);
    QVERIFY(sensors->setupCompleteTriggerParams().contains(trigger));
    QCOMPARE(sensors->airspeedCalSupported(), supported);
    QCOMPARE(sensors->airspeedCalRequired(), required);
    QCOMPARE(sensors->sections().contains(QStringLiteral("Airspeed")), supported);
    // Holds whether or not the section is listed. With the breaker set it is absent and complete;
    // in the calibrated row it is listed and complete; with one sensor on 1.14 it is listed and
    // unfinished.
    QCOMPARE(sensors->sectionSetupComplete(QStringLiteral("Airspeed")), !required);
}

// The moc include after this is needed because the Q_OBJECT class is declared in a source file;
// without it the class's meta-object code would be missing at link time.
OBK_REGISTER_TEST(PX4AutoPilotPluginTest);
#include "PX4AutoPilotPluginTest.moc"
