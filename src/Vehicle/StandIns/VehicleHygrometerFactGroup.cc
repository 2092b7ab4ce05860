#include "VehicleHygrometerFactGroup.h"

VehicleHygrometerFactGroup::VehicleHygrometerFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/StandInFact.json"), parent)
{
}
