/*
 * Owns the list of mission items last written, mirrors the vehicle's current item number and packs
 * guided waypoints for the primary link. Load and write calls finish through queued signals, so a
 * caller can connect or update its state after the call and still hear the result. The current
 * item changes only through MISSION_CURRENT messages, not through a write.
 */
#include "MissionManager.h"

#include "Comms/LinkInterface.h"
#include "Comms/MAVLinkProtocol.h"
#include "MissionManager/MissionItem.h"
#include "Vehicle/Vehicle.h"

#include "MAVLinkLib.h"

#include <QtCore/QMetaObject>
#include <QtPositioning/QGeoCoordinate>

MissionManager::MissionManager(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
{
    (void) connect(vehicle, &Vehicle::mavlinkMessageReceived, this, &MissionManager::_mavlinkMessageReceived);
}

MissionManager::~MissionManager()
{
    // The items are also QObject children; deleting one removes it from its parent's child list,
    // so the base destructor does not delete it again.
    qDeleteAll(_missionItems);
}

void MissionManager::_mavlinkMessageReceived(const mavlink_message_t &message)
{
    if (message.msgid != MAVLINK_MSG_ID_MISSION_CURRENT) {
        return;
    }
    const int seq = mavlink_msg_mission_current_get_seq(&message);
    // The index starts at -1, so the first report is announced even when it is item 0.
    if (seq != _currentIndex) {
        _currentIndex = seq;
        emit currentIndexChanged(_currentIndex);
    }
}

void MissionManager::writeMissionItems(const QList<MissionItem *> &items)
{
    // The old items go first, so the new list must not contain a pointer that is already held.
    qDeleteAll(_missionItems);
    _missionItems = items;
    for (MissionItem *item : items) {
        item->setParent(this);
    }
    // False means no error: the write is reported as successful although nothing was sent.
    QMetaObject::invokeMethod(this, [this] { emit sendComplete(false); }, Qt::QueuedConnection);
}

void MissionManager::loadFromVehicle()
{
    QMetaObject::invokeMethod(this, [this] { emit newMissionItemsAvailable(false); }, Qt::QueuedConnection);
}

void MissionManager::writeArduPilotGuidedMissionItem(const QGeoCoordinate &coordinate, bool altChangeOnly)
{
    const std::shared_ptr<LinkInterface> link = _vehicle->primaryLink();
    // Without a primary link the request is dropped, and the caller gets no signal.
    if (!link) {
        return;
    }
    mavlink_message_t message{};
    (void)mavlink_msg_mission_item_pack_chan(
        uint8_t(MAVLinkProtocol::getSystemId()), uint8_t(MAVLinkProtocol::componentId()), link->mavlinkChannel(),
        &message, uint8_t(_vehicle->id()), uint8_t(_vehicle->defaultComponentId()), 0, MAV_FRAME_GLOBAL_RELATIVE_ALT,
        MAV_CMD_NAV_WAYPOINT, altChangeOnly ? 3 : 2, 1, 0.0F, 0.0F, 0.0F, 0.0F, float(coordinate.latitude()),
        float(coordinate.longitude()), float(coordinate.altitude()), MAV_MISSION_TYPE_MISSION);
    (void)_vehicle->sendMessageOnLinkThreadSafe(link.get(), message);
}
