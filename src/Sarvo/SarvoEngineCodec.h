#pragma once

#include "SarvoEnginePacket.h"

// Engine.IO revision 4 (WebSocket transport only) and Socket.IO revision 5 text packets.
// Pure functions: one frame in, one packet out, and back.
namespace SarvoEngineCodec {

SarvoEnginePacket decodeFrame(const QByteArray &frame, bool isBinary, qint64 maxPayload);
SarvoEncodedPacket encodePacket(const SarvoEnginePacket &packet, qint64 maxPayload);
SarvoEncodedPacket checkPayloadLimit(const QByteArray &bytes, qint64 limit);

} // namespace SarvoEngineCodec
