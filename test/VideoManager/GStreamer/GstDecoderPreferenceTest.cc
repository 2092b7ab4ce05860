#include "VideoManager/VideoReceiver/GStreamer/GstDecoderPreference.h"

#include "FakeGstElements.h"
#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include <QtCore/QHash>
#include <QtTest/QTest>

#include <gst/gst.h>

namespace {

int rankOf(const char *name)
{
    GstPluginFeature *feature = gst_registry_lookup_feature(gst_registry_get(), name);
    if (!feature) {
        return -1;
    }
    const int rank = int(gst_plugin_feature_get_rank(feature));
    gst_object_unref(feature);
    return rank;
}

// Decoders registered under the names of hardware families this machine lacks,
// with the ranks they start each case with.
const QHash<QByteArray, int> &fakeDecoders()
{
    static const QHash<QByteArray, int> decoders{
        {"d3d11h264dec", GST_RANK_PRIMARY}, {"d3d12h264dec", GST_RANK_PRIMARY}, {"vaapih264dec", GST_RANK_PRIMARY},
        {"nvh264dec", GST_RANK_PRIMARY},    {"msdkh265dec", GST_RANK_SECONDARY}, {"obkfakesw264dec", GST_RANK_SECONDARY},
        {"vulkanh264dec", 10},
    };
    return decoders;
}

} // namespace

using RankTable = QHash<QByteArray, int>;

// Which decoder GStreamer plugs first, after the operator's choice and the renderer.
class GstDecoderPreferenceTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void availableOptions();
    void ranksPerOption_data();
    void ranksPerOption();
    void invalidOptionChangesNothing_data();
    void invalidOptionChangesNothing();
};

void GstDecoderPreferenceTest::initTestCase()
{
    QVERIFY(gst_init_check(nullptr, nullptr, nullptr));
    qunsetenv("QSG_RHI_BACKEND");
    for (auto it = fakeDecoders().cbegin(); it != fakeDecoders().cend(); ++it) {
        QVERIFY(FakeGstElements::registerFactory(it.key().constData(), "Codec/Decoder/Video", "decodes", guint(it.value())));
    }
}

void GstDecoderPreferenceTest::init()
{
    for (auto it = fakeDecoders().cbegin(); it != fakeDecoders().cend(); ++it) {
        QVERIFY(GStreamer::changeFeatureRank(gst_registry_get(), it.key().constData(), uint16_t(it.value())));
    }
}

void GstDecoderPreferenceTest::availableOptions()
{
    QList<int> options = GStreamer::availableDecoderOptions();
    // "vaapi" decoders offer nothing, although their names begin with "va".
    QVERIFY(!options.contains(GStreamer::ForceVideoDecoderVAAPI));
    for (int option : {GStreamer::ForceVideoDecoderDirectX3D, GStreamer::ForceVideoDecoderNVIDIA, GStreamer::ForceVideoDecoderIntel,
                       GStreamer::ForceVideoDecoderVulkan}) {
        QVERIFY2(options.contains(option), qPrintable(QString::number(option)));
    }
    QCOMPARE(options.count(GStreamer::ForceVideoDecoderDirectX3D), 1);
    for (int never : {0, 1, 8}) {
        QVERIFY(!options.contains(never));
    }

    QVERIFY(FakeGstElements::registerFactory("vah264dec", "Codec/Decoder/Video", "decodes", GST_RANK_NONE));
    options = GStreamer::availableDecoderOptions();
    QVERIFY(options.contains(GStreamer::ForceVideoDecoderVAAPI));
}

void GstDecoderPreferenceTest::ranksPerOption_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<QByteArray>("rhiBackend");
    QTest::addColumn<RankTable>("expected");

    QTest::newRow("default on D3D11") << 0 << QByteArray()
                                      << RankTable{{"d3d11h264dec", 258}, {"d3d12h264dec", 0}, {"nvh264dec", 256}};
    QTest::newRow("default on D3D12") << 0 << QByteArray("D3D12")
                                      << RankTable{{"d3d11h264dec", 0}, {"d3d12h264dec", 258}};
    QTest::newRow("software") << 1 << QByteArray()
                              << RankTable{{"obkfakesw264dec", 257}, {"avdec_h264", 257}, {"nvh264dec", 0},
                                                        {"vaapih264dec", 0}, {"vulkanh264dec", 10}, {"d3d11h264dec", 0},
                                                        {"d3d12h264dec", 0}};
    QTest::newRow("NVIDIA") << 2 << QByteArray()
                            << RankTable{{"nvh264dec", 257}, {"d3d11h264dec", 256}, {"d3d12h264dec", 0},
                                                      {"msdkh265dec", 128}};
    QTest::newRow("Direct3D") << 4 << QByteArray()
                              << RankTable{{"d3d11h264dec", 258}, {"d3d12h264dec", 0}};
    QTest::newRow("VA-API") << 3 << QByteArray() << RankTable{{"vah264dec", 257}, {"vaapih264dec", 256}, {"nvh264dec", 256}};
    QTest::newRow("Intel") << 6 << QByteArray() << RankTable{{"msdkh265dec", 257}, {"nvh264dec", 256}};
    QTest::newRow("hardware") << 8 << QByteArray()
                              << RankTable{{"nvh264dec", 257}, {"vulkanh264dec", 257}, {"obkfakesw264dec", 0},
                                                        {"d3d11h264dec", 258}, {"d3d12h264dec", 0}};
}

void GstDecoderPreferenceTest::ranksPerOption()
{
    QFETCH(int, option);
    QFETCH(QByteArray, rhiBackend);
    QFETCH(RankTable, expected);

    if (!rhiBackend.isEmpty()) {
        qputenv("QSG_RHI_BACKEND", rhiBackend);
    }
    // The VA-API family is absent until the options' case has made one (registering twice keeps the first).
    QVERIFY(FakeGstElements::registerFactory("vah264dec", "Codec/Decoder/Video", "decodes", GST_RANK_NONE));
    const int avdecBefore = rankOf("avdec_h264");
    GStreamer::setCodecPriorities(option);
    qunsetenv("QSG_RHI_BACKEND");
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QVERIFY2(rankOf(it.key().constData()) == it.value(),
                 qPrintable(QStringLiteral("%1: %2").arg(QString::fromLatin1(it.key())).arg(rankOf(it.key().constData()))));
    }
    GStreamer::changeFeatureRank(gst_registry_get(), "avdec_h264", uint16_t(avdecBefore));
}

void GstDecoderPreferenceTest::invalidOptionChangesNothing_data()
{
    QTest::addColumn<int>("option");
    QTest::newRow("9") << 9;
    QTest::newRow("-1") << -1;
}

void GstDecoderPreferenceTest::invalidOptionChangesNothing()
{
    QFETCH(int, option);
    LogLineRecorder log;
    GStreamer::setCodecPriorities(option);
    QVERIFY(log.contains(QStringLiteral("Ignoring invalid decode option: %1").arg(option)));
    for (auto it = fakeDecoders().cbegin(); it != fakeDecoders().cend(); ++it) {
        QCOMPARE(rankOf(it.key().constData()), it.value());
    }
}

OBK_REGISTER_TEST(GstDecoderPreferenceTest);
#include "GstDecoderPreferenceTest.moc"
