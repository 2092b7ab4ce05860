/*
 * Parses ULog bytes and compares the resulting series, time range, modes, parameters, events and
 * warnings with known values. The input is a sample log, a damaged copy of one, or a log that
 * ULogWriter builds in memory: formats first, then subscriptions that tie an id to a topic, then
 * records under that id. Tests that count log lines create a LogLineRecorder before the parse they
 * watch. The model counts time in seconds while the log counts microseconds, so a record stamped
 * 13000000 is expected at 13.0.
 */
#include "AnalyzeView/LogViewer/PX4ULog/ULogFullHandler.h"
#include "AnalyzeView/LogViewer/PX4ULog/ULogParser.h"
#include "Utilities/FlightLog/FlightLogWriters.h"
#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRandomGenerator>
#include <QtTest/QtTest>

#include <cstring>

// PX4 ULogs into the log model: the shared sample logs, logs made byte by byte for the cases
// they do not show, and hostile files.
class ULogParserTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once for each row
    // added there. Renaming one of the two breaks the pair.
    void sampleLogs_data();
    void sampleLogs();
    void sampleTimeRange_data();
    void sampleTimeRange();
    void sampleArraysAndNested_data();
    void sampleArraysAndNested();
    void failures_data();
    void failures();
    void seriesAndTimeline();
    void recordsOutOfStep();
    void arraysAndNestedMessages();
    void recordsStampedZero();
    void corruptionResynchronises_data();
    void corruptionResynchronises();
    void damagedLogs_data();
    void damagedLogs();
    void cutLogIsNoDamage();
    void parametersAndDefaults();
    void cancelAfterFirstPiece();
    void hostileFiles();
    void formatsPastLimits_data();
    void formatsPastLimits();
};

namespace {

// The trailing slash is part of the value, as file names are appended directly.
const QString kSamples = QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/samples/px4-ulog/");

// Cancel comes before progress here, but parseBuffer() takes progress first, so the two are
// swapped on the way. The parser gets a plain pointer and a size, and the bytes need to live until
// the call returns.
LogParseResult parseULog(const QByteArray &bytes, const LogParseCancel &cancel = nullptr,
                         const LogParseProgress &progress = {})
{
    return ULogParser::parseBuffer(bytes.constData(), bytes.size(), progress, cancel);
}

int countType(const QVariantList &events, const QString &type)
{
    int n = 0;
    for (const QVariant &event : events) {
        n += event.toMap().value("type") == type ? 1 : 0;
    }
    return n;
}

// Ten bytes in the order timestamp, nav_state, vehicle_type. They fit only a vehicle_status format
// that declares those three fields in that order without padding between them.
QByteArray statusPayload(uint64_t timestampUs, uint8_t navState, uint8_t vehicleType)
{
    return ULogWriter::le(timestampUs) + QByteArray(1, static_cast<char>(navState))
           + QByteArray(1, static_cast<char>(vehicleType));
}

} // namespace

void ULogParserTest::sampleLogs_data()
{
    QTest::addColumn<QString>("file");
    // In this column and in dropouts, -1 makes sampleLogs() skip the check for that log.
    QTest::addColumn<int>("warnings");
    QTest::addColumn<bool>("someDefault");
    QTest::addColumn<bool>("appended");
    QTest::addColumn<int>("dropouts");
    QTest::addColumn<QString>("seriesPrefix");

    QTest::newRow("small") << "sample_log_small.ulg" << -1 << false << false << 1 << "sensor_accel[2].";
    QTest::newRow("events") << "sample_px4_events.ulg" << 2 << true << false << -1 << "vehicle_status.";
    QTest::newRow("appended") << "sample_appended_multiple.ulg" << -1 << false << true << -1 << "vehicle_status.";
    QTest::newRow("tagged and defaults") << "sample_logging_tagged_and_default_params.ulg" << -1 << true << false << -1
                                         << "vehicle_status.";
}

void ULogParserTest::sampleLogs()
{
    QFETCH(QString, file);
    QFETCH(int, warnings);
    QFETCH(bool, someDefault);
    QFETCH(bool, appended);
    QFETCH(int, dropouts);
    QFETCH(QString, seriesPrefix);

    LogLineRecorder log(QStringLiteral("AnalyzeView."));
    QList<float> progress;
    const LogParseResult result = ULogParser::parseFile(kSamples + file, [&progress](float f) { progress.append(f); }, nullptr);
    QVERIFY2(result.ok, qPrintable(result.errorMessage));
    QCOMPARE(result.firmwareType, 1);
    QCOMPARE(progress.last(), 1.0f);
    QVERIFY(!result.modeSegments.isEmpty());
    QVERIFY(result.series.contains("vehicle_status.nav_state"));
    if (warnings >= 0) {
        QCOMPARE(countType(result.events, "warning"), warnings);
    }
    // PX4 logs a default only for a parameter whose value differs from it: these logs give
    // defaults, and no value equals its own.
    bool anyDefault = false;
    for (const QVariant &parameter : result.parameters) {
        const QVariantMap p = parameter.toMap();
        anyDefault = anyDefault || p.value("hasDefault").toBool();
        // Without a default the right side is false, so isDefault must be false too. With one, the
        // exact comparison is enough for these logs; parametersAndDefaults() covers values that
        // are equal only within a tolerance.
        QCOMPARE(p.value("isDefault").toBool(), p.value("hasDefault").toBool() && p.value("value") == p.value("defaultValue"));
    }
    QCOMPARE(anyDefault, someDefault);
    // Appended offsets are reported as a log line and nothing more: the same row still expects ok
    // and an empty warning message.
    QCOMPARE(log.contains("File contains appended offsets - this is not supported"), appended);
    // A whole log is never called damaged.
    QCOMPARE(log.count(QStringLiteral("Message corruption detected")), 0);
    QCOMPARE(result.warningMessage, QString());
    if (dropouts >= 0) {
        QCOMPARE(result.dropouts.size(), dropouts);
        const QVariantMap gap = result.dropouts.first().toMap();
        // Start and end are in seconds, so the difference times 1000 is in milliseconds. Rounding
        // removes the error left by subtracting two doubles, which could turn 30 into 29.999.
        QCOMPARE(qRound((gap.value("end").toDouble() - gap.value("start").toDouble()) * 1000), 30);
    }
    QVERIFY(std::any_of(result.plottableFields.cbegin(), result.plottableFields.cend(),
                        [&](const QString &name) { return name.startsWith(seriesPrefix); }));
    for (const QString &name : result.plottableFields) {
        QVERIFY(result.availableFields.contains(name));
    }
}

