/*
 * Feeds DataFlash logs built in memory, and sample logs from disk, to a LogFileParser and checks
 * what it publishes. Most synthetic logs go from DataFlashWriter through _writeLog into one
 * temporary directory, then to parseFile, startParsingAsync or parseByFileType. That directory is
 * the only state the tests share; no parser outlives its test function. The signal tests count
 * emissions exactly, so an extra or missing notification fails them just as a wrong value does.
 * The query tests use a few hand-placed samples, so that ties, range ends and unknown names have
 * known answers.
 */
#include "AnalyzeView/LogViewer/LogFileParser.h"
#include "Utilities/FlightLog/FlightLogWriters.h"
#include "LogTestFiles.h"
#include "common/OBKTestMain.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThreadPool>
#include <QtTest/QtTest>

// The log viewer's parser object: file-type choice, synchronous and asynchronous parses with
// their signals, the published model and the chart queries.
class LogFileParserTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fileTypeByName_data();
    void fileTypeByName();
    void copterModel();
    void planeModel();
    void px4Parameters();
    void asyncSecondWins();
    void asyncProgressBeforeComplete();
    void idleClearIsSilent();
    void damageNoticeBesideTheLog();
    void repeatedParseSignals();
    void filteredSamples_data();
    void filteredSamples();
    void pointQueries();
    void gpsTrackFallsBack();
    void modeColours();

private:
    // Writing to a name that is already used replaces the earlier file, since WriteOnly truncates
    // it. Tests can therefore reuse a name such as bad.bin.
    QString _writeLog(const QString &name, const QByteArray &bytes);

    // Lives as long as the test object, so written paths stay valid across all test functions; the
    // directory is removed when the object is destroyed.
    QTemporaryDir _dir;
};

namespace {

// The helper appends its argument to the sample directory, so an empty name leaves the directory
// with its trailing slash, ready for a file name.
const QString kDataFlash = LogTestFiles::dataFlashSample(QString());
const QString kULog = LogTestFiles::ulogSample(QString());

using W = DataFlashWriter;

// A log with one value series VAL.V of n points, x = i * step, y = f(i).
QByteArray seriesLog(int n, double step, const std::function<int(int)> &value)
{
    W log;
    // The length counts the whole record: 3 header bytes, 8 for the 64-bit time (Q) and 4 for the
    // 32-bit value (i), 15 in all. It must agree with the bytes appended for each message below.
    log.format(10, 3 + 8 + 4, "VAL", "Qi", "TimeUS,V");
    for (int i = 0; i < n; ++i) {
        // TimeUS is in microseconds, so with step 1.0 the point i = 2 is stored as 2000000 and the
        // parser reports it as 2.0 s. The cast drops any fraction of a microsecond.
        log.message(10, W::le<uint64_t>(static_cast<uint64_t>(i * step * 1e6)) + W::le<int32_t>(value(i)));
    }
    return log.bytes();
}

} // namespace

void LogFileParserTest::initTestCase()
{
    // A failure in initTestCase makes Qt Test skip the test functions, so none runs without a
    // directory to write to.
    QVERIFY(_dir.isValid());
}

QString LogFileParserTest::_writeLog(const QString &name, const QByteArray &bytes)
{
    return LogTestFiles::write(_dir, name, bytes);
}

void LogFileParserTest::fileTypeByName_data()
{
    QTest::addColumn<QString>("name");
    // Empty means the parse must succeed. A %1 stands for the full path, which is known only once
    // the test has written the file.
    QTest::addColumn<QString>("error");
    QTest::newRow("upper-case bin") << "flight.BIN" << QString();
    QTest::newRow("log") << "flight.log" << QString();
    QTest::newRow("only a suffix") << ".bin" << QString();
    QTest::newRow("bin then txt") << "flight.bin.txt" << "Unsupported file type (.txt) for file '%1'. Expected .bin, .log, or .ulg.";
    QTest::newRow("no extension") << "flight" << "Unsupported file type (no extension) for file '%1'. Expected .bin, .log, or .ulg.";
    // The name decides, not the content.
    QTest::newRow("ulg named") << "flight.ulg" << "File does not appear to be a ULog file (invalid header)";
}

