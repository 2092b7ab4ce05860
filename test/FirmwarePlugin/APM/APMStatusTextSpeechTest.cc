/*
 * Checks how ArduPilot status texts are translated for speech: a text is matched against rules
 * from a JSON file and rebuilt from the translated rule and the captured values. Most tests call
 * useFixture(), which installs a small rules file and a counting translator, and then compare the
 * output of statusTextForSpeech(). The lookup tables are built on demand and belong to a locale,
 * so the language and failure tests look at when they are built again. Rules file, translator and
 * default locale are shared by the whole process, and cleanup() must restore them after each run.
 */
#include "common/OBKTestMain.h"

#include "FirmwarePlugin/APM/APMStatusTextSpeech.h"

#include <QtCore/QHash>
#include <QtCore/QLocale>
#include <QtTest/QtTest>

// Status texts turned into the operator's language: the translations come from
// a table the test installs in place of the program's JSON translations.
class APMStatusTextSpeechTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void withoutTranslationTextsStayUnchanged();
    void prearmTextsGetTranslatedPrefixAndValues_data();
    void prearmTextsGetTranslatedPrefixAndValues();
    void generalTexts_data();
    void generalTexts();
    void sharedRulesFileSpeaksTranslatedFailsafe();
    void tablesRebuildWhenLanguageChanges();
    void brokenRulesFilesLeaveTextsUnchanged_data();
    void brokenRulesFilesLeaveTextsUnchanged();

private:
    // Installs the fixture rules and a translator backed by the given hash. A source absent from
    // the hash counts as having no translation.
    void useFixture(const QHash<QString, QString> &translations);

    // The default locale found before the test, put back by cleanup() because a test may replace
    // it.
    QLocale _locale;
    // Number of translator calls since init(). It grows only when tables are built, which makes a
    // rebuild visible even if the spoken text stays the same.
    int _translations = 0;
};

namespace {

// OBK_TEST_SOURCE_DIR has to be a string literal, as it is joined with the rest of the path at
// compile time.
const QString fixturePath = QStringLiteral(OBK_TEST_SOURCE_DIR "/FirmwarePlugin/APM/APMStatusTextSpeechRules.json");

// Translations of the fixture rules, in a made-up language that marks every
// word so that a text passed through unchanged can never look translated.
const QHash<QString, QString> fixtureTranslations = {
    {QStringLiteral("PreArm: "), QStringLiteral("VOR: ")},
    {QStringLiteral("Airspeed %d not healthy"), QStringLiteral("Fahrt %d krank")},
    {QStringLiteral("Motors: %s"), QStringLiteral("Motoren: %s")},
    {QStringLiteral("AHRS: waiting for home"), QStringLiteral("AHRS: warte auf Heimat")},
    {QStringLiteral("%s Failsafe On: %s"), QStringLiteral("Notfall %s: %s")},
    {QStringLiteral("%s Failsafe On: switched to %s"), QStringLiteral("Notfall %s: gewechselt zu %s")},
    // Values placed by position: the second capture goes first.
    {QStringLiteral("Battery %d is %s %.2fV used %.0f mAh"), QStringLiteral("Akku %d %s: %.2f Volt, %.0f mAh")},
    {QStringLiteral("Check %s"), QStringLiteral("Prüfe %s")},
    {QStringLiteral("Code %c%c"), QStringLiteral("Kode %c-%c")},
    {QStringLiteral("Depth %o, mask 0x%02x"), QStringLiteral("Tiefe %o Maske %x")},
    {QStringLiteral("Gain % d"), QStringLiteral("Verstärkung %d")},
    // A translation equal to its source is no translation.
    {QStringLiteral("Identity %d"), QStringLiteral("Identity %d")},
    {QStringLiteral("Mission done"), QStringLiteral("Auftrag fertig")},
    // Fewer specifiers than the source: the extra value is dropped.
    {QStringLiteral("Value %u"), QStringLiteral("Wert")},
    {QStringLiteral("EKF3 core %d unhealthy"), QStringLiteral("EKF3 Kern %d krank")},
    {QStringLiteral("%u of %u ESCs are not running"), QStringLiteral("%u von %u Reglern stehen")},
    {QStringLiteral("RTL"), QStringLiteral("Heimkehr")},
};

} // namespace

