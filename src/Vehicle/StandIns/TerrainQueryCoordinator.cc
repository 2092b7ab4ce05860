/*
 * Sends the region-of-interest command in whichever of two forms the vehicle's capability bits
 * allow.
 */
#include "TerrainQueryCoordinator.h"

#include "Vehicle/Vehicle.h"

#include "MAVLinkLib.h"

#include <limits>

TerrainQueryCoordinator::TerrainQueryCoordinator(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
{
}

void TerrainQueryCoordinator::sendROILocation(const QGeoCoordinate &coordinate, MAV_FRAME frame, double altitude)
{
    // In MAVLink commands NaN marks a parameter as not given, whereas 0 could be read as a real
    // value.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const int compId = _vehicle->defaultComponentId();
    if (_vehicle->capabilityBits() & MAV_PROTOCOL_CAPABILITY_COMMAND_INT) {
        _vehicle->sendCommandInt(compId, MAV_CMD_DO_SET_ROI_LOCATION, frame, nan, nan, nan, nan,
                                 coordinate.latitude(), coordinate.longitude(), float(altitude));
    } else {
        // COMMAND_LONG has no frame field, so `frame` is dropped here, and its float parameters
        // cost latitude and longitude some precision.
        _vehicle->sendCommandLong(compId, MAV_CMD_DO_SET_ROI_LOCATION, true, nan, nan, nan, nan,
                                  float(coordinate.latitude()), float(coordinate.longitude()), float(altitude));
    }
}
