/*
 * Implements a GStreamer video sink that copies each decoded picture into a QVideoFrame and queues
 * it to a QVideoSink. setCaps must succeed first: it builds the Qt format, prepares spare frames
 * and lifts the lateness limit. showFrame then runs per buffer, drops what cannot be shown, copies
 * the rest through copyFromBuffer and posts it to the target's thread. Properties can change from
 * other threads meanwhile, so the target is read under the object lock, while the active flag and
 * the counters are atomic.
 */
#include "GstObkQVideoSink.h"

#include "Utilities/Logging/OBKLoggingCategory.h"
#include "VideoManager/VideoReceiver/GStreamer/HwBuffers/GstHwPathTelemetry.h"
#include "VideoManager/VideoReceiver/GStreamer/HwBuffers/HwAllocation.h"
#include "VideoManager/VideoReceiver/GStreamer/HwBuffers/HwFormatTable.h"

#include <QtCore/QPointer>
#include <QtMultimedia/QVideoFrame>
#include <QtMultimedia/QVideoFrameFormat>
#include <QtMultimedia/QVideoSink>

#include <atomic>
#include <cstring>
#include <vector>

#include <gst/video/video.h>

OBK_LOGGING_CATEGORY(ObkQVideoSinkLog, "Video.GStreamer.ObkQVideoSink")

struct GstObkQVideoSinkPrivate
{
    // The negotiated format without any crop; showFrame works on a copy, so one buffer's crop does
    // not carry over to the next.
    QVideoFrameFormat format;
    // Guards the caller-owned sink: a destroyed QVideoSink reads as null.
    QPointer<QVideoSink> guardedSink;
    bool zeroCopyArmed = false;
    std::atomic<quint64> cpuFrames{0};
    // Nanosecond timestamp of the last delivered buffer that had one; -1 means none yet, so the
    // next buffer is accepted whatever its time.
    gint64 lastPts = -1;
    // The counters are atomic because the streaming thread raises them while getProperty reads
    // them from other threads.
    std::atomic<quint64> framesInput{0};
    std::atomic<quint64> framesDropped{0};
    std::atomic<quint64> consecutiveMapFailures{0};
    std::atomic<quint64> framesDelivered{0};
    // An own reference, replaced at each negotiation and released in finalize.
    GstCaps *negotiatedCaps = nullptr;
    // Frames of the negotiated format whose memory is already touched, never shared yet: the
    // first frames of a negotiation are copied into these, in order.
    std::vector<QVideoFrame> spareFrames;
    // After a negotiation the first pictures come late (the decoder has only just been built), and a
    // clocked sink would drop them, the key frame the stream starts from among them, showing nothing
    // until the next one. Late pictures are shown until one comes in time, then the limit is back.
    bool catchingUp = false;
    // The limit found before catching up began, to be put back afterwards; a negative value means
    // no limit.
    gint64 maxLateness = -1;
};

// GObject reserves property id 0, so PROP_0 only holds that place.
enum { PROP_0, PROP_QVIDEOSINK, PROP_ACTIVE, PROP_GPU_ZEROCOPY, PROP_FRAMES_INPUT, PROP_FRAMES_DROPPED, PROP_FRAMES_DELIVERED };

// Generates the type's registration and the parent class pointer used in finalize, and expects the
// class_init and init functions defined further down.
G_DEFINE_FINAL_TYPE(GstObkQVideoSink, gst_obk_qvideo_sink, GST_TYPE_VIDEO_SINK)

