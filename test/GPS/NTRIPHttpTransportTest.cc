/*
 * Drives NTRIPHttpTransport over loopback sockets and checks its request, its verdict on replies,
 * the cutting of the stream into RTCM frames, its timeout and its certificate pins. A network test
 * starts a scripted peer whose JSON config fixes the reply, points a transport at the peer's port
 * and attaches signal spies before start(). From there commands steer the peer, its events show
 * what reached it, and the spies show what the transport reported. The NMEA and settings checks
 * are plain table tests with no connection. Pins outlive a single transport, so the pinning test
 * clears them first.
 */
#include "RTCMTestFrames.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/ScriptedVehicle.h"

#include "GPS/NTRIP/NTRIPCertificatePins.h"
#include "GPS/NTRIP/NTRIPHttpTransport.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"

#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace RTCMTestFrames;
using NTRIPErrors::NTRIPError;

// The transport against a scripted caster (test/peers/ntrip-caster.js) on a real socket.
class NTRIPHttpTransportTest : public QObject
{
    Q_OBJECT

private slots:
    void requestAndIcyStream();
    void replies_data();
    void replies();
    void silentCasterTimesOut();
    void withoutMountpointEverythingIsRtcm();
    void nmeaNormalised_data();
    void nmeaNormalised();
    void validation_data();
    void validation();
    void selfSignedCertificatePinned();

private:
    // A caster on `config`; null when it did not start.
    std::unique_ptr<ScriptedVehicle> caster(const QJsonObject &config);
    NTRIPTransportConfig configFor(quint16 port) const;
    bool makeCertificate(const QString &name, QString *cert, QString *key);

    // Holds the generated certificates and keys. The directory goes with the test object, so the
    // paths stay valid for the whole run.
    QTemporaryDir _dir;
};

// The caller owns the peer, and destroying it ends the caster. A failed start leaves its reason in
// the log as a warning, so a test has to check the pointer before it asks for port().
std::unique_ptr<ScriptedVehicle> NTRIPHttpTransportTest::caster(const QJsonObject &config)
{
    auto peer = std::make_unique<ScriptedVehicle>();
    peer->setScript(QStringLiteral("ntrip-caster.js"));
    QString error;
    if (!peer->start(config, &error)) {
        qWarning() << error;
        return nullptr;
    }
    return peer;
}

// Fills in the fields needed for a request with credentials and leaves the others at their
// defaults; a test changes its own copy, for example clearing the mountpoint or turning TLS on.
// The row for an unknown mountpoint expects the name MP from here in its error text.
NTRIPTransportConfig NTRIPHttpTransportTest::configFor(quint16 port) const
{
    NTRIPTransportConfig config;
    config.host = QStringLiteral("127.0.0.1");
    config.port = port;
    config.username = QStringLiteral("user");
    config.password = QStringLiteral("pass");
    config.mountpoint = QStringLiteral("MP");
    return config;
}

