/*
 * Requests autotune and checks the status text, the progress, the messages shown to the operator
 * and how many requests reached the peer. Each test gets a fresh fixture and message recorder, and
 * startPeer() hands the peer its scripted acknowledgements before tuning is requested. Two kinds
 * of waiting alternate: answered() and the flushes let real traffic arrive, while advance() moves
 * the clock that paces polls and timeouts. An answer has to be handled before the clock moves on,
 * except where its lateness is what is being tested.
 */
#include "PeerVehicleFixture.h"
#include "common/AppMessageRecorder.h"
#include "common/OBKTestMain.h"

#include "Vehicle/Autotune.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QJsonArray>
#include <QtTest/QTest>

// Autotune on a PX4 vehicle against the scripted vehicle over UDP, on a manual clock: the
// progress each acknowledgement carries, the once-a-second polling and how tuning ends.
class AutotuneTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void acknowledgementOutcome_data();
    void acknowledgementOutcome();
    void disarmRequestShownOnce();
    void silenceFails();
    void lateProgressKeepsTuning();

private:
    // Starts the peer with the acknowledgements it gives to autotune requests. An empty list
    // leaves the script out, so the peer stays silent until a test tells it to answer.
    bool startPeer(const QJsonArray &answers);
    Autotune *autotune() const { return _fixture->vehicle()->autotune(); }
    // Waits for the peer's next progress answer and for the vehicle to have handled it.
    bool answered();
    // The number of autotune requests the peer has received so far, or -1 if the flush fails or
    // one of them is malformed.
    int requestsAtPeer();

    std::unique_ptr<PeerVehicleFixture> _fixture;
    std::unique_ptr<AppMessageRecorder> _messages;
};

namespace {

const QString kDisarmRequest = QStringLiteral("Land and disarm the vehicle in order to apply the parameters.");

} // namespace

void AutotuneTest::init()
{
    _fixture = std::make_unique<PeerVehicleFixture>();
    _messages = std::make_unique<AppMessageRecorder>();
}

void AutotuneTest::cleanup()
{
    // The fixture goes first, so the recorder still exists while the vehicle is torn down.
    _fixture.reset();
    _messages.reset();
}

bool AutotuneTest::startPeer(const QJsonArray &answers)
{
    QJsonObject config;
    if (!answers.isEmpty()) {
        // JSON keys are text, so the command's number is turned into a string.
        config.insert("commandProgress", QJsonObject{{QString::number(MAV_CMD_DO_AUTOTUNE_ENABLE), answers}});
    }
    QString error;
    if (!_fixture->start(config, &error)) {
        qWarning() << error;
        return false;
    }
    return true;
}

bool AutotuneTest::answered()
{
    // The order matters: a flush made before the peer reports its answer could finish with that
    // answer still unsent.
    return !_fixture->peer().waitForEvent(QStringLiteral("progressAcked")).isEmpty() && _fixture->flushFromPeer();
}

int AutotuneTest::requestsAtPeer()
{
    // Requests still on their way have to arrive before they are counted.
    if (!_fixture->flushToPeer()) {
        return -1;
    }
    const QList<QJsonObject> frames = _fixture->commandsAtPeer(MAV_CMD_DO_AUTOTUNE_ENABLE);
    for (const QJsonObject &frame : frames) {
        const QJsonObject fields = frame.value("fields").toObject();
        // A request has to be a COMMAND_LONG with param1 set to 1 and addressed to component 1.
        if (frame.value("name").toString() != "COMMAND_LONG" || fields.value("param1").toDouble() != 1.0 ||
            fields.value("target_component").toInt() != 1) {
            return -1;
        }
    }
    return int(frames.size());
}

void AutotuneTest::acknowledgementOutcome_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("progress");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("tuning"); // still in progress, polling on
    QTest::addColumn<QString>("told"); // what the operator is told, if anything

    // 39 and 40 sit on either side of the change from roll to pitch.
    QTest::newRow("39 is roll") << int(MAV_RESULT_IN_PROGRESS) << 39 << "Autotune: roll" << true << QString();
    QTest::newRow("40 is pitch") << int(MAV_RESULT_IN_PROGRESS) << 40 << "Autotune: pitch" << true << QString();
    QTest::newRow("19 initializing") << int(MAV_RESULT_IN_PROGRESS) << 19 << "Autotune: initializing" << true << QString();
    QTest::newRow("79 yaw") << int(MAV_RESULT_IN_PROGRESS) << 79 << "Autotune: yaw" << true << QString();
    // The result is already ACCEPTED, yet tuning goes on: below 100 the progress decides, not the
    // result.
    QTest::newRow("96 in progress") << int(MAV_RESULT_ACCEPTED) << 96 << "Autotune: in progress" << true << QString();
    QTest::newRow("100 succeeds") << int(MAV_RESULT_ACCEPTED) << 100 << "Autotune: Success" << false
                                  << "Autotune successful.";
    // Progress above 100 ends tuning without a message to the operator.
    QTest::newRow("120 unknown error") << int(MAV_RESULT_IN_PROGRESS) << 120 << "Autotune: Unknown error" << false
                                       << QString();
    // The number in the text is the value of MAV_RESULT_UNSUPPORTED, 3. MAV_RESULT_FAILED has a
    // text of its own.
    QTest::newRow("unsupported") << int(MAV_RESULT_UNSUPPORTED) << 0 << "Autotune: Ack error 3" << false << QString();
    QTest::newRow("failed") << int(MAV_RESULT_FAILED) << 0 << "Autotune: Failed" << false << QString();
}

