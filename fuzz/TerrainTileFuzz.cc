// Elevation tiles: the elevation service's JSON answer (plain or gzip), and the binary tile the
// cache keeps, decoded and then asked for heights. The first byte picks the form.

#include "FuzzSupport.h"

#include "Terrain/TerrainTile.h"
#include "Terrain/TerrainTileCopernicus.h"

#include <QtCore/QtEndian>
#include <QtPositioning/QGeoCoordinate>

#include <zlib.h>

#include <cmath>
#include <cstring>

namespace {

// The first input byte modulo KindCount picks the form, so an even byte is an answer and an odd
// one a binary tile. KindCount has to stay last.
enum Kind : uint8_t { Answer, Binary, KindCount };

// Compresses in a single call and gives an empty array on failure. Adding 16 to the window bits
// makes zlib write a gzip header and trailer in place of its own.
QByteArray gzip(const QByteArray &plain)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return {};
    }
    // deflateBound() is the worst case for this size, so one call with Z_FINISH can complete; the
    // array is cut to the real length afterwards.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(plain.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain.constData()));
    stream.avail_in = uInt(plain.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const bool done = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    out.resize(done ? qsizetype(stream.total_out) : 0);
    deflateEnd(&stream);
    return out;
}

// An answer whose carpet is a rows x columns grid of zeros, gzip-compressed as it is written: 220
// KB for 10000 x 10000, which inflate to 200 MB of text.
QByteArray gzipGridAnswer(int rows, int columns)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        return {};
    }
    QByteArray out;
    const auto add = [&](const QByteArray &text, int flush) {
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.constData()));
        stream.avail_in = uInt(text.size());
        // A full block may mean more output is waiting, so the loop goes on until zlib leaves room
        // in one. By then all of the text has been consumed, and next_in no longer matters when
        // the caller's temporary goes away.
        do {
            char block[65536];
            stream.next_out = reinterpret_cast<Bytef *>(block);
            stream.avail_out = sizeof block;
            deflate(&stream, flush);
            out.append(block, qsizetype(sizeof block - stream.avail_out));
        } while (stream.avail_out == 0);
    };
    add(R"({"status": "success", "data": {"bounds": {"sw": [47.37, 8.54], "ne": [47.38, 8.55]},
        "stats": {"min": 0, "max": 0, "avg": 0}, "carpet": [)",
        Z_NO_FLUSH);
    // One row is built once and reused: 3 columns give [0,0,0], and 10000 give 20001 bytes. Only
    // that row and the compressed output are held in memory, never the whole text.
    const QByteArray row = "[0" + QByteArray(",0").repeated(columns - 1) + ']';
    for (int r = 0; r < rows; ++r) {
        add(r == 0 ? row : ',' + row, Z_NO_FLUSH);
    }
    // Z_FINISH belongs to the last piece alone, as it ends the stream and writes the trailer.
    add("]}}", Z_FINISH);
    deflateEnd(&stream);
    return out;
}

double readDouble(const QByteArray &bytes, int at)
{
    // Too few bytes give 0, so a short header or a short tail still yields usable coordinates: 16
    // bytes serve offsets 0 and 8, but not 9.
    if (bytes.size() < at + 8) {
        return 0;
    }
    const quint64 bits = qFromLittleEndian<quint64>(bytes.constData() + at);
    double value;
    // Copied rather than read through a cast pointer, which would break the aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Heights at the corners, the middle, just outside and at points the input names.
void askHeights(const TerrainTile &tile, const QByteArray &binary, const QByteArray &extra)
{
    // The header begins with four little-endian doubles: south-west latitude and longitude, then
    // north-east. In a binary input they are arbitrary, NaN and infinity included.
    const double swLat = readDouble(binary, 0), swLon = readDouble(binary, 8);
    const double neLat = readDouble(binary, 16), neLon = readDouble(binary, 24);
    const double points[][2] = {{swLat, swLon},
                                {neLat, neLon},
                                {(swLat + neLat) / 2, (swLon + neLon) / 2},
                                {std::nextafter(neLat, 1e9), neLon},
                                {swLat - 1e-12, swLon},
                                {readDouble(extra, 0), readDouble(extra, 8)}};
    for (const auto &point : points) {
        const double height = tile.elevation(QGeoCoordinate(point[0], point[1]));
        // NaN is accepted as the answer for no height. Anything else has to be a whole number in
        // the signed 16-bit range, so 441.6 would fail.
        if (!std::isnan(height) && (height < -32768 || height > 32767 || height != std::trunc(height))) {
            OBKFuzz::fail("a height no 16-bit grid holds");
        }
    }
}

} // namespace

std::vector<QByteArray> OBKFuzz::seeds()
{
    const QByteArray answer = R"({"status": "success", "data": {
        "bounds": {"sw": [47.37, 8.54], "ne": [47.38, 8.55]},
        "stats": {"min": 402, "max": 441.6, "avg": 420.25},
        "carpet": [[402, 405, 410], [411, 420.7, 425], [430, 437, 441]]}})";
    TerrainTile::TileInfo_t info;
    info.swLat = -33.87;
    info.swLon = 151.2;
    info.neLat = -33.86;
    info.neLon = 151.21;
    info.minElevation = -4;
    info.maxElevation = 120;
    info.avgElevation = 17.5;
    info.gridSizeLat = 4;
    info.gridSizeLon = 3;
    QByteArray binary = TerrainTile::encodeHeader(info);
    for (int cell = 0; cell < info.gridSizeLat * info.gridSizeLon; ++cell) {
        char height[2];
        // Twelve cells rise in steps of 11 from -4 to 117, within the minimum of -4 and maximum of
        // 120 stated in the header.
        qToLittleEndian(qint16(cell * 11 - 4), height);
        binary.append(height, 2);
    }
    // Sixteen bytes, read back as the two doubles of the extra point. They go at the very end
    // because the target takes the last 16 bytes of the input for it.
    const QByteArray point = QByteArray::fromHex("c3f5285c8fe240c0cdcccccccce66240");
    return {char(Answer) + answer, char(Answer) + gzip(answer), char(Binary) + binary + point,
            char(Answer) + gzipGridAnswer(10000, 10000)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const QByteArray input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    QByteArray binary;
    if (data[0] % KindCount == Answer) {
        binary = TerrainTileCopernicus::serializeFromData(input);
        // An empty result is a refusal and is fine; a tile that was produced must be one
        // TerrainTile can decode.
        if (!binary.isEmpty() && !TerrainTile(binary).isValid()) {
            OBKFuzz::fail("an answer gave a tile the decoder refuses");
        }
        // A tile of 0.01 degree holds some 37 x 37 heights; 500 x 500 is far past any.
        if (binary.size() > TerrainTile::kHeaderSize + 2 * 250000) {
            // Each height takes 2 bytes, so the limit is 500,000 bytes after the header.
            OBKFuzz::fail("an answer gave a grid larger than any tile");
        }
    } else {
        // Passed on unchecked, so TerrainTile meets headers and grid sizes that no serializer
        // wrote.
        binary = input;
    }
    const TerrainTile tile(binary);
    // Only the header part is passed for the corners. The heights are asked for even when the tile
    // was refused or is empty, in which case the corners all read as 0.
    const qsizetype grid = std::min<qsizetype>(binary.size(), TerrainTile::kHeaderSize);
    askHeights(tile, binary.left(grid), input.right(16));
    return 0;
}
