/*
 * Runs the DataFlash parser on two recorded sample logs, on small logs built in memory with
 * DataFlashWriter, and on damaged or misplaced bytes. File tests go through parseFile(), the
 * others mostly through the local parse() helper, and both return a LogParseResult whose fields,
 * series, events, mode segments and times are checked. For the series, decodedSeries() builds a
 * second result record by record with the general decoder, and the two must agree bit for bit. In
 * built logs the declared length, the format letters and the written bytes have to match.
 */
#include "AnalyzeView/LogViewer/APMDataFlash/DataFlashParser.h"
#include "Utilities/FlightLog/APMDataFlashUtility.h"
#include "Utilities/FlightLog/FlightLogWriters.h"
#include "LogTestFiles.h"
#include "common/OBKTestMain.h"

#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <cstring>

// ArduPilot DataFlash logs into the log model: the real sample logs, the shared naming rules
// and hostile files.
class DataFlashParserTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs a slot ending in _data first and then calls the slot of the same name once for
    // each row it added.
    void realLogs_data();
    void realLogs();
    void copterFlight();
    void instancesKeptApart();
    void seriesHoldTheDecodedValues_data();
    void seriesHoldTheDecodedValues();
    void namingRules();
    void modesNamedForTheLogsVehicle_data();
    void modesNamedForTheLogsVehicle();
    void modesAndTimes();
    void untimedLog();
    void cancelledWalk();
    void openFailures_data();
    void openFailures();
    void prefixedLog_data();
    void prefixedLog();
    void hostileFiles();
    void gpsStartTime_data();
    void gpsStartTime();
};

