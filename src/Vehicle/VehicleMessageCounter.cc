#include "VehicleMessageCounter.h"

#include "MAVLink/MAVLinkCodec.h"
#include "mavlink_msg_heartbeat.h"

bool VehicleMessageCounter::count(const mavlink_message_t &message)
{
    ++_received;
    if (!_heardFrom) {
        // Nothing before the first HEARTBEAT says where the sequence stands.
        if (message.msgid == MAVLINK_MSG_ID_HEARTBEAT) {
            _heardFrom = true;
            _trackedComponentId = message.compid;
            _expectedSequence = static_cast<uint8_t>(message.seq + 1);
            _sequenceKnown = true;
        }
        return false;
    }
    if (message.compid != _trackedComponentId) {
        return false;
    }
    if (!_sequenceKnown) {
        // After a reset the next message of the tracked component says where the sequence stands.
        _expectedSequence = static_cast<uint8_t>(message.seq + 1);
        _sequenceKnown = true;
        return false;
    }
    // Sequence numbers wrap at 256, so the gap is taken modulo 256 as well.
    const uint8_t gap = static_cast<uint8_t>(message.seq - _expectedSequence);
    _expectedSequence = static_cast<uint8_t>(message.seq + 1);
    _lost += gap;
    return gap != 0;
}

void VehicleMessageCounter::reset()
{
    _received = 0;
    _lost = 0;
    _expectedSequence = 0;
    _sequenceKnown = false;
}
