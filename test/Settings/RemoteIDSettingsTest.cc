/*
 * Checks how the Remote ID group accepts operator IDs, what it stores of them, and how the region
 * changes other settings and the validity flags. The settings run on a recording format, so a test
 * can look at each map of values handed to the writer and not just at the final file. init()
 * clears the file, restarts the manager and then empties the record, in that order, so that a test
 * sees its own writes alone. _anyWriteContains() searches that record for text which must not
 * appear.
 */
#include "FactSystem/SettingsFact.h"
#include "Settings/RemoteIDSettings.h"
#include "Settings/SettingsTestHelpers.h"
#include "Settings/TestSettingsFormat.h"

#include "common/OBKTestMain.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The EU operator registration number check, the public part that is kept, the
// region rules and the two flags for the user interface. The settings store
// records every write, to show that the secret characters never reach the file.
class RemoteIDSettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void euOperatorIdCheck_data();
    void euOperatorIdCheck();
    void onlyPublicPartIsKept_data();
    void onlyPublicPartIsKept();
    void storedPublicPartAcceptedAgain();
    void longValueFromCodeNeverReachesFile();
    void fullIdInHandEditedFileIsCut();
    void regionRules();
    void operatorIdFlagFollowsRegion();
    void basicIdFlag();

private:
    static RemoteIDSettings *_settings() { return SettingsManager::instance()->remoteIDSettings(); }
    static bool _anyWriteContains(const QString &text);
};

void RemoteIDSettingsTest::initTestCase()
{
    SettingsTestHelpers::useIniSettingsFile();
    // Applies to QSettings objects made with the default constructor from here on, including the
    // ones the tests use to read values back.
    QSettings::setDefaultFormat(TestSettingsFormat::recording());
}

void RemoteIDSettingsTest::cleanupTestCase()
{
    // The default format belongs to the whole process, so it is put back for whatever runs after
    // this class.
    QSettings::setDefaultFormat(QSettings::IniFormat);
}

void RemoteIDSettingsTest::init()
{
    SettingsTestHelpers::clearSettingsFile();
    SettingsTestHelpers::restartSettingsManager();
    // Comes last, since clearing the file and restarting the manager may write too, and such
    // writes would make the "something was written" check below meaningless.
    TestSettingsFormat::writes().clear();
}

bool RemoteIDSettingsTest::_anyWriteContains(const QString &text)
{
    // QSettings holds changes back for a while. The sync pushes them through the writer first, so
    // that a value still waiting is searched as well.
    QSettings().sync();
    // Each entry is the full set of keys of one write. Going through all of them also finds a
    // value that was written for a moment and then replaced.
    for (const QSettings::SettingsMap &map : std::as_const(TestSettingsFormat::writes())) {
        for (const QVariant &value : map) {
            if (value.toString().contains(text)) {
                return true;
            }
        }
    }
    return false;
}

void RemoteIDSettingsTest::euOperatorIdCheck_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("valid");

    // The accepted form is 16 public characters, then a dash that may be left out, then 3 secret
    // ones: 16 + 1 + 3 = 20, or 19 without the dash.
    QTest::newRow("20 characters with dash") << "FIN87astrdge12k8-xyz" << true;
    QTest::newRow("19 characters without dash") << "FIN87astrdge12k8xyz" << true;
    QTest::newRow("another country") << "DEU0123456789abt-abc" << true;
    // The length of 19 is right, but the dash takes a place of its own and leaves just 15 public
    // characters, so length alone does not decide.
    QTest::newRow("19 characters with a dash") << "FIN87astrdge12k-xyz" << false;
    QTest::newRow("dash at the wrong place") << "FIN87astrdge12k8x-yz" << false;
    QTest::newRow("20 characters without dash") << "FIN87astrdge12k8xyzw" << false;
    // This row changes a public character and the next one a secret character. Both fail, so the
    // check covers the two parts together, and an ID cannot be checked from its public part alone.
    QTest::newRow("base character changed") << "FIN87astrdge13k8-xyz" << false;
    QTest::newRow("secret character changed") << "FIN87astrdge12k8-xyy" << false;
    QTest::newRow("lower-case country code") << "fin87astrdge12k8-xyz" << false;
    QTest::newRow("upper-case after the country code") << "FIN87Astrdge12k8-xyz" << false;
    // Just 16 characters, with no secret part. Such a text passes validation only when it equals
    // the ID already stored, and here none is.
    QTest::newRow("other 16 characters") << "FIN87astrdge12k9" << false;
}

