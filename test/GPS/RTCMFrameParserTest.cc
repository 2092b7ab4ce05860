/*
 * Feeds RTCMFrameParser with frames from the RTCMTestFrames helpers and one fixed message.
 * extractValidFrames() is tested on whole chunks, where it returns the good frames joined together
 * and counts good and bad ones. addByte() is tested as the lower-level way in: the caller checks
 * the CRC, reads the frame and then calls reset(). State is kept between calls in both cases, so
 * frames may arrive in pieces.
 */
#include "RTCMTestFrames.h"
#include "common/OBKTestMain.h"

#include "GPS/RTCM/RTCMFrameParser.h"

#include <QtTest/QTest>

using namespace RTCMTestFrames;

class RTCMFrameParserTest : public QObject
{
    Q_OBJECT

private slots:
    void crcOfKnownMessage();
    void extract_data();
    void extract();
    void oneByteAtATime();
    void reservedLengthBitsIgnored();
    void whitelistAndMessageId();
};

// A station position message as receivers send it, CRC and all.
void RTCMFrameParserTest::crcOfKnownMessage()
{
    // 25 bytes: a 3-byte header, 0x13 = 19 bytes of payload and a 3-byte CRC. The payload contains
    // another 0xd3, which must not be taken for the start of a frame.
    const QByteArray known = QByteArray::fromHex("d300133ed7d30202980edeef34b4bd62ac0941986f33360b98");
    // The CRC covers the header as well as the payload, that is, everything but its own three
    // bytes.
    QCOMPARE(RTCMFrameParser::crc24q(reinterpret_cast<const uint8_t *>(known.constData()), int(known.size()) - 3),
             0x360B98u);
    RTCMFrameParser parser;
    int valid = 0;
    QCOMPARE(parser.extractValidFrames(known, &valid), known);
    QCOMPARE(valid, 1);
}

void RTCMFrameParserTest::extract_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("valid");
    QTest::addColumn<int>("invalid");

    // The second argument is the payload size; header and CRC add six bytes, so this frame has 25
    // and the next 206. In the row where a frame is lost, the false header claims 8 bytes, and
    // with 3 for the CRC it swallows 11 of the first frame's 25.
    const QByteArray a = frame(1005, 19);
    const QByteArray b = frame(1077, 200);
    const QByteArray bad = corrupted(frame(1087, 40));
    const QByteArray largest = frame(4072, RTCMFrameParser::kMaxPayload);

    QTest::newRow("garbage before a frame") << QList<QByteArray>{QByteArray("\x01\x02\xff\x00", 4) + a} << a << 1 << 0;
    QTest::newRow("two frames, garbage between")
        << QList<QByteArray>{a + QByteArray("junk") + b} << a + b << 2 << 0;
    // The first call sees 50 of 206 bytes and returns nothing; the second completes the frame from
    // what was kept.
    QTest::newRow("split over two chunks") << QList<QByteArray>{b.left(50), b.mid(50)} << b << 1 << 0;
    QTest::newRow("zero length dropped uncounted, next byte a preamble")
        << QList<QByteArray>{QByteArray("\xd3\x00\x00", 3) + a} << a << 1 << 0;
    QTest::newRow("flipped bit") << QList<QByteArray>{bad} << QByteArray() << 0 << 1;
    QTest::newRow("frame after a bad one is found") << QList<QByteArray>{bad + a} << a << 1 << 1;
    // Resynchronisation starts after the bad frame's CRC: a frame inside it is gone.
    QTest::newRow("frame inside a bad one is lost")
        << QList<QByteArray>{QByteArray("\xd3\x00\x08", 3) + a + a} << a << 1 << 1;
    QTest::newRow("largest payload") << QList<QByteArray>{largest} << largest << 1 << 0;
    QTest::newRow("empty") << QList<QByteArray>{QByteArray()} << QByteArray() << 0 << 0;
}

void RTCMFrameParserTest::extract()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QByteArray, expected);
    QFETCH(int, valid);
    QFETCH(int, invalid);

    // One parser for all chunks of a row, as a new one would forget a frame that is half read.
    RTCMFrameParser parser;
    QByteArray out;
    int validSum = 0;
    int invalidSum = 0;
    for (const QByteArray &chunk : chunks) {
        // Starting at -1 makes a count that is not written show up in the sums.
        int v = -1;
        int i = -1;
        out += parser.extractValidFrames(chunk, &v, &i);
        validSum += v;
        invalidSum += i;
    }
    QCOMPARE(out.toHex(), expected.toHex());
    QCOMPARE(validSum, valid);
    QCOMPARE(invalidSum, invalid);
}

void RTCMFrameParserTest::oneByteAtATime()
{
    const QByteArray f = frame(1077, 60);
    RTCMFrameParser parser;
    for (int i = 0; i < f.size(); ++i) {
        const bool complete = parser.addByte(uint8_t(f[i]));
        // With 66 bytes in all, true may come only at index 65.
        QCOMPARE(complete, i == f.size() - 1);
    }
    QVERIFY(parser.validateCrc());
    QCOMPARE(parser.messageId(), 1077);
    QCOMPARE(parser.messageLength(), 60);
    // frameData() holds header and payload; the CRC is kept apart and has to be added.
    const QByteArray rebuilt = QByteArray(reinterpret_cast<const char *>(parser.frameData()), 3 + 60)
                               + QByteArray(reinterpret_cast<const char *>(parser.crcBytes()), 3);
    QCOMPARE(rebuilt, f);
    // The parser waits for reset() after a whole frame.
    QCOMPARE(parser.state(), RTCMFrameParser::ReadingCrc);
    parser.reset();
    QCOMPARE(parser.state(), RTCMFrameParser::WaitingForPreamble);
}

void RTCMFrameParserTest::reservedLengthBitsIgnored()
{
    RTCMFrameParser parser;
    // Only the low two bits of 0xff belong to the length: 3 * 256 + 5 = 773, or 0x305.
    for (const char c : QByteArray("\xd3\xff\x05", 3)) {
        QVERIFY(!parser.addByte(uint8_t(c)));
    }
    QCOMPARE(parser.messageLength(), 0x305);
    QCOMPARE(parser.state(), RTCMFrameParser::ReadingPayload);
}

void RTCMFrameParserTest::whitelistAndMessageId()
{
    RTCMFrameParser parser;
    // With no list set, nothing is filtered out.
    QVERIFY(parser.isWhitelisted(1087));
    parser.setWhitelist({1005, 1077});
    QVERIFY(parser.isWhitelisted(1077));
    QVERIFY(!parser.isWhitelisted(1087));
    // reset() clears the frame being read but keeps the whitelist.
    parser.reset();
    QVERIFY(!parser.isWhitelisted(1087));

    // A message number takes 12 bits, more than this payload has, so the id is 0 although the CRC
    // is right.
    const QByteArray oneByte = frame(0, 1);
    for (const char c : oneByte) {
        (void) parser.addByte(uint8_t(c));
    }
    QVERIFY(parser.validateCrc());
    QCOMPARE(parser.messageId(), 0);
}

OBK_REGISTER_TEST(RTCMFrameParserTest);
#include "RTCMFrameParserTest.moc"
