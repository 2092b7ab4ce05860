/*
 * Supplies the flight modes entry of the vehicle setup with its text, its pages and its section
 * headings.
 */
#include "FlightModesComponent.h"

OBK_LOGGING_CATEGORY(FlightModesComponentLog, "AutoPilotPlugins.FlightModesComponent")

FlightModesComponent::FlightModesComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::KnownFlightModesVehicleComponent, parent)
{
}

QString FlightModesComponent::description() const
{
    return tr("Configure transmitter switch assignments and flight mode selection.");
}

QUrl FlightModesComponent::setupSource() const
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/PX4FlightModes.qml"));
}

QUrl FlightModesComponent::summaryQmlSource() const
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/PX4FlightModesComponentSummary.qml"));
}

// The headings are translated, so they vary with the language and do not serve as fixed keys.
QStringList FlightModesComponent::sections() const
{
    return {tr("Flight Modes"), tr("Switch Settings")};
}
