/*
 * Runs the ArduPilot plug-in's guided actions against a scripted peer and checks which commands
 * reach it, in which order and with which fields. A case starts a vehicle with startVehicle(),
 * calls one action and then plays the autopilot's side with followMode() and followArming(), which
 * also move the manual clock by a round. Messages travel over a real socket, so a case flushes
 * them before it concludes that something was not sent. The fixture, the message recorder and the
 * count of followed modes belong to one peer and are renewed together.
 */
#include "FirmwarePlugin/APM/APMFirmwarePlugin.h"
#include "FollowMe/FollowMe.h"
#include "Vehicle/MavCommandQueue.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include "Vehicle/PeerVehicleFixture.h"
#include "common/AppMessageRecorder.h"
#include "common/OBKTestMain.h"

#include <QtCore/QJsonArray>
#include <QtPositioning/QGeoCoordinate>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>
#include <memory>

namespace {

// Limit in real time for waits on traffic; the plug-in's own waits run on the manual clock and do
// not use it up.
constexpr int kGuidedWaitMs = 10000;
// The same place that startVehicle() has the peer report as 473977420, 85455940 and 488000:
// degrees times 1e7 and millimetres.
const QGeoCoordinate kGuidedPosition(47.397742, 8.545594, 488.0);

// Builds the peer's instruction to send one MAVLink message with these fields.
QJsonObject guidedSend(const QString &name, const QJsonObject &fields)
{
    return {{"do", "send"}, {"name", name}, {"fields", fields}};
}

// One entry of the peer's parameter list; 9 is MAVLink's type number for a 32-bit float.
QJsonObject floatParam(const QString &name, double value)
{
    return {{"name", name}, {"value", value}, {"type", 9}};
}

} // namespace

// The ArduPilot plug-in's guided actions against the scripted vehicle as autopilot 3 over real
// UDP. The peer plays the autopilot: it switches modes and arms when asked, and the waits in
// between run on the manual clock.
class APMGuidedActionsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void guidedTakeoff_data();
    void guidedTakeoff();
    void guidedTakeoffRefused();
    void gotoLocationLearnsReposition_data();
    void gotoLocationLearnsReposition();
    void changeHeading();
    void changeAltitude();
    void startMission_data();
    void startMission();
    void startMissionArmingRefused();
    void startTakeoff_data();
    void startTakeoff();
    void speedCommands();
    void followMeReport();
    void valuesFromParameters();

private:
    // Returns false if a step fails, so callers wrap it in QVERIFY. An entry in `moreAcks`
    // replaces the default answer to that command.
    bool startVehicle(const QJsonArray &params = {}, MAV_TYPE type = MAV_TYPE_QUADROTOR, const QJsonObject &moreAcks = {},
                      bool followModes = true);
    // The autopilot's part of a mode change the vehicle asked for: the peer switches, and the
    // plug-in's wait sees it at its next round.
    bool followMode(const QString &mode);
    // The autopilot's part of arming: the peer arms on the command, the wait sees it next round.
    bool followArming();
    // Where each of these happened among the peer's events: mode changes and commands.
    QStringList peerSteps() const;
    // The modes the vehicle asked the peer for, by name, in order (resends left out).
    QStringList requestedModes() const;
    // The same once everything the vehicle sent so far has reached the peer.
    QStringList requestedModesAfterFlush();

    std::unique_ptr<PeerVehicleFixture> _fixture;
    std::unique_ptr<AppMessageRecorder> _messages;
    // Index of the next mode request that followMode() has not yet answered. It counts within one
    // peer, so a new fixture needs it back at 0.
    int _modesFollowed = 0;
};

void APMGuidedActionsTest::init()
{
    _fixture = std::make_unique<PeerVehicleFixture>();
    // A vehicle id apart from the autopilot's component id, so that a swap shows.
    _fixture->setVehicleId(37);
    _messages = std::make_unique<AppMessageRecorder>();
    _modesFollowed = 0;
}

void APMGuidedActionsTest::cleanup()
{
    // The vehicle goes first, so the recorder is still in place while it is taken down.
    _fixture.reset();
    _messages.reset();
}

