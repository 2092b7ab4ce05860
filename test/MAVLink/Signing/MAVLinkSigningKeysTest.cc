/*
 * Drives MAVLinkSigningKeys through adding, deriving, loading, removing and timestamp keeping,
 * with a hash table in place of the credential store. The table is static and so outlives the key
 * store, which lets restart() play a new run: the singleton is deleted and its successor loads
 * from the settings file and the table. init() empties both before each test. Answers of the fake
 * store come through the event loop, so a store is ready only after loading() has turned false.
 * Refusals are checked by return value and by the exact warning text.
 */
#include "common/OBKTestMain.h"

#include "MAVLink/Signing/MAVLinkSigningKeys.h"
#include "MAVLink/Signing/MAVLinkSigningKey.h"
#include "MAVLink/Signing/SigningChannel.h"
#include "MAVLink/Signing/SigningController.h"
#include "MAVLink/Signing/SigningKeyVault.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"
#include "mavlink_msg_heartbeat.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The key store on an in-memory credential store that answers later, as the real one does;
// the settings file is read back to show what it holds.
class MAVLinkSigningKeysTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void passphraseDerivationMatchesOpenssl_data();
    void passphraseDerivationMatchesOpenssl();
    void passphraseLength_data();
    void passphraseLength();
    void backgroundDerivationKeepsTheLoopTurning();
    void backgroundDerivationRefusals();
    void rawKey_data();
    void rawKey();
    void namesAndLimit();
    void keyBytesGoToVaultNotSettingsFile();
    void loadSkipsMalformedAndMissingEntries();
    void clearKeyOfOlderFileMoves();
    void flushKeepsLargerTimestampAcrossLinks();

private:
    static MAVLinkSigningKeys *restart();
    static QByteArray settingsFileBytes();

    static QHash<QString, QByteArray> &vault();
};

// A function-local static, so that the fake's lambdas reach the entries without capturing anything
// and the entries survive each replacement of the key store.
QHash<QString, QByteArray> &MAVLinkSigningKeysTest::vault()
{
    static QHash<QString, QByteArray> entries;
    return entries;
}