namespace {

// A sample that cannot be opened gives an empty array rather than an error, so tests such as
// prefixedLog() and hostileFiles() check for that before they go on.
QByteArray readSample(const QString &name)
{
    QFile file(LogTestFiles::dataFlashSample(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps the order of the events and leaves out other kinds, such as errors, so that tests can
// compare the whole sequence of mode changes.
QStringList modeEvents(const LogParseResult &result)
{
    QStringList modes;
    for (const QVariant &event : result.events) {
        if (event.toMap().value("type") == "mode") {
            modes.append(event.toMap().value("description").toString());
        }
    }
    return modes;
}

// Works from memory with no progress callback; the bytes need to live only for the duration of the
// call here, which lets callers pass a temporary.
LogParseResult parse(const QByteArray &bytes, const LogParseCancel &cancel = nullptr)
{
    return DataFlashParser::parseBuffer(bytes.constData(), bytes.size(), {}, cancel);
}

// The points decoding each dated record gives, field by field in record order; a record of a
// sensor's second or later instance (the column its unit text marks '#') under "NAME[i].".
QHash<QString, QList<QPointF>> decodedSeries(const QByteArray &bytes)
{
    // The formats are collected in a first pass, since the walk below needs them to split the
    // records.
    QMap<uint8_t, APMDataFlashUtility::MessageFormat> formats;
    APMDataFlashUtility::parseFormatMessages(bytes.constData(), bytes.size(), formats);
    QHash<QString, QList<QPointF>> series;
    QHash<int, QString> instanceColumn;
    APMDataFlashUtility::iterateMessages(
        bytes.constData(), bytes.size(), formats,
        [&](uint8_t id, const char *payload, int length, const APMDataFlashUtility::MessageFormat &format) {
            const QMap<QString, QVariant> record = APMDataFlashUtility::decodeMessage(payload, length, format);
            if (format.name == "FMTU") {
                const int type = record.value("FmtType").toInt();
                const qsizetype at = record.value("UnitIds").toString().indexOf('#');
                // The contains() test has to come first: operator[] on a map that can be changed
                // would insert an empty format for an unknown type. The index and the integer type
                // are checked because the text comes from the file.
                if (at >= 0 && formats.contains(type) && at < formats[type].columns.size()
                    && QByteArray("bBhHiIM").contains(formats[type].format.at(at).toLatin1())) {
                    instanceColumn[type] = formats[type].columns.at(at);
                }
            }
            // Instances 1 to 31 get a name of their own, such as IMU[1]; 0 and anything from 32 up
            // share the plain name.
            const int instance = instanceColumn.contains(id) ? record.value(instanceColumn[id]).toInt() : 0;
            const QString prefix = instance > 0 && instance < 32 ? QStringLiteral("%1[%2]").arg(format.name).arg(instance)
                                                                 : format.name;
            // A record without a time gives a negative t, which keeps the loop below from adding
            // any point.
            const double t = DataFlashParser::recordTimeSeconds(record);
            for (qsizetype i = 0; t >= 0 && i < format.columns.size() && i < format.format.size(); ++i) {
                const QString &column = format.columns.at(i);
                // The decoded record holds one value per column name, so a name that occurs twice
                // adds a single point, at its last position. Text columns such as 'Z' are not in
                // the letter list and make no series.
                if (format.columns.lastIndexOf(column) == i && record.contains(column)
                    && QByteArray("bBMhHiIqQfdgcCeEL").contains(format.format.at(i).toLatin1())) {
                    series[prefix + QLatin1Char('.') + column].append(QPointF(t, record.value(column).toDouble()));
                }
            }
            return true;
        },
        {});
    return series;
}

// Bit for bit: QPointF's own comparison is fuzzy.
bool sameBits(double a, double b)
{
    // Unlike ==, this accepts a NaN as equal to the same NaN and tells 0.0 from -0.0; the random
    // values in the generated log need the first.
    return std::memcmp(&a, &b, sizeof(double)) == 0;
}

} // namespace

void DataFlashParserTest::realLogs_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("vehicle");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("parameters");
    QTest::addColumn<QString>("firstMode");
    QTest::addColumn<QString>("startTime");

    // The copter names itself only after its first mode; the plane flew before GPS week 2000, with
    // 18 leap seconds between GPS time and UTC.
    QTest::newRow("copter 4.7") << "copter-4.7-sitl-flight.bin" << "ArduCopter" << 4 << 7 << 1363 << "Mode: Guided"
                                << "2026-12-13T07:33:40.817Z";
    QTest::newRow("plane 3.8") << "pymavlink-test.BIN" << "ArduPlane" << 3 << 8 << 809 << "Mode: Manual"
                               << "2017-10-29T01:45:48.144Z";
}

void DataFlashParserTest::realLogs()
{
    QFETCH(QString, file);
    QFETCH(QString, vehicle);
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, parameters);
    QFETCH(QString, firstMode);
    QFETCH(QString, startTime);

    // Both samples end in a cut record: it is dropped without an error.
    QList<float> progress;
    // The callback only records the fractions; the check further down asks for at least one report
    // and a last one no higher than 1.
    const LogParseResult result = DataFlashParser::parseFile(LogTestFiles::dataFlashSample(file), [&progress](float f) { progress.append(f); }, nullptr);
    QVERIFY2(result.ok, qPrintable(result.errorMessage));
    QCOMPARE(result.errorMessage, QString());
    QCOMPARE(result.firmwareType, 2);
    QCOMPARE(result.detectedVehicleType, vehicle);
    QCOMPARE(result.firmwareMajor, major);
    QCOMPARE(result.firmwareMinor, minor);
    QCOMPARE(result.parameters.size(), parameters);
    QCOMPARE(modeEvents(result).value(0), firstMode);
    QCOMPARE(result.startTime.isNull() ? QString() : result.startTime.toString(Qt::ISODateWithMs), startTime);
    QVERIFY(!progress.isEmpty() && progress.last() <= 1.0f);
    QVERIFY(result.minTimestamp >= 0 && result.maxTimestamp > result.minTimestamp);
    // A plottable field has to be listed as available and must have at least one point, so a plot
    // chosen from this list is not empty.
    for (const QString &name : result.plottableFields) {
        QVERIFY(result.availableFields.contains(name));
        QVERIFY(!result.series.value(name).isEmpty());
    }
    // first() needs a list that is not empty, which the comparison of the parameter count above
    // has already ensured.
    const QVariantMap parameter = result.parameters.first().toMap();
    QVERIFY(parameter.value("isFloat").toBool());
    QCOMPARE(parameter.value("hasDefault").toBool(), false);
}

void DataFlashParserTest::copterFlight()
{
    const LogParseResult result = DataFlashParser::parseFile(LogTestFiles::dataFlashSample("copter-4.7-sitl-flight.bin"), {}, nullptr);
    QVERIFY(result.ok);
    // The first MODE record comes before the message naming the vehicle: it is named all the same.
    QCOMPARE(modeEvents(result), QStringList({"Mode: Guided", "Mode: Guided", "Mode: Land"}));
    QStringList segments;
    for (const QVariant &segment : result.modeSegments) {
        segments.append(segment.toMap().value("mode").toString());
    }
    QCOMPARE(segments, QStringList({"Guided", "Guided", "Land"}));
    // No later mode change ends the last segment, so it runs up to the last time in the log.
    QCOMPARE(result.modeSegments.last().toMap().value("end").toDouble(), result.maxTimestamp);
    QStringList events;
    for (const QVariant &event : result.events) {
        events.append(event.toMap().value("description").toString());
    }
    QVERIFY2(events.contains("Auto Armed") && events.contains("Disarmed"), qPrintable(events.join(", ")));
    // Text can be listed but not drawn: MSG.Message is among the available fields and not among
    // the plottable ones.
    QVERIFY(result.plottableFields.contains("GPS.Lat"));
    QVERIFY(!result.plottableFields.contains("MSG.Message"));
    QVERIFY(result.availableFields.contains("MSG.Message"));
}

// Sensors and estimator cores log one record each at the same time stamp: a series that mixed
// them zig-zagged between two sensors.
void DataFlashParserTest::instancesKeptApart()
{
    const LogParseResult flight = DataFlashParser::parseFile(LogTestFiles::dataFlashSample("copter-4.7-sitl-flight.bin"), {}, nullptr);
    QVERIFY(flight.ok);
    for (const char *name : {"IMU.AccX", "IMU[1].AccX", "XKF1.Roll", "XKF1[1].Roll", "MAG.MagX", "BARO.Alt"}) {
        const QList<QPointF> points = flight.series.value(QString::fromLatin1(name));
        // A name that is missing gives an empty list and fails here; without this check the loop
        // below would pass with nothing to compare.
        QVERIFY2(points.size() > 100, name);
        for (qsizetype i = 1; i < points.size(); ++i) {
            // Strictly rising times show that a series holds one sensor only, since two sensors
            // logged at the same stamp would give neighbours with equal x.
            QVERIFY2(points.at(i).x() > points.at(i - 1).x(), qPrintable(QStringLiteral("%1 #%2").arg(name).arg(i)));
        }
    }
    QVERIFY(flight.plottableFields.contains("IMU[1].AccX"));

    using W = DataFlashWriter;
    W log;
    // The length counts the 3 header bytes (two magic bytes and the type) and the payload: 8 for
    // Q, 1 for B and 4 for f make 16.
    log.format(30, 3 + 8 + 1 + 4, "IMU", "QBf", "TimeUS,I,AccX");
    log.format(31, 3 + 8 + 1 + 4, "VIBE", "QBf", "TimeUS,IMU,VibeX");
    log.format(32, 3 + 8 + 1 + 16 + 16, "FMTU", "QBNN", "TimeUS,FmtType,UnitIds,MultIds");
    log.message(32, W::le<uint64_t>(0) + QByteArray(1, 30) + W::text("s#o", 16) + W::text("F--", 16));
    // VIBE is described without an instance column: its records stay in one series.
    for (int step = 1; step <= 2; ++step) {
        // Step 1 writes the values 10, 11 and 50 at one time stamp, step 2 writes 20, 21 and 60.
        // Instance 40 lies past the limit of 31, so 50 and 60 are expected in the plain IMU
        // series.
        for (uint8_t instance : {0, 1, 40}) {
            const uint64_t t = step * 1000000ULL;
            const float value = float(step * 10 + instance);
            log.message(30, W::le(t) + QByteArray(1, static_cast<char>(instance)) + W::le(value));
            log.message(31, W::le(t) + QByteArray(1, static_cast<char>(instance)) + W::le(value));
        }
    }
    const LogParseResult result = parse(log.bytes());
    QVERIFY(result.ok);
    // An instance past the bound (a damaged log) stays with the first one.
    QCOMPARE(result.series.value("IMU.AccX"), QList<QPointF>({{1, 10}, {1, 50}, {2, 20}, {2, 60}}));
    QCOMPARE(result.series.value("IMU[1].AccX"), QList<QPointF>({{1, 11}, {2, 21}}));
    // Two steps with three records each stay together, although VIBE has a column called IMU: the
    // unit text decides, not the column name.
    QCOMPARE(result.series.value("VIBE.VibeX").size(), 6);
    QVERIFY(!result.availableFields.contains("VIBE[1].VibeX"));
    // The instance column is itself a field and appears under the prefix of its instance.
    QVERIFY(result.availableFields.contains("IMU[1].I"));
}

void DataFlashParserTest::seriesHoldTheDecodedValues_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("copter 4.7") << readSample("copter-4.7-sitl-flight.bin");
    QTest::newRow("plane 3.8") << readSample("pymavlink-test.BIN");

