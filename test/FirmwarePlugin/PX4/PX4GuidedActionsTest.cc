/*
 * Drives the guided actions of the PX4 plug-in and checks the messages that arrive at a scripted
 * peer. A test calls start() with the answers the peer should give, requests an action, waits for
 * the peer's event, and then flushes so that the reply has reached the vehicle before anything is
 * checked. Waits inside the plug-in run on a manual clock, so a test has to advance it to make a
 * retry or timeout happen. Operator messages are collected by a recorder and compared as a whole
 * list, which also catches unexpected ones. The last two tests use no peer and build their
 * vehicles directly.
 */
#include "Vehicle/PeerVehicleFixture.h"

#include "FactSystem/Fact.h"
#include "FirmwarePlugin/PX4/PX4FirmwarePlugin.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"
#include "Vehicle/MavCommandQueue.h"
#include "Vehicle/Vehicle.h"

#include "common/AppMessageRecorder.h"
#include "common/OBKTestMain.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtPositioning/QGeoCoordinate>
#include <QtTest/QTest>

#include <cmath>
#include <memory>

// The PX4 plug-in against the scripted vehicle over UDP, given a PX4 personality: it follows
// SET_MODE in the PX4 encoding, arms on MAV_CMD_COMPONENT_ARM_DISARM and answers commands as
// scripted. What reaches the vehicle is read at the peer.
class PX4GuidedActionsTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around every data row, not just around every test function,
    // so each row starts with no peer, no vehicle and no recorded messages.
    void init();
    void cleanup();

    void firmwareVersionNotice_data();
    void firmwareVersionNotice();
    void takeoffArmsOnceAccepted_data();
    void takeoffArmsOnceAccepted();
    void gotoLocation_data();
    void gotoLocation();
    void changeAltitude_data();
    void changeAltitude();
    void unansweredPauseEndsAltitudeChange();
    void headingAndPause();
    void guidedModeFollowsFlightMode_data();
    void guidedModeFollowsFlightMode();
    void speedChanges();
    void startActions_data();
    void startActions();
    void waitEndsWithRemovedVehicle();
    void positionUnknown();

private:
    // Starts the peer with its PX4 personality plus `extra` (acks, px4 options...).
    bool start(const QJsonObject &extra = {});
    // Valid only after start(), because _fixture is null until then. The same holds for plugin()
    // below.
    Vehicle *vehicle() const { return _fixture->vehicle(); }
    PX4FirmwarePlugin *plugin() const { return qobject_cast<PX4FirmwarePlugin *>(vehicle()->firmwarePlugin()); }
    // The peer reports its position; the vehicle has taken it when this returns.
    bool sendPosition(double latitude, double longitude, double amsl, double relative);
    // The fields of each COMMAND_LONG/COMMAND_INT of `command` the peer received, after a flush.
    QList<QJsonObject> commandFields(int command);
    // Asks for the mode and waits until the vehicle reports it.
    bool enterMode(const QString &mode);
    // What the operator was told by the plug-in (the settings layer's own notices left out).
    QStringList told() const;

    // Created by start() and not by init(), since the peer's script differs from test to test. It
    // stays null in tests that need no peer.
    std::unique_ptr<PeerVehicleFixture> _fixture;
    std::unique_ptr<AppMessageRecorder> _messages;
};

namespace {

// The mode the peer starts in, and also the one the plug-in asks for when guided mode is switched
// on.
constexpr uint32_t kHold = PX4FirmwarePlugin::holdCustomMode;

// A field that is missing altogether gives an undefined value, for which isNull() is false, so a
// misspelled name fails the check instead of passing as NaN.
bool isNull(const QJsonObject &fields, const char *name)
{
    // NaN parameters arrive as JSON null.
    return fields.value(QLatin1String(name)).isNull();
}

} // namespace

void PX4GuidedActionsTest::init()
{
    // The recorder exists before any vehicle is made, so messages raised while a vehicle connects
    // are caught too.
    _messages = std::make_unique<AppMessageRecorder>();
}

