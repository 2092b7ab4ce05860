/*
 * Answers a load request with a queued loadComplete, so listeners hear it from the event loop.
 */
#include "GeoFenceManager.h"

#include <QtCore/QMetaObject>

GeoFenceManager::GeoFenceManager(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
{
}

void GeoFenceManager::loadFromVehicle()
{
    QMetaObject::invokeMethod(this, [this] { emit loadComplete(); }, Qt::QueuedConnection);
}
