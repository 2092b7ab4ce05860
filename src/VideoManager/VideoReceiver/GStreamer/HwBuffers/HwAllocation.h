#pragma once

#include <gst/gstpad.h>

// How the display sink answers the decoder's ALLOCATION and CONTEXT queries.
namespace HwBuffers {

// Adds a buffer pool entry (with a pool for system memory when one is needed; without
// one for GPU memory no local device can serve) and the video, crop, GL upload and GL
// sync metas. Caps that give no video info add nothing.
void proposeAllocation(GstQuery *query);
// A downstream-query probe for the sink's pad: answers ALLOCATION here and CONTEXT
// queries the GL bridge knows; everything else passes on.
GstPadProbeReturn queryProbe(GstPad *pad, GstPadProbeInfo *info, gpointer data);

} // namespace HwBuffers
