/*
 * Describes the servo output setup page to the shared component list: its texts and the QML file
 * to load. Nothing here reads or writes a parameter.
 */
#include "APMServoComponent.h"

OBK_LOGGING_CATEGORY(APMServoComponentLog, "AutoPilotPlugins.APM.APMServoComponent")

APMServoComponent::APMServoComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::UnknownVehicleComponent, parent)
    , _name(tr("Servo Outputs"))
{
}

QString APMServoComponent::description() const
{
    return tr("Configure servo PWM limits, trim, direction, and function assignment.");
}

QUrl APMServoComponent::setupSource() const
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/APMServoComponent.qml"));
}

QUrl APMServoComponent::summaryQmlSource() const
{
    // An empty URL means this page supplies no summary QML.
    return QUrl();
}
