#include "Sarvo/SarvoCredentialStore.h"

#include "Settings/SecretSettingsStore.h"
#include "common/OBKTestMain.h"
#include "common/PrivateKeyring.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The session token in a real Secret Service (a GNOME keyring on a private D-Bus session): it
// survives a restart of the store and sits in the program's one "session-token" entry.
class SarvoCredentialStoreKeyringTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tokenSurvivesRestart();

private:
    static QString load();

    PrivateKeyring _keyring;
};

void SarvoCredentialStoreKeyringTest::initTestCase()
{
    if (const QString missing = PrivateKeyring::missingTools(); !missing.isEmpty()) {
        QSKIP(qPrintable(missing));
    }
    QString error;
    QVERIFY2(_keyring.start(&error), qPrintable(error));
}

// A fresh store, as at the next start of the program.
QString SarvoCredentialStoreKeyringTest::load()
{
    SarvoCredentialStore store;
    QSignalSpy loaded(&store, &SarvoCredentialStore::tokenLoaded);
    store.loadToken();
    if (!loaded.wait(30000)) {
        return QStringLiteral("(no answer)");
    }
    return loaded.first().first().toString();
}

void SarvoCredentialStoreKeyringTest::tokenSurvivesRestart()
{
    QCOMPARE(load(), QString());
    {
        SarvoCredentialStore store;
        QSignalSpy stored(&store, &SarvoCredentialStore::tokenStored);
        store.storeToken(QStringLiteral("s3ss10n-t0ken"));
        QVERIFY(stored.wait(30000));
        QCOMPARE(stored.first().first().toBool(), true);
        QVERIFY(store.persistentStorageAvailable());
    }
    // The keychain library keeps byte entries base64-encoded in the Secret Service.
    QCOMPARE(QByteArray::fromBase64(PrivateKeyring::lookup(SecretSettingsStore::serviceName(), SarvoCredentialStore::kEntry)),
             QByteArray("s3ss10n-t0ken"));
    QCOMPARE(load(), QStringLiteral("s3ss10n-t0ken"));

    SarvoCredentialStore store;
    QSignalSpy deleted(&store, &SarvoCredentialStore::tokenDeleted);
    store.deleteToken();
    QVERIFY(deleted.wait(30000));
    QCOMPARE(deleted.first().first().toBool(), true);
    QVERIFY(PrivateKeyring::lookup(SecretSettingsStore::serviceName(), SarvoCredentialStore::kEntry).isEmpty());
    QCOMPARE(load(), QString());
}

OBK_REGISTER_TEST(SarvoCredentialStoreKeyringTest);
#include "SarvoCredentialStoreKeyringTest.moc"
