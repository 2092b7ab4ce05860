#include "VehicleObjectAvoidance.h"

#include "FactSystem/Fact.h"
#include "FactSystem/ParameterManager.h"
#include "Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtQml/qqml.h>

namespace {
const QString kCollisionPreventionDistance = QStringLiteral("CP_DIST");
} // namespace

VehicleObjectAvoidance::VehicleObjectAvoidance(Vehicle *vehicle)
    : QObject(vehicle)
    , _vehicle(vehicle)
{
}

Fact *VehicleObjectAvoidance::_collisionPreventionDistance() const
{
    ParameterManager *parameters = _vehicle->parameterManager();
    return parameters ? parameters->getParameter(_vehicle->heartbeatComponentId(), kCollisionPreventionDistance)
                      : nullptr;
}

bool VehicleObjectAvoidance::enabled() const
{
    const Fact *fact = _collisionPreventionDistance();
    return fact && fact->rawValue().toInt() >= 0;
}

void VehicleObjectAvoidance::setObstacles(const Obstacles &obstacles)
{
    _obstacles = obstacles;
    emit objectAvoidanceChanged();
}

void VehicleObjectAvoidance::_setCollisionPreventionDistance(int value)
{
    Fact *fact = _collisionPreventionDistance();
    if (!fact) {
        return;
    }
    fact->setRawValue(value);
    emit objectAvoidanceChanged();
}

void VehicleObjectAvoidance::start(int minDistance)
{
    _setCollisionPreventionDistance(minDistance);
}

void VehicleObjectAvoidance::stop()
{
    _setCollisionPreventionDistance(-1);
}

QPointF VehicleObjectAvoidance::grid(int i) const
{
    return i >= 0 && i < _obstacles.grid.size() ? _obstacles.grid.at(i) : QPointF();
}

int VehicleObjectAvoidance::distance(int i) const
{
    return i >= 0 && i < _obstacles.gridDistances.size() ? _obstacles.gridDistances.at(i) : 0;
}

// QML binds to it but never creates it.
static void obkRegisterVehicleObjectAvoidanceQmlType()
{
    qmlRegisterUncreatableType<VehicleObjectAvoidance>("OBK", 1, 0, "VehicleObjectAvoidance", QStringLiteral("Each vehicle makes its own"));
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterVehicleObjectAvoidanceQmlType)
