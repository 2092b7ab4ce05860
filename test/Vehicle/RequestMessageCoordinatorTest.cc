/*
 * Sends message requests through the vehicle's coordinator and records what its result handler is
 * told. A Requester is passed as the handler data and collects the outcomes, while the peer's
 * "acks" script, or a command sent by the case, decides which acknowledgement and message come
 * back. Time moves only when a case advances the fixture's clock, so traffic has to be flushed
 * before each advance for the order of events to be certain. A case then checks the outcomes, the
 * requests the peer saw and whether the coordinator still holds the request.
 */
#include "PeerVehicleFixture.h"
#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include "Vehicle/MavCommandQueue.h"
#include "Vehicle/RequestMessageCoordinator.h"
#include "Vehicle/Vehicle.h"

#include "mavlink_msg_home_position.h"
#include "mavlink_msg_message_interval.h"

#include <QtCore/QJsonArray>
#include <QtTest/QTest>

// Single-message requests to the scripted vehicle over UDP, on the manual clock: one request in
// flight per component, duplicates, the acknowledgement and the message in either order, and
// each way a request can fail.
class RequestMessageCoordinatorTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void oneInFlightPerComponent();
    void duplicateFailsAtOnce();
    void messageBeforeAcknowledgement();
    void messageWithoutAcknowledgement_data();
    void messageWithoutAcknowledgement();
    void outcomes_data();
    void outcomes();
    void stopCallsNoHandler_data();
    void stopCallsNoHandler();

private:
    // What one call of the handler reported. The codes start at -1 so that an unfilled outcome
    // cannot pass for success, which is 0.
    struct Outcome
    {
        int result = -1;
        int failureCode = -1;
        int compId = -1;
        int msgId = -1;
        // Filled from a MESSAGE_INTERVAL only; it stays 0 for a failure or another message.
        int intervalUs = 0;
    };
    // The handler data: every outcome of one requester, in order.
    struct Requester
    {
        QList<Outcome> outcomes;
    };
    // Static because the coordinator takes a plain function with a data pointer; the requester is
    // found through that pointer.
    static void resultHandler(void *data, MAV_RESULT result, VehicleTypes::RequestMessageResultHandlerFailureCode_t code,
                              const mavlink_message_t &message);

    bool startPeer(const QJsonObject &acks);
    // The default param1 of 30 names the message whose interval is asked for and matches the
    // message_id in messageInterval(), without which the reply would not count as the answer.
    void request(Requester *requester, int compId, int msgId, float param1 = 30.0f);
    // Describes the message only; a case that wants it sent at once adds the "do" entry itself.
    QJsonObject messageInterval(int compid = 1) const;
    // The REQUEST_MESSAGE frames the peer received, as (target component, requested message id).
    QList<QPair<int, int>> requestsAtPeer();

    std::unique_ptr<PeerVehicleFixture> _fixture;
};

void RequestMessageCoordinatorTest::resultHandler(void *data, MAV_RESULT result,
                                                  VehicleTypes::RequestMessageResultHandlerFailureCode_t code,
                                                  const mavlink_message_t &message)
{
    Outcome outcome;
    outcome.result = int(result);
    outcome.failureCode = int(code);
    outcome.compId = message.compid;
    outcome.msgId = int(message.msgid);
    // The interval can be read only from this type of message; the payload of another would be
    // misread.
    if (message.msgid == MAVLINK_MSG_ID_MESSAGE_INTERVAL) {
        outcome.intervalUs = mavlink_msg_message_interval_get_interval_us(&message);
    }
    // The pointer leads to a local variable of the running case, so no outcome may be delivered
    // after that case has returned.
    static_cast<Requester *>(data)->outcomes.append(outcome);
}

void RequestMessageCoordinatorTest::init()
{
    _fixture = std::make_unique<PeerVehicleFixture>();
}

void RequestMessageCoordinatorTest::cleanup()
{
    _fixture.reset();
}

bool RequestMessageCoordinatorTest::startPeer(const QJsonObject &acks)
{
    QString error;
    // The script is keyed by command number written as text: 512 is MAV_CMD_REQUEST_MESSAGE.
    if (!_fixture->start({{"acks", acks}}, &error)) {
        qWarning() << error;
        return false;
    }
    return true;
}