void AutotuneTest::acknowledgementOutcome()
{
    QFETCH(int, result);
    QFETCH(int, progress);
    QFETCH(QString, status);
    QFETCH(bool, tuning);
    QFETCH(QString, told);
    QVERIFY(startPeer({QJsonObject{{"result", result}, {"progress", progress}}}));
    QCOMPARE(autotune()->autotuneStatus(), QStringLiteral("Autotune: Not performed"));

    autotune()->autotuneRequest();
    QCOMPARE(autotune()->autotuneStatus(), QStringLiteral("Autotune: In progress"));
    QVERIFY(answered());

    QCOMPARE(autotune()->autotuneStatus(), status);
    QCOMPARE(autotune()->autotuneInProgress(), tuning);
    // A fraction, not a percentage, and not capped: 39 gives 0.39 and 120 gives 1.2.
    QCOMPARE(autotune()->autotuneProgress(), float(progress) / 100.0f);
    QCOMPARE(_messages->texts(), told.isEmpty() ? QStringList() : QStringList{told});

    // Polling goes on only while tuning runs.
    _fixture->advance(Autotune::kPollIntervalMsecs);
    // The first request plus one poll, or the first request alone once tuning has ended.
    QCOMPARE(requestsAtPeer(), tuning ? 2 : 1);
}

void AutotuneTest::disarmRequestShownOnce()
{
    QVERIFY(startPeer({QJsonObject{{"result", MAV_RESULT_IN_PROGRESS}, {"progress", 95}}}));

    autotune()->autotuneRequest();
    // Each round takes in one answer and then triggers the next poll, so the vehicle hears 95
    // percent again and again.
    for (int tick = 0; tick < 3; ++tick) {
        QVERIFY(answered());
        QCOMPARE(autotune()->autotuneStatus(), QStringLiteral("Wait for disarm"));
        _fixture->advance(Autotune::kPollIntervalMsecs);
    }
    QVERIFY(answered());
    // One request from the start and three from the polls.
    QCOMPARE(requestsAtPeer(), 4);
    // Four answers asked for the disarm, but the operator is told once.
    QCOMPARE(_messages->texts(), QStringList{kDisarmRequest});
}

void AutotuneTest::silenceFails()
{
    QVERIFY(startPeer({}));

    autotune()->autotuneRequest();
    QVERIFY(_fixture->flushToPeer());
    // Long enough on the manual clock for the unanswered request to be given up.
    _fixture->advance(10000);

    QCOMPARE(autotune()->autotuneStatus(), QStringLiteral("Autotune: Failed"));
    QVERIFY(!autotune()->autotuneInProgress());
    // Once failed, nothing more goes out.
    const int sent = requestsAtPeer();
    _fixture->advance(3000);
    QCOMPARE(requestsAtPeer(), sent);
}

// The vehicle answers the first request only after the next poll was due but before the
// request timed out: that poll waits instead of sending a second request beside the first.
void AutotuneTest::lateProgressKeepsTuning()
{
    // No script, so the test itself picks the moment of the answer.
    QVERIFY(startPeer({}));

    autotune()->autotuneRequest();
    QVERIFY(_fixture->flushToPeer());
    _fixture->advance(Autotune::kPollIntervalMsecs);
    // A poll interval has passed with the first request still open, and no second one was sent.
    QCOMPARE(requestsAtPeer(), 1);
    QVERIFY(autotune()->autotuneInProgress());

    _fixture->peer().command({{"do", "commandProgress"},
                              {"command", MAV_CMD_DO_AUTOTUNE_ENABLE},
                              {"result", MAV_RESULT_IN_PROGRESS},
                              {"progress", 20}});
    QVERIFY(answered());
    QCOMPARE(autotune()->autotuneStatus(), QStringLiteral("Autotune: roll"));

    _fixture->advance(Autotune::kPollIntervalMsecs);
    // The late answer closed the first request, so this poll goes out. It stays unanswered, and
    // the status keeps what the last answer said.
    QCOMPARE(requestsAtPeer(), 2);
    QVERIFY(autotune()->autotuneInProgress());
    QCOMPARE(autotune()->autotuneStatus(), QStringLiteral("Autotune: roll"));
}

OBK_REGISTER_TEST(AutotuneTest);
#include "AutotuneTest.moc"
