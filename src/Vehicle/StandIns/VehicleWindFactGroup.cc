#include "VehicleWindFactGroup.h"

VehicleWindFactGroup::VehicleWindFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/StandInFact.json"), parent)
{
}
