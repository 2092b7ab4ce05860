#include "PeerVehicleFixture.h"
#include "common/AppMessageRecorder.h"
#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include "Comms/LinkConfiguration.h"
#include "Comms/LinkInterface.h"
#include "Comms/MAVLinkProtocol.h"
#include "Vehicle/LinkRoundTrip.h"
#include "Vehicle/MavCommandQueue.h"
#include "Vehicle/Vehicle.h"

#include "mavlink_msg_autopilot_version.h"
#include "mavlink_msg_available_modes.h"
#include "mavlink_msg_message_interval.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The command queue against the scripted vehicle over UDP: refusals, retries and their
// time-outs on the manual clock, acknowledgements, the COMMAND_INT scaling and the fallback.
class MavCommandQueueTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void refusals_data();
    void refusals();
    void unansweredCommandGivenUpAfterOneTimeout();
    void requestMessageSentThreeTimes();
    void timedLinkTriesSooner_data();
    void timedLinkTriesSooner();
    void firstRoundTripSpeedsPendingTries();
    void requestedMessageTimesTheLink_data();
    void requestedMessageTimesTheLink();
    void inProgressRestartsTimeout_data();
    void inProgressRestartsTimeout();
    void highLatencyLinkWaitsTwoMinutes();
    void acknowledgementResults_data();
    void acknowledgementResults();
    void ackOfAnotherComponentIgnored();
    void commandIntScaling_data();
    void commandIntScaling();
    void fallbackLearnsSupport_data();
    void fallbackLearnsSupport();
    void stopDropsEverythingSilently();

private:
    struct Result
    {
        qint64 atMsecs = -1;
        int component = -1;
        int command = -1;
        int ackResult = -1;
        int failureCode = -1;
    };

    bool startPeer(const QJsonObject &acks = {}, bool highLatency = false);
    MavCommandQueue *queue() const { return _fixture->commandQueue(); }

    std::unique_ptr<PeerVehicleFixture> _fixture;
    std::unique_ptr<AppMessageRecorder> _messages;
    QList<Result> _results;
};

// Commands the tests use; none of them has a special rule in the queue.
static constexpr MAV_CMD kPlainCommand = MAV_CMD_DO_SET_MODE;
static constexpr MAV_CMD kOtherCommand = MAV_CMD_COMPONENT_ARM_DISARM;

void MavCommandQueueTest::init()
{
    _fixture = std::make_unique<PeerVehicleFixture>();
    _messages = std::make_unique<AppMessageRecorder>();
    _results.clear();
}

void MavCommandQueueTest::cleanup()
{
    _fixture.reset();
    _messages.reset();
}

bool MavCommandQueueTest::startPeer(const QJsonObject &acks, bool highLatency)
{
    QString error;
    if (!_fixture->start({{"acks", acks}}, &error, highLatency)) {
        qWarning() << error;
        return false;
    }
    (void)connect(queue(), &MavCommandQueue::commandResult, this,
                  [this](int, int component, int command, int ackResult, int failureCode) {
                      _results.append({_fixture->clock().msecs(), component, command, ackResult, failureCode});
                  });
    return true;
}

void MavCommandQueueTest::refusals_data()
{
    QTest::addColumn<int>("firstComponent");
    QTest::addColumn<int>("secondComponent");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("sentToPeer");
    QTest::addColumn<int>("refusalCode"); // -1: the second is queued
    QTest::addColumn<QString>("shown");

    QTest::newRow("component 0 never sent")
        << 1 << 0 << int(kPlainCommand) << 1 << int(VehicleTypes::CommandResultOnly)
        << "Unable to send command: Internal error - MAV_COMP_ID_ALL not supported.";
    QTest::newRow("duplicate refused") << 1 << 1 << int(kPlainCommand) << 1 << int(VehicleTypes::DuplicateCommand)
                                       << "Unable to send command: Waiting on previous response to same command..";
    QTest::newRow("same command to another component") << 1 << 2 << int(kPlainCommand) << 2 << -1 << QString();
    QTest::newRow("motor test may repeat") << 1 << 1 << int(MAV_CMD_DO_MOTOR_TEST) << 2 << -1 << QString();
    QTest::newRow("message interval may repeat") << 1 << 1 << int(MAV_CMD_SET_MESSAGE_INTERVAL) << 2 << -1 << QString();
}

