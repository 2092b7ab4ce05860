#pragma once

#include "GstHwPathTelemetry.h"

#include <QtCore/QSize>
#include <QtMultimedia/QVideoFrameFormat>

class QRhi;

namespace HwBuffers {

// Whether frames of `pixelFormat` at `size` can be imported as textures of `rhi`, one
// texture per plane. `textureFlags` are QRhiTexture::Flags (the QRhi header is private).
// Each memory kind keeps its last answer: the sink asks once per frame with the same
// arguments. A "no" counts an import-unsupported fallback for the kind, cached or not.
bool checkTextureSupport(QRhi *rhi, HwMemoryType kind, QVideoFrameFormat::PixelFormat pixelFormat, QSize size,
                         int textureFlags);

// How often an answer was worked out rather than taken from the cache.
quint64 textureSupportComputations();

} // namespace HwBuffers
