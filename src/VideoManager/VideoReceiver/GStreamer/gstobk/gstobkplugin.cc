/*
 * Makes the elements obkvideosinkbin and obkqvideosink available as a plug-in built into the
 * program. gst_plugin_obk_register hands the descriptor's fields to GStreamer, which calls
 * pluginInit back to register both element types.
 */
#include "gstobkplugin.h"

#include "GstObkQVideoSink.h"
#include "GstObkVideoSinkBin.h"

#include <gst/gst.h>

GST_DEBUG_CATEGORY(gst_obk_debug);

namespace {

gboolean pluginInit(GstPlugin *plugin)
{
    static gsize categoryOnce = 0;
    // Guards against a second or concurrent run of the init function. The value left behind must
    // be non-zero, because zero means "not done yet" to GLib.
    if (g_once_init_enter(&categoryOnce)) {
        GST_DEBUG_CATEGORY_INIT(gst_obk_debug, "obk", 0, "OBK");
        g_once_init_leave(&categoryOnce, 1);
    }
    // Rank NONE keeps both out of autoplugging. If the first registration fails, the second is not
    // tried and FALSE fails the plug-in.
    return gst_element_register(plugin, "obkvideosinkbin", GST_RANK_NONE, GST_TYPE_OBK_VIDEO_SINK_BIN)
           && gst_element_register(plugin, "obkqvideosink", GST_RANK_NONE, GST_TYPE_OBK_QVIDEO_SINK);
}

// The build headers' version: a descriptor newer than the running core would be refused.
const GstPluginDesc pluginDesc = {GST_VERSION_MAJOR, GST_VERSION_MINOR, "obk", "OBK Video Receiver Plugin", pluginInit,
                                  OBK_APP_VERSION, "LGPL", "OBK Video Receiver", "GStreamer plugin for OBK's Video Receiver",
                                  "https://orbisk.invalid", nullptr, {nullptr}};

} // namespace

gboolean gst_plugin_obk_register(void)
{
    return gst_plugin_register_static(pluginDesc.major_version, pluginDesc.minor_version, pluginDesc.name, pluginDesc.description,
                                      pluginDesc.plugin_init, pluginDesc.version, pluginDesc.license, pluginDesc.source,
                                      pluginDesc.package, pluginDesc.origin);
}

const GstPluginDesc *gst_plugin_obk_get_desc(void)
{
    return &pluginDesc;
}
