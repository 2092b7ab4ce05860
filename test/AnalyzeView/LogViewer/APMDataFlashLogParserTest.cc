#include "AnalyzeView/LogViewer/APMDataFlash/APMDataFlashLogParser.h"
#include "LogTestFiles.h"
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
    QCOMPARE(modes, QStringList({"Mode 4", "Guided", "Land"}));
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

OBK_REGISTER_TEST(APMDataFlashLogParserTest);
#include "APMDataFlashLogParserTest.moc"
