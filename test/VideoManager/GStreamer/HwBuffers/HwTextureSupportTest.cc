/*
 * Checks whether a renderer is reported able to hold a video frame's planes as textures, and how
 * those answers are cached. Qt's null renderer stands in for a GPU, so the size limit is known and
 * no device is needed. The results are seen through two counters, the import-unsupported fallbacks
 * in the telemetry and the number of computations. Both keep growing across tests, so the tests
 * compare differences and never absolute values.
 */
#include "VideoManager/VideoReceiver/GStreamer/HwBuffers/HwTextureSupport.h"

#include "common/OBKTestMain.h"

#include <QtGui/private/qrhi_p.h>
#include <QtGui/private/qrhinull_p.h>
#include <QtTest/QTest>

#include <memory>

namespace {

using Pixel = QVideoFrameFormat::PixelFormat;

// The null renderer takes every texture format and allows textures up to 16384 texels.
std::unique_ptr<QRhi> makeRhi()
{
    QRhiNullInitParams params;
    return std::unique_ptr<QRhi>(QRhi::create(QRhi::Null, &params));
}

quint64 unsupportedCount(HwMemoryType kind)
{
    // The counter is atomic, so it is read with load().
    return GstHwPathTelemetry::instance().path(kind).fallbacks[size_t(HwFallbackReason::ImportUnsupported)].load();
}

} // namespace

class HwTextureSupportTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void answer_data();
    void answer();
    void cachePerKind();

private:
    std::unique_ptr<QRhi> _rhi;
    // Lives as long as the first renderer, so the two never share an address and the cache test
    // has a real change of renderer.
    std::unique_ptr<QRhi> _otherRhi;
};

void HwTextureSupportTest::initTestCase()
{
    _rhi = makeRhi();
    _otherRhi = makeRhi();
    QVERIFY(_rhi && _otherRhi);
    // The rows at and over the limit are built around this number and would mean nothing with
    // another one.
    QCOMPARE(_rhi->resourceLimit(QRhi::TextureSizeMax), 16384);
}

void HwTextureSupportTest::answer_data()
{
    QTest::addColumn<bool>("withRhi");
    QTest::addColumn<int>("pixelFormat");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("supported");

    // Without a renderer even an invalid format passes, so the answer is yes before format or size
    // matter.
    QTest::newRow("no renderer takes anything") << false << int(QVideoFrameFormat::Format_Invalid) << QSize(1, 1) << true;
    QTest::newRow("NV12 1080p") << true << int(QVideoFrameFormat::Format_NV12) << QSize(1920, 1080) << true;
    QTest::newRow("P010 4K") << true << int(QVideoFrameFormat::Format_P010) << QSize(3840, 2160) << true;
    QTest::newRow("invalid format") << true << int(QVideoFrameFormat::Format_Invalid) << QSize(640, 480) << false;
    QTest::newRow("external sampler has no planes") << true << int(QVideoFrameFormat::Format_SamplerExternalOES)
                                                   << QSize(640, 480) << false;
    QTest::newRow("luma at the limit") << true << int(QVideoFrameFormat::Format_Y8) << QSize(16384, 16) << true;
    // The height is the side that is over here, so both dimensions have to be checked.
    QTest::newRow("luma over the limit") << true << int(QVideoFrameFormat::Format_Y8) << QSize(16, 16385) << false;
    // Two packed pixels per texel: the plane is half as wide as the frame, rounded up.
    QTest::newRow("packed 4:2:2 plane at the limit") << true << int(QVideoFrameFormat::Format_YUYV) << QSize(32768, 16) << true;
    // (32769 + 1) / 2 = 16385, one over the limit. Rounding down would give 16384 and wrongly
    // accept the frame.
    QTest::newRow("packed 4:2:2 odd width over") << true << int(QVideoFrameFormat::Format_YUYV) << QSize(32769, 16) << false;
    // Chroma is only 10000 wide and would fit, but one plane that is too large refuses the whole
    // frame.
    QTest::newRow("NV12 luma over, chroma within") << true << int(QVideoFrameFormat::Format_NV12) << QSize(20000, 16) << false;
}