void APMStatusTextSpeechTest::init()
{
    _locale = QLocale();
    _translations = 0;
}

// Runs after failed tests too, so a broken check cannot leave the made-up language or a foreign
// locale to the next test. Dropping the translator also matters because the one from useFixture()
// holds a pointer to this object.
void APMStatusTextSpeechTest::cleanup()
{
    QLocale::setDefault(_locale);
    APMStatusTextSpeech::setRulesFile(QString());
    APMStatusTextSpeech::setTranslator({});
}

void APMStatusTextSpeechTest::useFixture(const QHash<QString, QString> &translations)
{
    APMStatusTextSpeech::setRulesFile(fixturePath);
    // The hash is captured by value, as the translator is called later, when the tables are built,
    // and the caller's hash may be a local variable.
    APMStatusTextSpeech::setTranslator([this, translations](const QString &source) {
        ++_translations;
        return translations.value(source);
    });
}

void APMStatusTextSpeechTest::withoutTranslationTextsStayUnchanged()
{
    // The program's own translator and rules file, no language installed.
    const QString texts[] = {
        QStringLiteral("PreArm: Airspeed 2 not healthy"), QStringLiteral("Battery Failsafe On: switched to RTL"),
        QStringLiteral("Arm: Throttle too high"), QStringLiteral("something the firmware never says"),
    };
    for (const QString &text : texts) {
        QCOMPARE(APMStatusTextSpeech::statusTextForSpeech(text), text);
    }
    const APMStatusTextSpeech::SpeechTables &tables = APMStatusTextSpeech::tables();
    // Rules without a translation get no entry, so the tables are loaded yet empty and there is
    // nothing a text could match.
    QVERIFY(tables.loaded);
    QVERIFY(tables.messages.exact.isEmpty() && tables.messages.patterns.isEmpty());
    QVERIFY(tables.prearmMessages.exact.isEmpty() && tables.prearmMessages.patterns.isEmpty());
    QVERIFY(tables.subReasons.exact.isEmpty() && tables.subReasons.patterns.isEmpty());
}

// A pre-arm text is handled in parts: the prefix, the message after it, and a sub reason captured
// by that message. "PreArm: Motors: 2 of 4 ESCs are not running" gives "VOR: ", then "Motors: %s"
// with its captured value, which itself matches "%u of %u ESCs are not running" and becomes "2 von
// 4 Reglern stehen".
void APMStatusTextSpeechTest::prearmTextsGetTranslatedPrefixAndValues_data()
{
    QTest::addColumn<bool>("prefixTranslated");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("spoken");

    QTest::newRow("value in place") << true << "PreArm: Airspeed 2 not healthy" << "VOR: Fahrt 2 krank";
    QTest::newRow("negative value") << true << "PreArm: Airspeed -1 not healthy" << "VOR: Fahrt -1 krank";
    QTest::newRow("no prefix translation") << false << "PreArm: Airspeed 2 not healthy" << "PreArm: Fahrt 2 krank";
    QTest::newRow("exact text") << true << "PreArm: AHRS: waiting for home" << "VOR: AHRS: warte auf Heimat";
    // The translated "PreArm: " also stands in for "Arm: ". Without that translation each text
    // keeps the prefix it came with, as the next row shows.
    QTest::newRow("arm takes the translated prefix") << true << "Arm: Airspeed 3 not healthy" << "VOR: Fahrt 3 krank";
    QTest::newRow("arm keeps its own prefix") << false << "Arm: Airspeed 3 not healthy" << "Arm: Fahrt 3 krank";
    QTest::newRow("sub reason by pattern") << true << "PreArm: Motors: 2 of 4 ESCs are not running"
                                           << "VOR: Motoren: 2 von 4 Reglern stehen";
    QTest::newRow("sub reason exact") << true << "PreArm: Motors: RTL" << "VOR: Motoren: Heimkehr";
    // A captured value without a rule is inserted as it is, while the message around it is still
    // translated.
    QTest::newRow("unknown sub reason stays") << true << "PreArm: Motors: spinning" << "VOR: Motoren: spinning";
    // The general table is not asked for pre-arm texts.
    QTest::newRow("unknown prearm text") << true << "PreArm: Mission done" << "PreArm: Mission done";
    QTest::newRow("prefix is case-sensitive") << true << "prearm: Airspeed 2 not healthy"
                                              << "prearm: Airspeed 2 not healthy";
}

