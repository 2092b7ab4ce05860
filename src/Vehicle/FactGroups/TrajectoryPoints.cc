#include "TrajectoryPoints.h"

TrajectoryPoints::TrajectoryPoints(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
{
}

void TrajectoryPoints::clear()
{
}
