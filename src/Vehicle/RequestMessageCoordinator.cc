/*
 * A request enters through requestMessage, which fails a duplicate at once, queues it behind a
 * busy component or hands it to _sendNow. It then needs two events in either order, the
 * acknowledgement in _cmdResultHandler and the message in handleReceivedMessage, and the second to
 * come finishes it. A refusal, or silence after acceptance, ends it through the same _removeInfo.
 * That method frees the request, sets the shared timer anew and starts the component's next
 * request, so its callers copy the handler out beforehand and call it last.
 */
#include "RequestMessageCoordinator.h"

#include "MAVLink/MAVLinkCodec.h"
#include "MAVLink/OBKMAVLink.h"
#include "Utilities/Time/OBKClock.h"
#include "Utilities/Time/OBKTimer.h"
#include "Vehicle/MavCommandQueue.h"
#include "Vehicle/Vehicle.h"

OBK_LOGGING_CATEGORY(RequestMessageCoordinatorLog, "Vehicle.RequestMessageCoordinator")

namespace {

// The log names a message as the dialect does, or by its number when the dialect lacks it.
QString messageName(int messageId)
{
    // The check for a negative id comes before the cast, which would turn -1 into 4294967295.
    const mavlink_message_info_t *info = messageId >= 0 ? mavlink_get_message_info_by_id(uint32_t(messageId)) : nullptr;
    return info ? QString::fromLatin1(info->name) : QString::number(messageId);
}

} // namespace

RequestMessageCoordinator::RequestMessageCoordinator(Vehicle *vehicle, MavCommandQueue *commandQueue)
    : QObject(vehicle)
    , _vehicle(vehicle)
    , _commandQueue(commandQueue)
    , _messageWaitTimer(new OBKTimer(this))
{
    // One timer serves all requests: it runs for the earliest deadline and is started again by
    // _armMessageWaitTimer for the next.
    _messageWaitTimer->setSingleShot(true);
    (void)connect(_messageWaitTimer, &OBKTimer::timeout, this, &RequestMessageCoordinator::_messageWaitTimeout);
}

RequestMessageCoordinator::~RequestMessageCoordinator()
{
    stop();
}

RequestMessageCoordinator::RequestMessageInfo *RequestMessageCoordinator::_activeInfo(int compId, int messageId) const
{
    const auto component = _activeRequests.find(compId);
    if (component == _activeRequests.end()) {
        return nullptr;
    }
    const auto info = component->second.find(messageId);
    return info == component->second.end() ? nullptr : info->second;
}

int RequestMessageCoordinator::_activeCount(int compId) const
{
    const auto component = _activeRequests.find(compId);
    return component == _activeRequests.end() ? 0 : int(component->second.size());
}

int RequestMessageCoordinator::_queueDepth(int compId) const
{
    const auto component = _queuedRequests.find(compId);
    return component == _queuedRequests.end() ? 0 : int(component->second.size());
}

bool RequestMessageCoordinator::_isRequestActive(int compId, int messageId) const
{
    if (_activeInfo(compId, messageId)) {
        return true;
    }
    const auto queued = _queuedRequests.find(compId);
    if (queued == _queuedRequests.end()) {
        return false;
    }
    for (const RequestMessageInfo *info : queued->second) {
        if (info->messageId == messageId) {
            return true;
        }
    }
    return false;
}

// Only component and message id are compared, so a second request that differs just in param1 to
// param5 is a duplicate too.
bool RequestMessageCoordinator::_duplicate(int compId, int messageId) const
{
    if (!_isRequestActive(compId, messageId)) {
        return false;
    }
    qCDebug(RequestMessageCoordinatorLog).noquote() << "duplicate active or queued - compId:msgId" << compId << messageName(messageId);
    qCWarning(RequestMessageCoordinatorLog).noquote() << "failing exact duplicate compId:msgId" << compId << messageName(messageId);
    return true;
}

