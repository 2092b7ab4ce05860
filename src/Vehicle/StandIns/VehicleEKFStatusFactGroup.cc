#include "VehicleEKFStatusFactGroup.h"

VehicleEKFStatusFactGroup::VehicleEKFStatusFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/StandInFact.json"), parent)
{
}
