#include "VehicleRPMFactGroup.h"

VehicleRPMFactGroup::VehicleRPMFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/StandInFact.json"), parent)
{
}
