/*
 * Runs a SarvoSocketClient through whole sessions with a scripted peer and checks what the client
 * shows in three places: its state and signals, the frames and events the peer reports, and the
 * recorded log lines. A test typically scripts the peer, connects, waits for a network effect in
 * real time, and then moves the manual clock to one millisecond short of a deadline and over it.
 * That order matters: time advanced before the client has armed a timer does not count towards
 * that timer. Log counts stand in for steps that have no signal of their own, such as an attempt
 * to open the connection.
 */
#include "Sarvo/SarvoSocketClient.h"
#include "SarvoPeer.h"
#include "SarvoSessionFixture.h"

#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"
#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QLoggingCategory>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkCookie>
#include <QtNetwork/QNetworkCookieJar>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// The Socket.IO session against the service's stand-in; every wait of the client runs on a
// manual clock, the network on real sockets.
class SarvoSocketClientTest : public QObject, protected SarvoSessionFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sessionStartsAndPings();
    void serverPingsWithinIntervalPlusTimeout();
    void backOffAfterServerGoes();
    void stableSessionStartsTheBackOffAfresh();
    void unansweredApplicationPingReconnects();
    void acknowledgedHardwareCommand();
    void ackRefusedAtOnce_data();
    void ackRefusedAtOnce();
    void subscribedEventsOnly();
    void hostileServer_data();
    void hostileServer();
    void handshakeBounded_data();
    void handshakeBounded();
    void disconnectOnRequest();
    void invalidConfiguration_data();
    void invalidConfiguration();

private:
    bool connectClient() { return connectSocket(); }
    // Used both for absolute counts and for before-and-after differences; a test that expects an
    // absolute 0 or 1 relies on the log starting empty.
    int logCount(const QString &text) const { return log->count(text); }

    // Holds the cookie jar lent to the socket. Made anew in init() and freed in cleanup(), so a
    // cookie does not carry over between tests.
    QNetworkAccessManager *_cookies = nullptr;
};

// The event name the acknowledgement tests send as an accepted one; ackRefusedAtOnce_data() pairs
// it with a name that is refused.
const QString kHwControl = QStringLiteral("towers:hw_control");

// Qt Test calls this before every test function and again for every data row, so rows do not share
// a session.
void SarvoSocketClientTest::init()
{
    QString error;
    QVERIFY2(setUp(&error), qPrintable(error));
    _cookies = new QNetworkAccessManager(this);
    QNetworkCookie session("sid", "c00kie");
    // The root path makes the cookie match the socket's own request path, /socket.io/.
    session.setPath(QStringLiteral("/"));
    // Cookies are matched by host and not by port, so the URL can leave out the port the peer
    // listens on.
    _cookies->cookieJar()->setCookiesFromUrl({session}, QUrl(QStringLiteral("http://127.0.0.1/")));
    socket->setCookieSource(_cookies);
}

// The socket was given a raw pointer to the manager, so the fixture is torn down first and the
// manager freed after it.
void SarvoSocketClientTest::cleanup()
{
    tearDown();
    delete _cookies;
}