namespace {

// Thins out a repeated warning: true for counts 1, 65, 129 and so on, so the first failure is
// reported at once.
bool everySixtyFourth(quint64 count)
{
    return count % 64 == 1;
}

// A recognized matrix decides by itself; the height matters for the remaining ones, so 576 lines
// give BT.601 and 720 lines BT.709.
QVideoFrameFormat::ColorSpace colorSpaceOf(const GstVideoColorimetry &colorimetry, int height)
{
    switch (colorimetry.matrix) {
    case GST_VIDEO_COLOR_MATRIX_BT709:
        return QVideoFrameFormat::ColorSpace_BT709;
    case GST_VIDEO_COLOR_MATRIX_BT601:
        return QVideoFrameFormat::ColorSpace_BT601;
    case GST_VIDEO_COLOR_MATRIX_SMPTE240M:
        return QVideoFrameFormat::ColorSpace_AdobeRgb;
    case GST_VIDEO_COLOR_MATRIX_BT2020:
        return QVideoFrameFormat::ColorSpace_BT2020;
    default:
        // Untagged streams: standard definition is BT.601, anything larger BT.709.
        if (height <= 0) {
            return QVideoFrameFormat::ColorSpace_Undefined;
        }
        return height <= 576 ? QVideoFrameFormat::ColorSpace_BT601 : QVideoFrameFormat::ColorSpace_BT709;
    }
}

// Qt knows fewer transfer curves than GStreamer, so several share one entry; a curve without a
// counterpart is reported as unknown.
QVideoFrameFormat::ColorTransfer transferOf(GstVideoTransferFunction transfer)
{
    switch (transfer) {
    case GST_VIDEO_TRANSFER_GAMMA10:
        return QVideoFrameFormat::ColorTransfer_Linear;
    case GST_VIDEO_TRANSFER_GAMMA18:
    case GST_VIDEO_TRANSFER_GAMMA20:
    case GST_VIDEO_TRANSFER_BT709:
    case GST_VIDEO_TRANSFER_BT2020_12:
    case GST_VIDEO_TRANSFER_BT2020_10:
        return QVideoFrameFormat::ColorTransfer_BT709;
    case GST_VIDEO_TRANSFER_GAMMA22:
    case GST_VIDEO_TRANSFER_SMPTE240M:
    case GST_VIDEO_TRANSFER_SRGB:
    case GST_VIDEO_TRANSFER_ADOBERGB:
        return QVideoFrameFormat::ColorTransfer_Gamma22;
    case GST_VIDEO_TRANSFER_GAMMA28:
        return QVideoFrameFormat::ColorTransfer_Gamma28;
    case GST_VIDEO_TRANSFER_SMPTE2084:
        return QVideoFrameFormat::ColorTransfer_ST2084;
    case GST_VIDEO_TRANSFER_ARIB_STD_B67:
        return QVideoFrameFormat::ColorTransfer_STD_B67;
    case GST_VIDEO_TRANSFER_BT601:
        return QVideoFrameFormat::ColorTransfer_BT601;
    default:
        return QVideoFrameFormat::ColorTransfer_Unknown;
    }
}

// An explicit range wins. Without one, the listed YUV matrices imply video range, while an RGB or
// unknown matrix leaves the range unknown.
QVideoFrameFormat::ColorRange rangeOf(const GstVideoColorimetry &colorimetry)
{
    switch (colorimetry.range) {
    case GST_VIDEO_COLOR_RANGE_0_255:
        return QVideoFrameFormat::ColorRange_Full;
    case GST_VIDEO_COLOR_RANGE_16_235:
        return QVideoFrameFormat::ColorRange_Video;
    default:
        switch (colorimetry.matrix) {
        case GST_VIDEO_COLOR_MATRIX_FCC:
        case GST_VIDEO_COLOR_MATRIX_BT709:
        case GST_VIDEO_COLOR_MATRIX_BT601:
        case GST_VIDEO_COLOR_MATRIX_SMPTE240M:
        case GST_VIDEO_COLOR_MATRIX_BT2020:
            return QVideoFrameFormat::ColorRange_Video;
        default:
            return QVideoFrameFormat::ColorRange_Unknown;
        }
    }
}

// A frame to copy into: a spare of the same format while there is one, else a new one.
QVideoFrame takeFrame(std::vector<QVideoFrame> &spares, const QVideoFrameFormat &format)
{
    if (!spares.empty()) {
        // The comparison covers the whole surface format including the viewport, so even a crop at
        // the same frame size counts as different.
        if (spares.front().surfaceFormat() == format) {
            QVideoFrame frame = std::move(spares.front());
            spares.erase(spares.begin());
            return frame;
        }
        // Frames of this stream come in another format (a crop): the spares would never fit.
        spares.clear();
    }
    return QVideoFrame(format);
}

// Memory a process has never touched costs a page fault per page on first write: for a 1080p
// picture several milliseconds, paid by each of the first frames of a stream until the allocator
// has freed frames to hand back. Frames are made and touched at negotiation instead.
std::vector<QVideoFrame> makeSpareFrames(const QVideoFrameFormat &format)
{
    // Up to three are alive at once in steady flow: the one the QVideoSink shows, one on its way
    // to it or being let go, and the one being filled.
    constexpr int count = 3;
    // glibc places the first large blocks of a process in mappings of their own and unmaps them
    // when freed (which raises the size it maps apart). One frame made and dropped untouched, at
    // no cost, first lets the spares come from the heap, where frames Qt frees stay mapped.
    { const QVideoFrame untouched(format); }
    std::vector<QVideoFrame> spares;
    for (int index = 0; index < count; ++index) {
        QVideoFrame frame(format);
        // A frame that cannot be mapped ends the preparation early. Fewer spares, or none, do no
        // harm to the result, since takeFrame makes new frames when they run out.
        if (!frame.map(QVideoFrame::WriteOnly)) {
            break;
        }
        for (int plane = 0; plane < frame.planeCount(); ++plane) {
            uchar *bits = frame.bits(plane);
            // One write per 4096 bytes is enough to bring in the memory: a luma plane of 2073600
            // bytes takes 507 writes instead of a full fill.
            for (qsizetype offset = 0; bits && offset < frame.mappedBytes(plane); offset += 4096) {
                bits[offset] = 0;
            }
        }
        frame.unmap();
        spares.push_back(std::move(frame));
    }
    return spares;
}

// Whether a buffer reaches a clocked sink within the lateness it allows.
bool inTime(GstBaseSink *sink, GstBuffer *buffer, gint64 maxLateness)
{
    // A sink that does not follow the clock, or has no lateness limit, cannot be late. The same
    // answer is given below whenever the clock or a usable time is missing.
    if (!gst_base_sink_get_sync(sink) || maxLateness < 0) {
        return true;
    }
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    GstClock *clock = gst_element_get_clock(GST_ELEMENT(sink));
    if (!clock || !GST_CLOCK_TIME_IS_VALID(pts)) {
        if (clock) {
            gst_object_unref(clock);
        }
        return true;
    }
    const GstClockTime now = gst_clock_get_time(clock);
    gst_object_unref(clock);
    // Converts the buffer's timestamp to running time; a timestamp outside the segment has none.
    const GstClockTime running = gst_segment_to_running_time(&sink->segment, GST_FORMAT_TIME, pts);
    if (!GST_CLOCK_TIME_IS_VALID(running)) {
        return true;
    }
    // The clock time at which the picture should appear: base time plus running time, then
    // latency, render delay and offset. With a due time of 1000 ms and a limit of 20 ms, a buffer
    // at 1015 ms is in time and one at 1030 ms is late. An early buffer gives a negative
    // difference and passes.
    const gint64 due = gint64(gst_element_get_base_time(GST_ELEMENT(sink)) + running + gst_base_sink_get_latency(sink)
                              + gst_base_sink_get_render_delay(sink))
                       + gst_base_sink_get_ts_offset(sink);
    return gint64(now) - due <= maxLateness;
}

// The CPU path: the planes copied into a frame Qt owns.
QVideoFrame copyFromBuffer(GstBuffer *buffer, const GstVideoInfo &info, const QVideoFrameFormat &format,
                           std::vector<QVideoFrame> &spares)
{
    // An empty frame is the failure signal of this function; showFrame tests for it with isValid.
    if (!format.isValid()) {
        return {};
    }
    GstVideoFrame source;
    if (!gst_video_frame_map(&source, const_cast<GstVideoInfo *>(&info), buffer, GST_MAP_READ)) {
        return {};
    }
    // Taken after the source is mapped, so a buffer that cannot be read does not use up a spare.
    QVideoFrame frame = takeFrame(spares, format);
    if (!frame.map(QVideoFrame::WriteOnly)) {
        gst_video_frame_unmap(&source);
        return {};
    }
    // The smaller count is used, so neither side is asked for a plane it lacks.
    const int planes = qMin(frame.planeCount(), int(GST_VIDEO_FRAME_N_PLANES(&source)));
    for (int plane = 0; plane < planes; ++plane) {
        gint components[GST_VIDEO_MAX_COMPONENTS];
        // Finds which colour components lie in this plane; the first one gives its row count.
        // Plane 1 of NV12 holds the chroma, so a 1080-line picture has 540 rows there.
        gst_video_format_info_component(source.info.finfo, guint(plane), components);
        const int rows = GST_VIDEO_FRAME_COMP_HEIGHT(&source, components[0]);
        const int sourceStride = GST_VIDEO_FRAME_PLANE_STRIDE(&source, plane);
        const int targetStride = frame.bytesPerLine(plane);
        // The two sides may pad their rows differently. With strides of 1920 and 2048, 1920 bytes
        // are copied per row, and each side then advances by its own stride.
        const int rowBytes = qMin(sourceStride, targetStride);
        // Rows that really fit into the mapped target plane, which bounds the loop below; a stride
        // of 0 gives no rows and avoids dividing by it.
        const int targetRows = targetStride > 0 ? frame.mappedBytes(plane) / targetStride : 0;
        const auto *from = static_cast<const uchar *>(GST_VIDEO_FRAME_PLANE_DATA(&source, plane));
        uchar *to = frame.bits(plane);
        for (int row = 0; row < qMin(rows, targetRows); ++row) {
            std::memcpy(to + row * targetStride, from + row * sourceStride, size_t(rowBytes));
        }
    }
    // The frame must be unmapped before it is handed on, so that Qt can map it for reading.
    frame.unmap();
    gst_video_frame_unmap(&source);
    return frame;
}

// Changes are made under the object lock, the same one showFrame takes to read the target.
void setProperty(GObject *object, guint id, const GValue *value, GParamSpec *spec)
{
    auto *self = GST_OBK_QVIDEO_SINK(object);
    GST_OBJECT_LOCK(self);
    switch (id) {
    case PROP_QVIDEOSINK:
        // The raw pointer is kept to answer getProperty; delivery goes through the guarded one.
        self->qvideosink = g_value_get_pointer(value);
        self->priv->guardedSink = static_cast<QVideoSink *>(self->qvideosink);
        // A new target starts a new timeline.
        self->priv->lastPts = -1;
        break;
    case PROP_ACTIVE:
        // Written atomically because showFrame tests the flag without taking the lock.
        g_atomic_int_set(&self->active, g_value_get_boolean(value) ? 1 : 0);
        break;
    case PROP_GPU_ZEROCOPY:
        self->gpu_zerocopy = g_value_get_boolean(value);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
        break;
    }
    GST_OBJECT_UNLOCK(self);
}

void getProperty(GObject *object, guint id, GValue *value, GParamSpec *spec)
{
    auto *self = GST_OBK_QVIDEO_SINK(object);
    GST_OBJECT_LOCK(self);
    switch (id) {
    case PROP_QVIDEOSINK:
        g_value_set_pointer(value, self->qvideosink);
        break;
    case PROP_ACTIVE:
        g_value_set_boolean(value, g_atomic_int_get(&self->active) != 0);
        break;
    case PROP_GPU_ZEROCOPY:
        g_value_set_boolean(value, self->gpu_zerocopy);
        break;
    case PROP_FRAMES_INPUT:
        g_value_set_uint64(value, self->priv->framesInput.load());
        break;
    case PROP_FRAMES_DROPPED:
        g_value_set_uint64(value, self->priv->framesDropped.load());
        break;
    case PROP_FRAMES_DELIVERED:
        g_value_set_uint64(value, self->priv->framesDelivered.load());
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
        break;
    }
    GST_OBJECT_UNLOCK(self);
}

// Frees what init and setCaps created. The parent's finalize comes last because it releases the
// instance itself.
void finalize(GObject *object)
{
    auto *self = GST_OBK_QVIDEO_SINK(object);
    if (self->priv->negotiatedCaps) {
        gst_caps_unref(self->priv->negotiatedCaps);
    }
    // The private part was made with new, so delete is needed to run the destructors of its Qt
    // members and spare frames.
    delete self->priv;
    self->priv = nullptr;
    G_OBJECT_CLASS(gst_obk_qvideo_sink_parent_class)->finalize(object);
}

// Runs at each negotiation. Every refusal comes before the first write to the element, so rejected
// caps leave the previous format and spares as they were.
gboolean setCaps(GstBaseSink *sink, GstCaps *caps)
{
    auto *self = GST_OBK_QVIDEO_SINK(sink);
    GstVideoInfo info;
    if (!HwBuffers::videoInfoFromCaps(&info, caps)) {
        qCWarning(ObkQVideoSinkLog) << "set_caps: failed to parse video info from caps";
        return FALSE;
    }
    const GstVideoFormat gstFormat = GST_VIDEO_INFO_FORMAT(&info);
    QVideoFrameFormat::PixelFormat pixelFormat = QVideoFrameFormat::Format_Invalid;
    // The format must have a row in the table, whether or not that row is offered in caps.
    for (const HwBuffers::FormatEntry &entry : HwBuffers::formatTable()) {
        if (entry.gstFormat == gstFormat) {
            pixelFormat = entry.pixelFormat;
            break;
        }
    }
    if (pixelFormat == QVideoFrameFormat::Format_Invalid) {
        qCWarning(ObkQVideoSinkLog) << "set_caps: unsupported video format" << gst_video_format_to_string(gstFormat);
        return FALSE;
    }
    const int width = GST_VIDEO_INFO_WIDTH(&info);
    const int height = GST_VIDEO_INFO_HEIGHT(&info);
    if (width <= 0 || height <= 0) {
        qCWarning(ObkQVideoSinkLog).nospace() << "set_caps: invalid dimensions " << width << "x" << height;
        return FALSE;
    }
    QVideoFrameFormat format(QSize(width, height), pixelFormat);
    format.setColorSpace(colorSpaceOf(info.colorimetry, height));
    format.setColorTransfer(transferOf(info.colorimetry.transfer));
    format.setColorRange(rangeOf(info.colorimetry));
    GstVideoContentLightLevel light;
    GstVideoMasteringDisplayInfo mastering;
    // The stream's content light level is preferred, with the mastering display as second choice.
    // The latter counts in steps of 0.0001 cd/m², so 10000000 becomes 1000. With neither, Qt's
    // default stays.
    if (gst_video_content_light_level_from_caps(&light, caps) && light.max_content_light_level) {
        format.setMaxLuminance(float(light.max_content_light_level));
    } else if (gst_video_mastering_display_info_from_caps(&mastering, caps) && mastering.max_display_mastering_luminance / 10000.0 > 0) {
        format.setMaxLuminance(float(mastering.max_display_mastering_luminance / 10000.0));
    }
    // The rate is a fraction: 30000/1001 gives about 29.97. A numerator of 0 stands for a variable
    // or unknown rate and leaves Qt's default.
    if (GST_VIDEO_INFO_FPS_N(&info) > 0 && GST_VIDEO_INFO_FPS_D(&info) > 0) {
        format.setFrameRate(qreal(GST_VIDEO_INFO_FPS_N(&info)) / GST_VIDEO_INFO_FPS_D(&info));
    }

    self->info = info;
    self->priv->format = format;
    // The old spares go first, so that their memory can serve the new ones.
    self->priv->spareFrames.clear();
    self->priv->spareFrames = makeSpareFrames(format);
    // Takes a reference to the new caps and drops the one to the old.
    gst_caps_replace(&self->priv->negotiatedCaps, caps);
    // Timestamps may start over after a negotiation, and pictures earlier than the last one would
    // otherwise be dropped.
    self->priv->lastPts = -1;
    // A second negotiation during catch-up must not read the limit again: it would find the
    // temporary -1, and the real limit would be lost.
    if (!self->priv->catchingUp) {
        self->priv->maxLateness = gst_base_sink_get_max_lateness(sink);
        self->priv->catchingUp = true;
        gst_base_sink_set_max_lateness(sink, -1);
    }
    // Set after the format and the spares are ready, since showFrame refuses buffers until it sees
    // this flag.
    g_atomic_int_set(&self->have_caps, 1);

    // Tells the application the negotiated size and format through the bus. The message takes over
    // the structure, and posting takes over the message, so neither is freed here.
    GstStructure *structure = gst_structure_new("obk-caps-info", "width", G_TYPE_INT, width, "height", G_TYPE_INT, height,
                                                "format", G_TYPE_STRING, gst_video_format_to_string(gstFormat), nullptr);
    gst_element_post_message(GST_ELEMENT(sink), gst_message_new_element(GST_OBJECT(sink), structure));
    qCInfo(ObkQVideoSinkLog).nospace() << "set_caps: format=" << gst_video_format_to_string(gstFormat) << " " << width << "x"
                                       << height << " pixfmt=" << int(pixelFormat);
    return TRUE;
}

// Handles one buffer on the streaming thread. Dropped buffers still return OK, because an error
// would stop the stream; exceptions are missing caps and a long run of failed copies.
GstFlowReturn showFrame(GstVideoSink *sink, GstBuffer *buffer)
{
    auto *self = GST_OBK_QVIDEO_SINK(sink);
    GstObkQVideoSinkPrivate *priv = self->priv;
    ++priv->framesInput;
    // Such a buffer counts as input but as neither dropped nor delivered.
    if (!g_atomic_int_get(&self->have_caps)) {
        return GST_FLOW_NOT_NEGOTIATED;
    }
    if (!g_atomic_int_get(&self->active)) {
        ++priv->framesDropped;
        return GST_FLOW_OK;
    }
    // The lock is held just long enough to copy the guarded pointer, so a property change need not
    // wait for the picture copy.
    GST_OBJECT_LOCK(self);
    const QPointer<QVideoSink> target = priv->guardedSink;
    GST_OBJECT_UNLOCK(self);
    if (!target) {
        ++priv->framesDropped;
        return GST_FLOW_OK;
    }
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    const bool hasPts = GST_CLOCK_TIME_IS_VALID(pts);
    // Drops pictures that go back in time: after 66 ms, one stamped 33 ms is dropped, while a
    // second one at 66 ms passes. Buffers without a timestamp skip the check.
    if (hasPts && priv->lastPts >= 0 && gint64(pts) < priv->lastPts) {
        ++priv->framesDropped;
        return GST_FLOW_OK;
    }
    // The first buffer in time ends the catch-up and restores the saved limit. With clock sync
    // off, as init sets it, the first buffer to get here does so.
    if (priv->catchingUp && inTime(GST_BASE_SINK(sink), buffer, priv->maxLateness)) {
        priv->catchingUp = false;
        gst_base_sink_set_max_lateness(GST_BASE_SINK(sink), priv->maxLateness);
    }
    // A crop changes the visible area, not the frame size: the whole picture is copied and Qt
    // shows the viewport.
    QVideoFrameFormat format = priv->format;
    if (const GstVideoCropMeta *crop = gst_buffer_get_video_crop_meta(buffer)) {
        format.setViewport(QRect(int(crop->x), int(crop->y), int(crop->width), int(crop->height)));
    }
    // The GPU path needs Qt's hardware-buffer interface, which this Qt keeps private: frames are copied.
    QVideoFrame frame = copyFromBuffer(buffer, self->info, format, priv->spareFrames);
    if (!frame.isValid()) {
        ++priv->framesDropped;
        // Counts failures in a row; a successful copy sets it back to 0, so scattered failures
        // never add up to the error below.
        const quint64 failures = ++priv->consecutiveMapFailures;
        if (everySixtyFourth(failures)) {
            qCWarning(ObkQVideoSinkLog) << "show_frame: mapping failed, consecutive=" << failures;
        }
        // With no success in between, warnings appear at failures 1 and 65, and the 120th stops
        // the stream with an error.
        if (failures >= 120) {
            qCWarning(ObkQVideoSinkLog) << "show_frame:" << failures << "consecutive map failures — erroring out";
            return GST_FLOW_ERROR;
        }
        return GST_FLOW_OK;
    }
    priv->consecutiveMapFailures = 0;
    if (hasPts) {
        // Qt wants microseconds where GStreamer has nanoseconds: 40000000 becomes 40000. Without a
        // duration, the end equals the start.
        const GstClockTime duration = GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer) : 0;
        frame.setStartTime(qint64(pts / 1000));
        frame.setEndTime(qint64((pts + duration) / 1000));
    }
    ++priv->cpuFrames;
    // Copied frames are counted under the None memory kind, in counters shared by every sink of
    // the process.
    ++GstHwPathTelemetry::instance().path(HwMemoryType::None).frames;
    const quint64 delivered = ++priv->framesDelivered;
    if (delivered == 1) {
        qCInfo(ObkQVideoSinkLog) << "first frame delivered via" << "CPU" << "path"
                                 << QStringLiteral("%1x%2").arg(format.frameWidth()).arg(format.frameHeight());
    }
    if (delivered % 300 == 0) {
        qCDebug(ObkQVideoSinkLog) << "frame flow:" << "CPU" << "delivered=" << delivered << "input=" << priv->framesInput.load()
                                  << "dropped=" << priv->framesDropped.load() << "cpuFrames=" << priv->cpuFrames.load();
    }
    // Updated after a successful copy, so a dropped buffer does not move the limit for the ones
    // that follow.
    if (hasPts) {
        priv->lastPts = gint64(pts);
    }
    // The target is looked up again because it may have been replaced or destroyed during the
    // copy.
    GST_OBJECT_LOCK(self);
    if (QVideoSink *videoSink = priv->guardedSink.data()) {
        // The call is queued because the QVideoSink belongs to another thread. Passing it as the
        // context makes Qt discard the call if the sink is destroyed first, and the captured frame
        // shares its pixels instead of copying them.
        QMetaObject::invokeMethod(videoSink, [videoSink, frame] { videoSink->setVideoFrame(frame); }, Qt::QueuedConnection);
    }
    GST_OBJECT_UNLOCK(self);
    return GST_FLOW_OK;
}