void PX4GuidedActionsTest::cleanup()
{
    // The fixture goes first, so that the recorder is still there while the vehicle is taken down.
    // This slot also runs after a failed check, which leaves its test function early.
    _fixture.reset();
    _messages.reset();
}

bool PX4GuidedActionsTest::start(const QJsonObject &extra)
{
    _fixture = std::make_unique<PeerVehicleFixture>();
    QJsonObject config{{"baseMode", 1}, {"customMode", qint64(kHold)}};
    // Inserting replaces an existing key, so a test can override the default modes as well as add
    // options.
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        config.insert(it.key(), it.value());
    }
    QString error;
    if (!_fixture->start(config, &error)) {
        qWarning() << error;
        return false;
    }
    // One HEARTBEAT: the vehicle knows its mode and armed state.
    _fixture->peer().command({{"do", "disarm"}});
    // Starting counts as done only when the vehicle reports Hold. Without the flush, the heartbeat
    // could still be on its way and the mode unknown.
    return _fixture->flushFromPeer() && vehicle()->flightMode() == QStringLiteral("Hold");
}

bool PX4GuidedActionsTest::sendPosition(double latitude, double longitude, double amsl, double relative)
{
    // GLOBAL_POSITION_INT carries degrees times 1e7 and millimetres: 47.3977 becomes 473977000 and
    // 488.2 m becomes 488200. Rounding matters because the product may land just under the whole
    // number, and a plain cast would then lose one.
    _fixture->peer().command({{"do", "send"},
                              {"name", "GLOBAL_POSITION_INT"},
                              {"fields", QJsonObject{{"lat", qint64(std::llround(latitude * 1e7))},
                                                     {"lon", qint64(std::llround(longitude * 1e7))},
                                                     {"alt", qint64(std::llround(amsl * 1000))},
                                                     {"relative_alt", qint64(std::llround(relative * 1000))}}}});
    return _fixture->flushFromPeer();
}

QList<QJsonObject> PX4GuidedActionsTest::commandFields(int command)
{
    QList<QJsonObject> fields;
    // The flush makes sure that everything the vehicle has sent so far is at the peer. An empty
    // list means that no such command came or that the flush failed.
    if (!_fixture->flushToPeer()) {
        return fields;
    }
    for (const QJsonObject &frame : _fixture->commandsAtPeer(command)) {
        QJsonObject f = frame.value("fields").toObject();
        // Adds the message type to the fields, so that a test can tell a COMMAND_LONG from a
        // COMMAND_INT carrying the same command.
        f.insert("frameName", frame.value("name"));
        fields.append(f);
    }
    return fields;
}

QStringList PX4GuidedActionsTest::told() const
{
    QStringList texts = _messages->texts();
    // Works on a local copy of the texts, so the recorder keeps its full list.
    texts.removeIf([](const QString &text) { return text.startsWith(QStringLiteral("Settings could not be saved")); });
    return texts;
}

bool PX4GuidedActionsTest::enterMode(const QString &mode)
{
    vehicle()->setFlightMode(mode);
    // The steps depend on their order: the peer must have seen the request, its heartbeat must
    // have come back, and only then can the vehicle's mode be compared.
    return !_fixture->peer().waitForEvent(QStringLiteral("setMode")).isEmpty() && _fixture->flushFromPeer() &&
           vehicle()->flightMode() == mode;
}

void PX4GuidedActionsTest::firmwareVersionNotice_data()
{
    QTest::addColumn<qint64>("version");
    QTest::addColumn<int>("component");
    QTest::addColumn<bool>("shown");

    // The version has one byte each for major, minor and patch, from the top, and a last byte that
    // is 0 here: 0x01040000 is 1.4.0 and 0x01040100 is 1.4.1, the first version without a notice.
    QTest::newRow("1.4.0, once of two") << qint64(0x01040000) << 1 << true;
    QTest::newRow("1.4.1") << qint64(0x01040100) << 1 << false;
    // Minor 15 is 0x0F. As numbers 15 is above 4, while comparing the texts "1.15" and "1.4" would
    // put it below.
    QTest::newRow("1.15.0") << qint64(0x010F0000) << 1 << false;
    // Patch 0 is below the required 1, but the higher major version decides first, so no notice is
    // due.
    QTest::newRow("2.0.0") << qint64(0x02000000) << 1 << false;
    QTest::newRow("0.9.9") << qint64(0x00090900) << 1 << true;
    QTest::newRow("not reported") << qint64(0) << 1 << true;
    // The same old version, sent by component 240 instead of the autopilot, must not be taken for
    // the autopilot's firmware.
    QTest::newRow("1.4.0 from the UDP bridge") << qint64(0x01040000) << 240 << false;
}

