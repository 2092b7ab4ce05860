/*
 * Takes terrain requests and terrain reports and discards both, so no terrain data is sent back
 * and none is kept.
 */
#include "TerrainProtocolHandler.h"

#include "MAVLink/MAVLinkCodec.h"

TerrainProtocolHandler::TerrainProtocolHandler(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
{
}

void TerrainProtocolHandler::_handleTerrainRequest(const mavlink_message_t &message)
{
    Q_UNUSED(message)
}

void TerrainProtocolHandler::_handleTerrainReport(const mavlink_message_t &message)
{
    Q_UNUSED(message)
}
