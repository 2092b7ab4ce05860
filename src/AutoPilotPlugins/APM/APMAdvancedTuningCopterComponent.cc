/*
 * Supplies the texts and page addresses of the advanced tuning page, which exists only for
 * multi-rotors.
 */
#include "APMAdvancedTuningCopterComponent.h"

#include "MAVLink/OBKMAVLink.h"
#include "Vehicle/Vehicle.h"

OBK_LOGGING_CATEGORY(APMAdvancedTuningCopterComponentLog, "AutoPilotPlugins.APM.APMAdvancedTuningCopterComponent")

APMAdvancedTuningCopterComponent::APMAdvancedTuningCopterComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::UnknownVehicleComponent, parent)
    , _name(tr("Tuning - Advanced"))
{
}

QString APMAdvancedTuningCopterComponent::description() const
{
    return tr("Advanced rate controller PID tuning with live telemetry charts.");
}

QUrl APMAdvancedTuningCopterComponent::setupSource() const
{
    // The class is worked out from the vehicle type on each call, so nothing is cached here.
    // Without a vehicle, or for another class such as a fixed wing, the address is empty and there
    // is no page to load.
    if (!vehicle() || OBKMAVLink::vehicleClass(vehicle()->vehicleType()) != OBKMAVLink::VehicleClassMultiRotor) {
        return QUrl();
    }
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/APMAdvancedTuningCopterComponent.qml"));
}

QUrl APMAdvancedTuningCopterComponent::summaryQmlSource() const
{
    return QUrl();
}