    using W = DataFlashWriter;
    W log;
    // Every numeric type, at its limits and as random bits (NaNs and infinities among them).
    log.format(20, 3 + 69, "ALL", "QbBMhHiIqQfdgcCeEL", "TimeUS,b,B,M,h,H,i,I,q,Q,f,d,g,c,C,e,E,L");
    // Two formats of one name feed the same series, in the order of their records.
    log.format(21, 3 + 8 + 4, "DUP", "Qf", "TimeUS,V");
    // Same name and columns as type 21, but V is a 16-bit integer here, so the decoder has to be
    // chosen by type number and not by name.
    log.format(22, 3 + 8 + 2, "DUP", "Qh", "TimeUS,V");
    // Carries its time as TimeMS in milliseconds, which covers the other time column that
    // recordTimeSeconds() knows.
    log.format(23, 3 + 4 + 1, "OLD", "Ib", "TimeMS,V");
    // The fixed seed gives the same bytes on each run, so a failing value can be reproduced.
    QRandomGenerator random(65);
    for (int i = 0; i < 40; ++i) {
        // The payload is 69 bytes, of which the first 8 are TimeUS. They are written separately so
        // that the time stays valid and rising while the rest is arbitrary.
        QByteArray values(69 - 8, '\0');
        if (i == 1) {
            // All bits set gives -1 in the signed columns, the maximum in the unsigned ones and
            // NaN in the float and double ones. Round 0 keeps the zeros.
            values.fill('\xFF');
        } else if (i == 2) {
            values.fill('\x80');
        } else if (i > 2) {
            for (char &c : values) {
                c = static_cast<char>(random.bounded(256));
            }
        }
        log.message(20, W::le<uint64_t>(1000000 + i * 1000) + values);
        // Every third record uses the float format and the others the integer one, so the shared
        // series starts 0, -1, -2, 0.75, -4. Grouping the points by format instead of by record
        // order would show up at once.
        if (i % 3 == 0) {
            log.message(21, W::le<uint64_t>(1000000 + i * 1000) + W::le(i * 0.25f));
        } else {
            log.message(22, W::le<uint64_t>(1000000 + i * 1000) + W::le<int16_t>(-i));
        }
        log.message(23, W::le<uint32_t>(1000 + i) + QByteArray(1, static_cast<char>(i)));
    }
    QTest::newRow("every type, a name twice") << log.bytes();
}