bool APMGuidedActionsTest::startVehicle(const QJsonArray &params, MAV_TYPE type, const QJsonObject &moreAcks,
                                        bool followModes)
{
    // The answers by command number: 400 arm, 511 message interval, 22 takeoff, 300 mission start
    // and 115 turn. Reposition (192) and speed (178) are not listed; the cases that need them add
    // their own answer.
    QJsonObject acks{{"400", "accept"}, {"511", "accept"}, {"22", "accept"}, {"300", "accept"},
                           {"115", "accept"}};
    // insert() overwrites an existing key, so {"400", "deny"} turns the default "accept" into a
    // refusal.
    for (auto it = moreAcks.begin(); it != moreAcks.end(); ++it) {
        acks.insert(it.key(), it.value());
    }
    QJsonObject config{{"autopilot", 3}, {"type", int(type)}, {"acks", acks}, {"followModes", followModes}};
    if (!params.isEmpty()) {
        config.insert("params", QJsonObject{{"list", params}});
    }
    QString error;
    // The vehicle object is created with the same autopilot and type as the peer's configuration;
    // the plug-in's choices depend on both.
    if (!_fixture->start(config, &error, false, MAV_AUTOPILOT_ARDUPILOTMEGA, type)) {
        qWarning() << error;
        return false;
    }
    Vehicle *vehicle = _fixture->vehicle();
    // The message-interval requests are answered before any clock moves.
    if (!QTest::qWaitFor([this] { return _fixture->peer().events(QStringLiteral("acked"), {{"command", 511}}).size() >= 2; },
                         kGuidedWaitMs)) {
        return false;
    }
    if (!params.isEmpty()) {
        // Created before the refresh, so that the signal cannot pass unseen. The wait covers the
        // transfer of the whole list.
        QSignalSpy ready(vehicle->parameterManager(), &ParameterManager::parametersReadyChanged);
        vehicle->parameterManager()->refreshAllParameters();
        if (!ready.wait(kGuidedWaitMs)) {
            return false;
        }
        // The few parameters given leave the vehicle's setup unfinished, which the setup plug-in
        // tells the operator; these cases are about what the guided actions say.
        _messages->clear();
    }
    // Known position and heading; the peer's heartbeat marks it as ArduPilot.
    _fixture->peer().command({{"do", "mode"}, {"customMode", 0}});
    // The relative altitude of 10000 mm is the 10 m that the go-to case later finds in its mission
    // item.
    _fixture->peer().command(guidedSend(QStringLiteral("GLOBAL_POSITION_INT"),
                                  {{"lat", 473977420}, {"lon", 85455940}, {"alt", 488000}, {"relative_alt", 10000}}));
    // changeHeading() expects exactly 10. The extra 0.001 degree keeps a value that loses a little
    // as a float in radians from dropping below it.
    _fixture->peer().command(guidedSend(QStringLiteral("ATTITUDE"), {{"yaw", 10.001 * M_PI / 180.0}}));
    // The flush makes sure the vehicle has handled these messages; only then does a valid
    // coordinate mean that it is ready for guided actions.
    return _fixture->flushFromPeer() && vehicle->coordinate().isValid();
}

// Waits for the next unanswered mode request, compares it with `mode`, lets the peer switch and
// moves the clock one round. With _modesFollowed at 0 it takes the first request and leaves the
// count at 1, so a second call waits for a second request.
bool APMGuidedActionsTest::followMode(const QString &mode)
{
    Vehicle *vehicle = _fixture->vehicle();
    if (!QTest::qWaitFor([&] { return requestedModes().size() > _modesFollowed; }, kGuidedWaitMs)) {
        return false;
    }
    const QString requested = requestedModes().at(_modesFollowed++);
    if (requested != mode) {
        qWarning() << "asked for" << requested << "not" << mode;
        return false;
    }
    uint8_t baseMode = 0;
    uint32_t customMode = 0;
    // The plug-in itself translates the name into the number the peer must report, so the same
    // helper serves copter and plane modes.
    if (!vehicle->firmwarePlugin()->setFlightMode(mode, &baseMode, &customMode)) {
        return false;
    }
    _fixture->peer().command({{"do", "mode"}, {"customMode", int(customMode)}});
    // The vehicle must show the new mode before the clock moves; otherwise the plug-in's round
    // would pass while it still sees the old one.
    if (!_fixture->flushFromPeer() || vehicle->flightMode() != mode) {
        return false;
    }
    _fixture->advance(FirmwarePlugin::waitRoundMsecs);
    return true;
}

// Needs no instruction to the peer, which arms by itself when its answer to 400 is "accept". With
// "deny" the vehicle stays disarmed and this returns false, so the refusal cases move the clock
// themselves.
bool APMGuidedActionsTest::followArming()
{
    if (!QTest::qWaitFor([this] { return !_fixture->commandsAtPeer(MAV_CMD_COMPONENT_ARM_DISARM).isEmpty(); },
                         kGuidedWaitMs)) {
        return false;
    }
    if (!_fixture->flushFromPeer() || !_fixture->vehicle()->armed()) {
        return false;
    }
    _fixture->advance(FirmwarePlugin::waitRoundMsecs);
    return true;
}

