#pragma once

#include "MAVLink/MAVLinkCodec.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QtGlobal>

#include <array>
#include <mutex>

// Copies of the frames a link sent from other threads, kept until the link's own thread reports
// them (telemetry log, byte counts), in the order they were sent. Fixed storage, so filling it
// never allocates: the sending thread only copies the frame in under a short lock. Blocks too
// long for it, and frames while it is full, wait behind it in a list that does allocate.
class SentFrameRing
{
public:
    static constexpr qsizetype frameCapacity = MAVLINK_MAX_PACKET_LEN;
    static constexpr qsizetype frameCount = 256;

    // Any thread.
    void push(const char *data, qsizetype length);
    // The oldest frame, or a null array when the ring is empty.
    QByteArray pop();
    bool hasFrames();

private:
    struct Frame
    {
        qsizetype length = 0;
        std::array<char, frameCapacity> bytes{};
    };

    std::mutex _mutex;
    std::array<Frame, frameCount> _frames;
    qsizetype _first = 0;
    qsizetype _size = 0;
    // Younger than every frame in the ring: filled only while the ring is full or this list is
    // not empty, and read only once the ring is empty.
    QList<QByteArray> _overflow;
};
