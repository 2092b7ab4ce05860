/*
 * Discards incoming messages, in line with the zero count and empty text its getters return.
 */
#include "StatusTextHandler.h"

#include "MAVLink/MAVLinkCodec.h"

StatusTextHandler::StatusTextHandler(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
{
}

void StatusTextHandler::mavlinkMessageReceived(const mavlink_message_t &message)
{
    Q_UNUSED(message)
}
