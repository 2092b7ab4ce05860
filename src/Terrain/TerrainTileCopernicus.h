#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>

// Reads the elevation service's JSON answers (plain or compressed) and turns
// its tile into the binary tile of TerrainTile. Keeps no state.
namespace TerrainTileCopernicus {

// A tile of 0.01 degree holds some 37 x 37 heights. Answers far past that are refused before
// they cost memory: the text (plain, or as it inflates) and the grid.
constexpr qint64 kMaxTileAnswerBytes = 2 * 1024 * 1024;
constexpr qsizetype kMaxTileCells = 250000;

// The shared steps of every answer: decompression, a JSON object, "status"
// exactly "success" and a "data" member. False (with a warning) otherwise,
// also when the text is longer than maxTextBytes (when above 0), before or
// after inflating; 0 takes the decompression's own default cap.
bool readEnvelope(const QByteArray &bytes, QJsonObject &root, qint64 maxTextBytes = 0);

// The "data" object of a tile answer, or a Null value on any error.
QJsonValue getJsonFromData(const QByteArray &input);

// The binary tile, or an empty array on any error.
QByteArray serializeFromData(const QByteArray &input);

} // namespace TerrainTileCopernicus
