#pragma once

#include "FactSystem/FactGroup.h"
#include "Vehicle/VehicleTypes.h"

#include <QtCore/QList>
#include <QtCore/QPair>

class LinkInterface;
class MavCommandQueue;
class QmlObjectListModel;
class RequestMessageCoordinator;
class VehicleLinkManager;

// Stand-in until the vehicle core lands: a vehicle is itself a fact group that
// holds its telemetry groups, and it remembers the data streams asked of it
// instead of sending REQUEST_DATA_STREAM, since it has no link yet. A vehicle
// heard on a link sends commands and message requests on it.
class Vehicle : public FactGroup, public VehicleTypes
{
    Q_OBJECT

public:
    explicit Vehicle(QObject *parent = nullptr);
    // A live vehicle heard on `link`.
    Vehicle(LinkInterface *link, int vehicleId, int defaultComponentId, MAV_AUTOPILOT firmwareType,
            MAV_TYPE vehicleType, QObject *parent = nullptr);
    ~Vehicle() override;

    int id() const { return _id; }
    int defaultComponentId() const { return _defaultComponentId; }
    bool px4Firmware() const { return _firmwareType == MAV_AUTOPILOT_PX4; }
    VehicleLinkManager *vehicleLinkManager() const { return _vehicleLinkManager; }
    RequestMessageCoordinator *requestMessageCoordinator() const { return _requestMessageCoordinator; }

    // COMMAND_LONG through the command queue; the outcome arrives as mavCommandResult.
    void sendCommandLong(int compId, MAV_CMD command, bool showError, float param1 = 0.0f, float param2 = 0.0f,
                         float param3 = 0.0f, float param4 = 0.0f, float param5 = 0.0f, float param6 = 0.0f,
                         float param7 = 0.0f);
    // Callable from any thread.
    bool sendMessageOnLinkThreadSafe(LinkInterface *link, mavlink_message_t message);

    // Asks the vehicle to send a MAVLink data stream (MAV_DATA_STREAM) at a rate in hertz.
    void requestDataStream(int stream, quint16 rateHz) { _requestedDataStreams.append({stream, rateHz}); }
    QList<QPair<int, quint16>> requestedDataStreams() const { return _requestedDataStreams; }

    // MAV_TYPE from the vehicle's heartbeat.
    int vehicleType() const { return _vehicleType; }
    void setVehicleType(int vehicleType) { _vehicleType = vehicleType; }
    // The battery fact groups (FactGroupWithId), in ascending id order.
    QmlObjectListModel *batteries() const { return _batteries; }

signals:
    void mavlinkMessageReceived(const mavlink_message_t &message);
    void mavCommandResult(int vehicleId, int targetComponent, int command, int ackResult, int failureCode);

private slots:
    void _mavlinkMessageReceived(LinkInterface *link, const mavlink_message_t &message);

private:
    QList<QPair<int, quint16>> _requestedDataStreams;
    int _id = 0;
    int _defaultComponentId = 0;
    int _firmwareType = 0;
    int _vehicleType = 0;
    QmlObjectListModel *_batteries = nullptr;
    VehicleLinkManager *_vehicleLinkManager = nullptr;
    MavCommandQueue *_mavCommandQueue = nullptr;
    RequestMessageCoordinator *_requestMessageCoordinator = nullptr;
};
