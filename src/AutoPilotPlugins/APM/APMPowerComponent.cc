/*
 * Describes the power page to the vehicle setup list. It registers under the known power component
 * identifier, rather than the unknown one, and supplies fixed addresses for the setup page, its
 * summary and a JSON configuration.
 */
#include "APMPowerComponent.h"

OBK_LOGGING_CATEGORY(APMPowerComponentLog, "AutoPilotPlugins.APM.APMPowerComponent")

APMPowerComponent::APMPowerComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::KnownPowerVehicleComponent, parent)
    , _name(tr("Power"))
{
}

QString APMPowerComponent::description() const
{
    return tr("Configure battery monitoring and capacity parameters.");
}

QUrl APMPowerComponent::setupSource() const
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/APMPowerComponent.qml"));
}

QUrl APMPowerComponent::summaryQmlSource() const
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/APMPowerComponentSummary.qml"));
}

QString APMPowerComponent::vehicleConfigJson() const
{
    // A resource path for file access, unlike the two qrc addresses above.
    return QStringLiteral(":/qml/Orbisk/VehicleSetup/VehicleConfig/APMPower.VehicleConfig.json");
}
