/*
 * Runs single MAVLink states inside a small state machine of a vehicle, and checks the signals
 * they emit and what reaches the other end of the link. A test starts the scripted peer with its
 * answers per command, builds a machine around one state, attaches its spies and only then starts
 * the machine. Messages travel over UDP, so a test waits or flushes before it counts them, while
 * time-outs come from a clock that the test advances by hand. The fixture, the machine and the
 * state are members that the helpers and the tests share.
 */
#include "PeerVehicleFixture.h"
#include "common/OBKTestMain.h"

#include "Comms/LinkInterface.h"
#include "MAVLink/MAVLinkText.h"
#include "Utilities/StateMachine/OBKStateMachine.h"
#include "Utilities/StateMachine/States/OBKFinalState.h"
#include "Vehicle/RequestMessageCoordinator.h"
#include "Vehicle/StateMachine/RetryableRequestMessageState.h"
#include "Vehicle/StateMachine/SendMavlinkCommandState.h"
#include "Vehicle/StateMachine/SendMavlinkMessageState.h"
#include "Vehicle/StateMachine/WaitForMavlinkMessageState.h"
#include "Vehicle/StateMachine/WaitForParamResponseState.h"
#include "Vehicle/MavCommandQueue.h"
#include "Vehicle/Vehicle.h"

#include "mavlink_msg_autopilot_version.h"
#include "mavlink_msg_param_request_read.h"
#include "mavlink_msg_param_value.h"

#include <QtCore/QJsonArray>
#include <QtCore/QPointer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The MAVLink states in machines of a vehicle that talks to the scripted vehicle over UDP.
class MavlinkStatesTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sendMessageAtMostThreeTimes();
    void sendMessageFailingSteps_data();
    void sendMessageFailingSteps();
    void paramError_data();
    void paramError();
    void paramValueRejectedByMatcherTimesOut();
    void requestMessageReceived();
    void requestRetriedThenExhausted_data();
    void requestRetriedThenExhausted();
    void duplicateRequestCountsAsNotReceived();
    void timeoutExhaustedThenLateResultIgnored();
    void machineDeletedWithRequestPending();
    void waitForMessageWithPredicate();
    void commandState_data();
    void commandState();

private:
    // `acks` maps a command number, written as a string, to a script word such as "deny" or to an
    // object with a result and replies. False means that the peer did not start; callers wrap the
    // call in QVERIFY, which ends the test there.
    bool startPeer(const QJsonObject &acks = {});
    // A machine of the vehicle: `state` is its initial state, advance() leads to a final state.
    OBKStateMachine *machineWith(const std::function<OBKState *(OBKStateMachine *)> &makeState);
    void sendFromPeer(const QString &name, const QJsonObject &fields);

    std::unique_ptr<PeerVehicleFixture> _fixture;
    // Becomes null by itself when the machine is deleted, so cleanup() can delete it again after a
    // test that has already done so.
    QPointer<OBKStateMachine> _machine;
    // Set by machineWith(); a test that builds its machine itself must not use it.
    OBKState *_state = nullptr;
};

void MavlinkStatesTest::init()
{
    // The peer is not started here, since each test passes its own script to startPeer().
    _fixture = std::make_unique<PeerVehicleFixture>();
}

void MavlinkStatesTest::cleanup()
{
    // The machine goes before the fixture, because it was built on the fixture's vehicle.
    delete _machine;
    _fixture.reset();
}

bool MavlinkStatesTest::startPeer(const QJsonObject &acks)
{
    QString error;
    if (!_fixture->start({{"acks", acks}}, &error)) {
        qWarning() << error;
        return false;
    }
    return true;
}

OBKStateMachine *MavlinkStatesTest::machineWith(const std::function<OBKState *(OBKStateMachine *)> &makeState)
{
    // `makeState` is called at once, so it may capture the test's locals by reference. The helper
    // gives only advance() a transition, and it returns the machine unstarted: signals emitted on
    // entry would be missed by spies attached after the start.
    _machine = new OBKStateMachine(QStringLiteral("Test"), _fixture->vehicle());
    _state = makeState(_machine);
    OBKFinalState *done = _machine->addFinalState(QStringLiteral("Done"));
    _state->addTransition(_state, &OBKAbstractState::advance, done);
    _machine->setInitialState(_state);
    return _machine;
}