void NTRIPHttpTransportTest::requestAndIcyStream()
{
    const QByteArray a = frame(1005, 19);
    const QByteArray b = frame(1077, 300);
    const QByteArray c = frame(1087, 40);
    // The frames follow the ICY line directly, with no blank line between, so the transport has to
    // take the end of that one line as the start of the data. They travel as hex because JSON
    // cannot carry raw bytes.
    auto peer = caster({{"reply", "ICY 200 OK\r\n"}, {"thenHex", QString::fromLatin1((a + b + c).toHex())}});
    QVERIFY(peer);

    NTRIPTransportConfig config = configFor(peer->port());
    // Entries that are not usable message numbers (x and -3) and the blank before 1077 must not
    // spoil the list: 1005 and 1077 still pass and 1087 is held back.
    config.whitelist = QStringLiteral("1005, 1077,x,-3");
    NTRIPHttpTransport transport(config);
    QSignalSpy order(&transport, &NTRIPTransport::plaintextCredentialsWarning);
    // One list fed by both signals records their order relative to each other, which two separate
    // spies would not show.
    QStringList events;
    (void) connect(&transport, &NTRIPTransport::plaintextCredentialsWarning, this, [&] { events << "warning"; });
    (void) connect(&transport, &NTRIPTransport::connected, this, [&] { events << "connected"; });
    QSignalSpy frames(&transport, &NTRIPTransport::RTCMDataUpdate);
    transport.start();

    const QJsonObject request = peer->waitForEvent(QStringLiteral("request"));
    // Comparing the whole array also pins the order of the header lines and rules out extra ones.
    // The last line carries the Base64 form of user:pass from configFor().
    QCOMPARE(request.value("lines").toArray(),
             QJsonArray({"GET /MP HTTP/1.1", "Host: 127.0.0.1", "Ntrip-Version: Ntrip/2.0", "User-Agent: NTRIP Orbisk/1.0",
                         "Authorization: Basic dXNlcjpwYXNz"}));
    QTRY_COMPARE_WITH_TIMEOUT(frames.count(), 2, 10000);
    QCOMPARE(events, (QStringList{"warning", "connected"}));
    // Argument 0 of the signal is the complete frame as it was sent, argument 1 its message
    // number.
    QCOMPARE(frames.at(0).at(0).toByteArray(), a);
    QCOMPARE(frames.at(0).at(1).toInt(), 1005);
    QCOMPARE(frames.at(1).at(1).toInt(), 1077);

    // The filter changes in the middle of the stream.
    transport.setWhitelist({});
    // These are the same bytes the filter held back before. Arriving now as the third frame, they
    // show that an empty list lets any message number through and that the change needs no
    // reconnect.
    peer->command({{"do", "send"}, {"hex", QString::fromLatin1(c.toHex())}});
    QTRY_COMPARE_WITH_TIMEOUT(frames.count(), 3, 10000);
    QCOMPARE(frames.at(2).at(1).toInt(), 1087);

    // Nothing after stop, and finished() once.
    QSignalSpy errors(&transport, &NTRIPTransport::error);
    QSignalSpy finished(&transport, &NTRIPTransport::finished);
    transport.stop();
    // Read without running the event loop, so finished() has to be emitted inside stop() itself.
    QCOMPARE(finished.count(), 1);
    peer->command({{"do", "close"}});
    // Waiting for the caster to see the close, then running the event loop a little longer, gives
    // late socket signals time to arrive before the error count is read.
    QVERIFY(!peer->waitForEvent(QStringLiteral("closed")).isEmpty());
    QTest::qWait(50);
    QCOMPARE(errors.count(), 0);
}

// A row gives the bytes the caster sends, whether it then hangs up, the expected error and the end
// of the error text. An error of -1 marks a reply that must be accepted, and replies() branches on
// that sign.
void NTRIPHttpTransportTest::replies_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("close");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("detail");

    const QString frameHex = QString::fromLatin1(frame(1005, 19).toHex());
    // The header never gets its closing blank line, so the verdict has to be reached from the
    // status line once the peer has closed.
    QTest::newRow("401 then close, no blank line")
        << "HTTP/1.0 401 Unauthorized\r\n" << true << int(NTRIPError::AuthFailed)
        << "Authentication failed (401): check username and password";
    QTest::newRow("401 with body") << "HTTP/1.1 401 Unauthorized\r\n\r\nGo away" << false << int(NTRIPError::AuthFailed)
                                   << "Authentication failed (401): check username and password";
    // The status is 200, yet this is a failure: a caster answers with its source table when it
    // does not have the requested stream.
    QTest::newRow("source table: unknown mountpoint")
        << "SOURCETABLE 200 OK\r\nContent-Type: text/plain\r\n\r\nSTR;TEST;\r\nENDSOURCETABLE\r\n" << true
        << int(NTRIPError::InvalidMountpoint) << "Mountpoint \"MP\" not found on the caster";
    // The body is reduced to readable text: the tags go, and the line break with the blank after
    // it becomes one space, which gives "No such mount".
    QTest::newRow("404 with html") << "HTTP/1.1 404 Not Found\r\n\r\n<html><b>No such</b>\n mount</html>" << false
                                   << int(NTRIPError::HttpError) << "HTTP 404: Not Found — No such mount";
    QTest::newRow("503 without reason") << "HTTP/1.1 503\r\n\r\n" << false << int(NTRIPError::HttpError) << "HTTP 503";
    QTest::newRow("no status line") << "hello\r\nthere\r\n\r\n" << false << int(NTRIPError::InvalidHttpResponse)
                                    << "Invalid HTTP response from caster";
    QTest::newRow("ICY 200 lower case") << "icy 200 ok\r\n" << false << -1 << QString();
    QTest::newRow("HTTP 200 with headers") << "HTTP/1.1 200 OK\r\nContent-Type: gnss/data\r\n\r\n" << false << -1
                                           << QString();
    // The header is left unfinished and the connection open, so the size has to trigger the error:
    // 40000 padding characters are more than the 32768 bytes of 32 KiB.
    QTest::newRow("header over 32 KiB") << "HTTP/1.1 200 OK\r\nX-Padding: " + QString(40000, QLatin1Char('a')) << false
                                        << int(NTRIPError::HeaderTooLarge) << "HTTP response header too large";
    QTest::newRow("closed before any reply") << "" << true << int(NTRIPError::SocketError)
                                             << "(peer closed before HTTP response; check mountpoint and credentials)";
}

