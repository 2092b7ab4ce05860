/*
 * Feeds argument lists to OBKCommandLineParser and compares the result with data tables. parse()
 * and flags() call the parser inside the test process and look at the returned struct, while
 * filterUpdaterArgs() checks the removal of installer hook arguments by itself. Inputs that make
 * the parser exit would take the test run down with them, so processEnds() starts the program as a
 * child process and checks its output and exit code.
 */
#include "Utilities/OBKCommandLineParser.h"

#include "common/OrbiskProcess.h"
#include "common/OBKTestMain.h"

#include <QtTest/QtTest>

using ParseResult = OBKCommandLineParser::CommandLineParseResult;

class OBKCommandLineParserTest : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void flags();
    void filterUpdaterArgs_data();
    void filterUpdaterArgs();
    void processEnds_data();
    void processEnds();

private:
    static QStringList withProgram(const QStringList &args);
};

// Element 0 of an argument list is the program name by convention, so a row's first argument has
// to sit at index 1.
QStringList OBKCommandLineParserTest::withProgram(const QStringList &args)
{
    return QStringList{QStringLiteral("orbisk")} + args;
}

// Rows leave out the program name, which parse() adds. A failing row needs the full error text,
// because parse() expects it both as a logged warning and as errorMessage.
void OBKCommandLineParserTest::parse_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("systemId"); // -1: none
    QTest::addColumn<QString>("logging"); // null: none
    QTest::addColumn<QString>("error");

    // Null and not merely empty: parse() uses isNull() on the logging column to expect no logging
    // option at all.
    const QString none;
    QTest::newRow("no arguments") << QStringList{} << true << -1 << none << none;
    // The next four rows give the same value in four spellings: after a colon, as a separate word,
    // after an equals sign, and with a single dash before the long name.
    QTest::newRow("system-id colon") << QStringList{"--system-id:7"} << true << 7 << none << none;
    QTest::newRow("system-id blank") << QStringList{"--system-id", "7"} << true << 7 << none << none;
    QTest::newRow("system-id equals") << QStringList{"--system-id=7"} << true << 7 << none << none;
    QTest::newRow("system-id single dash") << QStringList{"-system-id", "7"} << true << 7 << none << none;
    // 1 and 255 are the ends of the accepted range; the rows for 0 and 256 step just outside it.
    QTest::newRow("system-id 1") << QStringList{"--system-id=1"} << true << 1 << none << none;
    QTest::newRow("system-id 255") << QStringList{"--system-id:255"} << true << 255 << none << none;
    QTest::newRow("system-id 0") << QStringList{"--system-id:0"} << false << -1 << none
                                 << "Invalid System ID (must be 1-255): 0";
    QTest::newRow("system-id 256") << QStringList{"--system-id=256"} << false << -1 << none
                                   << "Invalid System ID (must be 1-255): 256";
    QTest::newRow("system-id negative") << QStringList{"--system-id=-3"} << false << -1 << none
                                        << "Invalid System ID (must be 1-255): -3";
    // With base detection this would be 16 and in range. The error shows that only decimal digits
    // are taken.
    QTest::newRow("system-id hex") << QStringList{"--system-id", "0x10"} << false << -1 << none
                                   << "Invalid System ID (must be 1-255): 0x10";
    QTest::newRow("system-id word") << QStringList{"--system-id:abc"} << false << -1 << none
                                    << "Invalid System ID (must be 1-255): abc";
    QTest::newRow("stray word") << QStringList{"mission.plan"} << false << -1 << none
                                << "Unexpected positional arguments: mission.plan";
    // The option before them takes no value, so both words are stray; they are listed in order,
    // joined by a comma.
    QTest::newRow("two stray words after an option")
        << QStringList{"--clear-cache", "a", "b"} << false << -1 << none << "Unexpected positional arguments: a, b";
    // Only "a" is named, so the option after it was not taken for a positional argument. The bad
    // system id goes unreported because stray words are reported first.
    QTest::newRow("options after a stray word still parse")
        << QStringList{"a", "--system-id=0"} << false << -1 << none << "Unexpected positional arguments: a";
    QTest::newRow("logging colon") << QStringList{"--logging:Comms"} << true << -1 << "Comms" << none;
    // The first colon ends the option name, giving "logging" and "Comms.LinkManager:verbose".
    QTest::newRow("logging value with colons splits once")
        << QStringList{"--logging:Comms.LinkManager:verbose"} << true << -1 << "Comms.LinkManager:verbose" << none;
    // With nothing after the colon the argument acts like a plain --logging, which takes its value
    // from the next word.
    QTest::newRow("logging bare colon takes the next word")
        << QStringList{"--logging:", "full"} << true << -1 << "full" << none;
    QTest::newRow("logging equals keeps colons")
        << QStringList{"--logging=a:b"} << true << -1 << "a:b" << none;
    // The version word goes away with the hook. Left in, "1.2.3" would be reported as a stray
    // word.
    QTest::newRow("updater hook with separate value")
        << QStringList{"--veloapp-install", "1.2.3", "--system-id=9"} << true << 9 << none << none;
    QTest::newRow("updater hook with equals") << QStringList{"--veloapp-updated=1.2.3"} << true << -1 << none << none;
    // The hook already has its value after the colon, so the next word is not swallowed and counts
    // as stray.
    QTest::newRow("updater hook with colon then a word")
        << QStringList{"--squirrel-firstrun:x", "stray"} << false << -1 << none << "Unexpected positional arguments: stray";
    // A hook does not take a following option as its value, so --logging survives and still gets
    // "Main".
    QTest::newRow("updater hook followed by an option")
        << QStringList{"--squirrel-install", "--logging", "Main"} << true << -1 << "Main" << none;
}