void APMStatusTextSpeechTest::prearmTextsGetTranslatedPrefixAndValues()
{
    QFETCH(bool, prefixTranslated);
    QFETCH(QString, text);
    QFETCH(QString, spoken);

    QHash<QString, QString> translations = fixtureTranslations;
    if (!prefixTranslated) {
        // Removing this one entry leaves the messages translated, which separates the handling of
        // the prefix from that of the body.
        translations.remove(QStringLiteral("PreArm: "));
    }
    useFixture(translations);
    QCOMPARE(APMStatusTextSpeech::statusTextForSpeech(text), spoken);
}

void APMStatusTextSpeechTest::generalTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("spoken");

    // More literal text wins: 26 literal characters against 14.
    QTest::newRow("longer pattern first") << "Battery Failsafe On: switched to RTL" << "Notfall Battery: gewechselt zu Heimkehr";
    QTest::newRow("shorter pattern otherwise") << "Battery Failsafe On: landing" << "Notfall Battery: landing";
    QTest::newRow("floats and strings") << "Battery 1 is low 10.52V used 1200 mAh" << "Akku 1 low: 10.52 Volt, 1200 mAh";
    // Numbers are carried over as the text that was captured, not formatted anew: 1.5e+01 stays so
    // despite the %.2f in the rule.
    QTest::newRow("float with exponent") << "Battery 2 is ok 1.5e+01V used 0 mAh" << "Akku 2 ok: 1.5e+01 Volt, 0 mAh";
    QTest::newRow("exact") << "Mission done" << "Auftrag fertig";
    QTest::newRow("exact is case-sensitive") << "mission done" << "mission done";
    // The value captured by "Check %s" is looked up among the sub reasons, where "EKF3 core %d
    // unhealthy" matches with 1.
    QTest::newRow("sub reason inside") << "Check EKF3 core 1 unhealthy" << "Prüfe EKF3 Kern 1 krank";
    QTest::newRow("string takes one character") << "Check x" << "Prüfe x";
    QTest::newRow("string needs a character") << "Check " << "Check ";
    QTest::newRow("char is one character") << "Code AB" << "Kode A-B";
    // Each %c takes exactly one character and the match must reach the end of the text, so the
    // third letter makes it fail.
    QTest::newRow("char refuses two") << "Code ABC" << "Code ABC";
    // The 0x is literal text of the source rule, so only "aF" is captured, with its case kept. The
    // translation has no 0x and none is added.
    QTest::newRow("octal and hex of both cases") << "Depth 17, mask 0xaF" << "Tiefe 17 Maske aF";
    QTest::newRow("octal refuses 8") << "Depth 18, mask 0x0f" << "Depth 18, mask 0x0f";
    QTest::newRow("unsigned takes a minus") << "Value -3" << "Wert";
    // In printf notation the space is a flag, so "% d" is one specifier and not a percent sign
    // followed by text.
    QTest::newRow("percent space letter is a specifier") << "Gain -7" << "Verstärkung -7";
    QTest::newRow("identity translation not in tables") << "Identity 5" << "Identity 5";
    QTest::newRow("whole text only") << "Mission done now" << "Mission done now";
}

void APMStatusTextSpeechTest::generalTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, spoken);

    useFixture(fixtureTranslations);
    QCOMPARE(APMStatusTextSpeech::statusTextForSpeech(text), spoken);
}

