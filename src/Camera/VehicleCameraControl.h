#pragma once

#include <QtCore/QObject>

class Vehicle;
struct mavlink_camera_information_t;

// Stand-in until the camera support lands: one MAVLink camera of a vehicle.
class VehicleCameraControl : public QObject
{
    Q_OBJECT

public:
    VehicleCameraControl(const mavlink_camera_information_t *info, Vehicle *vehicle, int compID,
                         QObject *parent = nullptr);
    ~VehicleCameraControl() override;

    Vehicle *vehicle() const { return _vehicle; }
    int compID() const { return _compID; }

private:
    Vehicle *_vehicle = nullptr;
    int _compID = 0;
};
