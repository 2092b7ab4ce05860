/*
 * Answers the queries an upstream decoder sends before data flows: which buffers to use and which
 * GL context to share. queryProbe sorts the queries seen on a pad, handing ALLOCATION to
 * proposeAllocation and looking up CONTEXT through GstGlBridge. proposeAllocation takes the
 * picture size from the caps, adds one pool entry, with a real pool for system memory, and then
 * lists the metas. Nothing is remembered from one query to the next.
 */
#include "HwAllocation.h"

#include "GstGlBridge.h"
#include "HwFormatTable.h"

#include <gst/gl/gl.h>
#include <gst/video/gstvideometa.h>
#include <gst/video/video.h>

namespace HwBuffers {

namespace {

constexpr guint minimumBuffers = 4;

// Creates a pool with video meta enabled and offers it in the query. The maximum of 0 leaves the
// number of buffers unbounded.
void proposeSystemPool(GstQuery *query, GstCaps *caps, guint size, gboolean needPool)
{
    if (!needPool) {
        return;
    }
    GstBufferPool *pool = gst_buffer_pool_new();
    GstStructure *config = gst_buffer_pool_get_config(pool);
    gst_buffer_pool_config_set_params(config, caps, size, minimumBuffers, 0);
    gst_buffer_pool_config_add_option(config, GST_BUFFER_POOL_OPTION_VIDEO_META);
    // Setting the configuration hands the structure over to the pool, so it is not freed here. A
    // pool that refuses it is not offered.
    if (gst_buffer_pool_set_config(pool, config)) {
        gst_query_add_allocation_pool(query, pool, size, minimumBuffers, 0);
    }
    // The query holds its own reference to an offered pool, so the local one is dropped either
    // way.
    gst_object_unref(pool);
}

} // namespace

void proposeAllocation(GstQuery *query)
{
    if (!query || GST_QUERY_TYPE(query) != GST_QUERY_ALLOCATION) {
        return;
    }
    // The caps still belong to the query and must not be released here.
    GstCaps *caps = nullptr;
    gboolean needPool = FALSE;
    gst_query_parse_allocation(query, &caps, &needPool);
    GstVideoInfo info;
    if (!caps || !videoInfoFromCaps(&info, caps)) {
        return;
    }
    // Bytes of one whole picture: 1920x1080 NV12 gives 1920 * 1080 + 1920 * 540 = 3110400.
    const guint size = guint(GST_VIDEO_INFO_SIZE(&info));
    GstCapsFeatures *features = gst_caps_get_features(caps, 0);
    if (!features || gst_caps_features_is_any(features)
        || gst_caps_features_is_equal(features, GST_CAPS_FEATURES_MEMORY_SYSTEM_MEMORY)) {
        proposeSystemPool(query, caps, size, needPool);
    } else {
        // The GPU pools live on the Direct3D devices, which this platform lacks: upstream allocates itself.
        gst_query_add_allocation_pool(query, nullptr, size, minimumBuffers, 0);
    }
    gst_query_add_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr);
    gst_query_add_allocation_meta(query, GST_VIDEO_CROP_META_API_TYPE, nullptr);
    gst_query_add_allocation_meta(query, GST_VIDEO_GL_TEXTURE_UPLOAD_META_API_TYPE, nullptr);
    gst_query_add_allocation_meta(query, GST_GL_SYNC_META_API_TYPE, nullptr);
}

GstPadProbeReturn queryProbe(GstPad *, GstPadProbeInfo *info, gpointer)
{
    // An answered query returns HANDLED and goes no further; OK lets it travel on to the element.
    GstQuery *query = info ? GST_PAD_PROBE_INFO_QUERY(info) : nullptr;
    if (!query) {
        return GST_PAD_PROBE_OK;
    }
    switch (GST_QUERY_TYPE(query)) {
    case GST_QUERY_ALLOCATION:
        proposeAllocation(query);
        return GST_PAD_PROBE_HANDLED;
    case GST_QUERY_CONTEXT: {
        const gchar *type = nullptr;
        if (!gst_query_parse_context_type(query, &type) || !type) {
            return GST_PAD_PROBE_OK;
        }
        if (g_strcmp0(type, GST_GL_DISPLAY_CONTEXT_TYPE) != 0 && g_strcmp0(type, "gst.gl.app_context") != 0) {
            return GST_PAD_PROBE_OK;
        }
        GstContext *context = GstGlBridge::contextFor(type);
        if (!context) {
            return GST_PAD_PROBE_OK;
        }
        gst_query_set_context(query, context);
        // The query keeps its own reference to the context, so the one from contextFor is
        // released.
        gst_context_unref(context);
        return GST_PAD_PROBE_HANDLED;
    }
    default:
        return GST_PAD_PROBE_OK;
    }
}

} // namespace HwBuffers
