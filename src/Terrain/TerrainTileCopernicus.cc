/*
 * Converts an elevation answer in JSON, compressed or plain, into the binary tile that TerrainTile
 * decodes. The checks go from the outside in: readEnvelope covers size, inflating, parsing and
 * status, getJsonFromData adds the shape of a tile, and serializeFromData examines bounds,
 * statistics and grid before it writes anything. A failed check ends the conversion with an empty
 * result, so a caller gets a whole tile or nothing. readEnvelope also serves the online queries,
 * whose "data" has another shape.
 */
#include "TerrainTileCopernicus.h"

#include "TerrainTile.h"
#include "Utilities/Compression/OBKCompression.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Parsing/JsonParsing.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QtEndian>

#include <cmath>
#include <limits>

OBK_LOGGING_CATEGORY(TerrainTileCopernicusLog, "Terrain.TerrainTileCopernicus")

namespace {

// Whole numbers in the 32-bit range; anything else reads as 0 (a "min" of 10.5 is 0).
qint16 wholeNumber(const QJsonValue &value)
{
    const double number = value.toDouble();
    // The range is tested on the double, since converting an out-of-range double to an integer is
    // undefined.
    if (!std::isfinite(number) || number != std::trunc(number) || number < std::numeric_limits<qint32>::min()
        || number > std::numeric_limits<qint32>::max()) {
        return 0;
    }
    return qint16(qint32(number));
}

// Cuts the fraction toward zero, so 10.9 gives 10 and -3.7 gives -3, where wholeNumber would give
// 0 for both. A value that is not a number reads as 0.
qint16 truncated(const QJsonValue &value)
{
    const double number = value.toDouble();
    // The limits lie one beyond the 32-bit range and are themselves excluded, because 2147483647.5
    // still truncates to a value that fits while 2147483648 does not.
    if (!std::isfinite(number) || number <= std::numeric_limits<qint32>::min() - 1.0
        || number >= std::numeric_limits<qint32>::max() + 1.0) {
        return 0;
    }
    return qint16(qint32(number));
}

bool validate(const QJsonObject &object, const QList<JsonParsing::KeyValidateInfo> &keys)
{
    QString error;
    if (!JsonParsing::validateKeys(object, keys, error)) {
        qCWarning(TerrainTileCopernicusLog) << "Error in reading json: " << error;
        return false;
    }
    return true;
}

} // namespace

namespace TerrainTileCopernicus {

bool readEnvelope(const QByteArray &bytes, QJsonObject &root, qint64 maxTextBytes)
{
    // A limit of zero or less turns this check off. It applies to the bytes as received, before
    // any inflating.
    if (maxTextBytes > 0 && bytes.size() > maxTextBytes) {
        qCWarning(TerrainTileCopernicusLog) << "Terrain answer of" << bytes.size() << "bytes refused; at most"
                                            << maxTextBytes << "are read";
        return false;
    }
    QByteArray text = bytes;
    if (OBKCompression::isCompressionFormat(OBKCompression::detectFormatFromData(bytes))) {
        // The cap stops the inflating itself: a small answer may inflate to gigabytes.
        text = OBKCompression::decompressData(bytes, maxTextBytes);
        // Empty text for another reason falls through and is refused by the parse check below.
        if (text.isEmpty() && OBKCompression::lastError() == OBKCompression::SizeLimitExceeded) {
            qCWarning(TerrainTileCopernicusLog) << "Terrain answer inflates past" << maxTextBytes << "bytes; refused";
            return false;
        }
    }
    // The error is preset because empty text never reaches the parser; without the preset it would
    // pass the next check as if it had been parsed.
    QJsonParseError parseError{0, QJsonParseError::IllegalValue};
    const QJsonDocument document = text.isEmpty() ? QJsonDocument() : QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qCWarning(TerrainTileCopernicusLog) << "Terrain tile json doc parse error" << parseError.errorString();
        return false;
    }
    if (!document.isObject()) {
        qCWarning(TerrainTileCopernicusLog) << "Terrain tile json doc is no object";
        return false;
    }
    // The caller's object is filled before the remaining checks, so its content counts only when
    // the function returns true.
    root = document.object();
    QString error;
    // "data" is only required here: its shape differs between a tile and the online answers.
    if (!JsonParsing::validateKeys(root, {{"status", QJsonValue::String, true}}, error)
        || !JsonParsing::validateRequiredKeys(root, {QStringLiteral("data")}, error)) {
        qCWarning(TerrainTileCopernicusLog) << "Error in reading json: " << error;
        return false;
    }
    if (root.value(QStringLiteral("status")).toString() != QStringLiteral("success")) {
        qCWarning(TerrainTileCopernicusLog) << "Invalid terrain tile.";
        return false;
    }
    return true;
}

QJsonValue getJsonFromData(const QByteArray &input)
{
    QJsonObject root;
    if (!readEnvelope(input, root, kMaxTileAnswerBytes)) {
        // A null value marks failure. It cannot be confused with a result, since "data" is
        // returned only after it has been checked to be an object.
        return QJsonValue();
    }
    if (!validate(root, {{"data", QJsonValue::Object, true}})) {
        return QJsonValue();
    }
    const QJsonValue data = root.value(QStringLiteral("data"));
    // Runs as a second step because the inner keys can be looked up only once "data" is known to
    // be an object.
    if (!validate(data.toObject(), {{"bounds", QJsonValue::Object, true},
                                    {"stats", QJsonValue::Object, true},
                                    {"carpet", QJsonValue::Array, true}})) {
        return QJsonValue();
    }
    return data;
}