// The time range spans the logged flight: topics PX4 logged with a zero stamp (never published)
// keep their values, at 0, but are no time. The events log counts from the Unix epoch, where a 0
// widened the range to decades.
void ULogParserTest::sampleTimeRange_data()
{
    QTest::addColumn<QString>("file");
    // Microseconds as stored in the log. The epoch row runs from 1710773350054000 to
    // 1710773381482000, a flight of 31.428 s; the boot row starts at 64000, which is 0.064 s.
    QTest::addColumn<quint64>("firstUs");
    QTest::addColumn<quint64>("lastUs");
    QTest::addColumn<QString>("unstamped");
    QTest::addColumn<QString>("early");

    QTest::newRow("epoch clock") << "sample_px4_events.ulg" << quint64(1710773350054000) << quint64(1710773381482000)
                                 << "transponder_report.lat" << "battery_status.voltage_filtered_v";
    QTest::newRow("boot clock") << "sample_logging_tagged_and_default_params.ulg" << quint64(64000)
                                << quint64(11052000) << "manual_control_setpoint.x" << "battery_status.voltage_filtered_v";
    QTest::newRow("all unstamped") << "sample_appended_multiple.ulg" << quint64(1881810) << quint64(21880422)
                                   << "sensor_preflight.accel_inconsistency_m_s_s" << "commander_state.main_state";
}

void ULogParserTest::sampleTimeRange()
{
    QFETCH(QString, file);
    QFETCH(quint64, firstUs);
    QFETCH(quint64, lastUs);
    QFETCH(QString, unstamped);
    QFETCH(QString, early);

    const LogParseResult result = ULogParser::parseFile(kSamples + file, {}, nullptr);
    QVERIFY2(result.ok, qPrintable(result.errorMessage));
    // QCOMPARE allows doubles a difference of one part in 10^12. For epoch stamps near 1.7 x 10^9
    // s that is about 1.7 ms, for boot clocks far less.
    QCOMPARE(result.minTimestamp, static_cast<double>(firstUs) / 1000000.0);
    QCOMPARE(result.maxTimestamp, static_cast<double>(lastUs) / 1000000.0);
    QVERIFY(result.plottableFields.contains(unstamped));
    const QList<QPointF> zeroStamped = result.series.value(unstamped);
    QVERIFY(!zeroStamped.isEmpty());
    QCOMPARE(zeroStamped.first().x(), 0.0);
    // A series logged from the start begins at the left edge of the chart.
    const QList<QPointF> samples = result.series.value(early);
    QVERIFY(!samples.isEmpty());
    QVERIFY(samples.first().x() - result.minTimestamp < 1.0);
    for (const QVariant &segment : result.modeSegments) {
        QVERIFY(segment.toMap().value("start").toDouble() >= result.minTimestamp);
    }
}

// Array elements and the fields of nested messages of the real sample logs, as an independent
// reader of the format gives them (count of samples, first and last point).
void ULogParserTest::sampleArraysAndNested_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("seriesWithSamples");
    QTest::addColumn<QString>("series");
    QTest::addColumn<int>("count");
    QTest::addColumn<QPointF>("first");
    QTest::addColumn<QPointF>("last");

    QTest::newRow("small: array") << "sample_log_small.ulg" << 1099 << "actuator_outputs.output[3]" << 65
                                  << QPointF(20.305329, 1508) << QPointF(26.727997, 1510);
    // The f suffix rounds the literal to 32 bits, as the logged float is, before it is widened to
    // double. Without it the expected value would carry digits the log never held.
    QTest::newRow("small: float array") << "sample_log_small.ulg" << 1099 << "battery_status.voltage_cell_v[0]" << 21
                                        << QPointF(20.630667, double(3.901623010635376f))
                                        << QPointF(26.630305, double(3.898530960083008f));
    QTest::newRow("small: array of nested") << "sample_log_small.ulg" << 1099
                                            << "telemetry_status.heartbeats[1].system_id" << 8
                                            << QPointF(19.459057, 0) << QPointF(26.486684, 0);
    QTest::newRow("events: array of nested") << "sample_px4_events.ulg" << 1432 << "esc_status.esc[2].esc_rpm" << 126
                                             << QPointF(1710773350.354, 0) << QPointF(1710773381.35, 0);
    QTest::newRow("events: nested") << "sample_px4_events.ulg" << 1432 << "position_setpoint_triplet.current.alt" << 89
                                    << QPointF(1710773350.334, 0) << QPointF(1710773381.238, 0);
    QTest::newRow("events: stamped 0") << "sample_px4_events.ulg" << 1432 << "transponder_report.lat" << 1
                                       << QPointF(0, 0) << QPointF(0, 0);
    QTest::newRow("tagged") << "sample_logging_tagged_and_default_params.ulg" << 2181 << "vehicle_status.nav_state" << -1
                            << QPointF() << QPointF();
}

