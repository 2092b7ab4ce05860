#pragma once

#include "OBKTileSet.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

// One source of map tiles. Providers are built once, in catalogue order, and
// never change, so both the GUI and the cache worker read them without locks.
class MapProvider
{
public:
    // Values of Qt Location's map styles, which the map types carry.
    enum MapStyle { StreetMap = 1, SatelliteMapDay = 2, TerrainMap = 4, HybridMap = 5, CustomMap = 100 };

    MapProvider(const QString &type, const QString &referrer, const QString &imageFormat, quint32 averageSize,
                MapStyle mapStyle);
    virtual ~MapProvider();

    virtual QByteArray userToken() const { return {}; }
    virtual int lonToTileX(double lon, int zoom) const;
    virtual int latToTileY(double lat, int zoom) const;
    virtual double tileXToLon(int x, int zoom) const;
    virtual double tileYToLat(int y, int zoom) const;
    virtual bool isElevation() const { return false; }
    virtual bool isBing() const { return false; }
    virtual OBKTileSet tileSetForArea(int zoom, double topLeftLon, double topLeftLat, double bottomRightLon,
                                      double bottomRightLat) const;
    virtual QString buildTileUrl(int x, int y, int zoom) const = 0;
    // Whether the tile arithmetic holds for these numbers: zoom 0-23, x and y within 2^zoom. Tiles
    // read from files or databases are checked with it before a URL or key is built from them.
    virtual bool isValidTile(int x, int y, int zoom) const { return isValidMapTile(x, y, zoom); }
    static bool isValidMapTile(int x, int y, int zoom);
    static constexpr int kMaxZoom = 23;

    QString detectImageFormat(const QByteArray &image) const;
    // Empty for a zoom outside 0-23.
    static QString quadKey(int x, int y, int zoom);
    static int serverNumber(int x, int y, int count) { return int((qint64(x) + 2 * qint64(y)) % count); }

    const QString &type() const { return _type; }
    const QString &referrer() const { return _referrer; }
    const QString &imageFormat() const { return _imageFormat; }
    quint32 averageSize() const { return _averageSize; }
    MapStyle mapStyle() const { return _mapStyle; }
    const QString &language() const { return _language; }
    int mapId() const { return _mapId; }

protected:
    static OBKTileSet fillTileSet(int x0, int y0, int x1, int y1, quint32 averageSize);

private:
    const QString _type;
    const QString _referrer;
    const QString _imageFormat;
    const quint32 _averageSize;
    const MapStyle _mapStyle;
    const QString _language;
    const int _mapId;
};