QStringList APMGuidedActionsTest::peerSteps() const
{
    QStringList steps;
    for (const QJsonObject &event : _fixture->peer().events(QStringLiteral("message"))) {
        const QString name = event.value("name").toString();
        const QJsonObject fields = event.value("fields").toObject();
        // Read from either message kind; for other messages the field is missing and gives 0, and
        // the name check below keeps those out.
        const int command = fields.value("command").toInt();
        // The camera manager asks every autopilot for a camera (CAMERA_INFORMATION): not a step.
        const bool cameraQuestion = command == 521 || (command == 512 && fields.value("param1").toInt() == 259);
        // Also leaves out 511, sent while connecting, and 176, the mode change: resends would make
        // its count uncertain, and requestedModes() covers it.
        if ((name == "COMMAND_LONG" || name == "COMMAND_INT") && command != 511 && command != 176 && !cameraQuestion) {
            steps.append(QString::number(fields.value("command").toInt()));
        } else if (name == "MISSION_ITEM") {
            steps.append(QStringLiteral("item"));
        }
    }
    return steps;
}

QStringList APMGuidedActionsTest::requestedModes() const
{
    QStringList modes;
    const FirmwarePlugin *plugin = _fixture->vehicle()->firmwarePlugin();
    for (const QJsonObject &frame : _fixture->commandsAtPeer(MAV_CMD_DO_SET_MODE)) {
        const QJsonObject fields = frame.value("fields").toObject();
        // A first send carries confirmation 0 and resends count up from there, so one request
        // gives one entry however often it was repeated.
        if (fields.value("confirmation").toInt() == 0) {
            // The two parameters hold the base mode and the custom mode as floating-point numbers;
            // the plug-in turns the pair back into a name.
            modes.append(plugin->flightMode(uint8_t(fields.value("param1").toDouble()),
                                            uint32_t(fields.value("param2").toDouble())));
        }
    }
    return modes;
}

QStringList APMGuidedActionsTest::requestedModesAfterFlush()
{
    // A failed flush gives a text that is no mode name. An empty list would look like "nothing was
    // asked for" and let a check for silence pass.
    return _fixture->flushToPeer() ? requestedModes() : QStringList{QStringLiteral("(flush failed)")};
}

void APMGuidedActionsTest::guidedTakeoff_data()
{
    QTest::addColumn<double>("minimumParam");
    QTest::addColumn<double>("requested");
    QTest::addColumn<double>("sent");

    const double nan = std::nan("");
    // A parameter of 0 selects the default of 10 ft, 3.048 m. The request of 2 m is lower, so
    // 3.048 is sent.
    QTest::newRow("0 means 10 ft, request below") << 0.0 << 2.0 << 3.048;
    // NaN means that the caller gave no altitude, and the minimum is used.
    QTest::newRow("0 means 10 ft, no request") << 0.0 << nan << 3.048;
    QTest::newRow("request above the minimum") << 5.0 << 12.5 << 12.5;
    // The larger of the request and the minimum wins: 3 against 5 sends 5, while 12.5 in the row
    // above goes out unchanged.
    QTest::newRow("request below the minimum") << 5.0 << 3.0 << 5.0;
}

void APMGuidedActionsTest::guidedTakeoff()
{
    QFETCH(double, minimumParam);
    QFETCH(double, requested);
    QFETCH(double, sent);

    QVERIFY(startVehicle({floatParam("PILOT_TKO_ALT_M", minimumParam)}));
    Vehicle *vehicle = _fixture->vehicle();
    QCOMPARE(vehicle->firmwarePlugin()->minimumTakeoffAltitudeMeters(vehicle), minimumParam == 0.0 ? 3.048 : minimumParam);

    // The steps that follow are played one at a time: the plug-in asks for the mode, then arms,
    // then sends the takeoff, each after it has seen the previous one happen.
    vehicle->firmwarePlugin()->guidedModeTakeoff(vehicle, requested);
    QVERIFY(followMode(QStringLiteral("Guided")));
    QVERIFY(followArming());
    QTRY_COMPARE_WITH_TIMEOUT(_fixture->commandsAtPeer(MAV_CMD_NAV_TAKEOFF).size(), 1, kGuidedWaitMs);

    const QJsonObject fields = _fixture->commandsAtPeer(MAV_CMD_NAV_TAKEOFF).first().value("fields").toObject();
    // MAVLink carries the parameter as a 32-bit float, and 3.048 read back as a double differs
    // from the literal; both sides are therefore cut to float.
    QCOMPARE(float(fields.value("param7").toDouble()), float(sent));
    QCOMPARE(fields.value("param1").toDouble(), 0.0);
    // System 37 and component 1 differ on purpose; with equal numbers a swap of the two could not
    // be seen.
    QCOMPARE(fields.value("target_system").toInt(), 37);
    QCOMPARE(fields.value("target_component").toInt(), 1);
    // Mode first, then arming, then the takeoff.
    QCOMPARE(peerSteps(), (QStringList{"400", "22"}));
    QVERIFY(_messages->texts().isEmpty());
}

