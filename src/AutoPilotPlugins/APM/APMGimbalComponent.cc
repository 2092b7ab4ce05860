/*
 * Describes the gimbal page to the vehicle setup list. The translated name is fixed at
 * construction, the setup address points to a QML resource, and the empty summary address means
 * this component supplies no summary page.
 */
#include "APMGimbalComponent.h"

OBK_LOGGING_CATEGORY(APMGimbalComponentLog, "AutoPilotPlugins.APM.APMGimbalComponent")

APMGimbalComponent::APMGimbalComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::UnknownVehicleComponent, parent)
    , _name(tr("Gimbal"))
{
}

QString APMGimbalComponent::description() const
{
    return tr("Configure camera mount type and stabilization settings.");
}

QUrl APMGimbalComponent::setupSource() const
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/APMGimbalComponent.qml"));
}

QUrl APMGimbalComponent::summaryQmlSource() const
{
    return QUrl();
}
