/*
 * Puts a generic vehicle in front of a scripted peer, changes its mode, goto target, telemetry
 * rates or parameters, and checks the frames the peer receives together with what the operator is
 * told or hears. The firmware plug-in is a singleton whose mode table, capabilities and recorded
 * targets the tests share, so it is reset around every test. Traffic is ordered by flushing:
 * flushFromPeer() after the peer has sent something, flushToPeer() before looking at what it
 * received. Messages to the operator collect in the recorder and announcements in a list filled by
 * a replaced speaker.
 */
#include "PeerVehicleFixture.h"
#include "TestFirmwarePlugin.h"
#include "common/AppMessageRecorder.h"
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/FlyViewSettings.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/MessageIntervalSequence.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/VehicleFlightModes.h"

#include <QtCore/QJsonArray>
#include <QtPositioning/QGeoCoordinate>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The vehicle's flight-mode face against the scripted vehicle over UDP, with a generic plug-in
// whose mode table and capabilities each test sets: mode changes on the wire, the spoken
// announcements, the go-to distance limit, the PID-tuning rates, motor counts and versions.
class VehicleFlightModesTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void setFlightMode_data();
    void setFlightMode();
    void refusalToldWithReason_data();
    void refusalToldWithReason();
    void announcements_data();
    void announcements();
    void gotoDistanceLimit_data();
    void gotoDistanceLimit();
    void pidTuningRatesOneAckAtATime();
    void motorCount_data();
    void motorCount();
    void versionCompare_data();
    void versionCompare();

private:
    // The config goes to the peer as it is, for instance how it acknowledges a command. The
    // autopilot is always the generic one.
    bool startPeer(const QJsonObject &config = {}, MAV_TYPE vehicleType = MAV_TYPE_QUADROTOR);
    Vehicle *vehicle() const { return _fixture->vehicle(); }
    // The vehicle's mode as a HEARTBEAT from the peer gives it.
    bool heartbeat(int baseMode, int customMode);

    std::unique_ptr<PeerVehicleFixture> _fixture;
    std::unique_ptr<AppMessageRecorder> _messages;
    // Announcements in the order in which they were made, filled by the speaker that init()
    // installs.
    QStringList _spoken;
    // Owned by the test and released in cleanup(), so that it also goes away when a check fails
    // halfway.
    Vehicle *_otherVehicle = nullptr;
};

namespace {

constexpr uint32_t kLoiter = 5;
constexpr uint32_t kManual = 1;
constexpr int kCustomModeEnabled = MAV_MODE_FLAG_CUSTOM_MODE_ENABLED;

} // namespace

void VehicleFlightModesTest::init()
{
    TestFirmwarePlugin *plugin = TestFirmwarePlugin::instance();
    plugin->reset();
    // These two are the only modes the plug-in knows; "Acro" serves as the unknown name because it
    // is not in the table.
    plugin->modes = {{QStringLiteral("Loiter"), kLoiter}, {QStringLiteral("Manual"), kManual}};
    _fixture = std::make_unique<PeerVehicleFixture>();
    // Installed as soon as the vehicle is created, so that announcements made while it is still
    // starting up go to the list too.
    _fixture->setOnVehicleCreated([this](Vehicle *created) {
        created->flightModeControl()->setSpeaker([this](const QString &text) { _spoken.append(text); });
    });
    _messages = std::make_unique<AppMessageRecorder>();
    _spoken.clear();
}

void VehicleFlightModesTest::cleanup()
{
    if (_otherVehicle) {
        // Taken out of the list before it is deleted, as the list would otherwise keep a dangling
        // pointer.
        MultiVehicleManager::instance()->vehicles()->removeOne(_otherVehicle);
        delete _otherVehicle;
        _otherVehicle = nullptr;
    }
    _fixture.reset();
    _messages.reset();
    TestFirmwarePlugin::instance()->reset();
    // Settings outlive the test, and gotoDistanceLimit() lowers this one to about 250 m.
    SettingsManager::instance()->flyViewSettings()->maxGoToLocationDistance()->setRawValue(1000);
}

