#pragma once

#include <QtCore/QObject>

class Vehicle;

// Thin stand-in for terrain-aware home, region of interest and altitude commands, until it is built: it exists in the vehicle's creation order
// and takes the calls the vehicle makes, doing nothing with them.
class TerrainQueryCoordinator : public QObject
{
    Q_OBJECT

public:
    explicit TerrainQueryCoordinator(Vehicle *vehicle, QObject *parent = nullptr);

private:
    Vehicle *_vehicle = nullptr;
};
