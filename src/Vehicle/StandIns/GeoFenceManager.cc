#include "GeoFenceManager.h"

GeoFenceManager::GeoFenceManager(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
{
}