void MavlinkStatesTest::sendFromPeer(const QString &name, const QJsonObject &fields)
{
    // Only asks the peer to send. The message may still be under way when this returns, so callers
    // flush or wait for its effect.
    _fixture->peer().command({{"do", "send"}, {"name", name}, {"fields", fields}});
}

static SendMavlinkMessageState::Encoder paramReadEncoder()
{
    // The encoder keeps nothing between calls and gets the sender's system id and channel each
    // time, so it can serve repeated entries of a state. An index of -1 makes the parameter be
    // looked up by its name.
    return [](uint8_t systemId, uint8_t channel, mavlink_message_t *message) {
        char paramId[MAVLINK_MSG_PARAM_REQUEST_READ_FIELD_PARAM_ID_LEN];
        MAVLinkText::write(paramId, "RTL_ALT");
        (void)mavlink_msg_param_request_read_pack_chan(systemId, 190, channel, message, 1, 1, paramId, -1);
    };
}

void MavlinkStatesTest::sendMessageAtMostThreeTimes()
{
    QVERIFY(startPeer());
    // The state loops back to itself on advance(): the fourth entry fails.
    _machine = new OBKStateMachine(QStringLiteral("Test"), _fixture->vehicle());
    // machineWith() does not fit here: its advance() transition ends the machine, while this one
    // has to enter the same state again.
    auto *send = new SendMavlinkMessageState(_machine, paramReadEncoder());
    OBKFinalState *failed = _machine->addFinalState(QStringLiteral("Failed"));
    send->addTransition(send, &OBKAbstractState::advance, send);
    send->addTransition(send, &OBKAbstractState::error, failed);
    _machine->setInitialState(send);
    QSignalSpy errors(send, &OBKAbstractState::error);
    QSignalSpy advances(send, &OBKAbstractState::advance);

    _machine->start();
    // The loop runs by itself: entries 1 to 3 send and emit advance(), entry 4 emits error() and
    // takes the machine to Failed.
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 10000);
    QCOMPARE(advances.count(), 3);
    // The refused entry is counted too, so the count is 4 while the peer gets 3 messages.
    QCOMPARE(send->sendCount(), 4);
    // Without the flush the peer's events could be read before the last message is among them.
    QVERIFY(_fixture->flushToPeer());
    const QList<QJsonObject> reads =
        _fixture->peer().events(QStringLiteral("message"), {{"name", "PARAM_REQUEST_READ"}});
    QCOMPARE(reads.count(), 3);
    QCOMPARE(reads[0].value("fields").toObject().value("param_id").toString(), QStringLiteral("RTL_ALT"));
    // The encoder writes whatever system id it is handed, so 255 shows what the state passed in.
    QCOMPARE(reads[0].value("sysid").toInt(), 255);
}

void MavlinkStatesTest::sendMessageFailingSteps_data()
{
    // Each row leaves out one thing the state needs, so that the error can be put down to that
    // thing alone.
    QTest::addColumn<bool>("withEncoder");
    QTest::addColumn<bool>("withLink");

    QTest::newRow("no encoder") << false << true;
    QTest::newRow("no link") << true << false;
}

void MavlinkStatesTest::sendMessageFailingSteps()
{
    QFETCH(bool, withEncoder);
    QFETCH(bool, withLink);
    QVERIFY(startPeer());
    if (!withLink) {
        // The link is dropped after the peer has started, so the vehicle exists but has nothing to
        // send through.
        _fixture->dropLink();
    }
    machineWith([&](OBKStateMachine *machine) {
        return new SendMavlinkMessageState(machine,
                                           withEncoder ? paramReadEncoder() : SendMavlinkMessageState::Encoder());
    });
    QSignalSpy errors(_state, &OBKAbstractState::error);
    QSignalSpy advances(_state, &OBKAbstractState::advance);

    _machine->start();
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 10000);
    // Each failing step ends the entry: no advance() after the error.
    QCoreApplication::processEvents();
    QCOMPARE(advances.count(), 0);
}

void MavlinkStatesTest::paramError_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    QTest::newRow("does not exist") << 1 << "Parameter does not exist";
    QTest::newRow("read failed") << 8 << "Parameter read failed";
    // A code without a text of its own gets one that names the number.
    QTest::newRow("unknown code") << 9 << "Unknown error (9)";
}