void ULogParserTest::sampleArraysAndNested()
{
    QFETCH(QString, file);
    QFETCH(int, seriesWithSamples);
    QFETCH(QString, series);
    QFETCH(int, count);
    QFETCH(QPointF, first);
    QFETCH(QPointF, last);

    const LogParseResult result = ULogParser::parseFile(kSamples + file, {}, nullptr);
    QVERIFY2(result.ok, qPrintable(result.errorMessage));
    QCOMPARE(result.plottableFields.size(), seriesWithSamples);
    const QList<QPointF> points = result.series.value(series);
    if (count >= 0) {
        QCOMPARE(points.size(), count);
        // first() and last() need a non-empty list, which the size check above ensures because the
        // counts used are 1 or more. QPointF compares its coordinates with a small tolerance.
        QCOMPARE(points.first(), first);
        QCOMPARE(points.last(), last);
    }
    for (const QString &name : result.plottableFields) {
        QVERIFY(result.availableFields.contains(name));
    }
}

void ULogParserTest::failures_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");

    ULogWriter definitions;
    definitions.format("vehicle_status:uint64_t timestamp;uint8_t nav_state");
    QByteArray badMagic = definitions.bytes();
    // Byte 5 lies behind the letters ULog, which stay intact. The file gets past the check that
    // turns away ULOG and is refused by the next one, with a different text.
    badMagic[5] = 0;
    QTest::newRow("empty") << QByteArray() << "File is empty";
    QTest::newRow("three bytes") << QByteArray("ULo") << "File does not appear to be a ULog file (invalid header)";
    QTest::newRow("not ULog") << QByteArray("ULOG and more bytes") << "File does not appear to be a ULog file (invalid header)";
    QTest::newRow("reader's own text") << badMagic << "Invalid file format (incorrect header bytes)";
    QTest::newRow("cut in definitions") << definitions.bytes().left(definitions.bytes().size() - 3)
                                        << "ULog file header is incomplete or corrupt";
    QTest::newRow("unknown incompatible flag") << ULogWriter(true, 0x80).bytes()
                                               << "Unknown incompatible flag set: cannot parse the log";
}

void ULogParserTest::failures()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    const LogParseResult result = parseULog(bytes);
    QVERIFY(!result.ok);
    // The text is checked as well as ok, because a cancelled parse also has ok false, but with an
    // empty message.
    QCOMPARE(result.errorMessage, error);
}

// Builds one log that holds many cases and checks the model against it. The order of the records
// matters: a dropout has no stamp of its own and takes its place from the data before it, while
// the first vehicle type and the first non-zero GPS time decide the result.
void ULogParserTest::seriesAndTimeline()
{
    ULogWriter log;
    log.format("vehicle_status:uint64_t timestamp;uint8_t nav_state;uint8_t vehicle_type");
    log.format("sensor_accel:uint64_t timestamp;float x;bool ok;char[4] name;uint8_t[2] raw;uint8_t[3] _padding0");
    // Without a timestamp a record has no place on the time axis. The field is listed as available
    // and the record is counted, but no series comes of it.
    log.format("no_time:uint32_t count");
    log.format("sensor_gps:uint64_t timestamp;uint64_t time_utc_usec");
    // Before any timestamped data: not recorded.
    log.subscribe(0, 1, "vehicle_status");
    log.dropout(30);
    log.subscribe(2, 2, "sensor_accel");
    log.subscribe(0, 3, "no_time");
    log.subscribe(0, 4, "sensor_gps");
    log.data(1, statusPayload(10000000, 2, 2));
    // Still nav_state 2, so the segment opened at 10 s goes on. The vehicle type changes from 2 to
    // 1 here, yet the type from the first record stays, as the check for Fixed Wing shows.
    log.data(1, statusPayload(11000000, 2, 1));
    log.data(1, statusPayload(12000000, 3, 1));
    // 22 bytes: 8 for the stamp, 4 for x, 1 for ok, 4 for name, and five zeros that fill raw (2)
    // and _padding0 (3).
    log.data(2, ULogWriter::le<uint64_t>(13000000) + ULogWriter::le(0.5f) + QByteArray(1, 1) + "abcd" + QByteArray(5, 0));
    log.dropout(30);
    log.data(3, ULogWriter::le<uint32_t>(9));
    // A GPS time of 0 gives no clock and is passed over. The next record, at 15 s, sets the start
    // time; the one at 16 s carries a different time and must not change it.
    log.data(4, ULogWriter::le<uint64_t>(14000000) + ULogWriter::le<uint64_t>(0));
    log.data(4, ULogWriter::le<uint64_t>(15000000) + ULogWriter::le<uint64_t>(1700000000000000ULL));
    log.data(4, ULogWriter::le<uint64_t>(16000000) + ULogWriter::le<uint64_t>(1800000000000000ULL));
    log.data(1, statusPayload(20000000, 7, 1));
    // The level is an ASCII digit: '4' becomes a warning event and '3' an error. The line at level
    // '6' is kept as a message without one of these events, and the empty text below is dropped,
    // leaving three messages.
    log.logging('4', 17000000, "low battery");
    log.logging('3', 18000000, "crash");
    log.logging('6', 19000000, "info");
    log.logging('4', 19500000, "");

    const LogParseResult result = parseULog(log.bytes());
    QVERIFY2(result.ok, qPrintable(result.errorMessage));
    QCOMPARE(result.detectedVehicleType, QStringLiteral("Fixed Wing"));
    // Records at 10 and 11 s share a mode and form one segment, which ends where the next mode
    // starts. The nav_state 7 is shown by its number. The last segment ends at the log's last
    // stamp, here its own start, so its length is zero.
    QCOMPARE(result.modeSegments,
             (QVariantList{QVariantMap{{"mode", "Position"}, {"start", 10.0}, {"end", 12.0}},
                           QVariantMap{{"mode", "Mission"}, {"start", 12.0}, {"end", 20.0}},
                           QVariantMap{{"mode", "Mode 7"}, {"start", 20.0}, {"end", 20.0}}}));
    QCOMPARE(result.dropouts.size(), 1);
    QCOMPARE(result.dropouts.at(0).toMap().value("start").toDouble(), 13.0);
    QCOMPARE(result.dropouts.at(0).toMap().value("end").toDouble(), 13.0 + 30 / 1000.0);
    // Sorted by name. The char array name, the padding and no_time.count are left out, while the
    // bool ok counts as a number.
    QCOMPARE(result.plottableFields, QStringList({"sensor_accel[2].ok", "sensor_accel[2].raw[0]", "sensor_accel[2].raw[1]",
                                                  "sensor_accel[2].x", "sensor_gps.time_utc_usec",
                                                  "vehicle_status.nav_state", "vehicle_status.vehicle_type"}));
    QVERIFY(result.availableFields.contains("sensor_accel[2].name"));
    QVERIFY(result.availableFields.contains("sensor_accel[2].raw"));
    QVERIFY(result.availableFields.contains("sensor_accel[2].raw[1]"));
    QVERIFY(result.availableFields.contains("no_time.count"));
    QVERIFY(!result.availableFields.contains("sensor_accel[2]._padding0"));
    QCOMPARE(result.series.value("sensor_accel[2].ok"), QList<QPointF>({QPointF(13.0, 1.0)}));
    // One per data record, not per value: four of vehicle_status, one of sensor_accel, one of
    // no_time and three of sensor_gps.
    QCOMPARE(result.sampleCount, 9);
    QCOMPARE(result.minTimestamp, 10.0);
    QCOMPARE(result.maxTimestamp, 20.0);
    // The clock read 1700000000 s when the log stood at 15 s, so stamp 0 falls on 1699999985 s.
    // The division turns microseconds into milliseconds.
    QCOMPARE(result.startTime.toMSecsSinceEpoch(), qint64((1700000000000000ULL - 15000000) / 1000));
    QCOMPARE(result.messages.size(), 3);
    QCOMPARE(countType(result.events, "warning"), 1);
    QCOMPARE(countType(result.events, "error"), 1);
}

