#include "MissionManager.h"

MissionManager::MissionManager(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
{
}
