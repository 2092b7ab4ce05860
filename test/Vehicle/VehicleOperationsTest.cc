/*
 * Drives a Vehicle against a scripted peer and checks both ends: the frames that reached the peer,
 * and the signals, properties and messages on the application side. A test starts the peer, calls
 * an action and lets the traffic arrive before it reads the frames; flushing the other way is what
 * delivers acknowledgements and heartbeats to the vehicle. Delays and retries are passed with the
 * fixture's advance(). The plug-in, the active vehicle and the joystick hook are shared by the
 * whole process, so init() and cleanup() put them back around each test.
 */
#include "PeerVehicleFixture.h"
#include "TestFirmwarePlugin.h"
#include "common/AppMessageRecorder.h"
#include "common/OBKTestMain.h"

#include "Vehicle/MessageIntervalSequence.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/TerrainQueryCoordinator.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtPositioning/QGeoCoordinate>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>
#include <functional>

// The Fly view's actions against the scripted vehicle over UDP, with a generic plug-in whose
// capabilities each test sets: refusals, orbit and region of interest on the wire, arming
// through the property, the on-screen joystick and the PID-tuning message rates.
class VehicleOperationsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void refusalsSendNothing_data();
    void refusalsSendNothing();
    void orbit_data();
    void orbit();
    void regionOfInterest_data();
    void regionOfInterest();
    void armedWaitsForHeartbeat();
    void virtualJoystick_data();
    void virtualJoystick();
    void writableProperties();
    void pidTuningModeSwitchRestoresThenApplies();
    void unansweredIntervalDoesNotStall();

private:
    bool startPeer(const QJsonObject &config = {});
    Vehicle *vehicle() const { return _fixture->vehicle(); }
    // Every command frame the peer received, once everything sent has reached it.
    QList<QJsonObject> commandFramesAtPeer();
    QList<QPair<int, int>> intervalsAtPeer() const;
    bool ackInterval();

    std::unique_ptr<PeerVehicleFixture> _fixture;
    std::unique_ptr<AppMessageRecorder> _messages;
};

namespace {

constexpr int kCommandInt = MAV_PROTOCOL_CAPABILITY_COMMAND_INT;
const QGeoCoordinate kCenter(47.3977419, 8.5455938, 488.25);

} // namespace

void VehicleOperationsTest::init()
{
    TestFirmwarePlugin::instance()->reset();
    _fixture = std::make_unique<PeerVehicleFixture>();
    _messages = std::make_unique<AppMessageRecorder>();
}

// The order matters. The active vehicle is cleared and the phase delay run out while the fixture
// still holds the vehicle, so the switch can finish before the vehicle is destroyed. The plug-in
// is reset last, once the fixture is gone.
void VehicleOperationsTest::cleanup()
{
    Vehicle::setJoystickEnabledCheck({});
    MultiVehicleManager::instance()->setActiveVehicle(nullptr);
    _fixture->advance(MultiVehicleManager::kPhaseDelayMsecs);
    _fixture.reset();
    _messages.reset();
    TestFirmwarePlugin::instance()->reset();
}

// The autopilot is inserted after the caller's settings and so replaces any they contain. A failed
// start is logged and returned as false, so callers wrap this in QVERIFY to stop the test there.
bool VehicleOperationsTest::startPeer(const QJsonObject &config)
{
    QString error;
    QJsonObject peerConfig = config;
    peerConfig.insert("autopilot", int(MAV_AUTOPILOT_GENERIC));
    if (!_fixture->start(peerConfig, &error, false, MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR)) {
        qWarning() << error;
        return false;
    }
    return true;
}

// The COMMAND_INT frames follow the COMMAND_LONG ones whatever the order of sending, which is
// enough for a check that nothing was sent.
QList<QJsonObject> VehicleOperationsTest::commandFramesAtPeer()
{
    QList<QJsonObject> frames = _fixture->fieldsAtPeer(QStringLiteral("COMMAND_LONG"));
    frames.append(_fixture->fieldsAtPeer(QStringLiteral("COMMAND_INT")));
    return frames;
}

