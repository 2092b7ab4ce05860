/*
 * Checks the table that maps GStreamer video formats to Qt pixel formats, and the caps text built
 * from the formats on offer. A format can be mapped without being offered, so the rows test the
 * two separately. The last test fixes the exact list and its order, and that the sink caps repeat
 * it for each kind of memory.
 */
#include "VideoManager/VideoReceiver/GStreamer/HwBuffers/HwFormatTable.h"

#include "common/OBKTestMain.h"

#include <QtTest/QTest>

#include <gst/gst.h>

class HwFormatTableTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(gst_init_check(nullptr, nullptr, nullptr)); }
    void formats_data();
    void formats();
    void sinkCapsRepeatOneList();
};

void HwFormatTableTest::formats_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("pixelFormat");
    QTest::addColumn<bool>("offered");

    QTest::newRow("NV12") << QByteArray("NV12") << int(QVideoFrameFormat::Format_NV12) << true;
    QTest::newRow("AYUV") << QByteArray("AYUV") << int(QVideoFrameFormat::Format_AYUV) << true;
    QTest::newRow("RGBA") << QByteArray("RGBA") << int(QVideoFrameFormat::Format_RGBA8888) << true;
    QTest::newRow("BGRx mapped, not offered") << QByteArray("BGRx") << int(QVideoFrameFormat::Format_BGRX8888) << false;
    QTest::newRow("I420_10LE mapped, not offered") << QByteArray("I420_10LE") << int(QVideoFrameFormat::Format_YUV420P10) << false;
    QTest::newRow("P016_LE mapped, not offered") << QByteArray("P016_LE") << int(QVideoFrameFormat::Format_P016) << false;
    // Refused means that the lookup ends at Format_Invalid and the name is absent from the offered
    // list.
    QTest::newRow("ABGR refused") << QByteArray("ABGR") << int(QVideoFrameFormat::Format_Invalid) << false;
    QTest::newRow("12-bit refused") << QByteArray("I420_12LE") << int(QVideoFrameFormat::Format_Invalid) << false;
}

void HwFormatTableTest::formats()
{
    QFETCH(QByteArray, format);
    QFETCH(int, pixelFormat);
    QFETCH(bool, offered);

    const GstVideoFormat gstFormat = gst_video_format_from_string(format.constData());
    // Stays invalid if no table row matches, which is what the refused formats expect.
    int mapped = int(QVideoFrameFormat::Format_Invalid);
    for (const HwBuffers::FormatEntry &entry : HwBuffers::formatTable()) {
        if (entry.gstFormat == gstFormat) {
            mapped = int(entry.pixelFormat);
            break;
        }
    }
    QCOMPARE(mapped, pixelFormat);
    // Strips "{ " and " }" and splits at the commas, so "{ NV12, NV21 }" becomes "NV12" and "
    // NV21". Every name but the first keeps a leading space, hence the two comparisons below.
    // Comparing whole names keeps a format from matching a longer one that merely contains it, as
    // I420 is contained in I420_10LE.
    const QByteArrayList names = HwBuffers::formatList().mid(2).chopped(2).split(',');
    QCOMPARE(names.contains(' ' + format) || names.first() == format, offered);
}

void HwFormatTableTest::sinkCapsRepeatOneList()
{
    const QByteArray list = "{ NV12, NV21, I420, YV12, Y42B, P010_10LE, AYUV, YUY2, UYVY, GRAY8, GRAY16_LE, BGRA, RGBA }";
    QCOMPARE(HwBuffers::formatList(), list);
    QCOMPARE(HwBuffers::sinkCaps(), "video/x-raw(memory:D3D11Memory), format=" + list + "; video/x-raw(memory:D3D12Memory), format="
                                        + list + "; video/x-raw(memory:GLMemory), format=" + list + "; video/x-raw, format=" + list);
    // Matching text alone does not prove the caps are valid; parsing gives null if they are not.
    GstCaps *caps = gst_caps_from_string(HwBuffers::sinkCaps().constData());
    QVERIFY(caps);
    // One structure for each memory kind: D3D11, D3D12, GL and system memory.
    QCOMPARE(gst_caps_get_size(caps), 4u);
    gst_caps_unref(caps);
}

OBK_REGISTER_TEST(HwFormatTableTest);
#include "HwFormatTableTest.moc"