void RequestMessageCoordinatorTest::request(Requester *requester, int compId, int msgId, float param1)
{
    _fixture->vehicle()->requestMessageCoordinator()->requestMessage(resultHandler, requester, compId, msgId, param1);
}

QJsonObject RequestMessageCoordinatorTest::messageInterval(int compid) const
{
    return {{"name", "MESSAGE_INTERVAL"},
            {"compid", compid},
            {"fields", QJsonObject{{"message_id", 30}, {"interval_us", 100000}}}};
}

QList<QPair<int, int>> RequestMessageCoordinatorTest::requestsAtPeer()
{
    QList<QPair<int, int>> requests;
    // Frames still on the way would be missing from the count, so they are brought in first. The
    // list covers the whole case, not just what is new since the last call.
    if (!_fixture->flushToPeer()) {
        return requests;
    }
    for (const QJsonObject &frame : _fixture->commandsAtPeer(MAV_CMD_REQUEST_MESSAGE)) {
        const QJsonObject fields = frame.value("fields").toObject();
        // The requested message id travels in param1, which is a float in MAVLink commands, so it
        // is read as a double and turned back into an integer.
        requests.append({fields.value("target_component").toInt(), int(fields.value("param1").toDouble())});
    }
    return requests;
}

void RequestMessageCoordinatorTest::oneInFlightPerComponent()
{
    // Silent, so the case itself chooses when the acknowledgement comes and the first request
    // stays in flight until then.
    QVERIFY(startPeer({{"512", "silent"}}));
    Requester first, second, otherComponent;
    request(&first, 1, MAVLINK_MSG_ID_MESSAGE_INTERVAL);
    request(&second, 1, MAVLINK_MSG_ID_HOME_POSITION);
    request(&otherComponent, 2, MAVLINK_MSG_ID_MESSAGE_INTERVAL);

    // The second request to component 1 waits; component 2's goes out at once.
    using Requests = QList<QPair<int, int>>;
    QCOMPARE(requestsAtPeer(), (Requests{{1, MAVLINK_MSG_ID_MESSAGE_INTERVAL}, {2, MAVLINK_MSG_ID_MESSAGE_INTERVAL}}));

    // Acknowledges component 1's request. The message that follows is needed too before the
    // request is finished.
    _fixture->peer().command({{"do", "ack"}, {"command", MAV_CMD_REQUEST_MESSAGE}, {"result", MAV_RESULT_ACCEPTED}});
    QJsonObject send = messageInterval();
    send.insert("do", "send");
    _fixture->peer().command(send);
    QVERIFY(_fixture->flushFromPeer());
    QCOMPARE(first.outcomes.size(), 1);
    QCOMPARE(first.outcomes.first().result, int(MAV_RESULT_ACCEPTED));
    QCOMPARE(first.outcomes.first().failureCode, 0);
    QCOMPARE(first.outcomes.first().intervalUs, 100000);
    // Finished: the waiting request follows.
    QCOMPARE(requestsAtPeer(), (Requests{{1, MAVLINK_MSG_ID_MESSAGE_INTERVAL},
                                         {2, MAVLINK_MSG_ID_MESSAGE_INTERVAL},
                                         {1, MAVLINK_MSG_ID_HOME_POSITION}}));
    // The second request has only just gone out and component 2's was never answered, so finishing
    // the first must not have reported on either.
    QVERIFY(second.outcomes.isEmpty());
    QVERIFY(otherComponent.outcomes.isEmpty());
}