void APMGuidedActionsTest::guidedTakeoffRefused()
{
    QVERIFY(startVehicle({}, MAV_TYPE_FIXED_WING));
    Vehicle *vehicle = _fixture->vehicle();
    vehicle->firmwarePlugin()->guidedModeTakeoff(vehicle, 20.0);
    // The refusal is told within the call itself, before any mode is requested, so there is no
    // wait here.
    QCOMPARE(_messages->texts(), QStringList{"Vehicle does not support guided takeoff"});
    QVERIFY(requestedModesAfterFlush().isEmpty());

    // A guided takeoff that cannot change mode stops there, with the reason.
    _fixture.reset();
    // A fresh peer within the same case, as the answers are fixed when the peer starts. The old
    // fixture is gone before the new one is made.
    _fixture = std::make_unique<PeerVehicleFixture>();
    _messages->clear();
    // The vehicle accepts every mode request and never changes its mode.
    QVERIFY(startVehicle({}, MAV_TYPE_QUADROTOR, {{"176", "accept"}}, false));
    vehicle = _fixture->vehicle();
    vehicle->firmwarePlugin()->guidedModeTakeoff(vehicle, 20.0);
    // Covers the attempts with their waiting rounds plus one more round, after which the plug-in
    // must have given up.
    _fixture->advance(FirmwarePlugin::flightModeAttempts * FirmwarePlugin::flightModeWaitRounds *
                      FirmwarePlugin::waitRoundMsecs + FirmwarePlugin::waitRoundMsecs);
    // Looks for this text among others instead of comparing the whole list, so further messages on
    // the way do not matter.
    QVERIFY2(_messages->texts().contains("Unable to takeoff: Vehicle failed to change to Guided mode."),
             qPrintable(_messages->texts().join(" | ")));
    // Flushed first, so that an arm command still on its way would be counted.
    QVERIFY(_fixture->flushToPeer());
    QVERIFY(_fixture->commandsAtPeer(MAV_CMD_COMPONENT_ARM_DISARM).isEmpty());

    // One that does not arm is never told to take off.
    _fixture.reset();
    _fixture = std::make_unique<PeerVehicleFixture>();
    _messages->clear();
    _modesFollowed = 0;
    QVERIFY(startVehicle({}, MAV_TYPE_QUADROTOR, {{"400", "deny"}}));
    vehicle = _fixture->vehicle();
    vehicle->firmwarePlugin()->guidedModeTakeoff(vehicle, 20.0);
    QVERIFY(followMode(QStringLiteral("Guided")));
    // One round more than the plug-in waits for arming. followMode() has already used a round, but
    // for the mode, not for arming.
    _fixture->advance((FirmwarePlugin::armWaitRounds + 1) * FirmwarePlugin::waitRoundMsecs);
    QCOMPARE(_messages->texts(), QStringList{"Unable to takeoff: Vehicle failed to arm."});
    QVERIFY(_fixture->flushToPeer());
    QVERIFY(_fixture->commandsAtPeer(MAV_CMD_NAV_TAKEOFF).isEmpty());
}

void APMGuidedActionsTest::gotoLocationLearnsReposition_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("secondGoto");

    // The peer's answer to the first reposition decides what the second go-to sends: the mission
    // item when unsupported, the reposition when accepted.
    QTest::newRow("unsupported: mission items only") << QStringLiteral("unsupported") << QStringList{"item"};
    QTest::newRow("accepted: reposition only") << QStringLiteral("accept") << QStringList{"192"};
    // Any other answer teaches nothing: both again.
    QTest::newRow("denied: both again") << QStringLiteral("deny") << QStringList{"192", "item"};
}

