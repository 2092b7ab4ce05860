/*
 * Ignores the interval messages it is given, so processing one does not raise
 * mavlinkMsgIntervalsChanged.
 */
#include "MessageIntervalManager.h"

#include "MAVLink/MAVLinkCodec.h"

MessageIntervalManager::MessageIntervalManager(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
{
}

void MessageIntervalManager::processMessageInterval(const mavlink_message_t &message)
{
    Q_UNUSED(message)
}