void DataFlashParserTest::seriesHoldTheDecodedValues()
{
    QFETCH(QByteArray, bytes);
    // Catches a sample that could not be read, which would otherwise reach the parser as an empty
    // log.
    QVERIFY(!bytes.isEmpty());
    const LogParseResult result = parse(bytes);
    QVERIFY(result.ok);
    const QHash<QString, QList<QPointF>> expected = decodedSeries(bytes);
    // The keys of a hash come in no fixed order; sorting them also requires the parser to list its
    // plottable fields sorted.
    QStringList names = expected.keys();
    names.sort();
    QCOMPARE(result.plottableFields, names);
    for (const QString &name : names) {
        const QList<QPointF> points = result.series.value(name);
        const QList<QPointF> &wanted = expected.value(name);
        // The sizes have to agree before the loop indexes both lists by the same i.
        QCOMPARE(points.size(), wanted.size());
        for (qsizetype i = 0; i < points.size(); ++i) {
            QVERIFY2(sameBits(points.at(i).x(), wanted.at(i).x()) && sameBits(points.at(i).y(), wanted.at(i).y()),
                     qPrintable(QStringLiteral("%1 #%2: %3, %4 instead of %5, %6")
                                    .arg(name).arg(i).arg(points.at(i).x()).arg(points.at(i).y())
                                    .arg(wanted.at(i).x()).arg(wanted.at(i).y())));
        }
    }
}

void DataFlashParserTest::namingRules()
{
    // A known subsystem is named with its number while the code stays a number; an unknown
    // subsystem, as in the next line, falls back to its number as well.
    QCOMPARE(DataFlashParser::errorText(3, 4), QStringLiteral("Compass (3): Code 4"));
    QCOMPARE(DataFlashParser::errorText(40, 2), QStringLiteral("Subsystem 40 (40): Code 2"));
    QCOMPARE(DataFlashParser::eventName(15), QStringLiteral("Auto Armed"));
    QCOMPARE(DataFlashParser::eventName(200), QStringLiteral("Event 200"));
    // ArduCopter is chosen although ArduPlane stands earlier in the text, so the position does not
    // decide. The next line shows that upper and lower case do not matter either.
    QCOMPARE(DataFlashParser::vehicleTypeFromText("ArduPlane on ArduCopter frame"), QStringLiteral("ArduCopter"));
    QCOMPARE(DataFlashParser::vehicleTypeFromText("ardusub V4.1"), QStringLiteral("ArduSub"));
    QCOMPARE(DataFlashParser::recordTimeSeconds({{"TimeMS", 1500}}), 1.5);
    // TimeUS takes precedence when both columns are present: 2000000 microseconds give 2.0, not
    // the 1.5 of TimeMS. Without either column the result is -1.
    QCOMPARE(DataFlashParser::recordTimeSeconds({{"TimeUS", 2000000}, {"TimeMS", 1500}}), 2.0);
    QCOMPARE(DataFlashParser::recordTimeSeconds({{"Other", 1}}), -1.0);
}

