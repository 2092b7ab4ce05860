/*
 * Supplies the airspeed page's description and the resource URLs of its setup and summary QML.
 * APMAutoPilotPlugin creates the page only when the vehicle has the ARSPD_TYPE parameter, and the
 * base class receives UnknownVehicleComponent as its kind.
 */
#include "APMAirspeedComponent.h"

OBK_LOGGING_CATEGORY(APMAirspeedComponentLog, "AutoPilotPlugins.APM.APMAirspeedComponent")

APMAirspeedComponent::APMAirspeedComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::UnknownVehicleComponent, parent)
    , _name(tr("Airspeed"))
{
}

QString APMAirspeedComponent::description() const
{
    return tr("Configure airspeed sensor type and calibration.");
}

QUrl APMAirspeedComponent::setupSource() const
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/APMAirspeedComponent.qml"));
}

QUrl APMAirspeedComponent::summaryQmlSource() const
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/APMAirspeedComponentSummary.qml"));
}