void OBKCommandLineParserTest::parse()
{
    QFETCH(QStringList, args);
    QFETCH(bool, ok);
    QFETCH(int, systemId);
    QFETCH(QString, logging);
    QFETCH(QString, error);

    // This form of ignoreMessage matches the whole text, so the logged warning must equal the
    // error exactly.
    if (!ok) {
        QTest::ignoreMessage(QtWarningMsg, qPrintable(error));
    }
    const ParseResult result = OBKCommandLineParser::parseCommandLineArgs(withProgram(args));
    QCOMPARE(result.statusCode, ok ? ParseResult::Status::Ok : ParseResult::Status::Error);
    QVERIFY(result.parser);
    QCOMPARE(result.errorMessage.value_or(QString()), error);
    // -1 is outside the valid range, so it can stand for "no system id" in the table.
    QCOMPARE(result.systemId.has_value(), systemId >= 0);
    if (systemId >= 0) {
        QCOMPARE(int(*result.systemId), systemId);
    }
    // Checked apart from the value, since a null and an empty QString compare equal and the next
    // line could not tell a missing option from an empty one.
    QCOMPARE(result.loggingOptions.has_value(), !logging.isNull());
    QCOMPARE(result.loggingOptions.value_or(QString()), logging);
}

// Parses once without arguments to show that the flags default to false, then once with all eight
// set together.
void OBKCommandLineParserTest::flags()
{
    const ParseResult none = OBKCommandLineParser::parseCommandLineArgs(withProgram({}));
    QVERIFY(!none.clearSettings && !none.clearCache && !none.logOutput && !none.simpleBootTest && !none.fakeMobile
            && !none.allowMultiple && !none.softwareRendering && !none.noWindowsAssertUI);

    const ParseResult all = OBKCommandLineParser::parseCommandLineArgs(withProgram(
        {"--clear-settings", "--clear-cache", "--log-output", "--simple-boot-test", "--fake-mobile", "--allow-multiple",
         "--swrast", "--no-windows-assert-ui"}));
    QCOMPARE(all.statusCode, ParseResult::Status::Ok);
    QVERIFY(all.clearSettings && all.clearCache && all.logOutput && all.simpleBootTest && all.fakeMobile
            && all.allowMultiple && all.softwareRendering && all.noWindowsAssertUI);

    // An invalid system id stops the parse before the flags are read.
    QTest::ignoreMessage(QtWarningMsg, "Invalid System ID (must be 1-255): 0");
    const ParseResult early = OBKCommandLineParser::parseCommandLineArgs(withProgram({"--system-id=0", "--allow-multiple"}));
    QCOMPARE(early.statusCode, ParseResult::Status::Error);
    QVERIFY(!early.allowMultiple);
}

