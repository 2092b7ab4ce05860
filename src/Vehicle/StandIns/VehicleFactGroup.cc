/*
 * Overrides handleMessage to ignore its input, so no fact changes through this override.
 */
#include "VehicleFactGroup.h"

VehicleFactGroup::VehicleFactGroup(QObject *parent)
    : FactGroup(100, QStringLiteral(":/json/Vehicle/VehicleFact.json"), parent)
{
}

void VehicleFactGroup::handleMessage(Vehicle *vehicle, const mavlink_message_t &message)
{
    Q_UNUSED(vehicle)
    Q_UNUSED(message)
}
