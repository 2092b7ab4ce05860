/*
 * Holds the last rate that each component reported for each message, and turns reads and changes
 * of an interval into vehicle commands. A read goes out through the coordinator and ends in
 * _requestResultHandler, while the reported value itself arrives through processMessageInterval. A
 * change goes out through the command queue, and its accepted ack starts a read, so the stored
 * rate comes from the vehicle's report and not from the value asked for. Both kinds of request
 * park a context in _pending, which their static handler takes out again by its handle.
 */
#include "MessageIntervalManager.h"

#include "Vehicle/MavCommandQueue.h"
#include "Vehicle/RequestMessageCoordinator.h"
#include "Vehicle/StateMachine/CallbackHandle.h"
#include "Vehicle/Vehicle.h"

#include "mavlink_msg_message_interval.h"

OBK_LOGGING_CATEGORY(MessageIntervalManagerLog, "Vehicle.MessageIntervalManager")

// A handler may still come after the manager is gone: its data is a handle number, never an
// address, so it then finds nothing.
struct MessageIntervalManager::IntervalRequestContext
{
    IntervalRequestContext(MessageIntervalManager *manager, uint8_t compId, uint16_t msgId)
        : handle(manager)
        , compId(compId)
        , msgId(msgId)
    {
    }

    CallbackHandle handle;
    uint8_t compId = 0;
    uint16_t msgId = 0;
};

MessageIntervalManager::MessageIntervalManager(Vehicle *vehicle, MavCommandQueue *commandQueue,
                                               RequestMessageCoordinator *coordinator)
    : QObject(vehicle)
    , _vehicle(vehicle)
    , _commandQueue(commandQueue)
    , _coordinator(coordinator)
{
}

MessageIntervalManager::~MessageIntervalManager() = default;

void *MessageIntervalManager::_keepContext(uint8_t compId, uint16_t msgId)
{
    auto context = std::make_unique<IntervalRequestContext>(this, compId, msgId);
    // Read before the context moves into the map: this pointer is both the map key and the value
    // the handler gets back.
    void *const data = context->handle.data();
    _pending.emplace(data, std::move(context));
    return data;
}

std::unique_ptr<MessageIntervalManager::IntervalRequestContext>
MessageIntervalManager::_takeContext(void *resultHandlerData, MessageIntervalManager **manager)
{
    *manager = qobject_cast<MessageIntervalManager *>(CallbackHandle::owner(resultHandlerData));
    if (!*manager) {
        return nullptr;
    }
    // Extracting removes the entry and hands its ownership to the caller, so a second call with
    // the same data gets null.
    auto node = (*manager)->_pending.extract(resultHandlerData);
    return node.empty() ? nullptr : std::move(node.mapped());
}

void MessageIntervalManager::processMessageInterval(const mavlink_message_t &message)
{
    // Decoding zero-fills a payload cut short by MAVLink 2.
    mavlink_message_interval_t interval{};
    mavlink_msg_message_interval_decode(&message, &interval);
    // Zero and negative values are codes, not intervals, and stay as they are. A positive interval
    // becomes whole messages per second, rounded down: 20000 gives 50, 300000 gives 3.
    const int32_t rate = interval.interval_us <= 0 ? interval.interval_us
                                                   : int32_t(1000000.0 / double(interval.interval_us));
    const uint32_t key = _key(message.compid, interval.message_id);
    const auto found = _rates.constFind(key);
    // The key's presence is tested as well as the value, so a first report of 0 is still stored
    // and signalled; a repeated rate is not.
    if (found != _rates.cend() && *found == rate) {
        return;
    }
    _rates.insert(key, rate);
    emit mavlinkMsgIntervalsChanged(message.compid, interval.message_id, rate);
}

int32_t MessageIntervalManager::rate(uint8_t compId, uint16_t msgId, int32_t missing) const
{
    return _rates.value(_key(compId, msgId), missing);
}

