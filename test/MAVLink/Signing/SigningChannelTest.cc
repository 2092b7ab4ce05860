/*
 * Builds frames on one channel, parses them on another and compares what
 * SigningChannel::unsignedFrameBytes makes of them with the bytes that went in. The result is
 * parsed once more where the frame changes, which proves the new checksum, since parseOne() takes
 * only frames the parser calls good. Channel state in the MAVLink library is global, so cleanup()
 * resets both channels after each test. The last test stands apart and checks the clock that
 * signing uses.
 */
#include "MAVLinkTestSupport.h"
#include "common/OBKTestMain.h"

#include "MAVLink/MAVLinkText.h"
#include "MAVLink/Signing/SigningChannel.h"
#include "MAVLinkLib.h"

#include <QtCore/QDateTime>
#include <QtTest/QTest>

// Frames re-encoded without signing, as the telemetry log and forwarding write them.
class SigningChannelTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void signedFrameLosesSignature();
    void untrimmedFrameIsTrimmedAndRechecked();
    void mavlink1FrameUnchanged();
    void currentTimestampCountsFrom2015();

private:
    static constexpr uint8_t sendChannel = MAVLINK_COMM_13;
    // Has no signing set up, so the parser accepts a signed frame here without checking its
    // signature.
    static constexpr uint8_t receiveChannel = MAVLINK_COMM_14;

    static mavlink_message_t parseOne(const QByteArray &bytes);
};

void SigningChannelTest::cleanup()
{
    MAVLinkTestSupport::resetChannel(sendChannel);
    MAVLinkTestSupport::resetChannel(receiveChannel);
}

mavlink_message_t SigningChannelTest::parseOne(const QByteArray &bytes)
{
    // Stays zeroed if no good frame arrives. That only logs a warning, and the caller's
    // comparisons then fail.
    mavlink_message_t result{};
    int count = 0;
    mavlink_parse_buffer(receiveChannel, reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()),
                         [&](uint8_t framing, const mavlink_message_t &msg) {
                             if (framing == MAVLINK_FRAMING_OK) {
                                 result = msg;
                                 ++count;
                             }
                         });
    if (count != 1) {
        qWarning() << "expected one good frame, got" << count;
    }
    return result;
}

void SigningChannelTest::signedFrameLosesSignature()
{
    mavlink_signing_t signing;
    signing.flags = MAVLINK_SIGNING_FLAG_SIGN_OUTGOING;
    signing.link_id = 2;
    signing.timestamp = 42;
    memset(signing.secret_key, 0x33, sizeof(signing.secret_key));
    mavlink_signing_streams_t streams{};
    mavlink_set_channel_signing(sendChannel, &signing, &streams);
    mavlink_message_t msg;
    char text[50];
    MAVLinkText::write(text, "signed text");
    mavlink_msg_statustext_pack_chan(1, 1, sendChannel, &msg, 4, text, 0, 0);
    // The library keeps pointers to the two locals, so they are detached before they go out of
    // scope. The packed message already carries its signature.
    mavlink_set_channel_signing(sendChannel, nullptr, nullptr);
    const QByteArray signedFrame = MAVLinkTestSupport::frameBytes(msg);
    // Header 10, payload 12, CRC 2, signature 13. The payload is one byte of severity and the 11
    // characters of the text; the zeros after it are trimmed.
    QCOMPARE(signedFrame.size(), 10 + 12 + 2 + 13);

    const mavlink_message_t received = parseOne(signedFrame);
    const QByteArray plain = SigningChannel::unsignedFrameBytes(received);
    QCOMPARE(plain.size(), signedFrame.size() - 13);
    // Byte 2 holds the incompatibility flags, where the signed bit has to be gone or a parser
    // would wait for 13 more bytes.
    QCOMPARE(uint8_t(plain[2]), uint8_t(0));
    // Everything but the flag and the CRC is as received.
    QCOMPARE(plain.mid(3, 7 + 12), signedFrame.mid(3, 7 + 12));
    const mavlink_message_t reparsed = parseOne(plain);
    QCOMPARE(reparsed.incompat_flags, uint8_t(0));
    QCOMPARE(mavlink_msg_statustext_get_severity(&reparsed), uint8_t(4));
    char receivedText[50];
    mavlink_msg_statustext_get_text(&reparsed, receivedText);
    QCOMPARE(MAVLinkText::read(receivedText), QStringLiteral("signed text"));
}

