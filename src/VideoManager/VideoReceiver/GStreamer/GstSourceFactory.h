#pragma once

#include <QtCore/QString>

#include <cstdint>

typedef struct _GstElement GstElement;

// Turns a receiver URI into the bin "sourcebin" that offers the stream as parsed
// elementary video.
namespace GStreamer::SourceFactory {

struct Config
{
    // 0 low latency (no jitter buffer of ours), 1 jitter buffer dropping late
    // packets, 2 jitter buffer keeping them.
    uint32_t mode = 1;
    int32_t latencyMs = 0;
    bool retransmission = false;
    QString stunServer;
};

// A new floating bin, or null after logging why.
GstElement *create(const QString &uri, const Config &config);

} // namespace GStreamer::SourceFactory
