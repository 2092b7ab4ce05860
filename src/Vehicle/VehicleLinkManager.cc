#include "VehicleLinkManager.h"

#include "Comms/LinkRegistry.h"
#include "Vehicle/Vehicle.h"

VehicleLinkManager::VehicleLinkManager(Vehicle *vehicle, LinkInterface *link)
    : QObject(vehicle)
{
    if (link && LinkRegistry::instance()) {
        _primaryLink = LinkRegistry::instance()->sharedLinkInterfacePointerForLink(link);
    }
}