void RemoteIDSettingsTest::euOperatorIdCheck()
{
    QFETCH(QString, id);
    QFETCH(bool, valid);

    // The bare check and the validation of the fact are compared side by side, so the rule and the
    // message shown to the user cannot drift apart.
    QCOMPARE(RemoteIDSettings::_isEUOperatorIDValid(id), valid);
    const QString error = _settings()->operatorIDEU()->validate(id, false);
    if (valid) {
        QCOMPARE(error, QString());
    } else {
        QCOMPARE(error, QStringLiteral("Invalid Operator ID. Enter the full 19 or 20 character ID including the 3 "
                                       "secret characters."));
    }
}

void RemoteIDSettingsTest::onlyPublicPartIsKept_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("with dash") << "FIN87astrdge12k8-xyz";
    QTest::newRow("without dash") << "FIN87astrdge12k8xyz";
}

void RemoteIDSettingsTest::onlyPublicPartIsKept()
{
    QFETCH(QString, id);

    RemoteIDSettings *settings = _settings();
    settings->region()->setRawValue(1);
    // Watched from after the region change, so the single signal counted below belongs to the ID.
    // Cutting the ID to its public part must not make the flag signal a second time.
    QSignalSpy validSpy(settings, &RemoteIDSettings::operatorIDValidForRegionChanged);
    settings->operatorIDEU()->setCookedValue(id);

    QCOMPARE(settings->operatorIDEU()->rawValue().toString(), QStringLiteral("FIN87astrdge12k8"));
    QVERIFY(settings->operatorIDValidForRegion());
    QCOMPARE(validSpy.count(), 1);
    QCOMPARE(QSettings().value(QStringLiteral("RemoteID/operatorIDEU")).toString(), QStringLiteral("FIN87astrdge12k8"));
    // Without this, the search in the next line would also succeed on an empty record and prove
    // nothing.
    QVERIFY(!TestSettingsFormat::writes().isEmpty());
    QVERIFY(!_anyWriteContains(QStringLiteral("xyz")));
}

void RemoteIDSettingsTest::storedPublicPartAcceptedAgain()
{
    Fact *operatorID = _settings()->operatorIDEU();
    operatorID->setRawValue(QStringLiteral("FIN87astrdge12k8-xyz"));
    // The fact now holds just the 16 public characters, which fail the full check. They have to be
    // accepted when they equal the stored ID, or confirming the field unchanged would be an error;
    // the next line shows that one different character is refused.
    QCOMPARE(operatorID->validate(QStringLiteral("FIN87astrdge12k8"), false), QString());
    QVERIFY(!operatorID->validate(QStringLiteral("FIN87astrdge12k9"), false).isEmpty());
}

void RemoteIDSettingsTest::longValueFromCodeNeverReachesFile()
{
    // A value that fails the check is kept as written, but the file gets only 16 characters.
    Fact *operatorID = _settings()->operatorIDEU();
    operatorID->setRawValue(QStringLiteral("FIN87astrdge12k9-xyz"));
    QCOMPARE(operatorID->rawValue().toString(), QStringLiteral("FIN87astrdge12k9-xyz"));
    QCOMPARE(QSettings().value(QStringLiteral("RemoteID/operatorIDEU")).toString(), QStringLiteral("FIN87astrdge12k9"));
    QVERIFY(!_anyWriteContains(QStringLiteral("xyz")));
}