void MavCommandQueueTest::refusals()
{
    QFETCH(int, firstComponent);
    QFETCH(int, secondComponent);
    QFETCH(int, command);
    QFETCH(int, sentToPeer);
    QFETCH(int, refusalCode);
    QFETCH(QString, shown);
    QVERIFY(startPeer());

    queue()->sendCommand(firstComponent, MAV_CMD(command), true, 1.0f);
    queue()->sendCommand(secondComponent, MAV_CMD(command), true, 2.0f);

    if (refusalCode < 0) {
        QVERIFY(_results.isEmpty());
        QVERIFY(_messages->texts().isEmpty());
    } else {
        // Refused at once, before anything is sent, with MAV_RESULT_FAILED.
        QCOMPARE(_results.count(), 1);
        QCOMPARE(_results[0].component, secondComponent);
        QCOMPARE(_results[0].command, command);
        QCOMPARE(_results[0].ackResult, int(MAV_RESULT_FAILED));
        QCOMPARE(_results[0].failureCode, refusalCode);
        QCOMPARE(_messages->texts(), QStringList{shown});
    }
    QVERIFY(_fixture->flushToPeer());
    const QList<QJsonObject> frames = _fixture->commandsAtPeer(command);
    QCOMPARE(frames.count(), sentToPeer);
    for (const QJsonObject &frame : frames) {
        QVERIFY(frame.value("fields").toObject().value("target_component").toInt() != 0);
        QCOMPARE(frame.value("name").toString(), QStringLiteral("COMMAND_LONG"));
    }
}

void MavCommandQueueTest::unansweredCommandGivenUpAfterOneTimeout()
{
    QVERIFY(startPeer());
    queue()->sendCommand(1, kPlainCommand, true);

    while (_results.isEmpty() && _fixture->clock().msecs() < 5000) {
        _fixture->clock().advance(100);
    }
    QCOMPARE(_results.count(), 1);
    QVERIFY2(_results[0].atMsecs > 1200 && _results[0].atMsecs <= 1700,
             qPrintable(QString::number(_results[0].atMsecs)));
    QCOMPARE(_results[0].failureCode, int(VehicleTypes::NoResponseToCommand));
    QCOMPARE(_results[0].ackResult, int(MAV_RESULT_FAILED));
    QCOMPARE(_messages->texts(), QStringList{QStringLiteral("Vehicle did not respond to command: Set mode")});
    QVERIFY(_fixture->flushToPeer());
    QCOMPARE(_fixture->commandsAtPeer(kPlainCommand).count(), 1);
}

void MavCommandQueueTest::requestMessageSentThreeTimes()
{
    QVERIFY(startPeer());
    LogLineRecorder log(QStringLiteral("Vehicle.MavCommandQueue"));
    queue()->sendCommand(1, MAV_CMD_REQUEST_MESSAGE, false, 148.0f);

    _fixture->advance(10000);
    // The warning names the message asked for, not its number.
    QVERIFY(log.contains(QStringLiteral("requesting: AUTOPILOT_VERSION")));
    QVERIFY(_fixture->flushToPeer());
    QList<int> confirmations;
    for (const QJsonObject &frame : _fixture->commandsAtPeer(MAV_CMD_REQUEST_MESSAGE)) {
        confirmations.append(frame.value("fields").toObject().value("confirmation").toInt());
        QCOMPARE(frame.value("fields").toObject().value("param1").toDouble(), 148.0);
    }
    QCOMPARE(confirmations, (QList<int>{0, 1, 2}));
    QCOMPARE(_results.count(), 1);
    QCOMPARE(_results[0].failureCode, int(VehicleTypes::NoResponseToCommand));
    // Sent at 0, 1500 and 2000; given up at the check after that.
    QCOMPARE(_results[0].atMsecs, 2500);
}

