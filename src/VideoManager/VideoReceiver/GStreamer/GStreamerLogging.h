#pragma once

#include "VideoManager/VideoReceiver/VideoLog.h"

#include <QtCore/QString>

typedef struct _GstElement GstElement;

// Routes GLib's and GStreamer's own output into the program's logging, with
// secrets redacted, and writes graphs of running pipelines.
namespace GStreamer {

// A URI as it may appear in a log line: without user information, then redacted.
using VideoLog::loggableUri;

void installGLibHandlers();
// Replaces GStreamer's default log function by the program's one.
void installGstLogFunction();
void removeGstLogFunction();

// Writes the pipeline's graph under the cache location; the absolute path, or
// empty when nothing was written.
QString writePipelineDot(GstElement *pipeline, const char *name);

} // namespace GStreamer
