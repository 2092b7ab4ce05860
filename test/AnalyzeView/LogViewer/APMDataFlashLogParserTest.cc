#include "AnalyzeView/LogViewer/APMDataFlash/APMDataFlashLogParser.h"
#include "LogTestFiles.h"
#include "Utilities/FlightLog/FlightLogWriters.h"
#include "common/OBKTestMain.h"

#include <QtCore/QThreadPool>
#include <QtTest/QtTest>

// The DataFlash parser offered to QML: its texts, its model of the real logs and which parse
// may publish.
class APMDataFlashLogParserTest : public QObject
{
    Q_OBJECT

private slots:
    void errorTexts_data();
    void errorTexts();
    void failures_data();
    void failures();
    void realLog();
    void onlyTheCurrentParsePublishes();
    void untimedRecords();
    void modeSegments();
};

namespace {

const QString kCopter = LogTestFiles::dataFlashSample("copter-4.7-sitl-flight.bin");
const QString kPlane = LogTestFiles::dataFlashSample("pymavlink-test.BIN");

// Lets every task of the pool end and their results reach the parser.
void settle()
{
    QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

void APMDataFlashLogParserTest::errorTexts_data()
{
    QTest::addColumn<int>("subsystem");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("radio late frame") << 2 << 2 << "Radio (2): Late Frame (2)";
    QTest::newRow("unknown subsystem") << 40 << 3 << "Subsystem 40 (40): Code 3 (3)";
    QTest::newRow("failsafe group") << 31 << 1 << "Deadreckon Failsafe (31): Failsafe Triggered (1)";
    QTest::newRow("optflow has no codes") << 4 << 0 << "Optflow (4): Code 0 (0)";
    QTest::newRow("fence polygon") << 9 << 4 << "Fence Failsafe (9): Polygon fence breach (4)";
}

void APMDataFlashLogParserTest::errorTexts()
{
    QFETCH(int, subsystem);
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(APMDataFlashLogParser::errorText(subsystem, code), text);
}

void APMDataFlashLogParserTest::failures_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty") << QByteArray() << "DataFlash file is empty";
    QTest::newRow("no header") << QByteArray("plain text") << "No valid FMT messages were found";
}

void APMDataFlashLogParserTest::failures()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString path = LogTestFiles::write(dir, "log.bin", content);
    QVERIFY(!path.isEmpty());
    APMDataFlashLogParser parser;
    QVERIFY(!parser.parseFile(path));
    QCOMPARE(parser.parseError(), error);
    QVERIFY(parser.availableFields().isEmpty());
    QVERIFY(!parser.parseFile(dir.filePath("missing.bin")));
    QCOMPARE(parser.parseError(), QStringLiteral("Failed to open DataFlash file"));
}

void APMDataFlashLogParserTest::realLog()
{
    APMDataFlashLogParser parser;
    QVERIFY(parser.parseFile(kCopter));
    QCOMPARE(parser.detectedVehicleType(), QStringLiteral("ArduCopter"));
    QCOMPARE(parser.parameters().size(), 1363);
    QCOMPARE(parser.parameters().first().toMap().keys(), QStringList({"name", "value"}));
    QStringList modes;
    for (const QVariant &segment : parser.modeSegments()) {
        modes.append(segment.toMap().value("mode").toString());
    }
    // The copter logs its first mode before it names itself: named all the same.
    QCOMPARE(modes, QStringList({"Guided", "Guided", "Land"}));
    QCOMPARE(parser.modeAt(parser.maxTimestamp()), QStringLiteral("Land"));
    QVERIFY(!parser.fieldSamples("ATT.Roll").isEmpty());
    QVERIFY(!std::isnan(parser.fieldValueAt("ATT.Roll", parser.minTimestamp())));
}

