#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Vehicle/VehicleTypes.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMultiHash>
#include <QtCore/QObject>

#include <memory>
#include <unordered_map>

class MavCommandQueue;
class RequestMessageCoordinator;
class Vehicle;

OBK_DECLARE_LOGGING_CATEGORY(MessageIntervalManagerLog)

// The rate at which each component of the vehicle says it sends each message (MESSAGE_INTERVAL),
// read with MAV_CMD_REQUEST_MESSAGE and changed with MAV_CMD_SET_MESSAGE_INTERVAL. A message whose
// interval the vehicle would not report is not asked for again.
class MessageIntervalManager : public QObject, public VehicleTypes
{
    Q_OBJECT

public:
    MessageIntervalManager(Vehicle *vehicle, MavCommandQueue *commandQueue, RequestMessageCoordinator *coordinator);
    ~MessageIntervalManager() override;

    // Every MESSAGE_INTERVAL of the vehicle.
    void processMessageInterval(const mavlink_message_t &message);
    void requestMessageInterval(uint8_t compId, uint16_t msgId);
    // Rates in messages per second; 0 asks for the default rate, -1 switches the message off.
    void setMessageInterval(uint8_t compId, uint16_t msgId, int32_t rateHz);

    // The last reported rate; `missing` when none came yet.
    int32_t rate(uint8_t compId, uint16_t msgId, int32_t missing = 0) const;
    bool isUnsupported(uint8_t compId, uint16_t msgId) const;

signals:
    void mavlinkMsgIntervalsChanged(uint8_t compid, uint16_t msgId, int32_t rate);

private:
    struct IntervalRequestContext;

    static uint32_t _key(uint8_t compId, uint16_t msgId) { return (uint32_t(compId) << 16) | msgId; }
    // The handler data of a new request; the context stays here until its handler runs.
    void *_keepContext(uint8_t compId, uint16_t msgId);
    // The context of a request and its live manager, or null when the manager is gone.
    static std::unique_ptr<IntervalRequestContext> _takeContext(void *resultHandlerData,
                                                                MessageIntervalManager **manager);
    static void _requestResultHandler(void *resultHandlerData, MAV_RESULT commandResult,
                                      RequestMessageResultHandlerFailureCode_t failureCode,
                                      const mavlink_message_t &message);
    static void _setResultHandler(void *resultHandlerData, int compId, const mavlink_command_ack_t &ack,
                                  MavCmdResultFailureCode_t failureCode);

    Vehicle *_vehicle = nullptr;
    MavCommandQueue *_commandQueue = nullptr;
    RequestMessageCoordinator *_coordinator = nullptr;
    QHash<uint32_t, int32_t> _rates;
    QMultiHash<uint8_t, uint16_t> _unsupported;
    // Interval reads refused while another read of the component ran, in the order asked.
    QHash<uint8_t, QList<uint16_t>> _deferred;
    // Requests whose handler has not run yet. The coordinator and the command queue drop a
    // request without calling its handler when they stop, so they cannot own the context.
    std::unordered_map<void *, std::unique_ptr<IntervalRequestContext>> _pending;
};
