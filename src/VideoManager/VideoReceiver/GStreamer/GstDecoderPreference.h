#pragma once

#include <QtCore/QList>

#include <cstdint>

typedef struct _GstRegistry GstRegistry;

// Steers GStreamer's choice of video decoder by changing decoder ranks in the
// process's registry, after the video setting "forceVideoDecoder".
namespace GStreamer {

enum VideoDecoderOptions {
    ForceVideoDecoderDefault = 0,
    ForceVideoDecoderSoftware,
    ForceVideoDecoderNVIDIA,
    ForceVideoDecoderVAAPI,
    ForceVideoDecoderDirectX3D,
    ForceVideoDecoderVideoToolbox,
    ForceVideoDecoderIntel,
    ForceVideoDecoderVulkan,
    ForceVideoDecoderHardware,
};

// The family options (2 to 7) for which a decoder is installed, each once.
QList<int> availableDecoderOptions();
void setCodecPriorities(int option);
void setCodecPriorities(VideoDecoderOptions option);
bool changeFeatureRank(GstRegistry *registry, const char *featureName, uint16_t rank);

} // namespace GStreamer