// Every "no", cached or not, counts one import-unsupported fallback for the kind asked about.
void HwTextureSupportTest::answer()
{
    QFETCH(bool, withRhi);
    QFETCH(int, pixelFormat);
    QFETCH(QSize, size);
    QFETCH(bool, supported);

    const quint64 before = unsupportedCount(HwMemoryType::DMABuf);
    // Asks twice so that the second answer can come from the cache; it must be the same and, for a
    // "no", must be counted again.
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(HwBuffers::checkTextureSupport(withRhi ? _rhi.get() : nullptr, HwMemoryType::DMABuf, Pixel(pixelFormat), size, 0),
                 supported);
    }
    QCOMPARE(unsupportedCount(HwMemoryType::DMABuf) - before, supported ? 0ull : 2ull);
}

// Uses GL and Vulkan only, while answer() asks about DMABuf, so the rows there do not disturb the
// entries counted here.
void HwTextureSupportTest::cachePerKind()
{
    // Returns the answer with the number of computations it took: 0 means it came from the cache,
    // 1 that it was worked out.
    const auto ask = [](QRhi *rhi, HwMemoryType kind, Pixel format, QSize size, int flags) {
        const quint64 before = HwBuffers::textureSupportComputations();
        const bool supported = HwBuffers::checkTextureSupport(rhi, kind, format, size, flags);
        return std::make_pair(supported, HwBuffers::textureSupportComputations() - before);
    };
    const QSize hd(1280, 720);
    const QSize huge(20000, 720);
    const auto nv12 = QVideoFrameFormat::Format_NV12;
    const int renderTarget = int(QRhiTexture::RenderTarget);
    QRhi *rhi = _rhi.get();

    // The first question may be answered from an earlier test's entry; the second always is.
    ask(rhi, HwMemoryType::GL, nv12, hd, 0);
    QCOMPARE(ask(rhi, HwMemoryType::GL, nv12, hd, 0), std::make_pair(true, 0ull));
    QCOMPARE(ask(rhi, HwMemoryType::GL, nv12, huge, 0), std::make_pair(false, 1ull));
    // A "no" is cached just as a "yes" is.
    QCOMPARE(ask(rhi, HwMemoryType::GL, nv12, huge, 0), std::make_pair(false, 0ull));
    // Another kind keeps its own entry: the GL entry still answers for the large frame.
    QCOMPARE(ask(rhi, HwMemoryType::Vulkan, nv12, hd, 0), std::make_pair(true, 1ull));
    QCOMPARE(ask(rhi, HwMemoryType::GL, nv12, huge, 0), std::make_pair(false, 0ull));
    // Any change of renderer, format or flags is worked out again.
    QCOMPARE(ask(_otherRhi.get(), HwMemoryType::GL, nv12, huge, 0), std::make_pair(false, 1ull));
    // From here each question differs from the one before in a single input, so a computation can
    // only be due to that input: the format, then the flags, then the renderer.
    QCOMPARE(ask(_otherRhi.get(), HwMemoryType::GL, QVideoFrameFormat::Format_Invalid, huge, 0), std::make_pair(false, 1ull));
    QCOMPARE(ask(_otherRhi.get(), HwMemoryType::GL, QVideoFrameFormat::Format_Invalid, huge, renderTarget),
             std::make_pair(false, 1ull));
    // The answer turns to yes without a renderer, so reusing the cached "no" would be wrong, not
    // just stale.
    QCOMPARE(ask(nullptr, HwMemoryType::GL, QVideoFrameFormat::Format_Invalid, huge, renderTarget), std::make_pair(true, 1ull));
}

OBK_REGISTER_TEST(HwTextureSupportTest);
#include "HwTextureSupportTest.moc"
