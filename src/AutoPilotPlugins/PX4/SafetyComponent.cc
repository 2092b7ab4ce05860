/*
 * Supplies the safety page's description and the places of its resources; nothing here depends on
 * the vehicle's state. The two page getters return qrc: URLs for QML.
 */
#include "SafetyComponent.h"

OBK_LOGGING_CATEGORY(SafetyComponentLog, "AutoPilotPlugins.SafetyComponent")

SafetyComponent::SafetyComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::KnownSafetyVehicleComponent, parent)
{
}

QString SafetyComponent::description() const
{
    return tr("Configure failsafe actions, geofence, return to launch, and land mode settings.");
}

QUrl SafetyComponent::setupSource() const
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/PX4SafetyComponent.qml"));
}

QUrl SafetyComponent::summaryQmlSource() const
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/PX4SafetyComponentSummary.qml"));
}

QString SafetyComponent::vehicleConfigJson() const
{
    // This is a plain ":/" path, the form Qt's file classes read, not a qrc: URL as above.
    return QStringLiteral(":/qml/Orbisk/VehicleSetup/VehicleConfig/PX4Safety.VehicleConfig.json");
}
