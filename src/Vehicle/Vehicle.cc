#include "Vehicle.h"

#include "Comms/LinkInterface.h"
#include "Comms/MAVLinkProtocol.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Vehicle/MavCommandQueue.h"
#include "Vehicle/RequestMessageCoordinator.h"
#include "Vehicle/VehicleLinkManager.h"

Vehicle::Vehicle(QObject *parent)
    : FactGroup(0, QStringLiteral(":/json/Vehicle/VehicleFact.json"), parent)
    , _batteries(new QmlObjectListModel(this))
{
}

Vehicle::Vehicle(LinkInterface *link, int vehicleId, int defaultComponentId, MAV_AUTOPILOT firmwareType,
                 MAV_TYPE vehicleType, QObject *parent)
    : Vehicle(parent)
{
    _id = vehicleId;
    _defaultComponentId = defaultComponentId;
    _firmwareType = firmwareType;
    _vehicleType = vehicleType;
    _mavCommandQueue = new MavCommandQueue(this);
    (void)connect(_mavCommandQueue, &MavCommandQueue::commandResult, this, &Vehicle::mavCommandResult);
    _requestMessageCoordinator = new RequestMessageCoordinator(this, _mavCommandQueue);
    _vehicleLinkManager = new VehicleLinkManager(this, link);
    (void)connect(MAVLinkProtocol::instance(), &MAVLinkProtocol::messageReceived, this,
                  &Vehicle::_mavlinkMessageReceived);
}

Vehicle::~Vehicle()
{
    if (_requestMessageCoordinator) {
        _requestMessageCoordinator->stop();
    }
    if (_mavCommandQueue) {
        _mavCommandQueue->stop();
    }
}

bool Vehicle::sendMessageOnLinkThreadSafe(LinkInterface *link, mavlink_message_t message)
{
    if (!link || !link->isConnected()) {
        return false;
    }
    link->writeMessage(message);
    return true;
}

void Vehicle::sendCommandLong(int compId, MAV_CMD command, bool showError, float param1, float param2, float param3,
                              float param4, float param5, float param6, float param7)
{
    if (_mavCommandQueue) {
        _mavCommandQueue->sendCommand(compId, command, showError, param1, param2, param3, param4, param5, param6,
                                      param7);
    }
}

void Vehicle::_mavlinkMessageReceived(LinkInterface *, const mavlink_message_t &message)
{
    if (message.sysid != _id) {
        return;
    }
    if (message.msgid == MAVLINK_MSG_ID_COMMAND_ACK) {
        mavlink_command_ack_t ack;
        mavlink_msg_command_ack_decode(&message, &ack);
        _mavCommandQueue->handleCommandAck(message, ack);
    }
    _requestMessageCoordinator->handleReceivedMessage(message);
    emit mavlinkMessageReceived(message);
}
