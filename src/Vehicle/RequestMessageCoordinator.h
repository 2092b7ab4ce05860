#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Vehicle/VehicleTypes.h"

#include <QtCore/QList>
#include <QtCore/QObject>

class MavCommandQueue;
class Vehicle;

OBK_DECLARE_LOGGING_CATEGORY(RequestMessageCoordinatorLog)

// Asks the vehicle for one message with MAV_CMD_REQUEST_MESSAGE through the command queue and
// calls the requester's handler exactly once: with the message, or with failure code 1 (the
// command was refused), 2 (not acknowledged) or 3 (accepted, but the message did not come).
// A thin version: one request per (component, message) at a time, no queueing per component.
class RequestMessageCoordinator : public QObject, public VehicleTypes
{
    Q_OBJECT

public:
    // A message not seen this long after the acknowledgement counts as not received; checked
    // when another message of the vehicle arrives.
    static constexpr qint64 kMessageWaitMsecs = 1000;

    RequestMessageCoordinator(Vehicle *vehicle, MavCommandQueue *commandQueue);
    ~RequestMessageCoordinator() override;

    void requestMessage(RequestMessageResultHandler resultHandler, void *resultHandlerData, int compId,
                        int messageId, float param1 = 0.0f, float param2 = 0.0f, float param3 = 0.0f,
                        float param4 = 0.0f, float param5 = 0.0f);
    // Every message of the vehicle.
    void handleReceivedMessage(const mavlink_message_t &message);
    bool _isRequestActive(int compId, int messageId) const;
    // Drops every request without calling its handler. The vehicle stops its command queue
    // with it, so no acknowledgement handler of a dropped request runs later.
    void stop();

private:
    struct RequestMessageInfo
    {
        RequestMessageCoordinator *coordinator = nullptr;
        int compId = 0;
        int messageId = 0;
        RequestMessageResultHandler resultHandler = nullptr;
        void *resultHandlerData = nullptr;
        bool commandAckReceived = false;
        qint64 ackAtMsecs = -1; // clock reading of the accepting acknowledgement
        bool messageReceived = false;
        mavlink_message_t message{}; // kept when it comes before the acknowledgement
    };

    static void _cmdResultHandler(void *resultHandlerData, int compId, const mavlink_command_ack_t &ack,
                                  MavCmdResultFailureCode_t failureCode);
    // Takes the request out of the active list; the caller owns it then.
    RequestMessageInfo *_take(RequestMessageInfo *info);

    Vehicle *_vehicle = nullptr;
    MavCommandQueue *_commandQueue = nullptr;
    QList<RequestMessageInfo *> _requests;
};
