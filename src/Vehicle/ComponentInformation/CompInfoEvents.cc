/*
 * Passes the path of the event metadata on to the vehicle's event manager, without opening the
 * file here.
 */
#include "CompInfoEvents.h"

#include "Vehicle/Events/MAVLinkEventManager.h"
#include "Vehicle/Vehicle.h"

CompInfoEvents::CompInfoEvents(quint8 compId_, Vehicle *vehicle_, QObject *parent)
    : CompInfo(4, compId_, vehicle_, parent)
{
}

void CompInfoEvents::setJson(const QString &metadataJsonFileName)
{
    // Does nothing without a vehicle or an event manager.
    if (MAVLinkEventManager *events = vehicle ? vehicle->eventManager() : nullptr) {
        events->setMetadata(compId, metadataJsonFileName);
    }
}
