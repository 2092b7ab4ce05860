/*
 * Drives secret settings through the settings manager and checks each outcome in three places: the
 * signals of SecretSettingsStore, the entry the keyring returns, and the bytes of the settings
 * file. The keyring is started a single time in initTestCase, while init gives each case an empty
 * settings file and a restarted manager. Loads and writes finish some time after the call that
 * asks for them, so a case creates its signal spies before it touches a Fact and waits for the
 * matching signal before it compares.
 */
#include "FactSystem/SettingsFact.h"
#include "Settings/NTRIPSettings.h"
#include "Settings/SecretSettingsStore.h"
#include "Settings/SettingsTestHelpers.h"

#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/PrivateKeyring.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// Secret settings against a real Secret Service: a private D-Bus session with a
// GNOME keyring, started by the test. The value must reach the keyring (read back
// with secret-tool), never the settings file, and come back at the next start.
class SecretSettingsStoreTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void secretGoesToStoreNotToFile_data();
    void secretGoesToStoreNotToFile();
    void clearTextOfOlderFileMovesIntoStore();
    void emptyValueRemovesEntry();

private:
    QString _lookup(const QString &key);
    Fact *_fact(const QByteArray &group, const QByteArray &name);
    static bool _waitFor(QSignalSpy &spy, const QString &key, bool success);
    static QByteArray _settingsFileBytes();

    PrivateKeyring _keyring;
};

void SecretSettingsStoreTest::initTestCase()
{
    SettingsTestHelpers::useIniSettingsFile();
    // QSKIP in initTestCase skips the test functions of the whole class, so a machine without the
    // tools reports a skip with the reason instead of failures.
    if (const QString missing = PrivateKeyring::missingTools(); !missing.isEmpty()) {
        QSKIP(qPrintable(missing));
    }
    QString error;
    QVERIFY2(_keyring.start(&error), qPrintable(error));
}

void SecretSettingsStoreTest::init()
{
    SettingsTestHelpers::clearSettingsFile();
    SettingsTestHelpers::restartSettingsManager();
}

QString SecretSettingsStoreTest::_lookup(const QString &key)
{
    return QString::fromUtf8(PrivateKeyring::lookup(SecretSettingsStore::serviceName(), key));
}

// Resolves both names as Qt properties at run time, so a table row can name a setting as text. An
// unknown group or property gives null.
Fact *SecretSettingsStoreTest::_fact(const QByteArray &group, const QByteArray &name)
{
    QObject *settingsGroup = SettingsManager::instance()->property(group.constData()).value<QObject *>();
    return settingsGroup ? settingsGroup->property(name.constData()).value<Fact *>() : nullptr;
}

// Searches the whole record of the spy, so a signal that came before the call counts too. To wait
// for a second signal with the same key and outcome, the caller must clear the spy first.
bool SecretSettingsStoreTest::_waitFor(QSignalSpy &spy, const QString &key, bool success)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        for (const QList<QVariant> &arguments : std::as_const(spy)) {
            if (arguments.at(0).toString() == key && arguments.at(1).toBool() == success) {
                return true;
            }
        }
        // Short waits in a loop, because a signal for another key or with the other outcome also
        // ends a wait.
        spy.wait(200);
    }
    return false;
}

