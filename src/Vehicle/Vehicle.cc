#include "Vehicle.h"

Vehicle::Vehicle(QObject *parent)
    : FactGroup(0, QStringLiteral(":/json/Vehicle/VehicleFact.json"), parent)
{
}

Vehicle::~Vehicle() = default;
