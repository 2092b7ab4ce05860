#pragma once

#include <QtCore/QObject>

class MavlinkCameraControlInterface;
class Vehicle;

// Stand-in until the camera support lands: the vehicle's camera manager.
class OBKCameraManager : public QObject
{
    Q_OBJECT

public:
    explicit OBKCameraManager(Vehicle *vehicle);
    ~OBKCameraManager() override;

    Vehicle *vehicle() const { return _vehicle; }

    // The current camera, or null; emits streamChanged when it or its streams change.
    MavlinkCameraControlInterface *currentCameraInstance() const { return _currentCamera; }
    void setCurrentCamera(MavlinkCameraControlInterface *camera);

signals:
    void streamChanged();

private:
    Vehicle *_vehicle = nullptr;
    MavlinkCameraControlInterface *_currentCamera = nullptr;
};