void PX4GuidedActionsTest::firmwareVersionNotice()
{
    QFETCH(qint64, version);
    QFETCH(int, component);
    QFETCH(bool, shown);

    QVERIFY(start());
    // The version is sent twice to one vehicle. The expected list has at most one entry, so a
    // notice repeated for the second message would fail.
    for (int i = 0; i < 2; ++i) {
        _fixture->peer().command({{"do", "send"},
                                  {"name", "AUTOPILOT_VERSION"},
                                  {"compid", component},
                                  {"fields", QJsonObject{{"flight_sw_version", version}, {"capabilities", "0"}, {"uid", "0"}}}});
    }
    QVERIFY(_fixture->flushFromPeer());
    const QString notice = QStringLiteral(
        "Orbisk supports PX4 Pro firmware Version 1.4.1 and above. You are using a version prior to that which will "
        "lead to unpredictable results. Please upgrade your firmware.");
    QCOMPARE(told(), shown ? QStringList{notice} : QStringList());
}

void PX4GuidedActionsTest::takeoffArmsOnceAccepted_data()
{
    QTest::addColumn<bool>("armed");
    QTest::addColumn<int>("armCommands");

    QTest::newRow("disarmed: arms") << false << 1;
    QTest::newRow("armed: nothing more") << true << 0;
}

void PX4GuidedActionsTest::takeoffArmsOnceAccepted()
{
    QFETCH(bool, armed);
    QFETCH(int, armCommands);

    // The keys are command ids: 22 is the takeoff command and 400 is arming, as the checks below
    // use them.
    QVERIFY(start({{"acks", QJsonObject{{"22", "accept"}, {"400", "accept"}}}}));
    QVERIFY(sendPosition(47.3977, 8.5456, 488.2, 0));
    if (armed) {
        _fixture->peer().command({{"do", "arm"}});
        QVERIFY(_fixture->flushFromPeer());
        QVERIFY(vehicle()->armed());
    }

    plugin()->guidedModeTakeoff(vehicle(), 10);
    // The acknowledgement has to leave the peer and then reach the vehicle, because arming is
    // requested only in answer to it. Checking sooner would find no arm command.
    QVERIFY(!_fixture->peer().waitForEvent(QStringLiteral("acked"), {{"command", 22}}).isEmpty());
    QVERIFY(_fixture->flushFromPeer());

    const QList<QJsonObject> takeoff = commandFields(MAV_CMD_NAV_TAKEOFF);
    QCOMPARE(takeoff.size(), 1);
    QCOMPARE(takeoff.at(0).value("frameName").toString(), QStringLiteral("COMMAND_LONG"));
    QVERIFY(isNull(takeoff.at(0), "param1"));
    // The altitude sent is above sea level: the current 488.2 plus the requested 10 gives 498.2.
    // Both sides are cast to float because COMMAND_LONG carries its parameters in single
    // precision.
    QCOMPARE(float(takeoff.at(0).value("param7").toDouble()), float(488.2 + 10));
    const QList<QJsonObject> arm = commandFields(MAV_CMD_COMPONENT_ARM_DISARM);
    // An accepted takeoff leads to one arm command if the vehicle was disarmed, and to none if it
    // was armed already.
    QCOMPARE(arm.size(), armCommands);
    if (armCommands) {
        QCOMPARE(arm.at(0).value("param1").toDouble(), 1.0);
        QVERIFY(!_fixture->peer().waitForEvent(QStringLiteral("acked"), {{"command", 400}}).isEmpty());
        QVERIFY(_fixture->flushFromPeer());
        QVERIFY(vehicle()->armed());
    }

    // The accepted takeoff ended the watch: a later acceptance arms nothing.
    QVERIFY(!QObject::disconnect(vehicle(), &Vehicle::mavCommandResult, plugin(),
                                 &PX4FirmwarePlugin::_mavCommandResult));
}

