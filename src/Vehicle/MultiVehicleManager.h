#pragma once

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <memory>

class LinkInterface;
class MAVLinkProtocol;
class QmlObjectListModel;
class QTimer;
class Vehicle;

Q_MOC_INCLUDE("QmlControls/QmlObjectListModel.h")
Q_MOC_INCLUDE("Vehicle/Vehicle.h")

// Stand-in until the vehicle core lands. It keeps what the links and the telemetry log
// rely on: one vehicle per system id heard from an autopilot, removed once the link it was
// heard on is gone; the vehicle list and its added and removed signals; the active vehicle
// that the settings talk to; and the 1000 ms ground-station heartbeat timer.
class MultiVehicleManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QmlObjectListModel *vehicles READ vehicles CONSTANT)
    Q_PROPERTY(Vehicle *activeVehicle READ activeVehicle WRITE setActiveVehicle NOTIFY activeVehicleChanged)

public:
    static MultiVehicleManager *instance();

    // Listens for heartbeats of the current MAVLinkProtocol and starts the heartbeat timer.
    void init();

    QmlObjectListModel *vehicles() const { return _vehicles; }

    // Null when no vehicle has the id.
    Vehicle *getVehicleById(int vehicleId) const { return _vehiclesById.value(vehicleId); }

    // Null when no vehicle is active.
    Vehicle *activeVehicle() const;
    void setActiveVehicle(Vehicle *vehicle);

signals:
    void vehicleAdded(Vehicle *vehicle);
    // Emitted once the vehicle is out of the list; it is deleted later.
    void vehicleRemoved(Vehicle *vehicle);
    void activeVehicleChanged(Vehicle *activeVehicle);

private slots:
    void _vehicleHeartbeatInfo(LinkInterface *link, int vehicleId, int componentId, int vehicleFirmwareType,
                               int vehicleType);
    void _removeVehiclesWithoutLink();

private:
    explicit MultiVehicleManager(QObject *parent);

    void _removeVehicle(Vehicle *vehicle);

    QTimer *_gcsHeartbeatTimer = nullptr;
    QmlObjectListModel *_vehicles = nullptr;
    QPointer<Vehicle> _activeVehicle;
    QPointer<MAVLinkProtocol> _protocol;
    QHash<int, Vehicle *> _vehiclesById;
    QHash<Vehicle *, std::weak_ptr<LinkInterface>> _vehicleLinks;
};
