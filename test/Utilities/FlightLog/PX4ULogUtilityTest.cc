#include "FlightLogWriters.h"
#include "Utilities/FlightLog/PX4ULogUtility.h"
#include "Utilities/FlightLog/ULogMessageFormat.h"
#include "common/OBKTestMain.h"

#include <QtCore/QFile>
#include <QtTest/QtTest>

// Records of one named message out of a ULog in memory, as geotagging asks for them.
class PX4ULogUtilityTest : public QObject
{
    Q_OBJECT

private slots:
    void outcomes_data();
    void outcomes();
    void recordsOfBothSubscriptions();
    void realLogInPieces();
};

namespace {

ULogWriter captureLog()
{
    ULogWriter log;
    log.format("camera_capture:uint64_t timestamp;uint32_t seq;float lat");
    log.format("other:uint64_t timestamp;uint8_t x");
    log.parameter("int32_t SYS_ID", ULogWriter::le<int32_t>(1));
    return log;
}

QByteArray capture(uint64_t timestamp, uint32_t seq)
{
    return ULogWriter::le(timestamp) + ULogWriter::le(seq) + ULogWriter::le(1.5f);
}

struct Outcome
{
    bool ok = false;
    QString error;
    QList<uint32_t> sequences;
};

Outcome run(const QByteArray &bytes)
{
    Outcome outcome;
    outcome.ok = PX4ULogUtility::parseMessages(
        reinterpret_cast<const uint8_t *>(bytes.constData()), bytes.size(), "camera_capture",
        [&outcome](const ULog::TypedDataView &record) {
            outcome.sequences.append(static_cast<uint32_t>(record.at("seq").asUInt64()));
            return true;
        },
        outcome.error);
    return outcome;
}

} // namespace

void PX4ULogUtilityTest::outcomes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");

    ULogWriter withoutWanted;
    withoutWanted.format("other:uint64_t timestamp;uint8_t x");
    withoutWanted.subscribe(0, 0, "other");
    withoutWanted.data(0, ULogWriter::le<uint64_t>(1) + QByteArray(1, 1));
    QTest::newRow("wanted message absent") << withoutWanted.bytes() << true << QString();

    QByteArray wrongMagic = withoutWanted.bytes();
    wrongMagic[5] = 'x';
    QTest::newRow("wrong magic") << wrongMagic << false << "Could not parse ULog";

    ULogWriter cut = captureLog();
    QTest::newRow("cut in its definitions") << cut.bytes().left(cut.bytes().size() - 4) << false
                                            << "Could not parse ULog header";
    QTest::newRow("three bytes") << QByteArray("ULo") << false << "Could not parse ULog";
    // Shorter than the file header, as three bytes are: the reader's fatal case, not a cut header.
    QTest::newRow("empty buffer") << QByteArray() << false << "Could not parse ULog";
    QTest::newRow("unknown incompatible flag") << ULogWriter(true, 0x02).bytes() << false << "Could not parse ULog";
}

void PX4ULogUtilityTest::outcomes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    const Outcome outcome = run(bytes);
    QCOMPARE(outcome.ok, ok);
    QCOMPARE(outcome.error, error);
    QVERIFY(outcome.sequences.isEmpty());
}

void PX4ULogUtilityTest::recordsOfBothSubscriptions()
{
    ULogWriter log = captureLog();
    log.subscribe(0, 3, "other");
    // Logged before its subscription: not delivered.
    log.data(5, capture(10, 99));
    log.subscribe(0, 5, "camera_capture");
    log.subscribe(1, 6, "camera_capture");
    log.data(5, capture(20, 1));
    log.data(3, ULogWriter::le<uint64_t>(21) + QByteArray(1, 1));
    log.data(6, capture(22, 2));
    // A record too short for its format is damage: reported, skipped, and the rest still comes.
    log.data(5, ULogWriter::le<uint64_t>(23));
    log.data(5, capture(24, 3));
    const Outcome outcome = run(log.bytes());
    QVERIFY(outcome.ok);
    QCOMPARE(outcome.error, QStringLiteral("Message corruption detected"));
    QCOMPARE(outcome.sequences, QList<uint32_t>({1, 2, 3}));
}

void PX4ULogUtilityTest::realLogInPieces()
{
    // The real log is fed in pieces; messages that cross a piece boundary arrive whole.
    QFile file(QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/samples/px4-ulog/sample_log_small.ulg"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    int records = 0;
    QString error;
    QVERIFY(PX4ULogUtility::parseMessages(reinterpret_cast<const uint8_t *>(bytes.constData()), bytes.size(),
                                          "sensor_combined", [&records](const ULog::TypedDataView &record) {
                                              records += record.at("timestamp").asUInt64() > 0 ? 1 : 0;
                                              return true;
                                          },
                                          error));
    QCOMPARE(error, QString());
    // As many as an independent reader counts (ULogReaderTest runs it on the same log).
    QCOMPARE(records, 1298);
}

OBK_REGISTER_TEST(PX4ULogUtilityTest);
#include "PX4ULogUtilityTest.moc"
