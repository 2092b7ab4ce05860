#include "MAVLinkTestSupport.h"
#include "common/OBKTestMain.h"

#include "MAVLink/MAVLinkCodec.h"

#include <QtCore/QFile>
#include <QtTest/QTest>

#include <algorithm>

// A recorded telemetry stream of three vehicles (200 000 valid frames) through both parsers, on
// channels whose buffers sit at odd addresses: every frame is found, the two parsers agree
// field for field, and (in a sanitizer build) nothing is read or written misaligned.
class MAVLinkTelemetryMixTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void bothParsersFindEveryFrame_data();
    void bothParsersFindEveryFrame();

private:
    static constexpr uint8_t byteChannel = MAVLINK_COMM_1;
    static constexpr uint8_t bufferChannel = MAVLINK_COMM_3;
    static constexpr int frameCount = 200000;

    QByteArray _stream;
};

namespace MAVLinkTelemetryMixTestData {

// FNV-1a over every byte of every message, in order.
struct Digest {
    int messages = 0;
    int badFrames = 0;
    uint64_t value = 1469598103934665603ULL;

    void add(uint8_t result, const mavlink_message_t &msg)
    {
        if (result != MAVLINK_FRAMING_OK) {
            ++badFrames;
            return;
        }
        ++messages;
        const auto *bytes = reinterpret_cast<const uint8_t *>(&msg);
        for (size_t n = 0; n < sizeof(msg); ++n) {
            value = (value ^ bytes[n]) * 1099511628211ULL;
        }
    }
};

} // namespace MAVLinkTelemetryMixTestData

void MAVLinkTelemetryMixTest::initTestCase()
{
    QFile file(QStringLiteral(OBK_BENCH_DATA_DIR "/mavlink-telemetry-mix.bin"));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    _stream = file.readAll();
    QVERIFY(!_stream.isEmpty());
    // The channel buffers follow each other at an odd stride from an aligned start.
    QCOMPARE(quintptr(mavlink_get_channel_buffer(byteChannel)) % 2, quintptr(1));
    QCOMPARE(quintptr(mavlink_get_channel_buffer(bufferChannel)) % 2, quintptr(1));
}

void MAVLinkTelemetryMixTest::init()
{
    MAVLinkTestSupport::resetChannel(byteChannel);
    MAVLinkTestSupport::resetChannel(bufferChannel);
}

void MAVLinkTelemetryMixTest::bothParsersFindEveryFrame_data()
{
    QTest::addColumn<int>("chunk");
    QTest::newRow("whole stream") << 0;
    QTest::newRow("4096-byte reads") << 4096;
    QTest::newRow("7-byte reads, frames across reads") << 7;
}

void MAVLinkTelemetryMixTest::bothParsersFindEveryFrame()
{
    using MAVLinkTelemetryMixTestData::Digest;
    QFETCH(int, chunk);
    const auto *data = reinterpret_cast<const uint8_t *>(_stream.constData());
    const size_t size = size_t(_stream.size());

    Digest bytewise;
    mavlink_message_t msg;
    mavlink_status_t status;
    for (size_t n = 0; n < size; ++n) {
        const uint8_t result = mavlink_parse_char(byteChannel, data[n], &msg, &status);
        // A dropped frame shows as a parse error of the byte that ended it.
        if (result == MAVLINK_FRAMING_OK || status.packet_rx_drop_count) {
            bytewise.add(result == MAVLINK_FRAMING_OK ? result : uint8_t(MAVLINK_FRAMING_BAD_CRC), msg);
        }
    }

    Digest buffered;
    const size_t step = chunk > 0 ? size_t(chunk) : size;
    for (size_t offset = 0; offset < size; offset += step) {
        mavlink_parse_buffer(bufferChannel, data + offset, std::min(step, size - offset),
                             [&buffered](uint8_t result, const mavlink_message_t &m) { buffered.add(result, m); });
    }

    QCOMPARE(bytewise.messages, frameCount);
    QCOMPARE(bytewise.badFrames, 0);
    QCOMPARE(buffered.messages, frameCount);
    QCOMPARE(buffered.badFrames, 0);
    QCOMPARE(buffered.value, bytewise.value);
    QCOMPARE(mavlink_get_channel_status(bufferChannel)->parse_state, MAVLINK_PARSE_STATE_IDLE);
}

OBK_REGISTER_TEST(MAVLinkTelemetryMixTest);
#include "MAVLinkTelemetryMixTest.moc"