// Adds this sink's pool entry and metas first, then lets the parent class add its own; a parent
// without a handler counts as success.
gboolean proposeAllocation(GstBaseSink *sink, GstQuery *query)
{
    HwBuffers::proposeAllocation(query);
    GstBaseSinkClass *parent = GST_BASE_SINK_CLASS(gst_obk_qvideo_sink_parent_class);
    return parent->propose_allocation ? parent->propose_allocation(sink, query) : TRUE;
}

} // namespace

static void gst_obk_qvideo_sink_class_init(GstObkQVideoSinkClass *klass)
{
    GObjectClass *objectClass = G_OBJECT_CLASS(klass);
    objectClass->set_property = setProperty;
    objectClass->get_property = getProperty;
    objectClass->finalize = finalize;
    const auto flags = GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
    // A construct property is set while the object is being created, so setProperty already runs
    // then and relies on init having made the private part.
    g_object_class_install_property(objectClass, PROP_QVIDEOSINK,
                                    g_param_spec_pointer("qvideosink", "QVideoSink target",
                                                         "QVideoSink* to push frames into. Caller-owned; element never unrefs.",
                                                         GParamFlags(flags | G_PARAM_CONSTRUCT)));
    // Not a construct property, so its default is not applied by GObject; init sets the field to
    // match TRUE.
    g_object_class_install_property(objectClass, PROP_ACTIVE,
                                    g_param_spec_boolean("active", "Active",
                                                         "When FALSE, show_frame drops buffers instead of pushing to the QVideoSink.",
                                                         TRUE, flags));
    g_object_class_install_property(objectClass, PROP_GPU_ZEROCOPY,
                                    g_param_spec_boolean("gpu-zerocopy", "GPU zero-copy",
                                                         "Attempt GPU-zerocopy mapping in show_frame; false forces CPU memcpy.", FALSE,
                                                         GParamFlags(flags | G_PARAM_CONSTRUCT_ONLY)));
    const auto readOnly = GParamFlags(G_PARAM_READABLE | G_PARAM_STATIC_STRINGS);
    g_object_class_install_property(objectClass, PROP_FRAMES_INPUT,
                                    g_param_spec_uint64("frames-input", "Frames input", "Total buffers seen by show_frame, including drops.",
                                                        0, G_MAXUINT64, 0, readOnly));
    g_object_class_install_property(
        objectClass, PROP_FRAMES_DROPPED,
        g_param_spec_uint64("frames-dropped", "Frames dropped",
                            "Buffers rejected by show_frame (inactive sink, missing QVideoSink, PTS regression, or map failure). "
                            "Detailed map failures are tracked separately via GstHwPathTelemetry::peekMapFailureCount.",
                            0, G_MAXUINT64, 0, readOnly));
    g_object_class_install_property(objectClass, PROP_FRAMES_DELIVERED,
                                    g_param_spec_uint64("frames-delivered", "Frames delivered",
                                                        "Buffers that survived every drop check and were queued to the QVideoSink. "
                                                        "Per-element — the GUI controller reads this for the QML frameCount.",
                                                        0, G_MAXUINT64, 0, readOnly));

    GstElementClass *elementClass = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(elementClass, "OBK QVideoSink", "Sink/Video",
                                          "Pushes decoded GstVideoFrames into a Qt QVideoSink", "Orbisk <https://orbisk.invalid>");
    // The template admits any caps; the choice of usable formats is made in setCaps.
    static GstStaticPadTemplate sinkTemplate = GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);
    gst_element_class_add_static_pad_template(elementClass, &sinkTemplate);
    GST_BASE_SINK_CLASS(klass)->set_caps = setCaps;
    GST_BASE_SINK_CLASS(klass)->propose_allocation = proposeAllocation;
    // Every frame is shown once, when rendered; showing the preroll copy too would deliver the first one twice.
    GST_BASE_SINK_CLASS(klass)->preroll = nullptr;
    GST_VIDEO_SINK_CLASS(klass)->show_frame = showFrame;
}

