#pragma once

#include <QtCore/QList>
#include <QtCore/QPair>

#include <functional>

// Changes a vehicle's message rates one MAV_CMD_SET_MESSAGE_INTERVAL at a time and can put back
// everything it changed: every step waits for the acknowledgement of the one before. A new
// request first sets each rate changed so far back to the vehicle's default (interval 0), then
// applies its own pairs; a request made while busy takes over at the next step.
class MessageIntervalSequence
{
public:
    enum State { Idle = 0, Restoring = 1, Applying = 2 };
    enum NextAction { NoAction = 0, RestoreOnly = 1, RestoreAndApply = 2 };

    // (message id, interval in microseconds)
    using Changes = QList<QPair<int, int>>;
    using SendInterval = std::function<void(int messageId, int intervalUs)>;

    explicit MessageIntervalSequence(SendInterval send);

    // Restores what was changed, then applies `changes`.
    void apply(const Changes &changes);
    // Only restores what was changed.
    void restore();
    // One step, for every acknowledgement of MAV_CMD_SET_MESSAGE_INTERVAL whatever its result,
    // and for every such command the vehicle never answered.
    void step();

    void advance();
    void restoreNext();

    State state() const { return _state; }
    bool isIdle() const { return _state == Idle; }

private:
    void _request(NextAction action);

    State _state = Idle;
    Changes _pending;
    QList<int> _changedIds;
    NextAction _nextAction = NoAction;
    Changes _nextList;
    SendInterval _send;
};
