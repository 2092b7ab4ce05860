#pragma once

#include "FactSystem/FactGroup.h"
#include "MAVLink/MAVLinkCodec.h"

#include <QtCore/QList>
#include <QtCore/QPair>

class LinkInterface;
class ParameterManager;
class QmlObjectListModel;
class VehicleLinkManager;

Q_MOC_INCLUDE("Vehicle/VehicleLinkManager.h")

// Stand-in until the vehicle core lands: a vehicle is itself a fact group that
// holds its telemetry groups, and it remembers the data streams and commands asked
// of it instead of sending them, since it has no command queue yet. A live vehicle
// takes the messages of its system and hands them to its link manager first.
class Vehicle : public FactGroup
{
    Q_OBJECT
    Q_PROPERTY(int id READ id CONSTANT)
    Q_PROPERTY(VehicleLinkManager *vehicleLinkManager READ vehicleLinkManager CONSTANT)

public:
    // One command asked of the vehicle, as the command queue's sendWorker would take it.
    struct SentCommand
    {
        int targetCompId = 0;
        int command = 0;
        bool showError = false;
        float param1 = 0.0F;
    };

    explicit Vehicle(QObject *parent = nullptr);
    // A live vehicle heard on `link`.
    Vehicle(LinkInterface *link, int vehicleId, int defaultComponentId, int firmwareType, int vehicleType,
            QObject *parent);
    // An offline-editing vehicle.
    Vehicle(int firmwareType, int vehicleType, QObject *parent);
    ~Vehicle() override;

    int id() const { return _id; }
    int defaultComponentId() const { return _defaultComponentId; }
    // Component id of the first HEARTBEAT heard; the default component until then.
    int heartbeatComponentId() const { return _heartbeatComponentId; }
    int firmwareType() const { return _firmwareType; }
    bool px4Firmware() const { return _firmwareType == 12; } // MAV_AUTOPILOT_PX4
    bool isOfflineEditingVehicle() const { return _offlineEditingVehicle; }
    VehicleLinkManager *vehicleLinkManager() const { return _vehicleLinkManager; }
    ParameterManager *parameterManager() const { return _parameterManager; }

    // Asks the vehicle to send a MAVLink data stream (MAV_DATA_STREAM) at a rate in hertz.
    void requestDataStream(int stream, quint16 rateHz) { _requestedDataStreams.append({stream, rateHz}); }
    QList<QPair<int, quint16>> requestedDataStreams() const { return _requestedDataStreams; }

    // COMMAND_LONG through the command queue; recorded here until the queue lands.
    void sendCommandLong(int compId, int command, bool showError, float param1);
    QList<SentCommand> sentCommands() const { return _sentCommands; }

    // All links gone: no more commands go out.
    void _stopCommandProcessing() { _commandProcessingStopped = true; }
    bool commandProcessingStopped() const { return _commandProcessingStopped; }

    // MAV_TYPE from the vehicle's heartbeat.
    int vehicleType() const { return _vehicleType; }
    void setVehicleType(int vehicleType) { _vehicleType = vehicleType; }
    // The battery fact groups (FactGroupWithId), in ascending id order.
    QmlObjectListModel *batteries() const { return _batteries; }

signals:
    void firmwareTypeChanged();

private:
    void _mavlinkMessageReceived(LinkInterface *link, const mavlink_message_t &message);

    QList<QPair<int, quint16>> _requestedDataStreams;
    QList<SentCommand> _sentCommands;
    int _id = 0;
    int _defaultComponentId = 0;
    int _heartbeatComponentId = -1;
    int _firmwareType = 0;
    int _vehicleType = 0;
    bool _offlineEditingVehicle = false;
    bool _commandProcessingStopped = false;
    QmlObjectListModel *_batteries = nullptr;
    ParameterManager *_parameterManager = nullptr;
    VehicleLinkManager *_vehicleLinkManager = nullptr;
};