// Every number a record holds is a series, named as other readers of the format name it: an
// array's elements, a nested message's fields, the fields of an array of nested messages.
void ULogParserTest::arraysAndNestedMessages()
{
    using W = ULogWriter;
    ULogWriter log;
    log.format("esc_report:uint64_t timestamp;int32_t esc_rpm;float esc_voltage;uint8_t[2] _padding0");
    log.format("esc_status:uint64_t timestamp;uint8_t esc_count;esc_report[2] esc;int16_t[3] temps;char[3] label");
    log.format("wrapper:uint64_t timestamp;esc_report main");
    log.subscribe(0, 1, "esc_status");
    log.subscribe(1, 2, "wrapper");
    // 18 bytes: stamp 8, rpm 4, voltage 4 and 2 of padding. Inside a nested message the padding
    // has to be written, since the next array element or field starts after it.
    const auto report = [](uint64_t stamp, int32_t rpm, float voltage) {
        return W::le(stamp) + W::le(rpm) + W::le(voltage) + QByteArray(2, 0);
    };
    log.data(1, W::le<uint64_t>(1000000) + QByteArray(1, 2) + report(900000, 1200, 15.5f) + report(910000, -1300, 15.25f)
                    + W::le<int16_t>(31) + W::le<int16_t>(-32) + W::le<int16_t>(33) + "abc");
    log.data(1, W::le<uint64_t>(2000000) + QByteArray(1, 2) + report(1900000, 1400, 15.0f) + report(1910000, 1500, 14.75f)
                    + W::le<int16_t>(41) + W::le<int16_t>(42) + W::le<int16_t>(43) + "def");
    log.data(2, W::le<uint64_t>(3000000) + report(2900000, 7, 1.5f));

    const LogParseResult result = parseULog(log.bytes());
    QVERIFY2(result.ok, qPrintable(result.errorMessage));
    // The list is in character order, so esc[1] comes before esc_count: '[' sorts ahead of '_'.
    // The nested stamps are listed as ordinary fields.
    QCOMPARE(result.plottableFields,
             QStringList({"esc_status.esc[0].esc_rpm", "esc_status.esc[0].esc_voltage", "esc_status.esc[0].timestamp",
                          "esc_status.esc[1].esc_rpm", "esc_status.esc[1].esc_voltage", "esc_status.esc[1].timestamp",
                          "esc_status.esc_count", "esc_status.temps[0]", "esc_status.temps[1]", "esc_status.temps[2]",
                          "wrapper[1].main.esc_rpm", "wrapper[1].main.esc_voltage", "wrapper[1].main.timestamp"}));
    // The x value is the stamp of the outer record, 1.0 s, not that of the nested report, 0.91 s.
    QCOMPARE(result.series.value("esc_status.esc[1].esc_rpm"), QList<QPointF>({{1.0, -1300.0}, {2.0, 1500.0}}));
    QCOMPARE(result.series.value("esc_status.esc[0].esc_voltage"), QList<QPointF>({{1.0, 15.5}, {2.0, 15.0}}));
    // A nested stamp is plotted as the plain number in the record, in microseconds, and is not
    // converted to seconds.
    QCOMPARE(result.series.value("esc_status.esc[1].timestamp"), QList<QPointF>({{1.0, 910000.0}, {2.0, 1910000.0}}));
    QCOMPARE(result.series.value("esc_status.temps[1]"), QList<QPointF>({{1.0, -32.0}, {2.0, 42.0}}));
    QCOMPARE(result.series.value("wrapper[1].main.esc_voltage"), QList<QPointF>({{3.0, 1.5}}));
    // The fields as declared stay listed; text and padding are never series.
    for (const char *name : {"esc_status.esc", "esc_status.temps", "esc_status.label", "wrapper[1].main"}) {
        QVERIFY2(result.availableFields.contains(QLatin1String(name)), name);
    }
    for (const QString &name : result.availableFields) {
        QVERIFY2(!name.contains(QLatin1String("_padding")) && !name.startsWith(QLatin1String("esc_status.label[")),
                 qPrintable(name));
    }
    // Nested stamps do not widen the range: the earliest, 900000, would have given 0.9.
    QCOMPARE(result.minTimestamp, 1.0);
    QCOMPARE(result.maxTimestamp, 3.0);
}

