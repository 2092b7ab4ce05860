#include "Autotune.h"

#include "Vehicle/Vehicle.h"

Autotune::Autotune(Vehicle *vehicle)
    : QObject(vehicle)
    , _vehicle(vehicle)
{
}

Autotune::~Autotune() = default;
