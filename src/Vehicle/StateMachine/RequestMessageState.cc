#include "RequestMessageState.h"

#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Vehicle/RequestMessageCoordinator.h"
#include "Vehicle/Vehicle.h"

OBK_LOGGING_CATEGORY(RequestMessageStateLog, "Utilities.StateMachine.RequestMessageState")

RequestMessageState::RequestMessageState(const QString &name, QState *parent, uint32_t messageId, int componentId,
                                         int timeoutMsecs)
    : WaitStateBase(name, parent, timeoutMsecs)
    , _messageId(messageId)
    , _componentId(componentId)
{
}

void RequestMessageState::connectWaitSignal()
{
}

void RequestMessageState::disconnectWaitSignal()
{
}

void RequestMessageState::onWaitEntered()
{
    Vehicle *const vehicle = this->vehicle();
    if (!vehicle || !vehicle->requestMessageCoordinator()) {
        qCWarning(RequestMessageStateLog).noquote() << stateName() << "No vehicle available";
        waitFailed();
        return;
    }
    _requestActive = true;
    vehicle->requestMessageCoordinator()->requestMessage(_resultHandler, _handle.data(), _componentId, int(_messageId));
}

void RequestMessageState::onWaitExited()
{
    _requestActive = false;
}

void RequestMessageState::_resultHandler(void *handle, MAV_RESULT,
                                         VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode,
                                         const mavlink_message_t &message)
{
    auto *const state = static_cast<RequestMessageState *>(CallbackHandle::owner(handle));
    if (!state || !state->_requestActive) {
        return;
    }
    if (failureCode == VehicleTypes::RequestMessageNoFailure) {
        emit state->messageReceived(message);
        state->waitComplete();
    } else {
        qCDebug(RequestMessageStateLog).noquote()
            << state->stateName() << "Request failed, failureCode:" << failureCode;
        state->waitFailed();
    }
}
