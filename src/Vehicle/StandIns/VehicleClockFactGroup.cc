#include "VehicleClockFactGroup.h"

VehicleClockFactGroup::VehicleClockFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/StandInFact.json"), parent)
{
}
