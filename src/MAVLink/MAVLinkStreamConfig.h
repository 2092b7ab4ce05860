#pragma once

#include <QtCore/QList>
#include <QtCore/QPair>

#include <functional>
#include <optional>

// Sets a vehicle's message rates one MAV_CMD_SET_MESSAGE_INTERVAL at a time: every step waits
// for the vehicle's acknowledgement of the one before. A request first puts every rate an
// earlier request changed back to the vehicle's default (interval 0), then sets its own pairs
// from the last to the first. A request made while busy replaces one still waiting and takes
// over at the next acknowledgement.
class MAVLinkStreamConfig
{
public:
    using SetMessageInterval = std::function<void(int messageId, int intervalUs)>;
    // (message id, interval in microseconds)
    using Rates = QList<QPair<int, int>>;

    explicit MAVLinkStreamConfig(SetMessageInterval setMessageInterval);

    void setRates(const Rates &rates);
    void restoreDefaults() { setRates({}); }
    // Called for every acknowledgement of MAV_CMD_SET_MESSAGE_INTERVAL, whatever its result.
    void gotSetMessageIntervalAck();

    bool isIdle() const { return _state == State::Idle; }

private:
    enum class State { Idle, Restoring, Configuring };

    void _start(const Rates &rates);
    void _nextStep();

    SetMessageInterval _setMessageInterval;
    State _state = State::Idle;
    // Message ids whose rate was set and not yet restored, in the order they were set.
    QList<int> _changed;
    Rates _toSet;
    std::optional<Rates> _waiting;
};
