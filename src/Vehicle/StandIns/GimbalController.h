#pragma once

#include <QtCore/QObject>

class Vehicle;

// Thin stand-in for the gimbal-manager protocol, until it is built: it exists in the vehicle's creation order
// and takes the calls the vehicle makes, doing nothing with them.
class GimbalController : public QObject
{
    Q_OBJECT

public:
    explicit GimbalController(Vehicle *vehicle, QObject *parent = nullptr);

private:
    Vehicle *_vehicle = nullptr;
};