void MavlinkStatesTest::paramError()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QVERIFY(startPeer());
    WaitForParamResponseState *wait = nullptr;
    machineWith([&](OBKStateMachine *machine) {
        wait = new WaitForParamResponseState(machine, 3000, {}, {});
        return wait;
    });
    QSignalSpy errors(wait, &OBKAbstractState::error);
    _machine->start();
    // The wait begins when the state is entered, which takes the event loop after start(). A
    // PARAM_ERROR sent earlier could arrive before the state listens.
    QTRY_VERIFY_WITH_TIMEOUT(_machine->isRunning(), 5000);

    sendFromPeer(QStringLiteral("PARAM_ERROR"), {{"target_system", 255},
                                                 {"target_component", 190},
                                                 {"param_id", "RTL_ALT"},
                                                 {"param_index", -1},
                                                 {"error", code}});
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 10000);
    QCOMPARE(int(wait->paramErrorCode()), code);
    QCOMPARE(wait->paramErrorText(), text);
}

void MavlinkStatesTest::paramValueRejectedByMatcherTimesOut()
{
    QVERIFY(startPeer());
    WaitForParamResponseState *wait = nullptr;
    int valuesSeen = 0;
    machineWith([&](OBKStateMachine *machine) {
        wait = new WaitForParamResponseState(machine, 3000,
                                             [&valuesSeen](const mavlink_message_t &message) {
                                                 valuesSeen++;
                                                 // The value sent below has index 3 and this asks for
                                                 // 7, so it is refused and the state goes on waiting.
                                                 return mavlink_msg_param_value_get_param_index(&message) == 7;
                                             },
                                             {});
        return wait;
    });
    QSignalSpy timeouts(wait, &WaitStateBase::timeout);
    QSignalSpy timedOut(wait, &WaitStateBase::timedOut);
    QSignalSpy advances(wait, &OBKAbstractState::advance);
    _machine->start();
    QTRY_VERIFY_WITH_TIMEOUT(_machine->isRunning(), 5000);

    sendFromPeer(QStringLiteral("PARAM_VALUE"), {{"param_id", "RTL_ALT"}, {"param_index", 3}, {"param_count", 10}});
    QVERIFY(_fixture->flushFromPeer());
    // Shows that the value did arrive and was offered to the matcher. Without this check, the
    // missing advance() could just as well mean a lost message.
    QCOMPARE(valuesSeen, 1);
    QCOMPARE(advances.count(), 0);

    // The clock has stood still since the state was entered, so moving it by the full 3000 ms of
    // the wait fires the time-out.
    _fixture->clock().advance(3000);
    QCOMPARE(timeouts.count(), 1);
    QCOMPARE(timedOut.count(), 1);
    QCOMPARE(advances.count(), 0);
}

void MavlinkStatesTest::requestMessageReceived()
{
    // capabilities is a 64-bit field, wider than a JSON number, which is a double, can hold
    // exactly in every case; it is given as a string.
    const QJsonObject reply{{"name", "AUTOPILOT_VERSION"},
                            {"fields", QJsonObject{{"capabilities", "57356"}, {"flight_sw_version", 17040127}}}};
    QVERIFY(startPeer(
        {{QString::number(MAV_CMD_REQUEST_MESSAGE), QJsonObject{{"result", 0}, {"reply", QJsonArray{reply}}}}}));
    uint64_t capabilities = 0;
    Vehicle *handlerVehicle = nullptr;
    RetryableRequestMessageState *request = nullptr;
    machineWith([&](OBKStateMachine *machine) {
        request = new RetryableRequestMessageState(
            QStringLiteral("RequestAutopilotVersion"), machine, MAVLINK_MSG_ID_AUTOPILOT_VERSION,
            [&](Vehicle *vehicle, const mavlink_message_t &message) {
                handlerVehicle = vehicle;
                capabilities = mavlink_msg_autopilot_version_get_capabilities(&message);
            },
            1, 1, 5000);
        return request;
    });
    QSignalSpy received(request, &RetryableRequestMessageState::messageReceived);
    QSignalSpy advances(request, &OBKAbstractState::advance);

    _machine->start();
    QTRY_COMPARE_WITH_TIMEOUT(advances.count(), 1, 10000);
    QCOMPARE(received.count(), 1);
    QCOMPARE(handlerVehicle, _fixture->vehicle());
    // 57356 is 57344 + 12, or 0xE000 + 0xC: the handler got the very message that the peer was
    // told to reply with.
    QCOMPARE(capabilities, uint64_t(0xE00C));
    // A request that succeeds leaves the failure code at 0; the failing ones in the tests below
    // leave 1, 2 or 3.
    QCOMPARE(request->lastFailureCode(), 0);
    const QList<QJsonObject> requests = _fixture->commandsAtPeer(MAV_CMD_REQUEST_MESSAGE);
    QCOMPARE(requests.count(), 1);
    // The command's first parameter carries the id of the wanted message, 148 for
    // AUTOPILOT_VERSION.
    QCOMPARE(requests[0].value("fields").toObject().value("param1").toDouble(), 148.0);
}

