#pragma once

#include <QtCore/QObject>

class Vehicle;

// Thin stand-in for health and arming-check report, until it is built: it exists in the vehicle's creation order
// and takes the calls the vehicle makes, doing nothing with them.
class HealthAndArmingCheckReport : public QObject
{
    Q_OBJECT

public:
    explicit HealthAndArmingCheckReport(Vehicle *vehicle, QObject *parent = nullptr);

private:
    Vehicle *_vehicle = nullptr;
};
