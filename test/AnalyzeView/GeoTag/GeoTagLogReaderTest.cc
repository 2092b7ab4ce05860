/*
 * Builds small DataFlash and ULog logs in memory, passes their bytes to the getTagsFromLog of the
 * matching parser and checks the triggers or the error message that comes back. The helpers
 * camPayload and capture pack a record's fields in the order its format line declares, so a helper
 * and its format have to change together. Sample logs read from disk add real recordings in which
 * no trigger is to be found.
 */
#include "AnalyzeView/GeoTag/GeoTagLogReader.h"
#include "LogViewer/LogTestFiles.h"
#include "Utilities/FlightLog/FlightLogWriters.h"
#include "common/OBKTestMain.h"

#include <QtTest/QtTest>

// Camera triggers out of DataFlash CAM records and ULog camera_capture messages.
class GeoTagLogReaderTest : public QObject
{
    Q_OBJECT

private slots:
    void dataFlashRecords();
    void dataFlashFailures_data();
    void dataFlashFailures();
    void ulogRecords();
    void sharedLogsWithoutTriggers_data();
    void sharedLogsWithoutTriggers();
};

namespace {

using W = DataFlashWriter;

// TimeUS, Img, Lat, Lng (1e-7 degrees), Alt or GPSAlt (centimetres), R, P, Y.
QByteArray camPayload(uint64_t timeUs, uint16_t img, int32_t lat, int32_t lng, int32_t alt, float r, float p, float y)
{
    // The order and widths match the format "QHLLefff": 8 + 2 + 4 + 4 + 4 + 12 = 34 bytes, with
    // nothing between the fields.
    return W::le(timeUs) + W::le(img) + W::le(lat) + W::le(lng) + W::le(alt) + W::le(r) + W::le(p) + W::le(y);
}

QByteArray capture(uint64_t timestampUs, uint32_t seq, double lat, double lon, float alt)
{
    // Packs the first five fields of camera_capture, 8 + 4 + 8 + 8 + 4 = 32 bytes. A test with a
    // longer format appends the remaining fields itself.
    return ULogWriter::le(timestampUs) + ULogWriter::le(seq) + ULogWriter::le(lat) + ULogWriter::le(lon)
         + ULogWriter::le(alt);
}

} // namespace

void GeoTagLogReaderTest::dataFlashRecords()
{
    DataFlashWriter log;
    // The declared length counts the 3 header bytes as well as the payload: 3 + 34 = 37.
    log.format(20, 3 + 8 + 2 + 4 + 4 + 4 + 12, "CAM", "QHLLefff", "TimeUS,Img,Lat,Lng,Alt,R,P,Y");
    // Stored as scaled integers: -335000000 is -33.5 degrees, 1512500000 is 151.25 degrees and
    // -1234 is -12.34 m. The time of 1999999 µs must become 1 second, cut off and not rounded to
    // 2.
    log.message(20, camPayload(1999999, 7, -335000000, 1512500000, -1234, 0, 0, 90));
    log.message(20, camPayload(3000000, 8, 910000000, 0, 0, 0, 0, 0)); // latitude 91: dropped
    // CAM2 differs from CAM only by a suffix. Its record must not be counted, so the name has to
    // match in full.
    log.format(21, 3 + 8 + 4, "CAM2", "Qe", "TimeUS,GPSAlt");
    log.message(21, W::le<uint64_t>(5000000) + W::le<int32_t>(100));
    QList<GeoTagData> tags;
    QString error;
    QVERIFY(DataFlashParser::getTagsFromLog(log.bytes().constData(), log.bytes().size(), tags, error));
    QCOMPARE(tags.size(), 1);
    QCOMPARE(tags[0].timestamp, qint64(1));
    QCOMPARE(tags[0].imageSequence, 7);
    QCOMPARE(tags[0].coordinate.latitude(), -33.5);
    QCOMPARE(tags[0].coordinate.longitude(), 151.25);
    QCOMPARE(tags[0].coordinate.altitude(), -12.34);
    // The CAM record has no result field; the reader reports 1 for it.
    QCOMPARE(tags[0].captureResult, int8_t(1));
    // Yaw 90 alone: a quarter turn about z.
    QVERIFY(qAbs(tags[0].attitude.scalar() - std::cos(M_PI / 4)) < 1e-6);
    QVERIFY(qAbs(tags[0].attitude.z() - std::sin(M_PI / 4)) < 1e-6);
    QCOMPARE(tags[0].attitude.x(), 0.0F);

    // Without Lat/Lng the record stands at 0, 0 and takes GPSAlt when Alt is absent.
    DataFlashWriter bare;
    bare.format(30, 3 + 8 + 4, "CAM", "Qe", "TimeUS,GPSAlt");
    bare.message(30, W::le<uint64_t>(2000000) + W::le<int32_t>(250));
    // `tags` still holds the trigger of the first log. A size of 1 shows that the parser replaces
    // the list instead of adding to it.
    QVERIFY(DataFlashParser::getTagsFromLog(bare.bytes().constData(), bare.bytes().size(), tags, error));
    QCOMPARE(tags.size(), 1);
    // GPSAlt is in centimetres as well, so 250 becomes 2.5 m. Without R, P and Y the attitude is
    // the identity rotation.
    QCOMPARE(tags[0].coordinate, QGeoCoordinate(0, 0, 2.5));
    QCOMPARE(tags[0].attitude, QQuaternion());
}

