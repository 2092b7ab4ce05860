#include "MissionManager.h"

#include <QtCore/QMetaObject>

MissionManager::MissionManager(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
{
}

void MissionManager::loadFromVehicle()
{
    QMetaObject::invokeMethod(this, [this] { emit newMissionItemsAvailable(false); }, Qt::QueuedConnection);
}
