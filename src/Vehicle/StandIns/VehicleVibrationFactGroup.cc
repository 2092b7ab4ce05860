#include "VehicleVibrationFactGroup.h"

VehicleVibrationFactGroup::VehicleVibrationFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/StandInFact.json"), parent)
{
}