void APMGuidedActionsTest::gotoLocationLearnsReposition()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, secondGoto);

    QVERIFY(startVehicle({}, MAV_TYPE_QUADROTOR, {{"192", answer}}));
    Vehicle *vehicle = _fixture->vehicle();
    const QGeoCoordinate target = kGuidedPosition.atDistanceAndAzimuth(200, 45);

    // The plug-in does not yet know whether reposition works, so the first go-to sends both forms.
    // The radius is negative to test the direction as well.
    QVERIFY(vehicle->firmwarePlugin()->guidedModeGotoLocation(vehicle, target, -50.0));
    // The answer has to be sent by the peer and then handled by the vehicle before the second
    // go-to; otherwise the plug-in would still know nothing and send both again.
    QVERIFY(!_fixture->peer().waitForEvent(QStringLiteral("acked"), {{"command", 192}}).isEmpty());
    QVERIFY(_fixture->flushFromPeer());
    QVERIFY(_fixture->flushToPeer());
    QTRY_COMPARE_WITH_TIMEOUT(peerSteps(), (QStringList{"192", "item"}), kGuidedWaitMs);

    const QJsonObject reposition = _fixture->commandsAtPeer(MAV_CMD_DO_REPOSITION).first();
    // The integer form is required: x and y hold degrees times 1e7, which a 32-bit float could not
    // carry exactly.
    QCOMPARE(reposition.value("name").toString(), QStringLiteral("COMMAND_INT"));
    const QJsonObject fields = reposition.value("fields").toObject();
    QCOMPARE(fields.value("frame").toInt(), int(MAV_FRAME_GLOBAL));
    // In MAVLink -1 leaves the ground speed at its default, and 1 in the next field lets the
    // vehicle change mode for the move.
    QCOMPARE(fields.value("param1").toDouble(), -1.0);
    QCOMPARE(fields.value("param2").toDouble(), 1.0);
    // The radius of -50 is split into a size of 50 and a direction of 1.
    QCOMPARE(fields.value("param3").toDouble(), 50.0);
    QCOMPARE(fields.value("param4").toDouble(), 1.0);
    QCOMPARE(fields.value("x").toInt(), int(std::lround(target.latitude() * 1e7)));
    QCOMPARE(fields.value("y").toInt(), int(std::lround(target.longitude() * 1e7)));
    // The vehicle's present altitude above sea level, to match the global frame. The mission item
    // states the same height as 10 m above home, in the relative frame.
    QCOMPARE(fields.value("z").toDouble(), 488.0);

    const QList<QJsonObject> items = _fixture->fieldsAtPeer(QStringLiteral("MISSION_ITEM"));
    QCOMPARE(items.size(), 1);
    // A current value of 2 marks the item as a guided target for ArduPilot and not as part of a
    // stored mission.
    QCOMPARE(items.first().value("current").toInt(), 2);
    QCOMPARE(items.first().value("seq").toInt(), 0);
    QCOMPARE(items.first().value("command").toInt(), int(MAV_CMD_NAV_WAYPOINT));
    QCOMPARE(items.first().value("frame").toInt(), int(MAV_FRAME_GLOBAL_RELATIVE_ALT));
    QCOMPARE(items.first().value("z").toDouble(), 10.0);

    // The second go-to follows what the vehicle answered.
    const int before = int(peerSteps().size());
    QVERIFY(vehicle->firmwarePlugin()->guidedModeGotoLocation(vehicle, target, 0.0));
    QVERIFY(_fixture->flushToPeer());
    QTRY_COMPARE_WITH_TIMEOUT(peerSteps().mid(before), secondGoto, kGuidedWaitMs);
    if (secondGoto.contains(QStringLiteral("192"))) {
        // Radius 0: no loiter direction.
        const QJsonValue direction =
            _fixture->commandsAtPeer(MAV_CMD_DO_REPOSITION).last().value("fields").toObject().value("param4");
        QVERIFY(direction.isNull() || std::isnan(direction.toDouble()));
    }
}

void APMGuidedActionsTest::changeHeading()
{
    QVERIFY(startVehicle({floatParam("ATC_RATE_Y_MAX", 90.0)}));
    Vehicle *vehicle = _fixture->vehicle();
    QCOMPARE(vehicle->getFact(QStringLiteral("heading"))->rawValue().toDouble(), 10.0);

    // The target lies at bearing 350 and the nose points to 10. The shorter way is 20 degrees to
    // the left: 20 in param1 and -1 in param3, with 1 in param4 marking the angle as relative.
    vehicle->firmwarePlugin()->guidedModeChangeHeading(vehicle, vehicle->coordinate().atDistanceAndAzimuth(500, 350));
    QTRY_COMPARE_WITH_TIMEOUT(_fixture->commandsAtPeer(MAV_CMD_CONDITION_YAW).size(), 1, kGuidedWaitMs);
    const QJsonObject fields = _fixture->commandsAtPeer(MAV_CMD_CONDITION_YAW).first().value("fields").toObject();
    // Rounded, because the bearing is computed from coordinates and is not exactly 350. The turn
    // rate next to it is the 90 of ATC_RATE_Y_MAX.
    QCOMPARE(std::lround(fields.value("param1").toDouble()), 20L);
    QCOMPARE(fields.value("param2").toDouble(), 90.0);
    QCOMPARE(fields.value("param3").toDouble(), -1.0);
    QCOMPARE(fields.value("param4").toDouble(), 1.0);
}

