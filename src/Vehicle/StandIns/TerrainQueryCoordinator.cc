#include "TerrainQueryCoordinator.h"

TerrainQueryCoordinator::TerrainQueryCoordinator(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
{
}
