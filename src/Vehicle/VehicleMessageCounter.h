#pragma once

#include <cstdint>

typedef struct __mavlink_message mavlink_message_t;

// The vehicle's receive counters: every message of the vehicle is counted as received; once a
// HEARTBEAT has been heard, the sequence gaps of that HEARTBEAT's component count as lost.
class VehicleMessageCounter
{
public:
    // Counts one message; true when it added to the lost count.
    bool count(const mavlink_message_t &message);
    // Zeroes the counts and forgets the expected sequence: loss counting restarts with the
    // tracked component's next message. The tracked component itself is kept.
    void reset();

    uint32_t received() const { return _received; }
    uint32_t lost() const { return _lost; }
    bool heardFrom() const { return _heardFrom; }
    // Component of the first HEARTBEAT.
    uint8_t trackedComponentId() const { return _trackedComponentId; }

private:
    uint32_t _received = 0;
    uint32_t _lost = 0;
    bool _heardFrom = false;
    uint8_t _trackedComponentId = 0;
    uint8_t _expectedSequence = 0;
    bool _sequenceKnown = false;
};
