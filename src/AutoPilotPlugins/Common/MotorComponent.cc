/*
 * Supplies the text and the QML address of the manual motor test page. The component kind comes
 * from the caller, whereas JoystickComponent fixes its own.
 */
#include "MotorComponent.h"

OBK_LOGGING_CATEGORY(MotorComponentLog, "AutoPilotPlugins.MotorComponent")

MotorComponent::MotorComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, AutoPilotPlugin::KnownVehicleComponent kind,
                               QObject *parent)
    : VehicleComponent(vehicle, autopilot, kind, parent)
    , _name(tr("Motors"))
{
}

QString MotorComponent::description() const
{
    return tr("Motors Setup is used to manually test motor control and direction.");
}

QUrl MotorComponent::setupSource() const
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/MotorComponent.qml"));
}