void MavCommandQueueTest::timedLinkTriesSooner_data()
{
    // The link's first round-trip sample (its estimate waits four times that), the command, the
    // copies at the vehicle by 1300 ms, and when the command is given up.
    QTest::addColumn<int>("roundTripMs");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("sentBy1300");
    QTest::addColumn<qint64>("givenUpAt");

    // A lost request or ack cost 1.5 to 2 s on a 30 ms link. Waits of 300 ms (the floor), then
    // more tries while the untimed link's three could still run (given up by 2700 at the latest).
    QTest::newRow("fast link") << 30 << int(MAV_CMD_REQUEST_MESSAGE) << 5 << qint64(2701);
    // 600 ms for the first try, then the regular half second.
    QTest::newRow("slower link") << 150 << int(MAV_CMD_REQUEST_MESSAGE) << 3 << qint64(3101);
    // A slow link's wait stops at the untimed 1200 ms.
    QTest::newRow("slow link") << 400 << int(MAV_CMD_REQUEST_MESSAGE) << 2 << qint64(2701);
    // A command of one try is never sent again, and waits its whole time-out (it may act twice).
    QTest::newRow("one try") << 30 << int(kPlainCommand) << 1 << qint64(1500);
}

void MavCommandQueueTest::timedLinkTriesSooner()
{
    QFETCH(int, roundTripMs);
    QFETCH(int, command);
    QFETCH(int, sentBy1300);
    QFETCH(qint64, givenUpAt);
    QVERIFY(startPeer());
    _fixture->vehicle()->linkRoundTrip()->addSample(roundTripMs);

    queue()->sendCommand(1, MAV_CMD(command), false, float(MAVLINK_MSG_ID_AUTOPILOT_VERSION));
    _fixture->advance(1300);
    QVERIFY(_fixture->flushToPeer());
    QCOMPARE(_fixture->commandsAtPeer(command).count(), sentBy1300);
    while (_results.isEmpty() && _fixture->clock().msecs() < 10000) {
        _fixture->clock().advance(100);
    }
    QCOMPARE(_results.count(), 1);
    QCOMPARE(_results[0].failureCode, int(VehicleTypes::NoResponseToCommand));
    QCOMPARE(_results[0].atMsecs, givenUpAt);
}

// A request sent before anything timed the link (the connect's first ones) takes the link's pace
// as soon as another command's ack times it, not at the next regular check.
void MavCommandQueueTest::firstRoundTripSpeedsPendingTries()
{
    QVERIFY(startPeer());
    queue()->sendCommand(1, MAV_CMD_REQUEST_MESSAGE, false, float(MAVLINK_MSG_ID_AUTOPILOT_VERSION));
    queue()->sendCommand(1, MAV_CMD_SET_MESSAGE_INTERVAL, false, float(MAVLINK_MSG_ID_HOME_POSITION), 1e6f);
    QVERIFY(_fixture->flushToPeer());
    _fixture->clock().advance(30);
    _fixture->peer().command({{"do", "ack"}, {"command", int(MAV_CMD_SET_MESSAGE_INTERVAL)}, {"result", 0}});
    QVERIFY(_fixture->flushFromPeer());
    QVERIFY(_fixture->vehicle()->linkRoundTrip()->known());

    // The waits of a 30 ms link: 300 ms (the floor), the first try's to be exceeded.
    _fixture->clock().advance(270);
    QVERIFY(_fixture->flushToPeer());
    QCOMPARE(_fixture->commandsAtPeer(MAV_CMD_REQUEST_MESSAGE).count(), 1);
    _fixture->clock().advance(10);
    QVERIFY(_fixture->flushToPeer());
    QCOMPARE(_fixture->commandsAtPeer(MAV_CMD_REQUEST_MESSAGE).count(), 2);
}

