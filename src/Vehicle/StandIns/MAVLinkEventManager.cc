/*
 * Discards event messages and gives null for each component id, so callers must check the handler
 * before asking for its protocols.
 */
#include "MAVLinkEventManager.h"

#include "MAVLink/MAVLinkCodec.h"

MAVLinkEventManager::MAVLinkEventManager(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
{
}

void MAVLinkEventManager::handleEventMessage(const mavlink_message_t &message)
{
    Q_UNUSED(message)
}

MAVLinkEventManager::EventHandler *MAVLinkEventManager::_eventHandlerForCompId(uint8_t compid) const
{
    Q_UNUSED(compid)
    return nullptr;
}