void RequestMessageCoordinator::requestMessage(RequestMessageResultHandler resultHandler, void *resultHandlerData,
                                               int compId, int messageId, float param1, float param2, float param3,
                                               float param4, float param5)
{
    qCDebug(RequestMessageCoordinatorLog).noquote() << "incoming request compId:msgId" << compId << messageName(messageId) << "activeCount"
                                          << _activeCount(compId) << "queueDepth" << _queueDepth(compId);

    // The handler runs here, before requestMessage returns, and gets a zeroed message. The earlier
    // request goes on undisturbed.
    if (_duplicate(compId, messageId)) {
        const mavlink_message_t message{};
        resultHandler(resultHandlerData, MAV_RESULT_FAILED, RequestMessageFailureDuplicate, message);
        return;
    }

    auto *info = new RequestMessageInfo;
    info->vehicle = _vehicle;
    info->coordinator = this;
    info->compId = compId;
    info->messageId = messageId;
    info->param1 = param1;
    info->param2 = param2;
    info->param3 = param3;
    info->param4 = param4;
    info->param5 = param5;
    info->resultHandler = resultHandler;
    info->resultHandlerData = resultHandlerData;

    // With message 10 in flight to component 1, a request for message 20 from component 1 waits
    // here, while one to component 2 is sent at once.
    if (_activeCount(compId) > 0) {
        QList<RequestMessageInfo *> &queue = _queuedRequests[compId];
        queue.append(info);
        qCDebug(RequestMessageCoordinatorLog).noquote() << "queued request compId:msgId" << compId << messageName(messageId)
                                              << "newQueueDepth" << queue.size();
        return;
    }
    _sendNow(info);
}

void RequestMessageCoordinator::_sendNow(RequestMessageInfo *info)
{
    // The entry is stored before the command goes out, so that _removeInfo can find it even if
    // sendWorker reports a result before it returns.
    _activeRequests[info->compId][info->messageId] = info;
    qCDebug(RequestMessageCoordinatorLog).noquote() << "sending now compId:msgId" << info->compId << messageName(info->messageId)
                                          << "queueDepth" << _queueDepth(info->compId);

    MavCmdAckHandlerInfo_t handlerInfo;
    handlerInfo.resultHandler = _cmdResultHandler;
    // The queue holds a raw pointer, so info must outlive the command. Apart from stop(), the
    // coordinator frees it only after commandAckReceived is set.
    handlerInfo.resultHandlerData = info;
    // param7 0: the answer goes to the requester.
    _commandQueue->sendWorker(false, false, &handlerInfo, info->compId, MAV_CMD_REQUEST_MESSAGE, MAV_FRAME_GLOBAL,
                              float(info->messageId), info->param1, info->param2, info->param3,
                              double(info->param4), double(info->param5), 0.0f);
}

void RequestMessageCoordinator::_cmdResultHandler(void *resultHandlerData, int, const mavlink_command_ack_t &ack,
                                                  MavCmdResultFailureCode_t failureCode)
{
    auto *info = static_cast<RequestMessageInfo *>(resultHandlerData);
    if (!info->vehicle) {
        qCDebug(RequestMessageCoordinatorLog).noquote() << "Vehicle destroyed before callback - skipping";
        delete info;
        return;
    }
    // Copies are needed because _removeInfo deletes info before the handler is called.
    RequestMessageCoordinator *coordinator = info->coordinator;
    const int compId = info->compId;
    const int messageId = info->messageId;
    const RequestMessageResultHandler handler = info->resultHandler;
    void *const handlerData = info->resultHandlerData;

    info->commandAckReceived = true;
    qCDebug(RequestMessageCoordinatorLog).noquote() << "ack for requestMessage compId:msgId" << compId << messageName(messageId) << "ack"
                                          << OBKMAVLink::mavResultToString(ack.result) << "failureCode" << MavCommandQueue::failureCodeText(failureCode);

    // The requester gets the acknowledgement's own result along with the translated failure code.
    // NoResponseToCommand, for example, becomes RequestMessageFailureCommandNotAcked.
    if (ack.result != MAV_RESULT_ACCEPTED) {
        RequestMessageResultHandlerFailureCode_t code = RequestMessageNoFailure;
        switch (failureCode) {
        case CommandResultOnly:
            code = RequestMessageFailureCommandError;
            break;
        case NoResponseToCommand:
            code = RequestMessageFailureCommandNotAcked;
            break;
        case DuplicateCommand:
            code = RequestMessageFailureDuplicate;
            break;
        }
        // Removing first lets the handler ask for the same message again without being turned away
        // as a duplicate. If other requests were waiting, the next is already sent by then and the
        // new one joins the queue.
        coordinator->_removeInfo(compId, messageId);
        const mavlink_message_t message{};
        handler(handlerData, MAV_RESULT(ack.result), code, message);
        return;
    }

    // The message came before the acknowledgement, so nothing is left to wait for. It is copied
    // out because info->message goes with info.
    if (info->messageReceived) {
        const mavlink_message_t message = info->message;
        coordinator->_removeInfo(compId, messageId);
        handler(handlerData, MAV_RESULT_ACCEPTED, RequestMessageNoFailure, message);
        return;
    }

    // The wait for the message is counted from acceptance, not from sending, so the command's
    // retries don't use it up. Until this line ackAtMsecs is -1, which keeps the request out of
    // the overdue search.
    info->ackAtMsecs = OBKClock::nowMsecs();
    coordinator->_armMessageWaitTimer();
}