void SigningChannelTest::untrimmedFrameIsTrimmedAndRechecked()
{
    // A sender that does not trim: the frame carries all 54 STATUSTEXT bytes, CRC over all.
    mavlink_message_t msg{};
    // Severity 2 and two characters; the other 51 of the 54 bytes stay zero.
    memcpy(_MAV_PAYLOAD_NON_CONST(&msg), "\x02hi", 3);
    msg.msgid = MAVLINK_MSG_ID_STATUSTEXT;
    // Length, two flag bytes, sequence 9, system 7, component 1, then the message id in three
    // bytes, lowest first.
    const uint8_t header[9] = {54, 0, 0, 9, 7, 1, MAVLINK_MSG_ID_STATUSTEXT, 0, 0};
    QByteArray untrimmed = QByteArray(1, char(MAVLINK_STX)) + QByteArray(reinterpret_cast<const char *>(header), 9) +
                           QByteArray(_MAV_PAYLOAD(&msg), 54);
    // The CRC leaves out the start byte and ends with the extra byte of the message type; it is
    // sent low byte first.
    uint16_t crc = crc_calculate(reinterpret_cast<const uint8_t *>(untrimmed.constData() + 1), uint16_t(untrimmed.size() - 1));
    crc_accumulate(MAVLINK_MSG_ID_STATUSTEXT_CRC, &crc);
    untrimmed.append(char(crc & 0xFF)).append(char(crc >> 8));

    const mavlink_message_t received = parseOne(untrimmed);
    QCOMPARE(received.len, uint8_t(54));
    const QByteArray plain = SigningChannel::unsignedFrameBytes(received);
    // The 51 trailing zeros are cut, so the length byte becomes 3 and the CRC has to be computed
    // anew.
    QCOMPARE(plain.size(), 10 + 3 + 2);
    QCOMPARE(uint8_t(plain[1]), uint8_t(3));
    const mavlink_message_t reparsed = parseOne(plain);
    QCOMPARE(reparsed.seq, uint8_t(9));
    QCOMPARE(reparsed.sysid, uint8_t(7));
    QCOMPARE(mavlink_msg_statustext_get_severity(&reparsed), uint8_t(2));
}

void SigningChannelTest::mavlink1FrameUnchanged()
{
    mavlink_set_proto_version(sendChannel, 1);
    mavlink_message_t msg;
    // The last payload bytes are zero on purpose of the check: MAVLink 1 does not trim, so they
    // have to survive.
    mavlink_msg_radio_status_pack_chan(3, 68, sendChannel, &msg, 100, 90, 50, 0, 0, 0, 0);
    const QByteArray frame = MAVLinkTestSupport::frameBytes(msg);
    QCOMPARE(uint8_t(frame[0]), MAVLINK_STX_MAVLINK1);
    QCOMPARE(SigningChannel::unsignedFrameBytes(parseOne(frame)), frame);
}

void SigningChannelTest::currentTimestampCountsFrom2015()
{
    const qint64 since2015 = QDateTime::currentMSecsSinceEpoch() - QDateTime(QDate(2015, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    const uint64_t timestamp = SigningChannel::currentTimestamp();
    // The unit is 10 microseconds, so one millisecond is 100 and a clock read in milliseconds
    // gives multiples of 100.
    QVERIFY(timestamp % 100 == 0);
    QVERIFY(qAbs(qint64(timestamp / 100) - since2015) < 5000);
}

OBK_REGISTER_TEST(SigningChannelTest);
#include "SigningChannelTest.moc"
