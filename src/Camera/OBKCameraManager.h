#pragma once

#include <QtCore/QObject>

class Vehicle;

// Stand-in until the camera support lands: the vehicle's camera manager.
class OBKCameraManager : public QObject
{
    Q_OBJECT

public:
    explicit OBKCameraManager(Vehicle *vehicle);
    ~OBKCameraManager() override;

    Vehicle *vehicle() const { return _vehicle; }

private:
    Vehicle *_vehicle = nullptr;
};