void RequestMessageCoordinator::handleReceivedMessage(const mavlink_message_t &message)
{
    // Only the active request can be answered. A message that a queued request also wants does not
    // settle that one, which is still sent in its turn.
    RequestMessageInfo *info = _activeInfo(message.compid, int(message.msgid));
    if (info && MavCommandQueue::answersRequest(message, info->param1)) {
        info->messageReceived = true;
        info->message = message;
        qCDebug(RequestMessageCoordinatorLog).noquote()
            << "message received - compId:msgId" << info->compId << messageName(info->messageId) << "activeCount"
            << _activeCount(info->compId) << "queueDepth" << _queueDepth(info->compId);
        // The acknowledgement came first, so this message completes the request. The handler gets
        // the caller's message, as the copy in info is gone after _removeInfo.
        if (info->commandAckReceived) {
            const RequestMessageResultHandler handler = info->resultHandler;
            void *const handlerData = info->resultHandlerData;
            _removeInfo(info->compId, info->messageId);
            handler(handlerData, MAV_RESULT_ACCEPTED, RequestMessageNoFailure, message);
        } else {
            // On a lossy link the ack is often the frame lost: the request must not wait for the
            // command's every try to run out. May finish the request (and delete info) at once.
            _commandQueue->requestAnswered(info->compId, info->messageId);
        }
        return;
    }

    // The timer catches silence; a message arriving late still settles the overdue one first.
    if (RequestMessageInfo *overdue = _overdueInfo()) {
        // One overdue request at most is settled per incoming message; others are left to the
        // timer or the next message.
        _failOverdue(overdue);
    }
}

// Searches by component id, then message id, so the result is not necessarily the longest waiting.
// With an acknowledgement at 5000, a request is not yet overdue at 6000 but is at 6001.
RequestMessageCoordinator::RequestMessageInfo *RequestMessageCoordinator::_overdueInfo() const
{
    const qint64 now = OBKClock::nowMsecs();
    for (const auto &[compId, requests] : _activeRequests) {
        for (const auto &[messageId, info] : requests) {
            if (info->ackAtMsecs >= 0 && !info->messageReceived && now - info->ackAtMsecs > kMessageWaitMsecs) {
                return info;
            }
        }
    }
    return nullptr;
}

void RequestMessageCoordinator::_failOverdue(RequestMessageInfo *info)
{
    qCDebug(RequestMessageCoordinatorLog).noquote() << "request message timed out - compId:msgId" << info->compId
                                          << messageName(info->messageId) << "queueDepth" << _queueDepth(info->compId);
    const RequestMessageResultHandler handler = info->resultHandler;
    void *const handlerData = info->resultHandlerData;
    _removeInfo(info->compId, info->messageId);
    const mavlink_message_t empty{};
    handler(handlerData, MAV_RESULT_FAILED, RequestMessageFailureMessageNotReceived, empty);
}

