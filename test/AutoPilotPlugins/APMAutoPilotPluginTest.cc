/*
 * Runs the setup plug-in against a simulated vehicle and checks which pages it offers, when they
 * count as finished and which page blocks another. Before a test body runs, a fresh peer is
 * started and the plug-in is taken from its vehicle, but the parameters are not loaded yet. Page
 * checks therefore come after a loadAll(), since the list stays empty before that. Tests find
 * pages by name, write parameters as the vehicle's facts and then read the page state or count its
 * signals. Tests for other vehicle kinds or parameters start a peer of their own or replace the
 * shared one. The methods ending in _data supply the rows for the test of the same name.
 */
#include "Vehicle/Parameter/ParameterPeer.h"
#include "common/AppMessageRecorder.h"
#include "common/OBKTestMain.h"

#include "AutoPilotPlugins/APM/APMAutoPilotPlugin.h"
#include "AutoPilotPlugins/APM/APMSensorsComponent.h"
#include "AutoPilotPlugins/AutoPilotPlugin.h"
#include "AutoPilotPlugins/VehicleComponent.h"
#include "FactSystem/Fact.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// The ArduPilot setup plug-in on a scripted copter serving the offline Copter parameters: its
// pages, their finished state as parameters change, and the page that must be finished first.
class APMAutoPilotPluginTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    // Leaves _plugin as it is; init() assigns it again before the next test body uses it.
    void cleanup() { _peer.reset(); }
    void pagesAfterParameters();
    void airspeedPageFirst();
    void subPages_data();
    void subPages();
    void vehicleKinds_data();
    void vehicleKinds();
    void frameBeforeRadio();
    void radioFollowsMapping();
    void powerSectionsFollowMonitors();
    void sensorsSetupNeeded_data();
    void sensorsSetupNeeded();
    void failsafeSectionsOfACopter();
    void serviceBulletinParameters_data();
    void serviceBulletinParameters();

private:
    VehicleComponent *page(const QString &name) const;
    // Asks the manager on every call, so it follows whichever peer _peer holds at that moment.
    Fact *param(const QString &name) const { return _peer->manager()->getParameter(-1, name); }

    std::unique_ptr<ParameterPeer> _peer;
    // Not owned: it is taken from the current peer's vehicle, so whoever replaces _peer must fetch
    // it again, as vehicleKinds() does.
    AutoPilotPlugin *_plugin = nullptr;
};