void NTRIPHttpTransportTest::replies()
{
    QFETCH(QString, reply);
    QFETCH(bool, close);
    QFETCH(int, error);
    QFETCH(QString, detail);

    auto peer = caster({{"reply", reply}, {"close", close}});
    QVERIFY(peer);
    NTRIPHttpTransport transport(configFor(peer->port()));
    QSignalSpy connected(&transport, &NTRIPTransport::connected);
    QSignalSpy errors(&transport, &NTRIPTransport::error);
    QSignalSpy frames(&transport, &NTRIPTransport::RTCMDataUpdate);
    transport.start();
    if (error < 0) {
        QVERIFY(connected.wait(10000));
        // Half a frame, then the rest: the parser carries it over.
        const QByteArray f = frame(1077, 100);
        // Bytes 0 to 39 go first and the rest from byte 40 on. The first signal must carry the
        // joined frame, so a parser that dropped the incomplete part would fail here.
        peer->command({{"do", "send"}, {"hex", QString::fromLatin1(f.left(40).toHex())}});
        peer->command({{"do", "send"}, {"hex", QString::fromLatin1(f.mid(40).toHex())}});
        QVERIFY(frames.wait(10000));
        QCOMPARE(frames.first().at(0).toByteArray(), f);
        QCOMPARE(errors.count(), 0);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 10000);
    QCOMPARE(errors.first().at(0).value<NTRIPError>(), NTRIPError(error));
    // Just the end of the text is compared, since words may stand before the part a row describes.
    // On a mismatch the full text is printed.
    QVERIFY2(errors.first().at(1).toString().endsWith(detail), qPrintable(errors.first().at(1).toString()));
    QCOMPARE(connected.count(), 0);
}

void NTRIPHttpTransportTest::withoutMountpointEverythingIsRtcm()
{
    auto peer = caster({{"reply", "ICY 200 OK\r\n"}});
    QVERIFY(peer);
    NTRIPTransportConfig config = configFor(peer->port());
    config.mountpoint.clear();
    NTRIPHttpTransport transport(config);
    QSignalSpy connected(&transport, &NTRIPTransport::connected);
    QSignalSpy warning(&transport, &NTRIPTransport::plaintextCredentialsWarning);
    QSignalSpy frames(&transport, &NTRIPTransport::RTCMDataUpdate);
    // Must be registered before start(), which logs the warning. Qt Test also fails the test if
    // the message does not appear.
    QTest::ignoreMessage(QtWarningMsg, "No mountpoint configured, connecting without RTCM stream request");
    transport.start();
    QVERIFY(connected.wait(10000));
    // Sent again until it arrives: the caster may take the connection after the client saw it made.
    const QByteArray f = frame(1005, 19);
    // Up to 20 sends with a wait of at most one second after each. Several copies may get through,
    // so the check below looks at the first frame and not at the count.
    for (int i = 0; i < 20 && frames.isEmpty(); ++i) {
        peer->command({{"do", "send"}, {"hex", QString::fromLatin1(f.toHex())}});
        (void) frames.wait(1000);
    }
    QVERIFY(!frames.isEmpty());
    QCOMPARE(frames.first().at(0).toByteArray(), f);
    // No request and so no credentials went out: the caster saw no header.
    QVERIFY(peer->events(QStringLiteral("request")).isEmpty());
    QCOMPARE(warning.count(), 0);
}