// Gives the message id and the interval in microseconds of each rate request: {31, 10000} asks for
// message 31 every 10 ms, and an interval of 0 asks for its default rate. Callers flush toward the
// peer first.
QList<QPair<int, int>> VehicleOperationsTest::intervalsAtPeer() const
{
    QList<QPair<int, int>> pairs;
    for (const QJsonObject &frame : _fixture->commandsAtPeer(MAV_CMD_SET_MESSAGE_INTERVAL)) {
        const QJsonObject fields = frame.value("fields").toObject();
        pairs.append({fields.value("param1").toInt(), fields.value("param2").toInt()});
    }
    return pairs;
}

// Two flushes in this order: the first brings the acknowledgement to the vehicle, which may send
// its next request in response; the second brings that request to the peer. Result 0 is
// MAV_RESULT_ACCEPTED.
bool VehicleOperationsTest::ackInterval()
{
    _fixture->peer().command({{"do", "ack"}, {"command", MAV_CMD_SET_MESSAGE_INTERVAL}, {"result", 0}});
    return _fixture->flushFromPeer() && _fixture->flushToPeer();
}

void VehicleOperationsTest::refusalsSendNothing_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("capabilities");
    QTest::addColumn<QString>("refusal"); // empty: refused without a word

    const QString guided = QStringLiteral("Guided mode not supported by Vehicle.");
    const QString roi = QStringLiteral("ROI mode not supported by Vehicle.");
    QTest::newRow("land") << "land" << 0 << guided;
    QTest::newRow("RTL") << "rtl" << 0 << guided;
    QTest::newRow("takeoff") << "takeoff" << 0 << guided;
    QTest::newRow("change altitude") << "altitude" << 0 << guided;
    QTest::newRow("ground speed") << "groundspeed" << 0 << guided;
    // Heading has a check and a text of its own: guided mode alone is not enough.
    QTest::newRow("heading") << "heading" << int(FirmwarePlugin::CapabilityGuidedMode)
                             << QStringLiteral("Change Heading not supported by Vehicle.");
    QTest::newRow("orbit") << "orbit" << int(FirmwarePlugin::CapabilityGuidedMode)
                           << QStringLiteral("Orbit mode not supported by Vehicle.");
    QTest::newRow("ROI") << "roi" << 0 << roi;
    QTest::newRow("stop ROI") << "stopRoi" << 0 << roi;
    QTest::newRow("pause") << "pause" << 0 << QStringLiteral("Pause not supported by vehicle.");
    // The capability is granted here, so the invalid coordinate is the sole ground for refusal.
    QTest::newRow("ROI at an invalid coordinate") << "roiInvalid" << int(FirmwarePlugin::CapabilityROIMode) << QString();
}

void VehicleOperationsTest::refusalsSendNothing()
{
    QFETCH(QString, action);
    QFETCH(int, capabilities);
    QFETCH(QString, refusal);
    TestFirmwarePlugin::instance()->capabilities = capabilities;
    QVERIFY(startPeer());
    vehicle()->_setCapabilities(kCommandInt);
    QSignalSpy roiSpy(vehicle(), &Vehicle::roiCoordChanged);

    // Maps the names in the data table to calls. A name missing here would yield an empty
    // std::function, and calling that throws std::bad_function_call.
    const QHash<QString, std::function<void()>> actions = {
        {"land", [this] { vehicle()->guidedModeLand(); }},
        {"rtl", [this] { vehicle()->guidedModeRTL(false); }},
        {"takeoff", [this] { vehicle()->guidedModeTakeoff(10); }},
        {"altitude", [this] { vehicle()->guidedModeChangeAltitude(5, false); }},
        {"groundspeed", [this] { vehicle()->guidedModeChangeGroundSpeedMetersSecond(3); }},
        {"heading", [this] { vehicle()->guidedModeChangeHeading(kCenter); }},
        {"orbit", [this] { vehicle()->guidedModeOrbit(kCenter, 30, 500); }},
        {"roi", [this] { vehicle()->guidedModeROI(kCenter); }},
        {"stopRoi", [this] { vehicle()->stopGuidedModeROI(); }},
        {"pause", [this] { vehicle()->pauseVehicle(); }},
        {"roiInvalid", [this] { vehicle()->guidedModeROI(QGeoCoordinate()); }},
    };
    actions.value(action)();

    QCOMPARE(_messages->texts(), refusal.isEmpty() ? QStringList() : QStringList{refusal});
    QVERIFY(commandFramesAtPeer().isEmpty());
    // SET_MODE is a message of its own and not a command, so the check on command frames would
    // miss a mode change.
    QVERIFY(_fixture->fieldsAtPeer(QStringLiteral("SET_MODE")).isEmpty());
    QCOMPARE(roiSpy.count(), 0);
}

