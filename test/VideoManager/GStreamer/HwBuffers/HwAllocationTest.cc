/*
 * Checks how the video sink answers a GStreamer allocation query: which buffer pool, sizes and
 * metas it proposes for given caps. allocationQuery() builds the question and read() copies the
 * answer into a plain struct, so the query can be released before anything is compared. One test
 * calls HwBuffers::proposeAllocation() directly, the other sends the query through the pad of a
 * real sink element. The plugin has to be registered first, or that element could not be made.
 */
#include "VideoManager/VideoReceiver/GStreamer/HwBuffers/HwAllocation.h"
#include "VideoManager/VideoReceiver/GStreamer/gstobk/GstObkVideoSinkBin.h"
#include "VideoManager/VideoReceiver/GStreamer/gstobk/gstobkplugin.h"

#include "common/OBKTestMain.h"

#include <QtTest/QTest>

#include <gst/gl/gl.h>
#include <gst/video/video.h>

namespace {

// 4:2:0 takes 12 bits per pixel, a full luma plane plus two quarter-size chroma planes: 76800 * 3
// / 2 = 115200 bytes.
constexpr guint frameSize320x240 = 320 * 240 * 3 / 2;

// The caller owns the returned query and must unref it. The query keeps its own reference to the
// caps, so the local one is dropped here.
GstQuery *allocationQuery(const char *capsText, bool needPool)
{
    GstCaps *caps = gst_caps_from_string(capsText);
    GstQuery *query = gst_query_new_allocation(caps, needPool);
    gst_caps_unref(caps);
    return query;
}

struct Answer
{
    guint pools = 0;
    // Kept apart from the count because an entry may carry sizes and limits with a null pool.
    bool hasPool = false;
    guint size = 0;
    guint minimum = 0;
    guint maximum = 0;
    QList<GType> metas;
};

Answer read(GstQuery *query)
{
    Answer answer;
    answer.pools = gst_query_get_n_allocation_pools(query);
    if (answer.pools > 0) {
        GstBufferPool *pool = nullptr;
        gst_query_parse_nth_allocation_pool(query, 0, &pool, &answer.size, &answer.minimum, &answer.maximum);
        answer.hasPool = pool != nullptr;
        if (pool) {
            // Parsing hands out a new reference to the pool, which would leak if it were not
            // dropped here.
            gst_object_unref(pool);
        }
    }
    for (guint i = 0; i < gst_query_get_n_allocation_metas(query); ++i) {
        answer.metas.append(gst_query_parse_nth_allocation_meta(query, i, nullptr));
    }
    return answer;
}

// The order matters, since the lists are compared element by element with what the query holds.
QList<GType> everyMeta()
{
    return {GST_VIDEO_META_API_TYPE, GST_VIDEO_CROP_META_API_TYPE, GST_VIDEO_GL_TEXTURE_UPLOAD_META_API_TYPE, GST_GL_SYNC_META_API_TYPE};
}

} // namespace

class HwAllocationTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void proposal_data();
    void proposal();
    void probeAnswersOnTheSinkPad();
};

void HwAllocationTest::initTestCase()
{
    QVERIFY(gst_init_check(nullptr, nullptr, nullptr));
    QVERIFY(gst_plugin_obk_register());
}

void HwAllocationTest::proposal_data()
{
    QTest::addColumn<QByteArray>("caps");
    QTest::addColumn<bool>("needPool");
    QTest::addColumn<guint>("pools");
    QTest::addColumn<bool>("hasPool");
    QTest::addColumn<bool>("metas");

    const QByteArray raw = "video/x-raw, format=I420, width=320, height=240";
    QTest::newRow("system memory, pool wanted") << raw << true << 1u << true << true;
    // Without a wish for a pool no entry is added, but the metas are still offered.
    QTest::newRow("system memory, no pool wanted") << raw << false << 0u << false << true;
    // The entry still gives size and minimum, only its pool is null.
    QTest::newRow("D3D12 memory, no device here")
        << QByteArray("video/x-raw(memory:D3D12Memory), format=I420, width=320, height=240") << true << 1u << false << true;
    QTest::newRow("GL memory") << QByteArray("video/x-raw(memory:GLMemory), format=I420, width=320, height=240") << true << 1u
                               << false << true;
    // No frame size can be worked out from these caps, so neither a pool nor a meta is proposed.
    QTest::newRow("caps without a size") << QByteArray("video/x-raw, format=I420") << true << 0u << false << false;
}

void HwAllocationTest::proposal()
{
    QFETCH(QByteArray, caps);
    QFETCH(bool, needPool);
    QFETCH(guint, pools);
    QFETCH(bool, hasPool);
    QFETCH(bool, metas);

    GstQuery *query = allocationQuery(caps.constData(), needPool);
    HwBuffers::proposeAllocation(query);
    const Answer answer = read(query);
    gst_query_unref(query);

    QCOMPARE(answer.pools, pools);
    QCOMPARE(answer.hasPool, hasPool);
    if (pools > 0) {
        QCOMPARE(answer.size, frameSize320x240);
        QCOMPARE(answer.minimum, 4u);
        // A maximum of 0 means no upper limit on the number of buffers in GStreamer.
        QCOMPARE(answer.maximum, 0u);
    }
    QCOMPARE(answer.metas, metas ? everyMeta() : QList<GType>());
}

// The sink bin answers on its sink element's pad; other queries pass on to the element.
void HwAllocationTest::probeAnswersOnTheSinkPad()
{
    // A new element has a floating reference; sinking it makes it the test's own, matched by the
    // unref at the end.
    GstElement *bin = GST_ELEMENT(gst_object_ref_sink(gst_element_factory_make("obkvideosinkbin", nullptr)));
    QVERIFY(bin);
    GstElement *inner = gst_obk_video_sink_bin_get_qvideosink(GST_OBK_VIDEO_SINK_BIN(bin));
    QVERIFY(inner);
    GstPad *pad = gst_element_get_static_pad(inner, "sink");
    QVERIFY(pad);

    GstQuery *query = allocationQuery("video/x-raw, format=NV12, width=320, height=240", true);
    QVERIFY(gst_pad_query(pad, query));
    const Answer answer = read(query);
    gst_query_unref(query);
    QCOMPARE(answer.pools, 1u);
    QVERIFY(answer.hasPool);
    QCOMPARE(answer.metas, everyMeta());

    // Not an allocation query, so it gets through to the element, which leaves it unanswered.
    GstQuery *context = gst_query_new_context("gst.d3d11.device.handle");
    QVERIFY(!gst_pad_query(pad, context));
    gst_query_unref(context);

    gst_object_unref(pad);
    gst_object_unref(inner);
    gst_object_unref(bin);
}

OBK_REGISTER_TEST(HwAllocationTest);
#include "HwAllocationTest.moc"
