/*
 * Chooses the failsafe page's texts and QML by vehicle type. The description switches on the
 * MAVLink type itself, while both page URLs go through APMFlightSafetyComponent::pageKind(), so
 * the two pages agree on which vehicles are supported. A null vehicle counts as MAV_TYPE_GENERIC
 * throughout.
 */
#include "APMFailsafesComponent.h"

#include "APMFlightSafetyComponent.h"
#include "Vehicle/Vehicle.h"

OBK_LOGGING_CATEGORY(APMFailsafesComponentLog, "AutoPilotPlugins.APM.APMFailsafesComponent")

namespace {
// Takes a bare file name and puts the setup folder's resource path before it.
QUrl failsafesPage(const char *file)
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/") + QLatin1String(file));
}
} // namespace

APMFailsafesComponent::APMFailsafesComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::UnknownVehicleComponent, parent)
    , _name(tr("Failsafes"))
{
}

QString APMFailsafesComponent::description() const
{
    switch (_vehicle ? _vehicle->vehicleType() : MAV_TYPE_GENERIC) {
    case MAV_TYPE_FIXED_WING:
        return tr("Configure battery, GCS, and throttle failsafes.");
    case MAV_TYPE_GROUND_ROVER:
        return tr("Configure battery, GCS, throttle, and EKF failsafes.");
    case MAV_TYPE_SUBMARINE:
        return tr("Configure failsafe actions and leak detection.");
    default:
        return tr("Configure battery, GCS, RC, throttle, EKF, and dead reckoning failsafes.");
    }
}

QUrl APMFailsafesComponent::setupSource() const
{
    const auto kind = APMFlightSafetyComponent::pageKind(_vehicle ? _vehicle->vehicleType() : MAV_TYPE_GENERIC);
    // Standard and Sub vehicles share one setup page; only their summaries differ.
    return kind == APMFlightSafetyComponent::PageKind::NotSupported ? failsafesPage("APMNotSupported.qml") : failsafesPage("APMFailsafesComponent.qml");
}

QUrl APMFailsafesComponent::summaryQmlSource() const
{
    switch (APMFlightSafetyComponent::pageKind(_vehicle ? _vehicle->vehicleType() : MAV_TYPE_GENERIC)) {
    case APMFlightSafetyComponent::PageKind::Standard:
        return failsafesPage("APMFailsafesComponentSummary.qml");
    case APMFlightSafetyComponent::PageKind::Sub:
        return failsafesPage("APMFailsafesComponentSummarySub.qml");
    case APMFlightSafetyComponent::PageKind::NotSupported:
        break;
    }
    // Reached for NotSupported: there is no summary, so the URL is empty, while setupSource()
    // still returns a page.
    return QUrl();
}

QString APMFailsafesComponent::vehicleConfigJson() const
{
    // A ":/" path is the form Qt's file classes open, unlike the "qrc:/" URLs used for QML above.
    return QStringLiteral(":/qml/Orbisk/VehicleSetup/VehicleConfig/APMFailsafes.VehicleConfig.json");
}
