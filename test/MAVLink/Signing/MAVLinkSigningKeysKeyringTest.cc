/*
 * Runs MAVLinkSigningKeys against a live keyring and looks at the outcome from three sides: the
 * store's own answers, the bytes of the settings file, and a direct lookup in the keyring. The
 * keyring is started once, the store is emptied before each test, and restart() stands in for a
 * new run of the program by replacing the singleton. Changes reach the keyring later than the
 * calls that start them, so the tests poll for them before going on.
 */
#include "common/OBKTestMain.h"
#include "common/PrivateKeyring.h"

#include "MAVLink/Signing/MAVLinkSigningKeys.h"
#include "Settings/SecretSettingsStore.h"

#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtTest/QTest>

// The key store on the operating system's credential store, as the program runs it: a real
// GNOME keyring in a private D-Bus session. Key bytes live there and never in the settings file.
class MAVLinkSigningKeysKeyringTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void keysSurviveRestartOutsideSettingsFile();
    void clearKeyOfOlderFileMovesToKeyring();

private:
    static MAVLinkSigningKeys *restart();
    static QByteArray settingsFileBytes();
    static QByteArray keyringValue(const QString &name);

    PrivateKeyring _keyring;
};

void MAVLinkSigningKeysKeyringTest::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tollmark"));
    QCoreApplication::setApplicationName(QStringLiteral("OBKSigningKeyringTest"));
    // The INI format makes the settings a plain file whose bytes can be searched. The names above
    // go into its path, so all three are set before the first QSettings object.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    if (const QString missing = PrivateKeyring::missingTools(); !missing.isEmpty()) {
        // A skip in initTestCase skips the whole class, so a machine without the tools reports no
        // failure.
        QSKIP(qPrintable(missing));
    }
    QString error;
    QVERIFY2(_keyring.start(&error), qPrintable(error));
}

void MAVLinkSigningKeysKeyringTest::init()
{
    QSettings settings;
    // Emptied before the restart, so that the new store finds no manifest to load.
    settings.clear();
    settings.sync();
    restart()->removeAllKeys();
}

MAVLinkSigningKeys *MAVLinkSigningKeysKeyringTest::restart()
{
    // Pointers to the old store dangle from here on, so callers have to go on with the returned
    // one.
    delete MAVLinkSigningKeys::instance();
    MAVLinkSigningKeys *keys = MAVLinkSigningKeys::instance();
    // Bounded: the checks that follow fail if the store never answered.
    (void)QTest::qWaitFor([keys] { return !keys->loading(); }, 30000);
    return keys;
}

QByteArray MAVLinkSigningKeysKeyringTest::settingsFileBytes()
{
    QSettings settings;
    settings.sync();
    QFile file(settings.fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray MAVLinkSigningKeysKeyringTest::keyringValue(const QString &name)
{
    return PrivateKeyring::lookup(SecretSettingsStore::serviceName(), MAVLinkSigningKeys::vaultEntry(name));
}

void MAVLinkSigningKeysKeyringTest::keysSurviveRestartOutsideSettingsFile()
{
    MAVLinkSigningKeys *keys = MAVLinkSigningKeys::instance();
    const QString hex = keys->generateRandomHexKey();
    QVERIFY(keys->addRawKey(QStringLiteral("field"), hex));
    QVERIFY(keys->addKey(QStringLiteral("phrase"), QStringLiteral("long enough phrase")));
    const QString phraseHex = keys->keyHexByName(QStringLiteral("phrase"));
    QTRY_VERIFY_WITH_TIMEOUT(!keyringValue(QStringLiteral("field")).isEmpty(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!keyringValue(QStringLiteral("phrase")).isEmpty(), 30000);

    const QByteArray file = settingsFileBytes();
    // Shows that the file was really read: settingsFileBytes() gives an empty array on failure,
    // and the absence checks below would hold for that too.
    QVERIFY(file.contains("manifest"));
    for (const QString &bytesHex : {hex, phraseHex}) {
        const QByteArray raw = QByteArray::fromHex(bytesHex.toLatin1());
        QVERIFY(!file.contains(raw));
        QVERIFY(!file.toLower().contains(bytesHex.toLatin1()));
    }

    keys = restart();
    QCOMPARE(keys->keyNames(), QStringList({QStringLiteral("field"), QStringLiteral("phrase")}));
    QCOMPARE(keys->keyHexByName(QStringLiteral("field")), hex);
    QCOMPARE(keys->keyHexByName(QStringLiteral("phrase")), phraseHex);

    keys->removeKey(QStringLiteral("field"));
    // The removal has to arrive in the keyring before the restart that follows.
    QTRY_VERIFY_WITH_TIMEOUT(keyringValue(QStringLiteral("field")).isEmpty(), 30000);
    QCOMPARE(restart()->keyNames(), QStringList{QStringLiteral("phrase")});
}

void MAVLinkSigningKeysKeyringTest::clearKeyOfOlderFileMovesToKeyring()
{
    const QByteArray clear = QByteArray::fromHex("8899aabbccddeeff00112233445566778899aabbccddeeff0011223344556677");
    {
        // The scope ends the QSettings object, which writes its values out before the store is
        // replaced.
        QSettings settings;
        settings.setValue(QStringLiteral("MAVLinkSigningKeys/manifest"), QStringList{QStringLiteral("old")});
        settings.setValue(QStringLiteral("MAVLinkSigningKeys/keys/old"), clear);
    }
    MAVLinkSigningKeys *keys = restart();
    QCOMPARE(keys->keyHexByName(QStringLiteral("old")), QString::fromLatin1(clear.toHex()));
    QTRY_VERIFY_WITH_TIMEOUT(!QSettings().contains(QStringLiteral("MAVLinkSigningKeys/keys/old")), 30000);
    // Needs no polling: the copy in the file may go only once the keyring holds the bytes, or a
    // failed write would lose the key.
    QVERIFY(!keyringValue(QStringLiteral("old")).isEmpty());
    QVERIFY(!settingsFileBytes().contains(clear));
    QCOMPARE(restart()->keyHexByName(QStringLiteral("old")), QString::fromLatin1(clear.toHex()));
}

OBK_REGISTER_TEST(MAVLinkSigningKeysKeyringTest);
#include "MAVLinkSigningKeysKeyringTest.moc"
