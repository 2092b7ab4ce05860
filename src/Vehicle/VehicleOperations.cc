/*
 * Carries out the operator's flight actions on one vehicle. Each guided action first asks what the
 * vehicle supports, shows a message and stops if it does not, then either hands over to the
 * firmware plug-in or builds the MAVLink command here. Orbit and clearing the region of interest
 * are built here, as COMMAND_INT or COMMAND_LONG depending on the vehicle's capability bits.
 * Setting a region of interest goes through the terrain query coordinator instead.
 */
#include "VehicleOperations.h"

#include "FirmwarePlugin/FirmwarePlugin.h"
#include "Utilities/OBKAppMessages.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/TerrainQueryCoordinator.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/VehicleSupports.h"

#include "MAVLinkLib.h"

#include <QtCore/QCoreApplication>

#include <cmath>
#include <limits>

OBK_LOGGING_CATEGORY(VehicleOperationsLog, "Vehicle.VehicleOperations")

namespace {

// Bounds the altitude on both sides, and the limit itself is already refused: 82999 is sent, 83000
// is not.
constexpr double kRoiAltitudeLimitMeters = 83000;
constexpr float kOrbitYawBehaviour = 5.0f; // MAV_CMD_DO_ORBIT param3: the vehicle's own default

const QString &guidedRefusal()
{
    // Translated on the first refusal and kept from then on, so later calls return the same text.
    static const QString text = QCoreApplication::translate("Vehicle", "Guided mode not supported by Vehicle.");
    return text;
}

} // namespace

VehicleOperations::VehicleOperations(Vehicle *vehicle)
    : QObject(vehicle)
    , _vehicle(vehicle)
{
}

// Shows the refusal itself, so callers just return on false and must not report it a second time.
bool VehicleOperations::_guidedCheck() const
{
    if (!_vehicle->supports()->guidedMode()) {
        showAppMessage(guidedRefusal());
        return false;
    }
    return true;
}

// Read from the capability bits at each call, so the choice of command form follows what the
// vehicle has reported by then.
bool VehicleOperations::_commandIntCapable() const
{
    return (_vehicle->capabilityBits() & MAV_PROTOCOL_CAPABILITY_COMMAND_INT) != 0;
}

void VehicleOperations::guidedModeRTL(bool smartRTL)
{
    if (_guidedCheck()) {
        _vehicle->firmwarePlugin()->guidedModeRTL(_vehicle, smartRTL);
    }
}

void VehicleOperations::guidedModeLand()
{
    if (_guidedCheck()) {
        _vehicle->firmwarePlugin()->guidedModeLand(_vehicle);
    }
}

void VehicleOperations::guidedModeTakeoff(double altitudeRelative)
{
    if (_guidedCheck()) {
        _vehicle->firmwarePlugin()->guidedModeTakeoff(_vehicle, altitudeRelative);
    }
}

void VehicleOperations::guidedModeChangeAltitude(double altitudeChange, bool pauseVehicle)
{
    if (_guidedCheck()) {
        _vehicle->firmwarePlugin()->guidedModeChangeAltitude(_vehicle, altitudeChange, pauseVehicle);
    }
}

void VehicleOperations::guidedModeChangeHeading(const QGeoCoordinate &headingCoord)
{
    // Heading has a support flag of its own; the general guided mode check is not made here.
    if (!_vehicle->supports()->changeHeading()) {
        showAppMessage(QCoreApplication::translate("Vehicle", "Change Heading not supported by Vehicle."));
        return;
    }
    _vehicle->firmwarePlugin()->guidedModeChangeHeading(_vehicle, headingCoord);
}

void VehicleOperations::guidedModeChangeGroundSpeedMetersSecond(double groundspeed)
{
    if (_guidedCheck()) {
        _vehicle->firmwarePlugin()->guidedModeChangeGroundSpeedMetersSecond(_vehicle, groundspeed);
    }
}

void VehicleOperations::guidedModeChangeEquivalentAirspeedMetersSecond(double airspeed)
{
    if (_guidedCheck()) {
        _vehicle->firmwarePlugin()->guidedModeChangeEquivalentAirspeedMetersSecond(_vehicle, airspeed);
    }
}