void NTRIPHttpTransportTest::silentCasterTimesOut()
{
    auto peer = caster({{"silent", true}});
    QVERIFY(peer);
    OBKManualClock clock;
    // The manual clock has to be in place before the transport is built and started, so that the
    // timeout runs on it. Destruction goes in reverse order: the transport goes first, then the
    // scope, then the clock.
    OBKClockScope scope(&clock);
    NTRIPHttpTransport transport(configFor(peer->port()));
    QSignalSpy errors(&transport, &NTRIPTransport::error);
    transport.start();
    // Connected and asked, but no answer: the connection timer still runs.
    QVERIFY(!peer->waitForEvent(QStringLiteral("request")).isEmpty());
    // Tests the exact limit: nothing one millisecond before it, one error on it. The counts are
    // read straight after advance(), so the timer has to fire inside that call.
    clock.advance(NTRIPHttpTransport::kConnectTimeoutMsecs - 1);
    QCOMPARE(errors.count(), 0);
    clock.advance(1);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().at(0).value<NTRIPError>(), NTRIPError::ConnectionTimeout);
    QCOMPARE(errors.first().at(1).toString(), QStringLiteral("Connection timeout"));
}

void NTRIPHttpTransportTest::nmeaNormalised_data()
{
    QTest::addColumn<QByteArray>("sentence");
    QTest::addColumn<QByteArray>("sent");

    QTest::newRow("wrong digits put right")
        << QByteArray("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*00")
        << QByteArray("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n");
    // The checksum is the XOR of the characters between $ and *. For GPGGA,1 that is 0x4B, so 4b
    // is already right and its spelling stays as it came.
    QTest::newRow("right digits, lower case kept")
        << QByteArray("$GPGGA,1*4b") << QByteArray("$GPGGA,1*4b\r\n");
    QTest::newRow("no checksum") << QByteArray("$GPGGA,1") << QByteArray("$GPGGA,1*4B\r\n");
    // Too short to be given a checksum: it gets the line end and nothing else.
    QTest::newRow("short") << QByteArray("$GP") << QByteArray("$GP\r\n");
    QTest::newRow("line end kept") << QByteArray("$GPGGA,1*4B\r\n") << QByteArray("$GPGGA,1*4B\r\n");
}

void NTRIPHttpTransportTest::nmeaNormalised()
{
    QFETCH(QByteArray, sentence);
    QFETCH(QByteArray, sent);
    QCOMPARE(NTRIPHttpTransport::normalizeNmea(sentence), sent);
}

void NTRIPHttpTransportTest::validation_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("mountpoint");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("result");

    QTest::newRow("valid") << "caster.example" << 2101 << "MP" << "user" << "";
    QTest::newRow("no host") << "" << 2101 << "MP" << "user" << "No host address";
    QTest::newRow("port 0") << "h" << 0 << "MP" << "user" << "Invalid port";
    // Host and mountpoint are written into the lines of the request, where a line break would
    // start a header line of its own.
    QTest::newRow("host with CR LF") << "h\r\nX: y" << 2101 << "MP" << "user" << "Invalid host (contains control characters)";
    QTest::newRow("mountpoint with LF") << "h" << 2101 << "MP\nX" << "user"
                                        << "Invalid mountpoint name (contains control characters)";
    // Basic authentication joins name and password with a colon, and the first colon ends the
    // name. With us:er the caster would read the name us.
    QTest::newRow("colon in user") << "h" << 2101 << "MP" << "us:er" << "Invalid username (must not contain ':')";
}

void NTRIPHttpTransportTest::validation()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, mountpoint);
    QFETCH(QString, username);
    QFETCH(QString, result);
    NTRIPTransportConfig config;
    config.host = host;
    config.port = port;
    config.mountpoint = mountpoint;
    config.username = username;
    QCOMPARE(config.validate(), result);
}

// Both paths are set before the files are made, so they are filled in even when the result is
// false. The pointers must not be null.
bool NTRIPHttpTransportTest::makeCertificate(const QString &name, QString *cert, QString *key)
{
    *cert = _dir.filePath(name + QStringLiteral(".crt"));
    *key = _dir.filePath(name + QStringLiteral(".key"));
    return OBKTest::makeLocalCertificate(*cert, *key);
}

void NTRIPHttpTransportTest::selfSignedCertificatePinned()
{
    QString certA, keyA, certB, keyB;
    QVERIFY(makeCertificate(QStringLiteral("a"), &certA, &keyA));
    QVERIFY(makeCertificate(QStringLiteral("b"), &certB, &keyB));
    // A pin left for the same host and port would decide the outcome in place of the settings
    // under test.
    NTRIPCertificatePins::forgetAll();

    auto first = caster({{"reply", "ICY 200 OK\r\n"}, {"tls", QJsonObject{{"cert", certA}, {"key", keyA}}}});
    QVERIFY(first);
    // Kept in a variable because the second caster has to reuse the port after the first is gone:
    // pins are looked up by host and port.
    const quint16 port = first->port();
    NTRIPTransportConfig config = configFor(port);
    config.useTls = true;

    // Not opted in: refused.
    {
        NTRIPHttpTransport transport(config);
        QSignalSpy errors(&transport, &NTRIPTransport::error);
        transport.start();
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 10000);
        QCOMPARE(errors.first().at(0).value<NTRIPError>(), NTRIPError::SslError);
        QVERIFY(errors.first().at(1).toString().startsWith(QStringLiteral("Self-signed certificate rejected.")));
        // The aborted socket stays until stop(): a second start only warns.
        QTest::ignoreMessage(QtWarningMsg, "Socket already exists, aborting connect");
        transport.start();
        QCOMPARE(errors.count(), 1);
    }
    config.allowSelfSignedCerts = true;
    {
        NTRIPHttpTransport transport(config);
        QSignalSpy warning(&transport, &NTRIPTransport::plaintextCredentialsWarning);
        QSignalSpy connected(&transport, &NTRIPTransport::connected);
        transport.start();
        QVERIFY(connected.wait(10000));
        // The credentials travel inside TLS, so the plaintext warning must stay away.
        QCOMPARE(warning.count(), 0);
        // The first accepted connection stored a pin. It stays after this transport is destroyed,
        // and the next block depends on that.
        QVERIFY(!NTRIPCertificatePins::pin(QStringLiteral("127.0.0.1"), port).isEmpty());
    }
    // Frees the port; the second caster could not listen on it while the first is still running.
    first.reset();

    // Another certificate on the same host and port: refused although self-signed is allowed.
    auto second = caster({{"port", port}, {"reply", "ICY 200 OK\r\n"}, {"tls", QJsonObject{{"cert", certB}, {"key", keyB}}}});
    QVERIFY(second);
    {
        NTRIPHttpTransport transport(config);
        QSignalSpy errors(&transport, &NTRIPTransport::error);
        QSignalSpy connected(&transport, &NTRIPTransport::connected);
        transport.start();
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 10000);
        QCOMPARE(errors.first().at(0).value<NTRIPError>(), NTRIPError::SslError);
        QCOMPARE(connected.count(), 0);
    }
    // Forgetting the pins lets the new one in.
    NTRIPCertificatePins::forgetAll();
    {
        NTRIPHttpTransport transport(config);
        QSignalSpy connected(&transport, &NTRIPTransport::connected);
        transport.start();
        QVERIFY(connected.wait(10000));
    }
}

OBK_REGISTER_TEST(NTRIPHttpTransportTest);
#include "NTRIPHttpTransportTest.moc"
