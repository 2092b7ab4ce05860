#include "WaitForMavlinkMessageState.h"

#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Vehicle/Vehicle.h"

OBK_LOGGING_CATEGORY(WaitForMavlinkMessageStateLog, "Utilities.StateMachine.WaitForMavlinkMessageState")

WaitForMavlinkMessageState::WaitForMavlinkMessageState(const QString &name, QState *parent, uint32_t messageId,
                                                       int timeoutMsecs, Predicate predicate)
    : WaitStateBase(name, parent, timeoutMsecs)
    , _messageId(messageId)
    , _predicate(std::move(predicate))
{
}

void WaitForMavlinkMessageState::connectWaitSignal()
{
    if (Vehicle *const vehicle = this->vehicle(); vehicle && !_connection.isValid()) {
        _connection.replace(
            connect(vehicle, &Vehicle::mavlinkMessageReceived, this, &WaitForMavlinkMessageState::_messageReceived));
    }
}

void WaitForMavlinkMessageState::disconnectWaitSignal()
{
    _connection.drop();
}

void WaitForMavlinkMessageState::_messageReceived(const mavlink_message_t &message)
{
    if (message.msgid != _messageId) {
        return;
    }
    if (!_predicate || _predicate(message)) {
        qCDebug(WaitForMavlinkMessageStateLog).noquote() << "Received expected message id" << _messageId << stateName();
        waitComplete();
    }
}