void PX4GuidedActionsTest::gotoLocation_data()
{
    QTest::addColumn<quint64>("capabilities");
    QTest::addColumn<QString>("frameName");

    QTest::newRow("COMMAND_INT capability") << quint64(MAV_PROTOCOL_CAPABILITY_COMMAND_INT) << "COMMAND_INT";
    QTest::newRow("without it") << quint64(0) << "COMMAND_LONG";
}

void PX4GuidedActionsTest::gotoLocation()
{
    QFETCH(quint64, capabilities);
    QFETCH(QString, frameName);

    QVERIFY(start({{"acks", QJsonObject{{"192", "accept"}}}}));
    QVERIFY(sendPosition(47.3977, 8.5456, 488.2, 20));
    // Set by hand after the start, so that the row alone decides whether COMMAND_INT may be used.
    vehicle()->_setCapabilities(capabilities);

    // More than seven decimals, so that the conversions below show. The coordinate has no altitude
    // of its own.
    const QGeoCoordinate target(47.39774213, 8.54561237);
    QVERIFY(plugin()->guidedModeGotoLocation(vehicle(), target, 50));
    const QList<QJsonObject> sent = commandFields(MAV_CMD_DO_REPOSITION);
    QCOMPARE(sent.size(), 1);
    const QJsonObject &f = sent.at(0);
    QCOMPARE(f.value("frameName").toString(), frameName);
    // Speed -1 leaves the choice of speed to the vehicle, and the 1 in the next parameter asks it
    // to change into the mode that carries out the move.
    QCOMPARE(f.value("param1").toDouble(), -1.0);
    QCOMPARE(f.value("param2").toDouble(), 1.0);
    QVERIFY(isNull(f, "param4"));
    if (frameName == QStringLiteral("COMMAND_INT")) {
        // Degrees times 1e7 with the rest cut off, not rounded: the longitude gives 85456123.7 and
        // is expected as 85456123.
        QCOMPARE(f.value("x").toInteger(), qint64(473977421));
        QCOMPARE(f.value("y").toInteger(), qint64(85456123));
        // The target had no altitude, so the vehicle's current 488.2 above sea level is sent and
        // it keeps its height on the way.
        QCOMPARE(float(f.value("z").toDouble()), float(488.2));
    } else {
        // In COMMAND_LONG the latitude is a float. Near 47 degrees its steps are about 0.000004
        // degrees, or 0.4 m, so the expected value must go through float too.
        QCOMPARE(f.value("param5").toDouble(), double(float(target.latitude())));
        QCOMPARE(f.value("param6").toDouble(), double(float(target.longitude())));
        QCOMPARE(float(f.value("param7").toDouble()), float(488.2));
    }
}

void PX4GuidedActionsTest::changeAltitude_data()
{
    QTest::addColumn<bool>("pause");

    QTest::newRow("pause first") << true;
    QTest::newRow("at once") << false;
}

