#include "WaitForParamResponseState.h"

#include "MAVLink/MAVLinkText.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Vehicle/Vehicle.h"

#include "mavlink_msg_param_error.h"
#include "mavlink_msg_param_value.h"

OBK_LOGGING_CATEGORY(WaitForParamResponseStateLog, "Utilities.StateMachine.WaitForParamResponseState")

WaitForParamResponseState::WaitForParamResponseState(QState *parent, int timeoutMsecs, Matcher valueMatcher,
                                                     Matcher errorMatcher)
    : WaitStateBase(QStringLiteral("WaitForParamResponseState"), parent, timeoutMsecs)
    , _valueMatcher(std::move(valueMatcher))
    , _errorMatcher(std::move(errorMatcher))
{
}

QString WaitForParamResponseState::paramErrorToString(uint8_t code)
{
    switch (code) {
    case 0:
        return QStringLiteral("No error");
    case 1:
        return QStringLiteral("Parameter does not exist");
    case 2:
        return QStringLiteral("Value out of range");
    case 3:
        return QStringLiteral("Permission denied");
    case 4:
        return QStringLiteral("Component not found");
    case 5:
        return QStringLiteral("Parameter is read-only");
    case 6:
        return QStringLiteral("Parameter type unsupported");
    case 7:
        return QStringLiteral("Parameter type mismatch");
    case 8:
        return QStringLiteral("Parameter read failed");
    default:
        return QStringLiteral("Unknown error (%1)").arg(code);
    }
}

void WaitForParamResponseState::connectWaitSignal()
{
    if (Vehicle *const vehicle = this->vehicle(); vehicle && !_connection.isValid()) {
        _connection.replace(
            connect(vehicle, &Vehicle::mavlinkMessageReceived, this, &WaitForParamResponseState::_messageReceived));
    }
}

void WaitForParamResponseState::disconnectWaitSignal()
{
    _connection.drop();
}

void WaitForParamResponseState::_messageReceived(const mavlink_message_t &message)
{
    if (message.msgid == MAVLINK_MSG_ID_PARAM_VALUE) {
        if (!_valueMatcher || _valueMatcher(message)) {
            qCDebug(WaitForParamResponseStateLog).noquote() << "Received PARAM_VALUE" << stateName();
            waitComplete();
        }
    } else if (message.msgid == MAVLINK_MSG_ID_PARAM_ERROR) {
        if (!_errorMatcher || _errorMatcher(message)) {
            mavlink_param_error_t paramError;
            mavlink_msg_param_error_decode(&message, &paramError);
            _paramErrorCode = paramError.error;
            _paramErrorText = paramErrorToString(paramError.error);
            qCDebug(WaitForParamResponseStateLog).noquote()
                << "Received PARAM_ERROR for" << MAVLinkText::read(paramError.param_id) << "error:" << _paramErrorText
                << stateName();
            waitFailed();
        }
    }
}
