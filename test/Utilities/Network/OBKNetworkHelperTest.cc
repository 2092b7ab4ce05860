/*
 * Checks OBKNetworkHelper from two sides. Some cases only inspect the request or text that the
 * helper returns, without any traffic, while others send a request to the scripted local server
 * and look at the reply. The server is started once in initTestCase, and the cases with traffic
 * share it and one access manager. Tables of rows feed the cases for status texts, authorization
 * and reply errors.
 */
#include "OBKHttpTestServer.h"

#include "Utilities/Network/OBKNetworkHelper.h"
#include "common/OBKTestMain.h"

#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkInformation>
#include <QtNetwork/QNetworkProxy>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

class OBKNetworkHelperTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void defaultRequest();
    void attributesOverrideFields();
    void headersReachTheServer();
    void statusText_data();
    void statusText();
    void basicAuthorization_data();
    void basicAuthorization();
    void errorTextOfReplies_data();
    void errorTextOfReplies();
    void internetAvailableWithoutDefaultBackend();
    void accessManagerUsesApplicationProxy();

private:
    std::unique_ptr<QNetworkReply> _get(const QString &url, const OBKNetworkHelper::RequestConfig &config = {});

    OBKHttpTestServer _server;
    QNetworkAccessManager _manager;
};

void OBKNetworkHelperTest::initTestCase()
{
    QVERIFY(_server.start());
}

// Sends a GET and blocks until the reply is finished or ten seconds have passed. After a timeout
// the reply comes back unfinished, so the caller has to check isFinished(). The caller owns the
// reply and must drop it before the manager is destroyed.
std::unique_ptr<QNetworkReply> OBKNetworkHelperTest::_get(const QString &url, const OBKNetworkHelper::RequestConfig &config)
{
    std::unique_ptr<QNetworkReply> reply(_manager.get(OBKNetworkHelper::createRequest(QUrl(url), config)));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    // A finished reply does not emit the signal again, so waiting for it would use up the whole
    // timeout.
    if (!reply->isFinished()) {
        finished.wait(10000);
    }
    return reply;
}

void OBKNetworkHelperTest::defaultRequest()
{
    const QNetworkRequest request = OBKNetworkHelper::createRequest(QUrl(QStringLiteral("http://example.invalid/x")));

    // The timeout is in milliseconds, so a transfer may stall for 30 seconds.
    QCOMPARE(request.transferTimeout(), 30000);
    QCOMPARE(request.attribute(QNetworkRequest::RedirectPolicyAttribute).toInt(),
             int(QNetworkRequest::NoLessSafeRedirectPolicy));
    QCOMPARE(request.attribute(QNetworkRequest::Http2AllowedAttribute).toBool(), true);
    QCOMPARE(request.attribute(QNetworkRequest::CacheLoadControlAttribute).toInt(), int(QNetworkRequest::PreferCache));
    QCOMPARE(request.attribute(QNetworkRequest::CacheSaveControlAttribute).toBool(), true);
    QCOMPARE(request.attribute(QNetworkRequest::BackgroundRequestAttribute).toBool(), false);
    // Without a configured value the attribute stays unset, which leaves the expiry time to Qt.
    QVERIFY(!request.attribute(QNetworkRequest::ConnectionCacheExpiryTimeoutSecondsAttribute).isValid());

    // qVersion() gives the Qt version the program runs with, which may differ from the one it was
    // built with.
    const QString agent = QStringLiteral("%1/%2 (Qt %3)")
                              .arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion(),
                                   QString::fromLatin1(qVersion()));
    QCOMPARE(OBKNetworkHelper::defaultUserAgent(), agent);
    QCOMPARE(request.rawHeader("User-Agent"), agent.toUtf8());
    QCOMPARE(request.rawHeader("Accept"), QByteArray("*/*"));
    QCOMPARE(request.rawHeader("Connection"), QByteArray("keep-alive"));
    // Qt unpacks compressed replies by itself only while the caller leaves this header alone. A
    // default value here would hand packed data to the callers.
    QVERIFY(!request.hasRawHeader("Accept-Encoding"));
    QVERIFY(!request.hasRawHeader("Content-Type"));

    OBKNetworkHelper::RequestConfig manual;
    manual.allowRedirects = false;
    manual.cacheEnabled = false;
    // Zero is a real setting and not a mark for "unset": it has to reach the request, as the last
    // check shows.
    manual.connectionCacheExpirySecs = 0;
    const QNetworkRequest other = OBKNetworkHelper::createRequest(QUrl(QStringLiteral("http://example.invalid/")), manual);
    QCOMPARE(other.attribute(QNetworkRequest::RedirectPolicyAttribute).toInt(), int(QNetworkRequest::ManualRedirectPolicy));
    // Switching the cache off takes two attributes. AlwaysNetwork alone stops reading from the
    // cache, but replies would still be saved to it.
    QCOMPARE(other.attribute(QNetworkRequest::CacheLoadControlAttribute).toInt(), int(QNetworkRequest::AlwaysNetwork));
    QCOMPARE(other.attribute(QNetworkRequest::CacheSaveControlAttribute).toBool(), false);
    QCOMPARE(other.attribute(QNetworkRequest::ConnectionCacheExpiryTimeoutSecondsAttribute).toInt(), 0);
}

