#include "ComponentInformationManager.h"

ComponentInformationManager::ComponentInformationManager(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
{
}
