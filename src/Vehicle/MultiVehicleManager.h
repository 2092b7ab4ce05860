#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>

class QTimer;
class Vehicle;

// Minimal stand-in for start-up order: the vehicle manager's one-time set-up
// with its 1000 ms ground-station heartbeat timer, and the active vehicle that
// the stream-rate settings talk to. Vehicles are not created from heartbeats yet.
class MultiVehicleManager : public QObject
{
    Q_OBJECT

public:
    static MultiVehicleManager *instance();

    void init();

    // Null when no vehicle is active.
    Vehicle *activeVehicle() const;
    void setActiveVehicle(Vehicle *vehicle);

signals:
    void activeVehicleChanged(Vehicle *activeVehicle);

private:
    explicit MultiVehicleManager(QObject *parent);

    QTimer *_gcsHeartbeatTimer = nullptr;
    QPointer<Vehicle> _activeVehicle;
};
