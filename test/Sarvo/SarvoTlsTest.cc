/*
 * Runs sign-in and the socket against a TLS peer whose self-signed certificate is made with the
 * openssl program when the class starts. Trust is switched through the process-wide default SSL
 * configuration: the first test leaves it alone and expects refusal, the second adds the
 * certificate to it before making its clients. cleanup() puts the saved default back after each
 * test, so neither depends on running first.
 */
#include "Sarvo/SarvoAuthClient.h"
#include "Sarvo/SarvoCredentialStore.h"
#include "Sarvo/SarvoSocketClient.h"
#include "SarvoPeer.h"

#include "common/OBKTestMain.h"

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QSslCertificate>
#include <QtNetwork/QSslConfiguration>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// https and wss against a stand-in with a certificate of its own: refused until the test trusts
// that certificate; nothing in the clients lets a certificate error pass.
class SarvoTlsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void untrustedRefused();
    void trustedAccepted();

private:
    QTemporaryDir _dir;
    SarvoPeer *_peer = nullptr;
    QSslConfiguration _defaults;
};

void SarvoTlsTest::initTestCase()
{
    _defaults = QSslConfiguration::defaultConfiguration();
    QVERIFY(_dir.isValid());
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                   "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", _dir.filePath("key.pem"), "-out",
                   _dir.filePath("cert.pem")});
    QVERIFY(openssl.waitForFinished(60000));
    QCOMPARE(openssl.exitCode(), 0);
    _peer = new SarvoPeer(this);
    QString error;
    QVERIFY2(_peer->start(&error, _dir.filePath("cert.pem"), _dir.filePath("key.pem")), qPrintable(error));
    // The body has a user but no token, which leaves the cookie as the only thing the session can
    // rest on.
    _peer->route(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/signin"), 200,
                 QJsonObject{{"status", "ok"}, {"user", QJsonObject{{"_id", "u1"}}}},
                 QJsonObject{{"Set-Cookie", "sid=c00kie; Path=/"}});
}

void SarvoTlsTest::cleanup()
{
    QSslConfiguration::setDefaultConfiguration(_defaults);
}

void SarvoTlsTest::untrustedRefused()
{
    SarvoCredentialStore store;
    SarvoAuthClient auth(_peer->apiUrl(), &store);
    auth.signIn(QStringLiteral("u"), QStringLiteral("pw"));
    QTRY_COMPARE_WITH_TIMEOUT(auth.state(), SarvoAuthClient::Error, 10000);
    QCOMPARE(auth.errorType(), QStringLiteral("network_error"));

    SarvoSocketClient socket(_peer->socketUrl(), QStringLiteral("o1"));
    socket.connectToServer();
    QTRY_COMPARE_WITH_TIMEOUT(socket.state(), SarvoSocketClient::Reconnecting, 10000);
    // The refusal comes during the TLS handshake, so no WebSocket request gets as far as the peer.
    QCOMPARE(_peer->events(QStringLiteral("ws-open")).size(), 0);
}

void SarvoTlsTest::trustedAccepted()
{
    QSslConfiguration trusting = _defaults;
    // A self-signed certificate is its own issuer, so adding it as a CA is enough to trust it.
    trusting.addCaCertificates(QSslCertificate::fromPath(_dir.filePath("cert.pem")));
    QSslConfiguration::setDefaultConfiguration(trusting);

    SarvoCredentialStore store;
    SarvoAuthClient auth(_peer->apiUrl(), &store);
    auth.signIn(QStringLiteral("u"), QStringLiteral("pw"));
    // Cookie-only session: the cookie came over TLS and goes to the socket's handshake.
    QTRY_COMPARE_WITH_TIMEOUT(auth.state(), SarvoAuthClient::Ready, 10000);

    SarvoSocketClient socket(_peer->socketUrl(), QStringLiteral("o1"));
    // The cookie travels in the opening handshake, so its source has to be set before connecting.
    socket.setCookieSource(auth.networkAccessManager());
    socket.connectToServer();
    QTRY_COMPARE_WITH_TIMEOUT(socket.state(), SarvoSocketClient::Connected, 10000);
    QCOMPARE(_peer->waitForEvent(QStringLiteral("ws-open")).value("headers").toObject().value("cookie").toString(),
             QStringLiteral("sid=c00kie"));
}

OBK_REGISTER_TEST(SarvoTlsTest);
#include "SarvoTlsTest.moc"
