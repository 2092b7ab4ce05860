#include "MultiVehicleManager.h"

#include "Comms/LinkInterface.h"
#include "Comms/LinkManager.h"
#include "Comms/MAVLinkProtocol.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Vehicle.h"
#include "mavlink_enums.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

OBK_LOGGING_CATEGORY(MultiVehicleManagerLog, "Vehicle.MultiVehicleManager")

MultiVehicleManager::MultiVehicleManager(QObject *parent)
    : QObject(parent)
    , _gcsHeartbeatTimer(new QTimer(this))
    , _vehicles(new QmlObjectListModel(this))
{
}

MultiVehicleManager *MultiVehicleManager::instance()
{
    static QPointer<MultiVehicleManager> manager;
    if (!manager) {
        manager = new MultiVehicleManager(QCoreApplication::instance());
    }
    return manager;
}

void MultiVehicleManager::init()
{
    MAVLinkProtocol *protocol = MAVLinkProtocol::instance();
    if (_protocol != protocol) {
        _protocol = protocol;
        (void) connect(protocol, &MAVLinkProtocol::vehicleHeartbeatInfo, this,
                       &MultiVehicleManager::_vehicleHeartbeatInfo);
        (void) connect(LinkManager::instance(), &LinkManager::connectedLinksChanged, this,
                       &MultiVehicleManager::_removeVehiclesWithoutLink);
    }
    if (_gcsHeartbeatTimer->isActive()) {
        return;
    }
    _gcsHeartbeatTimer->setInterval(1000);
    _gcsHeartbeatTimer->setSingleShot(false);
    _gcsHeartbeatTimer->start();
}

Vehicle *MultiVehicleManager::activeVehicle() const
{
    return _activeVehicle;
}

void MultiVehicleManager::setActiveVehicle(Vehicle *vehicle)
{
    if (_activeVehicle == vehicle) {
        return;
    }
    _activeVehicle = vehicle;
    emit activeVehicleChanged(vehicle);
}

void MultiVehicleManager::_vehicleHeartbeatInfo(LinkInterface *link, int vehicleId, int componentId,
                                                int vehicleFirmwareType, int vehicleType)
{
    // Other ground stations and components that are no autopilot make no vehicle.
    if (_vehiclesById.contains(vehicleId) || vehicleId == MAVLinkProtocol::getSystemId() || vehicleType == MAV_TYPE_GCS
        || vehicleFirmwareType == MAV_AUTOPILOT_INVALID) {
        return;
    }
    const SharedLinkInterfacePtr sharedLink = LinkManager::instance()->sharedLinkInterfacePointerForLink(link);
    if (!sharedLink) {
        return;
    }
    qCDebug(MultiVehicleManagerLog) << "Adding vehicle" << vehicleId << "component" << componentId;
    auto *vehicle = new Vehicle(link, vehicleId, componentId, static_cast<MAV_AUTOPILOT>(vehicleFirmwareType),
                                static_cast<MAV_TYPE>(vehicleType), this);
    _vehiclesById.insert(vehicleId, vehicle);
    _vehicleLinks.insert(vehicle, sharedLink);
    _vehicles->append(vehicle);
    emit vehicleAdded(vehicle);
    if (!_activeVehicle) {
        setActiveVehicle(vehicle);
    }
}

void MultiVehicleManager::_removeVehiclesWithoutLink()
{
    const QList<SharedLinkInterfacePtr> liveLinks = LinkManager::instance()->links();
    const QList<Vehicle *> vehicles = _vehicleLinks.keys();
    for (Vehicle *vehicle : vehicles) {
        const SharedLinkInterfacePtr link = _vehicleLinks.value(vehicle).lock();
        if (!link || !liveLinks.contains(link)) {
            _removeVehicle(vehicle);
        }
    }
}

void MultiVehicleManager::_removeVehicle(Vehicle *vehicle)
{
    (void) _vehicles->removeOne(vehicle);
    _vehicleLinks.remove(vehicle);
    for (auto it = _vehiclesById.begin(); it != _vehiclesById.end(); ++it) {
        if (it.value() == vehicle) {
            qCDebug(MultiVehicleManagerLog) << "Removing vehicle" << it.key();
            _vehiclesById.erase(it);
            break;
        }
    }
    if (_activeVehicle == vehicle) {
        setActiveVehicle(_vehicles->count() > 0 ? _vehicles->value<Vehicle *>(0) : nullptr);
    }
    emit vehicleRemoved(vehicle);
    vehicle->deleteLater();
}
