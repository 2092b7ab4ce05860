/*
 * Tells the vehicle setup pages where the airframe page and its summary live, and whether the
 * airframe step is done.
 */
#include "AirframeComponent.h"

#include "FactSystem/Fact.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

OBK_LOGGING_CATEGORY(AirframeComponentLog, "AutoPilotPlugins.AirframeComponent")

AirframeComponent::AirframeComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::UnknownVehicleComponent, parent)
{
}

QString AirframeComponent::description() const
{
    return tr("Configure the airframe type and apply default tuning parameters.");
}

QUrl AirframeComponent::setupSource() const
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/PX4AirframeComponent.qml"));
}

QUrl AirframeComponent::summaryQmlSource() const
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/PX4AirframeComponentSummary.qml"));
}

// No vehicle, no parameter manager or no SYS_AUTOSTART counts as unfinished, and the check comes
// before the read so that the fact is there to ask. An id of 4001 gives true, an id of 0 gives
// false.
bool AirframeComponent::setupComplete() const
{
    ParameterManager *manager = _vehicle ? _vehicle->parameterManager() : nullptr;
    if (!manager || !manager->parameterExists(-1, QStringLiteral("SYS_AUTOSTART"))) {
        return false;
    }
    return manager->getParameter(-1, QStringLiteral("SYS_AUTOSTART"))->rawValue().toInt() != 0;
}