void LogFileParserTest::fileTypeByName()
{
    QFETCH(QString, name);
    QFETCH(QString, error);
    // The content is the same valid DataFlash log in each row, so only the name can change the
    // outcome. This is why the .ulg row fails on its header and not on its suffix.
    const QString path = _writeLog(name, seriesLog(3, 1.0, [](int i) { return i; }));
    const LogParseResult result = LogFileParser::parseByFileType(path, {}, nullptr);
    // The path is filled in only where the text has a placeholder, because QString::arg warns when
    // there is none to replace.
    QCOMPARE(result.errorMessage, error.contains("%1") ? error.arg(path) : error);
    QCOMPARE(result.ok, error.isEmpty());
}

void LogFileParserTest::copterModel()
{
    LogFileParser parser;
    QVERIFY(parser.parseFile(kDataFlash + "copter-4.7-sitl-flight.bin"));
    QCOMPARE(parser.modeNames(), QStringList({"Guided", "Land"}));
    QCOMPARE(parser.modeColor("Guided"), QStringLiteral("#E53935"));
    QCOMPARE(parser.modeColor("Land"), QStringLiteral("#FB8C00"));
    // An unknown name gets the same colour as the first mode, not an empty string.
    QCOMPARE(parser.modeColor("never seen"), QStringLiteral("#E53935"));
    QCOMPARE(parser.startTime(), QDateTime(QDate(2026, 12, 13), QTime(7, 33, 40, 817), Qt::UTC));
    // Every parameter described from the Copter 4.7 metadata.
    QCOMPARE(parser.parameters().size(), 1363);
    int described = 0;
    for (const QVariant &parameter : parser.parameters()) {
        described += parameter.toMap().value("shortDescription").toString().isEmpty() ? 0 : 1;
    }
    QVERIFY2(described > 1300, qPrintable(QString::number(described)));
    // Looks the parameter up by name in a lambda called on the spot. If it is missing, the result
    // is an empty map and the check on enumStrings fails cleanly.
    const QVariantMap frameClass = [&] {
        for (const QVariant &parameter : parser.parameters()) {
            if (parameter.toMap().value("name") == "FRAME_CLASS") {
                return parameter.toMap();
            }
        }
        return QVariantMap();
    }();
    QVERIFY(frameClass.value("enumStrings").toStringList().contains("Quad"));

    const QVariantList path = parser.gpsPath();
    QVERIFY(path.size() > 10);
    // Asked after gpsPath() on purpose: the altitude field belongs to the chosen track, and it is
    // gpsPath() that chooses one, as pointQueries shows.
    QCOMPARE(parser.gpsAltitudeFieldName(), QStringLiteral("GPS.Alt"));
    const double mid = (parser.minTimestamp() + parser.maxTimestamp()) / 2;
    QVERIFY(!parser.gpsCoordAt(mid).isEmpty());
    QCOMPARE(parser.modeAt(parser.maxTimestamp()), QStringLiteral("Land"));
}

void LogFileParserTest::planeModel()
{
    LogFileParser parser;
    QVERIFY(parser.parseFile(kDataFlash + "pymavlink-test.BIN"));
    QCOMPARE(parser.detectedVehicleType(), QStringLiteral("ArduPlane"));
    QCOMPARE(parser.parameters().size(), 809);
    // Flown in GPS week 1973, when GPS time ran 18 s ahead of UTC.
    QCOMPARE(parser.startTime(), QDateTime(QDate(2017, 10, 29), QTime(1, 45, 48, 144), Qt::UTC));
    // Version 3.8 searches from 9.8 downwards and lands on the Plane 4.8 file.
    int described = 0;
    for (const QVariant &parameter : parser.parameters()) {
        described += parameter.toMap().value("shortDescription").toString().isEmpty() ? 0 : 1;
    }
    // At least 401 of the 809 parameters must be described. The bar is lower than for the Copter
    // log because the metadata comes from a different release than the one that wrote this log.
    QVERIFY(described > 400);
}

// Covers the ULog side: modes are found, some parameters have a description and some carry a
// default. The counts need only be above zero, so the test does not depend on how many the
// metadata happens to cover.
void LogFileParserTest::px4Parameters()
{
    LogFileParser parser;
    QVERIFY(parser.parseFile(kULog + "sample_px4_events.ulg"));
    QVERIFY(!parser.modeNames().isEmpty());
    int described = 0;
    int defaults = 0;
    for (const QVariant &parameter : parser.parameters()) {
        described += parameter.toMap().value("shortDescription").toString().isEmpty() ? 0 : 1;
        defaults += parameter.toMap().value("hasDefault").toBool() ? 1 : 0;
    }
    QVERIFY(described > 0);
    QVERIFY(defaults > 0);
}

