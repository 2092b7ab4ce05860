#pragma once

#include "Utilities/StateMachine/Helpers/CompletionConnection.h"
#include "Utilities/StateMachine/States/WaitStateBase.h"
#include "Vehicle/VehicleTypes.h"

#include <functional>

// Waits for one message of the vehicle with the expected id that the predicate (when set) accepts.
class WaitForMavlinkMessageState : public WaitStateBase
{
    Q_OBJECT

public:
    using Predicate = std::function<bool(const mavlink_message_t &message)>;

    WaitForMavlinkMessageState(const QString &name, QState *parent, uint32_t messageId, int timeoutMsecs,
                               Predicate predicate = {});

protected:
    void connectWaitSignal() override;
    void disconnectWaitSignal() override;

private slots:
    void _messageReceived(const mavlink_message_t &message);

private:
    uint32_t _messageId = 0;
    Predicate _predicate;
    CompletionConnection _connection;
};
