#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>

// Reads the elevation service's JSON answers (plain or compressed) and turns
// its tile into the binary tile of TerrainTile. Keeps no state.
namespace TerrainTileCopernicus {

// The shared steps of every answer: decompression, a JSON object, "status"
// exactly "success" and a "data" member. False (with a warning) otherwise.
bool readEnvelope(const QByteArray &bytes, QJsonObject &root);

// The "data" object of a tile answer, or a Null value on any error.
QJsonValue getJsonFromData(const QByteArray &input);

// The binary tile, or an empty array on any error.
QByteArray serializeFromData(const QByteArray &input);

} // namespace TerrainTileCopernicus
