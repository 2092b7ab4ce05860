/*
 * Describes the lights page to the vehicle setup list. Both the setup page and its summary are
 * fixed QML resources, so neither address depends on the vehicle, and the translated name is set
 * once at construction.
 */
#include "APMLightsComponent.h"

OBK_LOGGING_CATEGORY(APMLightsComponentLog, "AutoPilotPlugins.APM.APMLightsComponent")

APMLightsComponent::APMLightsComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::UnknownVehicleComponent, parent)
    , _name(tr("Lights"))
{
}

QString APMLightsComponent::description() const
{
    return tr("Configure light output channels.");
}

QUrl APMLightsComponent::setupSource() const
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/APMLightsComponent.qml"));
}

QUrl APMLightsComponent::summaryQmlSource() const
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/APMLightsComponentSummary.qml"));
}
