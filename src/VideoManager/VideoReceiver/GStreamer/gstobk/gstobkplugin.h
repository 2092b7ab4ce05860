#pragma once

#include <gst/gstplugin.h>

G_BEGIN_DECLS

// Registers the program's own GStreamer plug-in "obk" with the running GStreamer.
// Named by GStreamer's rule for static plug-ins.
gboolean gst_plugin_obk_register(void);
const GstPluginDesc *gst_plugin_obk_get_desc(void);

G_END_DECLS
