#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Vehicle/VehicleTypes.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <map>

class MavCommandQueue;
class OBKTimer;
class Vehicle;

OBK_DECLARE_LOGGING_CATEGORY(RequestMessageCoordinatorLog)

// Asks the vehicle for one message with MAV_CMD_REQUEST_MESSAGE through the command queue and
// calls the requester's handler exactly once: with the message, or with failure code 1 (the
// command was refused), 2 (not acknowledged), 3 (accepted, but the message did not come) or 4
// (the same message is already asked of that component). One request per component is in
// flight at a time; the others wait in arrival order.
class RequestMessageCoordinator : public QObject, public VehicleTypes
{
    Q_OBJECT

public:
    // A message not seen more than this long after the acknowledgement counts as not received.
    static constexpr qint64 kMessageWaitMsecs = 1000;

    RequestMessageCoordinator(Vehicle *vehicle, MavCommandQueue *commandQueue);
    ~RequestMessageCoordinator() override;

    void requestMessage(RequestMessageResultHandler resultHandler, void *resultHandlerData, int compId,
                        int messageId, float param1 = 0.0f, float param2 = 0.0f, float param3 = 0.0f,
                        float param4 = 0.0f, float param5 = 0.0f);
    // Every message of the vehicle.
    void handleReceivedMessage(const mavlink_message_t &message);
    // Active or queued.
    bool _isRequestActive(int compId, int messageId) const;
    // Drops every request without calling its handler. The vehicle stops its command queue
    // with it, so no acknowledgement handler of a dropped request runs later.
    void stop();

private:
    struct RequestMessageInfo
    {
        QPointer<Vehicle> vehicle;
        RequestMessageCoordinator *coordinator = nullptr;
        int compId = 0;
        int messageId = 0;
        float param1 = 0.0f;
        float param2 = 0.0f;
        float param3 = 0.0f;
        float param4 = 0.0f;
        float param5 = 0.0f;
        RequestMessageResultHandler resultHandler = nullptr;
        void *resultHandlerData = nullptr;
        bool commandAckReceived = false;
        bool messageReceived = false;
        qint64 ackAtMsecs = -1; // clock reading of the accepting acknowledgement
        mavlink_message_t message{}; // kept when it comes before the acknowledgement
    };

    bool _duplicate(int compId, int messageId) const;
    void _sendNow(RequestMessageInfo *info);
    static void _cmdResultHandler(void *resultHandlerData, int compId, const mavlink_command_ack_t &ack,
                                  MavCmdResultFailureCode_t failureCode);
    void _removeInfo(int compId, int messageId);
    void _sendNextFromQueue(int compId);
    RequestMessageInfo *_activeInfo(int compId, int messageId) const;
    int _activeCount(int compId) const;
    int _queueDepth(int compId) const;
    // The first request waiting more than kMessageWaitMsecs for its message, or null.
    RequestMessageInfo *_overdueInfo() const;
    void _failOverdue(RequestMessageInfo *info);
    void _messageWaitTimeout();
    void _armMessageWaitTimer();

    Vehicle *_vehicle = nullptr;
    MavCommandQueue *_commandQueue = nullptr;
    std::map<int, std::map<int, RequestMessageInfo *>> _activeRequests;
    std::map<int, QList<RequestMessageInfo *>> _queuedRequests;
    // Fails an accepted request whose message never comes, also when the vehicle is silent.
    OBKTimer *_messageWaitTimer = nullptr;
};