void LogFileParserTest::asyncSecondWins()
{
    LogFileParser parser;
    QSignalSpy finished(&parser, &LogFileParser::parseFileFinished);
    parser.startParsingAsync(kULog + "sample_logging_tagged_and_default_params.ulg");
    // Started while the first parse may still be running, so this call has to cancel it. The
    // formats differ, which makes a result from the wrong file show up in the vehicle type as well
    // as in the path.
    parser.startParsingAsync(kDataFlash + "pymavlink-test.BIN");
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toString(), kDataFlash + "pymavlink-test.BIN");
    QCOMPARE(finished.at(0).at(1).toBool(), true);
    QCOMPARE(parser.detectedVehicleType(), QStringLiteral("ArduPlane"));
    // The first parse, cancelled, never reports: not even once its task has ended.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
    // A report from the ended task could still be waiting in the event queue of this thread.
    // Delivering posted events first makes the count below prove that none was sent, not merely
    // that none has arrived yet.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(parser.parseProgress(), 1.0f);

    parser.startParsingAsync(_writeLog("bad.bin", "nothing"));
    QVERIFY(finished.wait(60000));
    // The spy keeps earlier emissions, so this parse is entry 1. Its file has an accepted suffix
    // but only seven bytes of text, and so fails on the header.
    QCOMPARE(finished.at(1).at(1).toBool(), false);
    QCOMPARE(parser.parseError(), QStringLiteral("File does not appear to be a DataFlash log (invalid header)"));
    QVERIFY(!parser.parseComplete());
}

void LogFileParserTest::asyncProgressBeforeComplete()
{
    LogFileParser parser;
    QList<QString> order;
    // Both handlers read the parser's state at the moment of the signal and append to one list.
    // The list thus records the order of the signals as well as what a listener would see on
    // receiving each.
    connect(&parser, &LogFileParser::parseProgressChanged, this,
            [&] { order.append(QStringLiteral("progress %1").arg(parser.parseProgress())); });
    connect(&parser, &LogFileParser::parseCompleteChanged, this, [&] {
        order.append(QStringLiteral("complete %1 parsing %2").arg(parser.parseComplete()).arg(parser.parsing()));
    });
    QSignalSpy finished(&parser, &LogFileParser::parseFileFinished);
    parser.startParsingAsync(kDataFlash + "copter-4.7-sitl-flight.bin");
    QVERIFY(parser.parsing());
    QVERIFY(finished.wait(60000));
    // The entry requires parsing() to be false already when completion is announced. If it is
    // absent, indexOf gives -1, and the next check stops the test before complete - 1 is used as
    // an index.
    const qsizetype complete = order.indexOf(QStringLiteral("complete 1 parsing 0"));
    QVERIFY(complete > 0);
    QCOMPARE(order.at(complete - 1), QStringLiteral("progress 1"));
    QVERIFY(order.size() > 2); // progress came during the parse too
    parser.clear();
    QCOMPARE(parser.parseProgress(), 0.0f);
}

void LogFileParserTest::idleClearIsSilent()
{
    LogFileParser parser;
    QList<QSignalSpy *> spies;
    const QMetaObject *meta = parser.metaObject();
    // Starting at methodOffset() leaves out what is inherited from QObject. Each signal the parser
    // class itself declares gets a spy, so one added later is covered without a change here.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        if (meta->method(i).methodType() == QMetaMethod::Signal) {
            // Spies are QObjects and cannot be copied, so the list holds pointers, which
            // qDeleteAll frees at the end.
            spies.append(new QSignalSpy(&parser, meta->method(i)));
        }
    }
    parser.clear();
    for (QSignalSpy *spy : spies) {
        QCOMPARE(spy->size(), 0);
    }
    qDeleteAll(spies);
}

// A damaged log loads, and the notice that it is damaged goes with it until another log replaces it.
void LogFileParserTest::damageNoticeBesideTheLog()
{
    LogFileParser parser;
    QSignalSpy finished(&parser, &LogFileParser::parseFileFinished);
    QSignalSpy warning(&parser, &LogFileParser::parseWarningChanged);
    const QString damaged = QStringLiteral(OBK_DAMAGED_LOGS_DIR "/unknown-type.ulg");
    parser.startParsingAsync(damaged);
    QVERIFY(finished.wait(60000));
    // Damage is not failure: the parse reports success and completes, and only the warning tells
    // the two kinds of log apart.
    QCOMPARE(finished.at(0).at(1).toBool(), true);
    QVERIFY(parser.parseComplete());
    QCOMPARE(parser.parseWarning(), QStringLiteral("Damaged log: some records could not be read"));
    QCOMPARE(warning.size(), 1);

    parser.startParsingAsync(kULog + "sample_px4_events.ulg");
    // Checked before the event loop runs again, so the old notice must be gone as soon as the new
    // parse starts, not when it finishes.
    QCOMPARE(parser.parseWarning(), QString());
    QVERIFY(finished.wait(60000));
    QVERIFY(parser.parseComplete());
    QCOMPARE(parser.parseWarning(), QString());
    // One signal set the notice and one emptied it. The undamaged log adds none, because its
    // warning stays empty.
    QCOMPARE(warning.size(), 2);
}

void LogFileParserTest::repeatedParseSignals()
{
    LogFileParser parser;
    QSignalSpy range(&parser, &LogFileParser::timeRangeChanged);
    QSignalSpy samples(&parser, &LogFileParser::sampleCountChanged);
    QSignalSpy error(&parser, &LogFileParser::parseErrorChanged);

    // A timed log twice: the first parse only sets the range, the second resets it on clearing, then sets it.
    const QString timed = _writeLog("timed.bin", seriesLog(3, 1.0, [](int i) { return i; }));
    QVERIFY(parser.parseFile(timed));
    QCOMPARE(range.size(), 1);
    QVERIFY(parser.parseFile(timed));
    // Traced: 1 from the first parse, 1 when the second clears the range, 1 when it sets it again.
    // Equal ranges still count, since the range is unset in between.
    QCOMPARE(range.size(), 3);
    QCOMPARE(parser.maxTimestamp(), 2.0);

    // No timed record: the range stays unset (one signal from clearing it), the sample count is still announced.
    W untimed;
    untimed.format(14, 3 + 1, "NOTM", "B", "V");
    untimed.message(14, QByteArray(1, 1));
    range.clear();
    samples.clear();
    QVERIFY(parser.parseFile(_writeLog("untimed.bin", untimed.bytes())));
    // The one signal comes from dropping the range left by the timed log. The second untimed parse
    // below finds the range already unset, so the count stays at 1.
    QCOMPARE(range.size(), 1);
    QCOMPARE(parser.minTimestamp(), -1.0);
    QVERIFY(samples.size() >= 1);
    QVERIFY(parser.parseFile(_writeLog("untimed2.bin", untimed.bytes())));
    QCOMPARE(range.size(), 1);

    // The same failure twice: emptied by the clear, then stored again.
    const QString bad = _writeLog("bad.bin", "nothing");
    QVERIFY(!parser.parseFile(bad));
    QCOMPARE(error.size(), 1);
    QVERIFY(!parser.parseFile(bad));
    // The first failure stored the text (1), the next parse emptied it (2) and then stored it
    // again (3).
    QCOMPARE(error.size(), 3);
    QVERIFY(!parser.parseComplete());
    QCOMPARE(parser.sampleCount(), 0);
}

void LogFileParserTest::filteredSamples_data()
{
    QTest::addColumn<int>("pixels");
    // A positive number is the exact size of the result; a negative one gives, without its sign,
    // the largest size allowed.
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("ramp");
    // With up to four points per pixel column, 300 columns have room for 1200, so all 1000 points
    // are returned. 200 columns have room for 800, so the next row must be reduced.
    QTest::newRow("fits whole") << 300 << 1000 << false;
    QTest::newRow("reduced") << 200 << -800 << false;
    // Rising values: each column's first point is its lowest and its last its highest.
    QTest::newRow("ramp: two per column") << 200 << 400 << true;
}