// A record stamped 0 (PX4 logs a zeroed copy of a topic never published) keeps its values, at 0,
// as other readers show them; but it is no time of the log, whose range stays the flight's, and a
// 0 after a topic's later records would send its series back in time.
void ULogParserTest::recordsStampedZero()
{
    using W = ULogWriter;
    ULogWriter log;
    log.format("never_published:uint64_t timestamp;float value");
    log.format("flight:uint64_t timestamp;int32_t altitude");
    log.subscribe(0, 1, "never_published");
    log.subscribe(0, 2, "flight");
    log.data(1, W::le<uint64_t>(0) + W::le(0.25f));
    log.data(2, W::le<uint64_t>(0) + W::le<int32_t>(-5));
    log.data(2, W::le<uint64_t>(1700000000000000ULL) + W::le<int32_t>(10));
    log.dropout(50);
    log.data(2, W::le<uint64_t>(1700000001000000ULL) + W::le<int32_t>(20));
    // Left out of the series, because flight already has stamps above 0. The record still adds to
    // the sample count of six.
    log.data(2, W::le<uint64_t>(0) + W::le<int32_t>(99));
    // Kept, because never_published has only a zero stamp before it, so its series does not step
    // back.
    log.data(1, W::le<uint64_t>(0) + W::le(0.5f));

    const LogParseResult result = parseULog(log.bytes());
    QVERIFY2(result.ok, qPrintable(result.errorMessage));
    QCOMPARE(result.series.value("never_published.value"), QList<QPointF>({{0.0, 0.25}, {0.0, 0.5}}));
    QCOMPARE(result.series.value("flight.altitude"),
             QList<QPointF>({{0.0, -5.0}, {1700000000.0, 10.0}, {1700000001.0, 20.0}}));
    QVERIFY(result.plottableFields.contains("never_published.value"));
    QCOMPARE(result.minTimestamp, 1700000000.0);
    QCOMPARE(result.maxTimestamp, 1700000001.0);
    QCOMPARE(result.sampleCount, 6);
    QCOMPARE(result.dropouts.size(), 1);
    QCOMPARE(result.dropouts.first().toMap().value("start").toDouble(), 1700000000.0);
}

// Interleaves records of three ids that belong to two topics. Values have to land in the series of
// their own topic in log order, even when a second id joins in or a format names the same field
// twice.
void ULogParserTest::recordsOutOfStep()
{
    using W = ULogWriter;
    ULogWriter log;
    log.format("pair:uint64_t timestamp;float x;int16_t y;uint8_t z");
    // Two fields share one name, so a single record gives the series twice.v two points at the
    // same time, 7 and then 8.
    log.format("twice:uint64_t timestamp;uint8_t v;uint8_t v");
    log.subscribe(0, 1, "pair");
    log.subscribe(0, 2, "twice");
    // The same topic and instance under a second id: both feed the same series.
    log.subscribe(0, 3, "pair");
    log.data(1, W::le<uint64_t>(1000000) + W::le(1.5f) + W::le<int16_t>(-2) + QByteArray(1, 1));
    log.data(1, W::le<uint64_t>(2000000) + W::le(2.5f) + W::le<int16_t>(-3) + QByteArray(1, 2));
    log.data(3, W::le<uint64_t>(2500000) + W::le(9.0f) + W::le<int16_t>(9) + QByteArray(1, 9));
    log.data(1, W::le<uint64_t>(3000000) + W::le(3.5f) + W::le<int16_t>(-4) + QByteArray(1, 3));
    log.data(2, W::le<uint64_t>(4000000) + QByteArray(1, 7) + QByteArray(1, 8));
    log.data(1, W::le<uint64_t>(5000000) + W::le(5.5f) + W::le<int16_t>(-6) + QByteArray(1, 5));

    LogLineRecorder lines(QStringLiteral("AnalyzeView.ULogFullHandler"));
    const LogParseResult result = parseULog(log.bytes());
    QVERIFY2(result.ok, qPrintable(result.errorMessage));
    QCOMPARE(result.sampleCount, 6);
    QCOMPARE(result.series.value("pair.x"),
             QList<QPointF>({{1.0, 1.5}, {2.0, 2.5}, {2.5, 9.0}, {3.0, 3.5}, {5.0, 5.5}}));
    QCOMPARE(result.series.value("pair.y"),
             QList<QPointF>({{1.0, -2.0}, {2.0, -3.0}, {2.5, 9.0}, {3.0, -4.0}, {5.0, -6.0}}));
    QCOMPARE(result.series.value("pair.z"), QList<QPointF>({{1.0, 1.0}, {2.0, 2.0}, {2.5, 9.0}, {3.0, 3.0}, {5.0, 5.0}}));
    QCOMPARE(result.series.value("twice.v"), QList<QPointF>({{4.0, 7.0}, {4.0, 8.0}}));
    QCOMPARE(lines.count("Failed to decode data message"), 0);
}