void VehicleOperationsTest::orbit_data()
{
    QTest::addColumn<bool>("commandInt");
    QTest::newRow("COMMAND_INT in frame 0, degrees x 10^7") << true;
    QTest::newRow("COMMAND_LONG, every parameter a float") << false;
}

void VehicleOperationsTest::orbit()
{
    QFETCH(bool, commandInt);
    TestFirmwarePlugin::instance()->capabilities = FirmwarePlugin::CapabilityOrbitMode;
    QVERIFY(startPeer());
    vehicle()->_setCapabilities(commandInt ? kCommandInt : 0);

    vehicle()->guidedModeOrbit(kCenter, 30, 512.5);

    QVERIFY(_fixture->flushToPeer());
    const QList<QJsonObject> sent = _fixture->commandsAtPeer(MAV_CMD_DO_ORBIT);
    QCOMPARE(sent.size(), 1);
    const QJsonObject fields = sent.first().value("fields").toObject();
    QCOMPARE(sent.first().value("name").toString(), QString(commandInt ? "COMMAND_INT" : "COMMAND_LONG"));
    QCOMPARE(fields.value("target_component").toInt(), vehicle()->defaultComponentId());
    QCOMPARE(fields.value("param1").toDouble(), 30.0);
    // This parameter has to be NaN. JSON has no NaN, so it may arrive as something that is not a
    // number at all; both forms count.
    QVERIFY(!fields.value("param2").isDouble() || std::isnan(fields.value("param2").toDouble()));
    QCOMPARE(fields.value("param3").toDouble(), 5.0);
    if (commandInt) {
        QCOMPARE(fields.value("frame").toInt(), int(MAV_FRAME_GLOBAL));
        QCOMPARE(fields.value("x").toInt(), qRound(kCenter.latitude() * 1e7));
        QCOMPARE(fields.value("y").toInt(), qRound(kCenter.longitude() * 1e7));
        QCOMPARE(fields.value("z").toDouble(), 512.5);
    } else {
        // COMMAND_LONG carries floats. Near 47 degrees they are about 0.000004 degrees apart, so
        // the expected value takes the same rounding; 512.5 fits a float exactly.
        QCOMPARE(fields.value("param5").toDouble(), double(float(kCenter.latitude())));
        QCOMPARE(fields.value("param6").toDouble(), double(float(kCenter.longitude())));
        QCOMPARE(fields.value("param7").toDouble(), 512.5);
    }
}

// The limit is on the magnitude and excludes 83000 itself: 82999 goes out, 83000 and -83000 do
// not. NaN, the altitude of a two-dimensional coordinate, is let through.
void VehicleOperationsTest::regionOfInterest_data()
{
    QTest::addColumn<double>("altitude");
    QTest::addColumn<bool>("sent");

    QTest::newRow("50 m") << 50.0 << true;
    QTest::newRow("no altitude passes") << qQNaN() << true;
    QTest::newRow("83000 m ignored") << 83000.0 << false;
    QTest::newRow("-83000 m ignored") << -83000.0 << false;
    QTest::newRow("just below the limit") << 82999.0 << true;
}

