/*
 * Checks how the credential store falls back when no keychain can be reached: the first write that
 * finds none switches it, once, to memory, and later calls still answer through signals.
 * initTestCase() has to run before a store is created, because it removes the variables that lead
 * to a session bus. A single store then goes through store, load and delete, and its log is read
 * at the end.
 */
#include "Sarvo/SarvoCredentialStore.h"

#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include <QtCore/QLoggingCategory>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The session token where no Secret Service answers: this process has no D-Bus session bus.
// The token then lives in memory for the run, and the store says so.
class SarvoCredentialStoreTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void noSecretServiceKeepsTokenInMemory();
};

void SarvoCredentialStoreTest::initTestCase()
{
    // The bus can also be found as a socket under XDG_RUNTIME_DIR, so clearing its address alone
    // could still reach a running keyring.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("XDG_RUNTIME_DIR");
    QLoggingCategory::setFilterRules(QStringLiteral("Sarvo.debug=true"));
}

void SarvoCredentialStoreTest::cleanupTestCase()
{
    // Filter rules apply to the whole process and would otherwise outlast this class.
    QLoggingCategory::setFilterRules(QString());
}

void SarvoCredentialStoreTest::noSecretServiceKeepsTokenInMemory()
{
    LogLineRecorder log(QStringLiteral("Sarvo"));
    SarvoCredentialStore store;
    // Availability is assumed until a keychain call has failed.
    QVERIFY(store.persistentStorageAvailable());
    QSignalSpy available(&store, &SarvoCredentialStore::persistentStorageAvailableChanged);
    QSignalSpy stored(&store, &SarvoCredentialStore::tokenStored);
    QSignalSpy loaded(&store, &SarvoCredentialStore::tokenLoaded);
    QSignalSpy deleted(&store, &SarvoCredentialStore::tokenDeleted);

    store.storeToken(QStringLiteral("s3ss10n"));
    QCOMPARE(stored.count(), 0);
    QVERIFY(stored.wait(10000));
    // True although nothing was persisted: a token kept in memory counts as stored.
    QCOMPARE(stored.first().first().toBool(), true);
    QCOMPARE(available.count(), 1);
    QVERIFY(!store.persistentStorageAvailable());

    // In memory the answers keep the order of the calls, and none comes inside a call.
    store.storeToken(QStringLiteral("n3w"));
    store.loadToken();
    QCOMPARE(loaded.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 10000);
    QCOMPARE(stored.count(), 2);
    QCOMPARE(loaded.first().first().toString(), QStringLiteral("n3w"));

    store.deleteToken();
    store.loadToken();
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 2, 10000);
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(deleted.first().first().toBool(), true);
    QVERIFY(loaded.last().first().toString().isEmpty());
    // Still 1: the change is signalled once, not again for each later call.
    QCOMPARE(available.count(), 1);

    QVERIFY(log.contains(QStringLiteral("credentialStore.storeToken")));
    QVERIFY(log.contains(QStringLiteral("credentialStore.deleteToken")));
    // Both token values must stay out of every recorded line, including those that name the calls.
    for (const QString &line : log.lines()) {
        QVERIFY2(!line.contains(QStringLiteral("s3ss10n")) && !line.contains(QStringLiteral("n3w")), qPrintable(line));
    }
}

OBK_REGISTER_TEST(SarvoCredentialStoreTest);
#include "SarvoCredentialStoreTest.moc"