void MAVLinkSigningKeysTest::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tollmark"));
    QCoreApplication::setApplicationName(QStringLiteral("OBKSigningKeysTest"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    SigningKeyVault fake;
    // The entry is in the table at once and only the answer is late, so tests can read vault()
    // right after adding a key. With qApp as context the answer is delivered even if the key store
    // was deleted in the meantime.
    fake.store = [](const QString &entry, const QByteArray &bytes, std::function<void(bool)> done) {
        vault().insert(entry, bytes);
        QMetaObject::invokeMethod(qApp, [done] { done(true); }, Qt::QueuedConnection);
    };
    // The bytes are taken when the request is made, not when the answer goes out. An entry that
    // does not exist is answered with success and an empty array, which is how a missing key looks
    // to the key store.
    fake.load = [](const QString &entry, std::function<void(bool, const QByteArray &)> done) {
        const QByteArray bytes = vault().value(entry);
        QMetaObject::invokeMethod(qApp, [done, bytes] { done(true, bytes); }, Qt::QueuedConnection);
    };
    fake.remove = [](const QString &entry) { vault().remove(entry); };
    // The fake is in place before this class first asks for the singleton, so no test touches the
    // credential store of the machine.
    MAVLinkSigningKeys::setVault(fake);
}

void MAVLinkSigningKeysTest::init()
{
    // Both places are emptied before the restart; otherwise the new store would load keys left
    // over from the test before.
    vault().clear();
    QSettings settings;
    settings.clear();
    settings.sync();
    (void)restart();
}

void MAVLinkSigningKeysTest::cleanup()
{
    // Asks for the singleton anew, since a test may have replaced it through restart().
    MAVLinkSigningKeys::instance()->removeAllKeys();
}

MAVLinkSigningKeys *MAVLinkSigningKeysTest::restart()
{
    // The old store is gone after this, so callers have to reassign their pointer. Waiting turns
    // the event loop, without which the queued answers of the fake would not be delivered and
    // loading() could not end.
    delete MAVLinkSigningKeys::instance();
    MAVLinkSigningKeys *keys = MAVLinkSigningKeys::instance();
    // Bounded: the checks that follow fail if the store never answered.
    (void)QTest::qWaitFor([keys] { return !keys->loading(); }, 10000);
    return keys;
}

QByteArray MAVLinkSigningKeysTest::settingsFileBytes()
{
    QSettings settings;
    // Pending changes are written out first, so that the bytes read are the current ones.
    settings.sync();
    QFile file(settings.fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void MAVLinkSigningKeysTest::passphraseDerivationMatchesOpenssl_data()
{
    QTest::addColumn<QString>("passphrase");
    QTest::newRow("ascii") << "password1";
    QTest::newRow("spaces") << "correct horse battery staple";
    // Agrees with openssl only if both sides turn the characters into the same bytes before
    // hashing; the ASCII rows could not show a difference.
    QTest::newRow("non-ascii") << "pässwörd-€uro";
}

void MAVLinkSigningKeysTest::passphraseDerivationMatchesOpenssl()
{
    QFETCH(QString, passphrase);
    QProcess openssl;
    // Recomputes the key with an independent program: PBKDF2 with SHA-256, 600000 rounds, the
    // store's salt and 32 bytes of output. Changing one of these in the key store would make the
    // same passphrase give another key, and both ends of a link would no longer agree.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("kdf"), QStringLiteral("-keylen"), QStringLiteral("32"), QStringLiteral("-kdfopt"),
                   QStringLiteral("digest:SHA256"), QStringLiteral("-kdfopt"), QStringLiteral("pass:") + passphrase,
                   QStringLiteral("-kdfopt"),
                   QStringLiteral("salt:") + QString::fromLatin1(MAVLinkSigningKeys::passphraseSalt),
                   QStringLiteral("-kdfopt"), QStringLiteral("iter:600000"), QStringLiteral("PBKDF2")});
    // Only a program that cannot be started skips the row; one that starts and reports an error
    // fails it.
    if (!openssl.waitForStarted(30000)) {
        QSKIP("openssl is not installed");
    }
    QVERIFY(openssl.waitForFinished(60000));
    QCOMPARE(openssl.exitCode(), 0);
    // openssl prints upper-case pairs with colons between them, and keyHexByName gives plain
    // lower-case digits, so the output is brought to that form: 32 bytes make 64 digits.
    const QString expected = QString::fromLatin1(openssl.readAllStandardOutput()).trimmed().remove(QLatin1Char(':')).toLower();
    QCOMPARE(expected.size(), 64);
    QCOMPARE(qstrlen(MAVLinkSigningKeys::passphraseSalt), size_t(33));

    MAVLinkSigningKeys *keys = MAVLinkSigningKeys::instance();
    QVERIFY(keys->addKey(QStringLiteral("derived"), passphrase));
    QCOMPARE(keys->keyHexByName(QStringLiteral("derived")), expected);
}

void MAVLinkSigningKeysTest::passphraseLength_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("passphrase");
    QTest::addColumn<bool>("added");
    // Too short fails before the name is looked at.
    QTest::newRow("7 characters") << QString() << "1234567" << false;
    QTest::newRow("8 characters") << "eight" << "12345678" << true;
    // Eight characters, though 16 bytes in UTF-8.
    QTest::newRow("8 non-ascii characters") << "umlauts" << "ääääääää" << true;
}

void MAVLinkSigningKeysTest::passphraseLength()
{
    QFETCH(QString, name);
    QFETCH(QString, passphrase);
    QFETCH(bool, added);
    MAVLinkSigningKeys *keys = MAVLinkSigningKeys::instance();
    QSignalSpy changed(keys, &MAVLinkSigningKeys::keysChanged);
    if (!added) {
        // The text has to match. If the empty name of this row were looked at first, another
        // warning would come and this one would be missed, which fails the test.
        QTest::ignoreMessage(QtWarningMsg, "Passphrase must be at least 8 characters");
    }
    QCOMPARE(keys->addKey(name, passphrase), added);
    // A refused key sends no signal and leaves the list as init() made it, which is empty.
    QCOMPARE(changed.count(), added ? 1 : 0);
    QCOMPARE(keys->keys()->count(), added ? 1 : 0);
}

