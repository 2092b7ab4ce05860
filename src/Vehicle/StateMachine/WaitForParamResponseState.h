#pragma once

#include "Utilities/StateMachine/Helpers/CompletionConnection.h"
#include "Utilities/StateMachine/States/WaitStateBase.h"
#include "Vehicle/VehicleTypes.h"

#include <functional>

// Waits for the vehicle's answer to a parameter read or write: a matching PARAM_VALUE completes
// the wait, a matching PARAM_ERROR fails it and keeps the vehicle's error for the owner.
class WaitForParamResponseState : public WaitStateBase
{
    Q_OBJECT

public:
    using Matcher = std::function<bool(const mavlink_message_t &message)>;

    WaitForParamResponseState(QState *parent, int timeoutMsecs, Matcher valueMatcher, Matcher errorMatcher);

    uint8_t paramErrorCode() const { return _paramErrorCode; }
    QString paramErrorText() const { return _paramErrorText; }

    // The text for a MAV_PARAM_ERROR code.
    static QString paramErrorToString(uint8_t code);

protected:
    void connectWaitSignal() override;
    void disconnectWaitSignal() override;

private slots:
    void _messageReceived(const mavlink_message_t &message);

private:
    Matcher _valueMatcher;
    Matcher _errorMatcher;
    uint8_t _paramErrorCode = 0;
    QString _paramErrorText;
    CompletionConnection _connection;
};
