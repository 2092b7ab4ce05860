/*
 * Takes one SarvoService through sign-in, two-factor code, session conflict, a session that ends
 * and refused session data. Peer and service live for the whole class, so init() sets the common
 * answers anew before each test and cleanup() signs out and waits for LoggedOut. A test scripts
 * the answers it needs, calls signIn() and waits with reach(); what the service sent is then read
 * from the peer's request log. That log keeps the requests of earlier tests, so checks take the
 * last match or count from a number noted before.
 */
#include "Sarvo/SarvoApiClient.h"
#include "Sarvo/SarvoService.h"
#include "Sarvo/SarvoSocketClient.h"
#include "Sarvo/SarvoTerminalModel.h"
#include "SarvoPeer.h"

#include "Settings/SettingsManager.h"
#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QLoggingCategory>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

namespace {

// Also tells sign-in requests from the others in the peer's log. The whole path is compared, so
// /auth/2fa/validate does not count as one.
const QString kSignIn = QStringLiteral("/api/v1/auth/signin");
// The organisation id returns in the name of the room joined after signing in, "organization_o1".
const QJsonObject kUser{{"_id", "u1"}, {"username", "pilot1"}, {"organization", "o1"}, {"role", "pilot"}};

QJsonObject ok(QJsonObject fields)
{
    fields.insert(QStringLiteral("status"), QStringLiteral("ok"));
    return fields;
}

} // namespace

// Signing in to the service's stand-in, whose addresses come through OBK_SARVO_API_URL and
// OBK_SARVO_WS_URL: the service is signed in only once the organisation, its teams, its
// towers and the Socket.IO session are there.
class SarvoServiceSignInTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void signInWaitsForSessionData();
    void twoFactor();
    void twoFactorAfterFailedSignIn_data();
    void twoFactorAfterFailedSignIn();
    void conflictThenForcedSignIn();
    void sessionInvalidSignsOut();
    void sessionDataRefused_data();
    void sessionDataRefused();

private:
    void answer(const QString &method, const QString &path, int status, const QJsonObject &body);
    bool reach(SarvoService::State state);
    QJsonObject signInBodyAfter(qsizetype before);
    // Taken right before a signIn() and handed to signInBodyAfter(), which waits until the count
    // has gone past it.
    qsizetype signInCount() const
    {
        qsizetype count = 0;
        for (const QJsonObject &request : _peer.events(QStringLiteral("request"))) {
            count += request.value("path").toString() == kSignIn;
        }
        return count;
    }

    SarvoPeer _peer;
    // The process-wide instance, shared by all the tests, which is why cleanup() has to bring it
    // back to LoggedOut.
    SarvoService *_service = nullptr;
};


void SarvoServiceSignInTest::initTestCase()
{
    // Without a session bus or a runtime directory the service finds no keyring of the machine it
    // runs on. persistentStorageAvailable() is therefore expected to be false below.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("XDG_RUNTIME_DIR");
    SettingsManager::instance()->init();
    QString error;
    QVERIFY2(_peer.start(&error), qPrintable(error));
    // No trailing slash: the service adds it before resolving its paths.
    qputenv("OBK_SARVO_API_URL", _peer.apiUrl().toString().chopped(1).toUtf8());
    qputenv("OBK_SARVO_WS_URL", _peer.socketUrl().toString().toUtf8());
    _service = SarvoService::instance();
    _service->init();
    // apiBaseUrl() gives the address as it was set, without the added slash.
    QCOMPARE(_service->apiBaseUrl().toString(), _peer.apiUrl().toString().chopped(1));
    // Set up once: a second call changes nothing.
    qputenv("OBK_SARVO_API_URL", "http://127.0.0.1:1/elsewhere");
    _service->init();
    QCOMPARE(_service->apiBaseUrl().toString(), _peer.apiUrl().toString().chopped(1));
}