void PX4GuidedActionsTest::changeAltitude()
{
    QFETCH(bool, pause);

    QVERIFY(start({{"acks", QJsonObject{{"192", "accept"}}}}));
    // The heights agree with each other: 120 above sea level is the home altitude of 100, set on
    // the next line, plus 20 relative.
    QVERIFY(sendPosition(47.3977, 8.5456, 120, 20));
    vehicle()->_setHomePosition(QGeoCoordinate(47.3977, 8.5456, 100));

    plugin()->guidedModeChangeAltitude(vehicle(), 5, pause);
    // With a pause, the altitude command is held back until the pause is accepted, so its
    // acknowledgement must come in before the commands are counted.
    if (pause) {
        QVERIFY(!_fixture->peer().waitForEvent(QStringLiteral("acked"), {{"command", 192}}).isEmpty());
        QVERIFY(_fixture->flushFromPeer());
    }
    const QList<QJsonObject> sent = commandFields(MAV_CMD_DO_REPOSITION);
    QCOMPARE(sent.size(), pause ? 2 : 1);
    if (pause) {
        // The pause is a reposition as well, told apart by its NaN altitude: it stops the vehicle
        // without giving it a new height.
        QVERIFY(isNull(sent.first(), "param7"));
        QCOMPARE(sent.first().value("param1").toDouble(), -1.0);
        QCOMPARE(sent.first().value("param2").toDouble(), 1.0);
    }
    // Home at 100, plus 20 relative, plus the change of 5 gives 125 above sea level.
    QCOMPARE(sent.last().value("param7").toDouble(), 125.0);
    // NaN for yaw and latitude means no change, so the vehicle climbs where it is instead of
    // flying somewhere.
    QVERIFY(isNull(sent.last(), "param4"));
    QVERIFY(isNull(sent.last(), "param5"));
    QVERIFY(told().isEmpty());
}

void PX4GuidedActionsTest::unansweredPauseEndsAltitudeChange()
{
    // No answers are scripted, so the peer stays silent on the reposition command.
    QVERIFY(start());
    QVERIFY(sendPosition(47.3977, 8.5456, 120, 20));
    vehicle()->_setHomePosition(QGeoCoordinate(47.3977, 8.5456, 100));

    plugin()->guidedModeChangeAltitude(vehicle(), 5, true);
    // The peer never answers: the queue resends and gives up; no answer can be in flight.
    _fixture->advance(20 * MavCommandQueue::kAckTimeoutMSecs);
    QTRY_VERIFY_WITH_TIMEOUT(!told().isEmpty(), 10000);
    QCOMPARE(told(), QStringList{QStringLiteral("Unable to pause vehicle.")});
    // Whatever was resent was the pause. An altitude here would mean that the vehicle was told to
    // climb although the pause had never been confirmed.
    for (const QJsonObject &f : commandFields(MAV_CMD_DO_REPOSITION)) {
        QVERIFY(isNull(f, "param7"));
    }
}

void PX4GuidedActionsTest::headingAndPause()
{
    QVERIFY(start({{"acks", QJsonObject{{"192", "accept"}}}}));
    QVERIFY(sendPosition(47.3977, 8.5456, 488.2, 20));

    // The point has the vehicle's latitude and a greater longitude, so it lies due east and the
    // expected heading is 90 degrees.
    plugin()->guidedModeChangeHeading(vehicle(), QGeoCoordinate(47.3977, 8.5556));
    QVERIFY(!_fixture->peer().waitForEvent(QStringLiteral("acked"), {{"command", 192}}).isEmpty());
    QVERIFY(_fixture->flushFromPeer());
    // Switching guided mode off sends a pause. Both requests use the same command id, so the first
    // is acknowledged before the second is made.
    plugin()->setGuidedMode(vehicle(), false);

    const QList<QJsonObject> sent = commandFields(MAV_CMD_DO_REPOSITION);
    QCOMPARE(sent.size(), 2);
    // The heading is sent in radians: 90 degrees is 1.5708. The tolerance covers float precision
    // and the slight bend of a great circle, which starts a little north of due east.
    QVERIFY(std::abs(sent.at(0).value("param4").toDouble() - 1.5708) < 1e-3);
    for (const char *name : {"param5", "param6", "param7"}) {
        QVERIFY(isNull(sent.at(0), name));
        QVERIFY(isNull(sent.at(1), name));
    }
    // The pause must not carry over the heading from the command before it.
    QVERIFY(isNull(sent.at(1), "param4"));
    QCOMPARE(sent.at(1).value("param1").toDouble(), -1.0);
    QCOMPARE(sent.at(1).value("param2").toDouble(), 1.0);
    QCOMPARE(sent.at(1).value("frameName").toString(), QStringLiteral("COMMAND_LONG"));
}

