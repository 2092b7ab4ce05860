#include "APMMotorComponent.h"

OBK_LOGGING_CATEGORY(APMMotorComponentLog, "AutoPilotPlugins.APM.APMMotorComponent")

APMMotorComponent::APMMotorComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : MotorComponent(vehicle, autopilot, AutoPilotPlugin::UnknownVehicleComponent, parent)
{
}

QUrl APMMotorComponent::setupSource() const
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/APMMotorComponent.qml"));
}
