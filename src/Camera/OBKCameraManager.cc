#include "OBKCameraManager.h"

#include "Vehicle/Vehicle.h"

OBKCameraManager::OBKCameraManager(Vehicle *vehicle)
    : QObject(vehicle)
    , _vehicle(vehicle)
{
}

OBKCameraManager::~OBKCameraManager() = default;

void OBKCameraManager::setCurrentCamera(MavlinkCameraControlInterface *camera)
{
    _currentCamera = camera;
    emit streamChanged();
}