// Rows start with the program name here, because the test passes them on without withProgram().
void OBKCommandLineParserTest::filterUpdaterArgs_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("kept");

    QTest::newRow("nothing to drop") << QStringList{"orbisk", "--swrast"} << QStringList{"orbisk", "--swrast"};
    QTest::newRow("hook and its word") << QStringList{"orbisk", "--veloapp-install", "1.0", "--swrast"}
                                       << QStringList{"orbisk", "--swrast"};
    // The value is part of the hook argument, so "word" belongs to the program and stays.
    QTest::newRow("hook with equals keeps the next word")
        << QStringList{"orbisk", "--veloapp-install=1.0", "word"} << QStringList{"orbisk", "word"};
    QTest::newRow("hook with colon keeps the next word")
        << QStringList{"orbisk", "--squirrel-updated:1.0", "word"} << QStringList{"orbisk", "word"};
    // The leading dash marks "-x" as an option and not as the hook's value.
    QTest::newRow("hook before an option") << QStringList{"orbisk", "--squirrel-obsolete", "-x"}
                                           << QStringList{"orbisk", "-x"};
    // No argument follows, so the look at the next word must stop at the end of the list.
    QTest::newRow("hook last") << QStringList{"orbisk", "--veloapp-uninstall"} << QStringList{"orbisk"};
    // Not recognised as a hook, so the "1" after it is kept as well.
    QTest::newRow("prefix is case-sensitive") << QStringList{"orbisk", "--VELOAPP-install", "1"}
                                              << QStringList{"orbisk", "--VELOAPP-install", "1"};
}

void OBKCommandLineParserTest::filterUpdaterArgs()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, kept);
    QCOMPARE(OBKCommandLineParser::filterUpdaterArgs(args), kept);
}

// Help, version and malformed options end the process inside the parser.
void OBKCommandLineParserTest::processEnds_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("text");

    QTest::newRow("help") << QStringList{"--help"} << 0 << "Orbisk custom build - Brakka Mod";
    QTest::newRow("help lists the options") << QStringList{"-h"} << 0 << "--no-windows-assert-ui";
    QTest::newRow("version") << QStringList{"--version"} << 0 << "OBK-Brakka-Mod v5.1.106";
    QTest::newRow("unknown option") << QStringList{"--no-such-option"} << 1 << "Unknown option 'no-such-option'";
    // The same bare colon as in parse_data, but with no next word to take. The message names the
    // option without its colon.
    QTest::newRow("logging bare colon last") << QStringList{"--logging:"} << 1 << "Missing value after '--logging'";
    // The parser itself returns an error status for this input, as parse() shows; the program then
    // turns that into exit code 1.
    QTest::newRow("invalid system id") << QStringList{"--system-id", "0"} << 1 << "Invalid System ID (must be 1-255): 0";
    QTest::newRow("stray word") << QStringList{"file.plan"} << 1 << "Unexpected positional arguments: file.plan";
}

void OBKCommandLineParserTest::processEnds()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, text);

    // Declared before the process object that is given it, so it is destroyed after that object.
    const OrbiskProcess::Home home;
    OrbiskProcess orbisk(home);
    QVERIFY(orbisk.run(args));
    // An exit code means something only after a normal exit, so a crash is ruled out first.
    QCOMPARE(orbisk.exitStatus(), QProcess::NormalExit);
    QVERIFY2(orbisk.output().contains(text), qPrintable(orbisk.output()));
    QCOMPARE(orbisk.exitCode(), exitCode);
    // Nothing started: no settings file was made.
    QVERIFY(!QFile::exists(home.settingsFile()));
}

OBK_REGISTER_TEST(OBKCommandLineParserTest);
#include "OBKCommandLineParserTest.moc"