void SarvoSocketClientTest::sessionStartsAndPings()
{
    // The spy has to exist before connecting, because the first application ping goes out as soon
    // as the rooms are joined.
    QSignalSpy pinged(socket.get(), &SarvoSocketClient::applicationPingAcknowledged);
    QVERIFY(connectClient());
    const QJsonObject open = peer->waitForEvent(QStringLiteral("ws-open"));
    QCOMPARE(open.value("path").toString(), QStringLiteral("/socket.io/?EIO=4&transport=websocket"));
    QCOMPARE(open.value("headers").toObject().value("cookie").toString(), QStringLiteral("sid=c00kie"));
    // The waits pin the start-up order: namespace connect, organisation room, auth room, first
    // ping. In "420[...]" the 4 is an Engine.IO message, the 2 a Socket.IO event and the 0 the
    // acknowledgement id.
    QCOMPARE(peer->waitForFrame(QString()), QStringLiteral("40"));
    QCOMPARE(peer->waitForFrame(QString()), QStringLiteral(R"(42["join",{"room":"organization_o1"}])"));
    QCOMPARE(peer->waitForFrame(QString()), QStringLiteral(R"(42["join",{"room":"towers:auth"}])"));
    QCOMPARE(peer->waitForFrame(QString()), QStringLiteral(R"(420["ping"])"));
    QTRY_COMPARE_WITH_TIMEOUT(pinged.count(), 1, 10000);

    // One ping per second, with the id rising by one: i = 1 expects 421["ping"] and a total of two
    // answers. The answer must be in before the clock moves on, since a ping that is still waiting
    // makes the client skip the next one.
    for (int i = 1; i <= 3; ++i) {
        clock->advance(999);
        clock->advance(1);
        QCOMPARE(peer->waitForFrame(QString()), QStringLiteral(R"(42%1["ping"])").arg(i));
        QTRY_COMPARE_WITH_TIMEOUT(pinged.count(), i + 1, 10000);
    }
    QCOMPARE(int(socket->state()), int(SarvoSocketClient::Connected));
    // The session cookie went out in the handshake; with debug output on, no line holds it.
    QVERIFY(!log->lines().isEmpty());
    for (const QString &line : log->lines()) {
        QVERIFY2(!line.contains(QStringLiteral("c00kie")), qPrintable(line));
    }
}

// A stock server pings every pingInterval and waits pingTimeout for the pong: the client's
// deadline is the sum, else it drops a healthy session.
// A server pings every pingInterval: a deadline of pingTimeout alone would drop a healthy session
// whose interval is the longer of the two.
void SarvoSocketClientTest::serverPingsWithinIntervalPlusTimeout()
{
    // Sent before connecting, because the peer announces these values in its open packet. They
    // give a deadline of 300 + 200 = 500 ms.
    peer->command({{"do", "session"}, {"open", QJsonObject{{"pingInterval", 300}, {"pingTimeout", 200}}}});
    // Application pings are not what this is about: the stand-in leaves them unanswered
    // and they are skipped while one waits.
    peer->command({{"do", "ack"}, {"event", "ping"}, {"reply", QJsonValue::Null}});
    QVERIFY(connectClient());
    // Ten rounds cover 3000 ms, so the deadline has to be renewed by each ping: one that ran on
    // from the start would expire in the second round, at 600 ms. The total also stays below the
    // 5000 ms after which the unanswered application ping would itself cause a reconnect.
    for (int i = 0; i < 10; ++i) {
        clock->advance(300);
        peer->command({{"do", "ping"}});
        QVERIFY2(!peer->waitForFrame(QStringLiteral("3")).isEmpty(), qPrintable(QString::number(i)));
    }
    QCOMPARE(int(socket->state()), int(SarvoSocketClient::Connected));
    QCOMPARE(peer->events(QStringLiteral("ws-close")).size(), 0);
    QCOMPARE(logCount(QStringLiteral("socket.pingTimeout")), 0);

    // Counted from the last server ping, 499 ms is still in time and 500 ms is not. The log is
    // compared without waiting, so the expiry must run inside advance().
    clock->advance(499);
    QCOMPARE(logCount(QStringLiteral("socket.pingTimeout")), 0);
    clock->advance(1);
    QCOMPARE(logCount(QStringLiteral("socket.pingTimeout")), 1);
    QTRY_COMPARE_WITH_TIMEOUT(socket->state(), SarvoSocketClient::Reconnecting, 10000);
}

