/*
 * Supplies the text and QML address of the Syslink radio page; the summary address is empty, and
 * the radio settings themselves are handled by SyslinkComponentController.
 */
#include "SyslinkComponent.h"

OBK_LOGGING_CATEGORY(SyslinkComponentLog, "AutoPilotPlugins.SyslinkComponent")

SyslinkComponent::SyslinkComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::UnknownVehicleComponent, parent)
    , _name(tr("Syslink"))
{
}

QString SyslinkComponent::description() const
{
    return tr("The Syslink Component is used to setup the radio connection on Crazyflies.");
}

QUrl SyslinkComponent::setupSource() const
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/SyslinkComponent.qml"));
}

QUrl SyslinkComponent::summaryQmlSource() const
{
    return QUrl();
}