bool VehicleFlightModesTest::startPeer(const QJsonObject &config, MAV_TYPE vehicleType)
{
    QString error;
    // The vehicle type is handed over apart from the config, so that a test can ask for a
    // submarine with the same generic autopilot.
    if (!_fixture->start(config, &error, false, MAV_AUTOPILOT_GENERIC, vehicleType)) {
        qWarning() << error;
        return false;
    }
    return true;
}

bool VehicleFlightModesTest::heartbeat(int baseMode, int customMode)
{
    // Armed state and mode come from the two arguments alone; the other fields stay the same, so a
    // change seen afterwards is due to them.
    _fixture->peer().command({{"do", "send"},
                              {"name", "HEARTBEAT"},
                              {"fields", QJsonObject{{"type", MAV_TYPE_QUADROTOR},
                                                     {"autopilot", MAV_AUTOPILOT_GENERIC},
                                                     {"base_mode", baseMode},
                                                     {"custom_mode", customMode},
                                                     {"system_status", MAV_STATE_STANDBY}}}});
    return _fixture->flushFromPeer();
}

void VehicleFlightModesTest::setFlightMode_data()
{
    QTest::addColumn<bool>("byCommand");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("commands");  // MAV_CMD_DO_SET_MODE frames at the peer
    QTest::addColumn<int>("setModes");  // SET_MODE frames at the peer

    QTest::newRow("by command") << true << "Loiter" << 1 << 0;
    QTest::newRow("SET_MODE") << false << "Loiter" << 0 << 1;
    // An unknown name must be caught before anything goes out, whichever of the two ways the
    // plug-in uses.
    QTest::newRow("unknown name sends nothing") << false << "Acro" << 0 << 0;
    QTest::newRow("unknown name, by command") << true << "Acro" << 0 << 0;
}

void VehicleFlightModesTest::setFlightMode()
{
    QFETCH(bool, byCommand);
    QFETCH(QString, mode);
    QFETCH(int, commands);
    QFETCH(int, setModes);
    TestFirmwarePlugin::instance()->modesByCommand = byCommand;
    // The acks are keyed by the command's number as text. With "accept" the peer answers by
    // itself.
    QVERIFY(startPeer({{"acks", QJsonObject{{QString::number(MAV_CMD_DO_SET_MODE), "accept"}}}}));
    // Armed, in Manual: the armed bit must survive the change.
    QVERIFY(heartbeat(MAV_MODE_FLAG_SAFETY_ARMED | kCustomModeEnabled, kManual));

    if (commands == 0 && setModes == 0) {
        // The name stands in quotation marks in the expected text; a warning that does not come
        // fails the test.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("FirmwarePlugin::setFlightMode failed, flightMode: \"%1\"").arg(mode)));
    }
    // Goes through the property rather than the setter, as a QML binding would.
    vehicle()->setProperty("flightMode", mode);

    const QList<QJsonObject> sent = _fixture->fieldsAtPeer(QStringLiteral("SET_MODE"));
    const QList<QJsonObject> commanded = _fixture->commandsAtPeer(MAV_CMD_DO_SET_MODE);
    QCOMPARE(sent.size(), setModes);
    QCOMPARE(commanded.size(), commands);
    if (setModes) {
        QCOMPARE(sent.first().value("custom_mode").toInt(), int(kLoiter));
        QCOMPARE(sent.first().value("target_system").toInt(), 1);
        // The base mode is made from the vehicle's present state: 128 for armed plus 1 for custom
        // mode, 129 in all. Without the 128 a mode change would ask the vehicle to disarm.
        QCOMPARE(sent.first().value("base_mode").toInt(), MAV_MODE_FLAG_SAFETY_ARMED | kCustomModeEnabled);
    }
    if (commands) {
        // commandsAtPeer() gives whole frames with the fields nested inside, while fieldsAtPeer()
        // above gives the fields directly.
        const QJsonObject fields = commanded.first().value("fields").toObject();
        // The command carries just the custom-mode flag in param1 and the mode's number, 5 for
        // Loiter, in param2.
        QCOMPARE(fields.value("param1").toDouble(), 1.0);
        QCOMPARE(fields.value("param2").toDouble(), double(kLoiter));
        QCOMPARE(fields.value("target_component").toInt(), 1);
    }
}