void OBKNetworkHelperTest::attributesOverrideFields()
{
    OBKNetworkHelper::RequestConfig config;
    config.cacheEnabled = true;
    // The three sources give three different values: the field PreferCache, the first pair
    // PreferNetwork and the second AlwaysNetwork. The result therefore shows which of them won.
    config.attributes = {{QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork},
                         {QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork}};
    const QNetworkRequest request = OBKNetworkHelper::createRequest(QUrl(QStringLiteral("http://example.invalid/")), config);
    // List order: the last pair wins over the field and the earlier pair.
    QCOMPARE(request.attribute(QNetworkRequest::CacheLoadControlAttribute).toInt(), int(QNetworkRequest::AlwaysNetwork));
}

void OBKNetworkHelperTest::headersReachTheServer()
{
    OBKNetworkHelper::RequestConfig config;
    config.userAgent = QStringLiteral("TestAgent/1");
    config.acceptEncoding = QStringLiteral("identity");
    config.contentType = QStringLiteral("text/plain");
    QNetworkRequest request = OBKNetworkHelper::createRequest(QUrl(_server.url(QStringLiteral("/headers"))), config);
    // Called after createRequest, so that it finds "text/plain" and the default Accept value
    // already set and has to replace them.
    OBKNetworkHelper::setJsonContentType(request);

    std::unique_ptr<QNetworkReply> reply(_manager.get(request));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    QVERIFY(finished.wait(10000));
    const QString echoed = QString::fromUtf8(reply->readAll());

    // The route sends the request headers back one per line. The line break in the expected text
    // makes sure that nothing follows the value.
    QVERIFY2(echoed.contains(QLatin1String("User-Agent: TestAgent/1\n")), qPrintable(echoed));
    QVERIFY2(echoed.contains(QLatin1String("Accept-Encoding: identity\n")), qPrintable(echoed));
    // The JSON setter replaced both values, one header each.
    QVERIFY2(echoed.contains(QLatin1String("Accept: application/json\n")), qPrintable(echoed));
    QVERIFY2(echoed.contains(QLatin1String("Content-Type: application/json\n")), qPrintable(echoed));
    // The colon keeps "Accept-Encoding:" out of this count.
    QCOMPARE(echoed.count(QLatin1String("Accept:")), 1);
    QCOMPARE(echoed.count(QLatin1String("Content-Type:")), 1);
}

void OBKNetworkHelperTest::statusText_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("100") << 100 << "Continue";
    QTest::newRow("200") << 200 << "OK";
    QTest::newRow("301") << 301 << "Moved Permanently";
    QTest::newRow("404") << 404 << "Not Found";
    QTest::newRow("418") << 418 << "I'm a teapot";
    QTest::newRow("503") << 503 << "Service Unavailable";
    QTest::newRow("599 last") << 599 << "Network Connect Timeout Error";
    // Codes without a text get a fallback that names the number. This one, 306 and 425 lie between
    // known codes, so the lookup must not treat a range as complete.
    QTest::newRow("103 unknown") << 103 << "Unknown Status (103)";
    QTest::newRow("306 unknown") << 306 << "Unknown Status (306)";
    QTest::newRow("425 unknown") << 425 << "Unknown Status (425)";
    // httpStatusCode returns -1 when there is no HTTP status, so its result can be passed on
    // without a check.
    QTest::newRow("-1") << -1 << "Unknown Status (-1)";
}