bool MessageIntervalManager::isUnsupported(uint8_t compId, uint16_t msgId) const
{
    return _unsupported.contains(compId, msgId);
}

void MessageIntervalManager::requestMessageInterval(uint8_t compId, uint16_t msgId)
{
    if (isUnsupported(compId, msgId)) {
        return;
    }
    // The context is in _pending before requestMessage runs, so a handler called from inside it
    // would find its data. A 16-bit id fits a float exactly.
    _coordinator->requestMessage(_requestResultHandler, _keepContext(compId, msgId), compId, MAVLINK_MSG_ID_MESSAGE_INTERVAL,
                                 float(msgId));
}

void MessageIntervalManager::_requestResultHandler(void *resultHandlerData, MAV_RESULT commandResult,
                                                   RequestMessageResultHandlerFailureCode_t failureCode,
                                                   const mavlink_message_t &)
{
    MessageIntervalManager *manager = nullptr;
    const std::unique_ptr<IntervalRequestContext> context = _takeContext(resultHandlerData, &manager);
    if (!context) {
        return;
    }
    // A read refused because another interval read of that component is under way says nothing
    // of this message: it is asked again once that read ends.
    if (failureCode == RequestMessageFailureDuplicate) {
        QList<uint16_t> &waiting = manager->_deferred[context->compId];
        if (!waiting.contains(context->msgId)) {
            waiting.append(context->msgId);
        }
        // The next waiting read is not started here; the handler of the read under way does that.
        return;
    }
    // A success needs nothing here: the MESSAGE_INTERVAL that ended the request reaches
    // processMessageInterval through the vehicle's dispatch.
    if (commandResult != MAV_RESULT_ACCEPTED || failureCode != RequestMessageNoFailure) {
        qCDebug(MessageIntervalManagerLog) << "interval not reported - compId:msgId" << context->compId
                                           << context->msgId << "result" << commandResult << "failureCode"
                                           << failureCode;
        // Every failure but the duplicate one lands here, and nothing in this class takes an entry
        // out again.
        manager->_unsupported.insert(context->compId, context->msgId);
    }
    const auto waiting = manager->_deferred.find(context->compId);
    if (waiting != manager->_deferred.end() && !waiting->isEmpty()) {
        // Taken out before the request, which may change _deferred and leave the iterator stale.
        // Success and failure both let one waiting read go.
        const uint16_t next = waiting->takeFirst();
        manager->requestMessageInterval(context->compId, next);
    }
}

void MessageIntervalManager::setMessageInterval(uint8_t compId, uint16_t msgId, int32_t rateHz)
{
    // 3 per second becomes 333333 microseconds, which reads back as 3. Zero and -1 pass through
    // unchanged.
    const int32_t intervalUs = rateHz <= 0 ? rateHz : 1000000 / rateHz;
    MavCmdAckHandlerInfo_t handlerInfo;
    handlerInfo.resultHandler = _setResultHandler;
    handlerInfo.resultHandlerData = _keepContext(compId, msgId);
    _commandQueue->sendWorker(false, false, &handlerInfo, compId, MAV_CMD_SET_MESSAGE_INTERVAL, MAV_FRAME_GLOBAL,
                              float(msgId), float(intervalUs), 0.0f, 0.0f, 0.0, 0.0, 0.0f);
}

void MessageIntervalManager::_setResultHandler(void *resultHandlerData, int, const mavlink_command_ack_t &ack,
                                               MavCmdResultFailureCode_t failureCode)
{
    MessageIntervalManager *manager = nullptr;
    const std::unique_ptr<IntervalRequestContext> context = _takeContext(resultHandlerData, &manager);
    // The context is freed whatever the outcome; after a refusal the stored rate stays as it was.
    if (context && failureCode == CommandResultOnly && ack.result == MAV_RESULT_ACCEPTED) {
        manager->requestMessageInterval(context->compId, context->msgId);
    }
}