void MavCommandQueueTest::requestedMessageTimesTheLink_data()
{
    // What happens, in order: "request" (AUTOPILOT_VERSION asked for), "ack" and "message" (the
    // vehicle's), "+N" (the clock moves on N ms); "modes:N" (the flight mode of index N asked for)
    // and "mode:N" (the vehicle's AVAILABLE_MODES of index N); "intervalOf:N" (message N's interval
    // asked for) and "interval:N" (the vehicle's MESSAGE_INTERVAL of message N).
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<int>("samples");
    QTest::addColumn<double>("roundTripMs");

    // On a lossy link the connect's few requests often lose their ack: the message asked for,
    // to a request sent once, times the link as well; one sample a request.
    QTest::newRow("ack lost") << QStringList{"request", "+30", "message"} << 1 << 30.0;
    QTest::newRow("ack first") << QStringList{"request", "+10", "ack", "+20", "message"} << 1 << 10.0;
    QTest::newRow("message first") << QStringList{"request", "+30", "message", "+10", "ack"} << 1 << 30.0;
    // The copy the vehicle sends of its own may cross the request: too short a round trip.
    QTest::newRow("also sent unasked") << QStringList{"message", "request", "+30", "message"} << 0 << 0.0;
    // The message that follows its ack is the answer, no unasked copy: the next request's
    // message is still taken.
    QTest::newRow("asked twice") << QStringList{"request", "+10", "ack", "+20", "message", "request", "+20", "message"}
                                 << 2 << 11.25;
    // Sent again (at 1500 ms) before the answer came: either copy may have brought it.
    QTest::newRow("request repeated") << QStringList{"request", "+1600", "message"} << 0 << 0.0;
    // The link's copy of mode 1 comes just after mode 2 was asked for: no answer, no 0 ms sample.
    QTest::newRow("previous mode doubled") << QStringList{"modes:1", "+30", "mode:1", "ack", "modes:2", "mode:1", "+40", "mode:2"}
                                           << 2 << 31.25;
    // The vehicle reports another message's interval before the asked one's.
    QTest::newRow("another message's interval") << QStringList{"intervalOf:30", "+20", "interval:31", "+10", "interval:30"}
                                                << 1 << 30.0;
}

void MavCommandQueueTest::requestedMessageTimesTheLink()
{
    QFETCH(QStringList, script);
    QFETCH(int, samples);
    QFETCH(double, roundTripMs);

    // The script's acks only: the vehicle would refuse AVAILABLE_MODES at once without a mode list.
    QVERIFY(startPeer({{"512", "silent"}}));
    for (const QString &step : std::as_const(script)) {
        if (step == QLatin1String("request")) {
            queue()->sendCommand(1, MAV_CMD_REQUEST_MESSAGE, false, float(MAVLINK_MSG_ID_AUTOPILOT_VERSION));
            QVERIFY(_fixture->flushToPeer());
        } else if (step == QLatin1String("ack")) {
            _fixture->peer().command({{"do", "ack"}, {"command", int(MAV_CMD_REQUEST_MESSAGE)}, {"result", 0}});
            QVERIFY(_fixture->flushFromPeer());
        } else if (step.startsWith(QLatin1String("modes:"))) {
            queue()->sendCommand(1, MAV_CMD_REQUEST_MESSAGE, false, float(MAVLINK_MSG_ID_AVAILABLE_MODES), step.mid(6).toFloat());
            QVERIFY(_fixture->flushToPeer());
        } else if (step.startsWith(QLatin1String("intervalOf:"))) {
            queue()->sendCommand(1, MAV_CMD_REQUEST_MESSAGE, false, float(MAVLINK_MSG_ID_MESSAGE_INTERVAL), step.mid(11).toFloat());
            QVERIFY(_fixture->flushToPeer());
        } else if (step.startsWith(QLatin1String("interval:"))) {
            _fixture->peer().command({{"do", "send"}, {"name", "MESSAGE_INTERVAL"},
                                      {"fields", QJsonObject{{"message_id", step.mid(9).toInt()}, {"interval_us", 100000}}}});
            QVERIFY(_fixture->flushFromPeer());
        } else if (step.startsWith(QLatin1String("mode:"))) {
            _fixture->peer().command({{"do", "send"}, {"name", "AVAILABLE_MODES"},
                                      {"fields", QJsonObject{{"mode_index", step.mid(5).toInt()}, {"number_modes", 2}}}});
            QVERIFY(_fixture->flushFromPeer());
        } else if (step == QLatin1String("message")) {
            _fixture->peer().command({{"do", "send"}, {"name", "AUTOPILOT_VERSION"}, {"fields", QJsonObject{{"capabilities", "0"}}}});
            QVERIFY(_fixture->flushFromPeer());
        } else {
            _fixture->advance(step.mid(1).toInt());
        }
    }
    const LinkRoundTrip *roundTrip = _fixture->vehicle()->linkRoundTrip();
    QCOMPARE(roundTrip->samples(), samples);
    if (samples > 0) {
        QCOMPARE(roundTrip->smoothedMsecs(), roundTripMs);
    }
}

