/*
 * Chooses the plug-in for a vehicle from its MAVLink autopilot and vehicle type. The autopilot is
 * checked first, then the vehicle type picks one of four cached pointers, and an empty one is
 * filled before it is returned. Vehicles of the same kind therefore share one plug-in object, so
 * nothing specific to a single vehicle may be stored in it.
 */
#include "APMFirmwarePluginFactory.h"

#include "FirmwarePlugin/APM/ArduCopterFirmwarePlugin.h"
#include "FirmwarePlugin/APM/ArduPlaneFirmwarePlugin.h"
#include "FirmwarePlugin/APM/ArduRoverFirmwarePlugin.h"
#include "FirmwarePlugin/APM/ArduSubFirmwarePlugin.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(APMFirmwarePluginFactoryLog, "FirmwarePlugin.APMFirmwarePluginFactory")

APMFirmwarePluginFactory::APMFirmwarePluginFactory() = default;

APMFirmwarePluginFactory *APMFirmwarePluginFactory::instance()
{
    // The function-local static runs the constructor once, on the first call; later calls return
    // the same pointer.
    static APMFirmwarePluginFactory *const factory = new APMFirmwarePluginFactory();
    return factory;
}

QList<int> APMFirmwarePluginFactory::supportedFirmwareClasses() const
{
    return {MAV_AUTOPILOT_ARDUPILOTMEGA};
}

FirmwarePlugin *APMFirmwarePluginFactory::firmwarePluginForAutopilot(int autopilotType, int vehicleType)
{
    if (autopilotType != MAV_AUTOPILOT_ARDUPILOTMEGA) {
        return nullptr;
    }
    switch (vehicleType) {
    case MAV_TYPE_QUADROTOR:
    case MAV_TYPE_HEXAROTOR:
    case MAV_TYPE_OCTOROTOR:
    case MAV_TYPE_TRICOPTER:
    case MAV_TYPE_COAXIAL:
    case MAV_TYPE_HELICOPTER:
        if (!_copterPlugin) {
            _copterPlugin = new ArduCopterFirmwarePlugin(this);
        }
        return _copterPlugin;
    // VTOL types share the plane plug-in with fixed wings, so a tiltrotor and a plain aeroplane
    // get the same object.
    case MAV_TYPE_VTOL_TAILSITTER_DUOROTOR:
    case MAV_TYPE_VTOL_TAILSITTER_QUADROTOR:
    case MAV_TYPE_VTOL_TILTROTOR:
    case MAV_TYPE_VTOL_FIXEDROTOR:
    case MAV_TYPE_VTOL_TAILSITTER:
    case MAV_TYPE_VTOL_TILTWING:
    case MAV_TYPE_VTOL_RESERVED5:
    case MAV_TYPE_FIXED_WING:
        if (!_planePlugin) {
            _planePlugin = new ArduPlaneFirmwarePlugin(this);
        }
        return _planePlugin;
    case MAV_TYPE_GROUND_ROVER:
    case MAV_TYPE_SURFACE_BOAT:
        if (!_roverPlugin) {
            _roverPlugin = new ArduRoverFirmwarePlugin(this);
        }
        return _roverPlugin;
    case MAV_TYPE_SUBMARINE:
        if (!_subPlugin) {
            _subPlugin = new ArduSubFirmwarePlugin(this);
        }
        return _subPlugin;
    // A vehicle type not listed above gives null even for an ArduPilot autopilot, so callers must
    // check the result.
    default:
        return nullptr;
    }
}
