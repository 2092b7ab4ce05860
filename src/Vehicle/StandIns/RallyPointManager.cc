/*
 * Answers each load with a queued loadComplete, raised from the event loop, without fetching any
 * points.
 */
#include "RallyPointManager.h"

#include <QtCore/QMetaObject>

RallyPointManager::RallyPointManager(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
{
}

void RallyPointManager::loadFromVehicle()
{
    QMetaObject::invokeMethod(this, [this] { emit loadComplete(); }, Qt::QueuedConnection);
}