// Any firmware but PX4 sends the location at once, relative to home.
void VehicleOperationsTest::regionOfInterest()
{
    QFETCH(double, altitude);
    QFETCH(bool, sent);
    TestFirmwarePlugin::instance()->capabilities = FirmwarePlugin::CapabilityROIMode;
    QVERIFY(startPeer({{"acks", QJsonObject{{QString::number(MAV_CMD_DO_SET_ROI_LOCATION), "accept"}}}}));
    vehicle()->_setCapabilities(kCommandInt);
    QSignalSpy roiSpy(vehicle(), &Vehicle::roiCoordChanged);
    QSignalSpy enabledSpy(vehicle(), &Vehicle::isROIEnabledChanged);

    const QGeoCoordinate target(kCenter.latitude(), kCenter.longitude(), altitude);
    vehicle()->guidedModeROI(target);

    QVERIFY(_fixture->flushToPeer());
    const QList<QJsonObject> frames = _fixture->commandsAtPeer(MAV_CMD_DO_SET_ROI_LOCATION);
    QCOMPARE(frames.size(), sent ? 1 : 0);
    // The new coordinate is expected as soon as the command is out, without waiting for the
    // acknowledgement. An altitude beyond the limit gives neither frame nor signal, and no message
    // either.
    QCOMPARE(roiSpy.count(), sent ? 1 : 0);
    QVERIFY(_messages->texts().isEmpty());
    if (!sent) {
        return;
    }
    const QJsonObject fields = frames.first().value("fields").toObject();
    QCOMPARE(fields.value("frame").toInt(), int(MAV_FRAME_GLOBAL_RELATIVE_ALT));
    QCOMPARE(fields.value("x").toInt(), qRound(kCenter.latitude() * 1e7));
    const QGeoCoordinate signalled = roiSpy.first().first().value<QGeoCoordinate>();
    QCOMPARE(signalled.latitude(), target.latitude());
    QCOMPARE(signalled.longitude(), target.longitude());
    // Enabled once the vehicle accepts it.
    QVERIFY(!_fixture->peer().waitForEvent(QStringLiteral("acked"), {{"command", MAV_CMD_DO_SET_ROI_LOCATION}}).isEmpty());
    // The peer has to have sent its acknowledgement before this flush, hence the wait above; the
    // flush then hands it to the vehicle, which sets the enabled flag.
    QVERIFY(_fixture->flushFromPeer());
    QCOMPARE(enabledSpy.count(), 1);
    QVERIFY(vehicle()->isROIEnabled());
}

void VehicleOperationsTest::armedWaitsForHeartbeat()
{
    QVERIFY(startPeer({{"acks", QJsonObject{{QString::number(MAV_CMD_COMPONENT_ARM_DISARM), "accept"}}}}));
    QSignalSpy armedSpy(vehicle(), &Vehicle::armedChanged);

    // Writing the property sends a request and does not set the value. setProperty() returns true
    // because the property is writable, while armed() goes on reading false.
    QVERIFY(vehicle()->setProperty("armed", true));
    QVERIFY(!vehicle()->armed());
    QCOMPARE(armedSpy.count(), 0);

    QVERIFY(_fixture->flushToPeer());
    const QList<QJsonObject> sent = _fixture->commandsAtPeer(MAV_CMD_COMPONENT_ARM_DISARM);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().value("name").toString(), QStringLiteral("COMMAND_LONG"));
    const QJsonObject fields = sent.first().value("fields").toObject();
    // A param1 of 1 asks to arm, and a param2 of 0 leaves the vehicle's own arming checks in
    // force.
    QCOMPARE(fields.value("param1").toDouble(), 1.0);
    QCOMPARE(fields.value("param2").toDouble(), 0.0);

    // The peer arms and says so in its HEARTBEAT: only then does the property follow.
    QVERIFY(_fixture->flushFromPeer());
    QVERIFY(vehicle()->armed());
    QCOMPARE(armedSpy.count(), 1);
}

