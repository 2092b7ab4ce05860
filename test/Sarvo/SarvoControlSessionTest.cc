/*
 * Runs one control session through the API and socket clients against the peer and checks both
 * sides of every step: the session's state and what the peer received. Time limits are stepped on
 * a manual clock, first to one millisecond short and then onto the limit, while network answers
 * are awaited in real time. init prepares the channel map, the stick and a connected socket but no
 * session, so a test can change routes and acknowledgements before it calls makeSession.
 * nextRequest and nextEvent read forward, so an earlier entry of the same kind has to be read off
 * before a later one can be checked.
 */
#include "Sarvo/SarvoApiClient.h"
#include "Sarvo/SarvoChannelMap.h"
#include "Sarvo/SarvoControlSession.h"
#include "Sarvo/SarvoSocketClient.h"
#include "SarvoPeer.h"
#include "SarvoSessionFixture.h"

#include "Joystick/FakeJoystick.h"

#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"
#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QLoggingCategory>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// Taking, flying and giving back a tower (user u1, record M1, tower T1) against the service's
// stand-in, with the session's waits on a manual clock.
class SarvoControlSessionTest : public QObject, protected SarvoSessionFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void takeFlyAndRelease();
    void takeoverAsked();
    void reconnectResumesWithoutClaim();
    void resumeRefused_data();
    void resumeRefused();
    void inputLost_data();
    void inputLost();
    void stopRadioUnansweredStillReleases();
    void failureAfterClaimGivesRoleBack_data();
    void failureAfterClaimGivesRoleBack();
    void restWaitBounded();
    void radioConfigFromRecord_data();
    void radioConfigFromRecord();
    void blockReasons();
    void othersTakeOver_data();
    void othersTakeOver();
    void releaseCheckedOnTowerList_data();
    void releaseCheckedOnTowerList();

private:
    // The default of 10 Hz means one tick of the channel stream every 1000 / 10 = 100 ms; the
    // steps in takeFlyAndRelease count on that.
    void makeSession(double rateHz = 10.0);
    bool waitForState(SarvoControlSession::State state);
    void reachPiloting();
    // The class name in front of the call is needed: this method hides the fixture's one of the
    // same name and would otherwise call itself.
    void advanceLive(int ms) { QVERIFY(SarvoSessionFixture::advanceLive(ms)); }
    static QJsonObject towerRecord(const QJsonObject &userControl);
    // Used on both sides: it is what the session must send as its claim, and what the tower list
    // shows once u1 is pilot.
    static QJsonObject pilotU1() { return {{"pilot", QJsonObject{{"override", false}, {"user", QJsonObject{{"_id", "u1"}}}}}}; }

    SarvoChannelMap *_channels = nullptr;
    FakeJoystick *_stick = nullptr;
    // Null whenever a test has not called makeSession, as in radioConfigFromRecord.
    SarvoControlSession *_session = nullptr;
};

void SarvoControlSessionTest::init()
{
    QString error;
    QVERIFY2(setUp(&error), qPrintable(error));
    // By default the claim is granted and the tower list names u1 as pilot, which is enough for
    // takeControl to reach Piloting. Tests replace one of the two routes to leave that path.
    peer->route(QStringLiteral("PUT"), QStringLiteral("/api/v1/towers/M1"), 200, QJsonObject{{"status", "ok"}});
    peer->route(QStringLiteral("GET"), QStringLiteral("/api/v1/towers/"), 200,
                 QJsonObject{{"status", "ok"}, {"data", QJsonArray{towerRecord(pilotU1())}}});
    // Four axes: channels 1 to 4 follow them.
    _stick = new FakeJoystick(QStringLiteral("pad"), 4, 2);
    _channels = new SarvoChannelMap(this);
    _channels->setActiveJoystick(_stick);
    // The tests begin on a connected socket, so a connection loss in them is one they caused
    // themselves.
    QVERIFY(connectSocket());
}

void SarvoControlSessionTest::cleanup()
{
    // The session uses the channel map and the map uses the stick, so they are deleted in that
    // order, before the fixture takes down the clients. The session pointer is set to null because
    // the next test may not create one, and its cleanup would then delete the old pointer again.
    delete _session;
    _session = nullptr;
    delete _channels;
    delete _stick;
    tearDown();
}

