/*
 * Ignores the messages it receives, and stop() has nothing to drop because this class queues no
 * requests.
 */
#include "RequestMessageCoordinator.h"

#include "MAVLink/MAVLinkCodec.h"

RequestMessageCoordinator::RequestMessageCoordinator(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
{
}

void RequestMessageCoordinator::handleReceivedMessage(const mavlink_message_t &message)
{
    Q_UNUSED(message)
}

void RequestMessageCoordinator::stop()
{
}
