/*
 * Checks what Vehicle sends by reading back the frames a scripted peer received, and what it does
 * with the answers. A test first calls startPeer with the answer wanted per command, then calls
 * the vehicle, flushes the link and compares frames, signals and shown messages. The vehicle's
 * timers follow the fixture's clock, which run() moves, while waits for the peer take real time.
 * Reading without a flush or a wait for the peer's event could miss a frame that is still on its
 * way.
 */
#include "PeerVehicleFixture.h"
#include "common/AppMessageRecorder.h"
#include "common/OBKTestMain.h"

#include "FirmwarePlugin/FirmwarePlugin.h"
#include "MAVLink/OBKMAVLink.h"
#include "Vehicle/MessageIntervalSequence.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/VehicleCommands.h"
#include "Vehicle/VehicleLinkManager.h"

#include <QtCore/QCoreApplication>
#include <QtTest/QSignalSpy>

#include <optional>
#include <QtTest/QTest>

// The vehicle's commands as the scripted vehicle receives them over UDP, on the manual clock:
// the direct calibration command, the operator-control request and its timer, the mission
// sequence with its legacy fallback, the reboot outcomes and the acknowledgement reactions.
class VehicleCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void calibrationParameters_data();
    void calibrationParameters();
    void operatorControlRequest_data();
    void operatorControlRequest();
    void operatorControlUnanswered_data();
    void operatorControlUnanswered();
    void currentMissionSequence_data();
    void currentMissionSequence();
    void rebootOutcome_data();
    void rebootOutcome();
    void acknowledgementReactions_data();
    void acknowledgementReactions();
    void armAndWaitSendsArmToPeer();
    void forwardedCommands_data();
    void forwardedCommands();
    void fallbackKeepsFrame_data();
    void fallbackKeepsFrame();
    void streamConfigurationFollowsAcks_data();
    void streamConfigurationFollowsAcks();

private:
    bool startPeer(const QJsonObject &acks = {}, MAV_AUTOPILOT autopilot = MAV_AUTOPILOT_PX4,
                   MAV_TYPE vehicleType = MAV_TYPE_QUADROTOR);
    void run(qint64 msecs);
    // The fields of the frames of one message the peer received, after a flush.

    std::unique_ptr<PeerVehicleFixture> _fixture;
    std::unique_ptr<AppMessageRecorder> _messages;
};

void VehicleCommandsTest::init()
{
    // QtTest calls this before each data row, so frame counts and shown messages start from
    // nothing in every row.
    _fixture = std::make_unique<PeerVehicleFixture>();
    _messages = std::make_unique<AppMessageRecorder>();
}

void VehicleCommandsTest::cleanup()
{
    // The fixture goes first, so the recorder is still there for messages raised while the vehicle
    // is torn down.
    _fixture.reset();
    _messages.reset();
}

// The keys of acks are command numbers as strings, the values the peer's behaviour, such as
// "accept", "deny", "unsupported" or "silent". The error text goes to the log because the caller's
// QVERIFY would show only that the start failed. Ids other than the default have to be set on the
// fixture before this call.
bool VehicleCommandsTest::startPeer(const QJsonObject &acks, MAV_AUTOPILOT autopilot, MAV_TYPE vehicleType)
{
    QString error;
    if (!_fixture->start({{"acks", acks}}, &error, false, autopilot, vehicleType)) {
        qWarning() << error;
        return false;
    }
    return true;
}

void VehicleCommandsTest::run(qint64 msecs)
{
    // Small steps with event processing in between let a timer's work reach the link, and answers
    // come back, before the next timer is due. Time is rounded up to whole steps: run(250)
    // advances 300 ms.
    for (qint64 done = 0; done < msecs; done += 100) {
        _fixture->clock().advance(100);
        QCoreApplication::processEvents();
    }
}