void VehicleOperations::guidedModeOrbit(const QGeoCoordinate &centerCoord, double radius, double amslAltitude)
{
    if (!_vehicle->supports()->orbitMode()) {
        showAppMessage(QStringLiteral("Orbit mode not supported by Vehicle."));
        return;
    }
    // NaN is MAVLink's way to leave a command parameter unset, so the vehicle uses its own value.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const int compId = _vehicle->defaultComponentId();
    // COMMAND_INT carries latitude and longitude as scaled integers, while COMMAND_LONG has floats
    // only. Near 47 degrees neighbouring floats lie about 0.0000038 degrees apart, some 0.4 m on
    // the ground, so the long form is just the fallback.
    if (_commandIntCapable()) {
        _vehicle->sendCommandInt(compId, MAV_CMD_DO_ORBIT, MAV_FRAME_GLOBAL, float(radius), nan, kOrbitYawBehaviour,
                                 nan, centerCoord.latitude(), centerCoord.longitude(), float(amslAltitude));
    } else {
        _vehicle->sendCommandLong(compId, MAV_CMD_DO_ORBIT, true, float(radius), nan, kOrbitYawBehaviour, nan,
                                  float(centerCoord.latitude()), float(centerCoord.longitude()), float(amslAltitude));
    }
}

void VehicleOperations::guidedModeROI(const QGeoCoordinate &centerCoord)
{
    // An invalid coordinate is dropped without a message, even before the support check.
    if (!centerCoord.isValid()) {
        return;
    }
    if (!_vehicle->supports()->roiMode()) {
        showAppMessage(QStringLiteral("ROI mode not supported by Vehicle."));
        return;
    }
    TerrainQueryCoordinator *terrain = _vehicle->terrainQueryCoordinator();
    // On PX4 the altitude in the coordinate is not checked here, since the coordinator gets the
    // whole coordinate; other firmware gets it as an altitude relative to home.
    if (_vehicle->px4Firmware()) {
        terrain->roiWithTerrain(centerCoord);
    } else {
        // A NaN altitude fails both comparisons and goes out as it is.
        const double altitude = centerCoord.altitude();
        if (altitude >= kRoiAltitudeLimitMeters || altitude <= -kRoiAltitudeLimitMeters) {
            qCDebug(VehicleOperationsLog) << "ROI altitude out of range" << altitude;
            return;
        }
        terrain->sendROICommand(centerCoord, MAV_FRAME_GLOBAL_RELATIVE_ALT, float(altitude));
    }
    // Sent once the request is handed over, not when the vehicle accepts it. The early returns
    // above skip it, so a refused point is not announced.
    emit _vehicle->roiCoordChanged(centerCoord);
}

void VehicleOperations::stopGuidedModeROI()
{
    if (!_vehicle->supports()->roiMode()) {
        showAppMessage(QStringLiteral("ROI mode not supported by Vehicle."));
        return;
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const int compId = _vehicle->defaultComponentId();
    if (_commandIntCapable()) {
        _vehicle->sendCommandInt(compId, MAV_CMD_DO_SET_ROI_NONE, MAV_FRAME_GLOBAL, nan, nan, nan, nan,
                                 double(nan), double(nan), nan);
    } else {
        _vehicle->sendCommandLong(compId, MAV_CMD_DO_SET_ROI_NONE, true, nan, nan, nan, nan, nan, nan, nan);
    }
}

void VehicleOperations::pauseVehicle()
{
    // Depends on pause support alone, so a vehicle without guided mode may still be paused.
    if (!_vehicle->supports()->pauseVehicle()) {
        showAppMessage(QStringLiteral("Pause not supported by vehicle."));
        return;
    }
    _vehicle->firmwarePlugin()->pauseVehicle(_vehicle);
}

void VehicleOperations::virtualTabletJoystickValue(double roll, double pitch, double yaw, double thrust)
{
    // A real joystick flies the active vehicle: the on-screen one must not fight it.
    const MultiVehicleManager *vehicles = MultiVehicleManager::instance();
    // Both conditions count: a vehicle that is not the active one still takes the on-screen
    // values, even with its joystick enabled.
    if (vehicles && vehicles->activeVehicle() == _vehicle && _vehicle->joystickEnabled()) {
        return;
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    _vehicle->sendJoystickDataThreadSafe(float(roll), float(pitch), float(yaw), float(thrust), 0, 0, nan, nan, nan,
                                         nan, nan, nan, nan, nan);
}