void GeoTagLogReaderTest::dataFlashFailures_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    QTest::newRow("short") << QByteArray("\xA3\x95", 2) << "Invalid DataFlash log format";
    // A log of the other kind is refused by its opening bytes, with the same message as one that
    // is too short.
    QTest::newRow("wrong start") << QByteArray("ULog\x01\x12\x35") << "Invalid DataFlash log format";
    // The length is given because the literal contains zero bytes; without it QByteArray would
    // stop at the first one and keep three bytes.
    QTest::newRow("no formats") << QByteArray("\xA3\x95\x01\x00\x00\x00", 6) << "No message formats found in log";
    DataFlashWriter noCam;
    // A log with formats but none named CAM gets a different message from one whose CAM records
    // are all unusable, as in the next row.
    noCam.format(20, 3 + 8, "GPS", "Q", "TimeUS");
    QTest::newRow("no CAM") << noCam.bytes() << "No CAM (camera) messages found in log";
    DataFlashWriter onlyInvalid;
    onlyInvalid.format(20, 3 + 8 + 4 + 4, "CAM", "QLL", "TimeUS,Lat,Lng");
    // 910000000 is latitude 91, so the only record is dropped and nothing is left to return.
    onlyInvalid.message(20, W::le<uint64_t>(1) + W::le<int32_t>(910000000) + W::le<int32_t>(0));
    QTest::newRow("no valid CAM") << onlyInvalid.bytes() << "No valid camera capture events found in log";
}

void GeoTagLogReaderTest::dataFlashFailures()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    // Starts with one entry, so that the final isEmpty check proves a failure empties the list.
    QList<GeoTagData> tags{GeoTagData()};
    QString message;
    QVERIFY(!DataFlashParser::getTagsFromLog(bytes.constData(), bytes.size(), tags, message));
    QCOMPARE(message, error);
    QVERIFY(tags.isEmpty());
}

