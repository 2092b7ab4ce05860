/*
 * Steers which video decoder GStreamer picks by rewriting the ranks in its process-wide registry,
 * since automatic selection tries higher ranks first. A chosen option lifts its own decoder family
 * or a whole hardware or software class, and then the Direct3D decoders are matched to the API the
 * scene graph renders with. That last step must follow the raising, because it overrides ranks
 * just set. The registry has to be filled by gst_init before this has an effect, and pipelines
 * built earlier keep the decoders they have.
 */
#include "GstDecoderPreference.h"

#include "GStreamer.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QByteArray>
#include <QtQuick/QQuickWindow>

#include <gst/gst.h>

// Shares its category name with GStreamerHelpersLog in GStreamerLogging.cc, so one logging filter
// rule covers both.
OBK_LOGGING_CATEGORY(GstDecoderPreferenceLog, "Video.GStreamer.GStreamerHelpers")

namespace GStreamer {
namespace {

// GST_RANK_PRIMARY is 256, so raised decoders get 257 and those matching the renderer 258, which
// puts the latter ahead when both groups are raised.
constexpr uint16_t raisedRank = GST_RANK_PRIMARY + 1;
constexpr uint16_t rendererRank = GST_RANK_PRIMARY + 2;

// The two families mirror each other codec by codec; alignment treats one as matching and demotes
// the other.
const QList<const char *> d3d11Family{"d3d11av1dec", "d3d11h264dec", "d3d11h265dec", "d3d11mpeg2dec", "d3d11vp8dec", "d3d11vp9dec"};
const QList<const char *> d3d12Family{"d3d12av1dec", "d3d12h264dec", "d3d12h265dec", "d3d12mpeg2dec", "d3d12vp8dec", "d3d12vp9dec"};

QList<const char *> featuresOf(VideoDecoderOptions option)
{
    switch (option) {
    case ForceVideoDecoderNVIDIA:
        return {"nvav1dec", "nvh264dec", "nvh265dec", "nvjpegdec", "nvmpeg2videodec", "nvmpeg4videodec", "nvmpegvideodec", "nvvp8dec", "nvvp9dec"};
    case ForceVideoDecoderVAAPI:
        return {"vaav1dec", "vah264dec", "vah265dec", "vajpegdec", "vampeg2dec", "vavp8dec", "vavp9dec"};
    case ForceVideoDecoderDirectX3D:
        return d3d11Family + d3d12Family
               + QList<const char *>{"dxvaav1decoder", "dxvah264decoder", "dxvah265decoder", "dxvampeg2decoder", "dxvavp8decoder", "dxvavp9decoder"};
    case ForceVideoDecoderVideoToolbox:
        return {"vtdec_hw", "vtdec"};
    case ForceVideoDecoderIntel:
        return {"qsvh264dec", "qsvh265dec", "qsvjpegdec", "qsvvp9dec", "msdkav1dec", "msdkh264dec", "msdkh265dec",
                "msdkmjpegdec", "msdkmpeg2dec", "msdkvc1dec", "msdkvp8dec", "msdkvp9dec"};
    case ForceVideoDecoderVulkan:
        return {"vulkanh264dec", "vulkanh265dec"};
    default:
        return {};
    }
}

// The minimum is inclusive, and GST_RANK_NONE (0) also brings back decoders that were ranked out
// earlier. The list holds references, so the caller must release it with
// gst_plugin_feature_list_free().
GList *videoDecoders(GstRank minimum)
{
    return gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODER | GST_ELEMENT_FACTORY_TYPE_MEDIA_VIDEO, minimum);
}

const char *classWord(bool hardware)
{
    return hardware ? "hardware" : "software";
}

void lowerDecoderRanksByClass(GstRegistry *registry, bool hardware)
{
    if (!registry) {
        qCCritical(GstDecoderPreferenceLog) << "Invalid registry!";
        return;
    }
    GList *factories = videoDecoders(GST_RANK_MARGINAL);
    for (GList *node = factories; node; node = node->next) {
        auto *factory = GST_ELEMENT_FACTORY(node->data);
        if (isHardwareDecoderFactory(factory) == hardware) {
            qCDebug(GstDecoderPreferenceLog) << "Lowering" << classWord(hardware) << "decoder rank:"
                                             << gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory));
            gst_plugin_feature_set_rank(GST_PLUGIN_FEATURE(factory), GST_RANK_NONE);
        }
    }
    gst_plugin_feature_list_free(factories);
}

void prioritizeByHardwareClass(GstRegistry *registry, uint16_t rank, bool hardware)
{
    if (!registry) {
        qCCritical(GstDecoderPreferenceLog) << "Failed to get gstreamer registry.";
        return;
    }
    // Starts from NONE so that decoders demoted by an earlier call can be raised again.
    GList *factories = videoDecoders(GST_RANK_NONE);
    if (!factories) {
        qCDebug(GstDecoderPreferenceLog) << "No decoder factories available while prioritizing" << classWord(hardware) << "decoders";
        return;
    }
    qCDebug(GstDecoderPreferenceLog) << "Prioritizing" << classWord(hardware) << "video decoders with rank:" << rank;
    bool any = false;
    for (GList *node = factories; node; node = node->next) {
        auto *factory = GST_ELEMENT_FACTORY(node->data);
        if (isHardwareDecoderFactory(factory) == hardware) {
            // The call stands left of ||: the other way round, the first success would
            // short-circuit the rest and leave their ranks unchanged.
            any = changeFeatureRank(registry, gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), rank) || any;
        }
    }
    gst_plugin_feature_list_free(factories);
    if (!any) {
        qCWarning(GstDecoderPreferenceLog) << "No" << classWord(hardware) << "video decoder factories found to reprioritize.";
    }
    qCDebug(GstDecoderPreferenceLog) << "Lowering" << classWord(!hardware) << "decoder ranks.";
    lowerDecoderRanksByClass(registry, !hardware);
}

