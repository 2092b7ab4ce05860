#include "PX4AutoPilotPlugin.h"

PX4AutoPilotPlugin::PX4AutoPilotPlugin(Vehicle *vehicle, QObject *parent)
    : AutoPilotPlugin(vehicle, parent)
{
}

QString PX4AutoPilotPlugin::prerequisiteSetup(VehicleComponent *component) const
{
    Q_UNUSED(component)
    return QString();
}
