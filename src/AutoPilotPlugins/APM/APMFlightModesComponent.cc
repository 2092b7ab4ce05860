/*
 * Supplies the flight modes page's description and the resource URLs of its setup and summary QML.
 * APMAutoPilotPlugin leaves this page out for subs from 3.5.0 on, and elsewhere names the frame,
 * then the radio, as pages to finish first.
 */
#include "APMFlightModesComponent.h"

OBK_LOGGING_CATEGORY(APMFlightModesComponentLog, "AutoPilotPlugins.APM.APMFlightModesComponent")

APMFlightModesComponent::APMFlightModesComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::KnownFlightModesVehicleComponent, parent)
    , _name(tr("Flight Modes"))
{
}

QString APMFlightModesComponent::description() const
{
    return tr("Configure transmitter switch assignments and flight mode selection.");
}

QUrl APMFlightModesComponent::setupSource() const
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/APMFlightModesComponent.qml"));
}

QUrl APMFlightModesComponent::summaryQmlSource() const
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/APMFlightModesComponentSummary.qml"));
}
