#include "VehicleLocalPositionFactGroup.h"

VehicleLocalPositionFactGroup::VehicleLocalPositionFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/StandInFact.json"), parent)
{
}
