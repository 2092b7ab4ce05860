#include "Vehicle.h"

#include "Comms/MAVLinkProtocol.h"
#include "FactSystem/ParameterManager.h"
#include "QmlControls/QmlObjectListModel.h"
#include "VehicleLinkManager.h"

#include "mavlink_msg_radio_status.h"

Vehicle::Vehicle(QObject *parent)
    : FactGroup(0, QStringLiteral(":/json/Vehicle/VehicleFact.json"), parent)
    , _batteries(new QmlObjectListModel(this))
    , _parameterManager(new ParameterManager(this))
{
}

Vehicle::Vehicle(LinkInterface *link, int vehicleId, int defaultComponentId, int firmwareType, int vehicleType,
                 QObject *parent)
    : Vehicle(parent)
{
    _id = vehicleId;
    _defaultComponentId = defaultComponentId;
    _heartbeatComponentId = defaultComponentId;
    _firmwareType = firmwareType;
    _vehicleType = vehicleType;
    _vehicleLinkManager = new VehicleLinkManager(this, link);
    (void) connect(MAVLinkProtocol::instance(), &MAVLinkProtocol::messageReceived, this,
                   &Vehicle::_mavlinkMessageReceived);
}

Vehicle::Vehicle(int firmwareType, int vehicleType, QObject *parent)
    : Vehicle(parent)
{
    _offlineEditingVehicle = true;
    _firmwareType = firmwareType;
    _vehicleType = vehicleType;
    _vehicleLinkManager = new VehicleLinkManager(this, nullptr);
}

Vehicle::~Vehicle() = default;

void Vehicle::sendCommandLong(int compId, int command, bool showError, float param1)
{
    if (_commandProcessingStopped) {
        return;
    }
    _sentCommands.append({compId, command, showError, param1});
}

void Vehicle::_mavlinkMessageReceived(LinkInterface *link, const mavlink_message_t &message)
{
    // System id 0 is no vehicle: its messages never reach a vehicle's state. Radios report
    // RADIO_STATUS under ids of their own, so it is taken on the vehicle's links.
    const bool ownSystem = message.sysid != 0 && message.sysid == _id;
    if (!ownSystem
        && !(message.msgid == MAVLINK_MSG_ID_RADIO_STATUS && _vehicleLinkManager->containsLink(link))) {
        return;
    }
    _vehicleLinkManager->messageFromLink(link, message);
}
