#include "VehicleCameraControl.h"

VehicleCameraControl::VehicleCameraControl(const mavlink_camera_information_t *info, Vehicle *vehicle, int compID,
                                           QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
    , _compID(compID)
{
    Q_UNUSED(info)
}

VehicleCameraControl::~VehicleCameraControl() = default;
