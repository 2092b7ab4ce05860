/*
 * Accepts the MAVLink messages handed to it and drops them without a reply.
 */
#include "FTPManager.h"

#include "MAVLink/MAVLinkCodec.h"

FTPManager::FTPManager(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
{
}

void FTPManager::_mavlinkMessageReceived(const mavlink_message_t &message)
{
    Q_UNUSED(message)
}
