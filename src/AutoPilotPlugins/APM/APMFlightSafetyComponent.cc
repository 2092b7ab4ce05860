/*
 * Chooses the flight-safety pages by vehicle type. pageKind sorts the MAVLink type into one of
 * three groups, and both the setup and the summary address switch on that result, so the two stay
 * in step. Types outside the list, and a component without a vehicle, end at the shared page for
 * unsupported vehicles.
 */
#include "APMFlightSafetyComponent.h"

#include "Vehicle/Vehicle.h"

OBK_LOGGING_CATEGORY(APMFlightSafetyComponentLog, "AutoPilotPlugins.APM.APMFlightSafetyComponent")

namespace {
// Takes a bare file name and adds the common resource folder in front, giving a complete qrc
// address.
QUrl safetyPage(const char *file)
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/") + QLatin1String(file));
}
} // namespace

APMFlightSafetyComponent::APMFlightSafetyComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::KnownSafetyVehicleComponent, parent)
    , _name(tr("Flight Safety"))
{
}

// Static and free of side effects, so a type can be sorted without a component. A new vehicle type
// must be added here to get a page of its own; until then it falls into the default case.
APMFlightSafetyComponent::PageKind APMFlightSafetyComponent::pageKind(int mavType)
{
    switch (mavType) {
    case MAV_TYPE_FIXED_WING:
    case MAV_TYPE_QUADROTOR:
    case MAV_TYPE_COAXIAL:
    case MAV_TYPE_HELICOPTER:
    case MAV_TYPE_GROUND_ROVER:
    case MAV_TYPE_HEXAROTOR:
    case MAV_TYPE_OCTOROTOR:
    case MAV_TYPE_TRICOPTER:
        return PageKind::Standard;
    case MAV_TYPE_SUBMARINE:
        return PageKind::Sub;
    default:
        return PageKind::NotSupported;
    }
}

QString APMFlightSafetyComponent::description() const
{
    return tr("Configure Return to Launch, geofence, and arming checks.");
}

QUrl APMFlightSafetyComponent::setupSource() const
{
    // Without a vehicle the generic type is used, which pageKind does not list, so the result is
    // the unsupported page.
    switch (pageKind(_vehicle ? _vehicle->vehicleType() : MAV_TYPE_GENERIC)) {
    case PageKind::Standard:
        return safetyPage("APMFlightSafetyComponent.qml");
    case PageKind::Sub:
        return safetyPage("APMFlightSafetyComponentSub.qml");
    case PageKind::NotSupported:
        break;
    }
    return safetyPage("APMNotSupported.qml");
}

QUrl APMFlightSafetyComponent::summaryQmlSource() const
{
    // Uses the same fallback as setupSource, so a submarine gets both of its own files and an
    // unlisted type gets the unsupported page twice.
    switch (pageKind(_vehicle ? _vehicle->vehicleType() : MAV_TYPE_GENERIC)) {
    case PageKind::Standard:
        return safetyPage("APMFlightSafetyComponentSummary.qml");
    case PageKind::Sub:
        return safetyPage("APMFlightSafetyComponentSummarySub.qml");
    case PageKind::NotSupported:
        break;
    }
    return safetyPage("APMNotSupported.qml");
}

QString APMFlightSafetyComponent::vehicleConfigJson() const
{
    return QStringLiteral(":/qml/Orbisk/VehicleSetup/VehicleConfig/APMFlightSafety.VehicleConfig.json");
}
