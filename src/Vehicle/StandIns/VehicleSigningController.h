#pragma once

#include <QtCore/QObject>

class Vehicle;

// Thin stand-in for MAVLink signing of the vehicle's links, until it is built: it exists in the vehicle's creation order
// and takes the calls the vehicle makes, doing nothing with them.
class VehicleSigningController : public QObject
{
    Q_OBJECT

public:
    explicit VehicleSigningController(Vehicle *vehicle, QObject *parent = nullptr);

private:
    Vehicle *_vehicle = nullptr;
};
