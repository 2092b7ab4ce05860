/*
 * Answers each feature question from the vehicle's current state: through a direct call to its
 * firmware plug-in, through a capability flag checked by _capable, or, for terrainFrame, from the
 * firmware type alone. Without a plug-in, the answers that depend on one are false. The type is
 * registered with QML at application start, so that QML can name it.
 */
#include "VehicleSupports.h"

#include "FirmwarePlugin/FirmwarePlugin.h"
#include "Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtQml/qqml.h>

VehicleSupports::VehicleSupports(Vehicle *vehicle)
    : QObject(vehicle)
    , _vehicle(vehicle)
{
}

FirmwarePlugin *VehicleSupports::_plugin() const
{
    return _vehicle->firmwarePlugin();
}

// A missing plug-in counts as lacking the capability, so callers can combine results without a
// null check of their own.
bool VehicleSupports::_capable(int capabilities) const
{
    const FirmwarePlugin *plugin = _plugin();
    return plugin && plugin->isCapable(_vehicle, FirmwarePlugin::FirmwareCapabilities(capabilities));
}

bool VehicleSupports::throttleModeCenterZero() const
{
    return _plugin() && _plugin()->supportsThrottleModeCenterZero();
}

bool VehicleSupports::negativeThrust() const
{
    return _plugin() && _plugin()->supportsNegativeThrust(_vehicle);
}

bool VehicleSupports::jsButton() const
{
    return _plugin() && _plugin()->supportsJSButton();
}

bool VehicleSupports::radio() const
{
    return _plugin() && _plugin()->supportsRadio();
}

bool VehicleSupports::motorInterference() const
{
    return _plugin() && _plugin()->supportsMotorInterference();
}

bool VehicleSupports::smartRTL() const
{
    return _plugin() && _plugin()->supportsSmartRTL();
}

// Does not ask the plug-in, so it has an answer even without one: false for PX4, true for other
// firmware.
bool VehicleSupports::terrainFrame() const
{
    return !_vehicle->px4Firmware();
}

bool VehicleSupports::guidedMode() const
{
    return _capable(FirmwarePlugin::CapabilityGuidedMode);
}

bool VehicleSupports::pauseVehicle() const
{
    return _capable(FirmwarePlugin::CapabilityPauseVehicle);
}

bool VehicleSupports::orbitMode() const
{
    return _capable(FirmwarePlugin::CapabilityOrbitMode);
}

bool VehicleSupports::roiMode() const
{
    return _capable(FirmwarePlugin::CapabilityROIMode);
}

bool VehicleSupports::takeoffMissionCommand() const
{
    return _capable(FirmwarePlugin::CapabilityTakeoff);
}

bool VehicleSupports::guidedTakeoffWithAltitude() const
{
    return _capable(FirmwarePlugin::CapabilityGuidedTakeoffWithAltitude);
}

bool VehicleSupports::guidedTakeoffWithoutAltitude() const
{
    // With both flags set this is false and guidedTakeoffWithAltitude is true, so the two never
    // offer takeoff together.
    return _capable(FirmwarePlugin::CapabilityTakeoff) && !_capable(FirmwarePlugin::CapabilityGuidedTakeoffWithAltitude);
}

bool VehicleSupports::changeHeading() const
{
    return _capable(FirmwarePlugin::CapabilityChangeHeading);
}

// QML binds to it but never creates it.
static void obkRegisterVehicleSupportsQmlType()
{
    qmlRegisterUncreatableType<VehicleSupports>("OBK", 1, 0, "VehicleSupports",
                                                QStringLiteral("Each vehicle makes its own"));
}
// Qt calls the function when the application object is constructed, so the type is known to QML
// loaded after that.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterVehicleSupportsQmlType)
