/*
 * Drives the authentication client through its states against a local peer whose replies each test
 * registers beforehand. A sign-in goes to Authenticating and from there, by the reply, to Ready,
 * Awaiting2FA, Error or LoggedOut; a two-factor code, a restored session and a sign-out are
 * followed in the same way. Two things outlast a single request: the token in the credential
 * store, which answers by signal, and the session cookie in the client's cookie jar. Where a path
 * has two replies registered, the tests rely on their being given in that order, one per request.
 */
#include "Sarvo/SarvoAuthClient.h"
#include "Sarvo/SarvoCredentialStore.h"
#include "SarvoPeer.h"

#include "FactSystem/Fact.h"
#include "Settings/SarvoSettings.h"
#include "Settings/SettingsManager.h"

#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QLoggingCategory>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkCookie>
#include <QtNetwork/QNetworkCookieJar>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// Sign-in, two-factor, restore and sign-out against the service's stand-in.
class SarvoAuthClientTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void signInStoresTokenAndNeverLogsSecrets();
    void twoFactor_data();
    void twoFactor();
    void twoFactorExpired();
    void signInRefused_data();
    void signInRefused();
    void conflictThenForce();
    void restore_data();
    void restore();
    void restoreWithoutTokenOrCookie();
    void signOutClearsWhateverTheAnswer_data();
    void signOutClearsWhateverTheAnswer();

private:
    static QJsonObject ok(const QJsonObject &fields);
    QJsonObject nextRequestBody();
    static QString tokenOf(SarvoCredentialStore &store);

    SarvoPeer *_peer = nullptr;
    SarvoCredentialStore *_store = nullptr;
    SarvoAuthClient *_client = nullptr;
};

const QString kSignIn = QStringLiteral("/api/v1/auth/signin");
const QString kTwoFactor = QStringLiteral("/api/v1/auth/2fa/validate");
const QString kRestore = QStringLiteral("/api/v1/auth/signin-by-token");
const QString kSignOut = QStringLiteral("/api/v1/auth/signout");

void SarvoAuthClientTest::initTestCase()
{
    // The settings must be initialised before the sign-in test reads the remembered user name from
    // them; once is enough for the whole class.
    SettingsManager::instance()->init();
}

void SarvoAuthClientTest::init()
{
    _peer = new SarvoPeer(this);
    QString error;
    // The peer has to be running before its address is handed to the client below.
    QVERIFY2(_peer->start(&error), qPrintable(error));
    // restoreWithoutTokenOrCookie stores nothing itself, so it counts on a new store holding no
    // token.
    _store = new SarvoCredentialStore(this);
    _client = new SarvoAuthClient(_peer->apiUrl(), _store, this);
}

void SarvoAuthClientTest::cleanup()
{
    // Deleted in reverse order of creation: the client was given the store and the peer's address,
    // so it goes first.
    delete _client;
    delete _store;
    delete _peer;
    QLoggingCategory::setFilterRules(QString());
}

// Adds the "status" that marks a successful envelope: ok({{"token", "t"}}) gives
// {"status":"ok","token":"t"}. A "status" already among the fields would be replaced.
QJsonObject SarvoAuthClientTest::ok(const QJsonObject &fields)
{
    QJsonObject body = fields;
    body.insert(QStringLiteral("status"), QStringLiteral("ok"));
    return body;
}

// Takes the next recorded request from the peer, so each call uses one up and the calls must match
// the order of sending. A body that is not JSON comes back as an empty object.
QJsonObject SarvoAuthClientTest::nextRequestBody()
{
    const QJsonObject request = _peer->waitForEvent(QStringLiteral("request"));
    return QJsonDocument::fromJson(request.value("body").toString().toUtf8()).object();
}

QString SarvoAuthClientTest::tokenOf(SarvoCredentialStore &store)
{
    QSignalSpy loaded(&store, &SarvoCredentialStore::tokenLoaded);
    store.loadToken();
    return loaded.wait(5000) ? loaded.first().first().toString() : QStringLiteral("<none>");
}

void SarvoAuthClientTest::signInStoresTokenAndNeverLogsSecrets()
{
    // Debug lines are switched on so that the search for secrets below covers the most detailed
    // output too.
    QLoggingCategory::setFilterRules(QStringLiteral("Sarvo.debug=true"));
    LogLineRecorder log(QStringLiteral("Sarvo"));
    // The user has an empty name, and the record holds more fields than the client keeps; the
    // checks on display name and user record depend on both.
    _peer->route(QStringLiteral("POST"), kSignIn, 200,
                 ok({{"token", "tok-S3CRET"},
                     {"user", QJsonObject{{"_id", "u1"}, {"name", ""}, {"username", "pilot1"}, {"organization", "o1"},
                                          {"role", "operator"}, {"roles", QJsonArray{"a"}}}}}));
    QSignalSpy state(_client, &SarvoAuthClient::stateChanged);
    _client->signIn(QStringLiteral("pilot1"), QStringLiteral("pa55-W0rd"));
    // The state changes inside signIn(), before any reply can have been read.
    QCOMPARE(_client->state(), SarvoAuthClient::Authenticating);
    QTRY_COMPARE_WITH_TIMEOUT(_client->state(), SarvoAuthClient::Ready, 10000);

    const QJsonObject request = _peer->waitForEvent(QStringLiteral("request"));
    QCOMPARE(request.value("path").toString(), kSignIn);
    QVERIFY(!request.value("headers").toObject().contains("app-token"));
    // The whole object is compared, so an ordinary sign-in must not carry any further field, such
    // as "forceLogin".
    QCOMPARE(QJsonDocument::fromJson(request.value("body").toString().toUtf8()).object(),
             (QJsonObject{{"username", "pilot1"}, {"password", "pa55-W0rd"}}));
    QCOMPARE(_client->userId(), QStringLiteral("u1"));
    // The empty name does not count as a name, so the user name takes its place.
    QCOMPARE(_client->userDisplayName(), QStringLiteral("pilot1"));
    QCOMPARE(_client->organizationId(), QStringLiteral("o1"));
    // Only the id, role and organization are kept; name, username and the "roles" list are left
    // out.
    QCOMPARE(_client->userRecord(), (QJsonObject{{"_id", "u1"}, {"role", "operator"}, {"organization", "o1"}}));
    QCOMPARE(tokenOf(*_store), QStringLiteral("tok-S3CRET"));
    QCOMPARE(SettingsManager::instance()->sarvoSettings()->username()->rawValue().toString(), QStringLiteral("pilot1"));

    // A sign-in while already Ready is ignored and leaves only a log line.
    _client->signIn(QStringLiteral("again"), QStringLiteral("x"));
    QVERIFY(log.contains(QStringLiteral("\"operation\":\"auth.signIn.ignored\"")));
    QVERIFY(log.contains(QStringLiteral("\"operation\":\"auth.authenticated\"")));
    // Searches for fragments, not whole values, so a password or token that was cut or embedded in
    // other text is found as well. The offending line is printed on failure.
    for (const QString &line : log.lines()) {
        QVERIFY2(!line.contains(QStringLiteral("pa55")) && !line.contains(QStringLiteral("S3CRET")), qPrintable(line));
    }
}

// twoFactor() sends both rejections with status 400, which is where the text "HTTP error 400" of
// the second row comes from.
void SarvoAuthClientTest::twoFactor_data()
{
    QTest::addColumn<QJsonObject>("rejection");
    QTest::addColumn<QString>("errorType");
    QTest::addColumn<QString>("errorMessage");

    QTest::newRow("server's message") << QJsonObject{{"status", "fail"}, {"type", "bad_code"}, {"message", "Wrong code"}}
                                      << "bad_code" << "Wrong code";
    // Without a message the operator still needs a text: the same default as the sign-in's.
    QTest::newRow("bare rejection") << QJsonObject{{"status", "fail"}} << "http_error" << "HTTP error 400";
}

void SarvoAuthClientTest::twoFactor()
{
    QFETCH(QJsonObject, rejection);
    QFETCH(QString, errorType);
    QFETCH(QString, errorMessage);
    _peer->route(QStringLiteral("POST"), kSignIn, 200, ok({{"require2fa", true}, {"tempToken", "tmp1"}}));
    // Two replies for the same path: the first code is rejected and the second accepted.
    _peer->route(QStringLiteral("POST"), kTwoFactor, 400, rejection);
    _peer->route(QStringLiteral("POST"), kTwoFactor, 200, ok({{"token", "tok"}, {"user", QJsonObject{{"_id", "u1"}}}}));
    _client->signIn(QStringLiteral("typed"), QStringLiteral("pw"));
    QTRY_COMPARE_WITH_TIMEOUT(_client->state(), SarvoAuthClient::Awaiting2FA, 10000);
    (void)nextRequestBody();

    _client->submitTwoFactorCode(QStringLiteral("111111"));
    // The temporary token from the sign-in reply goes out under the key "token", next to the code.
    QCOMPARE(nextRequestBody(), (QJsonObject{{"token", "tmp1"}, {"code", "111111"}}));
    // Waits for the error and not for a state, because a rejected code leaves the state at
    // Awaiting2FA and so gives no sign that the reply has arrived.
    QTRY_COMPARE_WITH_TIMEOUT(_client->errorType(), errorType, 10000);
    QCOMPARE(_client->state(), SarvoAuthClient::Awaiting2FA);
    QCOMPARE(_client->errorMessage(), errorMessage);

    _client->submitTwoFactorCode(QStringLiteral("222222"));
    QTRY_COMPARE_WITH_TIMEOUT(_client->state(), SarvoAuthClient::Ready, 10000);
    // The successful attempt also clears the error left by the rejected one.
    QCOMPARE(_client->errorType(), QString());
    // No name in the user record: the one typed at sign-in.
    QCOMPARE(_client->userDisplayName(), QStringLiteral("typed"));
}

void SarvoAuthClientTest::twoFactorExpired()
{
    // The temporary token is spelled "temp_token" here and "tempToken" in twoFactor(); the client
    // must take either.
    _peer->route(QStringLiteral("POST"), kSignIn, 200, ok({{"require2fa", true}, {"temp_token", "tmp1"}}));
    // Unlike other rejections, "Invalid session" ends the two-factor step. The code cannot be
    // tried again, so the state becomes Error instead of staying at Awaiting2FA.
    _peer->route(QStringLiteral("POST"), kTwoFactor, 400, QJsonObject{{"status", "fail"}, {"message", "Invalid session"}});
    _client->signIn(QStringLiteral("u"), QStringLiteral("pw"));
    QTRY_COMPARE_WITH_TIMEOUT(_client->state(), SarvoAuthClient::Awaiting2FA, 10000);
    _client->submitTwoFactorCode(QStringLiteral("1"));
    QTRY_COMPARE_WITH_TIMEOUT(_client->state(), SarvoAuthClient::Error, 10000);
    QCOMPARE(_client->errorMessage(), QStringLiteral("The two-factor session has expired. Sign in again."));
    // Only the message is replaced by the client's own text; the type still comes from the HTTP
    // failure.
    QCOMPARE(_client->errorType(), QStringLiteral("http_error"));
}

void SarvoAuthClientTest::signInRefused_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("errorType");
    QTest::addColumn<QString>("errorMessage");

    // A reply with status 200 and "ok" can still be unusable. This row and the next two end in
    // Error because the session cannot be completed from what they carry.
    QTest::newRow("2fa without temporary token")
        << 200 << ok({{"require2fa", true}}) << int(SarvoAuthClient::Error) << "invalid_signin_response"
        << "Sign-in response requires 2FA but carries no temporary token";
    QTest::newRow("2fa setup") << 200 << ok({{"require2fa_setup", true}}) << int(SarvoAuthClient::Error)
                               << "two_factor_setup_required" << "Two-factor authentication must be set up in the Sarvo web app first";
    QTest::newRow("no user") << 200 << ok({{"token", "t"}}) << int(SarvoAuthClient::Error) << "invalid_auth_response"
                             << "Authentication response is missing the session token or user";
    QTest::newRow("wrong password") << 400 << QJsonObject{{"status", "fail"}} << int(SarvoAuthClient::Error) << "http_error"
                                    << "HTTP error 400";
    // The HTTP request succeeded and the envelope reports the failure, so the error is a business
    // error and not an HTTP one.
    QTest::newRow("business error") << 200 << QJsonObject{{"status", "error"}} << int(SarvoAuthClient::Error)
                                    << "business_error" << "Business error";
    // Revoked access leads to LoggedOut but keeps its reason for the operator. In the next row an
    // invalid token leads to the same state with no error text.
    QTest::newRow("revoked") << 409 << QJsonObject{{"status", "fail"}, {"code", "ORG_ACCESS_REVOKED"}, {"message", "revoked"}}
                             << int(SarvoAuthClient::LoggedOut) << "ORG_ACCESS_REVOKED" << "revoked";
    QTest::newRow("invalid token") << 401 << QJsonObject{{"status", "fail"}, {"message", "Invalid token"}}
                                   << int(SarvoAuthClient::LoggedOut) << "" << "";
}

void SarvoAuthClientTest::signInRefused()
{
    QFETCH(int, status);
    QFETCH(QJsonObject, body);
    QFETCH(int, state);
    QFETCH(QString, errorType);
    QFETCH(QString, errorMessage);

    _peer->route(QStringLiteral("POST"), kSignIn, status, body);
    QSignalSpy invalidated(_client, &SarvoAuthClient::sessionInvalidated);
    QSignalSpy states(_client, &SarvoAuthClient::stateChanged);
    _client->signIn(QStringLiteral("u"), QStringLiteral("pw"));
    // The first change is to Authenticating and the second to the outcome. Counting changes serves
    // the rows that end in Error and those that end in LoggedOut alike.
    QTRY_VERIFY_WITH_TIMEOUT(states.count() >= 2, 10000);
    QCOMPARE(int(_client->state()), state);
    QCOMPARE(_client->errorType(), errorType);
    QCOMPARE(_client->errorMessage(), errorMessage);
    // Only revoked access is announced as a lost session, and just once; an invalid token at
    // sign-in stays silent.
    QCOMPARE(invalidated.count(), errorType == QLatin1String("ORG_ACCESS_REVOKED") ? 1 : 0);
}

void SarvoAuthClientTest::conflictThenForce()
{
    // The first reply is formally "ok" but reports a conflict and carries no token. The second,
    // registered below, answers the forced attempt.
    _peer->route(QStringLiteral("POST"), kSignIn, 200,
                 ok({{"session_conflict", true},
                     {"existingSession", QJsonObject{{"userAgent", "Other/1.0"}, {"lastActiveAt", "2026-03-01T10:20:30.456Z"}}}}));
    _peer->route(QStringLiteral("POST"), kSignIn, 200, ok({{"token", "t"}, {"user", QJsonObject{{"_id", "u1"}}}}));
    QSignalSpy conflict(_client, &SarvoAuthClient::sessionConflictChanged);
    _client->signIn(QStringLiteral("u"), QStringLiteral("pw"));
    QTRY_COMPARE_WITH_TIMEOUT(_client->state(), SarvoAuthClient::Error, 10000);
    QCOMPARE(_client->errorType(), QStringLiteral("session_conflict"));
    QCOMPARE(_client->errorMessage(), QStringLiteral("This account is already signed in elsewhere"));
    QCOMPARE(_client->sessionConflictUserAgent(), QStringLiteral("Other/1.0"));
    // QDateTime compares moments in time, so the UTC value matches whatever the computer's time
    // zone is. The next check makes sure the client has converted it to local time for display.
    // The milliseconds must survive the parsing.
    QCOMPARE(_client->sessionConflictLastActiveAt(), QDateTime(QDate(2026, 3, 1), QTime(10, 20, 30, 456), Qt::UTC));
    QCOMPARE(_client->sessionConflictLastActiveAt().timeSpec(), Qt::LocalTime);
    QCOMPARE(conflict.count(), 1);
    // Without force the key is left out entirely, not sent as false.
    QVERIFY(!nextRequestBody().contains("forceLogin"));

    _client->signIn(QStringLiteral("u"), QStringLiteral("pw"), true);
    QCOMPARE(nextRequestBody().value("forceLogin"), QJsonValue(true));
    QTRY_COMPARE_WITH_TIMEOUT(_client->state(), SarvoAuthClient::Ready, 10000);
    // The details of the other session are cleared once the forced sign-in has succeeded.
    QCOMPARE(_client->sessionConflictUserAgent(), QString());
}

void SarvoAuthClientTest::restore_data()
{
    QTest::addColumn<QString>("storedToken");
    QTest::addColumn<bool>("cookie");
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("state");

    const QJsonObject user{{"_id", "u1"}, {"name", "Pilot"}};
    // The reply may bring a new token: tok-1 is sent, and tok-2 must be in the store afterwards.
    QTest::newRow("stored token") << "tok-1" << false << ok({{"token", "tok-2"}, {"user", user}}) << 200
                                  << int(SarvoAuthClient::Ready);
    // With a cookie, an answer that names the user but has no token is enough for Ready.
    QTest::newRow("cookie only") << "" << true << ok({{"user", user}}) << 200 << int(SarvoAuthClient::Ready);
    QTest::newRow("invalid token") << "tok-1" << false << QJsonObject{{"status", "fail"}, {"message", "Invalid token"}} << 401
                                   << int(SarvoAuthClient::LoggedOut);
}

void SarvoAuthClientTest::restore()
{
    QFETCH(QString, storedToken);
    QFETCH(bool, cookie);
    QFETCH(QJsonObject, answer);
    QFETCH(int, status);
    QFETCH(int, state);

    if (!storedToken.isEmpty()) {
        QSignalSpy stored(_store, &SarvoCredentialStore::tokenStored);
        _store->storeToken(storedToken);
        // The store confirms by signal. Going on without it could let the restore read the store
        // before the token is there.
        QVERIFY(stored.wait(5000));
    }
    if (cookie) {
        QNetworkCookie session("sid", "c00kie");
        // The path "/" makes the cookie match every path on the peer, the restore address
        // included.
        session.setPath(QStringLiteral("/"));
        _client->networkAccessManager()->cookieJar()->setCookiesFromUrl({session}, _peer->apiUrl());
    }
    _peer->route(QStringLiteral("POST"), kRestore, status, answer);
    _client->restoreSession();
    QTRY_COMPARE_WITH_TIMEOUT(int(_client->state()), state, 10000);
    const QJsonObject headers = _peer->waitForEvent(QStringLiteral("request")).value("headers").toObject();
    // A header that was not sent reads as an empty text, so this one line covers rows with and
    // without a token. The cookie check works the same way.
    QCOMPARE(headers.value("app-token").toString(), storedToken);
    QCOMPARE(headers.value("cookie").toString(), cookie ? QStringLiteral("sid=c00kie") : QString());
    // A refused restore is no error to show: it ends in LoggedOut with no error type, since the
    // user has not tried anything yet.
    QCOMPARE(_client->errorType(), QString());
    if (state == SarvoAuthClient::Ready) {
        QCOMPARE(_client->userDisplayName(), QStringLiteral("Pilot"));
        // A cookie-only session keeps no token.
        QCOMPARE(tokenOf(*_store), cookie ? QString() : QStringLiteral("tok-2"));
    } else {
        // A token the service has refused is removed from the store, so it is not tried again at
        // the next restore.
        QCOMPARE(tokenOf(*_store), QString());
    }
}

void SarvoAuthClientTest::restoreWithoutTokenOrCookie()
{
    QSignalSpy states(_client, &SarvoAuthClient::stateChanged);
    _client->restoreSession();
    // Even with nothing to restore, the state changes twice and ends at LoggedOut, so listeners
    // see the attempt begin and finish.
    QTRY_COMPARE_WITH_TIMEOUT(states.count(), 2, 10000);
    QCOMPARE(_client->state(), SarvoAuthClient::LoggedOut);
    _peer->command({{"do", "ping"}});
    // With neither token nor cookie there is nothing to send, so the peer must have recorded no
    // request.
    QCOMPARE(_peer->events(QStringLiteral("request")).size(), 0);
}

void SarvoAuthClientTest::signOutClearsWhateverTheAnswer_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("success");

    QTest::newRow("204 empty") << 204 << true;
    QTest::newRow("500") << 500 << false;
}

void SarvoAuthClientTest::signOutClearsWhateverTheAnswer()
{
    QFETCH(int, status);
    QFETCH(bool, success);

    QLoggingCategory::setFilterRules(QStringLiteral("Sarvo.debug=true"));
    LogLineRecorder log(QStringLiteral("Sarvo"));
    _peer->route(QStringLiteral("POST"), kSignIn, 200, ok({{"token", "tok-1"}, {"user", QJsonObject{{"_id", "u1"}}}}));
    // Both rows answer with an empty body, so only the HTTP status tells them apart.
    _peer->routeRaw(QStringLiteral("POST"), kSignOut, status, QString());
    QNetworkCookie session("sid", "c00kie");
    session.setPath(QStringLiteral("/"));
    _client->signIn(QStringLiteral("u"), QStringLiteral("pw"));
    QTRY_COMPARE_WITH_TIMEOUT(_client->state(), SarvoAuthClient::Ready, 10000);
    // Set after the sign-in so that the jar surely holds something for the sign-out to remove.
    _client->networkAccessManager()->cookieJar()->setCookiesFromUrl({session}, _peer->apiUrl());

    _client->signOut();
    // Signing out takes effect locally at once, without waiting for the service: state and user id
    // are checked right after the call.
    QCOMPARE(_client->state(), SarvoAuthClient::LoggedOut);
    QCOMPARE(_client->userId(), QString());
    // As the state has already changed, the arrival of the reply is seen only in the log.
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("auth.signOut.complete")), 10000);
    // An empty 204 is logged as a success here, although the envelope rules call such a reply
    // EmptyBody. The pieces follow the sorted order of the keys in the log line.
    QVERIFY(log.contains(QStringLiteral("\"operation\":\"auth.signOut.complete\",\"reconnectCount\":0,\"status\":%1,\"streamId\":\"\",\"success\":%2")
                             .arg(status)
                             .arg(success ? "true" : "false")));
    (void)_peer->waitForEvent(QStringLiteral("request"));
    // The request after the sign-in's is the sign-out. It must still carry the token, although the
    // client has already cleared its own state.
    QCOMPARE(_peer->waitForEvent(QStringLiteral("request")).value("headers").toObject().value("app-token").toString(),
             QStringLiteral("tok-1"));
    // The store is emptied asynchronously, so it is asked again until the token is gone.
    QTRY_COMPARE_WITH_TIMEOUT(tokenOf(*_store), QString(), 5000);
    // The cookie must go as well, or a later restoreSession() could bring the session back without
    // a token.
    QVERIFY(_client->networkAccessManager()->cookieJar()->cookiesForUrl(_peer->apiUrl()).isEmpty());
}

OBK_REGISTER_TEST(SarvoAuthClientTest);
#include "SarvoAuthClientTest.moc"
