#pragma once

#include "MAVLink/MAVLinkCodec.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>

// Frame helpers shared by the MAVLink tests.
namespace MAVLinkTestSupport {

// The bytes of a finalised message, as a link would write them.
QByteArray frameBytes(const mavlink_message_t &msg);

// Every good message the buffer parser finds in the bytes; bad frames are counted.
QList<mavlink_message_t> parseBuffer(uint8_t chan, const QByteArray &bytes, int *badFrames = nullptr);

// Puts a channel back to its start: no signing, idle parser, counters and buffer zeroed.
void resetChannel(uint8_t chan);

} // namespace MAVLinkTestSupport
