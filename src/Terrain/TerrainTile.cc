/*
 * Decodes the binary tile format into a grid of heights and looks heights up in it. The
 * constructor checks size, shape and extent in turn, and a failed check leaves the tile invalid,
 * after which elevation answers NaN. encodeHeader writes at the same offsets the constructor
 * reads, and acceptsGrid applies the same shape and extent limits, so a writer can test a tile
 * before storing it. These pairs have to be changed together.
 */
#include "TerrainTile.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QtEndian>
#include <QtPositioning/QGeoCoordinate>

#include <cmath>
#include <cstring>
#include <limits>

OBK_LOGGING_CATEGORY(TerrainTileLog, "Terrain.terraintile")

namespace {

// Header offsets of the binary tile.
constexpr int kSwLat = 0;
constexpr int kSwLon = 8;
constexpr int kNeLat = 16;
constexpr int kNeLon = 24;
constexpr int kMinElevation = 32;
constexpr int kMaxElevation = 34;
// The two 16-bit limits end at byte 36; bytes 36 to 39 are reserved, which puts this double at a
// multiple of 8.
constexpr int kAvgElevation = 40;
constexpr int kGridSizeLat = 48;
// This field ends at byte 52, so 4 reserved bytes follow before the grid starts at byte 56.
constexpr int kGridSizeLon = 50;

double readDouble(const char *at)
{
    // The bytes are read as an integer first so that their order can be corrected on big-endian
    // machines; memcpy then moves the bits into a double without breaking the aliasing rules.
    const quint64 bits = qFromLittleEndian<quint64>(at);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void writeDouble(char *at, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    qToLittleEndian(bits, at);
}

bool extentUsable(double from, double to)
{
    // A zero or non-finite extent would divide by zero or give NaN cells.
    const double extent = to - from;
    // The difference is tested too, since two finite ends can still overflow to infinity.
    // Requiring a positive extent also refuses a tile across the 180 degree meridian: from 179 to
    // -179 the extent is -358.
    return std::isfinite(from) && std::isfinite(to) && std::isfinite(extent) && extent > 0;
}

} // namespace

TerrainTile::TerrainTile(const QByteArray &data)
{
    // This must precede the header reads below, which go up to byte 52 without further checks.
    if (data.size() < kHeaderSize) {
        qCWarning(TerrainTileLog) << "Terrain tile binary data too small for TileInfo_t header";
        return;
    }
    const char *bytes = data.constData();
    TileInfo_t info;
    info.swLat = readDouble(bytes + kSwLat);
    info.swLon = readDouble(bytes + kSwLon);
    info.neLat = readDouble(bytes + kNeLat);
    info.neLon = readDouble(bytes + kNeLon);
    info.minElevation = qFromLittleEndian<qint16>(bytes + kMinElevation);
    info.maxElevation = qFromLittleEndian<qint16>(bytes + kMaxElevation);
    info.avgElevation = readDouble(bytes + kAvgElevation);
    info.gridSizeLat = qFromLittleEndian<qint16>(bytes + kGridSizeLat);
    info.gridSizeLon = qFromLittleEndian<qint16>(bytes + kGridSizeLon);

    // The sizes are signed 16-bit values, so a stored 40000 reads as -25536 and is refused here.
    if (info.gridSizeLat <= 0 || info.gridSizeLon <= 0) {
        qCWarning(TerrainTileLog) << "Invalid grid dimensions:" << info.gridSizeLat << info.gridSizeLon;
        return;
    }
    if (info.gridSizeLat > kMaxGridSize || info.gridSizeLon > kMaxGridSize) {
        qCWarning(TerrainTileLog) << "Grid dimensions exceed safety limits:" << info.gridSizeLat << info.gridSizeLon;
        return;
    }
    // The product is widened before multiplying. At the limit, 10000 by 10000 cells need
    // 200,000,056 bytes with the header; a longer buffer is accepted and its tail ignored.
    const qsizetype cells = qsizetype(info.gridSizeLat) * info.gridSizeLon;
    if (data.size() < cells * 2 + kHeaderSize) {
        qCWarning(TerrainTileLog) << "Terrain tile binary data too small for tile data";
        return;
    }
    // A positive extent together with positive grid sizes is what lets elevation divide by the
    // cell sizes.
    if (!extentUsable(info.swLat, info.neLat) || !extentUsable(info.swLon, info.neLon)) {
        qCWarning(TerrainTileLog) << "Tile extent is infeasible";
        return;
    }

    // Cell sizes are in degrees: an extent of 47.0 to 48.0 with 4 rows gives 0.25 per row.
    _cellSizeLat = (info.neLat - info.swLat) / info.gridSizeLat;
    _cellSizeLon = (info.neLon - info.swLon) / info.gridSizeLon;

    qCDebug(TerrainTileLog) << "TileInfo: south west:" << info.swLat << info.swLon;
    qCDebug(TerrainTileLog) << "TileInfo: north east:" << info.neLat << info.neLon;
    qCDebug(TerrainTileLog) << "TileInfo: dimensions:" << info.gridSizeLat << "by" << info.gridSizeLon;
    qCDebug(TerrainTileLog) << "TileInfo: min, max, avg:" << info.minElevation << info.maxElevation
                            << info.avgElevation;
    qCDebug(TerrainTileLog) << "TileInfo: cell size:" << _cellSizeLat << _cellSizeLon;

    const char *grid = bytes + kHeaderSize;
    _elevationData.resize(info.gridSizeLat);
    // Heights lie row after row without padding, so the pointer simply moves on by 2 bytes, and
    // the size check above covers the whole walk.
    for (int row = 0; row < info.gridSizeLat; ++row) {
        QList<qint16> &heights = _elevationData[row];
        heights.resize(info.gridSizeLon);
        for (int column = 0; column < info.gridSizeLon; ++column) {
            heights[column] = qFromLittleEndian<qint16>(grid);
            grid += 2;
        }
    }
    // The header and the flag are stored last, so a valid tile has a complete grid that matches
    // _tileInfo.
    _tileInfo = info;
    _isValid = true;
}

// Returns the height of the cell that contains the coordinate, without interpolating between
// neighbours. With swLat 47, four rows and cells of 0.25, latitude 47.6 gives floor(2.4), row 2,
// while 48.0 gives 4 and lies outside: the north and east edges do not belong to the tile.
double TerrainTile::elevation(const QGeoCoordinate &coordinate) const
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    if (!_isValid) {
        qCWarning(TerrainTileLog) << "Request for elevation, but tile is invalid.";
        return nan;
    }
    // Indices are checked wide before narrowing: a far point must not wrap into the grid.
    const double latCell = std::floor((coordinate.latitude() - _tileInfo.swLat) / _cellSizeLat);
    const double lonCell = std::floor((coordinate.longitude() - _tileInfo.swLon) / _cellSizeLon);
    // The condition is written as a negated range test because comparisons with NaN are false; a
    // coordinate with NaN latitude or longitude is thus refused before the conversion to int.
    if (!(latCell >= 0 && latCell < _tileInfo.gridSizeLat && lonCell >= 0 && lonCell < _tileInfo.gridSizeLon)) {
        qCWarning(TerrainTileLog) << "Internal error: coordinate" << coordinate << "outside tile bounds";
        return nan;
    }
    const int latIndex = int(latCell);
    const int lonIndex = int(lonCell);
    // Guards the list accesses themselves, as the test above relies on the header's sizes and not
    // on the lists.
    if (latIndex >= _elevationData.size() || lonIndex >= _elevationData[latIndex].size()) {
        qCWarning(TerrainTileLog) << "Internal error: _elevationData size inconsistent _tileInfo << coordinate"
                                  << coordinate << "\n\t_tileInfo.gridSizeLat:" << _tileInfo.gridSizeLat
                                  << "_tileInfo.gridSizeLon:" << _tileInfo.gridSizeLon
                                  << "\n\t_data.size():" << _elevationData.size()
                                  << "_elevationData[latIndex].size():"
                                  << (latIndex < _elevationData.size() ? _elevationData[latIndex].size() : 0);
        return nan;
    }
    const qint16 height = _elevationData[latIndex][lonIndex];
    // The header's limits do not filter anything: a height outside them is logged and still
    // returned.
    if (height < _tileInfo.minElevation) {
        qCWarning(TerrainTileLog) << "Warning: elevation read is below min elevation in tile:" << height << "<"
                                  << _tileInfo.minElevation;
    } else if (height > _tileInfo.maxElevation) {
        qCWarning(TerrainTileLog) << "Warning: elevation read is above max elevation in tile:" << height << ">"
                                  << _tileInfo.maxElevation;
    }
    qCDebug(TerrainTileLog) << "latIndex, lonIndex:" << latIndex << lonIndex << "elevation:" << height;
    return double(height);
}

