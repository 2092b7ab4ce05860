#include "MessageIntervalManager.h"

#include "Vehicle/MavCommandQueue.h"
#include "Vehicle/RequestMessageCoordinator.h"
#include "Vehicle/Vehicle.h"

#include "mavlink_msg_message_interval.h"

#include <memory>

OBK_LOGGING_CATEGORY(MessageIntervalManagerLog, "Vehicle.MessageIntervalManager")

MessageIntervalManager::MessageIntervalManager(Vehicle *vehicle, MavCommandQueue *commandQueue,
                                               RequestMessageCoordinator *coordinator)
    : QObject(vehicle)
    , _vehicle(vehicle)
    , _commandQueue(commandQueue)
    , _coordinator(coordinator)
{
}

void MessageIntervalManager::processMessageInterval(const mavlink_message_t &message)
{
    // Decoding zero-fills a payload cut short by MAVLink 2.
    mavlink_message_interval_t interval{};
    mavlink_msg_message_interval_decode(&message, &interval);
    const int32_t rate = interval.interval_us <= 0 ? interval.interval_us
                                                   : int32_t(1000000.0 / double(interval.interval_us));
    const uint32_t key = _key(message.compid, interval.message_id);
    const auto found = _rates.constFind(key);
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
    auto *context = new IntervalRequestContext{this, compId, msgId};
    _coordinator->requestMessage(_requestResultHandler, context, compId, MAVLINK_MSG_ID_MESSAGE_INTERVAL,
                                 float(msgId));
}

void MessageIntervalManager::_requestResultHandler(void *resultHandlerData, MAV_RESULT commandResult,
                                                   RequestMessageResultHandlerFailureCode_t failureCode,
                                                   const mavlink_message_t &)
{
    const std::unique_ptr<IntervalRequestContext> context(static_cast<IntervalRequestContext *>(resultHandlerData));
    // A success needs nothing here: the MESSAGE_INTERVAL that ended the request reaches
    // processMessageInterval through the vehicle's dispatch.
    if (context->manager && (commandResult != MAV_RESULT_ACCEPTED || failureCode != RequestMessageNoFailure)) {
        qCDebug(MessageIntervalManagerLog) << "interval not reported - compId:msgId" << context->compId
                                           << context->msgId << "result" << commandResult << "failureCode"
                                           << failureCode;
        context->manager->_unsupported.insert(context->compId, context->msgId);
    }
}

void MessageIntervalManager::setMessageInterval(uint8_t compId, uint16_t msgId, int32_t rateHz)
{
    const int32_t intervalUs = rateHz <= 0 ? rateHz : 1000000 / rateHz;
    auto *context = new IntervalRequestContext{this, compId, msgId};
    MavCmdAckHandlerInfo_t handlerInfo;
    handlerInfo.resultHandler = _setResultHandler;
    handlerInfo.resultHandlerData = context;
    _commandQueue->sendWorker(false, false, &handlerInfo, compId, MAV_CMD_SET_MESSAGE_INTERVAL, MAV_FRAME_GLOBAL,
                              float(msgId), float(intervalUs), 0.0f, 0.0f, 0.0, 0.0, 0.0f);
}

void MessageIntervalManager::_setResultHandler(void *resultHandlerData, int, const mavlink_command_ack_t &ack,
                                               MavCmdResultFailureCode_t failureCode)
{
    const std::unique_ptr<IntervalRequestContext> context(static_cast<IntervalRequestContext *>(resultHandlerData));
    if (context->manager && failureCode == CommandResultOnly && ack.result == MAV_RESULT_ACCEPTED) {
        context->manager->requestMessageInterval(context->compId, context->msgId);
    }
}
