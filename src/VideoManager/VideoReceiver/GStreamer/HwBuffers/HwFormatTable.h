#pragma once

#include <QtCore/QByteArray>
#include <QtMultimedia/QVideoFrameFormat>

#include <gst/video/video-format.h>
#include <gst/video/video-info.h>

typedef struct _GstCaps GstCaps;

// The raw video formats the sink hands to Qt, and how they are named on each side.
namespace HwBuffers {

struct FormatEntry
{
    GstVideoFormat gstFormat;
    QVideoFrameFormat::PixelFormat pixelFormat;
};

// Preferred first; the sink accepts nothing else.
const QList<FormatEntry> &formatTable();
// "{ NV12, I420, ... }" for caps strings.
QByteArray formatList();
bool videoInfoFromCaps(GstVideoInfo *info, const GstCaps *caps);

} // namespace HwBuffers