void VehicleCommandsTest::calibrationParameters_data()
{
    QTest::addColumn<int>("vehicleType");
    QTest::addColumn<int>("calibration");
    QTest::addColumn<QList<int>>("params"); // param1..param7

    // The same calibration depends on the vehicle type: a copter gets 1 in param1 and a plane 0,
    // while param3 is 1 for both.
    QTest::newRow("pre-flight on a copter") << int(MAV_TYPE_QUADROTOR) << int(OBKMAVLink::CalibrationAPMPreFlight)
                                            << QList<int>{1, 0, 1, 0, 0, 0, 0};
    QTest::newRow("pre-flight on a plane") << int(MAV_TYPE_FIXED_WING) << int(OBKMAVLink::CalibrationAPMPreFlight)
                                           << QList<int>{0, 0, 1, 0, 0, 0, 0};
    QTest::newRow("level") << int(MAV_TYPE_QUADROTOR) << int(OBKMAVLink::CalibrationLevel)
                           << QList<int>{0, 0, 0, 0, 2, 0, 0};
    // A calibration number without a meaning does not suppress the command: one frame still goes
    // out, with all seven parameters zero.
    QTest::newRow("out of range sends zeros") << int(MAV_TYPE_QUADROTOR) << 14 << QList<int>{0, 0, 0, 0, 0, 0, 0};
}

void VehicleCommandsTest::calibrationParameters()
{
    QFETCH(int, vehicleType);
    QFETCH(int, calibration);
    QFETCH(QList<int>, params);
    QVERIFY(startPeer({}, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE(vehicleType)));

    _fixture->vehicle()->startCalibration(calibration);
    // Nothing waits for an answer: no resend however long the vehicle stays silent.
    run(5000);

    // Resent frames still under way must be in before the count, or the single frame below would
    // prove nothing.
    QVERIFY(_fixture->flushToPeer());
    const QList<QJsonObject> frames = _fixture->commandsAtPeer(MAV_CMD_PREFLIGHT_CALIBRATION);
    QCOMPARE(frames.count(), 1);
    const QJsonObject fields = frames.first().value("fields").toObject();
    // A resend would carry a higher confirmation value; 0 marks the first transmission.
    QCOMPARE(fields.value("confirmation").toInt(), 0);
    // Component 1 is the autopilot in MAVLink, so the command is addressed to it and not broadcast
    // to all components.
    QCOMPARE(fields.value("target_component").toInt(), 1);
    for (int i = 0; i < 7; ++i) {
        QCOMPARE(fields.value(QStringLiteral("param%1").arg(i + 1)).toDouble(), double(params[i]));
    }
}

// The time-out has two uses that may differ: param4 tells the vehicle how long to wait, and the
// station blocks further requests for its own time. Asking for 2 s sends 10 but blocks for 2000
// ms; asking for 5 s uses 5 for both.
void VehicleCommandsTest::operatorControlRequest_data()
{
    QTest::addColumn<bool>("allowOverride");
    QTest::addColumn<int>("requestTimeoutSecs");
    QTest::addColumn<int>("sentTimeout");
    QTest::addColumn<int>("blockedMsecs"); // 0: the allowed flag is not touched

    // Below the setting's minimum: the vehicle gets the default, the station waits what was asked.
    QTest::newRow("too short a time-out") << true << 2 << 10 << 2000;
    QTest::newRow("within range") << false << 5 << 5 << 5000;
    // A request time of 0 sends the default of 10 and starts no block at all.
    QTest::newRow("one-argument form") << false << 0 << 10 << 0;
}

void VehicleCommandsTest::operatorControlRequest()
{
    QFETCH(bool, allowOverride);
    QFETCH(int, requestTimeoutSecs);
    QFETCH(int, sentTimeout);
    QFETCH(int, blockedMsecs);
    QVERIFY(startPeer({{QString::number(MAV_CMD_REQUEST_OPERATOR_CONTROL), "accept"}}));
    Vehicle *vehicle = _fixture->vehicle();
    // Set up before the request, so that the flag's first change is counted too.
    QSignalSpy allowedSpy(vehicle, &Vehicle::sendControlRequestAllowedChanged);

    vehicle->requestOperatorControl(allowOverride, requestTimeoutSecs);

    QVERIFY(_fixture->flushToPeer());
    const QList<QJsonObject> frames = _fixture->commandsAtPeer(MAV_CMD_REQUEST_OPERATOR_CONTROL);
    QCOMPARE(frames.count(), 1);
    const QJsonObject fields = frames.first().value("fields").toObject();
    QCOMPARE(fields.value("param1").toDouble(), 0.0);
    QCOMPARE(fields.value("param2").toDouble(), 1.0);
    QCOMPARE(fields.value("param3").toDouble(), allowOverride ? 1.0 : 0.0);
    QCOMPARE(fields.value("param4").toDouble(), double(sentTimeout));

    if (blockedMsecs == 0) {
        // 15 s is longer than the 10 s sent to the vehicle, so a block wrongly started with the
        // default would have shown up as a signal by now.
        run(15000);
        QVERIFY(allowedSpy.isEmpty());
        QVERIFY(vehicle->sendControlRequestAllowed());
        return;
    }
    QVERIFY(!vehicle->sendControlRequestAllowed());
    QCOMPARE(allowedSpy.count(), 1);
    // The clock is moved directly because run() goes in steps of 100 ms, too coarse for this edge.
    // With a block of 2000 ms, requests are still refused at 1999 and allowed again at 2000.
    _fixture->clock().advance(blockedMsecs - 1);
    QVERIFY(!vehicle->sendControlRequestAllowed());
    _fixture->clock().advance(1);
    QVERIFY(vehicle->sendControlRequestAllowed());
    // One change for blocking and one for releasing; the last one carries the new value, true.
    QCOMPARE(allowedSpy.count(), 2);
    QCOMPARE(allowedSpy.last().first().toBool(), true);
}

