#include "VehicleTemperatureFactGroup.h"

VehicleTemperatureFactGroup::VehicleTemperatureFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/StandInFact.json"), parent)
{
}
