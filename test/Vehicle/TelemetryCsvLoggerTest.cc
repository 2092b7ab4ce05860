/*
 * Drives a telemetry CSV logger on a hand-moved clock, with a temporary folder as the save path,
 * and inspects the files it leaves there. One test checks how a single field is quoted. The other
 * takes one vehicle through a settings change and the arrival of a battery, then has Python's csv
 * module read the results. Settings come from the SettingsManager singleton, which Qt Test has
 * initTestCase set up before the test functions run.
 */
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "MAVLinkLib.h"
#include "Settings/AppSettings.h"
#include "Settings/MavlinkSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Time/OBKClock.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"
#include "Vehicle/FactGroups/BatteryFactGroupListModel.h"
#include "Vehicle/FactGroups/TelemetryCsvLogger.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

// The CSV telemetry log: when files start, their names and header, and that every file stays
// readable as CSV when groups appear after it was opened.
class TelemetryCsvLoggerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void quoting_data();
    void quoting();
    void filesFollowSettingsAndColumns();
};

void TelemetryCsvLoggerTest::initTestCase()
{
    SettingsManager::instance()->init();
}

void TelemetryCsvLoggerTest::quoting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");

    QTest::newRow("plain") << QStringLiteral("12.5") << QStringLiteral("12.5");
    QTest::newRow("comma") << QStringLiteral("1,5") << QStringLiteral("\"1,5\"");
    // Inner quotes are doubled and the whole field is wrapped: say "hi" becomes "say ""hi""".
    QTest::newRow("quote") << QStringLiteral("say \"hi\"") << QStringLiteral("\"say \"\"hi\"\"\"");
    // A line break stays a real line break inside the quotes and is not escaped.
    QTest::newRow("line break") << QStringLiteral("a\nb") << QStringLiteral("\"a\nb\"");
}

void TelemetryCsvLoggerTest::quoting()
{
    QFETCH(QString, text);
    QFETCH(QString, field);
    QCOMPARE(TelemetryCsvLogger::csvField(text), field);
}

void TelemetryCsvLoggerTest::filesFollowSettingsAndColumns()
{
    QTemporaryDir saveDir;
    QVERIFY(saveDir.isValid());
    QVERIFY(QDir(saveDir.path()).mkdir(QStringLiteral("Telemetry")));
    SettingsManager *settings = SettingsManager::instance();
    settings->appSettings()->savePath()->setRawValue(saveDir.path());
    settings->mavlinkSettings()->saveCsvTelemetry()->setRawValue(true);
    // The vehicle is not armed in this test, so this setting decides whether a file may start.
    settings->mavlinkSettings()->telemetrySaveNotArmed()->setRawValue(false);
    const QDir telemetryDir(saveDir.filePath(QStringLiteral("Telemetry")));

    // Declared first so that the clock outlives the scope, the vehicle and the logger, which are
    // destroyed in reverse order.
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    Vehicle vehicle(MAV_AUTOPILOT_GENERIC, MAV_TYPE_GENERIC);
    auto *logger = new TelemetryCsvLogger(&vehicle);
    // The comma forces quoting in the hobbs column, which the Python script reads back as 1,5.
    vehicle.hobbs()->setRawValue(QStringLiteral("1,5"));

    clock.advance(TelemetryCsvLogger::kRowIntervalMsecs);
    QVERIFY(telemetryDir.entryList(QDir::Files).isEmpty());

    settings->mavlinkSettings()->telemetrySaveNotArmed()->setRawValue(true);
    clock.advance(TelemetryCsvLogger::kRowIntervalMsecs);
    // No advance lies between the row and this line, so the clock still gives the second used in
    // the file name.
    const QString firstName = QStringLiteral("%1 vehicle%2.csv")
                                  .arg(OBKClock::nowUtc().toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss")))
                                  .arg(vehicle.id());
    QCOMPARE(telemetryDir.entryList(QDir::Files), QStringList{firstName});
    QCOMPARE(logger->fileName(), telemetryDir.filePath(firstName));

    // A battery first seen now brings columns the open file's header lacks.
    mavlink_battery_status_t status{};
    status.id = 1;
    mavlink_message_t message{};
    mavlink_msg_battery_status_encode(1, 1, &message, &status);
    static_cast<BatteryFactGroupListModel *>(vehicle.batteries())->handleMessageForFactGroupCreation(&vehicle, message);
    // Two intervals must add one file, not two: the new header serves the following rows as well.
    clock.advance(TelemetryCsvLogger::kRowIntervalMsecs);
    clock.advance(TelemetryCsvLogger::kRowIntervalMsecs);
    // Names begin with year, month and day, so sorting by name puts the older file first.
    const QStringList files = telemetryDir.entryList(QDir::Files, QDir::Name);
    QCOMPARE(files.size(), 2);

    QFile first(telemetryDir.filePath(files.first()));
    QVERIFY(first.open(QIODevice::ReadOnly));
    QVERIFY(first.readLine().startsWith("Timestamp,roll,pitch,heading,"));
    QFile second(telemetryDir.filePath(files.last()));
    QVERIFY(second.open(QIODevice::ReadOnly));
    // The commas on both sides make this match a whole column name.
    QVERIFY(second.readAll().contains(",battery1.id,"));

    // An independent CSV reader finds every row as wide as its header, and the comma kept inside its field.
    const QString script = QStringLiteral(
        "import csv, sys\n"
        "for path in sys.argv[1:]:\n"
        "    rows = list(csv.reader(open(path, newline='')))\n"
        "    assert len(rows) >= 2, path\n"
        "    assert all(len(r) == len(rows[0]) for r in rows), path\n"
        "    assert all(r[rows[0].index('hobbs')] == '1,5' for r in rows[1:]), path\n");
    QProcess python;
    python.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script, first.fileName(), second.fileName()});
    // Also false when python3 cannot be started, so that fails here and not at the exit code.
    QVERIFY(python.waitForFinished(60000));
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
}

OBK_REGISTER_TEST(TelemetryCsvLoggerTest);
#include "TelemetryCsvLoggerTest.moc"
