/*
 * Turns obstacle distance messages into points a map can draw, and switches collision prevention
 * through one vehicle parameter. A message is decoded into a fresh Obstacles value, which replaces
 * the old one whole before the change signal goes out, so readers never see half of an update. The
 * on/off state is not stored here: it is read from the parameter each time it is asked for.
 */
#include "VehicleObjectAvoidance.h"

#include "FactSystem/Fact.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle.h"

#include "MAVLinkLib.h"

#include <QtCore/QCoreApplication>

#include <cmath>
#include <QtQml/qqml.h>

namespace {
const QString kCollisionPreventionDistance = QStringLiteral("CP_DIST");
} // namespace

VehicleObjectAvoidance::VehicleObjectAvoidance(Vehicle *vehicle)
    : QObject(vehicle)
    , _vehicle(vehicle)
{
}

// Looked up anew on each call, so null simply means the parameter is not there at this moment;
// callers must check.
Fact *VehicleObjectAvoidance::_collisionPreventionDistance() const
{
    ParameterManager *parameters = _vehicle->parameterManager();
    const int componentId = _vehicle->heartbeatComponentId();
    return parameters && parameters->parameterExists(componentId, kCollisionPreventionDistance)
               ? parameters->getParameter(componentId, kCollisionPreventionDistance)
               : nullptr;
}

bool VehicleObjectAvoidance::enabled() const
{
    const Fact *fact = _collisionPreventionDistance();
    // Zero counts as on; a negative value or a missing parameter reads as off.
    return fact && fact->rawValue().toInt() >= 0;
}

void VehicleObjectAvoidance::setObstacles(const Obstacles &obstacles)
{
    _obstacles = obstacles;
    emit objectAvoidanceChanged();
}

void VehicleObjectAvoidance::handleObstacleDistance(const mavlink_obstacle_distance_t &obstacle, double headingDegrees)
{
    constexpr uint16_t noReading = UINT16_MAX;
    constexpr double degreesToRadians = 0.017453292519943295;
    constexpr int sectorCount = int(sizeof(obstacle.distances) / sizeof(obstacle.distances[0]));

    Obstacles next;
    // The float increment wins when it is finite and positive; otherwise the whole-degree one is
    // used.
    next.increment = (std::isfinite(obstacle.increment_f) && obstacle.increment_f > 0) ? double(obstacle.increment_f)
                                                                                      : double(obstacle.increment);
    next.minDistance = obstacle.min_distance;
    next.maxDistance = obstacle.max_distance;
    next.angleOffset = obstacle.angle_offset;
    next.distances.reserve(sectorCount);
    for (int i = 0; i < sectorCount; ++i) {
        next.distances.append(obstacle.distances[i]);
    }
    const double baseAngle = headingDegrees + next.angleOffset;
    for (int i = 0; i < sectorCount; ++i) {
        const uint16_t distance = obstacle.distances[i];
        // This also guards the division below: with a maximum of 0 each distance is skipped.
        // Skipped sectors leave no gap, so a grid index is not a sector index.
        if (distance == noReading || distance >= next.maxDistance) {
            continue;
        }
        const double relative = double(distance) / next.maxDistance;
        // Sector 10 at 5 degrees, with a base angle of 90, gives -40 and so 320; at 500 of 1000 cm
        // the point is about (0.38, -0.32).
        double angle = i * next.increment - baseAngle;
        if (angle < 0) {
            angle += 360;
        }
        angle *= degreesToRadians;
        next.grid.append(QPointF(std::cos(angle) * relative, std::sin(angle) * relative));
        next.gridDistances.append(int(distance));
    }
    setObstacles(next);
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
    // Any negative value reads as off in enabled().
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
