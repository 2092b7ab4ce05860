#include "MultiVehicleManager.h"

#include "Vehicle.h"

#include <QtCore/QCoreApplication>

MultiVehicleManager::MultiVehicleManager(QObject *parent)
    : QObject(parent)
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

void MultiVehicleManager::setActiveVehicle(Vehicle *vehicle)
{
    if (_activeVehicle == vehicle) {
        return;
    }
    _activeVehicle = vehicle;
    emit activeVehicleChanged(vehicle);
}
