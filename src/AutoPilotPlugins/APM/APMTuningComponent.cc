/*
 * Describes the tuning page, whose setup QML depends on the kind of vehicle. The class is looked
 * up again at each call, not stored.
 */
#include "APMTuningComponent.h"

#include "MAVLink/OBKMAVLink.h"
#include "Vehicle/Vehicle.h"

OBK_LOGGING_CATEGORY(APMTuningComponentLog, "AutoPilotPlugins.APM.APMTuningComponent")

APMTuningComponent::APMTuningComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::UnknownVehicleComponent, parent)
    , _name(tr("Tuning"))
{
}

QString APMTuningComponent::description() const
{
    return tr("Configure flight performance and controller parameters.");
}

QUrl APMTuningComponent::setupSource() const
{
    // The null check must come first, as vehicleType() is read through the pointer. A rover, for
    // example, gets an empty URL.
    if (!vehicle() || OBKMAVLink::vehicleClass(vehicle()->vehicleType()) != OBKMAVLink::VehicleClassMultiRotor) {
        return QUrl();
    }
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/APMTuningCopterComponent.qml"));
}

QUrl APMTuningComponent::summaryQmlSource() const
{
    return QUrl();
}

QString APMTuningComponent::vehicleConfigJson() const
{
    // A ":/" resource path for file access, not a "qrc:/" URL.
    return QStringLiteral(":/qml/Orbisk/VehicleSetup/VehicleConfig/APMTuningCopter.VehicleConfig.json");
}