// A refused change by command is told once, with the vehicle's first warning (or worse) since the
// request, though it come a little after the acknowledgement; else with the refusal's result.
void VehicleFlightModesTest::refusalToldWithReason_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("textsBefore");  // "severity:text", before the acknowledgement
    QTest::addColumn<int>("laterMs");              // after it: texts after that long
    QTest::addColumn<QStringList>("textsAfter");
    QTest::addColumn<int>("toldAfterMs");          // -1: nothing told
    QTest::addColumn<QStringList>("told");

    const QString refused = QStringLiteral("Vehicle refused mode change to Loiter: %1");
    // Lower numbers are more severe. The 4 is told although a 2 follows, because the first warning
    // or worse wins, not the gravest.
    QTest::newRow("text before the refusal") << int(MAV_RESULT_FAILED)
        << QStringList{"4:Mode change to LOITER failed: requires position", "2:PreArm: Need Position Estimate"} << 0
        << QStringList{} << 0 << QStringList{refused.arg("Mode change to LOITER failed: requires position")};
    // Nothing is known when the refusal arrives, so the message is held back and goes out at 200
    // ms, as soon as the text is there.
    QTest::newRow("text after the refusal") << int(MAV_RESULT_DENIED) << QStringList{} << 200
        << QStringList{"3:Flight mode change failed"} << 200 << QStringList{refused.arg("Flight mode change failed")};
    // Severities 6 and 5 lie below a warning. The wait runs its full length and the result's own
    // name is told instead.
    QTest::newRow("information is no reason") << int(MAV_RESULT_TEMPORARILY_REJECTED) << QStringList{"6:EKF3 IMU1 origin set"}
        << 100 << QStringList{"5:Field Elevation Set: 584m"} << VehicleFlightModes::kRefusalTextMsecs
        << QStringList{refused.arg("temporarily rejected")};
    QTest::newRow("text too late") << int(MAV_RESULT_FAILED) << QStringList{} << VehicleFlightModes::kRefusalTextMsecs + 100
        << QStringList{"4:Arm: Throttle too high"} << VehicleFlightModes::kRefusalTextMsecs << QStringList{refused.arg("failed")};
    // Warnings around an accepted change have nothing to do with it and must not be told as a
    // refusal.
    QTest::newRow("accepted: nothing told") << int(MAV_RESULT_ACCEPTED) << QStringList{"4:Compass variance"} << 100
        << QStringList{"3:Crash: Disarming"} << -1 << QStringList{};
}

void VehicleFlightModesTest::refusalToldWithReason()
{
    QFETCH(int, result);
    QFETCH(QStringList, textsBefore);
    QFETCH(int, laterMs);
    QFETCH(QStringList, textsAfter);
    QFETCH(int, toldAfterMs);
    QFETCH(QStringList, told);
    TestFirmwarePlugin::instance()->modesByCommand = true;
    // With "silent" the peer does not answer by itself, so the test can place texts on either side
    // of an acknowledgement it sends by hand.
    QVERIFY(startPeer({{"acks", QJsonObject{{QString::number(MAV_CMD_DO_SET_MODE), "silent"}}}}));
    QVERIFY(heartbeat(kCustomModeEnabled, kManual));
    const auto say = [this](const QStringList &texts) {
        for (const QString &text : texts) {
            // Only the first colon separates: "4:Mode change to LOITER failed: requires position"
            // gives severity 4 and keeps the second colon in the text.
            const qsizetype colon = text.indexOf(QLatin1Char(':'));
            _fixture->peer().command({{"do", "send"}, {"name", "STATUSTEXT"},
                                      {"fields", QJsonObject{{"severity", text.left(colon).toInt()}, {"text", text.mid(colon + 1)}}}});
        }
        return _fixture->flushFromPeer();
    };
    QSignalSpy refusals(vehicle()->flightModeControl(), &VehicleFlightModes::flightModeRefused);
    // Said before this request: no reason for it.
    QVERIFY(say({QStringLiteral("3:Compass not calibrated")}));

    vehicle()->setFlightMode(QStringLiteral("Loiter"));
    // The request must have reached the peer before the texts and the acknowledgement that are
    // meant to follow it.
    QVERIFY(_fixture->flushToPeer());
    QVERIFY(say(textsBefore));
    _fixture->peer().command({{"do", "ack"}, {"command", MAV_CMD_DO_SET_MODE}, {"result", result}});
    QVERIFY(_fixture->flushFromPeer());
    int waited = 0;
    // Steps the fixture's clock by 1 ms until something is told, so that waited is the delay in
    // milliseconds. A message already there after the acknowledgement leaves it at 0; when nothing
    // is ever told, the loop ends at 1000.
    for (; waited < 1000 && _messages->texts().isEmpty(); ++waited) {
        if (waited == laterMs) {
            QVERIFY(say(textsAfter));
            // Leaves before the clock moves on: a message set off by the text at 200 ms must be
            // counted as 200, not 201.
            if (!_messages->texts().isEmpty()) {
                break;
            }
        }
        _fixture->clock().advance(1);
    }
    // The whole list is compared, so telling the same refusal twice would fail.
    QCOMPARE(_messages->texts(), told);
    QCOMPARE(refusals.size(), told.size());
    if (toldAfterMs >= 0) {
        QCOMPARE(waited, toldAfterMs);
        QCOMPARE(refusals.first().at(0).toString(), QStringLiteral("Loiter"));
    }
}