void APMGuidedActionsTest::changeAltitude()
{
    QVERIFY(startVehicle());
    Vehicle *vehicle = _fixture->vehicle();
    FirmwarePlugin *plugin = vehicle->firmwarePlugin();

    // A change too small to fly: nothing sent, no mode asked for.
    plugin->guidedModeChangeAltitude(vehicle, 0.005, false);
    QVERIFY(_fixture->fieldsAtPeer(QStringLiteral("SET_POSITION_TARGET_LOCAL_NED")).isEmpty());
    QVERIFY(requestedModesAfterFlush().isEmpty());

    plugin->guidedModeChangeAltitude(vehicle, 2.5, false);
    const QList<QJsonObject> targets = _fixture->fieldsAtPeer(QStringLiteral("SET_POSITION_TARGET_LOCAL_NED"));
    QCOMPARE(targets.size(), 1);
    // The axis points down in this frame, so a climb of 2.5 m is sent as -2.5. It is an offset
    // from where the vehicle is now, not an altitude.
    QCOMPARE(targets.first().value("z").toDouble(), -2.5);
    // The mask marks fields to ignore. 0xFFF8 leaves just the lowest three bits clear, so the
    // position counts and the other fields do not.
    QCOMPARE(targets.first().value("type_mask").toInt(), 0xFFF8);
    QCOMPARE(targets.first().value("coordinate_frame").toInt(), int(MAV_FRAME_LOCAL_OFFSET_NED));
    QCOMPARE(targets.first().value("target_system").toInt(), 37);
    QCOMPARE(requestedModesAfterFlush(), QStringList{"Guided"});

    // Without a known altitude nothing is flown.
    vehicle->altitudeRelative()->setRawValue(qQNaN());
    plugin->guidedModeChangeAltitude(vehicle, 2.5, false);
    QCOMPARE(_messages->texts(), QStringList{"Unable to change altitude, vehicle altitude not known."});
    // Still the one target from the earlier climb: the message came in place of a second target.
    QCOMPARE(_fixture->fieldsAtPeer(QStringLiteral("SET_POSITION_TARGET_LOCAL_NED")).size(), 1);
}

void APMGuidedActionsTest::startMission_data()
{
    QTest::addColumn<int>("mavType");
    QTest::addColumn<bool>("flying");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("steps");

    // The copter arms in Guided and then needs the start command, 300.
    QTest::newRow("disarmed copter") << int(MAV_TYPE_QUADROTOR) << false << QStringLiteral("Guided")
                                     << QStringList{"400", "300"};
    // The plane goes to Auto before arming, and arming is enough: no 300 follows.
    QTest::newRow("disarmed plane") << int(MAV_TYPE_FIXED_WING) << false << QStringLiteral("Auto")
                                    << QStringList{"400"};
    // In the air the change to Auto is the whole start, so no command is left in the list.
    QTest::newRow("flying copter") << int(MAV_TYPE_QUADROTOR) << true << QStringLiteral("Auto") << QStringList{};
}

void APMGuidedActionsTest::startMission()
{
    QFETCH(int, mavType);
    QFETCH(bool, flying);
    QFETCH(QString, mode);
    QFETCH(QStringList, steps);

    QVERIFY(startVehicle({}, MAV_TYPE(mavType)));
    Vehicle *vehicle = _fixture->vehicle();
    if (flying) {
        _fixture->peer().command({{"do", "arm"}});
        // System status 4 is MAVLink's "active"; together with the armed flag it makes the vehicle
        // count as flying.
        _fixture->peer().command({{"do", "mode"}, {"systemStatus", 4}});
        QVERIFY(_fixture->flushFromPeer());
        QVERIFY(vehicle->flying());
    }

    vehicle->firmwarePlugin()->startMission(vehicle);
    QVERIFY(followMode(mode));
    if (!flying) {
        QVERIFY(followArming());
    }
    // The start command goes out after the plug-in has seen the arming, so it is waited for. Cases
    // without it rely on the flush below to bring up a command that should not be there.
    if (steps.contains(QStringLiteral("300"))) {
        QTRY_COMPARE_WITH_TIMEOUT(_fixture->commandsAtPeer(MAV_CMD_MISSION_START).size(), 1, kGuidedWaitMs);
    }
    QVERIFY(_fixture->flushToPeer());
    QCOMPARE(peerSteps(), steps);
    QCOMPARE(requestedModesAfterFlush(), QStringList{mode});
    QVERIFY(_messages->texts().isEmpty());
}

// A vehicle that does not arm is never told to start its mission.
void APMGuidedActionsTest::startMissionArmingRefused()
{
    QVERIFY(startVehicle({}, MAV_TYPE_QUADROTOR, {{"400", "deny"}}));
    Vehicle *vehicle = _fixture->vehicle();
    vehicle->firmwarePlugin()->startMission(vehicle);
    QVERIFY(followMode(QStringLiteral("Guided")));
    // The mode was granted, so the wait for arming is what runs out here, after its rounds plus
    // one.
    _fixture->advance((FirmwarePlugin::armWaitRounds + 1) * FirmwarePlugin::waitRoundMsecs);
    QCOMPARE(_messages->texts(), QStringList{"Unable to start mission: Vehicle failed to arm."});
    QVERIFY(_fixture->flushToPeer());
    QVERIFY(_fixture->commandsAtPeer(MAV_CMD_MISSION_START).isEmpty());
}