// Three conditions must hold at once to keep the on-screen sticks silent: a hook is installed, it
// answers true, and the vehicle is the active one. The third row alone meets them all.
void VehicleOperationsTest::virtualJoystick_data()
{
    QTest::addColumn<bool>("hookInstalled");
    QTest::addColumn<bool>("joystickActive");
    QTest::addColumn<bool>("vehicleActive");
    QTest::addColumn<bool>("sends");

    QTest::newRow("no joystick manager") << false << false << true << true;
    QTest::newRow("no joystick for the vehicle") << true << false << true << true;
    QTest::newRow("joystick flies the active vehicle") << true << true << true << false;
    QTest::newRow("joystick, but another vehicle is active") << true << true << false << true;
}

void VehicleOperationsTest::virtualJoystick()
{
    QFETCH(bool, hookInstalled);
    QFETCH(bool, joystickActive);
    QFETCH(bool, vehicleActive);
    QFETCH(bool, sends);
    QVERIFY(startPeer());
    if (hookInstalled) {
        Vehicle::setJoystickEnabledCheck([joystickActive](const Vehicle *) { return joystickActive; });
    }
    if (vehicleActive) {
        // Activation takes effect after a delay, which is run out before the test relies on it.
        MultiVehicleManager::instance()->setActiveVehicle(vehicle());
        _fixture->advance(MultiVehicleManager::kPhaseDelayMsecs);
        QCOMPARE(MultiVehicleManager::instance()->activeVehicle(), vehicle());
    }

    // Called by name through the meta-object system, so the test also fails if the method stops
    // being invokable. Values are scaled by 1000: the first argument, 0.5, arrives as y 500, the
    // second, -0.25, as x -250 and the fourth, 1.0, as z 1000.
    QVERIFY(QMetaObject::invokeMethod(vehicle(), "virtualTabletJoystickValue", Q_ARG(double, 0.5),
                                      Q_ARG(double, -0.25), Q_ARG(double, 0.0), Q_ARG(double, 1.0)));

    const QList<QJsonObject> controls = _fixture->fieldsAtPeer(QStringLiteral("MANUAL_CONTROL"));
    QCOMPARE(controls.size(), sends ? 1 : 0);
    if (sends) {
        QCOMPARE(controls.first().value("y").toInt(), 500);
        QCOMPARE(controls.first().value("x").toInt(), -250);
        QCOMPARE(controls.first().value("z").toInt(), 1000);
        QCOMPARE(controls.first().value("buttons").toInt(), 0);
        QCOMPARE(controls.first().value("buttons2").toInt(), 0);
        // The on-screen sticks have no extra axes: none is flagged, so the vehicle reads none.
        QCOMPARE(controls.first().value("enabled_extensions").toInt(), 0);
        for (const char *axis : {"s", "t", "aux1", "aux2", "aux3", "aux4", "aux5", "aux6"}) {
            QCOMPARE(controls.first().value(QLatin1String(axis)).toInt(), 0);
        }
    }
}

void VehicleOperationsTest::writableProperties()
{
    QVERIFY(startPeer());
    QSignalSpy checkListSpy(vehicle(), &Vehicle::checkListStateChanged);
    QSignalSpy soloSpy(vehicle(), &Vehicle::soloFirmwareChanged);

    // The check list tells its page every write, even of the same value.
    const QVariant notSetUp = QVariant::fromValue(Vehicle::CheckListNotSetup);
    QVERIFY(vehicle()->setProperty("checkListState", notSetUp));
    QVERIFY(vehicle()->setProperty("checkListState", notSetUp));
    QCOMPARE(checkListSpy.count(), 2);

    // The flag starts false, so writing false changes nothing; of the two writes of true, the
    // first alone is a change. Unlike the check list state, this property signals changes, not
    // writes.
    QVERIFY(vehicle()->setProperty("soloFirmware", false));
    QCOMPARE(soloSpy.count(), 0);
    QVERIFY(vehicle()->setProperty("soloFirmware", true));
    QVERIFY(vehicle()->setProperty("soloFirmware", true));
    QCOMPARE(soloSpy.count(), 1);
    QVERIFY(vehicle()->soloFirmware());
}