void RemoteIDSettingsTest::fullIdInHandEditedFileIsCut()
{
    // Puts the full ID into the file without going through the fact, so only the start of the
    // group can cut it. The file must be corrected too, not just the value in memory.
    QSettings().setValue(QStringLiteral("RemoteID/operatorIDEU"), QStringLiteral("FIN87astrdge12k8-xyz"));
    SettingsTestHelpers::restartSettingsManager();
    QCOMPARE(_settings()->operatorIDEU()->rawValue().toString(), QStringLiteral("FIN87astrdge12k8"));
    QCOMPARE(QSettings().value(QStringLiteral("RemoteID/operatorIDEU")).toString(), QStringLiteral("FIN87astrdge12k8"));
}

void RemoteIDSettingsTest::regionRules()
{
    RemoteIDSettings *settings = _settings();
    QCOMPARE(settings->sendOperatorID()->rawValue().toBool(), false);
    // Choosing the EU region switches sending of the operator ID on by itself.
    settings->region()->setRawValue(int(RemoteIDSettings::RegionOperation::EU));
    QCOMPARE(settings->sendOperatorID()->rawValue().toBool(), true);

    // FIXED is set while the region is still EU, so that the change to FAA has something to undo:
    // it puts the location type back to LIVE.
    settings->locationType()->setRawValue(int(RemoteIDSettings::LocationType::FIXED));
    settings->region()->setRawValue(int(RemoteIDSettings::RegionOperation::FAA));
    QCOMPARE(settings->locationType()->rawValue().toInt(), int(RemoteIDSettings::LocationType::LIVE));
}

void RemoteIDSettingsTest::operatorIdFlagFollowsRegion()
{
    RemoteIDSettings *settings = _settings();
    settings->region()->setRawValue(int(RemoteIDSettings::RegionOperation::EU));
    settings->operatorIDEU()->setRawValue(QStringLiteral("FIN87astrdge12k8-xyz"));
    QVERIFY(settings->operatorIDValidForRegion());

    QSignalSpy spy(settings, &RemoteIDSettings::operatorIDValidForRegionChanged);
    settings->region()->setRawValue(int(RemoteIDSettings::RegionOperation::FAA));
    // The EU ID is still stored, but the flag looks at the ID of the current region, and no FAA
    // one has been entered.
    QVERIFY(!settings->operatorIDValidForRegion());
    QCOMPARE(spy.count(), 1);

    settings->operatorIDFAA()->setRawValue(QStringLiteral("FA3XYZ1234"));
    QVERIFY(settings->operatorIDValidForRegion());
    QCOMPARE(spy.count(), 2);

    // The flag follows the stored values at the next start too.
    SettingsTestHelpers::restartSettingsManager();
    // The group is fetched anew, because the local pointer belongs to the manager from before the
    // restart.
    QVERIFY(_settings()->operatorIDValidForRegion());
}

void RemoteIDSettingsTest::basicIdFlag()
{
    RemoteIDSettings *settings = _settings();
    QVERIFY(!settings->basicIDValid());
    QSignalSpy spy(settings, &RemoteIDSettings::basicIDValidChanged);

    settings->basicID()->setRawValue(QStringLiteral("1581F4XFB22A1234"));
    QVERIFY(settings->basicIDValid());
    // Another ID type leaves the flag true, so no signal is due and the count stays at 1. The
    // signal tells of a changed flag, not of each write to a fact behind it.
    settings->basicIDType()->setRawValue(1);
    QVERIFY(settings->basicIDValid());
    QCOMPARE(spy.count(), 1);

    // An empty ID makes the flag false again, whatever the type, and that is the second signal.
    settings->basicID()->setRawValue(QString());
    QVERIFY(!settings->basicIDValid());
    QCOMPARE(spy.count(), 2);
}

OBK_REGISTER_TEST(RemoteIDSettingsTest);
#include "RemoteIDSettingsTest.moc"
