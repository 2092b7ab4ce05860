/*
 * Adapts the common motor component to ArduPilot by choosing the setup page. The choice is made on
 * each call, and a submarine gets its own page, while other types or no vehicle get the standard
 * one.
 */
#include "APMMotorComponent.h"

#include "Vehicle/Vehicle.h"

OBK_LOGGING_CATEGORY(APMMotorComponentLog, "AutoPilotPlugins.APM.APMMotorComponent")

APMMotorComponent::APMMotorComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : MotorComponent(vehicle, autopilot, AutoPilotPlugin::UnknownVehicleComponent, parent)
{
}

QUrl APMMotorComponent::setupSource() const
{
    if (vehicle() && vehicle()->vehicleType() == MAV_TYPE_SUBMARINE) {
        return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/APMSubMotorComponent.qml"));
    }
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/APMMotorComponent.qml"));
}