void APMGuidedActionsTest::startTakeoff_data()
{
    QTest::addColumn<int>("mavType");
    QTest::addColumn<QString>("state"); // "disarmed", "armed" (on the ground) or "flying"
    QTest::addColumn<QString>("mode");  // asked for; empty: none
    QTest::addColumn<QString>("message");

    QTest::newRow("disarmed plane: Takeoff, then arm") << int(MAV_TYPE_FIXED_WING) << "disarmed" << "Takeoff" << "";
    QTest::newRow("disarmed copter: Guided, then arm") << int(MAV_TYPE_QUADROTOR) << "disarmed" << "Guided" << "";
    // Armed but not flying asks for nothing and reports nothing: no mode, no command and no text.
    QTest::newRow("armed on the ground: nothing") << int(MAV_TYPE_FIXED_WING) << "armed" << "" << "";
    QTest::newRow("flying: refused") << int(MAV_TYPE_FIXED_WING) << "flying" << ""
                                     << "Unable to start takeoff: Vehicle is already in the air.";
}

void APMGuidedActionsTest::startTakeoff()
{
    QFETCH(int, mavType);
    QFETCH(QString, state);
    QFETCH(QString, mode);
    QFETCH(QString, message);

    QVERIFY(startVehicle({}, MAV_TYPE(mavType)));
    Vehicle *vehicle = _fixture->vehicle();
    if (state != QLatin1String("disarmed")) {
        _fixture->peer().command({{"do", "arm"}});
        if (state == QLatin1String("flying")) {
            _fixture->peer().command({{"do", "mode"}, {"systemStatus", 4}});
        }
        QVERIFY(_fixture->flushFromPeer());
        // Arming alone must not count as flying; this separates the "armed" row from the "flying"
        // one.
        QCOMPARE(vehicle->flying(), state == QLatin1String("flying"));
    }

    vehicle->firmwarePlugin()->startTakeoff(vehicle);
    // An empty mode means that no request is expected, and waiting for one would run into the time
    // limit.
    if (!mode.isEmpty()) {
        QVERIFY(followMode(mode));
        QVERIFY(followArming());
    }
    QVERIFY(_fixture->flushToPeer());
    QCOMPARE(requestedModesAfterFlush(), mode.isEmpty() ? QStringList{} : QStringList{mode});
    // No takeoff command: the Takeoff mode flies it.
    QCOMPARE(peerSteps(), mode.isEmpty() ? QStringList{} : QStringList{"400"});
    QCOMPARE(_messages->texts(), message.isEmpty() ? QStringList{} : QStringList{message});
}

void APMGuidedActionsTest::speedCommands()
{
    // The speed command gets an "accept" of its own here, as the defaults in startVehicle() have
    // none for 178.
    QVERIFY(startVehicle({}, MAV_TYPE_QUADROTOR, {{"178", "accept"}}));
    Vehicle *vehicle = _fixture->vehicle();
    QSignalSpy answers(vehicle->mavCommandQueue(), &MavCommandQueue::commandResult);
    vehicle->firmwarePlugin()->guidedModeChangeGroundSpeedMetersSecond(vehicle, 4.5);
    QTRY_COMPARE_WITH_TIMEOUT(_fixture->commandsAtPeer(MAV_CMD_DO_CHANGE_SPEED).size(), 1, kGuidedWaitMs);
    // The same command again while the first awaits its answer is refused as a duplicate: on a
    // busy machine the answer can come after the second call.
    QTRY_VERIFY_WITH_TIMEOUT(!answers.isEmpty(), kGuidedWaitMs);
    vehicle->firmwarePlugin()->guidedModeChangeEquivalentAirspeedMetersSecond(vehicle, 17);
    QTRY_COMPARE_WITH_TIMEOUT(_fixture->commandsAtPeer(MAV_CMD_DO_CHANGE_SPEED).size(), 2, kGuidedWaitMs);

    const auto isNan = [](const QJsonValue &value) { return value.isNull() || std::isnan(value.toDouble()); };
    const QJsonObject ground = _fixture->commandsAtPeer(MAV_CMD_DO_CHANGE_SPEED).at(0).value("fields").toObject();
    // The first parameter is the kind of speed: 1 for ground speed here and 0 for airspeed below.
    // The -1 in param3 leaves the throttle as it is.
    QCOMPARE(ground.value("param1").toDouble(), 1.0);
    QCOMPARE(ground.value("param2").toDouble(), 4.5);
    QCOMPARE(ground.value("param3").toDouble(), -1.0);
    QCOMPARE(ground.value("param4").toDouble(), 0.0);
    QVERIFY(isNan(ground.value("param5")) && isNan(ground.value("param6")) && isNan(ground.value("param7")));

    const QJsonObject air = _fixture->commandsAtPeer(MAV_CMD_DO_CHANGE_SPEED).at(1).value("fields").toObject();
    QCOMPARE(air.value("param1").toDouble(), 0.0);
    QCOMPARE(air.value("param2").toDouble(), 17.0);
    QCOMPARE(air.value("param3").toDouble(), -1.0);
    // The airspeed command fills its unused fields with 0, while the ground speed command has NaN
    // in its last three. The two differ on the wire and are checked separately.
    for (const char *param : {"param4", "param5", "param6", "param7"}) {
        QCOMPARE(air.value(QLatin1String(param)).toDouble(), 0.0);
    }
}

