/*
 * Builds DataFlash logs in memory and checks the three stages that read them. parseFormatMessages
 * fills a table of formats by message id, iterateMessages uses this table to find where each
 * message ends and passes payloads to a callback, and decodeMessage turns one payload into named
 * values. The order matters: without the table the walk cannot know the length of a message.
 * Damaged, cut and contradictory input is mixed in to show that scan and walk go on or end in a
 * defined way.
 */
#include "FlightLogWriters.h"
#include "Utilities/FlightLog/APMDataFlashUtility.h"
#include "common/OBKTestMain.h"

#include <QtTest/QtTest>

#include <cmath>

using namespace APMDataFlashUtility;

// The DataFlash framing, format table and field decoding, on logs made byte by byte.
class APMDataFlashUtilityTest : public QObject
{
    Q_OBJECT

private slots:
    void formatScan();
    void walk();
    void progressEveryThousand();
    void decode_data();
    void decode();
    void hostileLengths();
};

namespace {

// Scans and then walks one log and returns the number of messages delivered, FMT messages
// included. With `payloads` set it also collects their bytes, without the three header bytes.
int walkCount(const QByteArray &log, QList<QByteArray> *payloads = nullptr)
{
    QMap<uint8_t, MessageFormat> formats;
    parseFormatMessages(log.constData(), log.size(), formats);
    return iterateMessages(log.constData(), log.size(), formats,
                           [payloads](uint8_t, const char *payload, int length, const MessageFormat &) {
                               if (payloads) {
                                   // Copies the bytes, as the pointer is valid for the callback's
                                   // use and the list outlives it.
                                   payloads->append(QByteArray(payload, length));
                               }
                               // True asks for the next message; false would end the walk.
                               return true;
                           },
                           {});
}

} // namespace

void APMDataFlashUtilityTest::formatScan()
{
    QMap<uint8_t, MessageFormat> formats;
    // One byte is too short for a header. The second input has a stray byte and then a header
    // without a body, so no format is found and the scan returns false. Lengths are passed
    // explicitly because that text starts with a NUL.
    QVERIFY(!parseFormatMessages("\xA3", 1, formats));
    QVERIFY(!parseFormatMessages("\x00\xA3\x95\x80", 4, formats));

    DataFlashWriter log;
    log.format(10, 12, "ATTI", "QBB", "TimeUS,Roll,,Pitch");
    log.format(11, 5, "NAME", "B", "V");
    // Later definitions of an id win, also for the messages before them.
    log.format(11, 6, "SECD", "H", "W");
    QVERIFY(parseFormatMessages(log.bytes().constData(), log.bytes().size(), formats));
    // The empty name between two commas is kept. Dropping it would shift "Pitch" to the place of
    // the column before it.
    QCOMPARE(formats.value(10).columns, QStringList({"TimeUS", "Roll", "", "Pitch"}));
    QCOMPARE(formats.value(11).name, QStringLiteral("SECD"));
    QCOMPARE(formats.value(11).length, uint8_t(6));

    // A FMT cut by the end of the buffer ends the scan; the ones before it stay.
    const QByteArray cut = log.bytes().left(log.bytes().size() - 10);
    // The map still holds SECD from the scan above; the NAME definition, now the last whole one,
    // must replace it.
    QVERIFY(parseFormatMessages(cut.constData(), cut.size(), formats));
    QCOMPARE(formats.value(11).name, QStringLiteral("NAME"));
}

void APMDataFlashUtilityTest::walk()
{
    DataFlashWriter log;
    // Length 5 counts the whole message: three header bytes plus two for the H field.
    log.format(10, 5, "TWO", "H", "V");
    log.message(10, DataFlashWriter::le<uint16_t>(7));
    // Bytes that belong to no message; the walk has to search on to the next header.
    log.raw("junk");
    // A header of an id no format describes: the walk looks on from the byte after it.
    log.raw(QByteArray("\xA3\x95\x77", 3));
    log.message(10, DataFlashWriter::le<uint16_t>(8));
    log.message(10, QByteArray(1, '\x09')); // cut: its end lies past the buffer
    QList<QByteArray> payloads;
    // Two FMT (FMT describes itself) and two messages; the cut one is not delivered.
    QCOMPARE(walkCount(log.bytes(), &payloads), 4);
    QCOMPARE(payloads.last(), DataFlashWriter::le<uint16_t>(8));

    // A refusing callback is counted and ends the walk.
    QMap<uint8_t, MessageFormat> formats;
    parseFormatMessages(log.bytes().constData(), log.bytes().size(), formats);
    // The log holds four whole messages, but the count stops at 1 because the callback refuses the
    // first.
    QCOMPARE(iterateMessages(log.bytes().constData(), log.bytes().size(), formats,
                             [](uint8_t, const char *, int, const MessageFormat &) { return false; }, {}),
             1);
}

void APMDataFlashUtilityTest::progressEveryThousand()
{
    DataFlashWriter log;
    log.format(10, 4, "ONE", "B", "V");
    // 2498 messages plus the two FMT messages make 2500. Progress is due after 1000 and 2000,
    // hence two reports; the end of the log gives none, so the last fraction stays below 1.
    for (int i = 0; i < 2498; ++i) {
        log.message(10, QByteArray(1, '\x01'));
    }
    QMap<uint8_t, MessageFormat> formats;
    QVERIFY(parseFormatMessages(log.bytes().constData(), log.bytes().size(), formats));
    QList<float> reports;
    const int count = iterateMessages(log.bytes().constData(), log.bytes().size(), formats,
                                      [](uint8_t, const char *, int, const MessageFormat &) { return true; },
                                      [&reports](float fraction) { reports.append(fraction); });
    QCOMPARE(count, 2500);
    QCOMPARE(reports.size(), 2);
    QVERIFY(reports.at(0) > 0.0f && reports.at(1) < 1.0f);
}