void PX4GuidedActionsTest::guidedModeFollowsFlightMode_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("guided");

    // Guided is wider than Hold: the vehicle also counts as guided while it takes off or lands.
    QTest::newRow("Takeoff") << "Takeoff" << true;
    QTest::newRow("Land") << "Land" << true;
    QTest::newRow("Mission") << "Mission" << false;
    QTest::newRow("Position") << "Position" << false;
}

void PX4GuidedActionsTest::guidedModeFollowsFlightMode()
{
    QFETCH(QString, mode);
    QFETCH(bool, guided);

    QVERIFY(start());
    // The peer starts in Hold, so this checks the guided state before any mode change.
    QVERIFY(plugin()->isGuidedMode(vehicle()));
    QVERIFY(enterMode(mode));
    QCOMPARE(plugin()->isGuidedMode(vehicle()), guided);

    // Back to the guided mode through the plug-in: SET_MODE in the PX4 encoding.
    plugin()->setGuidedMode(vehicle(), true);
    const QJsonObject setMode = _fixture->peer().waitForEvent(QStringLiteral("setMode"));
    QCOMPARE(setMode.value("customMode").toInteger(), qint64(kHold));
    // The mask looks only at the custom-mode bit. Without that bit the receiver would not read the
    // custom mode at all.
    QCOMPARE(setMode.value("baseMode").toInt() & MAV_MODE_FLAG_CUSTOM_MODE_ENABLED, 1);
    QVERIFY(_fixture->flushFromPeer());
    // One wait round lets the plug-in's own check run and see the new mode, which ends its waiting
    // before the test is over.
    _fixture->clock().advance(FirmwarePlugin::waitRoundMsecs);
    QCOMPARE(vehicle()->flightMode(), QStringLiteral("Hold"));
    QVERIFY(plugin()->isGuidedMode(vehicle()));
}

void PX4GuidedActionsTest::speedChanges()
{
    QVERIFY(start({{"acks", QJsonObject{{"178", "accept"}}}}));
    plugin()->guidedModeChangeGroundSpeedMetersSecond(vehicle(), 4.5);
    QVERIFY(!_fixture->peer().waitForEvent(QStringLiteral("acked"), {{"command", 178}}).isEmpty());
    QVERIFY(_fixture->flushFromPeer());
    plugin()->guidedModeChangeEquivalentAirspeedMetersSecond(vehicle(), 17);

    const QList<QJsonObject> sent = commandFields(MAV_CMD_DO_CHANGE_SPEED);
    QCOMPARE(sent.size(), 2);
    // The first parameter chooses the kind of speed: 1 for ground speed here, 0 for airspeed
    // further down.
    QCOMPARE(sent.at(0).value("param1").toDouble(), 1.0);
    QCOMPARE(sent.at(0).value("param2").toDouble(), 4.5);
    // A throttle of -1 means no change, so only the speed is touched.
    QCOMPARE(sent.at(0).value("param3").toDouble(), -1.0);
    QVERIFY(isNull(sent.at(0), "param4"));
    QCOMPARE(sent.at(1).value("param1").toDouble(), 0.0);
    QCOMPARE(sent.at(1).value("param2").toDouble(), 17.0);
    QCOMPARE(sent.at(1).value("param3").toDouble(), -1.0);
    // Here the airspeed command has 0, while the ground speed command has NaN in the same place,
    // so the two can't share one expected value.
    QCOMPARE(sent.at(1).value("param4").toDouble(), 0.0);
    for (const QJsonObject &f : sent) {
        QVERIFY(isNull(f, "param5") && isNull(f, "param6") && isNull(f, "param7"));
    }
}

