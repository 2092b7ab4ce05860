#include "HwFormatTable.h"

#include <QtCore/QList>

namespace HwBuffers {

const QList<FormatEntry> &formatTable()
{
    static const QList<FormatEntry> table{
        {GST_VIDEO_FORMAT_NV12, QVideoFrameFormat::Format_NV12},
        {GST_VIDEO_FORMAT_I420, QVideoFrameFormat::Format_YUV420P},
        {GST_VIDEO_FORMAT_YV12, QVideoFrameFormat::Format_YV12},
        {GST_VIDEO_FORMAT_NV21, QVideoFrameFormat::Format_NV21},
        {GST_VIDEO_FORMAT_P010_10LE, QVideoFrameFormat::Format_P010},
        {GST_VIDEO_FORMAT_P016_LE, QVideoFrameFormat::Format_P016},
        {GST_VIDEO_FORMAT_Y42B, QVideoFrameFormat::Format_YUV422P},
        {GST_VIDEO_FORMAT_UYVY, QVideoFrameFormat::Format_UYVY},
        {GST_VIDEO_FORMAT_YUY2, QVideoFrameFormat::Format_YUYV},
        {GST_VIDEO_FORMAT_BGRA, QVideoFrameFormat::Format_BGRA8888},
        {GST_VIDEO_FORMAT_BGRx, QVideoFrameFormat::Format_BGRX8888},
        {GST_VIDEO_FORMAT_RGBA, QVideoFrameFormat::Format_RGBA8888},
        {GST_VIDEO_FORMAT_RGBx, QVideoFrameFormat::Format_RGBX8888},
        {GST_VIDEO_FORMAT_ARGB, QVideoFrameFormat::Format_ARGB8888},
        {GST_VIDEO_FORMAT_xRGB, QVideoFrameFormat::Format_XRGB8888},
        {GST_VIDEO_FORMAT_ABGR, QVideoFrameFormat::Format_ABGR8888},
        {GST_VIDEO_FORMAT_xBGR, QVideoFrameFormat::Format_XBGR8888},
        {GST_VIDEO_FORMAT_GRAY8, QVideoFrameFormat::Format_Y8},
        {GST_VIDEO_FORMAT_GRAY16_LE, QVideoFrameFormat::Format_Y16},
    };
    return table;
}

QByteArray formatList()
{
    QByteArrayList names;
    for (const FormatEntry &entry : formatTable()) {
        names.append(gst_video_format_to_string(entry.gstFormat));
    }
    return "{ " + names.join(", ") + " }";
}

bool videoInfoFromCaps(GstVideoInfo *info, const GstCaps *caps)
{
    return caps && gst_video_info_from_caps(info, caps);
}

} // namespace HwBuffers
