/*
 * Signs in, shuts the service down, builds it anew, and checks what the peer was asked and what
 * the keyring holds. The keyring and the peer start once, and the peer's addresses are put in the
 * environment before any service is set up. The first row ends with an empty keyring, which the
 * second one needs for its start. The peer's request log grows over both rows, so the checks count
 * from a position noted beforehand.
 */
#include "Sarvo/SarvoCredentialStore.h"
#include "Sarvo/SarvoService.h"
#include "SarvoPeer.h"

#include "FactSystem/Fact.h"
#include "Settings/SarvoSettings.h"
#include "Settings/SecretSettingsStore.h"
#include "Settings/SettingsManager.h"
#include "common/OBKTestMain.h"
#include "common/PrivateKeyring.h"

#include <QtCore/QJsonArray>
#include <QtCore/QProcess>
#include <QtTest/QTest>

// The whole service across a restart of the program, with its token in a real Secret Service (a
// GNOME keyring on a private D-Bus session): the program's end keeps the session, the next start
// signs in with the stored token alone, and the keyring holds one "session-token" entry.
class SarvoServiceRestoreKeyringTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sessionSurvivesRestart_data();
    void sessionSurvivesRestart();

private:
    // Sends the route command itself, since SarvoPeer::route() has no way to ask for "replace".
    void answer(const QString &method, const QString &path, int status, const QJsonObject &body)
    {
        _peer.command({{"do", "route"}, {"method", method}, {"path", path}, {"status", status}, {"replace", true}, {"body", body}});
    }
    bool reach(SarvoService::State state);
    QStringList requestsSince(qsizetype before) const;
    static int keyringEntries();
    static QJsonObject ok(QJsonObject fields);
    static inline const QJsonObject kUser{{"_id", "u1"}, {"username", "pilot1"}, {"organization", "o1"}, {"role", "pilot"}};

    PrivateKeyring _keyring;
    SarvoPeer _peer;
};

QJsonObject SarvoServiceRestoreKeyringTest::ok(QJsonObject fields)
{
    fields.insert(QStringLiteral("status"), QStringLiteral("ok"));
    return fields;
}