// A damaged stretch of the data section: it is reported once, the reader finds the next message
// and every good record after it arrives. A record whose size its format cannot have is damage,
// not a sample (writers leave out only padding at the end of a record).
void ULogParserTest::corruptionResynchronises_data()
{
    using W = ULogWriter;
    QTest::addColumn<QByteArray>("damage");
    // The size field counts what follows the three header bytes: 2 for the id, 8 for the stamp, 4
    // for x, and the rest. The value 99 in x marks a sample that must not reach the series.
    const auto record = [](uint64_t t, float x, const QByteArray &rest) {
        return W::le<uint16_t>(static_cast<uint16_t>(2 + 8 + 4 + rest.size())) + QByteArray(1, 'D') + W::le<uint16_t>(1)
               + W::le(t) + W::le(x) + rest;
    };
    // 13 bytes of payload after the id, while the pair format needs 15 even when its two padding
    // bytes are left out.
    QTest::newRow("record cut short") << record(2500000, 99.0f, QByteArray(1, 0));
    // A 30-byte record of the 17-byte format gave a sample at t = 0 after t = 22 s.
    QTest::newRow("record too long") << record(0, 99.0f, QByteArray(14, 0x11));
    QByteArray overstated = record(2500000, 99.0f, W::le<int16_t>(1) + QByteArray(1, 1) + QByteArray(2, 0));
    // Little-endian 0x1388 replaces the true size, 2 + 8 + 4 + 5 = 19. The rest of the record fits
    // its format.
    overstated[0] = static_cast<char>(0x88);
    overstated[1] = static_cast<char>(0x13); // 5000 bytes: good records inside it were skipped unread
    QTest::newRow("size overstated") << overstated;
    QTest::newRow("foreign bytes") << QByteArray::fromHex("050044" "0100" "aabbcc") + " garbage " + QByteArray(2, 0) + " more";
    // A type no ULog has, claiming 40000 bytes: skipping them lost every record after it.
    QTest::newRow("unknown type") << W::le<uint16_t>(40000) + QByteArray("X");
    // A sync message has eight bytes: one claiming 4000 skipped the records inside them.
    QTest::newRow("sync size overstated")
        << W::le<uint16_t>(4000) + QByteArray("S") + QByteArray::fromHex("2f731320250cbb12");
    // A size that runs past the end of the file: the records after it were waited for, then lost.
    QTest::newRow("size past the end") << W::le<uint16_t>(60000) + QByteArray("L") + QByteArray(1, '6');
}

void ULogParserTest::corruptionResynchronises()
{
    using W = ULogWriter;
    QFETCH(QByteArray, damage);
    ULogWriter log;
    log.format("pair:uint64_t timestamp;float x;int16_t y;uint8_t z;uint8_t[2] _padding0");
    log.subscribe(0, 1, "pair");
    for (int second = 1; second <= 6; ++second) {
        // The padding at the end is left out, as writers do.
        log.data(1, W::le<uint64_t>(second * 1000000ULL) + W::le(float(second)) + W::le<int16_t>(-second)
                        + QByteArray(1, static_cast<char>(second)));
        // The damage goes in twice, right after a good record and right before another. Seconds 3
        // and 5 are therefore the first records lost if the reader resumes too late.
        if (second == 2 || second == 4) {
            log.raw(damage);
        }
    }

    LogLineRecorder lines(QStringLiteral("AnalyzeView.ULogFullHandler"));
    const LogParseResult result = parseULog(log.bytes());
    QVERIFY2(result.ok, qPrintable(result.errorMessage));
    QCOMPARE(result.series.value("pair.x"),
             QList<QPointF>({{1.0, 1.0}, {2.0, 2.0}, {3.0, 3.0}, {4.0, 4.0}, {5.0, 5.0}, {6.0, 6.0}}));
    QCOMPARE(result.series.value("pair.z").size(), 6);
    QCOMPARE(result.sampleCount, 6);
    QCOMPARE(result.minTimestamp, 1.0);
    QCOMPARE(result.maxTimestamp, 6.0);
    // One line for two stretches of damage: the report comes once per log.
    QCOMPARE(lines.count("Message corruption detected"), 1);
    QCOMPARE(result.warningMessage, QStringLiteral("Damaged log: some records could not be read"));
}

// Copies of a clean flight log with one damage each, made at build time
// (make_damaged_ulogs.py): every record the damage does not take is read as in the clean log,
// the damage is reported once, and the result says the log is damaged.
void ULogParserTest::damagedLogs_data()
{
    QTest::addColumn<QString>("clean");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("lostSeries");
    QTest::addColumn<QStringList>("keptSeries");
    QTest::addColumn<QStringList>("lostMessages");

    // A log whose clock counts from boot, and one whose clock counts from the Unix epoch.
    for (const QString &folder : {QStringLiteral(OBK_DAMAGED_LOGS_DIR), QStringLiteral(OBK_DAMAGED_EPOCH_LOGS_DIR)}) {
        QFile manifestFile(folder + "/damaged-logs.json");
        QVERIFY(manifestFile.open(QIODevice::ReadOnly));
        const QVariantMap manifest = QJsonDocument::fromJson(manifestFile.readAll()).object().toVariantMap();
        const QVariantMap logs = manifest.value("logs").toMap();
        // Guards against a manifest that lost an entry, which would otherwise only mean fewer
        // rows. The map returns its keys sorted, so the expected names are in alphabetical order.
        QCOMPARE(logs.keys(), QStringList({"bad-utf8-format", "damaged-length-at-end", "unknown-type"}));
        // Used as a path just as it stands, unlike the damaged files, which are looked up in the
        // folder.
        const QString clean = manifest.value("clean").toString();
        for (auto it = logs.cbegin(); it != logs.cend(); ++it) {
            const QVariantMap expected = it->toMap();
            // Both folders have the same three file names, so the base name of the clean log keeps
            // the row names apart.
            QTest::newRow(qPrintable(QFileInfo(clean).completeBaseName() + ": " + it.key()))
                << clean << folder + QStringLiteral("/%1.ulg").arg(it.key()) << expected.value("lostSeries").toStringList()
                << expected.value("keptSeries").toStringList() << expected.value("lostMessages").toStringList();
        }
    }
}

