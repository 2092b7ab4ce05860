#pragma once

#include <QtCore/QObject>
#include <QtCore/QList>
#include <QtCore/QPointer>

#include <functional>

class LinkInterface;
class MAVLinkProtocol;
class OBKTimer;
class QmlObjectListModel;
class Vehicle;

Q_MOC_INCLUDE("QmlControls/QmlObjectListModel.h")
Q_MOC_INCLUDE("Vehicle/Vehicle.h")

// Owner of every vehicle: the first HEARTBEAT of a new system's autopilot makes one, and it
// goes once its link manager has no link left. Keeps the operator's selection, the
// offline-editing vehicle and the active vehicle, and sends the ground station's HEARTBEAT.
class MultiVehicleManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool activeVehicleAvailable READ activeVehicleAvailable NOTIFY activeVehicleAvailableChanged)
    Q_PROPERTY(bool parameterReadyVehicleAvailable READ parameterReadyVehicleAvailable NOTIFY
                   parameterReadyVehicleAvailableChanged)
    Q_PROPERTY(Vehicle *activeVehicle READ activeVehicle WRITE setActiveVehicle NOTIFY activeVehicleChanged)
    Q_PROPERTY(QmlObjectListModel *vehicles READ vehicles CONSTANT)
    Q_PROPERTY(QmlObjectListModel *selectedVehicles READ selectedVehicles CONSTANT)
    Q_PROPERTY(Vehicle *offlineEditingVehicle READ offlineEditingVehicle CONSTANT)

public:
    // Listeners learn first that no vehicle is available, and only this much later which one is.
    static constexpr int kPhaseDelayMsecs = 20;
    static constexpr int kGcsHeartbeatMsecs = 1000;
    // Vehicles that arrive together are told in one notice this long after the last of them.
    static constexpr int kConnectNoticeMsecs = 1000;
    // At most this many vehicles run their connect sequence at once; the others wait their turn
    // in arrival order, so a crowd's requests go out at the pace of a few vehicles. The active
    // vehicle starts at once, beside them.
    static constexpr int kConcurrentConnects = 4;

    static MultiVehicleManager *instance();

    // Creates the offline-editing vehicle once, listens for heartbeats of the current
    // MAVLinkProtocol and runs the heartbeat timer on the current clock.
    void init();

    // The application tells whether more than one vehicle may exist (its options).
    void setMultiVehicleEnabledCheck(std::function<bool()> check) { _multiVehicleEnabled = std::move(check); }

    bool activeVehicleAvailable() const { return _activeVehicleAvailable; }
    bool parameterReadyVehicleAvailable() const { return _parameterReadyVehicleAvailable; }
    // Null when no vehicle is active.
    Vehicle *activeVehicle() const;
    void setActiveVehicle(Vehicle *vehicle);
    QmlObjectListModel *vehicles() const { return _vehicles; }
    QmlObjectListModel *selectedVehicles() const { return _selectedVehicles; }
    Vehicle *offlineEditingVehicle() const { return _offlineEditingVehicle; }

    // Null when no vehicle has the id.
    Q_INVOKABLE Vehicle *getVehicleById(int vehicleId) const;
    Q_INVOKABLE void selectVehicle(int vehicleId);
    Q_INVOKABLE void deselectVehicle(int vehicleId);
    Q_INVOKABLE void deselectAllVehicles();

signals:
    void vehicleAdded(Vehicle *vehicle);
    // Emitted once the vehicle is out of the list; it is deleted 20 ms later.
    void vehicleRemoved(Vehicle *vehicle);
    void activeVehicleAvailableChanged(bool activeVehicleAvailable);
    void parameterReadyVehicleAvailableChanged(bool parameterReadyVehicleAvailable);
    void activeVehicleChanged(Vehicle *activeVehicle);

private slots:
    void _deleteVehiclePhase1(Vehicle *vehicle);
    void _deleteVehiclePhase2(Vehicle *vehicle);
    void _setActiveVehiclePhase2(Vehicle *vehicle);
    void _vehicleParametersReadyChanged(bool parametersReady);
    void _sendGCSHeartbeat();
    void _vehicleHeartbeatInfo(LinkInterface *link, int vehicleId, int componentId, int vehicleFirmwareType,
                               int vehicleType);

private:
    explicit MultiVehicleManager(QObject *parent);

    void _setActiveVehicleAvailable(bool available);
    void _setParameterReadyVehicleAvailable(bool available);
    static bool _parametersReady(const Vehicle *vehicle);
    void _queueConnectNotice(int vehicleId, bool sameIdAsGcs);
    void _showConnectNotice();
    void _startWaitingConnects();
    void _startConnect(Vehicle *vehicle);

    OBKTimer *_gcsHeartbeatTimer = nullptr;
    QmlObjectListModel *_vehicles = nullptr;
    QmlObjectListModel *_selectedVehicles = nullptr;
    Vehicle *_offlineEditingVehicle = nullptr;
    bool _activeVehicleAvailable = false;
    bool _parameterReadyVehicleAvailable = false;
    QPointer<Vehicle> _activeVehicle;
    bool _initialized = false;
    QPointer<MAVLinkProtocol> _protocol;
    std::function<bool()> _multiVehicleEnabled;
    OBKTimer *_connectNoticeTimer = nullptr;
    QList<int> _connectedIds;
    QString _sameIdWarning;
    // The ground station id a vehicle was last found using: told once, not once per vehicle.
    int _sameIdToldFor = -1;
    QList<QPointer<Vehicle>> _waitingConnects;
    int _runningConnects = 0;
};
