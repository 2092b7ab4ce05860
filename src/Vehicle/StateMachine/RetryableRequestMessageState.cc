#include "RetryableRequestMessageState.h"

#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/StateMachine/OBKStateMachine.h"
#include "Vehicle/RequestMessageCoordinator.h"
#include "Vehicle/Vehicle.h"

OBK_LOGGING_CATEGORY(RetryableRequestMessageStateLog, "Utilities.StateMachine.RetryableRequestMessageState")

RetryableRequestMessageState::RetryableRequestMessageState(const QString &name, QState *parent, uint32_t messageId,
                                                           MessageHandler messageHandler, int componentId,
                                                           int retryLimit, int timeoutMsecs)
    : WaitStateBase(name, parent, timeoutMsecs)
    , _messageId(messageId)
    , _messageHandler(std::move(messageHandler))
    , _componentId(componentId)
    , _retryLimit(retryLimit)
{
}

void RetryableRequestMessageState::connectWaitSignal()
{
}

void RetryableRequestMessageState::disconnectWaitSignal()
{
}

void RetryableRequestMessageState::onWaitEntered()
{
    _retryCount = 0;
    if (_skipPredicate && _skipPredicate()) {
        qCDebug(RetryableRequestMessageStateLog).noquote()
            << stateName() << "Skipping request (skip predicate returned true)";
        waitComplete();
        return;
    }
    _sendRequest();
}

void RetryableRequestMessageState::onWaitExited()
{
    _requestActive = false;
}

void RetryableRequestMessageState::_sendRequest()
{
    Vehicle *const vehicle = this->vehicle();
    if (!vehicle || !vehicle->requestMessageCoordinator()) {
        qCWarning(RetryableRequestMessageStateLog).noquote() << stateName() << "No vehicle available";
        waitFailed();
        return;
    }
    qCDebug(RetryableRequestMessageStateLog).noquote()
        << stateName() << "Requesting message" << _messageId << "attempt" << _retryCount + 1 << "of" << _retryLimit + 1;
    _requestActive = true;
    vehicle->requestMessageCoordinator()->requestMessage(_resultHandler, _handle.data(), _componentId, int(_messageId));
}

void RetryableRequestMessageState::_queueRetry()
{
    queueInEntry([this] {
        if (_requestActive) {
            _sendRequest();
        }
    });
}

void RetryableRequestMessageState::_resultHandler(void *handle, MAV_RESULT result,
                                                  VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode,
                                                  const mavlink_message_t &message)
{
    auto *const state = static_cast<RetryableRequestMessageState *>(CallbackHandle::owner(handle));
    if (!state) {
        qCDebug(RetryableRequestMessageStateLog) << "Result for a state that is gone - ignored";
        return;
    }
    state->_handleResult(result, failureCode, message);
}

void RetryableRequestMessageState::_handleResult(MAV_RESULT result,
                                                 VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode,
                                                 const mavlink_message_t &message)
{
    if (!_requestActive) {
        return;
    }
    // A duplicate means an earlier request of ours is still out: for this state that is a
    // message not (yet) received.
    const int code = failureCode == VehicleTypes::RequestMessageFailureDuplicate
                         ? int(VehicleTypes::RequestMessageFailureMessageNotReceived)
                         : int(failureCode);
    _lastResult = result;
    _lastFailureCode = code;

    if (code == VehicleTypes::RequestMessageNoFailure) {
        qCDebug(RetryableRequestMessageStateLog).noquote() << stateName() << "Message received successfully";
        if (_messageHandler) {
            _messageHandler(vehicle(), message);
        }
        emit messageReceived(message);
        waitComplete();
        return;
    }

    qCDebug(RetryableRequestMessageStateLog).noquote() << stateName() << "Request failed, failureCode:" << code;
    if (_retryCount < _retryLimit) {
        _retryCount++;
        qCDebug(RetryableRequestMessageStateLog).noquote() << stateName() << "Retrying, attempt" << _retryCount + 1;
        _queueRetry();
        return;
    }
    qCWarning(RetryableRequestMessageStateLog).noquote() << stateName() << "Max retries exhausted";
    _exhausted(code);
    if (_failOnExhaustion) {
        waitFailed();
    } else {
        waitComplete();
    }
}

void RetryableRequestMessageState::_exhausted(int failureCode)
{
    if (_failureHandler) {
        _failureHandler(VehicleTypes::RequestMessageResultHandlerFailureCode_t(failureCode), _lastResult);
    }
    emit retriesExhausted();
}

void RetryableRequestMessageState::onWaitTimeout()
{
    qCDebug(RetryableRequestMessageStateLog).noquote() << stateName() << "Timeout waiting for message";
    _lastFailureCode = VehicleTypes::RequestMessageFailureMessageNotReceived;
    if (_retryCount < _retryLimit) {
        _retryCount++;
        qCDebug(RetryableRequestMessageStateLog).noquote()
            << stateName() << "Retrying after timeout, attempt" << _retryCount + 1;
        _queueRetry();
        return;
    }
    qCWarning(RetryableRequestMessageStateLog).noquote() << stateName() << "Max retries exhausted after timeout";
    _exhausted(VehicleTypes::RequestMessageFailureMessageNotReceived);
    if (_failOnExhaustion) {
        emit timeout();
        emit timedOut();
    } else {
        waitComplete();
    }
}