void MavCommandQueueTest::inProgressRestartsTimeout_data()
{
    QTest::addColumn<int>("finalResult"); // -1: silence after the in-progress acknowledgement
    QTest::addColumn<qint64>("resultAt");

    // The in-progress acknowledgement arrives at 1000: without the restart the command would be
    // given up at 1500; with it, at the first check more than 1200 ms later.
    QTest::newRow("silence") << -1 << qint64(2500);
    QTest::newRow("then accepted") << int(MAV_RESULT_ACCEPTED) << qint64(1000);
}

void MavCommandQueueTest::inProgressRestartsTimeout()
{
    QFETCH(int, finalResult);
    QFETCH(qint64, resultAt);
    QVERIFY(startPeer());

    struct Seen
    {
        int progress = 0;
        QList<QPair<int, int>> results; // (ack result, failure code)
    } seen;
    VehicleTypes::MavCmdAckHandlerInfo_t handlers;
    handlers.resultHandler = [](void *data, int, const mavlink_command_ack_t &ack,
                                VehicleTypes::MavCmdResultFailureCode_t failureCode) {
        static_cast<Seen *>(data)->results.append({ack.result, failureCode});
    };
    handlers.resultHandlerData = &seen;
    handlers.progressHandler = [](void *data, int, const mavlink_command_ack_t &ack) {
        QCOMPARE(ack.result, uint8_t(MAV_RESULT_IN_PROGRESS));
        static_cast<Seen *>(data)->progress++;
    };
    handlers.progressHandlerData = &seen;

    queue()->sendWorker(false, false, &handlers, 1, kPlainCommand, MAV_FRAME_GLOBAL, 0, 0, 0, 0, 0, 0, 0);
    QVERIFY(_fixture->flushToPeer());
    _fixture->advance(1000);
    _fixture->peer().command({{"do", "ack"}, {"command", int(kPlainCommand)}, {"result", int(MAV_RESULT_IN_PROGRESS)}});
    QTRY_COMPARE_WITH_TIMEOUT(seen.progress, 1, 10000);
    QVERIFY(seen.results.isEmpty());

    if (finalResult >= 0) {
        _fixture->peer().command({{"do", "ack"}, {"command", int(kPlainCommand)}, {"result", finalResult}});
        QTRY_COMPARE_WITH_TIMEOUT(seen.results.count(), 1, 10000);
        QCOMPARE(seen.results[0], qMakePair(finalResult, int(VehicleTypes::CommandResultOnly)));
        QCOMPARE(_fixture->clock().msecs(), resultAt);
        _fixture->advance(5000);
        QCOMPARE(seen.results.count(), 1);
        return;
    }
    while (seen.results.isEmpty() && _fixture->clock().msecs() < 10000) {
        _fixture->advance(500);
    }
    QCOMPARE(_fixture->clock().msecs(), resultAt);
    QCOMPARE(seen.results, (QList<QPair<int, int>>{{int(MAV_RESULT_FAILED), int(VehicleTypes::NoResponseToCommand)}}));
    // One try only: the in-progress acknowledgement means the vehicle has the command.
    QVERIFY(_fixture->flushToPeer());
    QCOMPARE(_fixture->commandsAtPeer(kPlainCommand).count(), 1);
}

void MavCommandQueueTest::highLatencyLinkWaitsTwoMinutes()
{
    QVERIFY(startPeer({}, true));
    queue()->sendCommand(1, MAV_CMD_REQUEST_MESSAGE, false, 148.0f);

    _fixture->advance(120000);
    QVERIFY(_fixture->flushToPeer());
    QCOMPARE(_fixture->commandsAtPeer(MAV_CMD_REQUEST_MESSAGE).count(), 1);
    _fixture->advance(500);
    QVERIFY(_fixture->flushToPeer());
    QCOMPARE(_fixture->commandsAtPeer(MAV_CMD_REQUEST_MESSAGE).count(), 2);
    QVERIFY(_results.isEmpty());
}

