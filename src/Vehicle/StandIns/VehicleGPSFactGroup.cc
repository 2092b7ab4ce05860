#include "VehicleGPSFactGroup.h"

VehicleGPSFactGroup::VehicleGPSFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/StandInFact.json"), parent)
{
}
