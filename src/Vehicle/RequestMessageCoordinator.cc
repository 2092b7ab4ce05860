#include "RequestMessageCoordinator.h"

#include "Utilities/Time/OBKClock.h"
#include "Vehicle/MavCommandQueue.h"
#include "Vehicle/Vehicle.h"

#include <memory>

OBK_LOGGING_CATEGORY(RequestMessageCoordinatorLog, "Vehicle.RequestMessageCoordinator")

RequestMessageCoordinator::RequestMessageCoordinator(Vehicle *vehicle, MavCommandQueue *commandQueue)
    : QObject(vehicle)
    , _vehicle(vehicle)
    , _commandQueue(commandQueue)
{
}

RequestMessageCoordinator::~RequestMessageCoordinator()
{
    stop();
}

bool RequestMessageCoordinator::_isRequestActive(int compId, int messageId) const
{
    for (const RequestMessageInfo *info : _requests) {
        if (info->compId == compId && info->messageId == messageId) {
            return true;
        }
    }
    return false;
}

void RequestMessageCoordinator::requestMessage(RequestMessageResultHandler resultHandler, void *resultHandlerData,
                                               int compId, int messageId, float param1, float param2, float param3,
                                               float param4, float param5)
{
    if (_isRequestActive(compId, messageId)) {
        qCWarning(RequestMessageCoordinatorLog) << "failing exact duplicate compId:msgId" << compId << messageId;
        const mavlink_message_t message{};
        resultHandler(resultHandlerData, MAV_RESULT_FAILED, RequestMessageFailureDuplicate, message);
        return;
    }

    auto *info = new RequestMessageInfo;
    info->coordinator = this;
    info->compId = compId;
    info->messageId = messageId;
    info->resultHandler = resultHandler;
    info->resultHandlerData = resultHandlerData;
    _requests.append(info);

    qCDebug(RequestMessageCoordinatorLog) << "sending now compId:msgId" << compId << messageId;
    MavCmdAckHandlerInfo_t handlerInfo;
    handlerInfo.resultHandler = _cmdResultHandler;
    handlerInfo.resultHandlerData = info;
    _commandQueue->sendWorker(false, false, &handlerInfo, compId, MAV_CMD_REQUEST_MESSAGE, MAV_FRAME_GLOBAL,
                              float(messageId), param1, param2, param3, double(param4), double(param5), 0.0f);
}

RequestMessageCoordinator::RequestMessageInfo *RequestMessageCoordinator::_take(RequestMessageInfo *info)
{
    _requests.removeOne(info);
    return info;
}

void RequestMessageCoordinator::_cmdResultHandler(void *resultHandlerData, int, const mavlink_command_ack_t &ack,
                                                  MavCmdResultFailureCode_t failureCode)
{
    auto *info = static_cast<RequestMessageInfo *>(resultHandlerData);
    info->commandAckReceived = true;
    if (ack.result == MAV_RESULT_ACCEPTED) {
        if (info->messageReceived) {
            const std::unique_ptr<RequestMessageInfo> finished(info->coordinator->_take(info));
            finished->resultHandler(finished->resultHandlerData, MAV_RESULT_ACCEPTED, RequestMessageNoFailure,
                                    finished->message);
        } else {
            info->ackAtMsecs = OBKClock::nowMsecs();
        }
        return;
    }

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
    const std::unique_ptr<RequestMessageInfo> finished(info->coordinator->_take(info));
    const mavlink_message_t message{};
    finished->resultHandler(finished->resultHandlerData, MAV_RESULT(ack.result), code, message);
}

void RequestMessageCoordinator::handleReceivedMessage(const mavlink_message_t &message)
{
    for (RequestMessageInfo *info : std::as_const(_requests)) {
        if (info->compId == message.compid && info->messageId == int(message.msgid)) {
            if (!info->commandAckReceived) {
                info->messageReceived = true;
                info->message = message;
                return;
            }
            const std::unique_ptr<RequestMessageInfo> finished(_take(info));
            finished->resultHandler(finished->resultHandlerData, MAV_RESULT_ACCEPTED, RequestMessageNoFailure, message);
            return;
        }
    }
    const qint64 now = OBKClock::nowMsecs();
    for (RequestMessageInfo *info : std::as_const(_requests)) {
        if (info->ackAtMsecs >= 0 && now - info->ackAtMsecs > kMessageWaitMsecs) {
            qCDebug(RequestMessageCoordinatorLog)
                << "request message timed out - compId:msgId" << info->compId << info->messageId;
            const std::unique_ptr<RequestMessageInfo> finished(_take(info));
            const mavlink_message_t empty{};
            finished->resultHandler(finished->resultHandlerData, MAV_RESULT_FAILED,
                                    RequestMessageFailureMessageNotReceived, empty);
            return;
        }
    }
}

void RequestMessageCoordinator::stop()
{
    qDeleteAll(_requests);
    _requests.clear();
}