void MavCommandQueueTest::acknowledgementResults_data()
{
    QTest::addColumn<QJsonValue>("script");
    QTest::addColumn<int>("ackResult");
    QTest::addColumn<QString>("shown");

    QTest::newRow("accepted") << QJsonValue("accept") << int(MAV_RESULT_ACCEPTED) << QString();
    QTest::newRow("temporarily rejected") << QJsonValue(QJsonObject{{"result", int(MAV_RESULT_TEMPORARILY_REJECTED)}})
                                          << int(MAV_RESULT_TEMPORARILY_REJECTED)
                                          << "Set mode (MAV_CMD_DO_SET_MODE) command temporarily rejected";
    QTest::newRow("denied") << QJsonValue("deny") << int(MAV_RESULT_DENIED)
                            << "Set mode (MAV_CMD_DO_SET_MODE) command denied";
    QTest::newRow("unsupported") << QJsonValue("unsupported") << int(MAV_RESULT_UNSUPPORTED)
                                 << "Set mode (MAV_CMD_DO_SET_MODE) command not supported";
    QTest::newRow("failed") << QJsonValue("failed") << int(MAV_RESULT_FAILED)
                            << "Set mode (MAV_CMD_DO_SET_MODE) command failed";
}

void MavCommandQueueTest::acknowledgementResults()
{
    QFETCH(QJsonValue, script);
    QFETCH(int, ackResult);
    QFETCH(QString, shown);
    QVERIFY(startPeer({{QString::number(kPlainCommand), script}}));

    queue()->sendCommand(1, kPlainCommand, true);
    QTRY_COMPARE_WITH_TIMEOUT(_results.count(), 1, 10000);
    QCOMPARE(_results[0].ackResult, ackResult);
    QCOMPARE(_results[0].failureCode, int(VehicleTypes::CommandResultOnly));
    QCOMPARE(_results[0].component, 1);
    QCOMPARE(_messages->texts(), shown.isEmpty() ? QStringList() : QStringList{shown});

    // Answered means finished: a late second answer finds nothing, and nothing times out.
    _fixture->peer().command({{"do", "ack"}, {"command", int(kPlainCommand)}, {"result", int(MAV_RESULT_DENIED)}});
    QVERIFY(_fixture->flushFromPeer());
    _fixture->advance(5000);
    QCOMPARE(_results.count(), 1);
}

// A camera's answer to the same command is not the autopilot's: the autopilot's command still
// waits for its own answer and times out without it.
void MavCommandQueueTest::ackOfAnotherComponentIgnored()
{
    QVERIFY(startPeer());
    queue()->sendCommand(1, kPlainCommand, true);
    QVERIFY(_fixture->flushToPeer());
    _fixture->peer().command({{"do", "send"},
                              {"name", "COMMAND_ACK"},
                              {"compid", int(MAV_COMP_ID_CAMERA)},
                              {"fields", QJsonObject{{"command", int(kPlainCommand)},
                                                     {"result", int(MAV_RESULT_ACCEPTED)},
                                                     {"target_system", MAVLinkProtocol::getSystemId()},
                                                     {"target_component", MAV_COMP_ID_MISSIONPLANNER}}}});
    QVERIFY(_fixture->flushFromPeer());
    QVERIFY(_results.isEmpty());

    _fixture->advance(5000);
    QCOMPARE(_results.count(), 1);
    QCOMPARE(_results[0].component, 1);
    QCOMPARE(_results[0].failureCode, int(VehicleTypes::NoResponseToCommand));
}

void MavCommandQueueTest::commandIntScaling_data()
{
    QTest::addColumn<int>("frame");
    QTest::addColumn<double>("param5");
    QTest::addColumn<double>("param6");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");

    QTest::newRow("global degrees") << int(MAV_FRAME_GLOBAL) << 47.5 << -122.25 << 475000000 << -1222500000;
    QTest::newRow("relative altitude frame too")
        << int(MAV_FRAME_GLOBAL_RELATIVE_ALT) << -0.00000019 << 0.00000019 << -1 << 1;
    QTest::newRow("mission frame unscaled") << int(MAV_FRAME_MISSION) << 47.5 << -3.9 << 47 << -3;
}