void ULogParserTest::damagedLogs()
{
    QFETCH(QString, clean);
    QFETCH(QString, file);
    QFETCH(QStringList, lostSeries);
    QFETCH(QStringList, keptSeries);
    QFETCH(QStringList, lostMessages);

    const LogParseResult whole = ULogParser::parseFile(clean, {}, nullptr);
    QVERIFY2(whole.ok, qPrintable(whole.errorMessage));
    // Created after the clean log is parsed, so that only lines from the damaged one are counted.
    LogLineRecorder lines(QStringLiteral("AnalyzeView."));
    const LogParseResult result = ULogParser::parseFile(file, {}, nullptr);
    QVERIFY2(result.ok, qPrintable(result.errorMessage));
    QCOMPARE(lines.count(QStringLiteral("Message corruption detected")), 1);
    QCOMPARE(result.warningMessage, QStringLiteral("Damaged log: some records could not be read"));

    // Equal even when series are lost, because records are counted and not the values read from
    // them.
    QCOMPARE(result.sampleCount, whole.sampleCount);
    QCOMPARE(result.minTimestamp, whole.minTimestamp);
    QCOMPARE(result.maxTimestamp, whole.maxTimestamp);
    QStringList plotted;
    for (const QString &name : whole.plottableFields) {
        if (!lostSeries.contains(name)) {
            plotted.append(name);
            // Bit for bit: logs hold NaN samples, which no comparison of values finds equal.
            const QList<QPointF> read = result.series.value(name);
            const QList<QPointF> wholeSamples = whole.series.value(name);
            // The sizes have to match first, since memcmp() reads the same number of bytes from
            // both lists.
            QVERIFY2(read.size() == wholeSamples.size()
                         && std::memcmp(read.constData(), wholeSamples.constData(), size_t(read.size()) * sizeof(QPointF)) == 0,
                     qPrintable(name));
        }
    }
    // The expected list follows the order of the clean log, so this also fails on a series that
    // appears only in the damaged one.
    QCOMPARE(result.plottableFields, plotted);
    // Fields of a damaged format before the damage still read (and, by the loop above, as before).
    for (const QString &name : keptSeries) {
        QVERIFY2(plotted.contains(name) && !result.series.value(name).isEmpty(), qPrintable(name));
    }
    // Takes the list by value, so removing entries leaves the clean result intact. Messages hold
    // their text under "text" and events under "description"; the same lost texts are removed from
    // both.
    const auto without = [&lostMessages](QVariantList list, const char *key) {
        list.removeIf([&](const QVariant &entry) { return lostMessages.contains(entry.toMap().value(key).toString()); });
        return list;
    };
    QCOMPARE(result.messages, without(whole.messages, "text"));
    QCOMPARE(result.events, without(whole.events, "description"));
    QCOMPARE(result.parameters, whole.parameters);
    QCOMPARE(result.modeSegments, whole.modeSegments);
    QCOMPARE(result.startTime, whole.startTime);
    // The mode bar runs from the first vehicle status to the end of the time range, and that
    // range is the flight's: both logs record their status from their first seconds on.
    const QList<QPointF> navState = result.series.value("vehicle_status.nav_state");
    QVERIFY(!navState.isEmpty() && !result.modeSegments.isEmpty());
    QCOMPARE(result.modeSegments.first().toMap().value("start").toDouble(), navState.first().x());
    QCOMPARE(result.modeSegments.last().toMap().value("end").toDouble(), result.maxTimestamp);
    QVERIFY(navState.first().x() - result.minTimestamp < (result.maxTimestamp - result.minTimestamp) / 20);
}

// A log whose writer stopped inside a message is no damaged log: the last, cut message's bytes
// must not pass for messages.
void ULogParserTest::cutLogIsNoDamage()
{
    QFile file(kSamples + "sample_px4_events.ulg");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    for (int k = 1; k <= 24; ++k) {
        // Cuts from 52 % to 98 % of the file in steps of 2 %. Starting past the middle keeps clear
        // of the definitions, where a cut makes the parse fail, as in failures_data().
        const qsizetype cut = bytes.size() / 2 + bytes.size() * k / 50;
        LogLineRecorder lines(QStringLiteral("AnalyzeView."));
        const LogParseResult result = parseULog(bytes.left(cut));
        QVERIFY2(result.ok, qPrintable(result.errorMessage));
        QVERIFY2(result.warningMessage.isEmpty(), qPrintable(QString::number(cut)));
        QCOMPARE(lines.count(QStringLiteral("Message corruption detected")), 0);
    }
}