void SarvoServiceSignInTest::init()
{
    // Debug lines are switched on so that the search for secrets in signInWaitsForSessionData()
    // covers them too.
    QLoggingCategory::setFilterRules(QStringLiteral("Sarvo.debug=true"));
    // Set again before each test because tests replace them: sessionInvalidSignsOut(), for one,
    // leaves the towers answering 401.
    answer(QStringLiteral("GET"), QStringLiteral("/api/v1/organization"), 200, ok({{"record", QJsonObject{{"title", "Org One"}}}}));
    answer(QStringLiteral("GET"), QStringLiteral("/api/v1/teams"), 200, ok({{"data", QJsonArray{QJsonObject{{"_id", "team1"}}}}}));
    answer(QStringLiteral("GET"), QStringLiteral("/api/v1/towers/"), 200,
           ok({{"data", QJsonArray{QJsonObject{{"_id", "M1"}, {"id", "T1"}, {"name", "North"}, {"is_online", true}}}}}));
    answer(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/signout"), 204, {});
}

void SarvoServiceSignInTest::cleanup()
{
    // Called whatever state the test ended in, Error and LoggedOut included. The next test counts
    // on starting from LoggedOut.
    _service->signOut();
    QVERIFY(reach(SarvoService::LoggedOut));
    QLoggingCategory::setFilterRules(QString());
}

void SarvoServiceSignInTest::answer(const QString &method, const QString &path, int status, const QJsonObject &body)
{
    // "replace" lets a new answer take over from one that init() or the same test has set for the
    // path.
    _peer.command({{"do", "route"}, {"method", method}, {"path", path}, {"status", status}, {"replace", true}, {"body", body}});
}

// Polls the state while the event loop runs, so it suits states that last, such as Ready, Error or
// Awaiting2FA. One that is only passed through could be missed between two looks.
bool SarvoServiceSignInTest::reach(SarvoService::State state)
{
    if (!QTest::qWaitFor([&] { return _service->state() == state; }, 10000)) {
        qWarning() << "state" << _service->state() << _service->errorType() << _service->errorMessage();
        return false;
    }
    return true;
}

// The body of the last sign-in request, once the stand-in has reported more than `before`.
QJsonObject SarvoServiceSignInTest::signInBodyAfter(qsizetype before)
{
    QList<QJsonObject> requests;
    // Rebuilds the list at each poll, so that after the wait `requests` is current and its last
    // entry is the newest sign-in.
    const auto signIns = [&] {
        requests.clear();
        for (const QJsonObject &request : _peer.events(QStringLiteral("request"))) {
            if (request.value("path").toString() == kSignIn) {
                requests << request;
            }
        }
        return requests.size();
    };
    // With 2 sign-ins counted before, this waits for the third. If it does not come, the empty
    // object makes the caller's comparison fail.
    if (!QTest::qWaitFor([&] { return signIns() > before; }, 10000)) {
        return {};
    }
    // The peer reports the body as text, so it is parsed back into JSON here.
    return QJsonDocument::fromJson(requests.last().value("body").toString().toUtf8()).object();
}

void SarvoServiceSignInTest::signInWaitsForSessionData()
{
    // Created before signIn(), so that it records the whole sign-in.
    LogLineRecorder log(QStringLiteral("Sarvo"));
    QJsonObject user = kUser;
    user.insert(QStringLiteral("feature_flags"), QJsonObject{{"useAdditionalVideoStreams", true}, {"asText", "true"}});
    answer(QStringLiteral("POST"), kSignIn, 200, ok({{"token", "tok-S3CRET"}, {"user", user}}));
    // The state each answer finds the service in, once the service has taken it.
    QList<int> statesAtAnswers;
    SarvoApiClient *api = _service->apiClient();
    // Qt runs slots in the order they were connected, so this counts on the service having
    // connected its own handlers first.
    const auto note = [&] { statesAtAnswers << int(_service->state()); };
    const auto a = connect(api, &SarvoApiClient::organizationFetched, this, note);
    const auto b = connect(api, &SarvoApiClient::teamsFetched, this, note);
    const auto c = connect(api, &SarvoApiClient::towersFetched, this, note);
    QSignalSpy states(_service, &SarvoService::stateChanged);

    _service->signIn(QStringLiteral("pilot1"), QStringLiteral("pa55-W0rd"));
    QVERIFY(reach(SarvoService::Ready));
    // The lambdas write to a list local to this test while their context object lives on, so they
    // must be gone before the later tests fetch again.
    disconnect(a);
    disconnect(b);
    disconnect(c);
    // Two changes, the second to Ready: none of the three answers changed the state by itself, and
    // all three found the service in the same one.
    QCOMPARE(states.count(), 2);
    QCOMPARE(statesAtAnswers, (QList<int>{1, 1, 1}));
    const QJsonObject socket = _peer.waitForEvent(QStringLiteral("ws-open"));
    QCOMPARE(socket.value("path").toString(), QStringLiteral("/socket.io/?EIO=4&transport=websocket"));
    const QList<QJsonObject> requests = _peer.events(QStringLiteral("request"));
    QStringList paths;
    // This test runs first, so the log holds no requests from sessions with other tokens. All but
    // the sign-in itself have to carry the token.
    for (const QJsonObject &request : requests) {
        paths << request.value("path").toString();
        if (request.value("path").toString() != kSignIn) {
            QCOMPARE(request.value("headers").toObject().value("app-token").toString(), QStringLiteral("tok-S3CRET"));
        }
    }
    // The order is part of the check: organisation, then teams, then towers, each once.
    QCOMPARE(paths.mid(paths.lastIndexOf(kSignIn)),
             (QStringList{kSignIn, "/api/v1/organization", "/api/v1/teams", "/api/v1/towers/"}));

    QCOMPARE(_service->organizationName(), QStringLiteral("Org One"));
    QCOMPARE(_service->userDisplayName(), QStringLiteral("pilot1"));
    QCOMPARE(_service->role(), QStringLiteral("pilot"));
    QVERIFY(_service->canOperate());
    QCOMPARE(_service->terminalModel()->rowCount(), 1);
    // Only a flag that is the JSON value true is set.
    QVERIFY(_service->hasFeatureFlag(QStringLiteral("useAdditionalVideoStreams")));
    QVERIFY(!_service->hasFeatureFlag(QStringLiteral("asText")));
    QVERIFY(!_service->hasFeatureFlag(QStringLiteral("absent")));
    // Follows from the bus variables removed in initTestCase(); signing in has to work without
    // storage.
    QVERIFY(!_service->persistentStorageAvailable());
    // The organisation's room is joined.
    QVERIFY(!_peer.waitForFrame(QStringLiteral(R"(42["join",{"room":"organization_o1"}])")).isEmpty());
    // Only a distinctive part of the password and of the token is searched for, so a value logged
    // in shortened form can be found as well.
    for (const QString &line : log.lines()) {
        QVERIFY2(!line.contains(QStringLiteral("pa55")) && !line.contains(QStringLiteral("S3CRET")), qPrintable(line));
    }
}

void SarvoServiceSignInTest::twoFactor()
{
    // This answer carries no session token, only a temporary one, which must come back together
    // with the code.
    answer(QStringLiteral("POST"), kSignIn, 200, ok({{"require2fa", true}, {"tempToken", "tmp1"}}));
    answer(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/2fa/validate"), 200, ok({{"token", "tok"}, {"user", kUser}}));
    _service->signIn(QStringLiteral("pilot1"), QStringLiteral("pw"));
    QVERIFY(reach(SarvoService::Awaiting2FA));
    _service->submitTwoFactorCode(QStringLiteral("123456"));
    // The state changes within the call, before the answer to the code is there, so a second look
    // at Awaiting2FA is not possible here.
    QCOMPARE(_service->state(), SarvoService::Authenticating);
    QVERIFY(reach(SarvoService::Ready));
    const QJsonObject check = _peer.waitForEvent(QStringLiteral("request"), {{"path", "/api/v1/auth/2fa/validate"}});
    QCOMPARE(QJsonDocument::fromJson(check.value("body").toString().toUtf8()).object(),
             (QJsonObject{{"token", "tmp1"}, {"code", "123456"}}));
}

// Each row makes the first attempt fail at a later point: at the password, at the code, or at the
// towers fetched after the code was accepted.
void SarvoServiceSignInTest::twoFactorAfterFailedSignIn_data()
{
    QTest::addColumn<int>("signInStatus");
    QTest::addColumn<QJsonObject>("signInAnswer");
    // Empty: the failed attempt never reaches the code.
    QTest::addColumn<QJsonObject>("codeAnswer");
    QTest::addColumn<QJsonValue>("towers");
    QTest::addColumn<QString>("errorType");

    const QJsonArray towers{QJsonObject{{"_id", "M1"}, {"id", "T1"}, {"name", "North"}, {"is_online", true}}};
    const QJsonObject twoFactor = ok({{"require2fa", true}, {"tempToken", "tmp-old"}});
    QTest::newRow("password refused") << 400 << QJsonObject{{"status", "fail"}, {"message", "Invalid credentials"}}
                                      << QJsonObject() << QJsonValue(towers) << "http_error";
    QTest::newRow("two-factor session expired")
        << 200 << twoFactor << QJsonObject{{"status", "fail"}, {"message", "Invalid session"}} << QJsonValue(towers)
        << "http_error";
    // Signed in with the server, then a step of the service's own failed: the page offers to sign in again.
    QTest::newRow("session data refused after the code")
        << 200 << twoFactor << ok({{"token", "tok-old"}, {"user", kUser}}) << QJsonValue(QJsonObject{{"_id", "M1"}})
        << "invalid_towers_response";
}

// An operator whose sign-in failed signs in again from the error, without signing out first.
void SarvoServiceSignInTest::twoFactorAfterFailedSignIn()
{
    QFETCH(int, signInStatus);
    QFETCH(QJsonObject, signInAnswer);
    QFETCH(QJsonObject, codeAnswer);
    QFETCH(QJsonValue, towers);
    QFETCH(QString, errorType);

    const QString validate = QStringLiteral("/api/v1/auth/2fa/validate");
    answer(QStringLiteral("POST"), kSignIn, signInStatus, signInAnswer);
    // The HTTP status follows from the answer's own "status": 400 for "fail", 200 for the rest. An
    // empty answer gets 200 as well, but in that row no code is submitted.
    answer(QStringLiteral("POST"), validate, codeAnswer.value("status") == QJsonValue("fail") ? 400 : 200, codeAnswer);
    answer(QStringLiteral("GET"), QStringLiteral("/api/v1/towers/"), 200, ok({{"data", towers}}));
    _service->signIn(QStringLiteral("pilot1"), QStringLiteral("pw-1"));
    if (!codeAnswer.isEmpty()) {
        QVERIFY(reach(SarvoService::Awaiting2FA));
        _service->submitTwoFactorCode(QStringLiteral("111111"));
    }
    QVERIFY(reach(SarvoService::Error));
    QCOMPARE(_service->errorType(), errorType);
    // Holds for the last row too, where the server had accepted the code and handed out a token.
    QVERIFY(!_service->loggedIn());

    // The second round has new values throughout, tmp-new, tok-new, pw-2 and tower M2, so anything
    // left over from the first would show.
    answer(QStringLiteral("POST"), kSignIn, 200, ok({{"require2fa", true}, {"tempToken", "tmp-new"}}));
    answer(QStringLiteral("POST"), validate, 200, ok({{"token", "tok-new"}, {"user", kUser}}));
    answer(QStringLiteral("GET"), QStringLiteral("/api/v1/towers/"), 200,
           ok({{"data", QJsonArray{QJsonObject{{"_id", "M2"}, {"id", "T2"}, {"name", "South"}, {"is_online", true}}}}}));
    // Counted right before the call, so the body with pw-1 cannot be read as the second attempt's.
    const qsizetype before = signInCount();
    _service->signIn(QStringLiteral("pilot1"), QStringLiteral("pw-2"));
    QCOMPARE(signInBodyAfter(before).value("password").toString(), QStringLiteral("pw-2"));
    QVERIFY(reach(SarvoService::Awaiting2FA));
    // The old error is gone as soon as the code is asked for, not only once the service is Ready.
    QVERIFY(_service->errorType().isEmpty());
    _service->submitTwoFactorCode(QStringLiteral("222222"));
    QVERIFY(reach(SarvoService::Ready));
    QVERIFY(_service->errorType().isEmpty());
    QCOMPARE(_service->terminalModel()->rowCount(), 1);
    QList<QJsonObject> checks;
    for (const QJsonObject &request : _peer.events(QStringLiteral("request"))) {
        if (request.value("path").toString() == validate) {
            checks << QJsonDocument::fromJson(request.value("body").toString().toUtf8()).object();
        }
    }
    // Guards last(), which needs a list that is not empty.
    QVERIFY(!checks.isEmpty());
    // The new code has to go out with the new temporary token. With tmp-old here, the service
    // would have kept state from the failed attempt.
    QCOMPARE(checks.last(), (QJsonObject{{"token", "tmp-new"}, {"code", "222222"}}));
}

void SarvoServiceSignInTest::conflictThenForcedSignIn()
{
    // The conflict comes with HTTP status 200 and is told only by the body, yet the service has to
    // end in Error.
    answer(QStringLiteral("POST"), kSignIn, 200,
           ok({{"session_conflict", true}, {"existingSession", QJsonObject{{"userAgent", "Other/1.0"}, {"lastActiveAt", "2026-03-01T10:20:30Z"}}}}));
    qsizetype before = signInCount();
    _service->signIn(QStringLiteral("pilot1"), QStringLiteral("pw"));
    QVERIFY(reach(SarvoService::Error));
    QCOMPARE(_service->errorType(), QStringLiteral("session_conflict"));
    QCOMPARE(_service->sessionConflictUserAgent(), QStringLiteral("Other/1.0"));
    const QJsonObject first = signInBodyAfter(before);
    QCOMPARE(first.value("password").toString(), QStringLiteral("pw"));
    // An ordinary sign-in leaves the key out altogether instead of sending false.
    QVERIFY(!first.contains("forceLogin"));

    answer(QStringLiteral("POST"), kSignIn, 200, ok({{"token", "tok"}, {"user", kUser}}));
    before = signInCount();
    // The third argument adds forceLogin to the request. It is sent straight from Error, and
    // reaching Ready has to clear the conflict.
    _service->signIn(QStringLiteral("pilot1"), QStringLiteral("pw"), true);
    QCOMPARE(signInBodyAfter(before).value("forceLogin"), QJsonValue(true));
    QVERIFY(reach(SarvoService::Ready));
    QVERIFY(_service->errorType().isEmpty());
}

// A 401 from any request ends the session at once: socket closed, signed out, the reason shown.
void SarvoServiceSignInTest::sessionInvalidSignsOut()
{
    answer(QStringLiteral("POST"), kSignIn, 200, ok({{"token", "tok"}, {"user", kUser}}));
    _service->signIn(QStringLiteral("pilot1"), QStringLiteral("pw"));
    QVERIFY(reach(SarvoService::Ready));
    // Changed only after Ready, because the sign-in fetches the towers too and would fail on this
    // answer.
    answer(QStringLiteral("GET"), QStringLiteral("/api/v1/towers/"), 401, QJsonObject{{"status", "fail"}});
    // Calls the API client directly, so the service learns of the 401 only through the client.
    _service->apiClient()->fetchTowers();
    QVERIFY(reach(SarvoService::LoggedOut));
    QCOMPARE(_service->errorType(), QStringLiteral("session_invalid"));
    QCOMPARE(_service->errorMessage(), QStringLiteral("The session is no longer valid. Sign in again."));
    QVERIFY(!_peer.waitForEvent(QStringLiteral("ws-close")).isEmpty());
    QCOMPARE(_service->socketClient()->state(), SarvoSocketClient::Disconnected);
    // The towers and the permission to view go with the session, while the error type and message
    // stay to give the reason.
    QCOMPARE(_service->terminalModel()->rowCount(), 0);
    QVERIFY(!_service->canView());
}

// The `rows` column tells how far the service got: 0 if the towers were refused, 1 if the list was
// filled before the sign-in failed.
void SarvoServiceSignInTest::sessionDataRefused_data()
{
    QTest::addColumn<bool>("withOrganization");
    QTest::addColumn<QJsonValue>("towers");
    QTest::addColumn<QString>("errorType");
    QTest::addColumn<int>("rows");

    const QJsonArray towers{QJsonObject{{"_id", "M1"}, {"id", "T1"}, {"name", "North"}, {"is_online", true}}};
    QTest::newRow("towers not a list") << true << QJsonValue(QJsonObject{{"_id", "M1"}}) << "invalid_towers_response" << 0;
    // The towers are listed before the missing organisation is found.
    QTest::newRow("user without organisation") << false << QJsonValue(towers) << "missing_organization" << 1;
}

void SarvoServiceSignInTest::sessionDataRefused()
{
    QFETCH(bool, withOrganization);
    QFETCH(QJsonValue, towers);
    QFETCH(QString, errorType);
    QFETCH(int, rows);

    QJsonObject user = kUser;
    if (!withOrganization) {
        // The key is taken out, not emptied, so the record names no organisation at all.
        user.remove(QStringLiteral("organization"));
    }
    answer(QStringLiteral("POST"), kSignIn, 200, ok({{"token", "tok"}, {"user", user}}));
    answer(QStringLiteral("GET"), QStringLiteral("/api/v1/towers/"), 200, ok({{"data", towers}}));
    _service->signIn(QStringLiteral("pilot1"), QStringLiteral("pa55-W0rd"));
    // The server accepted the sign-in with a token in both rows; it is the session data that leads
    // to Error.
    QVERIFY(reach(SarvoService::Error));
    QCOMPARE(_service->errorType(), errorType);
    // Towers may be listed although the sign-in failed, so the row count does not tell whether
    // there is a session; loggedIn() does.
    QCOMPARE(_service->terminalModel()->rowCount(), rows);
    QVERIFY(!_service->loggedIn());
}

OBK_REGISTER_TEST(SarvoServiceSignInTest);
#include "SarvoServiceSignInTest.moc"