void MavCommandQueueTest::commandIntScaling()
{
    QFETCH(int, frame);
    QFETCH(double, param5);
    QFETCH(double, param6);
    QFETCH(int, x);
    QFETCH(int, y);
    QVERIFY(startPeer({{QString::number(MAV_CMD_DO_REPOSITION), "accept"}}));

    queue()->sendCommandInt(1, MAV_CMD_DO_REPOSITION, MAV_FRAME(frame), false, 1, 2, 3, 4, param5, param6, 7.5f);
    QTRY_COMPARE_WITH_TIMEOUT(_results.count(), 1, 10000);
    const QList<QJsonObject> frames = _fixture->commandsAtPeer(MAV_CMD_DO_REPOSITION);
    QCOMPARE(frames.count(), 1);
    QCOMPARE(frames[0].value("name").toString(), QStringLiteral("COMMAND_INT"));
    const QJsonObject fields = frames[0].value("fields").toObject();
    QCOMPARE(fields.value("frame").toInt(), frame);
    QCOMPARE(fields.value("x").toInt(), x);
    QCOMPARE(fields.value("y").toInt(), y);
    QCOMPARE(fields.value("z").toDouble(), 7.5);
    QCOMPARE(fields.value("param4").toDouble(), 4.0);
    QCOMPARE(fields.value("target_system").toInt(), 1);
    QCOMPARE(frames[0].value("sysid").toInt(), 255);
    QCOMPARE(frames[0].value("compid").toInt(), 190);
}

void MavCommandQueueTest::fallbackLearnsSupport_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("fallbacksAfterFirst");
    QTest::addColumn<int>("sentInAll");

    // Unsupported once: the fallback runs, and every later use runs it directly.
    QTest::newRow("unsupported") << "unsupported" << 1 << 1;
    // Accepted once: later uses are plain commands.
    QTest::newRow("accepted") << "accept" << 0 << 2;
    // Any other answer teaches nothing: the next use asks again.
    QTest::newRow("denied") << "deny" << 0 << 2;
}

void MavCommandQueueTest::fallbackLearnsSupport()
{
    QFETCH(QString, script);
    QFETCH(int, fallbacksAfterFirst);
    QFETCH(int, sentInAll);
    QVERIFY(startPeer({{QString::number(kPlainCommand), script}}));

    int fallbacks = 0;
    const auto send = [&] {
        queue()->sendWithFallback([&fallbacks] { fallbacks++; }, false, 1, kPlainCommand, false, 5, 0,
                                  0, 0, 0, 0, 0);
    };
    send();
    QTRY_COMPARE_WITH_TIMEOUT(queue()->pendingCommands().count(), 0, 10000);
    QCOMPARE(fallbacks, fallbacksAfterFirst);

    send();
    QCOMPARE(fallbacks, 2 * fallbacksAfterFirst);
    QTRY_COMPARE_WITH_TIMEOUT(queue()->pendingCommands().count(), 0, 10000);
    QVERIFY(_fixture->flushToPeer());
    QCOMPARE(_fixture->commandsAtPeer(kPlainCommand).count(), sentInAll);
}

void MavCommandQueueTest::stopDropsEverythingSilently()
{
    QVERIFY(startPeer());
    int fallbacks = 0;
    queue()->sendCommand(1, kPlainCommand, true);
    queue()->sendWithFallback([&fallbacks] { fallbacks++; }, false, 1, kOtherCommand, true, 1, 0, 0, 0, 0, 0, 0);
    QCOMPARE(queue()->pendingCommands().count(), 2);

    queue()->stop();
    QCOMPARE(queue()->pendingCommands().count(), 0);
    _fixture->advance(10000);
    queue()->sendCommand(1, kPlainCommand, true);
    queue()->sendCommand(0, kPlainCommand, true);
    QVERIFY(_fixture->flushToPeer());

    QVERIFY(_results.isEmpty());
    QCOMPARE(fallbacks, 0);
    QVERIFY(_messages->texts().isEmpty());
    QCOMPARE(_fixture->commandsAtPeer(kPlainCommand).count(), 1);
}

OBK_REGISTER_TEST(MavCommandQueueTest);
#include "MavCommandQueueTest.moc"