QByteArray TerrainTile::encodeHeader(const TileInfo_t &info)
{
    QByteArray header(kHeaderSize, '\0');
    char *bytes = header.data();
    writeDouble(bytes + kSwLat, info.swLat);
    writeDouble(bytes + kSwLon, info.swLon);
    writeDouble(bytes + kNeLat, info.neLat);
    writeDouble(bytes + kNeLon, info.neLon);
    // The number of bytes written follows from the argument's type, so widening one of these
    // qint16 fields would spill into the bytes after it.
    qToLittleEndian(info.minElevation, bytes + kMinElevation);
    qToLittleEndian(info.maxElevation, bytes + kMaxElevation);
    writeDouble(bytes + kAvgElevation, info.avgElevation);
    qToLittleEndian(info.gridSizeLat, bytes + kGridSizeLat);
    qToLittleEndian(info.gridSizeLon, bytes + kGridSizeLon);
    return header;
}

bool TerrainTile::acceptsGrid(const TileInfo_t &info)
{
    // Looks at shape and extent alone; whether enough grid data follows the header is checked by
    // the constructor.
    return info.gridSizeLat > 0 && info.gridSizeLon > 0 && info.gridSizeLat <= kMaxGridSize
        && info.gridSizeLon <= kMaxGridSize && extentUsable(info.swLat, info.neLat)
        && extentUsable(info.swLon, info.neLon);
}