QByteArray serializeFromData(const QByteArray &input)
{
    const QJsonValue data = getJsonFromData(input);
    if (data.isNull()) {
        return {};
    }
    const QJsonObject dataObject = data.toObject();
    const QJsonObject bounds = dataObject.value(QStringLiteral("bounds")).toObject();
    if (!validate(bounds, {{"sw", QJsonValue::Array, true}, {"ne", QJsonValue::Array, true}})) {
        return {};
    }
    const QJsonArray sw = bounds.value(QStringLiteral("sw")).toArray();
    const QJsonArray ne = bounds.value(QStringLiteral("ne")).toArray();
    // Each corner is given as latitude, then longitude; further entries are ignored.
    if (sw.size() < 2 || ne.size() < 2) {
        qCWarning(TerrainTileCopernicusLog) << "Incomplete bounding location";
        return {};
    }
    const QJsonObject stats = dataObject.value(QStringLiteral("stats")).toObject();
    if (!validate(stats, {{"min", QJsonValue::Double, true},
                          {"max", QJsonValue::Double, true},
                          {"avg", QJsonValue::Double, true}})) {
        return {};
    }
    const QJsonArray carpet = dataObject.value(QStringLiteral("carpet")).toArray();
    if (carpet.isEmpty()) {
        qCWarning(TerrainTileCopernicusLog) << "Empty carpet array in terrain data";
        return {};
    }
    // The outer array gives the rows and the first row alone sets the columns, so later rows are
    // measured against it.
    const qsizetype rows = carpet.size();
    const qsizetype columns = carpet.first().toArray().size();
    if (columns == 0) {
        qCWarning(TerrainTileCopernicusLog) << "Empty first row in carpet array";
        return {};
    }
    // Sizes are checked before they are narrowed to the header's 16 bits: a wrapped size
    // would write past the buffer.
    if (rows > TerrainTile::kMaxGridSize || columns > TerrainTile::kMaxGridSize || rows * columns > kMaxTileCells) {
        qCWarning(TerrainTileCopernicusLog) << "Grid dimensions exceed safety limits:" << rows << columns;
        return {};
    }

    TerrainTile::TileInfo_t info;
    info.swLat = sw.at(0).toDouble(std::numeric_limits<double>::quiet_NaN());
    info.swLon = sw.at(1).toDouble(std::numeric_limits<double>::quiet_NaN());
    info.neLat = ne.at(0).toDouble(std::numeric_limits<double>::quiet_NaN());
    info.neLon = ne.at(1).toDouble(std::numeric_limits<double>::quiet_NaN());
    info.minElevation = wholeNumber(stats.value(QStringLiteral("min")));
    info.maxElevation = wholeNumber(stats.value(QStringLiteral("max")));
    info.avgElevation = stats.value(QStringLiteral("avg")).toDouble();
    // Both sizes are at most 10000 by now, so they fit into 16 signed bits.
    info.gridSizeLat = qint16(rows);
    info.gridSizeLon = qint16(columns);
    qCDebug(TerrainTileCopernicusLog) << "Serialize: TileInfo: south west:" << info.swLat << info.swLon;
    qCDebug(TerrainTileCopernicusLog) << "Serialize: TileInfo: north east:" << info.neLat << info.neLon;
    if (!TerrainTile::acceptsGrid(info)) {
        // A tile the decoder would refuse is not worth storing.
        qCWarning(TerrainTileCopernicusLog) << "Tile extent is infeasible";
        return {};
    }

    // Every row is checked before the grid is made: its size comes from the first row and the row
    // count, so short rows after one long one would ask for far more memory than the answer holds.
    for (const QJsonValue &rowValue : carpet) {
        // A row that is not an array reads as an empty one and is refused too, because columns is
        // at least 1.
        const qsizetype length = rowValue.toArray().size();
        if (length < columns) {
            qCDebug(TerrainTileCopernicusLog) << "Expected row array of" << columns << ", instead got" << length;
            return {};
        }
    }
    QByteArray result = TerrainTile::encodeHeader(info);
    // Each cell takes 2 bytes: 3 rows of 4 columns give 56 + 24 = 80 bytes.
    result.resize(TerrainTile::kHeaderSize + rows * columns * 2, '\0');
    // The pointer is taken after the resize, which may move the buffer.
    char *grid = result.data() + TerrainTile::kHeaderSize;
    // Rows are written in the order received, so the first one becomes row 0, which TerrainTile
    // reads as the southernmost.
    for (const QJsonValue &rowValue : carpet) {
        const QJsonArray row = rowValue.toArray();
        // The loop stops at columns and not at the row's own length: a longer row is cut, and the
        // writes end exactly at the end of the buffer.
        for (qsizetype column = 0; column < columns; ++column) {
            qToLittleEndian(truncated(row.at(column)), grid);
            grid += 2;
        }
    }
    return result;
}

} // namespace TerrainTileCopernicus
