#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QtGlobal>

class QGeoCoordinate;

// One decoded elevation tile: a 56-byte little-endian header and a grid of
// 16-bit heights, row 0 southernmost, column 0 westernmost. Never changes
// after construction, so lookups need no lock.
class TerrainTile
{
public:
    struct TileInfo_t {
        double swLat = 0;
        double swLon = 0;
        double neLat = 0;
        double neLon = 0;
        qint16 minElevation = 0;
        qint16 maxElevation = 0;
        double avgElevation = 0;
        qint16 gridSizeLat = 0;
        qint16 gridSizeLon = 0;
    };

    static constexpr int kHeaderSize = 56;
    static constexpr int kMaxGridSize = 10000;

    TerrainTile() = default;
    explicit TerrainTile(const QByteArray &data);
    virtual ~TerrainTile() = default;

    bool isValid() const { return _isValid; }
    // Metres at the coordinate, NaN when the tile cannot give one.
    double elevation(const QGeoCoordinate &coordinate) const;

    // The header as written; reserved fields are zero.
    static QByteArray encodeHeader(const TileInfo_t &info);
    // Whether a grid of this shape over this extent is one the decoder takes.
    static bool acceptsGrid(const TileInfo_t &info);

private:
    TileInfo_t _tileInfo;
    QList<QList<qint16>> _elevationData;
    double _cellSizeLat = 0;
    double _cellSizeLon = 0;
    bool _isValid = false;
};
