/*
 * Passes the arguments on to VehicleComponent for pages that need no known component kind.
 */
#include "PX4InFlightComponent.h"

OBK_LOGGING_CATEGORY(PX4InFlightComponentLog, "AutoPilotPlugins.PX4InFlightComponent")

PX4InFlightComponent::PX4InFlightComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::UnknownVehicleComponent, parent)
{
}
