#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>

class Vehicle;

// Stand-in until the vehicle core lands: only the active vehicle that the
// stream-rate settings talk to. Vehicles are not created from heartbeats yet.
class MultiVehicleManager : public QObject
{
    Q_OBJECT

public:
    static MultiVehicleManager *instance();

    // Null when no vehicle is active.
    Vehicle *activeVehicle() const { return _activeVehicle; }
    void setActiveVehicle(Vehicle *vehicle);

signals:
    void activeVehicleChanged(Vehicle *activeVehicle);

private:
    explicit MultiVehicleManager(QObject *parent);

    QPointer<Vehicle> _activeVehicle;
};
