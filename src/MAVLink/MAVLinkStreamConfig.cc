/*
 * Runs the rate changes as a state machine in which each call of _nextStep sends at most one
 * command and returns, leaving the next acknowledgement to move it on.
 */
#include "MAVLinkStreamConfig.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(MAVLinkStreamConfigLog, "MAVLink.MAVLinkStreamConfig")

MAVLinkStreamConfig::MAVLinkStreamConfig(SetMessageInterval setMessageInterval)
    : _setMessageInterval(std::move(setMessageInterval))
{
}

void MAVLinkStreamConfig::setRates(const Rates &rates)
{
    if (_state != State::Idle) {
        _waiting = rates;
        return;
    }
    _start(rates);
}

void MAVLinkStreamConfig::gotSetMessageIntervalAck()
{
    if (_state == State::Idle) {
        return;
    }
    if (_waiting) {
        // A copy is needed because _start takes a reference, and the reset destroys the list held
        // in _waiting.
        const Rates rates = *_waiting;
        _waiting.reset();
        _start(rates);
        return;
    }
    _nextStep();
}

void MAVLinkStreamConfig::_start(const Rates &rates)
{
    _toSet = rates;
    _state = State::Restoring;
    _nextStep();
}

void MAVLinkStreamConfig::_nextStep()
{
    if (_state == State::Restoring) {
        if (!_changed.isEmpty()) {
            const int messageId = _changed.takeFirst();
            qCDebug(MAVLinkStreamConfigLog) << "restoring" << messageId;
            _setMessageInterval(messageId, 0);
            return;
        }
        // No return here: with nothing left to restore no command was sent, so no acknowledgement
        // would come to begin the setting phase.
        _state = State::Configuring;
    }
    if (!_toSet.isEmpty()) {
        const QPair<int, int> rate = _toSet.takeLast();
        qCDebug(MAVLinkStreamConfigLog) << "setting" << rate.first << rate.second;
        _changed.append(rate.first);
        _setMessageInterval(rate.first, rate.second);
        return;
    }
    _state = State::Idle;
}