void SarvoSocketClientTest::backOffAfterServerGoes()
{
    QVERIFY(connectClient());
    // Unlike a dropped connection, this leaves nothing to accept the next attempt, so the back-off
    // keeps growing.
    peer->kill();
    QTRY_COMPARE_WITH_TIMEOUT(socket->state(), SarvoSocketClient::Reconnecting, 10000);

    // The delay doubles from 250 ms and stays at 4000 ms; the repeated last value checks the cap.
    for (const int delay : {250, 500, 1000, 2000, 4000, 4000}) {
        // The closing quote is part of the search text, so only an operation named exactly
        // socket.open counts, not a longer name that begins the same way.
        const int opens = logCount(QStringLiteral("socket.open\""));
        const int scheduled = logCount(QStringLiteral("socket.reconnectScheduled"));
        clock->advance(delay - 1);
        QCOMPARE(logCount(QStringLiteral("socket.open\"")), opens);
        clock->advance(1);
        QCOMPARE(logCount(QStringLiteral("socket.open\"")), opens + 1);
        // The refused connection schedules the next attempt.
        QTRY_COMPARE_WITH_TIMEOUT(logCount(QStringLiteral("socket.reconnectScheduled")), scheduled + 1, 10000);
        QCOMPARE(int(socket->state()), int(SarvoSocketClient::Reconnecting));
    }
}

void SarvoSocketClientTest::stableSessionStartsTheBackOffAfresh()
{
    QSignalSpy pinged(socket.get(), &SarvoSocketClient::applicationPingAcknowledged);
    QVERIFY(connectClient());
    // Opens after a drop, `delay` ms later.
    const auto reopensAfter = [this](int delay) {
        peer->command({{"do", "drop"}});
        QTRY_COMPARE_WITH_TIMEOUT(socket->state(), SarvoSocketClient::Reconnecting, 10000);
        const int opens = logCount(QStringLiteral("socket.open\""));
        clock->advance(delay - 1);
        QCOMPARE(logCount(QStringLiteral("socket.open\"")), opens);
        clock->advance(1);
        QCOMPARE(logCount(QStringLiteral("socket.open\"")), opens + 1);
        QTRY_COMPARE_WITH_TIMEOUT(socket->state(), SarvoSocketClient::Connected, 10000);
    };
    reopensAfter(250);
    // Being connected again is not enough to reset the delay: the second drop, right after the
    // first recovery, already waits twice as long.
    reopensAfter(500);
    // Ready for 10 s, pings answered: the next drop waits the shortest delay again.
    for (int second = 0; second < 10; ++second) {
        const qsizetype answered = pinged.count();
        clock->advance(1000);
        QTRY_VERIFY_WITH_TIMEOUT(pinged.count() > answered, 10000);
    }
    reopensAfter(250);
}

void SarvoSocketClientTest::unansweredApplicationPingReconnects()
{
    QSignalSpy failed(socket.get(), &SarvoSocketClient::acknowledgementFailed);
    // Must come before connecting, since the ping to be left unanswered is the one sent at session
    // start.
    peer->command({{"do", "ack"}, {"event", "ping"}, {"reply", QJsonValue::Null}});
    QVERIFY(connectClient());
    // The limit for an application ping is 5000 ms from sending; the clock has not moved since the
    // connection was made.
    clock->advance(4999);
    QCOMPARE(logCount(QStringLiteral("socket.internalAckTimeout")), 0);
    clock->advance(1);
    QCOMPARE(logCount(QStringLiteral("socket.internalAckTimeout")), 1);
    // A transport failure: the socket goes and comes back, and no caller hears of the ping.
    QTRY_COMPARE_WITH_TIMEOUT(socket->state(), SarvoSocketClient::Reconnecting, 10000);
    QCOMPARE(failed.count(), 0);
}