// Mode numbers mean what the vehicle the log names means by them, as the autopilots name their
// own modes, also for the first MODE record, which the autopilot logs before it names itself.
void DataFlashParserTest::modesNamedForTheLogsVehicle_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");

    QTest::newRow("plane") << "ArduPlane V4.5.7 (1e1e1e1e)" << "" << 6 << "FBWB";
    // A number missing from the vehicle's own list keeps its digits instead of borrowing a name: 9
    // is Land for a copter and SURFACE for a sub, as the rows below show.
    QTest::newRow("plane, a number it lacks") << "ArduPlane V4.5.7" << "" << 9 << "Mode 9";
    QTest::newRow("copter") << "ArduCopter V4.6.0" << "" << 9 << "Land";
    QTest::newRow("rover") << "ArduRover V4.6.0 (0a0b0c0d)" << "" << 15 << "GUIDED";
    QTest::newRow("rover hold") << "ArduRover V4.2.3" << "" << 4 << "HOLD";
    QTest::newRow("sub") << "ArduSub V4.5.3 (deadbeef)" << "" << 19 << "MANUAL";
    QTest::newRow("sub surface") << "ArduSub V4.1.0" << "" << 9 << "SURFACE";
    QTest::newRow("named by the version record only") << "" << "ArduSub V4.5.3 (deadbeef)" << 2 << "ALT_HOLD";
    // The version record is written at 1.1 s and the message at 1.3 s, yet the message decides.
    // The capitals show that the rover's name was used; the plane's reads "Manual".
    QTest::newRow("a message before the version record wins") << "ArduRover V4.6.0" << "ArduPlane V4.6.0" << 0 << "MANUAL";
    QTest::newRow("vehicle never named") << "" << "" << 6 << "Mode 6";
}

void DataFlashParserTest::modesNamedForTheLogsVehicle()
{
    QFETCH(QString, message);
    QFETCH(QString, version);
    QFETCH(int, mode);
    QFETCH(QString, name);
    using W = DataFlashWriter;
    W log;
    log.format(10, 3 + 8 + 1 + 1, "MODE", "QMB", "TimeUS,Mode,ModeNum");
    log.format(11, 3 + 8 + 64, "MSG", "QZ", "TimeUS,Message");
    log.format(12, 3 + 8 + 64, "VER", "QZ", "TimeUS,FWS");
    // Written before anything names the vehicle, so its name can only be settled from records that
    // follow.
    log.message(10, W::le<uint64_t>(1000000) + QByteArray(1, char(mode)) + QByteArray(1, char(mode)));
    if (!version.isEmpty()) {
        log.message(12, W::le<uint64_t>(1100000) + W::text(version.toLatin1(), 64));
    }
    // This message names no vehicle; it must neither settle the type nor end the search for a
    // later one.
    log.message(11, W::le<uint64_t>(1200000) + W::text("Frame: QUAD/X", 64));
    if (!message.isEmpty()) {
        log.message(11, W::le<uint64_t>(1300000) + W::text(message.toLatin1(), 64));
    }
    // The same mode number again, now after the naming records; both events have to carry the same
    // text.
    log.message(10, W::le<uint64_t>(2000000) + QByteArray(1, char(mode)) + QByteArray(1, char(mode)));
    const LogParseResult result = parse(log.bytes());
    QVERIFY(result.ok);
    QCOMPARE(modeEvents(result), QStringList({"Mode: " + name, "Mode: " + name}));
    QCOMPARE(result.modeSegments.first().toMap().value("mode").toString(), name);
    // The vehicle type the log reports still comes from its messages alone.
    QCOMPARE(result.detectedVehicleType, DataFlashParser::vehicleTypeFromText(message));
}

