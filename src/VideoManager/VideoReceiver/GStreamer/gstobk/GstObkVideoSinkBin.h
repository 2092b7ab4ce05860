#pragma once

#include <gst/gst.h>

// "obkvideosinkbin": the display sink of the receiver's decoding branch, the
// sink element "obkqvideosink" behind the elements that convert decoded video
// into a format it accepts.
G_BEGIN_DECLS

#define GST_TYPE_OBK_VIDEO_SINK_BIN (gst_obk_video_sink_bin_get_type())
G_DECLARE_FINAL_TYPE(GstObkVideoSinkBin, gst_obk_video_sink_bin, GST, OBK_VIDEO_SINK_BIN, GstBin)

struct _GstObkVideoSinkBin
{
    GstBin parent;
    GstElement *conversion;
    GstElement *qvideosink;
    GstElement *formatFilter;
    GstElement *parFilter;
    gboolean gpuZerocopy;
    gchar *conversionElement;
    gboolean disablePar;
    gboolean sync;
    gboolean qos;
    guint64 processingDeadline;
};

// A new reference to the inner sink element, or NULL.
GstElement *gst_obk_video_sink_bin_get_qvideosink(GstObkVideoSinkBin *self);

// For tests only: build the GPU chain when "gpu-zerocopy" is TRUE, as a machine
// with a zero-copy tier would. Without it the CPU chain is always built here.
void gst_obk_video_sink_bin_force_gpu_chain(gboolean force);

G_END_DECLS
