#pragma once

#include <QtCore/QMutex>

#include <cstdint>

// A MAVLink channel of this program's own, never used to parse, on which messages that the
// ArduPilot plug-in rewrites are packed again with their sender's ids. It packs MAVLink 2, so
// extension fields survive. Taken once from the link registry and kept; taken again when the
// registry is replaced (tests build their own).
class APMReencodeChannel
{
public:
    // The channel, or 255 when no channel is free (messages then pass on unconverted).
    static uint8_t channel();
    // Held while a message is packed on the channel.
    static QMutex &mutex();

    static constexpr uint8_t noChannel = 255;
};
