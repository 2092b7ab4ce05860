/*
 * Passes construction to AutoPilotPlugin; the slot ignores its argument and does nothing.
 */
#include "APMAutoPilotPlugin.h"

APMAutoPilotPlugin::APMAutoPilotPlugin(Vehicle *vehicle, QObject *parent)
    : AutoPilotPlugin(vehicle, parent)
{
}

void APMAutoPilotPlugin::_checkForBadCubeBlack(bool parametersReady)
{
    Q_UNUSED(parametersReady)
}
