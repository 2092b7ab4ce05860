/*
 * Turns the messages of one component into event delivery in sequence order. An event directly
 * after the latest number is delivered if addressed to us; one further ahead is dropped and the
 * first missing number requested, so a gap fills one request at a time; the rest count as
 * duplicates. The announced current sequence reveals events missing at the end of a burst, and an
 * error reply moves the position past events that are no longer available.
 */
#include "EventReceiver.h"

#include "LibEventsDebug.h"

#include <utility>

namespace events {

EventReceiver::EventReceiver(Callbacks callbacks, uint8_t ownSystemId, uint8_t ownComponentId,
                             uint8_t targetSystemId, uint8_t targetComponentId)
    : _callbacks(std::move(callbacks))
    , _ownSystemId(ownSystemId)
    , _ownComponentId(ownComponentId)
    , _targetSystemId(targetSystemId)
    , _targetComponentId(targetComponentId)
{
}

int EventReceiver::compareSequence(uint16_t a, uint16_t b)
{
    if (a == b) {
        return 0;
    }
    // Across the wrap, a = 65535 and b = 2 differ by 3, so b is after; swapped, the difference is
    // 65533, whose top bit is set, so b is before.
    const uint16_t difference = uint16_t(b - a);
    return (difference & 0x8000) ? -1 : 1;
}

void EventReceiver::requestEvent(uint16_t sequence)
{
    obk_events_debug_printf("requesting seq %i\n", int(sequence));
    mavlink_request_event_t request{};
    request.target_system = _targetSystemId;
    request.target_component = _targetComponentId;
    request.first_sequence = sequence;
    request.last_sequence = sequence;
    if (_callbacks.sendRequest) {
        _callbacks.sendRequest(request);
    }
    // The timer fires once, so every request arms it anew; this keeps retries going after
    // onTimeout.
    if (_callbacks.setTimer) {
        _callbacks.setTimer(kRequestIntervalMsecs);
    }
}

void EventReceiver::onTimeout()
{
    const uint16_t next = uint16_t(_latestSequence + 1);
    obk_events_debug_printf("timeout, re-requesting seq=%i\n", int(next));
    requestEvent(next);
}

void EventReceiver::processEvent(const mavlink_message_t &message)
{
    if (message.compid != _targetComponentId) {
        obk_events_debug_printf("got unexpeced component id (%i != %i)\n", int(_targetComponentId),
                                int(message.compid));
        return;
    }
    mavlink_event_t event;
    mavlink_msg_event_decode(&message, &event);

    const uint32_t timestamp = event.event_time_boot_ms;
    // Zero stands for no time stamp yet; adopting the first one keeps it from looking like a
    // restart.
    if (_lastTimestamp == 0) {
        _lastTimestamp = timestamp;
    }
    // A clock far behind the last one means the component restarted, unless the last time stamp
    // was about to wrap.
    if (uint32_t(timestamp + 10000u) < _lastTimestamp && _lastTimestamp < 4294907295u) {
        obk_events_debug_printf("sequence reset based on timestamp\n");
        // With a last stamp of 500000, a stamp of 3000 gives 13000 and resets, while 495000 gives
        // 505000 and does not. The announced sequence belongs to the old numbering, so it goes
        // too.
        _hasSequence = false;
        _hasCurrentSequence = false;
    }
    if (!_hasSequence) {
        _hasSequence = true;
        // One less than the received number lets this event pass the check below, and no earlier
        // ones are requested.
        _latestSequence = uint16_t(event.sequence - 1);
    }
    obk_events_debug_printf("Incoming event: last seq=%i, msg seq=%i, id=%08x\n", int(_latestSequence),
                            int(event.sequence), unsigned(event.id));

    // Without the cast, 65535 + 1 would be 65536 and never match 0.
    if (event.sequence == uint16_t(_latestSequence + 1)) {
        // The position advances before the address checks; otherwise an event for another receiver
        // would look like a gap.
        _latestSequence = event.sequence;
        _lastTimestamp = timestamp;
        if (_callbacks.setTimer) {
            _callbacks.setTimer(-1);
        }
        // Still behind the announced sequence: ask for the next one, which restarts the timer just
        // stopped.
        if (_hasCurrentSequence && compareSequence(_latestSequence, _currentSequence) == 1) {
            requestEvent(uint16_t(_latestSequence + 1));
        }
        if (event.destination_system != 0 && event.destination_system != _ownSystemId) {
            obk_events_debug_printf("Ignoring event not for us (sys id: %i != %i)\n", int(event.destination_system),
                                    int(_ownSystemId));
            return;
        }
        if (event.destination_component != 0 && event.destination_component != _ownComponentId) {
            obk_events_debug_printf("Ignoring event not for us (comp id: %i != %i)\n",
                                    int(event.destination_component), int(_ownComponentId));
            return;
        }
        if (_callbacks.deliverEvent) {
            _callbacks.deliverEvent(event);
        }
        return;
    }
    // With latest 10, event 13 gives 2, so 11 is requested and 13 must come again later; event 10
    // gives 65535 and is a duplicate.
    if (uint16_t(event.sequence - _latestSequence - 1) <= 32767) {
        requestEvent(uint16_t(_latestSequence + 1));
        return;
    }
    obk_events_debug_printf("Dropping duplicate event\n");
}

void EventReceiver::processCurrentSequence(const mavlink_message_t &message)
{
    mavlink_current_event_sequence_t current;
    mavlink_msg_current_event_sequence_decode(&message, &current);
    if (current.flags & 0x01) {
        obk_events_debug_printf("current sequence: reset flag set\n");
        _hasSequence = false;
    }
    if (!_hasSequence) {
        _hasSequence = true;
        // Starts at the announced number itself, so events up to it are not fetched.
        _latestSequence = current.sequence;
    }
    if (current.sequence != _latestSequence && uint16_t(current.sequence - _latestSequence) <= 32767) {
        requestEvent(uint16_t(_latestSequence + 1));
    }
    _hasCurrentSequence = true;
    _currentSequence = current.sequence;
}

void EventReceiver::processEventError(const mavlink_message_t &message)
{
    mavlink_response_event_error_t error;
    mavlink_msg_response_event_error_decode(&message, &error);
    // Only a reply about the number now awaited counts; a late one would move the position
    // wrongly.
    if (error.target_system != _ownSystemId || error.target_component != _ownComponentId ||
        error.sequence != uint16_t(_latestSequence + 1)) {
        return;
    }
    // Counted before the position moves: latest 10 and oldest available 15 mean 4 lost, 11 to 14.
    if (_callbacks.eventsLost) {
        _callbacks.eventsLost(uint16_t(error.sequence_oldest_available - _latestSequence - 1));
    }
    _latestSequence = uint16_t(error.sequence_oldest_available - 1);
    requestEvent(error.sequence_oldest_available);
}

} // namespace events