void PX4GuidedActionsTest::startActions_data()
{
    QTest::addColumn<bool>("mission");
    QTest::addColumn<bool>("followSetMode");
    QTest::addColumn<bool>("refuseArming");
    QTest::addColumn<QString>("message");

    QTest::newRow("takeoff") << false << true << false << QString();
    QTest::newRow("mission") << true << true << false << QString();
    // The peer changes mode but refuses to arm, so the failure has to be blamed on arming and not
    // on the mode.
    QTest::newRow("mission, never arms") << true << true << true
                                         << "Unable to start mission: Vehicle rejected arming.";
    QTest::newRow("takeoff, never arms") << false << true << true
                                         << "Unable to start takeoff: Vehicle rejected arming.";
    // The peer ignores SET_MODE, so the plug-in uses up its attempts and never gets as far as
    // arming.
    QTest::newRow("mission, keeps its mode") << true << false << false
                                             << "Unable to start mission: Vehicle not changing to Mission flight mode.";
    QTest::newRow("takeoff, keeps its mode") << false << false << false
                                             << "Unable to start takeoff: Vehicle not changing to Takeoff flight mode.";
}

void PX4GuidedActionsTest::startActions()
{
    QFETCH(bool, mission);
    QFETCH(bool, followSetMode);
    QFETCH(bool, refuseArming);
    QFETCH(QString, message);

    QVERIFY(start({{"px4", QJsonObject{{"followSetMode", followSetMode}, {"refuseArming", refuseArming}}}}));
    const QString mode = mission ? QStringLiteral("Mission") : QStringLiteral("Takeoff");
    if (mission) {
        plugin()->startMission(vehicle());
    } else {
        plugin()->startTakeoff(vehicle());
    }

    // Each attempt asks once; the answer (a HEARTBEAT, when the vehicle follows) is taken in
    // before the clock moves on.
    int requests = 0;
    // Runs for as many attempts as the plug-in makes. If it made fewer, the wait for the next
    // setMode event would come back empty and fail.
    for (int attempt = 0; attempt < FirmwarePlugin::flightModeAttempts; ++attempt) {
        QVERIFY(!_fixture->peer().waitForEvent(QStringLiteral("setMode")).isEmpty());
        ++requests;
        QVERIFY(_fixture->flushFromPeer());
        if (followSetMode) {
            break;
        }
        // Lets the whole waiting time of one attempt run out, which makes the plug-in ask again
        // or, after the last attempt, give up.
        _fixture->clock().advance(FirmwarePlugin::flightModeWaitRounds * FirmwarePlugin::waitRoundMsecs);
    }
    QCOMPARE(requests, followSetMode ? 1 : FirmwarePlugin::flightModeAttempts);

    if (followSetMode) {
        QCOMPARE(vehicle()->flightMode(), mode);
        // The next check sees the mode; arming follows.
        _fixture->clock().advance(FirmwarePlugin::waitRoundMsecs);
        // The arm request is sent from a clock tick, so the test waits for the message at the peer
        // before it flushes and counts.
        QVERIFY(!_fixture->peer()
                     .waitForEvent(QStringLiteral("message"), {{"name", "COMMAND_LONG"}})
                     .isEmpty());
        QVERIFY(_fixture->flushFromPeer());
        const QList<QJsonObject> arm = commandFields(MAV_CMD_COMPONENT_ARM_DISARM);
        QCOMPARE(arm.size(), 1);
        QCOMPARE(arm.at(0).value("param1").toDouble(), 1.0);
        // The peer's heartbeat after the arm command decides this, so a refusal leaves the vehicle
        // disarmed although the command arrived.
        QCOMPARE(vehicle()->armed(), !refuseArming);
        // One round more than the longest wait for arming, so the refusal message is out by now.
        // In the good rows it shows that no late message follows.
        _fixture->clock().advance((FirmwarePlugin::armWaitRounds + 1) * FirmwarePlugin::waitRoundMsecs);
    } else {
        // Another full waiting time after the last attempt. A further request would show up in the
        // count at the end, and arming must not have been tried.
        _fixture->clock().advance(FirmwarePlugin::flightModeWaitRounds * FirmwarePlugin::waitRoundMsecs);
        QVERIFY(commandFields(MAV_CMD_COMPONENT_ARM_DISARM).isEmpty());
        QCOMPARE(vehicle()->flightMode(), QStringLiteral("Hold"));
    }
    QCOMPARE(told(), message.isEmpty() ? QStringList() : QStringList{message});
    // Counts the mode requests again after all the waiting, so that a late extra one is caught.
    QCOMPARE(_fixture->peer().events(QStringLiteral("setMode")).size(), requests);
}