void ULogParserTest::parametersAndDefaults()
{
    ULogWriter log;
    log.format("vehicle_status:uint64_t timestamp;uint8_t nav_state");
    log.parameter("float NEAR", ULogWriter::le(100.0f));
    // Close to its default of 0, yet not equal to it. The tolerance is relative to the default,
    // and any fraction of 0 is still 0.
    log.parameter("float TINY", ULogWriter::le(1e-13f));
    log.parameter("int32_t COUNT", ULogWriter::le<int32_t>(3));
    log.parameter("int32_t NODEF", ULogWriter::le<int32_t>(3));
    // Kind 1 is the system-wide default. COUNT gets a default of kind 2 with its very value and
    // still ends up with hasDefault false.
    log.parameterDefault(1, "float NEAR", ULogWriter::le(100.0f));
    log.parameterDefault(1, "float TINY", ULogWriter::le(0.0f));
    // Only the system-wide default counts.
    log.parameterDefault(2, "int32_t COUNT", ULogWriter::le<int32_t>(3));
    // The first subscription ends the definitions, so the NODEF below is a change made during the
    // log. It adds a second row instead of replacing the first.
    log.subscribe(0, 1, "vehicle_status");
    log.parameter("int32_t NODEF", ULogWriter::le<int32_t>(4));
    const LogParseResult result = parseULog(log.bytes());
    QVERIFY(result.ok);
    QStringList rows;
    for (const QVariant &entry : result.parameters) {
        const QVariantMap p = entry.toMap();
        // A missing key would give an empty text, not "false", so the rows also show that the
        // flags are set in each entry.
        rows.append(QStringLiteral("%1 %2 %3 %4").arg(p.value("name").toString(), p.value("isFloat").toString(),
                                                       p.value("hasDefault").toString(), p.value("isDefault").toString()));
    }
    QCOMPARE(rows, QStringList({"NEAR true true true", "TINY true true false", "COUNT false false false",
                                "NODEF false false false", "NODEF false false false"}));

    // Equal within one part in 10^13 of a non-zero default.
    ULogWriter close;
    close.format("a:uint64_t timestamp");
    close.parameter("double D", ULogWriter::le(100.0 + 1e-11));
    close.parameterDefault(1, "double D", ULogWriter::le(100.0));
    close.subscribe(0, 1, "a");
    const QVariantMap d = parseULog(close.bytes()).parameters.value(0).toMap();
    QCOMPARE(d.value("isDefault").toBool(), true);
    QCOMPARE(d.value("isFloat").toBool(), false);
}

// The progress callback raises the cancel flag during the first report, and the parser has to
// notice it before reporting again. The empty error text tells a cancel from a failure.
void ULogParserTest::cancelAfterFirstPiece()
{
    QFile file(kSamples + "sample_log_small.ulg");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    int pieces = 0;
    const LogParseResult result = parseULog(bytes, cancel, [&](float) {
        ++pieces;
        cancel->store(true);
    });
    QVERIFY(!result.ok);
    QCOMPARE(result.errorMessage, QString());
    QCOMPARE(pieces, 1);
}

void ULogParserTest::hostileFiles()
{
    // Cut and damaged copies of a real log: every parse ends without a crash and reports an
    // outcome.
    QFile file(kSamples + "sample_px4_events.ulg");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.read(400000);
    // A fixed seed gives the same cuts and bytes on each run, so a failing round can be repeated.
    QRandomGenerator random(65);
    for (int round = 0; round < 30; ++round) {
        // bounded() gives 0 up to one less than the size, so the copy may be empty; that parse has
        // to report an error too.
        QByteArray damaged = bytes.left(static_cast<qsizetype>(random.bounded(bytes.size())));
        for (int k = 0; k < 20 && damaged.size() > 16; ++k) {
            // Starts at byte 16, behind the ULog file header, so the damage reaches the messages
            // and is not turned away at the magic bytes. The size check in the loop keeps the
            // argument of bounded() above zero.
            damaged[16 + random.bounded(damaged.size() - 16)] = static_cast<char>(random.bounded(256));
        }
        const LogParseResult result = parseULog(damaged);
        // No cancel flag is passed, so a failed parse must come with an error text.
        QVERIFY(result.ok || !result.errorMessage.isEmpty());
    }
}

void ULogParserTest::formatsPastLimits_data()
{
    // A topic that reads well, then formats no message can fill.
    using W = ULogWriter;
    // Puts the good topic under id 1 and the bad one under id 2, each with one record.
    // formatsPastLimits() then expects the good series alone, in a parse that succeeds.
    const auto withGoodTopic = [](const QList<QByteArray> &formats, const QByteArray &bad, const QByteArray &badPayload) {
        ULogWriter log;
        log.format("good:uint64_t timestamp;uint8_t v");
        for (const QByteArray &format : formats) {
            log.format(format);
        }
        log.subscribe(0, 1, "good");
        log.subscribe(0, 2, bad);
        log.data(1, W::le<uint64_t>(1000000) + QByteArray(1, 3));
        log.data(2, badPayload);
        return log.bytes();
    };
    QTest::addColumn<QByteArray>("log");

    // 65536 x 65536 bytes: the int offsets wrapped to 0 and the record was read with that layout.
    QTest::newRow("nested sizes past an int")
        << withGoodTopic({"x_inner:uint8_t[65536] a", "x_outer:x_inner[65536] y;uint64_t timestamp;uint8_t v"},
                         "x_outer", W::le<uint64_t>(2000000) + QByteArray(1, 7));
    // Eight uses of the next format on each of sixteen levels: every use was walked again.
    QList<QByteArray> deep;
    // Builds x0 to x15, where x0 holds eight fields of type x1, x1 eight of x2, and so on. Written
    // out in full that is 8^16, about 2.8 x 10^14, copies of x16. Each format also names the next
    // one before it is declared, so a type may still be unknown when its first use is read.
    for (int level = 0; level < 16; ++level) {
        QByteArray format = "x" + QByteArray::number(level) + ":";
        for (int use = 0; use < 8; ++use) {
            format += "x" + QByteArray::number(level + 1) + " f" + QByteArray::number(use) + ";";
        }
        deep.append(format);
    }
    deep.append("x16:uint64_t timestamp;uint8_t v");
    QTest::newRow("one format used everywhere, deep") << withGoodTopic(deep, "x0", QByteArray(16, 0));
}

void ULogParserTest::formatsPastLimits()
{
    QFETCH(QByteArray, log);
    const LogParseResult result = parseULog(log);
    QVERIFY2(result.ok, qPrintable(result.errorMessage));
    QCOMPARE(result.plottableFields, QStringList({"good.v"}));
    QCOMPARE(result.series.value("good.v"), QList<QPointF>({{1.0, 3.0}}));
}

OBK_REGISTER_TEST(ULogParserTest);
#include "ULogParserTest.moc"
