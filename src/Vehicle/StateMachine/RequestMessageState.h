#pragma once

#include "Utilities/StateMachine/States/WaitStateBase.h"
#include "Vehicle/StateMachine/CallbackHandle.h"
#include "Vehicle/VehicleTypes.h"

// Requests one message once through the vehicle's request coordinator: messageReceived() and
// advance() when it comes, error() on any failure. Results after the state was left are dropped.
class RequestMessageState : public WaitStateBase
{
    Q_OBJECT

public:
    RequestMessageState(const QString &name, QState *parent, uint32_t messageId, int componentId, int timeoutMsecs = 0);

signals:
    void messageReceived(const mavlink_message_t &message);

protected:
    void onWaitEntered() override;
    void onWaitExited() override;
    void connectWaitSignal() override;
    void disconnectWaitSignal() override;

private:
    static void _resultHandler(void *handle, MAV_RESULT result,
                               VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode,
                               const mavlink_message_t &message);

    uint32_t _messageId = 0;
    int _componentId = 0;
    bool _requestActive = false;
    CallbackHandle _handle{this};
};
