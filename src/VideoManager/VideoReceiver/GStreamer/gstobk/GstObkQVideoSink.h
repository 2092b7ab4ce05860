#pragma once

#include <gst/video/gstvideosink.h>
#include <gst/video/video-info.h>

// The program's video sink element "obkqvideosink": decoded buffers become
// QVideoFrames posted (queued) to a caller-owned QVideoSink.
G_BEGIN_DECLS

#define GST_TYPE_OBK_QVIDEO_SINK (gst_obk_qvideo_sink_get_type())
G_DECLARE_FINAL_TYPE(GstObkQVideoSink, gst_obk_qvideo_sink, GST, OBK_QVIDEO_SINK, GstVideoSink)

struct GstObkQVideoSinkPrivate;

struct _GstObkQVideoSink
{
    GstVideoSink parent;
    void *qvideosink;
    gint active;
    gboolean gpu_zerocopy;
    gint have_caps;
    GstVideoInfo info;
    GstObkQVideoSinkPrivate *priv;
};

// Lets the element try the zero-copy path at negotiation; taken under its object lock.
void gst_obk_qvideo_sink_arm_zero_copy(GstObkQVideoSink *self);
gboolean gst_obk_qvideo_sink_zero_copy_armed(GstObkQVideoSink *self);

G_END_DECLS
