#pragma once

#include <QtCore/QObject>

class Vehicle;

// Thin stand-in for the flown track, until it is built: it exists in the vehicle's creation order
// and takes the calls the vehicle makes, doing nothing with them.
class TrajectoryPoints : public QObject
{
    Q_OBJECT

public:
    explicit TrajectoryPoints(Vehicle *vehicle, QObject *parent = nullptr);

    void clear();

private:
    Vehicle *_vehicle = nullptr;
};