// QtTest calls this before every test function and every data row, so parameter changes made by
// one row cannot reach the next. It stops short of loadAll() because pagesAfterParameters() needs
// to see the plug-in before the parameters arrive.
void APMAutoPilotPluginTest::init()
{
    _peer = std::make_unique<ParameterPeer>();
    QVERIFY(_peer->start({{"file", QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/ardupilot/offline-editing/Copter.OfflineEditing.params")}},
                         MAV_AUTOPILOT_ARDUPILOTMEGA));
    _plugin = _peer->fixture().vehicle()->autopilotPlugin();
    QVERIFY(_plugin);
}

// Looks a page up by its exact name in the plug-in's current list. If two pages share a name, the
// first one is returned. No match gives null, which vehicleKinds() uses to prove that a page is
// absent.
VehicleComponent *APMAutoPilotPluginTest::page(const QString &name) const
{
    for (const QVariant &element : _plugin->vehicleComponents()) {
        auto *component = qobject_cast<VehicleComponent *>(element.value<QObject *>());
        if (component && component->name() == name) {
            return component;
        }
    }
    return nullptr;
}

// Covers the page list before and after loading, its order, that it is built a single time, and
// the lookup of pages by their known role.
void APMAutoPilotPluginTest::pagesAfterParameters()
{
    // Asked for too early: nothing is built, and a later call builds the list.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Call to vehicleComponents prior to parametersReady"));
    // The expected warning has to be registered before this call. QtTest also fails the test if
    // the announced message does not appear, so the warning itself is checked too.
    QVERIFY(_plugin->vehicleComponents().isEmpty());
    QVERIFY(_peer->loadAll());

    QStringList names;
    // Kept for the comparison further down: the variants hold pointers, so equal lists mean the
    // same page objects and not merely the same names.
    const QVariantList pages = _plugin->vehicleComponents();
    for (const QVariant &element : pages) {
        names << qobject_cast<VehicleComponent *>(element.value<QObject *>())->name();
    }
    // Sorted by name, whatever order they were made in.
    QCOMPARE(names, (QStringList{"ESC", "Failsafes", "Flight Modes", "Flight Safety", "Frame", "Gimbal", "Joystick",
                                 "Logging", "Motors", "Power", "Radio", "Remote Support", "Scripting", "Sensors",
                                 "Servo Outputs", "Tuning", "Tuning - Advanced"}));
    // Built once.
    QCOMPARE(_plugin->vehicleComponents(), pages);
    // Both sides are pointers, so the lookup by role must return the very object that is in the
    // page list.
    QCOMPARE(_plugin->findKnownVehicleComponent(AutoPilotPlugin::KnownRadioVehicleComponent), page("Radio"));
    QCOMPARE(_plugin->findKnownVehicleComponent(AutoPilotPlugin::KnownJoystickVehicleComponent), page("Joystick"));
    QCOMPARE(_plugin->findKnownVehicleComponent(AutoPilotPlugin::KnownPowerVehicleComponent), page("Power"));
    QCOMPARE(_plugin->findKnownVehicleComponent(AutoPilotPlugin::KnownFlightModesVehicleComponent), page("Flight Modes"));
    QCOMPARE(_plugin->findKnownVehicleComponent(AutoPilotPlugin::KnownSensorsVehicleComponent), page("Sensors"));
    QCOMPARE(_plugin->findKnownVehicleComponent(AutoPilotPlugin::KnownSafetyVehicleComponent), page("Flight Safety"));
    // FRAME_CLASS 0 and an uncalibrated radio: setup remains.
    QVERIFY(!_plugin->setupComplete());
}

// Needs its own peer, because the shared one was started in init() without the extra parameter,
// and what a peer serves is given to start().
void APMAutoPilotPluginTest::airspeedPageFirst()
{
    // A copter reporting an airspeed sensor type: 18 pages, Airspeed first.
    auto peer = std::make_unique<ParameterPeer>();
    // ARSPD_TYPE is served with the value 2 next to the offline file. The plain copter of
    // pagesAfterParameters() has 17 pages and no Airspeed, so this parameter accounts for the
    // eighteenth.
    QVERIFY(peer->start({{"file", QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/ardupilot/offline-editing/Copter.OfflineEditing.params")},
                         {"list", ParameterPeer::asList({{"ARSPD_TYPE", 2, 0}})}},
                        MAV_AUTOPILOT_ARDUPILOTMEGA));
    QVERIFY(peer->loadAll());
    const QVariantList pages = peer->fixture().vehicle()->autopilotPlugin()->vehicleComponents();
    QCOMPARE(pages.size(), 18);
    // The list is sorted by name, which puts the added page ahead of ESC instead of at the end.
    QCOMPARE(qobject_cast<VehicleComponent *>(pages.first().value<QObject *>())->name(), QStringLiteral("Airspeed"));
    QCOMPARE(qobject_cast<VehicleComponent *>(pages.at(1).value<QObject *>())->name(), QStringLiteral("ESC"));
}

void APMAutoPilotPluginTest::subPages_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("patch");
    QTest::addColumn<QStringList>("shown");
    // Counts the pages named Frame whether or not they have a setup page. At 3.4 there is one,
    // missing from the shown list because its setup source is empty; at 3.5.2 there are two, of
    // which one is shown.
    QTest::addColumn<int>("framePages");
    // Pages with a setup page of their own, as the sidebar lists them.
    QTest::newRow("3.4") << 3 << 4 << 0
                         << QStringList{"ESC", "Failsafes", "Flight Modes", "Flight Safety", "Gimbal", "Joystick", "Lights",
                                        "Logging", "Power", "Remote Support", "Scripting", "Sensors", "Servo Outputs"}
                         << 1;
    QTest::newRow("3.5.2") << 3 << 5 << 2
                           << QStringList{"ESC", "Failsafes", "Flight Safety", "Frame", "Gimbal", "Joystick", "Lights",
                                          "Logging", "Power", "Remote Support", "Scripting", "Sensors", "Servo Outputs"}
                           << 2;
    QTest::newRow("4.0") << 4 << 0 << 0
                         << QStringList{"ESC", "Failsafes", "Flight Safety", "Frame", "Gimbal", "Joystick", "Lights", "Logging",
                                        "Motors", "Power", "Remote Support", "Scripting", "Sensors", "Servo Outputs"}
                         << 2;
}

void APMAutoPilotPluginTest::subPages()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, patch);
    QFETCH(QStringList, shown);
    QFETCH(int, framePages);
    // A sub needs its own parameter file and vehicle type, so a separate peer is used; _peer and
    // _plugin play no part in this test.
    auto peer = std::make_unique<ParameterPeer>();
    QVERIFY(peer->start({{"file", QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/ardupilot/offline-editing/Sub.OfflineEditing.params")}},
                        MAV_AUTOPILOT_ARDUPILOTMEGA, {}, MAV_TYPE_SUBMARINE));
    // The version must be set before the pages are first asked for. The list is built once and
    // depends on the version, so a later change would come too late.
    peer->fixture().vehicle()->setFirmwareVersion(major, minor, patch);
    QVERIFY(peer->loadAll());
    QStringList withPage;
    int frames = 0;
    for (const QVariant &element : peer->fixture().vehicle()->autopilotPlugin()->vehicleComponents()) {
        auto *component = qobject_cast<VehicleComponent *>(element.value<QObject *>());
        frames += component->name() == QLatin1String("Frame") ? 1 : 0;
        // An empty setup source means the page exists in the list but has nothing to open, so it
        // is left out of the names compared with the sidebar.
        if (!component->setupSource().isEmpty()) {
            withPage << component->name();
        }
        // No radio and no tuning on a sub.
        QVERIFY(component->name() != QLatin1String("Radio") && component->name() != QLatin1String("Tuning"));
    }
    QCOMPARE(withPage, shown);
    QCOMPARE(frames, framePages);
}

// The present and absent lists name just the pages that matter for a row, not the whole set. Only
// the major version is given; the test derives the minor one from it.
void APMAutoPilotPluginTest::vehicleKinds_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("vehicleType");
    QTest::addColumn<int>("major");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    const QString copter = QStringLiteral("Copter");
    const QString plane = QStringLiteral("Plane");
    QTest::newRow("helicopter 3.6") << copter << int(MAV_TYPE_HELICOPTER) << 3 << QStringList{"Tuning - Advanced", "Frame"}
                                    << QStringList{"Heli", "WiFi Bridge"};
    QTest::newRow("helicopter 4.0") << copter << int(MAV_TYPE_HELICOPTER) << 4 << QStringList{"Heli", "Tuning - Advanced"}
                                    << QStringList{};
    QTest::newRow("plane") << plane << int(MAV_TYPE_FIXED_WING) << 4 << QStringList{"Tuning", "Airspeed"}
                           << QStringList{"Tuning - Advanced", "Heli", "Lights"};
    // A VTOL is served the Plane parameters, so what sets it apart from the plane row is the
    // vehicle type alone.
    QTest::newRow("VTOL") << plane << int(MAV_TYPE_VTOL_FIXEDROTOR) << 4 << QStringList{"Tuning", "Failsafes"}
                          << QStringList{"Tuning - Advanced"};
}

// Pages by kind of vehicle: a helicopter's Heli page from 4.0 on and its frame without setup, a
// plane's tuning page without a page of its own, and the pages a VTOL does not support.
void APMAutoPilotPluginTest::vehicleKinds()
{
    QFETCH(QString, file);
    QFETCH(int, vehicleType);
    QFETCH(int, major);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    // One scripted vehicle at a time: the first one's clock goes with it.
    _plugin = nullptr;
    // Resetting first is needed because make_unique would otherwise build the new peer while the
    // old one is still alive; the assignment destroys the old one only afterwards.
    _peer.reset();
    _peer = std::make_unique<ParameterPeer>();
    QVERIFY(_peer->start({{"file", QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/ardupilot/offline-editing/%1.OfflineEditing.params").arg(file)}},
                         MAV_AUTOPILOT_ARDUPILOTMEGA, {}, MAV_TYPE(vehicleType)));
    // Major 3 becomes 3.6.0 and major 4 becomes 4.0.0, matching the row names. As in subPages(),
    // this comes before the pages are built.
    _peer->fixture().vehicle()->setFirmwareVersion(major, major == 3 ? 6 : 0, 0);
    QVERIFY(_peer->loadAll());
    // page() reads _plugin, so it has to point to the new vehicle's plug-in before the lists below
    // are checked.
    _plugin = _peer->fixture().vehicle()->autopilotPlugin();
    for (const QString &name : present) {
        QVERIFY2(page(name), qPrintable(name));
    }
    for (const QString &name : absent) {
        QVERIFY2(!page(name), qPrintable(name));
    }
    if (vehicleType == MAV_TYPE_HELICOPTER) {
        VehicleComponent *frame = page("Frame");
        // Shows that the parameter is there. The frame page asks for no setup because of the kind
        // of vehicle, not because FRAME_CLASS is missing.
        QVERIFY(_peer->manager()->parameterExists(-1, "FRAME_CLASS"));
        QVERIFY(!frame->requiresSetup());
        QVERIFY(frame->setupComplete());
        QVERIFY(frame->setupSource().isEmpty() && frame->summaryQmlSource().isEmpty());
    }
    if (vehicleType == MAV_TYPE_FIXED_WING) {
        // No page of its own, so no sidebar entry; its sections are still the copter tuning ones.
        QVERIFY(page("Tuning")->setupSource().isEmpty());
        QVERIFY(!page("Tuning")->sections().isEmpty());
        // The plane's text names fewer failsafes than the copter's: RC, EKF and dead reckoning are
        // left out.
        QCOMPARE(page("Failsafes")->description(), QStringLiteral("Configure battery, GCS, and throttle failsafes."));
    }
    if (vehicleType == MAV_TYPE_VTOL_FIXEDROTOR) {
        // Pages a VTOL does not support stay in the list and open one shared notice. Flight Safety
        // shows the notice as its summary too, while Failsafes has no summary at all.
        const QUrl notSupported("qrc:/qml/Orbisk/VehicleSetup/APMNotSupported.qml");
        QCOMPARE(page("Failsafes")->setupSource(), notSupported);
        QVERIFY(page("Failsafes")->summaryQmlSource().isEmpty());
        QCOMPARE(page("Flight Safety")->setupSource(), notSupported);
        QCOMPARE(page("Flight Safety")->summaryQmlSource(), notSupported);
        // Although it is served Plane parameters, the VTOL gets the same text as the copter, not
        // the plane's.
        QCOMPARE(page("Failsafes")->description(),
                 QStringLiteral("Configure battery, GCS, RC, throttle, EKF, and dead reckoning failsafes."));
    }
}

// Follows the chain of prerequisites to its end. prerequisiteSetup() returns the name of the page
// that must be finished first, or an empty string if nothing blocks. Setting the frame unblocks
// the radio, finishing the radio unblocks the flight modes, and an accelerometer offset completes
// the whole setup.
void APMAutoPilotPluginTest::frameBeforeRadio()
{
    QVERIFY(_peer->loadAll());
    VehicleComponent *frame = page("Frame");
    VehicleComponent *radio = page("Radio");
    QVERIFY(frame && radio);
    QVERIFY(frame->requiresSetup());
    // FRAME_CLASS is 0 in the offline file, which counts as no frame chosen.
    QVERIFY(!frame->setupComplete());
    // Six pages wait for the frame, the radio among them, so Flight Modes names Frame here
    // although the radio is unfinished as well: the earlier link of the chain is reported first.
    QCOMPARE(_plugin->prerequisiteSetup(radio), QStringLiteral("Frame"));
    QCOMPARE(_plugin->prerequisiteSetup(page("Power")), QStringLiteral("Frame"));
    QCOMPARE(_plugin->prerequisiteSetup(page("Flight Modes")), QStringLiteral("Frame"));
    QCOMPARE(_plugin->prerequisiteSetup(page("Sensors")), QStringLiteral("Frame"));
    QCOMPARE(_plugin->prerequisiteSetup(page("Flight Safety")), QStringLiteral("Frame"));
    QCOMPARE(_plugin->prerequisiteSetup(page("Tuning")), QStringLiteral("Frame"));
    // These four are not held back even while the frame is unset. Tuning waits for it but Tuning -
    // Advanced does not.
    QCOMPARE(_plugin->prerequisiteSetup(page("Failsafes")), QString());
    QCOMPARE(_plugin->prerequisiteSetup(page("Joystick")), QString());
    QCOMPARE(_plugin->prerequisiteSetup(page("Gimbal")), QString());
    QCOMPARE(_plugin->prerequisiteSetup(page("Tuning - Advanced")), QString());

    QSignalSpy frameChanged(frame, &VehicleComponent::setupCompleteChanged);
    param("FRAME_CLASS")->setRawValue(1);
    QCOMPARE(frameChanged.count(), 1);
    QVERIFY(frame->setupComplete());
    QCOMPARE(_plugin->prerequisiteSetup(radio), QString());
    // Flight modes wait for the radio next; RC3_TRIM 1501 finishes it.
    QCOMPARE(_plugin->prerequisiteSetup(page("Flight Modes")), QStringLiteral("Radio"));
    param("RC3_TRIM")->setRawValue(1501);
    QCOMPARE(_plugin->prerequisiteSetup(page("Flight Modes")), QString());
    // The accelerometers are still uncalibrated.
    QVERIFY(!_plugin->setupComplete());
    // One axis away from 0 is enough to count the accelerometers as calibrated; X and Y stay 0.
    // With the frame and radio done, this was the last open item.
    param("INS_ACCOFFS_Z")->setRawValue(0.01);
    QVERIFY(_plugin->setupComplete());
}

// The radio page watches the channels that the RCMAP parameters point to, so it has to move its
// watch when the mapping changes. The running signal count shows which writes it hears.
void APMAutoPilotPluginTest::radioFollowsMapping()
{
    QVERIFY(_peer->loadAll());
    VehicleComponent *radio = page("Radio");
    QVERIFY(radio);
    QSignalSpy changed(radio, &VehicleComponent::setupCompleteChanged);
    // Every mapped channel at 1100/1900/1500: not calibrated.
    QVERIFY(!radio->setupComplete());
    // Moving one trim by a single step, from 1500 to 1501, is enough to leave the uncalibrated
    // pattern.
    param("RC3_TRIM")->setRawValue(1501);
    QCOMPARE(changed.count(), 1);
    QVERIFY(radio->setupComplete());

    // The throttle moves to channel 5: channel 3 is no longer watched, channel 5 is.
    param("RCMAP_THROTTLE")->setRawValue(5);
    // The change of mapping is itself announced, since the finished state may differ for the new
    // channel.
    QCOMPARE(changed.count(), 2);
    param("RC3_TRIM")->setRawValue(1500);
    // Still 2: writing the old throttle channel no longer reaches the page.
    QCOMPARE(changed.count(), 2);
    param("RC5_TRIM")->setRawValue(1502);
    // Channel 5 is now watched, so its trim raises the count to 3.
    QCOMPARE(changed.count(), 3);

    // No throttle channel at all: never finished.
    param("RCMAP_THROTTLE")->setRawValue(0);
    // A mapping of 0 points to no channel, so the calibrated values on the other channels do not
    // help.
    QVERIFY(!radio->setupComplete());
}

// The sections of the power page depend on which battery monitors are on, and a change is
// announced so that a view can reload them.
void APMAutoPilotPluginTest::powerSectionsFollowMonitors()
{
    QVERIFY(_peer->loadAll());
    VehicleComponent *power = page("Power");
    QVERIFY(power);
    // Nine battery monitors, all off.
    QCOMPARE(power->sections(), QStringList{"Disabled Batteries"});
    QSignalSpy changed(power, &VehicleComponent::sectionsChanged);
    param("BATT_MONITOR")->setRawValue(4);
    QCOMPARE(changed.count(), 1);
    // A monitor value other than 0 gives the battery its own section. The disabled section stays
    // because the other eight monitors are still off.
    QCOMPARE(power->sections(), (QStringList{"Battery 1", "Disabled Batteries"}));
    // The keywords are keyed by section name, so they must be looked up with the same text that
    // sections() returns.
    const QStringList keywords = power->sectionKeywords().value("Battery 1").toStringList();
    QVERIFY(keywords.contains("power module"));
    QVERIFY(keywords.contains("Amps per volt"));
}

void APMAutoPilotPluginTest::sensorsSetupNeeded_data()
{
    // Parameters set on top of the offline copter (three used, calibrated compasses; accelerometer
    // offsets all 0).
    QTest::addColumn<QVariantMap>("changes");
    QTest::addColumn<bool>("compassNeeded");
    QTest::addColumn<bool>("accelNeeded");
    QTest::newRow("as served") << QVariantMap{} << false << true;
    // The accelerometer counts as calibrated as soon as one axis differs from 0.
    QTest::newRow("one accel offset") << QVariantMap{{"INS_ACCOFFS_X", 0.2}} << false << false;
    // The compass rule is the stricter one: a single 0 among the offsets of a compass in use means
    // it needs calibration.
    QTest::newRow("used compass, one offset 0") << QVariantMap{{"COMPASS_OFS_Y", 0.0}} << true << true;
    // COMPASS_USE2 at 0 excuses the second compass from the offset rule. The accelerometer offset
    // is added so that the expected result is a finished page.
    QTest::newRow("unused compass, offsets 0")
        << QVariantMap{{"COMPASS_USE2", 0}, {"COMPASS_OFS2_X", 0.0}, {"COMPASS_OFS2_Y", 0.0}, {"INS_ACCOFFS_Y", 1.0}} << false << false;
    // Here a device id of 0 excuses the third compass, although its use flag is left alone.
    QTest::newRow("absent compass, offsets 0")
        << QVariantMap{{"COMPASS_DEV_ID3", 0}, {"COMPASS_OFS3_Z", 0.0}, {"INS_ACCOFFS_Y", 1.0}} << false << false;
}

void APMAutoPilotPluginTest::sensorsSetupNeeded()
{
    QFETCH(QVariantMap, changes);
    QFETCH(bool, compassNeeded);
    QFETCH(bool, accelNeeded);
    QVERIFY(_peer->loadAll());
    auto *sensors = qobject_cast<APMSensorsComponent *>(page("Sensors"));
    QVERIFY(sensors);
    QVERIFY(sensors->requiresSetup());
    QSignalSpy changed(sensors, &VehicleComponent::setupCompleteChanged);
    // QVariantMap iterates in key order, so COMPASS_OFS2_X is zeroed before COMPASS_USE2 turns the
    // compass off. The page may pass through another state in between, which is why the verdicts
    // are read after the loop.
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        param(it.key())->setRawValue(it.value());
    }
    // The signal comes once for every parameter written, not once per change of the result: the
    // row with four changes expects four signals even though some leave the verdict as it was.
    QCOMPARE(changed.count(), changes.size());
    QCOMPARE(sensors->compassSetupNeeded(), compassNeeded);
    QCOMPARE(sensors->accelSetupNeeded(), accelNeeded);
    // The page is finished when neither kind of sensor needs calibration, so either one alone
    // holds it back.
    QCOMPARE(sensors->setupComplete(), !compassNeeded && !accelNeeded);
}

void APMAutoPilotPluginTest::failsafeSectionsOfACopter()
{
    QVERIFY(_peer->loadAll());
    VehicleComponent *failsafes = page("Failsafes");
    VehicleComponent *safety = page("Flight Safety");
    QVERIFY(failsafes && safety);
    // Only the copter's sections; the batteries are all off.
    QCOMPARE(failsafes->sections(), (QStringList{"Ground Station Failsafe", "RC Failsafe", "Throttle Failsafe", "EKF Failsafe",
                                                 "Dead Reckoning Failsafe", "Other Failsafe Options"}));
    QVERIFY(failsafes->sectionKeywords().value("Ground Station Failsafe").toStringList().contains("rssi"));
    QCOMPARE(safety->sections(), (QStringList{"Return to Launch", "GeoFence", "Arming Checks"}));
    QCOMPARE(failsafes->setupSource(), QUrl("qrc:/qml/Orbisk/VehicleSetup/APMFailsafesComponent.qml"));
    QCOMPARE(safety->summaryQmlSource(), QUrl("qrc:/qml/Orbisk/VehicleSetup/APMFlightSafetyComponentSummary.qml"));
    QCOMPARE(failsafes->description(), QStringLiteral("Configure battery, GCS, RC, throttle, EKF, and dead reckoning failsafes."));
    // A second monitor brings its battery failsafe section.
    param("BATT2_MONITOR")->setRawValue(4);
    // The first monitor is still off, so the number in the section name follows the monitor and is
    // not a count of active batteries.
    QVERIFY(failsafes->sections().contains(QStringLiteral("Battery Failsafe 2")));
}

// The rows show that the verdict needs all its conditions together: a high enough mask, no third
// accelerometer and no third gyro. Changing one of them is enough to lift it.
void APMAutoPilotPluginTest::serviceBulletinParameters_data()
{
    // The offline copter has a third IMU enabled (mask 127) that reports no device.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("bad");
    QTest::newRow("as served") << QString() << 0 << true;
    QTest::newRow("mask 7") << "INS_ENABLE_MASK" << 7 << true;
    // 6 is 110 in binary, so the bit worth 4 is still set and only the lowest one is gone compared
    // with 7. That already lifts the verdict, so it does not hang on the third bit alone.
    QTest::newRow("mask 6") << "INS_ENABLE_MASK" << 6 << false;
    QTest::newRow("third accelerometer found") << "INS_ACC3_ID" << 2753044 << false;
    QTest::newRow("third gyro found") << "INS_GYR3_ID" << 2752780 << false;
}

void APMAutoPilotPluginTest::serviceBulletinParameters()
{
    QFETCH(QString, name);
    QFETCH(int, value);
    QFETCH(bool, bad);
    QVERIFY(_peer->loadAll());
    // The first row names no parameter and so checks the values as they were loaded.
    if (!name.isEmpty()) {
        param(name)->setRawValue(value);
    }
    QCOMPARE(APMAutoPilotPlugin::badCubeBlackParameters(_peer->manager()), bad);
    // The bulletin is about one board on a serial port: a network link never warns.
    AppMessageRecorder messages;
    // Called directly on every row, including those where the parameters are judged bad, so the
    // silence below comes from the link and not from the parameters.
    qobject_cast<APMAutoPilotPlugin *>(_plugin)->_checkForBadCubeBlack(true);
    QVERIFY(messages.messages().isEmpty());
}

OBK_REGISTER_TEST(APMAutoPilotPluginTest);
#include "APMAutoPilotPluginTest.moc"