void APMStatusTextSpeechTest::sharedRulesFileSpeaksTranslatedFailsafe()
{
    // The built-in rules, every entry translated by marking it.
    APMStatusTextSpeech::setTranslator([](const QString &source) { return QStringLiteral("<") + source + QStringLiteral(">"); });
    QCOMPARE(APMStatusTextSpeech::statusTextForSpeech(QStringLiteral("Battery Failsafe On: switched to RTL")),
             QStringLiteral("<Battery Failsafe On: switched to RTL>"));
    QCOMPARE(APMStatusTextSpeech::statusTextForSpeech(QStringLiteral("PreArm: AHRS: waiting for home")),
             QStringLiteral("<PreArm: ><AHRS: waiting for home>"));
    const APMStatusTextSpeech::SpeechTables &tables = APMStatusTextSpeech::tables();
    // Guards the order check below, which would pass trivially on an empty or nearly empty table.
    QVERIFY(tables.messages.patterns.size() > 100);
    for (qsizetype i = 1; i < tables.messages.patterns.size(); ++i) {
        // Longest literal text first, equal lengths allowed. The order decides which rule wins
        // when several match the same text.
        QVERIFY(tables.messages.patterns[i - 1].literalLength >= tables.messages.patterns[i].literalLength);
    }
}

// Changing the default locale sends the speech code no notice, so the change has to be noticed at
// the next lookup. The translator returns the same words for both locales; only the call count and
// the stored locale name reveal the rebuild.
void APMStatusTextSpeechTest::tablesRebuildWhenLanguageChanges()
{
    useFixture(fixtureTranslations);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(APMStatusTextSpeech::statusTextForSpeech(QStringLiteral("Mission done")), QStringLiteral("Auftrag fertig"));
    const int afterFirstBuild = _translations;
    QVERIFY(afterFirstBuild > 0);
    QCOMPARE(APMStatusTextSpeech::statusTextForSpeech(QStringLiteral("Mission done")), QStringLiteral("Auftrag fertig"));
    // The second lookup in the same language is served from the existing tables, without a single
    // translator call.
    QCOMPARE(_translations, afterFirstBuild);
    QCOMPARE(APMStatusTextSpeech::tables().localeName, QStringLiteral("de_DE"));

    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    QCOMPARE(APMStatusTextSpeech::statusTextForSpeech(QStringLiteral("Mission done")), QStringLiteral("Auftrag fertig"));
    // The same rules are translated once more for the new locale, so the total is exactly twice
    // the first count.
    QCOMPARE(_translations, 2 * afterFirstBuild);
    QCOMPARE(APMStatusTextSpeech::tables().localeName, QStringLiteral("fr_FR"));
}

void APMStatusTextSpeechTest::brokenRulesFilesLeaveTextsUnchanged_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("warning");

    // Empty content stands for a file that is never created, see the test body.
    QTest::newRow("missing") << QByteArray() << "Unable to open";
    QTest::newRow("not json") << QByteArray("{\"fileType\": ") << "Unable to parse";
    // This file and the next are valid JSON and hold a rule the fixture can translate to "Auftrag
    // fertig". An unchanged text therefore shows that the whole file was refused because of its
    // header.
    QTest::newRow("other file type") << QByteArray(R"({"fileType": "Other", "version": 1, "messages": ["Mission done"]})")
                                     << "Invalid";
    QTest::newRow("other version") << QByteArray(R"({"fileType": "APMStatusTextSpeech", "version": 2, "messages": ["Mission done"]})")
                                   << "Invalid";
}

void APMStatusTextSpeechTest::brokenRulesFilesLeaveTextsUnchanged()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, warning);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rules.json"));
    if (!content.isEmpty()) {
        // The inner scope closes the file, so its content is on disk before the rules are read.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    useFixture(fixtureTranslations);
    // Must follow useFixture(), which sets the fixture's rules file; the translator installed
    // there stays in use.
    APMStatusTextSpeech::setRulesFile(path);
    // Announced before the lookup because the file is read during it. The test fails if no warning
    // starting with this text appears.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^") + warning));
    QCOMPARE(APMStatusTextSpeech::statusTextForSpeech(QStringLiteral("Mission done")), QStringLiteral("Mission done"));
    // One warning per language: the failed load is not retried.
    QCOMPARE(APMStatusTextSpeech::statusTextForSpeech(QStringLiteral("Mission done")), QStringLiteral("Mission done"));
}

OBK_REGISTER_TEST(APMStatusTextSpeechTest);
#include "APMStatusTextSpeechTest.moc"