void MAVLinkSigningKeysTest::backgroundDerivationKeepsTheLoopTurning()
{
    MAVLinkSigningKeys *keys = MAVLinkSigningKeys::instance();
    QSignalSpy deriving(keys, &MAVLinkSigningKeys::derivingChanged);
    QSignalSpy finished(keys, &MAVLinkSigningKeys::addKeyFinished);
    QSignalSpy changed(keys, &MAVLinkSigningKeys::keysChanged);
    const QString passphrase = QStringLiteral("correct horse battery staple");

    QVERIFY(keys->addKeyInBackground(QStringLiteral("background"), passphrase));
    // The state changes within the call and not through the event loop, so a caller sees the
    // derivation running as soon as the call returns.
    QVERIFY(keys->deriving());
    QCOMPARE(deriving.count(), 1);
    // Posted after the derivation started: it runs only if this thread is not the one deriving.
    bool turnedWhileDeriving = false;
    // Captures locals by reference, which is sound because the wait below runs the event before
    // this function returns.
    QMetaObject::invokeMethod(
        this, [&] { turnedWhileDeriving = keys->deriving() && finished.isEmpty(); }, Qt::QueuedConnection);
    QVERIFY(finished.wait(60000));
    QVERIFY(turnedWhileDeriving);

    QCOMPARE(finished.count(), 1);
    // The signal carries the name and whether the key was added.
    QCOMPARE(finished.first(), (QList<QVariant>{QStringLiteral("background"), true}));
    QVERIFY(!keys->deriving());
    // One change at the start and one at the end.
    QCOMPARE(deriving.count(), 2);
    QCOMPARE(changed.count(), 1);
    // The background path has to give the same bytes as the direct derivation, in the store as
    // well as in the vault.
    QCOMPARE(keys->keyHexByName(QStringLiteral("background")),
             QString::fromLatin1(MAVLinkSigningKeys::deriveKey(passphrase).toHex()));
    QCOMPARE(vault().value(MAVLinkSigningKeys::vaultEntry(QStringLiteral("background"))),
             MAVLinkSigningKeys::deriveKey(passphrase));
}

void MAVLinkSigningKeysTest::backgroundDerivationRefusals()
{
    MAVLinkSigningKeys *keys = MAVLinkSigningKeys::instance();
    const QString hex = keys->generateRandomHexKey();
    QVERIFY(keys->addRawKey(QStringLiteral("taken"), hex));
    QSignalSpy deriving(keys, &MAVLinkSigningKeys::derivingChanged);

    // What addKey refuses before deriving is refused at once, without a derivation.
    QTest::ignoreMessage(QtWarningMsg, "Passphrase must be at least 8 characters");
    QVERIFY(!keys->addKeyInBackground(QStringLiteral("short"), QStringLiteral("1234567")));
    QTest::ignoreMessage(QtWarningMsg, "Key with name already exists: \"taken\"");
    QVERIFY(!keys->addKeyInBackground(QStringLiteral("taken"), QStringLiteral("12345678")));
    // No change of state was signalled, so neither refusal got as far as starting.
    QCOMPARE(deriving.count(), 0);

    // One derivation at a time; a name taken while it runs is not overwritten.
    QSignalSpy finished(keys, &MAVLinkSigningKeys::addKeyFinished);
    QVERIFY(keys->addKeyInBackground(QStringLiteral("late"), QStringLiteral("12345678")));
    QTest::ignoreMessage(QtWarningMsg, "A key is already being derived");
    QVERIFY(!keys->addKeyInBackground(QStringLiteral("second"), QStringLiteral("12345678")));
    const QString lateHex = keys->generateRandomHexKey();
    // Raw keys need no derivation and can be added while one is running. This takes the name that
    // the running derivation was started for.
    QVERIFY(keys->addRawKey(QStringLiteral("late"), lateHex));
    // The name is looked at a second time when the derivation ends. This is announced before the
    // wait, because the warning comes during it.
    QTest::ignoreMessage(QtWarningMsg, "Key with name already exists: \"late\"");
    QVERIFY(finished.wait(60000));
    // The derivation finished, but its key was not added, so the result is false and the raw key
    // keeps the name.
    QCOMPARE(finished.first(), (QList<QVariant>{QStringLiteral("late"), false}));
    QVERIFY(!keys->deriving());
    QCOMPARE(keys->keyHexByName(QStringLiteral("late")), lateHex);
    QCOMPARE(keys->keyNames(), (QStringList{QStringLiteral("taken"), QStringLiteral("late")}));

    // A store that goes away during a derivation takes nothing from it.
    QVERIFY(keys->addKeyInBackground(QStringLiteral("gone"), QStringLiteral("12345678")));
    // Deletes the store while its derivation is under way. The new one starts with no derivation
    // running and must not know the name.
    keys = restart();
    QVERIFY(!keys->deriving());
    QVERIFY(!keys->keyNames().contains(QStringLiteral("gone")));
}

