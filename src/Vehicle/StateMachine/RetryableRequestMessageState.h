#pragma once

#include "Utilities/StateMachine/States/WaitStateBase.h"
#include "Vehicle/StateMachine/CallbackHandle.h"
#include "Vehicle/VehicleTypes.h"

#include <functional>

// Requests one message from one component through the vehicle's request coordinator, retrying
// failed requests and time-outs up to the retry limit. Exhaustion ends in the failure handler,
// retriesExhausted() and then advance(), or error() (time-outs: timeout()) when the state is told
// to fail on exhaustion.
class RetryableRequestMessageState : public WaitStateBase
{
    Q_OBJECT

public:
    using MessageHandler = std::function<void(Vehicle *vehicle, const mavlink_message_t &message)>;
    using FailureHandler =
        std::function<void(VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode, MAV_RESULT result)>;
    using SkipPredicate = std::function<bool()>;

    RetryableRequestMessageState(const QString &name, QState *parent, uint32_t messageId, MessageHandler messageHandler,
                                 int componentId, int retryLimit, int timeoutMsecs);

    void setFailureHandler(FailureHandler handler) { _failureHandler = std::move(handler); }
    void setSkipPredicate(SkipPredicate predicate) { _skipPredicate = std::move(predicate); }
    void setFailOnExhaustion(bool failOnExhaustion) { _failOnExhaustion = failOnExhaustion; }

    int lastFailureCode() const { return _lastFailureCode; }
    MAV_RESULT lastResult() const { return _lastResult; }
    int retryCount() const { return _retryCount; }

signals:
    void messageReceived(const mavlink_message_t &message);
    void retriesExhausted();

protected:
    void onWaitEntered() override;
    void onWaitExited() override;
    void onWaitTimeout() override;
    void connectWaitSignal() override;
    void disconnectWaitSignal() override;

private:
    // The coordinator gets a numbered handle instead of this state's address: a result that
    // arrives after the state (or its machine) is gone finds no state under the number.
    static void _resultHandler(void *handle, MAV_RESULT result,
                               VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode,
                               const mavlink_message_t &message);
    void _sendRequest();
    void _queueRetry();
    void _handleResult(MAV_RESULT result, VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode,
                       const mavlink_message_t &message);
    void _exhausted(int failureCode);

    uint32_t _messageId = 0;
    MessageHandler _messageHandler;
    FailureHandler _failureHandler;
    SkipPredicate _skipPredicate;
    int _componentId = 0;
    int _retryLimit = 0;
    int _retryCount = 0;
    bool _failOnExhaustion = false;
    bool _requestActive = false;
    int _lastFailureCode = 0;
    MAV_RESULT _lastResult = MAV_RESULT_ACCEPTED;
    CallbackHandle _handle{this};
};