// Runs for each new element before its construct properties are set.
static void gst_obk_qvideo_sink_init(GstObkQVideoSink *self)
{
    self->qvideosink = nullptr;
    self->active = 1;
    self->gpu_zerocopy = FALSE;
    self->have_caps = 0;
    gst_video_info_init(&self->info);
    self->priv = new GstObkQVideoSinkPrivate;
    // Pictures are shown as they arrive unless the application turns clock sync on.
    gst_base_sink_set_sync(GST_BASE_SINK(self), FALSE);
    // State changes do not wait for a first buffer, so a stream that has yet to deliver does not
    // hold up the pipeline.
    gst_base_sink_set_async_enabled(GST_BASE_SINK(self), FALSE);
    // Keeping the last sample would hold on to one of the decoder's buffers for as long as no new
    // one comes.
    gst_base_sink_set_last_sample_enabled(GST_BASE_SINK(self), FALSE);
}

// A one-way switch: once armed, the flag stays set for the element's lifetime. The object lock
// pairs it with the reader below.
void gst_obk_qvideo_sink_arm_zero_copy(GstObkQVideoSink *self)
{
    g_return_if_fail(GST_IS_OBK_QVIDEO_SINK(self));
    GST_OBJECT_LOCK(self);
    self->priv->zeroCopyArmed = true;
    GST_OBJECT_UNLOCK(self);
}

// Returns FALSE for a pointer that is not this element type, after GLib logs a critical message.
gboolean gst_obk_qvideo_sink_zero_copy_armed(GstObkQVideoSink *self)
{
    g_return_val_if_fail(GST_IS_OBK_QVIDEO_SINK(self), FALSE);
    GST_OBJECT_LOCK(self);
    const gboolean armed = self->priv->zeroCopyArmed;
    GST_OBJECT_UNLOCK(self);
    return armed;
}