void VehicleCommandsTest::operatorControlUnanswered_data()
{
    QTest::addColumn<int>("requests");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("no answer") << 1 << QStringList{"No response to operator control request"};
    QTest::newRow("asked again while waiting")
        << 2 << QStringList{"Waiting for previous operator control request", "No response to operator control request"};
}

void VehicleCommandsTest::operatorControlUnanswered()
{
    QFETCH(int, requests);
    QFETCH(QStringList, shown);
    // A "silent" peer takes the command and sends no acknowledgement, so the vehicle has to give
    // up by itself.
    QVERIFY(startPeer({{QString::number(MAV_CMD_REQUEST_OPERATOR_CONTROL), "silent"}}));
    // The second pass asks while the first request is still open. It is turned down with a message
    // and is not queued, which is why the time-out message appears only once.
    for (int i = 0; i < requests; ++i) {
        _fixture->vehicle()->requestOperatorControl(false, 0);
    }
    // Long enough on the manual clock for the command to run out of resends and report the
    // failure.
    run(5000);
    // The order counts: the refusal of the second request is shown at once, the missing answer
    // only after the wait.
    QCOMPARE(_messages->texts(), shown);
}

// Every row asks for item 5 and differs in the number that goes out: ArduPilot gets 5 and PX4 gets
// 4. The last two columns say which of the two ways the number takes, and an unsupported command
// on ArduPilot uses both.
void VehicleCommandsTest::currentMissionSequence_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("sentSeq");
    QTest::addColumn<bool>("commandSent");
    QTest::addColumn<bool>("legacyMessage");

    // Only ArduPilot keeps home as item 0 on the vehicle. PX4 is never sent the command,
    // whatever it would answer: it gets the message at once.
    QTest::newRow("PX4 would accept") << int(MAV_AUTOPILOT_PX4) << "accept" << 4 << false << true;
    QTest::newRow("ArduPilot accepted") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << "accept" << 5 << true << false;
    QTest::newRow("PX4 unsupported") << int(MAV_AUTOPILOT_PX4) << "unsupported" << 4 << false << true;
    // The command goes first, and the "unsupported" answer then brings out the legacy message with
    // the same number 5.
    QTest::newRow("ArduPilot unsupported") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << "unsupported" << 5 << true << true;
}