void RequestMessageCoordinator::_messageWaitTimeout()
{
    // A handler may ask again or stop everything: look afresh after each one.
    while (RequestMessageInfo *overdue = _overdueInfo()) {
        _failOverdue(overdue);
    }
    // Needed for requests whose deadline is still ahead, and when the timer fires with nothing
    // overdue: the single-shot timer would otherwise stay idle.
    _armMessageWaitTimer();
}

void RequestMessageCoordinator::_armMessageWaitTimer()
{
    // Finds the oldest acceptance among requests still without their message; -1 means there is
    // none, and the timer is stopped.
    qint64 earliest = -1;
    for (const auto &[compId, requests] : _activeRequests) {
        for (const auto &[messageId, info] : requests) {
            if (info->ackAtMsecs >= 0 && !info->messageReceived && (earliest < 0 || info->ackAtMsecs < earliest)) {
                earliest = info->ackAtMsecs;
            }
        }
    }
    if (earliest < 0) {
        _messageWaitTimer->stop();
        return;
    }
    // Overdue means more than kMessageWaitMsecs: the first moment past it.
    const qint64 due = earliest + kMessageWaitMsecs + 1 - OBKClock::nowMsecs();
    // With the earliest acceptance at 5000 and the clock at 5400, the timer gets 601 ms. At 6100
    // the sum is -99 and is raised to 0.
    _messageWaitTimer->start(int(qMax<qint64>(0, due)));
}

void RequestMessageCoordinator::_removeInfo(int compId, int messageId)
{
    const auto component = _activeRequests.find(compId);
    RequestMessageInfo *info = _activeInfo(compId, messageId);
    if (!info) {
        qCWarning(RequestMessageCoordinatorLog) << "compId:msgId not found" << compId << messageId;
        return;
    }
    // A found info implies that component is a valid iterator, so it can be used below without its
    // own check.
    delete info;
    component->second.erase(messageId);
    qCDebug(RequestMessageCoordinatorLog).noquote() << "removed active request compId:msgId" << compId << messageName(messageId)
                                          << "remainingActive" << component->second.size();
    if (component->second.empty()) {
        _activeRequests.erase(component);
    }
    // The removed request may be the one the timer was set for, so the deadline is worked out
    // again before the next request starts.
    _armMessageWaitTimer();
    _sendNextFromQueue(compId);
}

void RequestMessageCoordinator::_sendNextFromQueue(int compId)
{
    // Keeps the limit of one request in flight per component, whoever calls this.
    if (const int active = _activeCount(compId); active > 0) {
        qCDebug(RequestMessageCoordinatorLog).noquote() << "active request still in progress for compId" << compId
                                              << "activeCount" << active;
        return;
    }
    const auto queued = _queuedRequests.find(compId);
    if (queued == _queuedRequests.end() || queued->second.isEmpty()) {
        qCDebug(RequestMessageCoordinatorLog).noquote() << "no queued request for compId" << compId;
        if (queued != _queuedRequests.end()) {
            _queuedRequests.erase(queued);
        }
        return;
    }
    RequestMessageInfo *next = queued->second.takeFirst();
    qCDebug(RequestMessageCoordinatorLog).noquote() << "dequeued next request compId:msgId" << compId << messageName(next->messageId)
                                          << "remainingQueue" << queued->second.size();
    if (queued->second.isEmpty()) {
        // The queue is put in order before sending: a result reported during _sendNow would come
        // back here through _removeInfo and could change _queuedRequests.
        _queuedRequests.erase(queued);
    }
    _sendNow(next);
}

// May be called repeatedly, as the destructor does after an earlier stop, because the maps are
// left empty and nothing is freed twice.
void RequestMessageCoordinator::stop()
{
    for (const auto &[compId, requests] : _activeRequests) {
        for (const auto &[messageId, info] : requests) {
            delete info;
        }
    }
    for (const auto &[compId, queue] : _queuedRequests) {
        qDeleteAll(queue);
    }
    // The maps hold dangling pointers until cleared here; no handler is called in between that
    // could reach them.
    _activeRequests.clear();
    _queuedRequests.clear();
    _messageWaitTimer->stop();
}
