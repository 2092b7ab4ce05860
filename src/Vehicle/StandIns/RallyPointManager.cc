#include "RallyPointManager.h"

RallyPointManager::RallyPointManager(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
{
}