void VehicleCommandsTest::currentMissionSequence()
{
    QFETCH(int, autopilot);
    QFETCH(QString, answer);
    QFETCH(int, sentSeq);
    QFETCH(bool, commandSent);
    QFETCH(bool, legacyMessage);
    // Apart, so that a swapped target shows.
    _fixture->setVehicleId(37);
    _fixture->setComponentId(191);
    QVERIFY(startPeer({{QString::number(MAV_CMD_DO_SET_MISSION_CURRENT), answer}}, MAV_AUTOPILOT(autopilot)));

    _fixture->vehicle()->setCurrentMissionSequence(5);
    if (commandSent) {
        // The peer must have answered before the flush below, or its marker could overtake the
        // acknowledgement that triggers the fallback.
        QVERIFY(!_fixture->peer().waitForEvent(QStringLiteral("acked"), {{"command", MAV_CMD_DO_SET_MISSION_CURRENT}}).isEmpty());
    }
    // Once this returns, the vehicle has handled the answer and sent whatever follows from it.
    QVERIFY(_fixture->flushFromPeer());

    const QList<QJsonObject> legacy = _fixture->fieldsAtPeer(QStringLiteral("MISSION_SET_CURRENT"));
    // Read after the flush above: nothing the vehicle sent is still on its way.
    const QList<QJsonObject> commands = _fixture->commandsAtPeer(MAV_CMD_DO_SET_MISSION_CURRENT);
    QCOMPARE(commands.count(), commandSent ? 1 : 0);
    if (commandSent) {
        QCOMPARE(commands.first().value("fields").toObject().value("param1").toDouble(), double(sentSeq));
    }
    // Checked for the accepted row too: a legacy message on top of an accepted command would set
    // the item twice.
    QCOMPARE(legacy.count(), legacyMessage ? 1 : 0);
    if (legacyMessage) {
        QCOMPARE(legacy.first().value("seq").toInt(), sentSeq);
        // System 37 and component 191 are the ids set above; with equal numbers, exchanged fields
        // would pass unnoticed.
        QCOMPARE(legacy.first().value("target_system").toInt(), 37);
        QCOMPARE(legacy.first().value("target_component").toInt(), 191);
    }
}

// A refusal and a missing answer end alike for the user: the same message, and the vehicle stays
// connected. Only an accepted reboot closes the links, and it shows nothing.
void VehicleCommandsTest::rebootOutcome_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("accepted closes the vehicle") << "accept" << true << QStringList{};
    QTest::newRow("denied") << "deny" << false << QStringList{QStringLiteral("Vehicle reboot failed.")};
    QTest::newRow("timed out") << "silent" << false << QStringList{QStringLiteral("Vehicle reboot failed.")};
}

void VehicleCommandsTest::rebootOutcome()
{
    QFETCH(QString, answer);
    QFETCH(bool, closed);
    QFETCH(QStringList, shown);
    QVERIFY(startPeer({{QString::number(MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN), answer}}));
    Vehicle *vehicle = _fixture->vehicle();
    // Created before the reboot, since an accepted one takes the links away. After the reboot call
    // the test reads the spy, the recorder and the peer, and no longer the vehicle.
    QSignalSpy removedSpy(vehicle->vehicleLinkManager(), &VehicleLinkManager::allLinksRemoved);
    bool answered = false;
    connect(vehicle, &Vehicle::mavlinkMessageReceived, this, [&answered](const mavlink_message_t &message) {
        answered = answered || message.msgid == MAVLINK_MSG_ID_COMMAND_ACK;
    });

    vehicle->rebootVehicle();
    QVERIFY(_fixture->flushToPeer());
    // Proves that the peer has seen the command before the test waits for an answer or moves the
    // clock.
    QVERIFY(!_fixture->peer().waitForEvent(QStringLiteral("message"), {{"name", "COMMAND_LONG"}}).isEmpty());
    if (answer != QLatin1String("silent")) {
        // The answer must be in before the clock runs past the resends, however slow the peer is. An
        // accepted reboot closes the links, so a flush marker sent after it would never arrive.
        QTRY_VERIFY_WITH_TIMEOUT(answered, 10000);
    }
    // Past every resend of a silent vehicle.
    run(10000);

    if (closed) {
        // Closing the links needs turns of the event loop in real time, so the count is polled
        // instead of read once.
        QTRY_COMPARE_WITH_TIMEOUT(removedSpy.count(), 1, 10000);
    } else {
        QCOMPARE(removedSpy.count(), 0);
    }
    QCOMPARE(_messages->texts(), shown);
    const QList<QJsonObject> frames = _fixture->commandsAtPeer(MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN);
    // The number of frames is left open because a silent peer receives resends as well.
    QVERIFY(!frames.isEmpty());
    // A value of 1 in param1 asks the autopilot to reboot; 0 would make the command do nothing.
    QCOMPARE(frames.first().value("fields").toObject().value("param1").toDouble(), 1.0);
}

