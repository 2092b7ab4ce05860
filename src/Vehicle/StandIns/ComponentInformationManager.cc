/*
 * Posts the caller's completion to this object's event loop instead of calling it inline, with no
 * metadata fetched first.
 */
#include "ComponentInformationManager.h"

#include <QtCore/QMetaObject>

ComponentInformationManager::ComponentInformationManager(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
{
}

void ComponentInformationManager::requestAllComponentInformation(std::function<void()> completion)
{
    // Qt drops the queued call if this object is destroyed before the event loop reaches it.
    QMetaObject::invokeMethod(this, std::move(completion), Qt::QueuedConnection);
}