void RequestMessageCoordinatorTest::duplicateFailsAtOnce()
{
    QVERIFY(startPeer({{"512", "silent"}}));
    RequestMessageCoordinator *coordinator = _fixture->vehicle()->requestMessageCoordinator();
    Requester first, active, queued;
    request(&first, 1, MAVLINK_MSG_ID_MESSAGE_INTERVAL);
    // Component 1 is busy with the first request, so this one waits; that gives the case one
    // request in flight and one waiting to duplicate.
    request(&queued, 1, MAVLINK_MSG_ID_HOME_POSITION);

    // Whether the first is in flight or still waiting, the handler runs before the call returns.
    LogLineRecorder log(QStringLiteral("Vehicle.RequestMessageCoordinator"));
    request(&active, 1, MAVLINK_MSG_ID_MESSAGE_INTERVAL);
    request(&active, 1, MAVLINK_MSG_ID_HOME_POSITION);
    // Checked without a flush or an advance of the clock in between, which proves that both
    // handlers ran inside the calls.
    QCOMPARE(active.outcomes.size(), 2);
    for (const Outcome &outcome : std::as_const(active.outcomes)) {
        QCOMPARE(outcome.result, int(MAV_RESULT_FAILED));
        // 4 is the code for a duplicate; the outcomes below have 1 for a refused command and 3 for
        // a message that did not come.
        QCOMPARE(outcome.failureCode, 4);
        // There is no answer to hand over, so the handler gets a message with id 0.
        QCOMPARE(outcome.msgId, 0);
    }
    // Refusing the duplicate must leave the original request untouched.
    QVERIFY(first.outcomes.isEmpty());
    // The warning names the message, not its number.
    QVERIFY(log.contains(QStringLiteral("failing exact duplicate compId:msgId 1 HOME_POSITION")));
    QVERIFY(coordinator->_isRequestActive(1, MAVLINK_MSG_ID_MESSAGE_INTERVAL));
    // A request that is still waiting counts as active too, although it has not been sent.
    QVERIFY(coordinator->_isRequestActive(1, MAVLINK_MSG_ID_HOME_POSITION));
    // Just the first request reached the peer: the waiting one is held back and the duplicates
    // send nothing.
    QCOMPARE(requestsAtPeer().size(), 1);
}

void RequestMessageCoordinatorTest::messageBeforeAcknowledgement()
{
    QVERIFY(startPeer({{"512", "silent"}}));
    Requester requester;
    request(&requester, 1, MAVLINK_MSG_ID_MESSAGE_INTERVAL);
    // Makes sure the request has arrived before its answer is sent.
    QCOMPARE(requestsAtPeer().size(), 1);

    QJsonObject send = messageInterval();
    send.insert("do", "send");
    _fixture->peer().command(send);
    QVERIFY(_fixture->flushFromPeer());
    // The message alone does not finish the request while an acknowledgement may still come.
    QVERIFY(requester.outcomes.isEmpty());

    // The kept message completes the request with the acknowledgement (before the request's next
    // try is due: messageWithoutAcknowledgement has the later ones).
    _fixture->advance(100);
    QVERIFY(requester.outcomes.isEmpty());
    _fixture->peer().command({{"do", "ack"}, {"command", MAV_CMD_REQUEST_MESSAGE}, {"result", MAV_RESULT_ACCEPTED}});
    QVERIFY(_fixture->flushFromPeer());
    // One outcome, with the interval from the message that came earlier: it was kept and did not
    // have to be sent again.
    QCOMPARE(requester.outcomes.size(), 1);
    QCOMPARE(requester.outcomes.first().result, int(MAV_RESULT_ACCEPTED));
    QCOMPARE(requester.outcomes.first().failureCode, 0);
    QCOMPARE(requester.outcomes.first().compId, 1);
    QCOMPARE(requester.outcomes.first().intervalUs, 100000);
}

// The acknowledgement lost on the way, the message not: the request is answered when its next
// try is due, neither sent again nor failed as unacknowledged once its tries run out (a lost
// AUTOPILOT_VERSION leaves the vehicle with assumed capabilities).
void RequestMessageCoordinatorTest::messageWithoutAcknowledgement_data()
{
    QTest::addColumn<int>("triesBefore"); // the request's tries before the message comes

    QTest::newRow("message after the first try") << 1;
    QTest::newRow("message after a second try") << 2;
}