// The results are plain MAV_RESULT values: 0 is accepted, 2 denied and 4 failed.
void VehicleCommandsTest::acknowledgementReactions_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("roiEnabled");
    QTest::addColumn<int>("resetAcks"); // -1: none, else the success value
    QTest::addColumn<QStringList>("shown");

    const QStringList none;
    QTest::newRow("ROI set accepted") << int(MAV_CMD_DO_SET_ROI_LOCATION) << 0 << true << -1 << none;
    QTest::newRow("ROI set failed") << int(MAV_CMD_DO_SET_ROI_LOCATION) << 4 << false << -1 << none;
    QTest::newRow("storage accepted") << int(MAV_CMD_PREFLIGHT_STORAGE) << 0 << false << 1 << none;
    // A denied reset is reported too: the signal fires once with false, unlike the rows with -1,
    // where it must not fire.
    QTest::newRow("storage denied") << int(MAV_CMD_PREFLIGHT_STORAGE) << 2 << false << 0 << none;
    QTest::newRow("bootloader flashed") << int(MAV_CMD_FLASH_BOOTLOADER) << 0 << false << -1
                                        << QStringList{QStringLiteral("Bootloader flash succeeded")};
    // A failed flash gives no success message, and this path shows no other message either.
    QTest::newRow("bootloader flash failed") << int(MAV_CMD_FLASH_BOOTLOADER) << 4 << false << -1 << none;
}

void VehicleCommandsTest::acknowledgementReactions()
{
    QFETCH(int, command);
    QFETCH(int, result);
    QFETCH(bool, roiEnabled);
    QFETCH(int, resetAcks);
    QFETCH(QStringList, shown);
    QVERIFY(startPeer());
    Vehicle *vehicle = _fixture->vehicle();
    // The signal is sent while the acknowledgement is handled, so the spy has to exist before the
    // peer sends it.
    QSignalSpy resetSpy(vehicle, &Vehicle::sensorsParametersResetAck);

    // The acknowledgement comes unasked: the test has the vehicle send no such command first. So
    // the reactions must hang on the received message alone and not on a pending command. The
    // target ids are those a ground station commonly uses.
    _fixture->peer().command({{"do", "send"},
                              {"name", "COMMAND_ACK"},
                              {"fields", QJsonObject{{"command", command},
                                                     {"result", result},
                                                     {"target_system", 255},
                                                     {"target_component", 190}}}});
    // Waits until the vehicle has handled the acknowledgement; without it the rows that expect no
    // reaction would pass too early.
    QVERIFY(_fixture->flushFromPeer());

    QCOMPARE(vehicle->isROIEnabled(), roiEnabled);
    // With resetAcks at -1 no signal may arrive; with 0 or 1 exactly one must, and its argument is
    // compared below.
    QCOMPARE(resetSpy.count(), resetAcks < 0 ? 0 : 1);
    if (resetAcks >= 0) {
        QCOMPARE(resetSpy.first().first().toBool(), resetAcks == 1);
    }
    QCOMPARE(_messages->texts(), shown);
}

void VehicleCommandsTest::armAndWaitSendsArmToPeer()
{
    QVERIFY(startPeer({{QString::number(MAV_CMD_COMPONENT_ARM_DISARM), "accept"}}));
    Vehicle *vehicle = _fixture->vehicle();
    FirmwarePlugin plugin;
    // Left empty until the callback runs, which tells "not called yet" apart from a reported
    // failure.
    std::optional<bool> outcome;

    plugin._armAndWait(vehicle, [&outcome](bool success, const QString &) { outcome = success; });
    // Only the peer's side is awaited here; the callback is expected to stay uncalled for now.
    QVERIFY(!_fixture->peer().waitForEvent(QStringLiteral("acked"), {{"command", MAV_CMD_COMPONENT_ARM_DISARM}}).isEmpty());

    const QList<QJsonObject> frames = _fixture->commandsAtPeer(MAV_CMD_COMPONENT_ARM_DISARM);
    QCOMPARE(frames.count(), 1);
    QCOMPARE(frames.first().value("fields").toObject().value("param1").toDouble(), 1.0);
    QCOMPARE(frames.first().value("fields").toObject().value("target_system").toInt(), 1);
    // An accepted command does not end the wait, because the vehicle has not reported itself armed
    // yet.
    QVERIFY(!outcome.has_value());
    // The armed state the vehicle reads from the peer's HEARTBEAT ends the wait at its next check.
    vehicle->_setArmed(true);
    // Two clock steps of 100 ms give the waiting check its chance to see the armed state and call
    // back.
    run(200);
    QCOMPARE(outcome, std::optional<bool>(true));
}