void SarvoSocketClientTest::acknowledgedHardwareCommand()
{
    QSignalSpy received(socket.get(), &SarvoSocketClient::acknowledgementReceived);
    QSignalSpy failed(socket.get(), &SarvoSocketClient::acknowledgementFailed);
    QVERIFY(connectClient());
    const QJsonObject payload{{"tower_id", "T1"}, {"cmd", "init_radio"}};
    // The returned id is the one in the frame and in the signals, so the checks below build on it
    // and not on a fixed number.
    const qint64 id = socket->emitWithAck(kHwControl, payload, 5000);
    QVERIFY(received.wait(10000));
    QCOMPARE(received.first().at(0).toLongLong(), id);
    QCOMPARE(received.first().at(1).toString(), kHwControl);
    QCOMPARE(received.first().at(2).toJsonValue(), QJsonValue(QJsonArray{QJsonObject{{"status", "ok"}}}));
    // The stand-in reports the frame it took on its own channel, which can come after its answer.
    QTRY_VERIFY_WITH_TIMEOUT(peer->frames().contains(QStringLiteral(R"(42%1["towers:hw_control",{"cmd":"init_radio","tower_id":"T1"}])").arg(id)),
                             10000);

    // Unanswered: fails on its own time-out, once.
    peer->command({{"do", "ack"}, {"event", kHwControl}, {"reply", QJsonValue::Null}});
    const qint64 unanswered = socket->emitWithAck(kHwControl, payload, 3000);
    // Seeing the frame at the peer first proves that the command was sent, so the failure that
    // follows comes from the missing answer.
    QVERIFY(!peer->waitForFrame(QStringLiteral("42%1[").arg(unanswered)).isEmpty());
    clock->advance(2999);
    QCOMPARE(failed.count(), 0);
    clock->advance(1);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().at(0).toLongLong(), unanswered);
    QCOMPARE(failed.first().at(2).value<SarvoSocketClient::AckError>(), SarvoSocketClient::Timeout);

    // Pending when the connection drops: failed as lost; its later time-out does nothing.
    const qint64 lost = socket->emitWithAck(kHwControl, payload, 3000);
    // The drop may only come once the command is out; otherwise the test would not show a pending
    // acknowledgement being lost.
    QVERIFY(!peer->waitForFrame(QStringLiteral("42%1[").arg(lost)).isEmpty());
    peer->command({{"do", "drop"}});
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 2, 10000);
    QCOMPARE(failed.last().at(0).toLongLong(), lost);
    QCOMPARE(failed.last().at(2).value<SarvoSocketClient::AckError>(), SarvoSocketClient::ConnectionLost);
    QCOMPARE(failed.last().at(3).toString(), QStringLiteral("Socket connection was lost"));
    // Reaches the moment the lost command would have timed out. The count stays at 2, as an
    // acknowledgement is settled only once.
    clock->advance(3000);
    QCOMPARE(failed.count(), 2);
}

// Each row breaks a single condition and keeps the other two valid, so the expected error can have
// only one cause.
void SarvoSocketClientTest::ackRefusedAtOnce_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<bool>("reconnecting");
    QTest::addColumn<int>("error");

    QTest::newRow("reconnecting") << kHwControl << 3000 << true << int(SarvoSocketClient::NotConnected);
    QTest::newRow("other event") << QStringLiteral("towers:controls_updated") << 3000 << false << int(SarvoSocketClient::InvalidEvent);
    QTest::newRow("no time-out") << kHwControl << 0 << false << int(SarvoSocketClient::InvalidTimeout);
}

// Refusals reach the caller before the call returns, under the id it returns; ids still advance.
void SarvoSocketClientTest::ackRefusedAtOnce()
{
    QFETCH(QString, event);
    QFETCH(int, timeoutMs);
    QFETCH(bool, reconnecting);
    QFETCH(int, error);

    QVERIFY(connectClient());
    if (reconnecting) {
        peer->command({{"do", "drop"}});
        QTRY_COMPARE_WITH_TIMEOUT(socket->state(), SarvoSocketClient::Reconnecting, 10000);
    }
    // Created after the drop, so that only failures from the calls below are counted.
    QSignalSpy failed(socket.get(), &SarvoSocketClient::acknowledgementFailed);
    const qint64 first = socket->emitWithAck(event, QJsonObject{}, timeoutMs);
    // Compared without waiting: the signal has to be emitted inside emitWithAck().
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().at(0).toLongLong(), first);
    QCOMPARE(int(failed.first().at(2).value<SarvoSocketClient::AckError>()), error);
    QCOMPARE(socket->emitWithAck(event, QJsonObject{}, timeoutMs), first + 1);
}

