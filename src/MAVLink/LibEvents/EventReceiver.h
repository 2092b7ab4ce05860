#pragma once

#include "MAVLinkLib.h"

#include <cstdint>
#include <functional>

namespace events {

// The receive side of the events sequence protocol for one component: delivers events strictly
// in sequence order and asks again, one by one, for those that went missing.
class EventReceiver
{
public:
    struct Callbacks
    {
        std::function<void(int count)> eventsLost;
        std::function<void(const mavlink_request_event_t &request)> sendRequest;
        std::function<void(const mavlink_event_t &event)> deliverEvent;
        // < 0 stops the re-request timer; otherwise starts it once with that interval.
        std::function<void(int msecs)> setTimer;
    };

    static constexpr uint8_t kOwnComponentId = 190;
    static constexpr int kRequestIntervalMsecs = 100;

    EventReceiver(Callbacks callbacks, uint8_t ownSystemId, uint8_t ownComponentId, uint8_t targetSystemId,
                  uint8_t targetComponentId);

    void processEvent(const mavlink_message_t &message);
    void processCurrentSequence(const mavlink_message_t &message);
    void processEventError(const mavlink_message_t &message);
    void onTimeout();
    void requestEvent(uint16_t sequence);

    // 0 when equal, -1 when b lies before a, 1 when after, in 16-bit wrap-around arithmetic.
    static int compareSequence(uint16_t a, uint16_t b);

    uint16_t latestSequence() const { return _latestSequence; }
    bool hasSequence() const { return _hasSequence; }

private:
    Callbacks _callbacks;
    uint16_t _latestSequence = 0;
    bool _hasSequence = false;
    uint32_t _lastTimestamp = 0;
    bool _hasCurrentSequence = false;
    uint16_t _currentSequence = 0;
    const uint8_t _ownSystemId;
    const uint8_t _ownComponentId;
    const uint8_t _targetSystemId;
    const uint8_t _targetComponentId;
};

} // namespace events