bool rendererIsD3D12()
{
    // No renderer capture on this platform: ask the scene graph, then the environment.
    switch (QQuickWindow::graphicsApi()) {
    case QSGRendererInterface::Direct3D11:
        return false;
    default:
        return qEnvironmentVariable("QSG_RHI_BACKEND").compare(QLatin1String("d3d12"), Qt::CaseInsensitive) == 0;
    }
}

void alignD3DDecoderRanksToRhi(GstRegistry *registry, bool promote)
{
    const bool d3d12 = rendererIsD3D12();
    const QList<const char *> &matching = d3d12 ? d3d12Family : d3d11Family;
    const QList<const char *> &mismatched = d3d12 ? d3d11Family : d3d12Family;
    qCDebug(GstDecoderPreferenceLog) << "Aligning D3D decoder ranks to" << (d3d12 ? "D3D12" : "D3D11")
                                     << "RHI - demoting the mismatched decoder family";
    // Without promotion the matching family keeps its rank, so a forced NVIDIA decoder at 257
    // isn't overtaken by a Direct3D one at 258.
    if (promote) {
        for (const char *name : matching) {
            changeFeatureRank(registry, name, rendererRank);
        }
    }
    // Demotion happens with or without promotion. Under D3D11 with the DirectX option,
    // d3d12h264dec goes to 257 in the earlier step and to 0 here, while d3d11h264dec ends at 258
    // and dxvah264decoder stays at 257.
    for (const char *name : mismatched) {
        changeFeatureRank(registry, name, GST_RANK_NONE);
    }
}

} // namespace

QList<int> availableDecoderOptions()
{
    struct Prefix
    {
        const char *text;
        int option;
    };
    // "vaapi" must come before "va": the old VA-API plug-in offers no option of its own.
    static const Prefix prefixes[] = {{"msdk", ForceVideoDecoderIntel}, {"d3d11", ForceVideoDecoderDirectX3D},
                                      {"d3d12", ForceVideoDecoderDirectX3D}, {"dxva", ForceVideoDecoderDirectX3D},
                                      {"vaapi", -1}, {"nv", ForceVideoDecoderNVIDIA}, {"va", ForceVideoDecoderVAAPI},
                                      {"qsv", ForceVideoDecoderIntel}, {"vtdec", ForceVideoDecoderVideoToolbox},
                                      {"vulkan", ForceVideoDecoderVulkan}};
    QList<int> options;
    GList *factories = videoDecoders(GST_RANK_NONE);
    for (GList *node = factories; node; node = node->next) {
        const QByteArray name(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(node->data)));
        // The first matching prefix decides. vaapih264dec stops at the vaapi entry, whose -1 adds
        // nothing, while vah264dec goes on to va; avdec_h264 matches none and is skipped.
        for (const Prefix &prefix : prefixes) {
            if (name.startsWith(prefix.text)) {
                if (prefix.option > 0 && !options.contains(prefix.option)) {
                    options.append(prefix.option);
                }
                break;
            }
        }
    }
    gst_plugin_feature_list_free(factories);
    return options;
}

void setCodecPriorities(int option)
{
    // The range check comes before the cast, so the overload below receives a value between the
    // two named bounds, both included.
    if (option < ForceVideoDecoderDefault || option > ForceVideoDecoderHardware) {
        qCWarning(GstDecoderPreferenceLog) << "Ignoring invalid decode option:" << option;
        return;
    }
    setCodecPriorities(VideoDecoderOptions(option));
}

void setCodecPriorities(VideoDecoderOptions option)
{
    GstRegistry *registry = gst_registry_get();
    if (!registry) {
        qCCritical(GstDecoderPreferenceLog) << "Failed to get gstreamer registry.";
        return;
    }
    bool promote = false;
    switch (option) {
    case ForceVideoDecoderDefault:
        promote = true;
        break;
    case ForceVideoDecoderSoftware:
        // Software decoders go to 257 and hardware ones ranked 64 or more to 0, and promote stays
        // false so that the Direct3D family isn't lifted back over them.
        prioritizeByHardwareClass(registry, raisedRank, false);
        break;
    case ForceVideoDecoderHardware:
        prioritizeByHardwareClass(registry, raisedRank, true);
        promote = true;
        break;
    case ForceVideoDecoderVulkan:
        qCWarning(GstDecoderPreferenceLog) << "Forcing Vulkan video decoders: zero-copy import is dormant (foreign VkDevice → CPU "
                                              "fallback), so decode will not be zero-copy.";
        Q_FALLTHROUGH();
    default:
        // An option without a list in featuresOf() raises nothing, yet the alignment below still
        // runs.
        for (const char *name : featuresOf(option)) {
            changeFeatureRank(registry, name, raisedRank);
        }
        promote = option == ForceVideoDecoderDirectX3D;
        break;
    }
    alignD3DDecoderRanksToRhi(registry, promote);
}

bool changeFeatureRank(GstRegistry *registry, const char *featureName, uint16_t rank)
{
    if (!registry || !featureName) {
        return false;
    }
    // The lookup hands over a reference, released below. Names from the fixed lists that aren't
    // installed here give null, which is an ordinary outcome reported as false.
    GstPluginFeature *feature = gst_registry_lookup_feature(registry, featureName);
    if (!feature) {
        return false;
    }
    qCDebug(GstDecoderPreferenceLog) << "  Changing feature (" << featureName << ") to use rank:" << rank;
    gst_plugin_feature_set_rank(feature, rank);
    gst_object_unref(feature);
    return true;
}

} // namespace GStreamer