void SarvoSocketClientTest::subscribedEventsOnly()
{
    QSignalSpy events(socket.get(), &SarvoSocketClient::eventReceived);
    // Subscribing works before there is a connection; an empty event name is refused.
    QVERIFY(socket->subscribe(QStringLiteral("towers:updated")));
    QVERIFY(!socket->subscribe(QString()));
    QVERIFY(connectClient());
    peer->emitEvent(QStringLiteral("towers:other"), {1});
    peer->emitEvent(QStringLiteral("towers:updated"), {QJsonObject{{"id", "T1"}}, 2});
    // Sent in order on one connection: the first was dropped by the time the second arrives.
    QTRY_COMPARE_WITH_TIMEOUT(events.count(), 1, 10000);
    QCOMPARE(events.first().at(0).toString(), QStringLiteral("towers:updated"));
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    QCOMPARE(events.first().at(1).toJsonArray(), (QJsonArray{QJsonObject{{"id", "T1"}}, 2}));
}

void SarvoSocketClientTest::hostileServer_data()
{
    QTest::addColumn<QJsonObject>("command");
    QTest::addColumn<int>("errorType");
    QTest::addColumn<QString>("message");

    QTest::newRow("binary frame") << QJsonObject{{"do", "sendBinary"}, {"hex", "3432"}} << int(SarvoSocketClient::ProtocolError)
                                  << "Binary websocket frames are unsupported";
    // The frame has 8 characters before the filler and 2 after it: 8 + 995 + 2 = 1005, just over
    // the limit of 1000 set in hostileServer().
    QTest::newRow("over maxPayload") << QJsonObject{{"do", "send"}, {"text", QStringLiteral("42[\"x\",\"%1\"]").arg(QString(995, 'a'))}}
                                     << int(SarvoSocketClient::ProtocolError) << "Engine.IO packet exceeds maxPayload";
    // Well formed, but the session is already open by then, so a further open packet is a protocol
    // error.
    QTest::newRow("second open") << QJsonObject{{"do", "send"}, {"text", R"(0{"sid":"x","pingInterval":1,"pingTimeout":1,"maxPayload":1})"}}
                                 << int(SarvoSocketClient::ProtocolError) << "Invalid Engine.IO open packet";
    QTest::newRow("second connect") << QJsonObject{{"do", "send"}, {"text", "40"}} << int(SarvoSocketClient::ProtocolError)
                                    << "Unexpected Socket.IO namespace connect";
    QTest::newRow("garbage") << QJsonObject{{"do", "send"}, {"text", "42[\"x\",{"}} << int(SarvoSocketClient::ProtocolError) << "";
    // A refusal by the server in proper form: it has its own error type, and the text shown is the
    // message field of the packet.
    QTest::newRow("connect error") << QJsonObject{{"do", "send"}, {"text", R"(44{"message":"Not authorised"})"}}
                                   << int(SarvoSocketClient::ConnectError) << "Not authorised";
}

// A misbehaving server ends the session for good: no reconnect until asked again.
void SarvoSocketClientTest::hostileServer()
{
    QFETCH(QJsonObject, command);
    QFETCH(int, errorType);
    QFETCH(QString, message);

    peer->command({{"do", "session"}, {"open", QJsonObject{{"maxPayload", 1000}}}});
    QVERIFY(connectClient());
    peer->command(command);
    QTRY_COMPARE_WITH_TIMEOUT(socket->state(), SarvoSocketClient::Error, 10000);
    QCOMPARE(int(socket->errorType()), errorType);
    // Rows that give no text are checked by error type alone.
    if (!message.isEmpty()) {
        QCOMPARE(socket->errorMessage(), message);
    }
    QVERIFY(!peer->waitForEvent(QStringLiteral("ws-close")).isEmpty());
    // Far beyond the longest back-off delay of 4000 ms, so a pending retry would have shown
    // itself.
    clock->advance(60000);
    QCOMPARE(logCount(QStringLiteral("socket.reconnectScheduled")), 0);
    QCOMPARE(int(socket->state()), int(SarvoSocketClient::Error));

    // Starts after the failure, so the single change counted is the error being cleared by the new
    // connection.
    QSignalSpy errors(socket.get(), &SarvoSocketClient::errorChanged);
    QVERIFY(connectClient());
    QCOMPARE(int(socket->errorType()), int(SarvoSocketClient::None));
    QCOMPARE(errors.count(), 1);
}