void DataFlashParserTest::modesAndTimes()
{
    using W = DataFlashWriter;
    W log;
    log.format(10, 3 + 8 + 1, "MODE", "QM", "TimeUS,Mode");
    log.format(11, 3 + 8 + 64, "MSG", "QZ", "TimeUS,Message");
    log.format(12, 3 + 8 + 4 + 2, "GPS", "QIH", "TimeUS,GMS,GWk");
    log.format(13, 3 + 8 + 1 + 1, "ERR", "QBB", "TimeUS,Subsys,ECode");
    log.format(14, 3 + 1, "NOTM", "B", "V");
    log.message(10, W::le<uint64_t>(1000000) + QByteArray(1, 5));
    log.message(11, W::le<uint64_t>(1500000) + W::text("ArduCopter V4.5.7 (abcdef)", 64));
    // A second vehicle name with another version: the first message stands, so the type stays
    // ArduCopter and the version 4.5.
    log.message(11, W::le<uint64_t>(1600000) + W::text("ArduPlane V3.1.0", 64));
    // Week 0 means that the receiver has no date yet. This record must be passed over, so that the
    // start time comes from the next one.
    log.message(12, W::le<uint64_t>(1700000) + W::le<uint32_t>(0) + W::le<uint16_t>(0));
    log.message(12, W::le<uint64_t>(10000000) + W::le<uint32_t>(0) + W::le<uint16_t>(2300));
    // Two changes at the same time: the first leaves its event but no segment.
    log.message(10, W::le<uint64_t>(20000000) + QByteArray(1, 3));
    log.message(10, W::le<uint64_t>(20000000) + QByteArray(1, 9));
    // The last timed record, at 21 s; it closes the Land segment, which no further mode change
    // ends.
    log.message(13, W::le<uint64_t>(21000000) + QByteArray(1, 2) + QByteArray(1, 2));
    log.message(14, QByteArray(1, 1));
    const LogParseResult result = parse(log.bytes());
    QVERIFY(result.ok);
    QCOMPARE(result.detectedVehicleType, QStringLiteral("ArduCopter"));
    QCOMPARE(result.firmwareMajor, 4);
    QCOMPARE(result.firmwareMinor, 5);
    QCOMPARE(modeEvents(result), QStringList({"Mode: Loiter", "Mode: Auto", "Mode: Land"}));
    // Three mode events but two segments: Auto would run from 20 to 20 s and is dropped.
    QCOMPARE(result.modeSegments.size(), 2);
    QCOMPARE(result.modeSegments.at(0).toMap(), (QVariantMap{{"mode", "Loiter"}, {"start", 1.0}, {"end", 20.0}}));
    QCOMPARE(result.modeSegments.at(1).toMap(), (QVariantMap{{"mode", "Land"}, {"start", 20.0}, {"end", 21.0}}));
    QCOMPARE(result.events.last().toMap().value("description").toString(), QStringLiteral("Radio (2): Code 2"));
    // Week 2300 begins 2300 * 604800 s after the GPS epoch, which is 315964800 in Unix time.
    // Taking off 18 leap seconds and the 10 s already on the log's clock gives 2024-02-03 23:59:32
    // UTC as the time at which that clock read zero.
    const qint64 expected = (2300LL * 604800 + 315964800 - 18 - 10) * 1000;
    QCOMPARE(result.startTime.toMSecsSinceEpoch(), expected);
    QVERIFY(result.availableFields.contains("MSG.Message"));
    QVERIFY(!result.plottableFields.contains("MSG.Message"));
    QVERIFY(result.availableFields.contains("NOTM.V"));
    QVERIFY(!result.series.contains("NOTM.V"));
    QCOMPARE(result.minTimestamp, 1.0); // FMT and NOTM records carry no time
}

void DataFlashParserTest::untimedLog()
{
    // No record carries a time: the fields are declared, but nothing can be plotted.
    DataFlashWriter log;
    // Neither column is TimeUS or TimeMS, so these records have values but no place on the time
    // axis.
    log.format(14, 3 + 1 + 2, "NOTM", "Bh", "V,W");
    log.message(14, QByteArray(1, 1) + DataFlashWriter::le<int16_t>(-3));
    log.message(14, QByteArray(1, 2) + DataFlashWriter::le<int16_t>(4));
    const LogParseResult result = parse(log.bytes());
    QVERIFY(result.ok);
    // -1 stands for "no time", since 0 would be a valid time stamp.
    QCOMPARE(result.minTimestamp, -1.0);
    QCOMPARE(result.maxTimestamp, -1.0);
    QVERIFY(result.series.isEmpty());
    QVERIFY(result.plottableFields.isEmpty());
    QVERIFY(result.availableFields.contains("NOTM.V") && result.availableFields.contains("NOTM.W"));
    // No message names the firmware: its version stays unknown, not 0.0.
    QCOMPARE(result.firmwareMajor, -1);
    QCOMPARE(result.firmwareMinor, -1);
}

