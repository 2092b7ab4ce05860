#include "VehicleGPS2FactGroup.h"

VehicleGPS2FactGroup::VehicleGPS2FactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/StandInFact.json"), parent)
{
}
