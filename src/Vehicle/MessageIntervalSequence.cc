/*
 * Sends one interval command per step: apply and restore note what is wanted and start at once
 * when idle, and step moves on after each outcome. Ids collect in _changedIds as they are set and
 * are worked off from the end before the noted list becomes _pending.
 */
#include "MessageIntervalSequence.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(MessageIntervalSequenceLog, "MAVLink.MAVLinkStreamConfig")

MessageIntervalSequence::MessageIntervalSequence(SendInterval send)
    : _send(std::move(send))
{
}

void MessageIntervalSequence::apply(const Changes &changes)
{
    _nextList = changes;
    _request(RestoreAndApply);
}

void MessageIntervalSequence::restore()
{
    _request(RestoreOnly);
}

void MessageIntervalSequence::_request(NextAction action)
{
    _nextAction = action;
    if (_state == Idle) {
        _state = Restoring;
        restoreNext();
    }
}

void MessageIntervalSequence::step()
{
    if (_state == Restoring) {
        restoreNext();
    } else if (_state == Applying) {
        advance();
    }
}

void MessageIntervalSequence::advance()
{
    // A newer request drops the pairs not yet sent; those already sent are in _changedIds and get
    // restored.
    if (_nextAction != NoAction) {
        _pending.clear();
        _state = Restoring;
        restoreNext();
    } else if (!_pending.isEmpty()) {
        const QPair<int, int> change = _pending.takeLast();
        _changedIds.append(change.first);
        qCDebug(MessageIntervalSequenceLog) << "setting" << change.first << change.second;
        _send(change.first, change.second);
    } else {
        _state = Idle;
    }
}

void MessageIntervalSequence::restoreNext()
{
    if (!_changedIds.isEmpty()) {
        const int messageId = _changedIds.takeLast();
        qCDebug(MessageIntervalSequenceLog) << "restoring" << messageId;
        _send(messageId, 0);
        return;
    }
    if (_nextAction == RestoreAndApply) {
        _state = Applying;
        _pending = _nextList;
        _nextList.clear();
        // Cleared before advance(), which would otherwise take it for a newer request and go back
        // to restoring.
        _nextAction = NoAction;
        advance();
    } else {
        _nextAction = NoAction;
        _state = Idle;
    }
}
