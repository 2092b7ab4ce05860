/*
 * Holds the single mapping between GStreamer and Qt pixel formats and builds caps strings from it.
 * formatList picks the offered rows, and sinkCaps repeats that list for each memory kind, so a
 * changed row shows up in negotiation and in the caps together.
 */
#include "HwFormatTable.h"

#include <QtCore/QList>

namespace HwBuffers {

// Built once, on the first call, and shared by reference afterwards; C++ makes that first
// construction happen once even when threads race for it.
const QList<FormatEntry> &formatTable()
{
    // Only the rows offered in caps carry a name there; the rest are still mapped when negotiated.
    static const QList<FormatEntry> table{
        {GST_VIDEO_FORMAT_NV12, QVideoFrameFormat::Format_NV12, true},
        {GST_VIDEO_FORMAT_NV21, QVideoFrameFormat::Format_NV21, true},
        {GST_VIDEO_FORMAT_I420, QVideoFrameFormat::Format_YUV420P, true},
        {GST_VIDEO_FORMAT_YV12, QVideoFrameFormat::Format_YV12, true},
        {GST_VIDEO_FORMAT_Y42B, QVideoFrameFormat::Format_YUV422P, true},
        {GST_VIDEO_FORMAT_P010_10LE, QVideoFrameFormat::Format_P010, true},
        {GST_VIDEO_FORMAT_AYUV, QVideoFrameFormat::Format_AYUV, true},
        {GST_VIDEO_FORMAT_YUY2, QVideoFrameFormat::Format_YUYV, true},
        {GST_VIDEO_FORMAT_UYVY, QVideoFrameFormat::Format_UYVY, true},
        {GST_VIDEO_FORMAT_GRAY8, QVideoFrameFormat::Format_Y8, true},
        {GST_VIDEO_FORMAT_GRAY16_LE, QVideoFrameFormat::Format_Y16, true},
        {GST_VIDEO_FORMAT_BGRA, QVideoFrameFormat::Format_BGRA8888, true},
        {GST_VIDEO_FORMAT_RGBA, QVideoFrameFormat::Format_RGBA8888, true},
        {GST_VIDEO_FORMAT_BGRx, QVideoFrameFormat::Format_BGRX8888, false},
        {GST_VIDEO_FORMAT_RGBx, QVideoFrameFormat::Format_RGBX8888, false},
        {GST_VIDEO_FORMAT_ARGB, QVideoFrameFormat::Format_ARGB8888, false},
        {GST_VIDEO_FORMAT_xRGB, QVideoFrameFormat::Format_XRGB8888, false},
        {GST_VIDEO_FORMAT_I420_10LE, QVideoFrameFormat::Format_YUV420P10, false},
        {GST_VIDEO_FORMAT_P016_LE, QVideoFrameFormat::Format_P016, false},
    };
    return table;
}

// Names keep the table's order, and the braces are GStreamer's syntax for a list of alternatives:
// "{ NV12, NV21, I420, ... RGBA }". BGRx has a row but is left out.
QByteArray formatList()
{
    QByteArrayList names;
    for (const FormatEntry &entry : formatTable()) {
        if (entry.offeredInCaps) {
            names.append(gst_video_format_to_string(entry.gstFormat));
        }
    }
    return "{ " + names.join(", ") + " }";
}

// Caps are listed by preference: D3D11, D3D12 and GL memory come before plain system memory.
QByteArray sinkCaps()
{
    const QByteArray list = formatList();
    return "video/x-raw(memory:D3D11Memory), format=" + list + "; video/x-raw(memory:D3D12Memory), format=" + list
           + "; video/x-raw(memory:GLMemory), format=" + list + "; video/x-raw, format=" + list;
}

// Null caps count as a failure. The contents of info are meaningful after a true result.
bool videoInfoFromCaps(GstVideoInfo *info, const GstCaps *caps)
{
    return caps && gst_video_info_from_caps(info, caps);
}

} // namespace HwBuffers
