#pragma once

#include "Viewer3D/Viewer3DTileInfo.h"
#include "Viewer3D/Viewer3DTileReply.h"
#include "Viewer3D/Viewer3DTileStatistics.h"

#include <QtCore/QObject>
#include <QtCore/QPoint>
#include <QtCore/QStringList>
#include <QtGui/QImage>
#include <QtPositioning/QGeoCoordinate>

class QNetworkAccessManager;

// Fetches the map tiles that cover a region and paints them into one texture
// image, 256 pixels per tile; reloads one zoom level coarser when a provider
// answers with its no-imagery placeholder.
class Viewer3DTileQuery : public QObject
{
    Q_OBJECT

public:
    static constexpr int kTileSize = 256;
    static constexpr int kMaxTilesPerSide = 64;

    explicit Viewer3DTileQuery(QObject *parent = nullptr);
    ~Viewer3DTileQuery() override;

    int mapId() const { return _mapId; }
    void setMapId(int mapId) { _mapId = mapId; }
    QString mapType() const { return _mapType; }
    void setMapType(const QString &mapType) { _mapType = mapType; }
    int zoomLevel() const { return _zoomLevel; }
    void setZoomLevel(int zoomLevel) { _zoomLevel = zoomLevel; }
    QGeoCoordinate roiMin() const { return _roiMin; }
    void setRoiMin(const QGeoCoordinate &coordinate) { _roiMin = coordinate; }
    QGeoCoordinate roiMax() const { return _roiMax; }
    void setRoiMax(const QGeoCoordinate &coordinate) { _roiMax = coordinate; }
    void setTiming(const Viewer3DTileReply::Timing &timing) { _timing = timing; }

    // Starts fetching the tiles of the region (corners in any order) at the zoom
    // level; empty statistics when the map id has no provider.
    Viewer3DTileStatistics loadTilesForRegion(int zoomLevel, const QGeoCoordinate &corner1,
                                              const QGeoCoordinate &corner2);

    const QImage &textureImage() const { return _textureImage; }
    int pendingTileCount() const { return int(_pendingKeys.size()); }
    static QString tileKey(int mapId, int x, int y, int zoomLevel);

signals:
    void loadingMapCompleted();
    void textureGeometryReady(const TileStatistics_t &tileInfo);

private slots:
    void _tileDone(const TileInfo_t &tile);
    void _tileGiveUp(const TileInfo_t &tile);
    void _tileEmpty(const TileInfo_t &tile);

private:
    void _loadMapTiles(int zoomLevel, const QPoint &tileMin, const QPoint &tileMax);
    void _releaseReply();
    void _completeWhenDone();

    QNetworkAccessManager *_networkManager = nullptr;
    QStringList _pendingKeys;
    QImage _textureImage;
    QString _mapType;
    QGeoCoordinate _roiMin;
    QGeoCoordinate _roiMax;
    QPoint _tileMin;
    QPoint _tileMax;
    Viewer3DTileReply::Timing _timing;
    int _mapId = 0;
    int _zoomLevel = 0;
    int _totalTiles = 0;
};