void OBKNetworkHelperTest::statusText()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(OBKNetworkHelper::httpStatusText(code), text);
}

// The expected value is the Base64 form of user, colon and password, without the word "Basic" in
// front.
void OBKNetworkHelperTest::basicAuthorization_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expected");
    QTest::newRow("both") << "user" << "pw" << "dXNlcjpwdw==";
    // The colon stays when one side is empty: "user:" is encoded here and ":pw" in the next row.
    // Without it the server could not tell a name from a password.
    QTest::newRow("empty password") << "user" << "" << "dXNlcjo=";
    QTest::newRow("empty user") << "" << "pw" << "OnB3";
    // The text is turned into UTF-8 before encoding. The letter takes the two bytes c3 bc, so four
    // bytes are encoded: c3 bc 3a 70.
    QTest::newRow("utf-8") << QStringLiteral("\u00fc") << "p" << "w7w6cA==";
}

void OBKNetworkHelperTest::basicAuthorization()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, expected);
    QCOMPARE(OBKNetworkHelper::basicAuthorization(user, password), expected);
}

void OBKNetworkHelperTest::errorTextOfReplies_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("networkError");
    QTest::newRow("200") << "/file.bin" << 200 << false;
    QTest::newRow("404") << "/missing" << 404 << true;
    QTest::newRow("503") << "/busy" << 503 << true;
    // The empty path tells the test to use a refusing port in place of the server. No HTTP reply
    // arrives, hence the status -1.
    QTest::newRow("refused") << "" << -1 << true;
}

void OBKNetworkHelperTest::errorTextOfReplies()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(bool, networkError);

    QString url = _server.url(path);
    // Held and never listening: connecting is refused, and nobody can take the port meanwhile.
    QTcpSocket refusing;
    if (path.isEmpty()) {
        // The socket lives until the case ends, so the port is still taken while the request runs.
        QVERIFY(refusing.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress));
        url = QStringLiteral("http://127.0.0.1:%1/x").arg(refusing.localPort());
    }
    const auto reply = _get(url);
    QVERIFY(reply->isFinished());
    QCOMPARE(OBKNetworkHelper::httpStatusCode(reply.get()), status);
    if (networkError) {
        QVERIFY(reply->error() != QNetworkReply::NoError);
        // For 404 and 503 Qt reports an error although a status was received, and the helper must
        // pass on Qt's text in both situations.
        QCOMPARE(OBKNetworkHelper::errorText(reply.get()), reply->errorString());
    } else {
        QCOMPARE(OBKNetworkHelper::errorText(reply.get()), QString());
    }
    // Both functions accept a null reply, so a caller need not test for one first.
    QCOMPARE(OBKNetworkHelper::errorText(nullptr), QStringLiteral("No reply"));
    QCOMPARE(OBKNetworkHelper::httpStatusCode(nullptr), -1);
}

void OBKNetworkHelperTest::internetAvailableWithoutDefaultBackend()
{
    // Here only the glib backend loads, and not as the default one: the query
    // must still find it by feature.
    if (QNetworkInformation::availableBackends().isEmpty()) {
        // With no backend there is nothing to ask, and the answer must be no.
        QVERIFY(!OBKNetworkHelper::isInternetAvailable());
        return;
    }
    // instance() returns null until a backend is loaded, so this has to come before the query
    // below.
    QVERIFY(QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability));
    const auto reachability = QNetworkInformation::instance()->reachability();
    // Unknown counts as available, so a backend that cannot tell does not block network use.
    // Disconnected, Local and Site count as offline.
    const bool expected = reachability == QNetworkInformation::Reachability::Online
                          || reachability == QNetworkInformation::Reachability::Unknown;
    QCOMPARE(OBKNetworkHelper::isInternetAvailable(), expected);
}

void OBKNetworkHelperTest::accessManagerUsesApplicationProxy()
{
    QObject parent;
    QNetworkAccessManager *manager = OBKNetworkHelper::createNetworkAccessManager(&parent);
    // The parent owns the manager and deletes it at the end of the case, so there is no delete
    // here.
    QCOMPARE(manager->parent(), &parent);
    // DefaultProxy means that the manager has no proxy of its own and follows the one set for the
    // application.
    QCOMPARE(manager->proxy().type(), QNetworkProxy::DefaultProxy);
}

OBK_REGISTER_TEST(OBKNetworkHelperTest);
#include "OBKNetworkHelperTest.moc"