void DataFlashParserTest::cancelledWalk()
{
    const QByteArray bytes = readSample("copter-4.7-sitl-flight.bin");
    // The flag is set before the parse begins, so the stop does not depend on timing between
    // threads.
    auto cancel = std::make_shared<std::atomic<bool>>(true);
    const LogParseResult result = parse(bytes, cancel);
    QVERIFY(!result.ok);
    // A cancelled parse is not ok but has no message either; that tells it from a real failure,
    // which explains itself.
    QCOMPARE(result.errorMessage, QString());
    QVERIFY(result.availableFields.isEmpty() && result.plottableFields.isEmpty());
    QCOMPARE(result.minTimestamp, -1.0);
    // The walk stops at the first record, which has already been counted by then.
    QCOMPARE(result.sampleCount, 1);
}

void DataFlashParserTest::openFailures_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty") << QByteArray() << "File is empty";
    // Only the two magic bytes, with no room for a type: too short to pass the header check. The
    // "no FMT" row gets past it and fails later, because nothing defines a format.
    QTest::newRow("two bytes") << QByteArray("\xA3\x95") << "File does not appear to be a DataFlash log (invalid header)";
    QTest::newRow("text") << QByteArray("hello world") << "File does not appear to be a DataFlash log (invalid header)";
    QTest::newRow("no FMT") << QByteArray("\xA3\x95\x10\x00\x00\x00") << "No valid FMT messages were found";
}

void DataFlashParserTest::openFailures()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString path = LogTestFiles::write(dir, "log.bin", content);
    QVERIFY(!path.isEmpty());
    const LogParseResult result = DataFlashParser::parseFile(path, {}, nullptr);
    QVERIFY(!result.ok);
    QCOMPARE(result.errorMessage, error);
    // A file that cannot be opened has its own message, different from that of an empty one.
    QCOMPARE(DataFlashParser::parseFile(dir.filePath("missing.bin"), {}, nullptr).errorMessage,
             QStringLiteral("Failed to open file"));
}

// A log behind bytes of something else is read from its first record, with a notice; only a
// bounded prefix is searched, and bytes that merely hold a header are no log.
void DataFlashParserTest::prefixedLog_data()
{
    QTest::addColumn<QByteArray>("prefix");
    // Works as a switch: prefixedLog() replaces the whole log with noise of the same length for a
    // value above 0, however large it is.
    QTest::addColumn<int>("suffixBytes"); // of random bytes instead of the log; 0: the real log
    QTest::addColumn<QString>("warning");  // empty: refused

    QRandomGenerator random(114);
    // The rows draw from one generator in turn, so adding or moving a row changes the noise of
    // those after it.
    const auto noise = [&random](qsizetype n) {
        QByteArray bytes(n, Qt::Uninitialized);
        for (char &c : bytes) {
            c = static_cast<char>(random.bounded(256));
        }
        return bytes;
    };
    // The number in the notice is the length of the prefix: 64 here, and 13 + 77 + 2 + 9 = 101 in
    // the next row, where two stray headers lie before the log.
    QTest::newRow("64 bytes of noise") << noise(64) << 0 << "Skipped 64 bytes before the first record: they are no part of the log";
    // A header and an FMT id without a plausible record behind them are passed over.
    QTest::newRow("a stray FMT header in the prefix")
        << QByteArray("!\xA3\x95\x80\x05\x20????ZZZZ", 13) + QByteArray(77, 'x') + QByteArray("\xA3\x95", 2) + noise(9)
        << 0 << "Skipped 101 bytes before the first record: they are no part of the log";
    // The limit is inclusive: a log starting at offset 65536 is still found, one byte further on
    // it is refused.
    QTest::newRow("at the bound") << noise(65536) << 0 << "Skipped 65536 bytes before the first record: they are no part of the log";
    QTest::newRow("past the bound") << noise(65537) << 0 << QString();
    QTest::newRow("noise only") << noise(3) << 1 << QString();
}