void LogFileParserTest::filteredSamples()
{
    QFETCH(int, pixels);
    QFETCH(int, expected);
    QFETCH(bool, ramp);
    LogFileParser parser;
    // A saw tooth: each column's first, lowest, highest and last points differ.
    const auto value = [ramp](int i) { return ramp ? i : (i * 7) % 13; };
    QVERIFY(parser.parseFile(_writeLog("saw.bin", seriesLog(1000, 0.01, value))));
    const QVariantList points = parser.fieldSamplesFiltered("VAL.V", 0.0, 9.99, pixels);
    if (expected > 0) {
        QCOMPARE(points.size(), expected);
    } else {
        QVERIFY(points.size() <= -expected);
        QVERIFY(points.size() > pixels);
        double lastX = -1;
        for (const QVariant &point : points) {
            // Strictly rising x means that the points of a column come out in time order, and that
            // a sample which is, say, both first and lowest appears once.
            QVERIFY(point.toPointF().x() > lastX);
            lastX = point.toPointF().x();
        }
        // The extremes of the whole range survive the reduction.
        double low = 99, high = -99;
        // The start values lie outside 0 to 12, so the first point replaces both.
        for (const QVariant &point : points) {
            low = std::min(low, point.toPointF().y());
            high = std::max(high, point.toPointF().y());
        }
        QCOMPARE(low, 0.0);
        QCOMPARE(high, 12.0);
    }
    if (ramp) {
        QCOMPARE(points.first().toPointF().y(), 0.0);
        QCOMPARE(points.last().toPointF().y(), 999.0);
    }
    // A range of no width, a width of zero pixels and an unknown field each give an empty list.
    QVERIFY(parser.fieldSamplesFiltered("VAL.V", 5.0, 5.0, pixels).isEmpty());
    QVERIFY(parser.fieldSamplesFiltered("VAL.V", 0.0, 1.0, 0).isEmpty());
    QVERIFY(parser.fieldSamplesFiltered("missing", 0.0, 1.0, 10).isEmpty());
}

void LogFileParserTest::pointQueries()
{
    LogFileParser parser;
    // Samples at 0, 1, 2 s with the values 0, 10, 20; GPS points paired by index.
    W log;
    log.format(10, 3 + 8 + 4, "VAL", "Qi", "TimeUS,V");
    // L holds degrees times 10^7 in 32 bits, so 470000000 is 47 degrees and each later point lies
    // 0.0000001 degrees further on.
    log.format(11, 3 + 8 + 4 + 4 + 4 + 1, "POS", "QLLfB", "TimeUS,Lat,Lng,Alt,X");
    log.format(12, 3 + 8 + 1, "MODE", "QM", "TimeUS,Mode");
    log.format(13, 3 + 8 + 1, "EV", "QB", "TimeUS,Id");
    for (int i = 0; i < 3; ++i) {
        log.message(10, W::le<uint64_t>(i * 1000000ULL) + W::le<int32_t>(i * 10));
        log.message(11, W::le<uint64_t>(i * 1000000ULL) + W::le<int32_t>(470000000 + i) + W::le<int32_t>(80000000 + i)
                            + W::le(100.0f) + QByteArray(1, 0));
    }
    log.message(12, W::le<uint64_t>(0) + QByteArray(1, 1));
    log.message(13, W::le<uint64_t>(1000000) + QByteArray(1, 10));
    QVERIFY(parser.parseFile(_writeLog("points.bin", log.bytes())));

    // Times outside the log take the nearest end: -5 gives the first value and 9 the last. Inside
    // it the nearest sample wins without interpolation, so 1.6 gives the value at 2 s.
    QCOMPARE(parser.fieldValueAt("VAL.V", -5), 0.0);
    QCOMPARE(parser.fieldValueAt("VAL.V", 0.5), 0.0); // a tie: the earlier sample
    QCOMPARE(parser.fieldValueAt("VAL.V", 1.6), 20.0);
    QCOMPARE(parser.fieldValueAt("VAL.V", 9), 20.0);
    QVERIFY(std::isnan(parser.fieldValueAt("missing", 1)));
    QCOMPARE(parser.fieldMinMax("VAL.V"), (QVariantMap{{"min", 0.0}, {"max", 20.0}}));
    QCOMPARE(parser.modeAt(1.0), QStringLiteral("Mode 1"));
    // A negative window counts as zero: the event at 1.0 s is found at exactly that time but not
    // from 1.1 s. A window of 0.2 around 1.1 reaches back to 0.9 and finds it again.
    QCOMPARE(parser.eventsNear(1.0, -5).size(), 1);
    QCOMPARE(parser.eventsNear(1.1, -5).size(), 0);
    QCOMPARE(parser.eventsNear(1.1, 0.2).size(), 1);

    QVERIFY(parser.gpsCoordAt(0.5).isEmpty()); // no track chosen yet
    QCOMPARE(parser.gpsAltitudeFieldName(), QString());
    // This call chooses the track as a side effect. Before it, the coordinate query and the
    // altitude name are both empty; after it, both answer from POS.
    QCOMPARE(parser.gpsPath().size(), 3);
    QCOMPARE(parser.gpsAltitudeFieldName(), QStringLiteral("POS.Alt"));
    // A tie here takes the later point.
    QCOMPARE(parser.gpsCoordAt(0.5).value("latitude").toDouble(), 47.0000001);
}