void SarvoServiceRestoreKeyringTest::initTestCase()
{
    // A skip in initTestCase() skips all the tests of the class, which cannot do without these
    // tools.
    if (const QString missing = PrivateKeyring::missingTools(); !missing.isEmpty()) {
        QSKIP(qPrintable(missing));
    }
    QString error;
    QVERIFY2(_keyring.start(&error), qPrintable(error));
    SettingsManager::instance()->init();
    QVERIFY2(_peer.start(&error), qPrintable(error));
    // The service takes its addresses from these variables, so they have to be set before its
    // init() runs.
    qputenv("OBK_SARVO_API_URL", _peer.apiUrl().toString().toUtf8());
    qputenv("OBK_SARVO_WS_URL", _peer.socketUrl().toString().toUtf8());
    // Signing in with the password and with the token give the same token, so the keyring's value
    // stays the same over the restart.
    answer(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/signin"), 200, ok({{"token", "tok-K33P"}, {"user", kUser}}));
    answer(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/signin-by-token"), 200, ok({{"token", "tok-K33P"}, {"user", kUser}}));
    answer(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/signout"), 204, {});
    answer(QStringLiteral("GET"), QStringLiteral("/api/v1/organization"), 200, ok({{"record", QJsonObject{{"title", "Org One"}}}}));
    answer(QStringLiteral("GET"), QStringLiteral("/api/v1/teams"), 200, ok({{"data", QJsonArray{}}}));
    answer(QStringLiteral("GET"), QStringLiteral("/api/v1/towers/"), 200,
           ok({{"data", QJsonArray{QJsonObject{{"_id", "M1"}, {"id", "T1"}, {"name", "North"}, {"is_online", true}}}}}));
}

// Runs the event loop until the state is reached. On a timeout it logs the state and the error, as
// the caller's QVERIFY would report no more than a false.
bool SarvoServiceRestoreKeyringTest::reach(SarvoService::State state)
{
    SarvoService *service = SarvoService::instance();
    if (!QTest::qWaitFor([&] { return service->state() == state; }, 30000)) {
        qWarning() << "state" << service->state() << service->errorType() << service->errorMessage();
        return false;
    }
    return true;
}

// `before` is the length of the request log at an earlier moment. With 5 noted and 9 requests now,
// the result is those at positions 5 to 8, in the order they came.
QStringList SarvoServiceRestoreKeyringTest::requestsSince(qsizetype before) const
{
    QStringList paths;
    for (const QJsonObject &request : _peer.events(QStringLiteral("request")).mid(before)) {
        paths << request.value("method").toString() + QLatin1Char(' ') + request.value("path").toString();
    }
    return paths;
}

// Items the keyring holds under the program's service name and the session's entry.
int SarvoServiceRestoreKeyringTest::keyringEntries()
{
    QProcess search;
    search.start(QStringLiteral("secret-tool"), {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("server"),
                                                 SecretSettingsStore::serviceName(), QStringLiteral("user"),
                                                 SarvoCredentialStore::kEntry});
    // -1 is neither of the counts the test expects, 0 and 1, so a search that hangs cannot pass
    // for an empty keyring.
    if (!search.waitForFinished(10000)) {
        return -1;
    }
    // secret-tool prints each item's path in brackets, on stdout or (older versions) stderr.
    const QByteArray output = search.readAllStandardOutput() + search.readAllStandardError();
    int items = 0;
    for (const QByteArray &line : output.split('\n')) {
        // The bool adds 1 for a line with an item's path and 0 for the lines with its attributes.
        items += line.startsWith("[/");
    }
    return items;
}

void SarvoServiceRestoreKeyringTest::sessionSurvivesRestart_data()
{
    QTest::addColumn<bool>("autoRestore");
    QTest::newRow("restored") << true;
    // Without restoring at start there is no reason to keep a session: the end signs out.
    QTest::newRow("auto-restore off") << false;
}

void SarvoServiceRestoreKeyringTest::sessionSurvivesRestart()
{
    QFETCH(bool, autoRestore);
    SettingsManager::instance()->sarvoSettings()->autoRestoreSession()->setRawValue(autoRestore);

    SarvoService *service = SarvoService::instance();
    service->init();
    // The keyring holds no entry yet, so the start ends in LoggedOut even with auto-restore on.
    QVERIFY(reach(SarvoService::LoggedOut));
    service->signIn(QStringLiteral("pilot1"), QStringLiteral("pa55-W0rd"));
    QVERIFY(reach(SarvoService::Ready));
    // The entry may be written only after Ready, so it is awaited. It holds the token in Base64.
    QTRY_COMPARE_WITH_TIMEOUT(PrivateKeyring::lookup(SecretSettingsStore::serviceName(), SarvoCredentialStore::kEntry),
                              QByteArray("tok-K33P").toBase64(), 30000);
    QVERIFY(service->persistentStorageAvailable());
    QCOMPARE(keyringEntries(), 1);

    // The program ends, and starts again.
    const qsizetype before = _peer.events(QStringLiteral("request")).size();
    service->shutdown();
    // With auto-restore off, shutdown() alone removes the entry and sends one sign-out request.
    if (!autoRestore) {
        QTRY_COMPARE_WITH_TIMEOUT(keyringEntries(), 0, 30000);
        QCOMPARE(requestsSince(before), QStringList{QStringLiteral("POST /api/v1/auth/signout")});
        delete service;
        return;
    }
    // The peer has seen the socket close before the service is deleted. This row runs first, so no
    // close from another session can be taken for this one.
    QTRY_VERIFY_WITH_TIMEOUT(!_peer.events(QStringLiteral("ws-close")).isEmpty(), 30000);
    // Deleting the service and asking for the instance again stands for the restart: nothing held
    // in the old object can carry the session over, only the keyring can.
    delete service;
    service = SarvoService::instance();
    service->init();
    QVERIFY(reach(SarvoService::Ready));
    QCOMPARE(service->userDisplayName(), QStringLiteral("pilot1"));
    QCOMPARE(service->organizationName(), QStringLiteral("Org One"));
    // The exact list also proves that the shutdown sent no sign-out and that the new start sent no
    // password.
    QCOMPARE(requestsSince(before), (QStringList{"POST /api/v1/auth/signin-by-token", "GET /api/v1/organization",
                                                 "GET /api/v1/teams", "GET /api/v1/towers/"}));
    // The first request after the shutdown is the sign-in by token, which carries the stored token
    // in its app-token header.
    const QJsonObject restore = _peer.events(QStringLiteral("request")).at(before);
    QCOMPARE(restore.value("headers").toObject().value("app-token").toString(), QStringLiteral("tok-K33P"));
    // The restored session must not have added a second entry.
    QCOMPARE(keyringEntries(), 1);

    // Signing out ends it for good.
    service->signOut();
    // Also leaves the keyring empty for the next row.
    QTRY_COMPARE_WITH_TIMEOUT(keyringEntries(), 0, 30000);
    delete service;
}

OBK_REGISTER_TEST(SarvoServiceRestoreKeyringTest);
#include "SarvoServiceRestoreKeyringTest.moc"