void SarvoControlSessionTest::makeSession(double rateHz)
{
    _session = new SarvoControlSession(api.get(), socket.get(), _channels, QStringLiteral("M1"), QStringLiteral("T1"),
                                       QStringLiteral("u1"), true, rateHz);
    // Without this the session would report the missing capability as its block reason and refuse
    // to take control.
    _session->setOperatePermission(true);
}

QJsonObject SarvoControlSessionTest::towerRecord(const QJsonObject &userControl)
{
    // M1 is the id in request paths and T1 the one in socket events. An empty userControl stands
    // for a tower without a pilot.
    return QJsonObject{{"_id", "M1"}, {"id", "T1"}, {"userControl", userControl}};
}

bool SarvoControlSessionTest::waitForState(SarvoControlSession::State state)
{
    QSignalSpy changed(_session, &SarvoControlSession::stateChanged);
    // One deadline covers the whole wait. Taking control passes through several states, and a
    // fresh ten seconds for each change would stretch the limit.
    const QDeadlineTimer deadline(10000);
    // A single wait would end at the first change, for example at StartingRadio on the way to
    // Piloting, so the loop goes on until the wanted state or the deadline. At least one
    // millisecond is passed, as the time left may have been rounded down to zero.
    while (_session->state() != state && !deadline.hasExpired()) {
        (void)changed.wait(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    if (_session->state() != state) {
        qWarning() << "state" << _session->state() << "error" << _session->errorMessage();
    }
    return _session->state() == state;
}

void SarvoControlSessionTest::reachPiloting()
{
    _session->takeControl();
    // A failed check returns only from this helper: the failure is recorded, and the calling test
    // goes on to its next line.
    QVERIFY(waitForState(SarvoControlSession::Piloting));
}

void SarvoControlSessionTest::takeFlyAndRelease()
{
    makeSession();
    QCOMPARE(_session->blockReason(), SarvoControlSession::None);
    _session->takeControl();
    // The state changes inside the call, before any answer has come.
    QCOMPARE(_session->state(), SarvoControlSession::RequestingControl);
    const QJsonObject claim = nextRequest(QStringLiteral("PUT"));
    QCOMPARE(claim.value("path").toString(), QStringLiteral("/api/v1/towers/M1"));
    QCOMPARE(claim.value("json").toObject(), (QJsonObject{{"userControl", pilotU1()}}));
    // Once the claim is granted, the session tells the others through the socket, with the same
    // userControl as in the request.
    QCOMPARE(nextEvent(QStringLiteral("towers:controls_updated")),
             (QJsonArray{QJsonObject{{"tower_id", "T1"}, {"userControl", pilotU1()}}}));
    QCOMPARE(nextRequest(QStringLiteral("GET")).value("path").toString(), QStringLiteral("/api/v1/towers/"));
    const QJsonObject init = nextEvent(QStringLiteral("towers:hw_control")).first().toObject();
    QCOMPARE(init.value("cmd").toString(), QStringLiteral("init_radio"));
    QCOMPARE(init.value("tower_id").toString(), QStringLiteral("T1"));
    // The tower record in the list has no radio settings, so the built-in configuration goes out.
    // The log line radioConfigFallback, checked below, confirms that this path was taken.
    QCOMPARE(init.value("config").toObject(),
             (QJsonObject{{"device", "/dev/ttyAMA0"}, {"baudrate", 420000}, {"failsafe_mode", true},
                          {"failsafe_delay", 1000}, {"direct_fc_mode", true}, {"hw_protocol", "crsf"}}));
    QVERIFY(waitForState(SarvoControlSession::Piloting));
    // Pins the number behind the state as well as its name, so a state inserted before it would
    // fail here.
    QCOMPARE(int(_session->state()), 4);
    QVERIFY(log->contains(QStringLiteral("controlSession.radioConfigFallback")));

    // The channel stream: the first frame one period after the radio started, then a heartbeat a second.
    clock->advance(99);
    // 99 + 1 ms is exactly one period at 10 Hz, so this millisecond brings the first tick.
    clock->advance(1);
    QJsonObject frame = nextEvent(QStringLiteral("tower:joystick_flow")).first().toObject();
    QCOMPARE(frame.value("seq").toInt(), 0);
    QCOMPARE(frame.value("isHeartbeat").toBool(), false);
    QCOMPARE(frame.value("useSequence").toBool(), true);
    QCOMPARE(frame.value("tower_id").toString(), QStringLiteral("T1"));
    // An untouched stick gives 50 on each of the 32 channels, including those that no axis drives.
    QCOMPARE(frame.value("allFlow").toObject().value("all").toArray(), QJsonArray::fromVariantList(QVariantList(32, 50)));
    // With the channels unchanged, the ticks in between send nothing and a heartbeat goes out
    // after one second. The numbers 1 and 2 follow directly on 0, so no other frame was sent in
    // between.
    for (int seq = 1; seq <= 2; ++seq) {
        clock->advance(999);
        clock->advance(1);
        frame = nextEvent(QStringLiteral("tower:joystick_flow")).first().toObject();
        QCOMPARE(frame.value("seq").toInt(), seq);
        QCOMPARE(frame.value("isHeartbeat").toBool(), true);
    }
    _stick->setAxis(0, 32767);
    // The channel map takes the axis over with a delay. Moving the clock earlier could let the
    // tick still see 50; full deflection gives 100.
    QTRY_COMPARE_WITH_TIMEOUT(_channels->channelValue(1), 100, 10000);
    // A changed value does not wait for the heartbeat: it goes out with the next tick, as an
    // ordinary frame and with the next number.
    clock->advance(100);
    frame = nextEvent(QStringLiteral("tower:joystick_flow")).first().toObject();
    QCOMPARE(frame.value("seq").toInt(), 3);
    QCOMPARE(frame.value("isHeartbeat").toBool(), false);
    QCOMPARE(frame.value("allFlow").toObject().value("all").toArray().first().toInt(), 100);

    QSignalSpy released(_session, &SarvoControlSession::stateChanged);
    _session->releaseControl();
    // The radio is stopped first, and the role is given back only after that.
    QCOMPARE(_session->state(), SarvoControlSession::StoppingRadio);
    QCOMPARE(nextEvent(QStringLiteral("towers:hw_control")).first().toObject().value("cmd").toString(), QStringLiteral("stop_radio"));
    const QJsonObject spec = nextRequest(QStringLiteral("PUT"));
    QCOMPARE(spec.value("json").toObject(),
             (QJsonObject{{"userControl", QJsonObject{{"spec", QJsonObject{{"override", false}, {"user", QJsonObject{{"_id", "u1"}}}}}}}}));
    QVERIFY(waitForState(SarvoControlSession::AwaitingReleaseVerification));
    QCOMPARE(nextEvent(QStringLiteral("towers:controls_updated")).first().toObject().value("userControl").toObject().keys(),
             QStringList{QStringLiteral("spec")});
    // One event may carry several towers. The first record, T9 with u1 as pilot, must be passed
    // over; the second, T1 without a pilot, proves the release.
    peer->emitEvent(QStringLiteral("towers:controls_updated"),
                     {QJsonArray{QJsonObject{{"tower_id", "T9"}, {"userControl", pilotU1()}},
                                 QJsonObject{{"tower_id", "T1"}, {"userControl", QJsonObject{}}}}});
    QVERIFY(waitForState(SarvoControlSession::Spectator));
    QCOMPARE(int(_session->state()), 0);
    // QJsonObject writes its keys in sorted order, so this piece of text is stable. A new field
    // that sorts between these would break the match.
    QVERIFY(log->contains(QStringLiteral(R"("operation":"controlSession.released","reconnectCount":0,"status":0,"streamId":"","success":true)")));
    // No frame after the release.
    const int framesBefore = int(peer->events(QStringLiteral("frame")).size());
    clock->advance(999);
    peer->command({{"do", "ping"}});
    QCOMPARE(peer->frames().mid(framesBefore).filter(QStringLiteral("joystick_flow")).size(), 0);
}

void SarvoControlSessionTest::takeoverAsked()
{
    // It is the type in the body, together with the 409, that describes a tower in someone else's
    // hands. The route stays in place, so the confirmed claim gets the same answer.
    peer->command({{"do", "route"}, {"method", "PUT"}, {"path", "/api/v1/towers/M1"}, {"status", 409}, {"replace", true},
                    {"body", QJsonObject{{"status", "fail"}, {"type", "tower_under_control"}}}});
    makeSession();
    QSignalSpy asked(_session, &SarvoControlSession::takeoverConfirmationRequired);
    _session->takeControl();
    QVERIFY(asked.wait(10000));
    // The session does not override another pilot by itself; it waits here for the operator's
    // decision.
    QCOMPARE(_session->state(), SarvoControlSession::AwaitingTakeoverConfirmation);
    (void)nextRequest(QStringLiteral("PUT"));

    _session->confirmTakeover();
    // The second claim differs from the first by its override flag.
    QCOMPARE(nextRequest(QStringLiteral("PUT")).value("json").toObject().value("userControl").toObject().value("pilot")
                 .toObject().value("override"),
             QJsonValue(true));
    QVERIFY(waitForState(SarvoControlSession::Error));
    QCOMPARE(_session->errorMessage(), QStringLiteral("Taking control failed"));
    // A refusal of the confirmed claim is an error and not a second question, so the operator
    // cannot end up in a loop.
    QCOMPARE(asked.count(), 1);
}

void SarvoControlSessionTest::reconnectResumesWithoutClaim()
{
    makeSession();
    reachPiloting();
    // Everything up to here belongs to taking control; only later requests are counted below.
    const int claims = int(peer->events(QStringLiteral("request")).size());
    peer->command({{"do", "drop"}});
    // The loss ends the piloting at once. The session does not stay in Piloting while the socket
    // is away.
    QVERIFY(waitForState(SarvoControlSession::Spectator));
    QCOMPARE(_session->errorMessage(), QStringLiteral("Connection to Sarvo was lost"));
    // The reconnect waits on the manual clock, so it does not happen until these 250 ms have
    // passed.
    clock->advance(250);
    QVERIFY(waitForState(SarvoControlSession::Piloting));
    const QList<QJsonObject> requests = peer->events(QStringLiteral("request")).mid(claims);
    // Exactly one request, the read of the tower list. The list still names u1 as pilot, so no new
    // claim is sent and the radio is started again.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().value("method").toString(), QStringLiteral("GET"));
    const QStringList lines = log->lines();
    const auto lost = std::find_if(lines.begin(), lines.end(), [](const QString &l) { return l.contains("controlSession.connectionLost"); });
    const auto resumed = std::find_if(lines.begin(), lines.end(), [](const QString &l) { return l.contains("controlSession.resumeInitRadio"); });
    QVERIFY(lost != lines.end() && resumed != lines.end() && lost < resumed);
}

void SarvoControlSessionTest::resumeRefused_data()
{
    QTest::addColumn<QJsonArray>("towers");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("reason");

    const QJsonObject pilotU2{{"pilot", QJsonObject{{"override", true}, {"user", QJsonObject{{"_id", "u2"}}}}}};
    QTest::newRow("another pilot") << QJsonArray{towerRecord(pilotU2)}
                                   << "Control was not restored: another user is the pilot" << "pilot_role_foreign";
    // An empty userControl means that nobody is pilot. The session does not claim the role again
    // by itself.
    QTest::newRow("no pilot") << QJsonArray{towerRecord({})}
                              << "Control was not restored: the pilot role is no longer held" << "pilot_role_cleared";
    // u1 is the pilot here, but of T2. The tower has to match before its pilot counts.
    QTest::newRow("tower not listed") << QJsonArray{QJsonObject{{"_id", "M2"}, {"id", "T2"}, {"userControl", pilotU1()}}}
                                      << "Control could not be restored" << "tower_not_found";
}

// After a reconnect the radio is started again only while the service still lists this user as pilot.
void SarvoControlSessionTest::resumeRefused()
{
    QFETCH(QJsonArray, towers);
    QFETCH(QString, message);
    QFETCH(QString, reason);
    makeSession();
    reachPiloting();
    // Replaced only once piloting, so taking control still reads the list from init and only the
    // read after the reconnect gets these towers.
    peer->command({{"do", "route"}, {"method", "GET"}, {"path", "/api/v1/towers/"}, {"status", 200}, {"replace", true},
                   {"body", QJsonObject{{"status", "ok"}, {"data", towers}}}});
    peer->command({{"do", "drop"}});
    QVERIFY(waitForState(SarvoControlSession::Spectator));
    clock->advance(250);
    // The state has been Spectator since the connection was lost, so waiting for it would prove
    // nothing. The message changes only when the resume is given up.
    QTRY_COMPARE_WITH_TIMEOUT(_session->errorMessage(), message, 10000);
    QCOMPARE(_session->state(), SarvoControlSession::Spectator);
    QVERIFY(log->contains(QStringLiteral("controlSession.resumeAbandoned")));
    QVERIFY(log->contains(reason));
    QVERIFY(!log->contains(QStringLiteral("controlSession.resumeInitRadio")));
}

void SarvoControlSessionTest::inputLost_data()
{
    QTest::addColumn<bool>("piloting");
    QTest::newRow("while piloting") << true;
    QTest::newRow("while asking for control") << false;
}

// Without a controller nothing may stream to the radio: the session goes back to watching.
void SarvoControlSessionTest::inputLost()
{
    QFETCH(bool, piloting);
    makeSession();
    if (piloting) {
        reachPiloting();
    } else {
        // The claim stays unanswered, which holds the session in RequestingControl.
        peer->command({{"do", "route"}, {"method", "PUT"}, {"path", "/api/v1/towers/M1"}, {"hang", true}, {"replace", true}});
        _session->takeControl();
        QCOMPARE(_session->state(), SarvoControlSession::RequestingControl);
    }
    _channels->setActiveJoystick(nullptr);
    // The session reacts inside the call that takes the stick away, in both rows, without waiting
    // for the pending claim.
    QCOMPARE(_session->state(), SarvoControlSession::Spectator);
    QCOMPARE(_session->errorMessage(), QStringLiteral("Controller input was lost"));
    QCOMPARE(_session->blockReason(), SarvoControlSession::NoJoystick);
    // The log line belongs to lost piloting alone; giving up a request for control does not write
    // it.
    QCOMPARE(log->contains(QStringLiteral("controlSession.inputLost")), piloting);
}

// The radio is told to stop; without its answer the role is given back all the same.
void SarvoControlSessionTest::stopRadioUnansweredStillReleases()
{
    makeSession();
    reachPiloting();
    // Set after init_radio has been acknowledged, so only the stop_radio that follows goes
    // unanswered.
    peer->command({{"do", "ack"}, {"event", "towers:hw_control"}, {"reply", QJsonValue::Null}});
    // Reads off the init_radio from taking control, so that the next event read is the stop.
    QCOMPARE(nextEvent(QStringLiteral("towers:hw_control")).first().toObject().value("cmd").toString(),
             QStringLiteral("init_radio"));
    _session->releaseControl();
    QCOMPARE(_session->state(), SarvoControlSession::StoppingRadio);
    QCOMPARE(nextEvent(QStringLiteral("towers:hw_control")).first().toObject().value("cmd").toString(),
             QStringLiteral("stop_radio"));
    // The session waits 5000 ms for the acknowledgement. At 4999 ms it is still stopping the
    // radio, and the next millisecond ends the wait.
    advanceLive(4999);
    QCOMPARE(_session->state(), SarvoControlSession::StoppingRadio);
    clock->advance(1);
    QVERIFY(waitForState(SarvoControlSession::AwaitingReleaseVerification));
    // The missing answer remains as a message while the release itself goes on.
    QCOMPARE(_session->errorMessage(), QStringLiteral("stop_radio acknowledgement timed out"));
    (void)nextRequest(QStringLiteral("PUT"));
    QCOMPARE(nextRequest(QStringLiteral("PUT")).value("json").toObject().value("userControl").toObject().keys(),
             QStringList{QStringLiteral("spec")});
}

void SarvoControlSessionTest::failureAfterClaimGivesRoleBack_data()
{
    QTest::addColumn<QJsonValue>("ack");
    QTest::addColumn<double>("rateHz");
    QTest::addColumn<QString>("error");

    // A message in the radio's answer is shown to the operator as it is; the row with the empty
    // answer gets a general text instead.
    QTest::newRow("init_radio rejected") << QJsonValue(QJsonArray{QJsonObject{{"status", "error"}, {"message", "radio busy"}}})
                                         << 10.0 << "radio busy";
    QTest::newRow("init_radio answered empty") << QJsonValue(QJsonArray{}) << 10.0 << "Radio initialization was rejected";
    // The radio accepts here, but a rate of 0 Hz gives no period to send in, so the failure comes
    // after the radio has started.
    QTest::newRow("stream cannot start") << QJsonValue(QJsonArray{QJsonObject{{"status", "ok"}}}) << 0.0
                                         << "The channel stream could not start";
}

// Once the service lists the operator as pilot, no failure leaves it so.
void SarvoControlSessionTest::failureAfterClaimGivesRoleBack()
{
    QFETCH(QJsonValue, ack);
    QFETCH(double, rateHz);
    QFETCH(QString, error);

    // In place before control is taken, because init_radio already has to get this answer.
    peer->command({{"do", "ack"}, {"event", "towers:hw_control"}, {"reply", ack}});
    makeSession(rateHz);
    _session->takeControl();
    QVERIFY(waitForState(SarvoControlSession::Error));
    QCOMPARE(_session->errorMessage(), error);
    QCOMPARE(nextEvent(QStringLiteral("towers:hw_control")).first().toObject().value("cmd").toString(), QStringLiteral("init_radio"));
    // The stop is sent even when init_radio itself was turned down, so all rows end with the same
    // two commands.
    QCOMPARE(nextEvent(QStringLiteral("towers:hw_control")).first().toObject().value("cmd").toString(), QStringLiteral("stop_radio"));
    (void)nextRequest(QStringLiteral("PUT"));
    // The first PUT, read off above, was the claim. The second carries spec alone, so u1 is no
    // longer named as pilot.
    QCOMPARE(nextRequest(QStringLiteral("PUT")).value("json").toObject().value("userControl").toObject().keys(),
             QStringList{QStringLiteral("spec")});
    QVERIFY(log->contains(QStringLiteral("controlSession.error")));
}

void SarvoControlSessionTest::restWaitBounded()
{
    // The claim is still granted, but the list that the session reads before it starts the radio
    // never comes. That leaves it in StartingRadio.
    peer->command({{"do", "route"}, {"method", "GET"}, {"path", "/api/v1/towers/"}, {"hang", true}, {"replace", true}});
    makeSession();
    _session->takeControl();
    QVERIFY(waitForState(SarvoControlSession::StartingRadio));
    (void)nextRequest(QStringLiteral("GET"));
    // The limit for the list is 10000 ms: at 9999 the session still waits, at 10000 it fails.
    advanceLive(9999);
    QCOMPARE(_session->state(), SarvoControlSession::StartingRadio);
    clock->advance(1);
    QCOMPARE(_session->state(), SarvoControlSession::Error);
    QCOMPARE(_session->errorMessage(), QStringLiteral("Sarvo did not answer in time"));
    // The claim was granted: it is given back.
    (void)nextRequest(QStringLiteral("PUT"));
    QCOMPARE(nextRequest(QStringLiteral("PUT")).value("json").toObject().value("userControl").toObject().keys(),
             QStringList{QStringLiteral("spec")});
}

void SarvoControlSessionTest::radioConfigFromRecord_data()
{
    QTest::addColumn<QJsonObject>("radio");
    QTest::addColumn<QJsonObject>("expected");

    // The record and the radio command spell their keys differently: failsafeMode becomes
    // failsafe_mode and hwProtocol becomes hw_protocol, while the values pass through unchanged.
    const QJsonObject complete{{"device", "/dev/ttyS3"}, {"baudrate", 115200}, {"failsafeMode", false},
                               {"failsafeDelay", 500}, {"directFCMode", false}, {"hwProtocol", "sbus"}};
    QTest::newRow("complete") << complete
                              << QJsonObject{{"device", "/dev/ttyS3"}, {"baudrate", 115200}, {"failsafe_mode", false},
                                             {"failsafe_delay", 500}, {"direct_fc_mode", false}, {"hw_protocol", "sbus"}};
    QJsonObject textBaud = complete;
    // A number written as text is not converted. One unusable entry makes the whole result empty.
    textBaud.insert("baudrate", "420000");
    QTest::newRow("number as text") << textBaud << QJsonObject();
    QJsonObject missing = complete;
    // A missing key is not filled in from the built-in values either; the result is the complete
    // configuration or nothing.
    missing.remove("hwProtocol");
    QTest::newRow("missing key") << missing << QJsonObject();
}

void SarvoControlSessionTest::radioConfigFromRecord()
{
    QFETCH(QJsonObject, radio);
    QFETCH(QJsonObject, expected);
    // Reads settings, then radio, from a bare tower record. The function is static, so neither a
    // session nor the peer's answers are involved.
    QCOMPARE(SarvoControlSession::radioConfigFromTower({{"settings", QJsonObject{{"radio", radio}}}}), expected);
}

void SarvoControlSessionTest::blockReasons()
{
    makeSession();
    QSignalSpy changed(_session, &SarvoControlSession::blockReasonChanged);
    // The reason appears only when the last of the four mapped channels is cleared; as long as one
    // is left, the session is not blocked.
    for (int channel = 1; channel <= 4; ++channel) {
        _channels->setChannelConfig(channel, {});
    }
    QCOMPARE(_session->blockedReason(), QStringLiteral("No channel is mapped"));
    // Each step adds a cause while the earlier ones remain, so the reason shown is the one that
    // ranks highest: offline before the missing capability, that before the joystick, and that
    // before the channels.
    _channels->setActiveJoystick(nullptr);
    QCOMPARE(_session->blockedReason(), QStringLiteral("No joystick is connected"));
    _session->setOperatePermission(false);
    QCOMPARE(_session->blockedReason(), QStringLiteral("Account lacks terminal:operate capability"));
    _session->setTerminalOnline(false);
    QCOMPARE(_session->blockedReason(), QStringLiteral("Terminal is offline"));
    // Four causes, four signals: clearing the first three channels did not announce anything.
    QCOMPARE(changed.count(), 4);
    _session->takeControl();
    QCOMPARE(_session->state(), SarvoControlSession::Spectator);
    // The session does not own the client and has to notice that it is gone. This reason ranks
    // even above the offline tower.
    api.reset();
    QCOMPARE(_session->blockReason(), SarvoControlSession::SessionUnavailable);
}

void SarvoControlSessionTest::othersTakeOver_data()
{
    QTest::addColumn<QString>("towerId");
    QTest::addColumn<QString>("pilot");
    QTest::addColumn<bool>("kept");
    // A takeover on T2 is no concern of a session that flies T1.
    QTest::newRow("another tower") << "T2" << "u2" << true;
    // A record for this tower that still names u1 only confirms the present state.
    QTest::newRow("this tower, still me") << "T1" << "u1" << true;
    QTest::newRow("this tower, another pilot") << "T1" << "u2" << false;
}

// While piloting, only this tower's record naming someone else as pilot ends the piloting.
void SarvoControlSessionTest::othersTakeOver()
{
    QFETCH(QString, towerId);
    QFETCH(QString, pilot);
    QFETCH(bool, kept);
    makeSession();
    reachPiloting();
    const QJsonObject userControl{{"pilot", QJsonObject{{"override", true}, {"user", QJsonObject{{"_id", pilot}}}}}};
    // Connected after the session: once the spy has the event, the session has handled it.
    QSignalSpy received(socket.get(), &SarvoSocketClient::eventReceived);
    peer->emitEvent(QStringLiteral("towers:controls_updated"),
                    {QJsonObject{{"tower_id", towerId}, {"userControl", userControl}}});
    QTRY_VERIFY_WITH_TIMEOUT(!received.isEmpty(), 10000);
    if (kept) {
        QCOMPARE(_session->state(), SarvoControlSession::Piloting);
        return;
    }
    // The session goes back to watching and not to Error, with the takeover as its message.
    QVERIFY(waitForState(SarvoControlSession::Spectator));
    QCOMPARE(_session->errorMessage(), QStringLiteral("Control was taken over by another user"));
    // No resume: a reconnect later does not bring the piloting back.
    clock->advance(1000);
    QCOMPARE(_session->state(), SarvoControlSession::Spectator);
}

void SarvoControlSessionTest::releaseCheckedOnTowerList_data()
{
    QTest::addColumn<QJsonArray>("towers");
    QTest::addColumn<QString>("failure");

    const QJsonObject otherTower{{"_id", "M2"}, {"id", "T2"}, {"userControl", QJsonObject{}}};
    // No userControl, a null pilot and an empty pilot object all count as released. The last of
    // these rows lists another tower first, so the session has to search for its own.
    QTest::newRow("no user control") << QJsonArray{QJsonObject{{"_id", "M1"}, {"id", "T1"}}} << QString();
    QTest::newRow("pilot null") << QJsonArray{towerRecord({{"pilot", QJsonValue::Null}})} << QString();
    QTest::newRow("pilot empty") << QJsonArray{otherTower, towerRecord({{"pilot", QJsonObject{}}})} << QString();
    QTest::newRow("still me") << QJsonArray{towerRecord(pilotU1())} << "The terminal still reports a pilot";
    // A pilot that is not an object cannot be read as a user, yet it is not taken for an empty
    // seat: the release counts as unproven.
    QTest::newRow("pilot as text") << QJsonArray{towerRecord({{"pilot", "u1"}})} << "The terminal still reports a pilot";
    // A missing tower proves nothing either way, so it gets a message of its own.
    QTest::newRow("tower not listed") << QJsonArray{otherTower} << "Release could not be verified";
}

// Without word from the tower, the release is proven by the tower list read after the wait.
void SarvoControlSessionTest::releaseCheckedOnTowerList()
{
    QFETCH(QJsonArray, towers);
    QFETCH(QString, failure);
    makeSession();
    reachPiloting();
    // Replaced once piloting, so taking control still sees u1 as pilot and only the check after
    // the release gets this list.
    peer->command({{"do", "route"}, {"method", "GET"}, {"path", "/api/v1/towers/"}, {"status", 200}, {"replace", true},
                   {"body", QJsonObject{{"status", "ok"}, {"data", towers}}}});
    _session->releaseControl();
    QVERIFY(waitForState(SarvoControlSession::AwaitingReleaseVerification));
    // Both spies start after the waiting state has been reached, so they record only what the
    // check itself brings about.
    QSignalSpy failed(_session, &SarvoControlSession::releaseVerificationFailed);
    QSignalSpy state(_session, &SarvoControlSession::stateChanged);
    // The tower has 5000 ms to report the release itself. Until then nothing is signalled, and the
    // next millisecond starts the read of the list.
    clock->advance(4999);
    QVERIFY(failed.isEmpty() && state.isEmpty());
    clock->advance(1);
    if (failure.isEmpty()) {
        QVERIFY(waitForState(SarvoControlSession::Spectator));
        QVERIFY(failed.isEmpty());
        return;
    }
    // The answer to the list needs the event loop, so the signal cannot have come during the clock
    // step and is still to be waited for.
    QVERIFY(failed.wait(10000));
    QCOMPARE(failed.first().first().toString(), failure);
    QCOMPARE(_session->errorMessage(), failure);
    // A failed check leaves the state as it is, which is what allows the retry below.
    QCOMPARE(_session->state(), SarvoControlSession::AwaitingReleaseVerification);

    // Asked again, the list is read again after the same wait.
    peer->command({{"do", "route"}, {"method", "GET"}, {"path", "/api/v1/towers/"}, {"status", 200}, {"replace", true},
                   {"body", QJsonObject{{"status", "ok"}, {"data", QJsonArray{towerRecord({})}}}}});
    _session->retryReleaseVerification();
    // The retry starts the full 5000 ms again instead of reading the list at once: 4999 ms change
    // nothing, and one more leads to Spectator, as the list now shows T1 without a pilot.
    clock->advance(4999);
    QCOMPARE(_session->state(), SarvoControlSession::AwaitingReleaseVerification);
    clock->advance(1);
    QVERIFY(waitForState(SarvoControlSession::Spectator));
}

OBK_REGISTER_TEST(SarvoControlSessionTest);
#include "SarvoControlSessionTest.moc"
