/*
 * Describes the remote support page to the vehicle setup list. The name and description are
 * translated, the page is a fixed QML resource, and the component itself only supplies this
 * information and does no forwarding.
 */
#include "APMRemoteSupportComponent.h"

OBK_LOGGING_CATEGORY(APMRemoteSupportComponentLog, "AutoPilotPlugins.APM.APMRemoteSupportComponent")

APMRemoteSupportComponent::APMRemoteSupportComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::UnknownVehicleComponent, parent)
    , _name(tr("Remote Support"))
{
}

QString APMRemoteSupportComponent::description() const
{
    return tr("Configure forwarding of MAVLink telemetry to a support engineer.");
}

QUrl APMRemoteSupportComponent::setupSource() const
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/APMRemoteSupportComponent.qml"));
}
