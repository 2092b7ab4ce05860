/*
 * Describes the helicopter page to the vehicle setup list. Its texts are translated, its setup
 * page is a fixed QML resource, and it returns an empty address in place of a summary.
 */
#include "APMHeliComponent.h"

OBK_LOGGING_CATEGORY(APMHeliComponentLog, "AutoPilotPlugins.APM.APMHeliComponent")

APMHeliComponent::APMHeliComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::UnknownVehicleComponent, parent)
    , _name(tr("Heli"))
{
}

QString APMHeliComponent::description() const
{
    return tr("Configure swashplate, governor, and rotor parameters.");
}

QUrl APMHeliComponent::setupSource() const
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/APMHeliComponent.qml"));
}

QUrl APMHeliComponent::summaryQmlSource() const
{
    return QUrl();
}