void APMDataFlashLogParserTest::onlyTheCurrentParsePublishes()
{
    APMDataFlashLogParser parser;
    QSignalSpy finished(&parser, &APMDataFlashLogParser::parseFileFinished);
    // A synchronous parse after an asynchronous one: only its result stands, with no report.
    parser.parseFileAsync(kCopter);
    QVERIFY(parser.parseFile(kPlane));
    settle();
    QCOMPARE(finished.size(), 0);
    QCOMPARE(parser.detectedVehicleType(), QStringLiteral("ArduPlane"));

    // A clear before the parse ends leaves the parser empty.
    parser.parseFileAsync(kCopter);
    parser.clear();
    settle();
    QCOMPARE(finished.size(), 0);
    QVERIFY(!parser.parseComplete());
    QVERIFY(parser.availableFields().isEmpty());

    parser.parseFileAsync(kPlane);
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.at(0).at(1).toBool(), true);
    QCOMPARE(parser.parameters().size(), 809);
}

void APMDataFlashLogParserTest::untimedRecords()
{
    // No record carries a time: columns are listed, text messages kept with time -1, nothing else.
    using W = DataFlashWriter;
    W log;
    log.format(10, 3 + 1, "MODE", "M", "Mode");
    log.format(11, 3 + 64, "MSG", "Z", "Message");
    log.format(12, 3 + 2, "NOTM", "h", "V");
    log.message(10, QByteArray(1, 5));
    log.message(11, W::text("ArduCopter V4.5.7", 64));
    log.message(12, W::le<int16_t>(-3));
    const APMDataFlashLogParser::ParseResult result = APMDataFlashLogParser::parseBuffer(log.bytes().constData(),
                                                                                         log.bytes().size());
    QVERIFY(result.ok);
    QCOMPARE(result.availableFields, QStringList({"FMT.Columns", "FMT.Format", "FMT.Length", "FMT.Name", "FMT.Type",
                                                  "MODE.Mode", "MSG.Message", "NOTM.V"}));
    QVERIFY(result.plottableFields.isEmpty());
    QVERIFY(result.events.isEmpty());
    QVERIFY(result.modeSegments.isEmpty());
    QCOMPARE(result.messages, (QVariantList{QVariantMap{{"time", -1.0}, {"text", "ArduCopter V4.5.7"}}}));
    QCOMPARE(result.minTimestamp, -1.0);
    QCOMPARE(result.maxTimestamp, -1.0);
    // Every record the walk hands over counts, the four FMT records among them.
    QCOMPARE(result.sampleCount, 7);
}

void APMDataFlashLogParserTest::modeSegments()
{
    using W = DataFlashWriter;
    W log;
    log.format(10, 3 + 8 + 1, "MODE", "QM", "TimeUS,Mode");
    log.format(11, 3 + 8 + 64, "MSG", "QZ", "TimeUS,Message");
    // Before the vehicle is named: named for the vehicle the log names later.
    log.message(10, W::le<uint64_t>(1000000) + QByteArray(1, 5));
    log.message(11, W::le<uint64_t>(2000000) + W::text("ArduCopter V4.5.7", 64));
    // Two changes at one time: no segment between them.
    log.message(10, W::le<uint64_t>(3000000) + QByteArray(1, 3));
    log.message(10, W::le<uint64_t>(3000000) + QByteArray(1, 9));
    // The last mode starts at the log's last time.
    log.message(10, W::le<uint64_t>(4000000) + QByteArray(1, 6));
    const APMDataFlashLogParser::ParseResult result = APMDataFlashLogParser::parseBuffer(log.bytes().constData(),
                                                                                         log.bytes().size());
    QVERIFY(result.ok);
    const QVariantList expected{QVariantMap{{"mode", "Loiter"}, {"start", 1.0}, {"end", 3.0}},
                                QVariantMap{{"mode", "Land"}, {"start", 3.0}, {"end", 4.0}},
                                QVariantMap{{"mode", "RTL"}, {"start", 4.0}, {"end", 4.0}}};
    QCOMPARE(result.modeSegments, expected);
    QCOMPARE(result.events.size(), 4);
    QCOMPARE(result.events.first().toMap().value("description").toString(), QStringLiteral("Mode: Loiter"));
}

OBK_REGISTER_TEST(APMDataFlashLogParserTest);
#include "APMDataFlashLogParserTest.moc"