void PX4GuidedActionsTest::waitEndsWithRemovedVehicle()
{
    // A vehicle removed while the plug-in waits for it: the wait ends, nothing is told or sent.
    OBKManualClock clock;
    // Declared after the clock, so it is destroyed first and the clock outlives the scope that
    // uses it. There is no fixture in this test to supply one.
    OBKClockScope scope(&clock);
    using Action = void (PX4FirmwarePlugin::*)(Vehicle *);
    // The three actions have the same signature, so one loop can run them through a member
    // function pointer.
    for (const Action action : {Action(&PX4FirmwarePlugin::startMission), Action(&PX4FirmwarePlugin::startTakeoff),
                                Action(&PX4FirmwarePlugin::guidedModeLand)}) {
        auto *vehicle = new Vehicle(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
        auto *plugin = qobject_cast<PX4FirmwarePlugin *>(vehicle->firmwarePlugin());
        QVERIFY(plugin);
        (plugin->*action)(vehicle);
        clock.advance(FirmwarePlugin::waitRoundMsecs * 5);
        // Deleted after five rounds. If the plug-in kept using its plain pointer, the ticks below
        // would touch a destroyed vehicle.
        delete vehicle;
        // Twice the time that all attempts together could take, so any timer left over would have
        // fired and told the operator something.
        clock.advance(FirmwarePlugin::waitRoundMsecs * FirmwarePlugin::flightModeWaitRounds *
                      FirmwarePlugin::flightModeAttempts * 2);
    }
    QVERIFY(told().isEmpty());
}

void PX4GuidedActionsTest::positionUnknown()
{
    Vehicle vehicle(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    auto *plugin = qobject_cast<PX4FirmwarePlugin *>(vehicle.firmwarePlugin());
    // NaN marks the altitude as unknown, which makes both takeoff and go to location refuse.
    vehicle.altitudeAMSL()->setRawValue(qQNaN());
    plugin->guidedModeTakeoff(&vehicle, 10);
    QVERIFY(!plugin->guidedModeGotoLocation(&vehicle, QGeoCoordinate(47, 8), 0));
    plugin->guidedModeChangeAltitude(&vehicle, 5, false);
    // A coordinate made from latitude and longitude alone has a NaN altitude. Home is now known
    // but its height is not, so the same request gets a different message.
    vehicle._setHomePosition(QGeoCoordinate(47, 8));
    plugin->guidedModeChangeAltitude(&vehicle, 5, false);
    // Change heading is one of the capabilities a VTOL lacks, so the plug-in refuses before it
    // works out any heading.
    const Vehicle vtol(MAV_AUTOPILOT_PX4, MAV_TYPE_VTOL_TAILSITTER_QUADROTOR);
    plugin->guidedModeChangeHeading(const_cast<Vehicle *>(&vtol), QGeoCoordinate(47, 8));
    // One message for each refused request, in the order of the calls: the second altitude request
    // fails for another reason than the first.
    QCOMPARE(told(), (QStringList{QStringLiteral("Unable to takeoff, vehicle position not known."),
                                              QStringLiteral("Unable to go to location, vehicle position not known."),
                                              QStringLiteral("Unable to change altitude, home position unknown."),
                                              QStringLiteral("Unable to change altitude, home position altitude unknown."),
                                              QStringLiteral("Vehicle does not support guided rotate")}));
    // A refusal must stop before sending: nothing may be left in the queue of the vehicle that
    // received the first four requests.
    QVERIFY(vehicle.mavCommandQueue()->pendingCommands().isEmpty());
}

OBK_REGISTER_TEST(PX4GuidedActionsTest);
#include "PX4GuidedActionsTest.moc"