void RequestMessageCoordinatorTest::messageWithoutAcknowledgement()
{
    QFETCH(int, triesBefore);
    QVERIFY(startPeer({{"512", "silent"}}));
    Requester requester;
    request(&requester, 1, MAVLINK_MSG_ID_MESSAGE_INTERVAL);
    // Moves the clock in steps of the queue's own check until the wanted number of tries has
    // reached the peer. For one try the request is already out and the clock does not move.
    while (requestsAtPeer().size() < triesBefore) {
        _fixture->advance(MavCommandQueue::kTimeoutCheckIntervalMSecs);
    }
    QJsonObject send = messageInterval();
    send.insert("do", "send");
    _fixture->peer().command(send);
    QVERIFY(_fixture->flushFromPeer());

    // Long enough for a further try or a late failure to show, if the message had not settled the
    // request.
    _fixture->advance(5000);
    // The number of requests has not grown, so the message counted as the answer when the next try
    // was due.
    QCOMPARE(requestsAtPeer().size(), triesBefore);
    QCOMPARE(requester.outcomes.size(), 1);
    // Reported as accepted although no acknowledgement ever came.
    QCOMPARE(requester.outcomes.first().result, int(MAV_RESULT_ACCEPTED));
    QCOMPARE(requester.outcomes.first().failureCode, 0);
    QCOMPARE(requester.outcomes.first().intervalUs, 100000);
    QVERIFY(!_fixture->vehicle()->requestMessageCoordinator()->_isRequestActive(1, MAVLINK_MSG_ID_MESSAGE_INTERVAL));
}

void RequestMessageCoordinatorTest::outcomes_data()
{
    // Either a word for a plain answer or an object with a result and the messages to send after
    // it.
    QTest::addColumn<QJsonValue>("script");
    QTest::addColumn<int>("waitMsecs"); // the outcome comes this long after the acknowledgement, not 1 ms sooner
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("failureCode");
    QTest::addColumn<int>("msgId");
    QTest::addColumn<int>("intervalUs");

    // The requests ask for message 30's interval.
    const QJsonObject interval{{"name", "MESSAGE_INTERVAL"},
                               {"compid", 1},
                               {"fields", QJsonObject{{"message_id", 30}, {"interval_us", 100000}}}};
    // The right interval from the wrong sender; the message below has the right sender but tells
    // the interval of message 31.
    QJsonObject fromOther = interval;
    fromOther.insert("compid", 2);
    const QJsonObject otherMessage{{"name", "MESSAGE_INTERVAL"},
                                   {"compid", 1},
                                   {"fields", QJsonObject{{"message_id", 31}, {"interval_us", 200000}}}};
    // Result 0 is an acceptance, so these rows differ only in the messages that follow it.
    const auto reply = [](const QJsonArray &messages) {
        return QJsonValue(QJsonObject{{"result", 0}, {"reply", messages}});
    };

    QTest::newRow("accepted with the message") << reply({interval}) << 0 << int(MAV_RESULT_ACCEPTED) << 0
                                               << int(MAVLINK_MSG_ID_MESSAGE_INTERVAL) << 100000;
    // A refusal ends the request at once with the vehicle's own result; no time-out is involved.
    QTest::newRow("unsupported") << QJsonValue("unsupported") << 0 << int(MAV_RESULT_UNSUPPORTED) << 1 << 0 << 0;
    QTest::newRow("denied") << QJsonValue("deny") << 0 << int(MAV_RESULT_DENIED) << 1 << 0 << 0;
    // Nothing else comes from the vehicle meanwhile: the time-out alone ends the request.
    QTest::newRow("accepted, message never comes") << QJsonValue("accept") << 1001 << int(MAV_RESULT_FAILED) << 3 << 0 << 0;
    // A message that does not match is ignored and does not stop the time-out, so the outcome is
    // the same as with no message: still open at 1000 ms, failed at 1001.
    QTest::newRow("the message from another component") << reply({fromOther}) << 1001 << int(MAV_RESULT_FAILED) << 3
                                                         << 0 << 0;
    QTest::newRow("the interval of another message") << reply({otherMessage}) << 1001 << int(MAV_RESULT_FAILED) << 3
                                                     << 0 << 0;
    // The message that does not match must not use up the request either, so the right one after
    // it still completes it.
    QTest::newRow("another message's interval, then the asked one")
        << reply({otherMessage, interval}) << 0 << int(MAV_RESULT_ACCEPTED) << 0 << int(MAVLINK_MSG_ID_MESSAGE_INTERVAL)
        << 100000;
}