void DataFlashParserTest::prefixedLog()
{
    QFETCH(QByteArray, prefix);
    QFETCH(int, suffixBytes);
    QFETCH(QString, warning);
    const QByteArray clean = readSample("copter-4.7-sitl-flight.bin");
    QVERIFY(!clean.isEmpty());
    QByteArray body = clean;
    if (suffixBytes > 0) {
        // As much noise as the log has bytes, with every byte value present many times.
        QRandomGenerator random(119);
        for (char &c : body) {
            c = static_cast<char>(random.bounded(256));
        }
    }
    const LogParseResult result = parse(prefix + body);
    if (warning.isEmpty()) {
        QVERIFY(!result.ok);
        QCOMPARE(result.errorMessage, QStringLiteral("File does not appear to be a DataFlash log (invalid header)"));
        // The checks below compare with a log that was read, so a refused one ends here.
        return;
    }
    QVERIFY2(result.ok, qPrintable(result.errorMessage));
    QCOMPARE(result.warningMessage, warning);
    // The log without its prefix serves as the reference: skipping bytes may add the notice but
    // must not change counts, fields, parameters, segments or times.
    const LogParseResult whole = parse(clean);
    QCOMPARE(whole.warningMessage, QString());
    QCOMPARE(result.sampleCount, whole.sampleCount);
    QCOMPARE(result.plottableFields, whole.plottableFields);
    QCOMPARE(result.parameters, whole.parameters);
    QCOMPARE(result.modeSegments, whole.modeSegments);
    QCOMPARE(result.startTime, whole.startTime);
    QCOMPARE(result.series.value("ATT.Roll"), whole.series.value("ATT.Roll"));
}

void DataFlashParserTest::hostileFiles()
{
    // Cut and damaged copies of a real log: every parse ends, within the buffer, without a crash.
    const QByteArray bytes = readSample("pymavlink-test.BIN");
    QVERIFY(!bytes.isEmpty());
    QRandomGenerator random(65);
    for (int round = 0; round < 40; ++round) {
        // bounded() excludes its upper limit, so at least one byte is cut off, and the copy may be
        // empty.
        QByteArray damaged = bytes.left(static_cast<qsizetype>(random.bounded(bytes.size())));
        // The test for an empty copy is needed because there would be no index left to overwrite.
        for (int k = 0; k < 20 && !damaged.isEmpty(); ++k) {
            damaged[random.bounded(damaged.size())] = static_cast<char>(random.bounded(256));
        }
        const LogParseResult result = parse(damaged);
        // The damage is random, so either outcome is accepted, but a failed parse has to say why.
        QVERIFY(result.ok || !result.errorMessage.isEmpty());
        // A record takes at least its 3 header bytes, so 300 bytes can hold 100 records at most. A
        // higher count would mean that bytes were read twice or past the end.
        QVERIFY(result.sampleCount <= damaged.size() / 3);
    }
}

void DataFlashParserTest::gpsStartTime_data()
{
    // A GPS record whose own time is a double, as a damaged format can make it.
    QTest::addColumn<double>("timeUs");
    QTest::addColumn<quint16>("week");
    QTest::addColumn<qint64>("startMs");

    // GPS time runs ahead of UTC by the leap seconds since 1980: 18 from 2017, 17 from mid 2015 on,
    // 15 in 2009 to mid 2012.
    QTest::newRow("ten seconds in") << 1e7 << quint16(2300) << (2300LL * 604800 + 315964800 - 18 - 10) * 1000;
    QTest::newRow("week 2000, 2018") << 1e7 << quint16(2000) << (2000LL * 604800 + 315964800 - 18 - 10) * 1000;
    QTest::newRow("2016") << 0.0 << quint16(1900) << (1900LL * 604800 + 315964800 - 17) * 1000;
    // The GPS record comes 5 s into the log, so besides the 15 leap seconds those 5 s are taken
    // off to reach the start.
    QTest::newRow("2010") << 5e6 << quint16(1580) << (1580LL * 604800 + 315964800 - 15 - 5) * 1000;
    // -1 marks the rows that expect no start time at all.
    QTest::newRow("no fix") << 1e7 << quint16(0) << qint64(-1);
    // Such a time is far beyond what 64-bit milliseconds can hold; the result has to be no date
    // rather than a wrapped one.
    QTest::newRow("past any date") << 1e300 << quint16(2300) << qint64(-1);
}

void DataFlashParserTest::gpsStartTime()
{
    QFETCH(double, timeUs);
    QFETCH(quint16, week);
    QFETCH(qint64, startMs);
    using W = DataFlashWriter;
    W log;
    // TimeUS is declared as 'd' instead of 'Q', which lets a row pass a value such as 1e300 that
    // no 64-bit integer can carry.
    log.format(12, 3 + 8 + 4 + 2, "GPS", "dIH", "TimeUS,GMS,GWk");
    log.message(12, W::le(timeUs) + W::le<uint32_t>(0) + W::le(week));
    const LogParseResult result = parse(log.bytes());
    QVERIFY(result.ok);
    if (startMs < 0) {
        // The parse itself still succeeds; only the start time is left unset.
        QVERIFY(result.startTime.isNull());
    } else {
        QCOMPARE(result.startTime.toMSecsSinceEpoch(), startMs);
    }
}

OBK_REGISTER_TEST(DataFlashParserTest);
#include "DataFlashParserTest.moc"