void VehicleOperationsTest::pidTuningModeSwitchRestoresThenApplies()
{
    // The peer is told not to answer by itself, so that each acknowledgement comes from
    // ackInterval() and the sequence can be watched step by step.
    QVERIFY(startPeer({{"acks", QJsonObject{{QString::number(MAV_CMD_SET_MESSAGE_INTERVAL), "silent"}}}}));
    using Pairs = QList<QPair<int, int>>;

    // The first request goes out unprompted. The first acknowledgement releases the second request
    // and the second leaves the sequence idle, which gives {83, 10000} and then {31, 10000}.
    vehicle()->setPIDTuningTelemetryMode(Vehicle::ModeRateAndAttitude);
    QVERIFY(ackInterval());
    QVERIFY(ackInterval());
    QCOMPARE(intervalsAtPeer(), (Pairs{{83, 10000}, {31, 10000}}));
    QVERIFY(vehicle()->messageIntervalSequence()->isIdle());

    // Each step waits for the answer to the one before.
    vehicle()->setPIDTuningTelemetryMode(Vehicle::ModeVelocityAndPosition);
    QVERIFY(_fixture->flushToPeer());
    // mid(2) skips the two requests of the first mode. The old rates are restored last set first,
    // 31 and then 83, both with interval 0, before the new mode's first rate is requested.
    QCOMPARE(intervalsAtPeer().mid(2), (Pairs{{31, 0}}));
    QVERIFY(ackInterval());
    QCOMPARE(intervalsAtPeer().mid(2), (Pairs{{31, 0}, {83, 0}}));
    QVERIFY(ackInterval());
    QCOMPARE(intervalsAtPeer().mid(2), (Pairs{{31, 0}, {83, 0}, {85, 10000}}));
    QVERIFY(ackInterval());
    QCOMPARE(intervalsAtPeer().mid(2), (Pairs{{31, 0}, {83, 0}, {85, 10000}, {32, 10000}}));
    // The fourth request is out but not yet acknowledged, so the sequence still counts as busy.
    QVERIFY(!vehicle()->messageIntervalSequence()->isIdle());
    QVERIFY(ackInterval());
    QVERIFY(vehicle()->messageIntervalSequence()->isIdle());

    // Disabled only restores.
    vehicle()->setPIDTuningTelemetryMode(Vehicle::ModeDisabled);
    QVERIFY(ackInterval());
    QVERIFY(ackInterval());
    // Six requests came before: two for the first mode and four for the switch. What is left is
    // the restore of the second mode, again in reverse: 32 and then 85.
    QCOMPARE(intervalsAtPeer().mid(6), (Pairs{{32, 0}, {85, 0}}));
    QVERIFY(vehicle()->messageIntervalSequence()->isIdle());
}

// A command the vehicle never acknowledges steps the sequence too: waiting for an answer that will not come would
// leave the telemetry mode half applied for good.
void VehicleOperationsTest::unansweredIntervalDoesNotStall()
{
    QVERIFY(startPeer({{"acks", QJsonObject{{QString::number(MAV_CMD_SET_MESSAGE_INTERVAL), "silent"}}}}));
    using Pairs = QList<QPair<int, int>>;

    vehicle()->setPIDTuningTelemetryMode(Vehicle::ModeRateAndAttitude);
    QVERIFY(_fixture->flushToPeer());
    // The peer stays silent: nothing is in flight from it while the queue runs out of retries.
    _fixture->advance(10000);
    QVERIFY(_fixture->flushToPeer());
    // Retries may add copies of a request, so the whole list is not compared. It is enough that 83
    // came first, that 31 was requested at all and that it came last.
    const Pairs sent = intervalsAtPeer();
    QVERIFY2(sent.contains(QPair<int, int>(31, 10000)), "the second rate never went out");
    QCOMPARE(sent.first(), (QPair<int, int>(83, 10000)));
    QCOMPARE(sent.last(), (QPair<int, int>(31, 10000)));
}

OBK_REGISTER_TEST(VehicleOperationsTest);
#include "VehicleOperationsTest.moc"