// An empty params list stands for a request that must send nothing, so a missing frame is the
// expected result and not a failure.
void VehicleCommandsTest::forwardedCommands_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("command");
    QTest::addColumn<QList<double>>("params"); // param1, param2; empty: nothing goes out

    // param1 stays 0 in both gripper rows and param2 carries the action: 1 to grab, 0 to release.
    QTest::newRow("gripper grab") << "gripper" << int(GRIPPER_ACTION_GRAB) << int(MAV_CMD_DO_GRIPPER)
                                  << QList<double>{0, 1};
    QTest::newRow("gripper release") << "gripper" << int(GRIPPER_ACTION_RELEASE) << int(MAV_CMD_DO_GRIPPER)
                                     << QList<double>{0, 0};
    // The 4 is MAVLink's state for fixed-wing flight, sent in param1 as the wanted state.
    QTest::newRow("to forward flight") << "vtol" << 1 << int(MAV_CMD_DO_VTOL_TRANSITION) << QList<double>{4, 0};
    // The vehicle starts out hovering, so writing false asks for the state it already has and no
    // transition goes out.
    QTest::newRow("to hover while hovering") << "vtol" << 0 << int(MAV_CMD_DO_VTOL_TRANSITION) << QList<double>{};
}

void VehicleCommandsTest::forwardedCommands()
{
    QFETCH(QString, action);
    QFETCH(int, value);
    QFETCH(int, command);
    QFETCH(QList<double>, params);
    QVERIFY(startPeer({}, MAV_AUTOPILOT_PX4, MAV_TYPE_VTOL_TILTROTOR));
    Vehicle *vehicle = _fixture->vehicle();

    // As QML and the joystick reach them: the property write and the slot.
    if (action == QLatin1String("vtol")) {
        // setProperty returns true only for a declared property that takes the value, so a renamed
        // property fails here instead of silently adding a dynamic one.
        QVERIFY(vehicle->setProperty("vtolInFwdFlight", value != 0));
    } else {
        // The slot is looked up by name at run time; a changed name or argument type makes
        // invokeMethod return false.
        QVERIFY(QMetaObject::invokeMethod(vehicle, "sendGripperAction", Q_ARG(GRIPPER_ACTIONS, GRIPPER_ACTIONS(value))));
    }

    // Also needed for the row that expects nothing: only after the flush does an empty list mean
    // that no frame was sent.
    QVERIFY(_fixture->flushToPeer());
    const QList<QJsonObject> frames = _fixture->commandsAtPeer(command);
    QCOMPARE(frames.size(), params.isEmpty() ? 0 : 1);
    if (!params.isEmpty()) {
        const QJsonObject fields = frames.first().value("fields").toObject();
        QCOMPARE(frames.first().value("name").toString(), QStringLiteral("COMMAND_LONG"));
        QCOMPARE(fields.value("target_component").toInt(), 1);
        QCOMPARE(fields.value("param1").toDouble(), params.at(0));
        QCOMPARE(fields.value("param2").toDouble(), params.at(1));
    }
}

void VehicleCommandsTest::fallbackKeepsFrame_data()
{
    QTest::addColumn<int>("frame");
    QTest::addColumn<bool>("supportLearnt"); // an earlier copy was accepted
    QTest::addColumn<int>("x");

    QTest::newRow("relative altitude, support unknown") << int(MAV_FRAME_GLOBAL_RELATIVE_ALT) << false << 470000000;
    QTest::newRow("relative altitude, support learnt") << int(MAV_FRAME_GLOBAL_RELATIVE_ALT) << true << 470000000;
    // Mission-frame positions are not scaled: the frame must arrive for the peer to read x right.
    QTest::newRow("mission frame") << int(MAV_FRAME_MISSION) << false << 47;
}

