#include "VehicleSetpointFactGroup.h"

VehicleSetpointFactGroup::VehicleSetpointFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/StandInFact.json"), parent)
{
}
