#pragma once

#include "Utilities/StateMachine/States/OBKState.h"
#include "Vehicle/VehicleTypes.h"

#include <functional>

// Sends one message, built by the encoder, on the vehicle's primary link at every entry, then
// advances; error() on any failing step. The sends of one state object are counted over all its
// entries: a machine that loops back to it gets at most retry limit + 1 sends.
class SendMavlinkMessageState : public OBKState
{
    Q_OBJECT

public:
    using Encoder = std::function<void(uint8_t systemId, uint8_t channel, mavlink_message_t *message)>;

    SendMavlinkMessageState(QState *parent, Encoder encoder);

    int sendCount() const { return _sendCount; }

private slots:
    void _sendMessage();

private:
    Encoder _encoder;
    int _retryLimit = 2;
    int _sendCount = 0;
};
