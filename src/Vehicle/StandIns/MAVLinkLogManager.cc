/*
 * Stores the vehicle pointer and passes the parent on to QObject.
 */
#include "MAVLinkLogManager.h"

MAVLinkLogManager::MAVLinkLogManager(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
{
}