void VehicleFlightModesTest::announcements_data()
{
    QTest::addColumn<bool>("twoVehicles");
    QTest::addColumn<QStringList>("spoken");

    // The leading space is what remains of an empty prefix. With two vehicles the prefix is
    // "vehicle 1 ", and joined to " armed" it gives the double space expected in the next row.
    QTest::newRow("one vehicle") << false << QStringList{" loiter flight mode", " armed", " disarmed", " manual flight mode"};
    QTest::newRow("two vehicles") << true
                                  << QStringList{"vehicle 1  loiter flight mode", "vehicle 1  armed",
                                                 "vehicle 1  disarmed", "vehicle 1  manual flight mode"};
}

void VehicleFlightModesTest::announcements()
{
    QFETCH(bool, twoVehicles);
    QFETCH(QStringList, spoken);
    QVERIFY(startPeer());
    QmlObjectListModel *vehicles = MultiVehicleManager::instance()->vehicles();
    if (twoVehicles) {
        // Takes no part in the traffic; it is there to bring the list to two vehicles, which is
        // what makes the announcements name theirs.
        _otherVehicle = new Vehicle(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
        vehicles->append(_otherVehicle);
        vehicles->append(vehicle());
    }
    TestFirmwarePlugin::instance()->capabilities = FirmwarePlugin::CapabilityGuidedMode;
    QSignalSpy guided(vehicle(), &Vehicle::guidedModeChanged);
    const QGeoCoordinate here(47.3, 8.5);
    // Needed before arming, since the position at that moment is what armedPosition() is checked
    // against below.
    vehicle()->_setCoordinate(here);

    QVERIFY(heartbeat(kCustomModeEnabled, kLoiter));
    // The same mode again is not said again; the guided state is still published.
    emit vehicle()->flightModeChanged(QStringLiteral("Loiter"));
    // Same mode with the armed bit added: this says " armed" but no mode. Clearing the bit and
    // changing the mode in the next HEARTBEAT gives two announcements, disarmed first.
    QVERIFY(heartbeat(MAV_MODE_FLAG_SAFETY_ARMED | kCustomModeEnabled, kLoiter));
    QCOMPARE(vehicle()->armedPosition(), here);
    QVERIFY(heartbeat(kCustomModeEnabled, kManual));

    QCOMPARE(_spoken, spoken);
    // Once for the change to Loiter, once for the repeated signal and once for Manual; arming in
    // the same mode adds none.
    QCOMPARE(guided.count(), 3);
    if (twoVehicles) {
        // The fixture's vehicle was put into the list by this test and has to leave it before the
        // fixture goes.
        vehicles->removeOne(vehicle());
    }
}

void VehicleFlightModesTest::gotoDistanceLimit_data()
{
    QTest::addColumn<double>("extraMeters");
    QTest::addColumn<bool>("passed");

    // The limit is inclusive: a target at just that distance is allowed.
    QTest::newRow("exactly at the limit") << 0.0 << true;
    QTest::newRow("1 cm beyond") << 0.01 << false;
}

void VehicleFlightModesTest::gotoDistanceLimit()
{
    QFETCH(double, extraMeters);
    QFETCH(bool, passed);
    QVERIFY(startPeer());
    TestFirmwarePlugin *plugin = TestFirmwarePlugin::instance();
    plugin->capabilities = FirmwarePlugin::CapabilityGuidedMode;
    const QGeoCoordinate here(47.3, 8.5);
    // In the refused row the limit is 250.4 - 0.01 = 250.39 m, which the message shows as 250 m.
    const QGeoCoordinate there = here.atDistanceAndAzimuth(250.4, 90);
    vehicle()->_setCoordinate(here);
    // The limit is the exact distance, so "at the limit" does not depend on rounding.
    SettingsManager::instance()->flyViewSettings()->maxGoToLocationDistance()->setRawValue(here.distanceTo(there) - extraMeters);

    QCOMPARE(vehicle()->guidedModeGotoLocation(there), passed);
    // The plug-in records the targets it is given, so a refused one must never get as far as that.
    QCOMPARE(plugin->gotoTargets.size(), passed ? 1 : 0);
    const QStringList texts = _messages->texts();
    if (passed) {
        QVERIFY2(texts.isEmpty(), qPrintable(texts.join('|')));
    } else {
        QCOMPARE(texts, QStringList{QStringLiteral("New location is too far. Must be less than 250 m.")});
    }

    // An invalid target is refused without a word; so is a vehicle without guided mode, with one.
    QVERIFY(!vehicle()->guidedModeGotoLocation(QGeoCoordinate()));
    // The target is the vehicle's own position, at distance 0, so only the missing capability can
    // be the reason for this refusal.
    plugin->capabilities = 0;
    QVERIFY(!vehicle()->guidedModeGotoLocation(here));
    // Skips the messages already checked. That leaves one, which also shows that the invalid
    // target added none.
    QCOMPARE(_messages->texts().mid(texts.size()), QStringList{QStringLiteral("Guided mode not supported by Vehicle.")});
}

void VehicleFlightModesTest::pidTuningRatesOneAckAtATime()
{
    // The peer holds back its acknowledgements, so each step of the sequence waits for the test.
    QVERIFY(startPeer({{"acks", QJsonObject{{QString::number(MAV_CMD_SET_MESSAGE_INTERVAL), "silent"}}}}));
    // Every interval command received so far, oldest first, as message id and interval in
    // microseconds; 10000 is 100 Hz.
    const auto atPeer = [this] {
        QList<QPair<int, int>> pairs;
        for (const QJsonObject &frame : _fixture->commandsAtPeer(MAV_CMD_SET_MESSAGE_INTERVAL)) {
            const QJsonObject fields = frame.value("fields").toObject();
            pairs.append({fields.value("param1").toInt(), fields.value("param2").toInt()});
        }
        return pairs;
    };
    const auto ack = [this] {
        _fixture->peer().command({{"do", "ack"}, {"command", MAV_CMD_SET_MESSAGE_INTERVAL}, {"result", 0}});
        // Both directions are needed: the acknowledgement has to reach the vehicle, and the next
        // command it releases has to reach the peer.
        return _fixture->flushFromPeer() && _fixture->flushToPeer();
    };

    vehicle()->setPIDTuningTelemetryMode(Vehicle::ModeRateAndAttitude);
    QVERIFY(_fixture->flushToPeer());
    // Two messages are to be changed, but the second command stays back until the first has been
    // acknowledged.
    QCOMPARE(atPeer(), (QList<QPair<int, int>>{{83, 10000}}));
    QVERIFY(ack());
    QCOMPARE(atPeer(), (QList<QPair<int, int>>{{83, 10000}, {31, 10000}}));
    QVERIFY(ack());
    QVERIFY(vehicle()->messageIntervalSequence()->isIdle());

    vehicle()->setPIDTuningTelemetryMode(Vehicle::ModeDisabled);
    QVERIFY(ack());
    QVERIFY(ack());
    // Switching off goes through the messages in reverse order. An interval of 0 asks for the
    // vehicle's default rate.
    QCOMPARE(atPeer(), (QList<QPair<int, int>>{{83, 10000}, {31, 10000}, {31, 0}, {83, 0}}));
    QVERIFY(vehicle()->messageIntervalSequence()->isIdle());
}

void VehicleFlightModesTest::motorCount_data()
{
    QTest::addColumn<int>("vehicleType");
    QTest::addColumn<int>("frameConfig"); // -1: no FRAME_CONFIG parameter
    QTest::addColumn<int>("motors");

    QTest::newRow("submarine frame 5") << int(MAV_TYPE_SUBMARINE) << 5 << 4;
    // A frame with no known motor count gives -1 rather than a guess.
    QTest::newRow("submarine frame 9") << int(MAV_TYPE_SUBMARINE) << 9 << -1;
    // The parameter has the same 9 that gives -1 for the submarine, so the 4 must come from the
    // vehicle type.
    QTest::newRow("quadrotor ignores FRAME_CONFIG") << int(MAV_TYPE_QUADROTOR) << 9 << 4;
}

void VehicleFlightModesTest::motorCount()
{
    QFETCH(int, vehicleType);
    QFETCH(int, frameConfig);
    QFETCH(int, motors);
    const QJsonArray params{QJsonObject{{"name", "FRAME_CONFIG"}, {"value", frameConfig}, {"type", MAV_PARAM_TYPE_INT32}}};
    QVERIFY(startPeer({{"params", QJsonObject{{"list", params}}}}, MAV_TYPE(vehicleType)));
    ParameterManager *manager = vehicle()->parameterManager();
    QSignalSpy ready(manager, &ParameterManager::parametersReadyChanged);
    manager->refreshAllParameters();
    // The signal may already have come during the refresh, and wait() would then sit out its time
    // for a second one.
    QVERIFY(ready.count() > 0 || ready.wait(10000));
    // Makes sure that the parameter has arrived, so the motor count is judged with it present and
    // not for want of it.
    QVERIFY(manager->parameterExists(-1, QStringLiteral("FRAME_CONFIG")));
    QCOMPARE(vehicle()->property("motorCount").toInt(), motors);
}

void VehicleFlightModesTest::versionCompare_data()
{
    QTest::addColumn<QString>("compare");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("warns");

    QTest::newRow("equal") << "4.5.1" << 0 << false;
    // The sign is the vehicle's side of the comparison: 4.5.1 against 4.5.0 gives 1.
    QTest::newRow("vehicle newer") << "4.5.0" << 1 << false;
    QTest::newRow("vehicle older") << "4.6.0" << -1 << false;
    // Anything but three parts is not compared at all: it warns and gives -1, the same value as
    // for an older vehicle.
    QTest::newRow("two parts") << "4.5" << -1 << true;
    QTest::newRow("four parts") << "4.5.1.0" << -1 << true;
    // Read as 4.0.9, which is older than 4.5.1 although its last part is larger, so the middle
    // part decides.
    QTest::newRow("middle not a number counts as 0") << "4.x.9" << 1 << false;
}

void VehicleFlightModesTest::versionCompare()
{
    QFETCH(QString, compare);
    QFETCH(int, result);
    QFETCH(bool, warns);
    // Needs no peer: the version is set by hand and the comparison uses nothing from a link.
    Vehicle offline(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    offline.setFirmwareVersion(4, 5, 1);
    if (warns) {
        QTest::ignoreMessage(QtWarningMsg, "Error parsing version number: wrong format");
    }
    QCOMPARE(offline.versionCompare(compare), result);
    const QStringList parts = compare.split('.');
    if (parts.size() == 3) {
        // The overload with three numbers must agree with the text form. For "4.x.9" toInt() also
        // turns the x into 0, so that row holds here as well.
        QCOMPARE(offline.versionCompare(parts.at(0).toInt(), parts.at(1).toInt(), parts.at(2).toInt()), result);
    }
}

OBK_REGISTER_TEST(VehicleFlightModesTest);
#include "VehicleFlightModesTest.moc"
