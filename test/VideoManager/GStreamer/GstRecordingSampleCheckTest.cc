#include "VideoManager/VideoReceiver/GStreamer/GstRecordingSampleCheck.h"

#include "common/OBKTestMain.h"

#include <QtTest/QTest>

using Codec = GstRecordingSampleCheck::Codec;
Q_DECLARE_METATYPE(Codec)

// What the muxer is given of a recording: samples with a picture only, each later than the last.
class GstRecordingSampleCheckTest : public QObject
{
    Q_OBJECT

private slots:
    void picture_data();
    void picture();
    void timesRise();
};

void GstRecordingSampleCheckTest::picture_data()
{
    QTest::addColumn<Codec>("codec");
    QTest::addColumn<QByteArray>("sample");
    QTest::addColumn<bool>("picture");

    const QByteArray aud264 = QByteArray::fromHex("0000000209f0");
    const QByteArray sps = QByteArray::fromHex("000000056742c01e95");
    const QByteArray pps = QByteArray::fromHex("0000000468ce3c80");
    const QByteArray idr = QByteArray::fromHex("0000000365888400");
    const QByteArray slice = QByteArray::fromHex("000000034188aa");
    QTest::newRow("h264 delimiter alone") << Codec::H264 << aud264 << false;
    QTest::newRow("h264 parameter sets alone") << Codec::H264 << aud264 + sps + pps << false;
    QTest::newRow("h264 key frame") << Codec::H264 << aud264 + sps + pps + idr << true;
    QTest::newRow("h264 delta frame") << Codec::H264 << slice << true;
    QTest::newRow("h264 empty") << Codec::H264 << QByteArray() << false;
    // A length past the end: not read as units, so left as it is.
    QTest::newRow("h264 unreadable") << Codec::H264 << QByteArray::fromHex("000000ff09f0") << true;
    QTest::newRow("h265 delimiter alone") << Codec::H265 << QByteArray::fromHex("00000003460150") << false;
    QTest::newRow("h265 trailing slice") << Codec::H265 << QByteArray::fromHex("00000003460150") + QByteArray::fromHex("000000030201d0")
                                         << true;
    QTest::newRow("h265 key frame") << Codec::H265 << QByteArray::fromHex("000000032601af") << true;
    QTest::newRow("other codec") << Codec::Other << aud264 << true;
}

void GstRecordingSampleCheckTest::picture()
{
    QFETCH(Codec, codec);
    QFETCH(QByteArray, sample);
    QFETCH(bool, picture);
    const GstRecordingSampleCheck check(codec);
    QCOMPARE(check.holdsPicture(reinterpret_cast<const uint8_t *>(sample.constData()), size_t(sample.size())), picture);
}

void GstRecordingSampleCheckTest::timesRise()
{
    constexpr int64_t ms = 1000000;
    constexpr int64_t step = GstRecordingSampleCheck::stepNs;
    GstRecordingSampleCheck check(Codec::H264);
    // Untimed stays untimed; a repeated time, one behind and one a few microseconds on (the same
    // time in the file's units) are set a step after the last; a step or more on is kept.
    const QList<int64_t> in{GstRecordingSampleCheck::none, 0, 33 * ms, 33 * ms, 20 * ms, 33 * ms + 2 * step + 10000, 66 * ms, 66 * ms + step};
    const QList<int64_t> out{GstRecordingSampleCheck::none, 0,      33 * ms, 33 * ms + step, 33 * ms + 2 * step, 33 * ms + 3 * step,
                             66 * ms,                       66 * ms + step};
    QList<int64_t> got;
    for (int64_t time : in) {
        got.append(check.decodingTime(time));
    }
    QCOMPARE(got, out);
}

OBK_REGISTER_TEST(GstRecordingSampleCheckTest);
#include "GstRecordingSampleCheckTest.moc"