void APMDataFlashUtilityTest::decode_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QVariantMap>("expected");

    const QByteArray q = DataFlashWriter::le<uint64_t>(5);
    // Z has no column name, so it yields no value.
    QTest::newRow("surplus format char ignored") << "QBZ" << "TimeUS,Instance" << q + QByteArray(1, 2)
                                                 << QVariantMap{{"TimeUS", 5ULL}, {"Instance", 2}};
    // x consumes no payload, so Val reads the byte right after the eight of TimeUS. The column Bad
    // is missing from the result.
    QTest::newRow("unknown char takes no room") << "QxB" << "TimeUS,Bad,Val" << q + QByteArray(1, 9)
                                                << QVariantMap{{"TimeUS", 5ULL}, {"Val", 9}};
    // Half floats have 1 sign, 5 exponent and 10 fraction bits. 0x3C00 has exponent 15, equal to
    // the bias, so it is 2^0 = 1.0; 0xC000 has the sign set and exponent 16, so it is -2.0; 0x7C00
    // has the exponent bits set and no fraction, which is infinity.
    QTest::newRow("half 1.0") << "g" << "V" << DataFlashWriter::le<uint16_t>(0x3C00) << QVariantMap{{"V", 1.0}};
    QTest::newRow("half -2.0") << "g" << "V" << DataFlashWriter::le<uint16_t>(0xC000) << QVariantMap{{"V", -2.0}};
    QTest::newRow("half infinity") << "g" << "V" << DataFlashWriter::le<uint16_t>(0x7C00)
                                   << QVariantMap{{"V", std::numeric_limits<double>::infinity()}};
    // As a half float this is 2^-24, but the decoder is expected to flush such tiny values to
    // zero.
    QTest::newRow("half subnormal") << "g" << "V" << DataFlashWriter::le<uint16_t>(0x0001) << QVariantMap{{"V", 0.0}};
    // L scales by 1e-7: -150 becomes -0.000015. c divides by 100: -150 becomes -1.5.
    QTest::newRow("L degrees") << "L" << "V" << DataFlashWriter::le<int32_t>(-150) << QVariantMap{{"V", -0.000015}};
    QTest::newRow("c hundredths") << "c" << "V" << DataFlashWriter::le<int16_t>(-150) << QVariantMap{{"V", -1.5}};
    // 0xFE is 254 unsigned and 254 - 256 = -2 signed.
    QTest::newRow("b signed") << "b" << "V" << QByteArray(1, '\xFE') << QVariantMap{{"V", -2}};
    QTest::newRow("I unsigned") << "I" << "V" << DataFlashWriter::le<uint32_t>(0xFFFFFFFFu)
                                << QVariantMap{{"V", 4294967295u}};
    // The explicit size keeps the bytes after the NUL in the payload, so the test can show that
    // the text ends at the NUL.
    QTest::newRow("n text to NUL") << "n" << "V" << QByteArray("ab\0d", 4) << QVariantMap{{"V", "ab"}};
    // The payload is shorter than the format: decoding ends at the field that does not fit.
    QTest::newRow("field past payload") << "BI" << "A,B" << QByteArray(3, '\x01') << QVariantMap{{"A", 1}};
}

void APMDataFlashUtilityTest::decode()
{
    QFETCH(QString, format);
    QFETCH(QString, columns);
    QFETCH(QByteArray, payload);
    QFETCH(QVariantMap, expected);
    MessageFormat fmt;
    fmt.format = format;
    fmt.columns = columns.split(',');
    const QMap<QString, QVariant> values = decodeMessage(payload.constData(), payload.size(), fmt);
    // Comparing the keys first catches missing and surplus fields, which the loop over the
    // expected values would not fully show.
    QCOMPARE(values.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // Doubles go through QCOMPARE's tolerant comparison, as scaling can leave rounding errors.
        // Other values must match in type as well as text, so a signed result for an unsigned
        // field fails.
        if (it->typeId() == QMetaType::Double) {
            QCOMPARE(values.value(it.key()).toDouble(), it->toDouble());
        } else {
            QCOMPARE(values.value(it.key()).typeId(), it->typeId());
            QCOMPARE(values.value(it.key()).toString(), it->toString());
        }
    }
}

void APMDataFlashUtilityTest::hostileLengths()
{
    // Formats that claim less than their own header would stall the scan and the walk.
    DataFlashWriter log;
    log.format(10, 0, "ZERO", "B", "V");
    log.format(11, 2, "TWO", "B", "V");
    log.message(10, QByteArray());
    log.message(11, QByteArray());
    QMap<uint8_t, MessageFormat> formats;
    QVERIFY(parseFormatMessages(log.bytes().constData(), log.bytes().size(), formats));
    QVERIFY(!formats.contains(10));
    QVERIFY(!formats.contains(11));
    // The three are FMT messages: the one describing FMT itself and the two rejected definitions.
    // The messages with ids 10 and 11 have no usable format and are passed over.
    QCOMPARE(walkCount(log.bytes()), 3);
}

OBK_REGISTER_TEST(APMDataFlashUtilityTest);
#include "APMDataFlashUtilityTest.moc"