void MAVLinkSigningKeysTest::rawKey_data()
{
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("warning");
    const QString digits = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF");
    QTest::newRow("64 digits") << digits << QString();
    // Puts separators into the first four bytes: the eight digits 00112233 are replaced by their
    // spaced form and the other 56 follow unchanged.
    QTest::newRow("64 digits with spaces and colons") << QStringLiteral("00 11:22 33") + digits.mid(8) << QString();
    // The message counts bytes, not digits: 62 digits are 31 bytes, and 66 are 33.
    QTest::newRow("62 digits") << digits.left(62) << "Raw key must be exactly 32 bytes (64 hex chars), got 31";
    QTest::newRow("66 digits") << digits + QStringLiteral("ab") << "Raw key must be exactly 32 bytes (64 hex chars), got 33";
    QTest::newRow("empty") << QString() << "Hex key must not be empty";
}

void MAVLinkSigningKeysTest::rawKey()
{
    QFETCH(QString, hex);
    QFETCH(QString, warning);
    MAVLinkSigningKeys *keys = MAVLinkSigningKeys::instance();
    if (!warning.isEmpty()) {
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    }
    // A row without a warning is one that has to be accepted.
    QCOMPARE(keys->addRawKey(QStringLiteral("raw"), hex), warning.isEmpty());
    if (warning.isEmpty()) {
        // Both accepted spellings come back in one form, lower case without separators, although
        // the input ends in upper-case digits.
        QCOMPARE(keys->keyHexByName(QStringLiteral("raw")),
                 QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"));
    }
    QCOMPARE(keys->keyHexByName(QStringLiteral("missing")), QString());
}

void MAVLinkSigningKeysTest::namesAndLimit()
{
    MAVLinkSigningKeys *keys = MAVLinkSigningKeys::instance();
    QVERIFY(keys->addRawKey(QStringLiteral("key"), keys->generateRandomHexKey()));
    // Names are case-sensitive, so Key stands beside key.
    QVERIFY(keys->addRawKey(QStringLiteral("Key"), keys->generateRandomHexKey()));
    QTest::ignoreMessage(QtWarningMsg, "Key with name already exists: \"key\"");
    QVERIFY(!keys->addRawKey(QStringLiteral("key"), keys->generateRandomHexKey()));
    QTest::ignoreMessage(QtWarningMsg, "Key name must not be empty");
    QVERIFY(!keys->addRawKey(QString(), keys->generateRandomHexKey()));
    QVERIFY(keys->generateRandomHexKey() != keys->generateRandomHexKey());

    // Starts at the two keys already there and adds k2 to k63, 62 keys, which fills the store to
    // 64.
    for (int i = keys->keys()->count(); i < MAVLinkSigningKeys::maxKeys; ++i) {
        QVERIFY(keys->addRawKey(QStringLiteral("k%1").arg(i), keys->generateRandomHexKey()));
    }
    QTest::ignoreMessage(QtWarningMsg, "Maximum key count reached: 64");
    QVERIFY(!keys->addRawKey(QStringLiteral("one too many"), keys->generateRandomHexKey()));
    QCOMPARE(keys->keys()->count(), 64);
    // Keys stay in the order they were added; sorting would have put Key first.
    QCOMPARE(keys->keyNames().first(), QStringLiteral("key"));
}

void MAVLinkSigningKeysTest::keyBytesGoToVaultNotSettingsFile()
{
    MAVLinkSigningKeys *keys = MAVLinkSigningKeys::instance();
    const QString hex = keys->generateRandomHexKey();
    QVERIFY(keys->addRawKey(QStringLiteral("field"), hex));
    QVERIFY(keys->addKey(QStringLiteral("phrase"), QStringLiteral("a long pass phrase")));
    // Spells the entry name out instead of calling vaultEntry(), so a change of the naming, which
    // would cut users off from keys already stored, fails here. The vault holds the 32 raw bytes,
    // not their hex digits.
    QCOMPARE(vault().value(QStringLiteral("MAVLinkSigningKeys/keys/field")).toHex(), hex.toLatin1());
    QCOMPARE(vault().value(QStringLiteral("MAVLinkSigningKeys/keys/phrase")).size(), 32);
    const QByteArray file = settingsFileBytes();
    QVERIFY(file.contains("manifest"));
    QVERIFY(!file.contains("keys/"));
    QVERIFY(!file.contains(QByteArray::fromHex(hex.toLatin1())));
    QVERIFY(!file.toLower().contains(hex.toLatin1()));

    // A new run has the keys back, in order.
    keys = restart();
    QCOMPARE(keys->keyNames(), QStringList({QStringLiteral("field"), QStringLiteral("phrase")}));
    QCOMPARE(keys->keyHexByName(QStringLiteral("field")), hex);

    QSignalSpy changed(keys, &MAVLinkSigningKeys::keysChanged);
    // Removing an unknown name is allowed and changes nothing, so listeners get no signal.
    keys->removeKey(QStringLiteral("not there"));
    QCOMPARE(changed.count(), 0);
    keys->removeKey(QStringLiteral("field"));
    QCOMPARE(changed.count(), 1);
    QVERIFY(!vault().contains(QStringLiteral("MAVLinkSigningKeys/keys/field")));
    // The manifest is rewritten as part of the removal, without waiting for the event loop.
    QCOMPARE(QSettings().value(QStringLiteral("MAVLinkSigningKeys/manifest")).toStringList(),
             QStringList{QStringLiteral("phrase")});
}

void MAVLinkSigningKeysTest::loadSkipsMalformedAndMissingEntries()
{
    {
        QSettings settings;
        // Three cases in one list: short has 16 bytes where 32 are needed, missing has bytes in
        // neither place, and good lies in the vault alone.
        settings.setValue(QStringLiteral("MAVLinkSigningKeys/manifest"),
                          QStringList{QStringLiteral("short"), QStringLiteral("missing"), QStringLiteral("good")});
        settings.setValue(QStringLiteral("MAVLinkSigningKeys/keys/short"), QByteArray(16, 'x'));
    }
    vault().insert(QStringLiteral("MAVLinkSigningKeys/keys/good"), QByteArray(32, 'g'));
    // Announced before the restart, since the warning comes while the new store loads.
    QTest::ignoreMessage(QtWarningMsg, "Skipping malformed key entry: \"short\"");
    MAVLinkSigningKeys *keys = restart();
    QCOMPARE(keys->keyNames(), QStringList{QStringLiteral("good")});

    // The next save drops what could not be loaded.
    QVERIFY(keys->addRawKey(QStringLiteral("new"), keys->generateRandomHexKey()));
    QSettings settings;
    // The unusable bytes leave the file together with the name, and missing is no longer listed
    // either.
    QVERIFY(!settings.contains(QStringLiteral("MAVLinkSigningKeys/keys/short")));
    QCOMPARE(settings.value(QStringLiteral("MAVLinkSigningKeys/manifest")).toStringList(),
             QStringList({QStringLiteral("good"), QStringLiteral("new")}));
}

void MAVLinkSigningKeysTest::clearKeyOfOlderFileMoves()
{
    const QByteArray clear(32, '\x5a');
    {
        QSettings settings;
        settings.setValue(QStringLiteral("MAVLinkSigningKeys/manifest"), QStringList{QStringLiteral("old")});
        settings.setValue(QStringLiteral("MAVLinkSigningKeys/keys/old"), clear);
        settings.setValue(QStringLiteral("MAVLinkSigningKeys/timestamps/old"), quint64(1234));
    }
    MAVLinkSigningKeys *keys = restart();
    QCOMPARE(keys->keyBytes(QStringLiteral("old")).value()[0], uint8_t(0x5a));
    QCOMPARE(keys->keyTimestamp(QStringLiteral("old")), uint64_t(1234));
    // The key can be used straight after loading, but its copy in the file goes later, because the
    // vault's answer is queued.
    QTRY_VERIFY_WITH_TIMEOUT(!QSettings().contains(QStringLiteral("MAVLinkSigningKeys/keys/old")), 10000);
    QCOMPARE(vault().value(QStringLiteral("MAVLinkSigningKeys/keys/old")), clear);
    QVERIFY(!settingsFileBytes().contains(clear));
    // With the copy in the file gone, this restart can find the key only in the vault.
    QCOMPARE(restart()->keyNames(), QStringList{QStringLiteral("old")});
}

void MAVLinkSigningKeysTest::flushKeepsLargerTimestampAcrossLinks()
{
    OBKManualClock clock;
    // While the clock stands still, currentTimestamp() stays at one value and the links'
    // timestamps move only by signing. That makes the exact numbers below possible.
    OBKClockScope scope(&clock);
    MAVLinkSigningKeys *keys = MAVLinkSigningKeys::instance();
    QVERIFY(keys->addRawKey(QStringLiteral("shared"), keys->generateRandomHexKey()));
    const auto bytes = keys->keyBytes(QStringLiteral("shared")).value();
    // Only a view into the local above, which has to live until the last link has installed the
    // key.
    const QByteArrayView key(bytes.data(), 32);
    const uint64_t start = SigningChannel::currentTimestamp();
    {
        SigningController first(MAVLINK_COMM_9);
        {
            SigningController second(MAVLINK_COMM_10);
            QVERIFY(first.installDetectedKey(key, QStringLiteral("shared")));
            QVERIFY(second.installDetectedKey(key, QStringLiteral("shared")));
            // Each signed message moves the timestamp of this link by one, so second ends at start
            // + 5 while first, which signs nothing, stays behind.
            for (int i = 0; i < 5; ++i) {
                mavlink_message_t msg;
                mavlink_msg_heartbeat_pack_chan(255, 190, MAVLINK_COMM_10, &msg, 6, 8, 0, 0, 0);
                second.signOutgoingMessage(msg);
            }
            // The periodic flush, without letting the clock move the links' timestamps.
            QVERIFY(QMetaObject::invokeMethod(keys, "_flushTimestamps"));
            // Two links share the key, and the larger of their timestamps counts.
            QCOMPARE(keys->keyTimestamp(QStringLiteral("shared")), start + 5);
            QCOMPARE(QSettings().value(QStringLiteral("MAVLinkSigningKeys/timestamps/shared")).toULongLong(), start + 5);
        }
        // The link left behind is lower: the stored value stays.
        QVERIFY(QMetaObject::invokeMethod(keys, "_flushTimestamps"));
        QCOMPARE(QSettings().value(QStringLiteral("MAVLinkSigningKeys/timestamps/shared")).toULongLong(), start + 5);
    }
    // A later run resumes a minute above it.
    keys = restart();
    QCOMPARE(keys->keyTimestamp(QStringLiteral("shared")), start + 5);
    // Can take the channel again because first went away with its scope.
    SigningController third(MAVLINK_COMM_9);
    QVERIFY(third.installDetectedKey(key, QStringLiteral("shared")));
    uint64_t timestamp = 0;
    QString name;
    QVERIFY(third.signingSnapshot(timestamp, name));
    // The clock has not moved, so the start value comes from the stored timestamp and not from the
    // time of day.
    QCOMPARE(timestamp, start + 5 + SigningChannel::resumeMarginUnits);
    QCOMPARE(name, QStringLiteral("shared"));
}

OBK_REGISTER_TEST(MAVLinkSigningKeysTest);
#include "MAVLinkSigningKeysTest.moc"