void RequestMessageCoordinatorTest::outcomes()
{
    QFETCH(QJsonValue, script);
    QFETCH(int, waitMsecs);
    QFETCH(int, result);
    QFETCH(int, failureCode);
    QFETCH(int, msgId);
    QFETCH(int, intervalUs);
    QVERIFY(startPeer({{"512", script}}));

    Requester requester;
    request(&requester, 1, MAVLINK_MSG_ID_MESSAGE_INTERVAL);
    // Waits for the peer to have answered, so that the time-outs below are measured from an
    // acknowledged request.
    QVERIFY(!_fixture->peer().waitForEvent("acked", {{"command", MAV_CMD_REQUEST_MESSAGE}}).isEmpty());
    // The answer and anything after it have arrived before the clock moves.
    QVERIFY(_fixture->flushFromPeer());
    if (waitMsecs > 0) {
        QVERIFY(requester.outcomes.isEmpty());
        // For a wait of 1001 this stops at 1000, where the request must still be open; the last
        // millisecond then ends it.
        _fixture->clock().advance(waitMsecs - 1);
        QVERIFY(requester.outcomes.isEmpty());
        _fixture->clock().advance(1);
    }
    // Exactly one: a request may not be answered and time out as well.
    QCOMPARE(requester.outcomes.size(), 1);
    const Outcome outcome = requester.outcomes.first();
    QCOMPARE(outcome.result, result);
    QCOMPARE(outcome.failureCode, failureCode);
    QCOMPARE(outcome.msgId, msgId);
    QCOMPARE(outcome.intervalUs, intervalUs);
    // A finished request must be let go, or the next one for the same message would be refused as
    // a duplicate.
    QVERIFY(!_fixture->vehicle()->requestMessageCoordinator()->_isRequestActive(1, MAVLINK_MSG_ID_MESSAGE_INTERVAL));
}

void RequestMessageCoordinatorTest::stopCallsNoHandler_data()
{
    QTest::addColumn<bool>("lastLinkGoes");

    QTest::newRow("stopped") << false;
    // The vehicle stops its requests itself once nothing can reach it any more.
    QTest::newRow("the vehicle's last link goes") << true;
}

void RequestMessageCoordinatorTest::stopCallsNoHandler()
{
    QFETCH(bool, lastLinkGoes);
    // Accepted but with no message to follow, so the first request is caught while its time-out is
    // running and the second while it waits.
    QVERIFY(startPeer({{"512", "accept"}}));
    RequestMessageCoordinator *coordinator = _fixture->vehicle()->requestMessageCoordinator();
    Requester active, queued;
    request(&active, 1, MAVLINK_MSG_ID_MESSAGE_INTERVAL);
    request(&queued, 1, MAVLINK_MSG_ID_HOME_POSITION);
    QVERIFY(!_fixture->peer().waitForEvent("acked", {{"command", MAV_CMD_REQUEST_MESSAGE}}).isEmpty());
    QVERIFY(_fixture->flushFromPeer());

    if (lastLinkGoes) {
        _fixture->dropLink();
    } else {
        coordinator->stop();
    }
    // Well past the 1001 ms at which the acknowledged request would have failed, so a time-out
    // left running would show up as an outcome.
    _fixture->advance(5000);
    QVERIFY(active.outcomes.isEmpty());
    QVERIFY(queued.outcomes.isEmpty());
    // Both are forgotten, the one in flight and the one that waited.
    QVERIFY(!coordinator->_isRequestActive(1, MAVLINK_MSG_ID_MESSAGE_INTERVAL));
    QVERIFY(!coordinator->_isRequestActive(1, MAVLINK_MSG_ID_HOME_POSITION));
    // requestsAtPeer() flushes over the link first, so the count is taken only where the link is
    // still there. One request means that the waiting one was not sent after the stop.
    if (!lastLinkGoes) {
        QCOMPARE(requestsAtPeer().size(), 1);
    }
}

OBK_REGISTER_TEST(RequestMessageCoordinatorTest);
#include "RequestMessageCoordinatorTest.moc"
