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
    bool offeredInCaps;
};

// Searched in order when caps are negotiated; the sink accepts nothing else.
const QList<FormatEntry> &formatTable();
// "{ NV12, NV21, ... }": the rows offered in caps, for caps strings.
QByteArray formatList();
// The sink's caps: each memory kind it can take, with the format list.
QByteArray sinkCaps();
bool videoInfoFromCaps(GstVideoInfo *info, const GstCaps *caps);

} // namespace HwBuffers