void APMGuidedActionsTest::followMeReport()
{
    QVERIFY(startVehicle());
    Vehicle *vehicle = _fixture->vehicle();
    // The home altitude of 488250 mm is given a value of its own, different from the vehicle's
    // 488000, so that the report's altitude shows where it came from.
    _fixture->peer().command(guidedSend(QStringLiteral("HOME_POSITION"),
                                        {{"latitude", 473977420}, {"longitude", 85455940}, {"altitude", 488250}}));
    QVERIFY(_fixture->flushFromPeer());
    QVERIFY(vehicle->homePosition().isValid());

    FollowMe::GCSMotionReport report;
    report.latInt = 473980000;
    report.lonInt = 85460000;
    report.headingDegrees = 90.5;
    report.vxMetersPerSec = 1.25;
    report.vyMetersPerSec = -2.5;
    report.vzMetersPerSec = 0.5;
    // Velocity alone is no position: nothing goes out.
    vehicle->firmwarePlugin()->sendGCSMotionReport(vehicle, report, FollowMe::CapabilityVelocity);
    // The same report with position as its capability is the one that goes out; the count of 1
    // below belongs to it.
    vehicle->firmwarePlugin()->sendGCSMotionReport(vehicle, report, FollowMe::CapabilityPosition);
    QVERIFY(_fixture->flushToPeer());
    QCOMPARE(_messages->texts(),
             QStringList{"Follow failed: Ground station cannot provide required position information."});

    const QList<QJsonObject> sent = _fixture->fieldsAtPeer(QStringLiteral("GLOBAL_POSITION_INT"));
    QCOMPARE(sent.size(), 1);
    const QJsonObject fields = sent.first();
    QCOMPARE(fields.value("lat").toInt(), 473980000);
    QCOMPARE(fields.value("lon").toInt(), 85460000);
    // The report sets no altitude of its own: home's 488250 mm is sent, with 0 as the height above
    // home.
    QCOMPARE(fields.value("alt").toInt(), 488250);
    QCOMPARE(fields.value("relative_alt").toInt(), 0);
    // Metres per second become centimetres per second with the sign kept: 1.25 gives 125 and -2.5
    // gives -250. The heading is in hundredths of a degree, so 90.5 gives 9050.
    QCOMPARE(fields.value("vx").toInt(), 125);
    QCOMPARE(fields.value("vy").toInt(), -250);
    QCOMPARE(fields.value("vz").toInt(), 50);
    QCOMPARE(fields.value("hdg").toInt(), 9050);
    // Time since the program started, which is well before this vehicle connected.
    QVERIFY(fields.value("time_boot_ms").toInt() > 0);
}

void APMGuidedActionsTest::valuesFromParameters()
{
    QVERIFY(startVehicle({floatParam("STAT_FLTTIME", 3725), floatParam("WPNAV_SPEED", 500), floatParam("GRIP_ENABLE", 1),
                          floatParam("AIRSPEED_MIN", 9), floatParam("PILOT_TKOFF_ALT", 250)}));
    Vehicle *vehicle = _fixture->vehicle();
    FirmwarePlugin *plugin = vehicle->firmwarePlugin();

    // 3725 seconds are 1 hour, 2 minutes and 5 seconds; the hours are padded to four digits.
    QCOMPARE(plugin->getHobbsMeter(vehicle), QStringLiteral("0001:02:05"));
    QVERIFY(plugin->multirotorSpeedLimitsAvailable(vehicle));
    // WPNAV_SPEED is in centimetres per second, so 500 reads as 5 metres per second.
    QCOMPARE(plugin->maximumHorizontalSpeedMultirotorMetersSecond(vehicle), 5.0);
    QVERIFY(plugin->hasGripper(vehicle));
    // Centimetres read under their own name.
    QCOMPARE(plugin->minimumTakeoffAltitudeMeters(vehicle), 2.5);
    // Only one of the two airspeed limits.
    QVERIFY(!plugin->fixedWingAirSpeedLimitsAvailable(vehicle));
    // The limit that exists can still be read by itself, and the missing one gives NaN. Callers
    // who need both have to ask fixedWingAirSpeedLimitsAvailable() first.
    QCOMPARE(plugin->minimumEquivalentAirspeed(vehicle), 9.0);
    QVERIFY(std::isnan(plugin->maximumEquivalentAirspeed(vehicle)));
}

OBK_REGISTER_TEST(APMGuidedActionsTest);
#include "APMGuidedActionsTest.moc"