void VehicleCommandsTest::fallbackKeepsFrame()
{
    QFETCH(int, frame);
    QFETCH(bool, supportLearnt);
    QFETCH(int, x);
    QVERIFY(startPeer({{QString::number(MAV_CMD_DO_REPOSITION), "accept"}}));
    VehicleCommands *commands = _fixture->vehicle()->commands();
    bool fellBack = false;
    // Each call waits for the peer's answer and then for the vehicle to handle it. A second call
    // therefore starts with the support already learnt, which is the case the second row is about.
    const auto send = [&] {
        commands->sendCommandWithFallback([&fellBack] { fellBack = true; }, 1, MAV_CMD_DO_REPOSITION, false, true,
                                          MAV_FRAME(frame), -1, 0, 0, 0, 47.0, 8.25, 400);
        QVERIFY(!_fixture->peer().waitForEvent(QStringLiteral("acked"), {{"command", MAV_CMD_DO_REPOSITION}}).isEmpty());
        QVERIFY(_fixture->flushFromPeer());
    };

    send();
    if (supportLearnt) {
        send();
    }

    const QList<QJsonObject> frames = _fixture->commandsAtPeer(MAV_CMD_DO_REPOSITION);
    QCOMPARE(frames.size(), supportLearnt ? 2 : 1);
    for (const QJsonObject &sent : frames) {
        const QJsonObject fields = sent.value("fields").toObject();
        // COMMAND_INT has a frame field and COMMAND_LONG has none, so the frame survives only if
        // this message is used for the first copy as well as the later one.
        QCOMPARE(sent.value("name").toString(), QStringLiteral("COMMAND_INT"));
        QCOMPARE(fields.value("frame").toInt(), frame);
        QCOMPARE(fields.value("x").toInt(), x);
    }
    // The callback stands for the route taken when COMMAND_INT is not supported; an accepting peer
    // must never lead there.
    QVERIFY(!fellBack);
}

// A pair is a message id and its interval in microseconds, so 10000 asks for 100 Hz. An interval
// of 0 asks for the message's default rate and is how a rate set earlier is restored.
void VehicleCommandsTest::streamConfigurationFollowsAcks_data()
{
    using Rates = MessageIntervalSequence::Changes;
    QTest::addColumn<Rates>("first");
    // No value means that there is no second request; an empty list is a request of its own, to
    // restore what was set.
    QTest::addColumn<std::optional<Rates>>("second"); // asked right after the first, while busy
    QTest::addColumn<Rates>("sent"); // (param1, param2) at the peer, in order

    const Rates attitude{{31, 10000}, {83, 10000}};
    // The list is worked off from its end: {31, 83} goes out as 83, then 31.
    QTest::newRow("last pair first, one per ack") << attitude << std::optional<Rates>() << Rates{{83, 10000}, {31, 10000}};
    // The second takes over at the first ack: it restores what was set and never sets 31.
    QTest::newRow("later request takes over") << attitude << std::optional<Rates>(Rates{{32, 20000}})
                                              << Rates{{83, 10000}, {83, 0}, {32, 20000}};
    // 83 is already out when the empty request arrives. Its acknowledgement leads to the restore
    // with 0, and 31 is dropped.
    QTest::newRow("restore while busy") << attitude << std::optional<Rates>(Rates{}) << Rates{{83, 10000}, {83, 0}};
}

void VehicleCommandsTest::streamConfigurationFollowsAcks()
{
    using Rates = MessageIntervalSequence::Changes;
    QFETCH(Rates, first);
    QFETCH(std::optional<Rates>, second);
    QFETCH(Rates, sent);
    QVERIFY(startPeer({{QString::number(MAV_CMD_SET_MESSAGE_INTERVAL), "accept"}}));
    MessageIntervalSequence *config = _fixture->vehicle()->messageIntervalSequence();

    config->apply(first);
    // No events are processed between the two calls, so the second finds the first command still
    // unanswered.
    if (second) {
        config->apply(*second);
    }
    // Each answer lets the next step out; the last leaves the configuration idle.
    for (qsizetype i = 0; i < sent.size(); ++i) {
        // One wait per expected command, since a step goes out only after the one before it was
        // answered. A step that never comes makes its wait fail.
        QVERIFY(!_fixture->peer().waitForEvent(QStringLiteral("acked"), {{"command", MAV_CMD_SET_MESSAGE_INTERVAL}}).isEmpty());
    }
    QVERIFY(_fixture->flushFromPeer());
    // The peer's last answer must have been handled first, hence the flush before this check.
    QVERIFY(config->isIdle());

    QVERIFY(_fixture->flushToPeer());
    QList<QPair<int, int>> atPeer;
    for (const QJsonObject &frame : _fixture->commandsAtPeer(MAV_CMD_SET_MESSAGE_INTERVAL)) {
        const QJsonObject fields = frame.value("fields").toObject();
        atPeer.append({fields.value("param1").toInt(), fields.value("param2").toInt()});
    }
    // Compares content, order and number at once, so an extra command fails as surely as a missing
    // one.
    QCOMPARE(atPeer, sent);
}

OBK_REGISTER_TEST(VehicleCommandsTest);
#include "VehicleCommandsTest.moc"