void MavlinkStatesTest::requestRetriedThenExhausted_data()
{
    // Failure code 2 goes with a command that was never acknowledged, 1 with one that the vehicle
    // refused. Only a refusal brings a result from the vehicle; without an answer the handler is
    // given MAV_RESULT_FAILED.
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("failureCode");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("failOnExhaustion");
    QTest::addColumn<int>("requestsAtPeer");

    // Never acknowledged: three tries per attempt in the command queue.
    QTest::newRow("not acknowledged, then advance") << "silent" << 2 << int(MAV_RESULT_FAILED) << false << 6;
    // A refusal is an answer, so the queue does not repeat the command: two attempts make 2
    // requests, against 2 x 3 = 6 in the silent row.
    QTest::newRow("refused, then error") << "deny" << 1 << int(MAV_RESULT_DENIED) << true << 2;
}

void MavlinkStatesTest::requestRetriedThenExhausted()
{
    QFETCH(QString, script);
    QFETCH(int, failureCode);
    QFETCH(int, result);
    QFETCH(bool, failOnExhaustion);
    QFETCH(int, requestsAtPeer);
    QVERIFY(startPeer({{QString::number(MAV_CMD_REQUEST_MESSAGE), script}}));

    QList<QPair<int, int>> failures;
    RetryableRequestMessageState *request = nullptr;
    machineWith([&](OBKStateMachine *machine) {
        // One retry, and a time-out of 60000 ms for the state itself. The silent row needs 2 x
        // 2500 = 5000 ms, so it is the command queue that ends both attempts and not the state's
        // own timer.
        request = new RetryableRequestMessageState(QStringLiteral("Request"), machine, MAVLINK_MSG_ID_AUTOPILOT_VERSION,
                                                   {}, 1, 1, 60000);
        // Decides which signal follows the last failure: error() when true, advance() when false.
        // retriesExhausted() is emitted in both cases.
        request->setFailOnExhaustion(failOnExhaustion);
        request->setFailureHandler(
            [&failures](VehicleTypes::RequestMessageResultHandlerFailureCode_t code, MAV_RESULT mavResult) {
                failures.append({code, mavResult});
            });
        return request;
    });
    QSignalSpy exhausted(request, &RetryableRequestMessageState::retriesExhausted);
    QSignalSpy advances(request, &OBKAbstractState::advance);
    QSignalSpy errors(request, &OBKAbstractState::error);

    _machine->start();
    if (script == "silent") {
        // Each attempt is given up by the command queue 2500 ms after it was sent.
        for (int attempt = 0; attempt < 2; attempt++) {
            // The second command enters the queue only after the first was given up. The clock may
            // move only while a command is pending; moved earlier, part of the 2500 ms would pass
            // before the command they are meant for was sent.
            QTRY_COMPARE_WITH_TIMEOUT(_fixture->commandQueue()->pendingCommands().count(), 1, 10000);
            _fixture->advance(2500);
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(exhausted.count(), 1, 10000);
    // Two attempts failed, yet the handler is called once: a failure that is followed by a retry
    // is not reported to it.
    QCOMPARE(failures, (QList<QPair<int, int>>{{failureCode, result}}));
    QCOMPARE(request->retryCount(), 1);
    QCOMPARE(request->lastFailureCode(), failureCode);
    QCOMPARE(advances.count(), failOnExhaustion ? 0 : 1);
    QCOMPARE(errors.count(), failOnExhaustion ? 1 : 0);
    QVERIFY(_fixture->flushToPeer());
    QCOMPARE(_fixture->commandsAtPeer(MAV_CMD_REQUEST_MESSAGE).count(), requestsAtPeer);
}

void MavlinkStatesTest::duplicateRequestCountsAsNotReceived()
{
    QVERIFY(startPeer());
    // Someone else already asks for the same message of the same component.
    _fixture->vehicle()->requestMessageCoordinator()->requestMessage(
        [](void *, MAV_RESULT, VehicleTypes::RequestMessageResultHandlerFailureCode_t, const mavlink_message_t &) {},
        nullptr, 1, MAVLINK_MSG_ID_AUTOPILOT_VERSION);

    QList<int> failures;
    RetryableRequestMessageState *request = nullptr;
    machineWith([&](OBKStateMachine *machine) {
        // With 0 retries the first failure is final. It comes without the clock being moved, so
        // the 60000 ms play no part in it.
        request = new RetryableRequestMessageState(QStringLiteral("Request"), machine, MAVLINK_MSG_ID_AUTOPILOT_VERSION,
                                                   {}, 1, 0, 60000);
        request->setFailureHandler([&failures](VehicleTypes::RequestMessageResultHandlerFailureCode_t code,
                                               MAV_RESULT) { failures.append(code); });
        return request;
    });
    QSignalSpy advances(request, &OBKAbstractState::advance);
    _machine->start();
    QTRY_COMPARE_WITH_TIMEOUT(advances.count(), 1, 10000);
    // A duplicate gives the same code 3 as the time-out in
    // timeoutExhaustedThenLateResultIgnored(). No answer of the vehicle lies behind it, so the
    // result is MAV_RESULT_FAILED.
    QCOMPARE(failures, QList<int>{3});
    QCOMPARE(request->lastFailureCode(), 3);
    QCOMPARE(request->lastResult(), MAV_RESULT_FAILED);
}

void MavlinkStatesTest::timeoutExhaustedThenLateResultIgnored()
{
    QVERIFY(startPeer());
    QList<int> failures;
    RetryableRequestMessageState *request = nullptr;
    machineWith([&](OBKStateMachine *machine) {
        // No retry, and 1000 ms against the 2500 ms of the command queue: the state gives up while
        // its command is still pending.
        request = new RetryableRequestMessageState(QStringLiteral("Request"), machine, MAVLINK_MSG_ID_AUTOPILOT_VERSION,
                                                   {}, 1, 0, 1000);
        request->setFailureHandler([&failures](VehicleTypes::RequestMessageResultHandlerFailureCode_t code,
                                               MAV_RESULT) { failures.append(code); });
        return request;
    });
    QSignalSpy advances(request, &OBKAbstractState::advance);
    QSignalSpy exhausted(request, &RetryableRequestMessageState::retriesExhausted);
    _machine->start();
    // The state's time-out runs from its entry, so the clock must not move before the machine is
    // running.
    QTRY_VERIFY_WITH_TIMEOUT(_machine->isRunning(), 5000);

    // The state's own time-out comes first; the command queue gives up at 2500 and its result
    // reaches a state that has been left.
    _fixture->advance(1000);
    QTRY_COMPARE_WITH_TIMEOUT(advances.count(), 1, 10000);
    QCOMPARE(failures, QList<int>{3});
    // This brings the clock to 6000 ms, well past 2500. The empty queue confirms that the late
    // result has come; it neither calls the handler again nor replaces code 3 by the 2 of an
    // unacknowledged command.
    _fixture->advance(5000);
    QVERIFY(_fixture->commandQueue()->pendingCommands().isEmpty());
    QCOMPARE(failures, QList<int>{3});
    QCOMPARE(exhausted.count(), 1);
    QCOMPARE(request->lastFailureCode(), 3);
}

void MavlinkStatesTest::machineDeletedWithRequestPending()
{
    QVERIFY(startPeer());
    int handlerCalls = 0;
    machineWith([&](OBKStateMachine *machine) {
        auto *request = new RetryableRequestMessageState(QStringLiteral("Request"), machine,
                                                         MAVLINK_MSG_ID_AUTOPILOT_VERSION, {}, 1, 1, 60000);
        request->setFailureHandler(
            [&handlerCalls](VehicleTypes::RequestMessageResultHandlerFailureCode_t, MAV_RESULT) { handlerCalls++; });
        return request;
    });
    _machine->start();
    // The deletion has to hit a request that is under way, with its result still to come.
    QTRY_COMPARE_WITH_TIMEOUT(_fixture->commandQueue()->pendingCommands().count(), 1, 10000);

    delete _machine;
    // The queue gives up and the coordinator reports to a state that no longer exists.
    _fixture->advance(5000);
    // The empty queue proves that the command was given up, so the 0 below does not merely mean
    // that the result is still due.
    QVERIFY(_fixture->commandQueue()->pendingCommands().isEmpty());
    QCOMPARE(handlerCalls, 0);
}

void MavlinkStatesTest::waitForMessageWithPredicate()
{
    QVERIFY(startPeer());
    machineWith([](OBKStateMachine *machine) {
        return new WaitForMavlinkMessageState(
            QStringLiteral("WaitForValue"), machine, MAVLINK_MSG_ID_PARAM_VALUE, 5000,
            [](const mavlink_message_t &message) { return mavlink_msg_param_value_get_param_index(&message) == 2; });
    });
    QSignalSpy advances(_state, &OBKAbstractState::advance);
    _machine->start();
    QTRY_VERIFY_WITH_TIMEOUT(_machine->isRunning(), 5000);

    // A decoy: its value equals the wanted index, but it comes in another message type, so the
    // message id alone has to rule it out.
    sendFromPeer(QStringLiteral("NAMED_VALUE_INT"), {{"name", "x"}, {"value", 2}});
    // The right type with the wrong index: the predicate returns false for 1, and the state must
    // stay ready for the message with index 2.
    sendFromPeer(QStringLiteral("PARAM_VALUE"), {{"param_id", "A"}, {"param_index", 1}});
    // After the flush both messages have been received, so the count of 0 is not just a matter of
    // checking too early.
    QVERIFY(_fixture->flushFromPeer());
    QCOMPARE(advances.count(), 0);
    sendFromPeer(QStringLiteral("PARAM_VALUE"), {{"param_id", "B"}, {"param_index", 2}});
    QTRY_COMPARE_WITH_TIMEOUT(advances.count(), 1, 10000);
}

void MavlinkStatesTest::commandState_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("succeeds");

    QTest::newRow("accepted") << "accept" << true;
    QTest::newRow("denied") << "deny" << false;
    QTest::newRow("no answer") << "silent" << false;
}

void MavlinkStatesTest::commandState()
{
    QFETCH(QString, script);
    QFETCH(bool, succeeds);
    // The second entry is for the unrelated command that the silent row sends. It is denied
    // because a state that took any command's result for its own would then emit error().
    QVERIFY(startPeer(
        {{QString::number(MAV_CMD_RUN_PREARM_CHECKS), script}, {QString::number(MAV_CMD_DO_SET_MODE), "deny"}}));
    machineWith([](OBKStateMachine *machine) {
        return new SendMavlinkCommandState(QStringLiteral("PrearmChecks"), machine, MAV_CMD_RUN_PREARM_CHECKS);
    });
    // machineWith() keeps the state as its base type; the cast holds because the lambda above
    // creates exactly this class.
    auto *command = static_cast<SendMavlinkCommandState *>(_state);
    QSignalSpy successes(command, &SendMavlinkCommandState::success);
    QSignalSpy advances(command, &OBKAbstractState::advance);
    QSignalSpy errors(command, &OBKAbstractState::error);
    _machine->start();
    QTRY_VERIFY_WITH_TIMEOUT(_machine->isRunning(), 5000);

    if (script == "silent") {
        // Another command's result leaves the wait alone.
        _fixture->vehicle()->sendCommandLong(1, MAV_CMD_DO_SET_MODE, false);
        // First the peer must have answered, then the answer must have come in here. Checked
        // sooner, the silence of the state would prove nothing.
        QVERIFY(
            !_fixture->peer().waitForEvent(QStringLiteral("acked"), {{"command", int(MAV_CMD_DO_SET_MODE)}}).isEmpty());
        QVERIFY(_fixture->flushFromPeer());
        QCOMPARE(errors.count() + advances.count(), 0);
        // Three tries, given up 2500 ms after the first.
        _fixture->advance(2500);
    }
    // The sum waits for whichever outcome comes, and comparing it with 1 rules out both at once.
    QTRY_COMPARE_WITH_TIMEOUT(errors.count() + advances.count(), 1, 10000);
    QCOMPARE(successes.count(), succeeds ? 1 : 0);
    QCOMPARE(advances.count(), succeeds ? 1 : 0);
    QCOMPARE(errors.count(), succeeds ? 0 : 1);
}

OBK_REGISTER_TEST(MavlinkStatesTest);
#include "MavlinkStatesTest.moc"