void GeoTagLogReaderTest::ulogRecords()
{
    ULogWriter log;
    // These fields follow the 32 bytes packed by capture(): 8 for the UTC time, 4 for the ground
    // distance, 16 for q and 1 for the result, 61 in all.
    log.format("camera_capture:uint64_t timestamp;uint32_t seq;double lat;double lon;float alt;uint64_t timestamp_utc;"
               "float ground_distance;float[4] q;int8_t result");
    log.format("camera_capture_old:uint64_t timestamp;uint32_t seq;double lat;double lon;float alt");
    // Data messages carry only the number given here, so 1 means camera_capture and 2 means
    // camera_capture_old.
    log.subscribe(0, 1, "camera_capture");
    log.subscribe(0, 2, "camera_capture_old");
    // Both times are in microseconds and lose their fraction: 7500000 becomes 7 seconds and
    // 1700000000500000 becomes 1700000000.
    const QByteArray full = capture(7500000, 3, -33.5, 180.0, 12.5f) + ULogWriter::le<uint64_t>(1700000000500000ULL)
                          + ULogWriter::le(4.5f) + ULogWriter::le(0.5f) + ULogWriter::le(0.5f) + ULogWriter::le(0.5f)
                          + ULogWriter::le(0.5f) + ULogWriter::le<int8_t>(0);
    log.data(1, full);
    log.data(2, capture(1, 1, 0, 0, 0)); // another topic
    // The 28 zero bytes fill the UTC time, the ground distance and q, which puts the result byte
    // at its proper offset.
    const QByteArray second = capture(8000000, 4, 10, -190, 1) + QByteArray(8 + 4 + 16, '\0') + ULogWriter::le<int8_t>(1);
    log.data(1, second);

    QList<GeoTagData> tags;
    QString error;
    QVERIFY2(ULogParser::getTagsFromLog(log.bytes().constData(), log.bytes().size(), tags, error), qPrintable(error));
    // Two of the three messages count. The one under camera_capture_old is left out although its
    // name begins the same way.
    QCOMPARE(tags.size(), 2);
    QCOMPARE(tags[0].timestamp, qint64(7));
    QCOMPARE(tags[0].timestampUTC, qint64(1700000000));
    QCOMPARE(tags[0].imageSequence, 3);
    QCOMPARE(tags[0].coordinate.longitude(), -180.0); // 180 normalised
    QCOMPARE(tags[0].coordinate.latitude(), -33.5);
    QCOMPARE(tags[0].coordinate.altitude(), 12.5);
    QCOMPARE(tags[0].groundDistance, 4.5F);
    QCOMPARE(tags[0].attitude, QQuaternion(0.5F, 0.5F, 0.5F, 0.5F));
    QCOMPARE(tags[0].captureResult, int8_t(0));
    // -190 is not moved into range, and the record is kept although its coordinate is invalid.
    QVERIFY(!tags[1].coordinate.isValid());
    QCOMPARE(tags[1].imageSequence, 4);

    // A message without the required "seq" is skipped; the others still count.
    ULogWriter noSeq;
    noSeq.format("camera_capture:uint64_t timestamp;double lat;double lon;float alt");
    noSeq.subscribe(0, 1, "camera_capture");
    noSeq.data(1, ULogWriter::le<uint64_t>(1) + ULogWriter::le(1.0) + ULogWriter::le(2.0) + ULogWriter::le(3.0f));
    // The only message is skipped for want of seq, so the log is reported as if it had no
    // camera_capture at all.
    QVERIFY(!ULogParser::getTagsFromLog(noSeq.bytes().constData(), noSeq.bytes().size(), tags, error));
    QCOMPARE(error, QStringLiteral("Could not detect camera_capture packets in ULog"));
}

void GeoTagLogReaderTest::sharedLogsWithoutTriggers_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("ulog");
    QTest::addColumn<QString>("error");
    // The file name serves as the row's tag, so a failure names the sample that caused it.
    for (const char *name : {"sample_log_small.ulg", "sample_px4_events.ulg", "sample_appended_multiple.ulg",
                             "sample_logging_tagged_and_default_params.ulg"}) {
        QTest::newRow(name) << LogTestFiles::ulogSample(QString::fromLatin1(name)) << true
                            << "Could not detect camera_capture packets in ULog";
    }
    // The copter's CAM format is there, but the flight took no photo.
    QTest::newRow("copter") << LogTestFiles::dataFlashSample(QStringLiteral("copter-4.7-sitl-flight.bin")) << false
                            << "No valid camera capture events found in log";
}

void GeoTagLogReaderTest::sharedLogsWithoutTriggers()
{
    QFETCH(QString, path);
    QFETCH(bool, ulog);
    QFETCH(QString, error);
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const QByteArray bytes = file.readAll();
    QList<GeoTagData> tags;
    QString message;
    // The flag picks the parser; both take the same arguments and report failure in the same way.
    const bool ok = ulog ? ULogParser::getTagsFromLog(bytes.constData(), bytes.size(), tags, message)
                         : DataFlashParser::getTagsFromLog(bytes.constData(), bytes.size(), tags, message);
    QVERIFY(!ok);
    // Only the end of the message is compared, so text in front of the expected words is allowed.
    QVERIFY2(message.endsWith(error), qPrintable(message));
}

// As with any Q_OBJECT class defined in a .cc, the moc output is included after it.
OBK_REGISTER_TEST(GeoTagLogReaderTest);
#include "GeoTagLogReaderTest.moc"