QByteArray SecretSettingsStoreTest::_settingsFileBytes()
{
    // sync() flushes pending changes first, so the bytes read include what QSettings still held in
    // memory.
    QSettings settings;
    settings.sync();
    QFile file(settings.fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void SecretSettingsStoreTest::secretGoesToStoreNotToFile_data()
{
    QTest::addColumn<QByteArray>("group");
    QTest::addColumn<QByteArray>("name");
    // The key in the store and in the file. It equals the property name for appSettings, but
    // carries a section for the password: NTRIP/ntripPassword.
    QTest::addColumn<QString>("key");

    QTest::newRow("Mapbox") << QByteArray("appSettings") << QByteArray("mapboxToken") << "mapboxToken";
    QTest::newRow("Esri") << QByteArray("appSettings") << QByteArray("esriToken") << "esriToken";
    QTest::newRow("TianDiTu") << QByteArray("appSettings") << QByteArray("tiandituToken") << "tiandituToken";
    QTest::newRow("VWorld") << QByteArray("appSettings") << QByteArray("vworldToken") << "vworldToken";
    QTest::newRow("OpenAIP") << QByteArray("appSettings") << QByteArray("openaipToken") << "openaipToken";
    QTest::newRow("LINZ") << QByteArray("appSettings") << QByteArray("linzKey") << "linzKey";
    QTest::newRow("NTRIP") << QByteArray("ntripSettings") << QByteArray("ntripPassword") << "NTRIP/ntripPassword";
}

void SecretSettingsStoreTest::secretGoesToStoreNotToFile()
{
    QFETCH(QByteArray, group);
    QFETCH(QByteArray, name);
    QFETCH(QString, key);

    // Both spies exist before the Fact is fetched, so a load set off by that access is not missed.
    QSignalSpy loaded(SecretSettingsStore::instance(), &SecretSettingsStore::secretLoaded);
    QSignalSpy stored(SecretSettingsStore::instance(), &SecretSettingsStore::secretStored);
    Fact *fact = _fact(group, name);
    QVERIFY(fact);
    QVERIFY(_waitFor(loaded, key, true));

    // Different in each row, for example s3cr3t-mapboxToken, so a value filed under another row's
    // key would not compare equal.
    const QString secret = QStringLiteral("s3cr3t-%1").arg(QString::fromLatin1(name));
    fact->setRawValue(secret);
    QVERIFY(_waitFor(stored, key, true));
    QCOMPARE(_lookup(key), secret);
    // The byte search finds the secret under whatever key it was written; the next check also
    // catches the key left behind with some other value.
    QVERIFY(!_settingsFileBytes().contains(secret.toUtf8()));
    QVERIFY(!QSettings().contains(key));

    // A new run finds it in the store.
    SettingsTestHelpers::restartSettingsManager();
    // Without this the load recorded before the restart would satisfy the wait below at once.
    loaded.clear();
    fact = _fact(group, name);
    QVERIFY(_waitFor(loaded, key, true));
    QCOMPARE(fact->rawValue().toString(), secret);
    QVERIFY(SecretSettingsStore::instance()->available());
}

void SecretSettingsStoreTest::clearTextOfOlderFileMovesIntoStore()
{
    QSettings().setValue(QStringLiteral("NTRIP/ntripPassword"), QStringLiteral("from-an-older-file"));
    SettingsTestHelpers::restartSettingsManager();

    QSignalSpy stored(SecretSettingsStore::instance(), &SecretSettingsStore::secretStored);
    Fact *password = SettingsManager::instance()->ntripSettings()->ntripPassword();
    // The old value must be readable right away, before the store has confirmed the move.
    QCOMPARE(password->rawValue().toString(), QStringLiteral("from-an-older-file"));
    QVERIFY(_waitFor(stored, QStringLiteral("NTRIP/ntripPassword"), true));
    QCOMPARE(_lookup(QStringLiteral("NTRIP/ntripPassword")), QStringLiteral("from-an-older-file"));
    QVERIFY(!QSettings().contains(QStringLiteral("NTRIP/ntripPassword")));
    QVERIFY(!_settingsFileBytes().contains("from-an-older-file"));
}

void SecretSettingsStoreTest::emptyValueRemovesEntry()
{
    QSignalSpy loaded(SecretSettingsStore::instance(), &SecretSettingsStore::secretLoaded);
    QSignalSpy stored(SecretSettingsStore::instance(), &SecretSettingsStore::secretStored);
    Fact *token = _fact("appSettings", "esriToken");
    QVERIFY(_waitFor(loaded, QStringLiteral("esriToken"), true));
    token->setRawValue(QStringLiteral("to-be-removed"));
    QVERIFY(_waitFor(stored, QStringLiteral("esriToken"), true));
    // Drops the signal of the first write, which has the same key and outcome as the one the
    // removal must send.
    stored.clear();

    token->setRawValue(QString());
    QVERIFY(_waitFor(stored, QStringLiteral("esriToken"), true));
    QCOMPARE(_lookup(QStringLiteral("esriToken")), QString());
}

OBK_REGISTER_TEST(SecretSettingsStoreTest);
#include "SecretSettingsStoreTest.moc"
