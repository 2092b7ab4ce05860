/*
 * Gives the ESC page its description and the resource URLs of its setup and summary QML. These are
 * fixed apart from translation, so none of them depends on the vehicle's type or state.
 */
#include "APMESCComponent.h"

OBK_LOGGING_CATEGORY(APMESCComponentLog, "AutoPilotPlugins.APM.APMESCComponent")

APMESCComponent::APMESCComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::KnownESCVehicleComponent, parent)
    , _name(tr("ESC"))
{
}

QString APMESCComponent::description() const
{
    return tr("Configure and calibrate Electronic Speed Controllers.");
}

QUrl APMESCComponent::setupSource() const
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/APMESCComponent.qml"));
}

QUrl APMESCComponent::summaryQmlSource() const
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/APMESCComponentSummary.qml"));
}