void LogFileParserTest::gpsTrackFallsBack()
{
    // GPS without a 3D fix, and points at 0/0: the track comes from POS, which has no status test.
    W log;
    log.format(10, 3 + 8 + 1 + 4 + 4 + 4, "GPS", "QBLLf", "TimeUS,Status,Lat,Lng,Alt");
    log.format(11, 3 + 8 + 4 + 4 + 4, "POS", "QLLf", "TimeUS,Lat,Lng,Alt");
    // The status byte is 2, below a 3D fix, so the only GPS point is rejected although its
    // coordinates are valid.
    log.message(10, W::le<uint64_t>(1) + QByteArray(1, 2) + W::le<int32_t>(470000000) + W::le<int32_t>(80000000) + W::le(1.0f));
    log.message(11, W::le<uint64_t>(1) + W::le<int32_t>(0) + W::le<int32_t>(0) + W::le(1.0f));
    log.message(11, W::le<uint64_t>(2) + W::le<int32_t>(460000000) + W::le<int32_t>(70000000) + W::le(1.0f));
    LogFileParser parser;
    QVERIFY(parser.parseFile(_writeLog("fallback.bin", log.bytes())));
    const QVariantList path = parser.gpsPath();
    // Of the two POS points, the one at 0/0 is dropped, leaving the one at 46 degrees.
    QCOMPARE(path.size(), 1);
    QCOMPARE(path.first().toMap().value("latitude").toDouble(), 46.0);
}

void LogFileParserTest::modeColours()
{
    // Modes 1, 2, 1, 3 .. 13: a name seen again keeps its colour, the thirteenth wraps to the first.
    W log;
    log.format(12, 3 + 8 + 1, "MODE", "QM", "TimeUS,Mode");
    QList<int> modes{1, 2, 1};
    for (int mode = 3; mode <= 13; ++mode) {
        modes.append(mode);
    }
    for (qsizetype i = 0; i < modes.size(); ++i) {
        // Messages lie one second apart, so the order of the list is also the order in time, and
        // colours are given out in that order.
        log.message(12, W::le<uint64_t>(uint64_t(i) * 1000000ULL) + QByteArray(1, char(modes.at(i))));
    }
    LogFileParser parser;
    QVERIFY(parser.parseFile(_writeLog("modes.bin", log.bytes())));
    QCOMPARE(parser.modeNames().size(), 13);
    QCOMPARE(parser.modeNames().mid(0, 3), QStringList({"Mode 1", "Mode 2", "Mode 3"}));
    QCOMPARE(parser.modeColor("Mode 2"), QStringLiteral("#FB8C00"));
    QCOMPARE(parser.modeColor("Mode 3"), QStringLiteral("#FDD835"));
    QCOMPARE(parser.modeColor("Mode 12"), QStringLiteral("#546E7A"));
    // Colours follow first appearance: the repeated Mode 1 uses none up, so Mode 3 gets the third.
    // Mode 13 has index 12, and with twelve colours 12 % 12 = 0 leads back to the first.
    QCOMPARE(parser.modeColor("Mode 13"), QStringLiteral("#E53935"));
}

OBK_REGISTER_TEST(LogFileParserTest);
#include "LogFileParserTest.moc"
