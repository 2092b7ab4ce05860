/*
 * Stores the vehicle pointer and leaves its own lifetime to the QObject parent.
 */
#include "HealthAndArmingCheckReport.h"

HealthAndArmingCheckReport::HealthAndArmingCheckReport(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
{
}
