/*
 * Decides whether a frame's planes fit the renderer's textures, and remembers the last answer for
 * each memory kind. checkTextureSupport compares its arguments with the kind's cache entry under a
 * mutex; on a mismatch, compute looks up the planes with describe, sizes them with planeSize and
 * asks the QRhi about each. A negative answer is also counted in the telemetry, after the lock is
 * released.
 */
#include "HwTextureSupport.h"

#include <QtGui/private/qrhi_p.h>

#include <array>
#include <atomic>
#include <mutex>

namespace HwBuffers {

namespace {

// How each plane of a pixel format lands in a texture: its format and how much smaller
// than the frame it is. Formats absent here have no texture form.
struct PlaneDescription
{
    QRhiTexture::Format format;
    // The frame's size divided by these gives the plane's size: 1 and 1 for luma, 2 and 2 for NV12
    // chroma.
    int widthDivisor;
    int heightDivisor;
};

// A plane count of 0 means the format has no texture form; entries past the count are not read.
struct TextureDescription
{
    int planeCount = 0;
    std::array<PlaneDescription, 3> planes{};
};

// Formats are grouped by how their bytes are stored, not by what the channels mean, so AYUV uses
// the same four-byte texel as RGBA.
TextureDescription describe(QVideoFrameFormat::PixelFormat pixelFormat)
{
    using F = QVideoFrameFormat;
    const PlaneDescription rgba{QRhiTexture::RGBA8, 1, 1};
    const PlaneDescription bgra{QRhiTexture::BGRA8, 1, 1};
    const PlaneDescription luma8{QRhiTexture::R8, 1, 1};
    const PlaneDescription luma16{QRhiTexture::R16, 1, 1};
    switch (pixelFormat) {
    case F::Format_ARGB8888:
    case F::Format_ARGB8888_Premultiplied:
    case F::Format_XRGB8888:
    case F::Format_ABGR8888:
    case F::Format_XBGR8888:
    case F::Format_RGBA8888:
    case F::Format_RGBX8888:
    case F::Format_AYUV:
    case F::Format_AYUV_Premultiplied:
    case F::Format_Jpeg:
        return {1, {rgba}};
    case F::Format_BGRA8888:
    case F::Format_BGRA8888_Premultiplied:
    case F::Format_BGRX8888:
        return {1, {bgra}};
    // Two pixels share one four-byte texel.
    case F::Format_UYVY:
    case F::Format_YUYV:
        return {1, {PlaneDescription{QRhiTexture::RGBA8, 2, 1}}};
    case F::Format_YUV420P:
    case F::Format_YV12:
    case F::Format_IMC1:
    case F::Format_IMC3:
        return {3, {luma8, PlaneDescription{QRhiTexture::R8, 2, 2}, PlaneDescription{QRhiTexture::R8, 2, 2}}};
    case F::Format_YUV422P:
        return {3, {luma8, PlaneDescription{QRhiTexture::R8, 2, 1}, PlaneDescription{QRhiTexture::R8, 2, 1}}};
    // Both chroma planes lie side by side in the rows below the luma, so together they form one
    // plane of full width and half height.
    case F::Format_IMC2:
    case F::Format_IMC4:
        return {2, {luma8, PlaneDescription{QRhiTexture::R8, 1, 2}}};
    case F::Format_NV12:
    case F::Format_NV21:
        return {2, {luma8, PlaneDescription{QRhiTexture::RG8, 2, 2}}};
    // Samples of more than eight bits are stored in 16-bit words, hence the 16-bit texture
    // formats.
    case F::Format_P010:
    case F::Format_P016:
        return {2, {luma16, PlaneDescription{QRhiTexture::RG16, 2, 2}}};
    case F::Format_YUV420P10:
        return {3, {luma16, PlaneDescription{QRhiTexture::R16, 2, 2}, PlaneDescription{QRhiTexture::R16, 2, 2}}};
    case F::Format_Y8:
        return {1, {luma8}};
    case F::Format_Y16:
        return {1, {luma16}};
    default:
        return {};
    }
}

// A plane's texture covers the frame even when the frame's size does not divide evenly.
QSize planeSize(QSize frameSize, const PlaneDescription &plane)
{
    // Rounds up: a width of 1921 with divisor 2 gives (1921 + 1) / 2 = 961, where plain division
    // would lose the last column.
    return {(frameSize.width() + plane.widthDivisor - 1) / plane.widthDivisor,
            (frameSize.height() + plane.heightDivisor - 1) / plane.heightDivisor};
}

bool compute(QRhi *rhi, QVideoFrameFormat::PixelFormat pixelFormat, QSize size, QRhiTexture::Flags flags)
{
    // With no renderer there is nothing to refuse the format, so the answer is yes, even for a
    // format describe does not know.
    if (!rhi) {
        return true;
    }
    const TextureDescription description = describe(pixelFormat);
    if (description.planeCount == 0) {
        return false;
    }
    const int sizeMax = rhi->resourceLimit(QRhi::TextureSizeMax);
    for (int i = 0; i < description.planeCount; ++i) {
        const PlaneDescription &plane = description.planes[size_t(i)];
        if (plane.format == QRhiTexture::UnknownFormat || !rhi->isTextureFormatSupported(plane.format, flags)) {
            return false;
        }
        // The limit applies to the plane, not the frame. With a limit of 4096, an 8192x4096 YUYV
        // frame passes as 4096x4096 texels, while NV12 fails on its 8192-wide luma plane.
        const QSize texture = planeSize(size, plane);
        if (sizeMax > 0 && (texture.width() > sizeMax || texture.height() > sizeMax)) {
            return false;
        }
    }
    return true;
}

// One remembered question and its answer. The valid flag keeps a never-filled entry from matching
// a question that happens to equal the default values.
struct CacheEntry
{
    bool valid = false;
    QRhi *rhi = nullptr;
    QVideoFrameFormat::PixelFormat pixelFormat = QVideoFrameFormat::Format_Invalid;
    QSize size;
    int flags = 0;
    bool supported = false;
};

// Guards the cache entries. It is held during compute as well, so two threads asking the same new
// question do not both work it out.
std::mutex cacheMutex;
std::array<CacheEntry, HwMemoryTypeCount> cache;
// Atomic because textureSupportComputations reads it without the mutex.
std::atomic<quint64> computations{0};

} // namespace

bool checkTextureSupport(QRhi *rhi, HwMemoryType kind, QVideoFrameFormat::PixelFormat pixelFormat, QSize size,
                         int textureFlags)
{
    const int index = int(kind);
    // A kind outside the enum has no cache slot or counters, so it is refused without counting a
    // fallback.
    if (index < 0 || index >= HwMemoryTypeCount) {
        return false;
    }
    bool supported = false;
    {
        const std::lock_guard<std::mutex> lock(cacheMutex);
        CacheEntry &entry = cache[size_t(index)];
        if (!(entry.valid && entry.rhi == rhi && entry.pixelFormat == pixelFormat && entry.size == size
              && entry.flags == textureFlags)) {
            ++computations;
            // There is one slot per kind, so a change of size, format, flags or renderer replaces
            // the old answer; alternating between two sizes would compute each time.
            entry = {true, rhi, pixelFormat, size, textureFlags,
                     compute(rhi, pixelFormat, size, QRhiTexture::Flags(QFlag(textureFlags)))};
        }
        supported = entry.supported;
    }
    if (!supported) {
        GstHwPathTelemetry::instance().countFallback(kind, HwFallbackReason::ImportUnsupported);
    }
    return supported;
}

quint64 textureSupportComputations()
{
    return computations.load();
}

} // namespace HwBuffers