// The two rows stall at different stages, before the open packet and before the namespace
// confirmation; the same limit covers both.
void SarvoSocketClientTest::handshakeBounded_data()
{
    QTest::addColumn<QJsonObject>("session");

    QTest::newRow("no open packet") << QJsonObject{{"do", "session"}, {"open", false}};
    QTest::newRow("namespace never confirmed") << QJsonObject{{"do", "session"}, {"confirm", false}};
}

// A server that accepts the WebSocket and then says nothing is given 10 s, then left.
void SarvoSocketClientTest::handshakeBounded()
{
    QFETCH(QJsonObject, session);

    peer->command(session);
    // Called directly because the session never gets as far as Connected here.
    socket->connectToServer();
    QVERIFY(!peer->waitForEvent(QStringLiteral("ws-open")).isEmpty());
    // The peer can report the connection before the client has noticed it, so the client's own log
    // line is awaited before the clock moves.
    QTRY_COMPARE_WITH_TIMEOUT(logCount(QStringLiteral("socket.transportConnected")), 1, 10000);
    clock->advance(9999);
    QCOMPARE(int(socket->state()), int(SarvoSocketClient::Connecting));
    clock->advance(1);
    QVERIFY(!peer->waitForEvent(QStringLiteral("ws-close")).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(socket->state(), SarvoSocketClient::Reconnecting, 10000);
    // The first back-off delay: giving up on a handshake is treated like a lost connection and not
    // as a final error.
    clock->advance(250);
    QVERIFY(!peer->waitForEvent(QStringLiteral("ws-open")).isEmpty());
}

void SarvoSocketClientTest::disconnectOnRequest()
{
    QVERIFY(connectClient());
    socket->disconnectFromServer();
    // 1000 is the WebSocket code for a normal closure.
    QCOMPARE(peer->waitForEvent(QStringLiteral("ws-closing")).value("code").toInt(), 1000);
    QTRY_COMPARE_WITH_TIMEOUT(socket->state(), SarvoSocketClient::Disconnected, 10000);
    // Matches a run of neighbouring JSON fields, so a change to their names, order or values
    // breaks this check.
    QVERIFY(log->contains(QStringLiteral(R"("operation":"socket.closed","reconnectCount":0,"status":1000,"streamId":"","success":true)")));
    // A close on request must not schedule a retry, so the peer still knows of only one connection
    // after a minute.
    clock->advance(60000);
    QCOMPARE(peer->events(QStringLiteral("ws-open")).size(), 1);
}

void SarvoSocketClientTest::invalidConfiguration_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("organization");

    QTest::newRow("http") << QUrl(QStringLiteral("http://127.0.0.1:1/socket.io/")) << "o1";
    QTest::newRow("no organisation") << QUrl(QStringLiteral("ws://127.0.0.1:1/socket.io/")) << "";
    // Differs from the row above in host and organisation: the id is valid here, so the refusal is
    // due to unencrypted ws to a host that is not the loopback.
    QTest::newRow("plain ws elsewhere") << QUrl(QStringLiteral("ws://192.0.2.1/socket.io/")) << "o1";
}

void SarvoSocketClientTest::invalidConfiguration()
{
    QFETCH(QUrl, url);
    QFETCH(QString, organization);

    // Built without the fixture's clock, peer or cookies: the configuration is rejected inside
    // connectToServer(), so the state can be read straight after the call.
    SarvoSocketClient client(url, organization);
    client.connectToServer();
    QCOMPARE(client.state(), SarvoSocketClient::Error);
    QCOMPARE(client.errorType(), SarvoSocketClient::InvalidConfiguration);
    QCOMPARE(client.errorMessage(), QStringLiteral("Invalid websocket URL or organization id"));
}

// The class with Q_OBJECT is defined in a .cc file, so its moc output has to be included below,
// after the full definition.
OBK_REGISTER_TEST(SarvoSocketClientTest);
#include "SarvoSocketClientTest.moc"
