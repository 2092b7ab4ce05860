/*
 * Ties the actuator page's completeness to the Actuators object: its change signal is forwarded as
 * setupCompleteChanged, and setupComplete() asks it afresh each time.
 */
#include "ActuatorComponent.h"

#include "Vehicle/Actuators/Actuators.h"

OBK_LOGGING_CATEGORY(ActuatorComponentLog, "AutoPilotPlugins.ActuatorComponent")

ActuatorComponent::ActuatorComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, Actuators *actuators, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::UnknownVehicleComponent, parent)
    , _actuators(actuators)
{
    (void)connect(_actuators, &Actuators::hasUnsetRequiredFunctionsChanged, this, &VehicleComponent::setupCompleteChanged);
}

bool ActuatorComponent::setupComplete() const
{
    // One required function left unset is enough to keep the page incomplete.
    return !_actuators->hasUnsetRequiredFunctions();
}

QUrl ActuatorComponent::setupSource() const
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/ActuatorComponent.qml"));
}
