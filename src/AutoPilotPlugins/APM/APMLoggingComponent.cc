/*
 * Describes the logging page to the vehicle setup list. It names two resources: a QML page, given
 * as a qrc address, and a JSON configuration, given as a resource path with a leading colon.
 */
#include "APMLoggingComponent.h"

OBK_LOGGING_CATEGORY(APMLoggingComponentLog, "AutoPilotPlugins.APM.APMLoggingComponent")

APMLoggingComponent::APMLoggingComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::UnknownVehicleComponent, parent)
    , _name(tr("Logging"))
{
}

QString APMLoggingComponent::description() const
{
    return tr("Configure ArduPilot logging parameters.");
}

QUrl APMLoggingComponent::setupSource() const
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/APMLoggingComponent.qml"));
}

QString APMLoggingComponent::vehicleConfigJson() const
{
    // The colon form is what Qt's file classes open; a qrc address would not work with them.
    return QStringLiteral(":/qml/Orbisk/VehicleSetup/VehicleConfig/APMLogging.VehicleConfig.json");
}
