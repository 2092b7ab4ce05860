/*
 * Turns a region and zoom level into a block of tiles, starts one reply object per tile and paints
 * the results into a shared image. The list of pending keys decides everything: a result counts
 * only while its key is listed, and the load is complete when the list runs empty. Failed tiles
 * are struck off too and stay grey, so they cannot hold up the end. A placeholder restarts the
 * whole region one zoom level coarser, for which the corners must have been set beforehand.
 */
#include "Viewer3DTileQuery.h"

#include "MapEngine/MapProvider.h"
#include "MapEngine/OBKMapUrlEngine.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtGui/QPainter>
#include <QtNetwork/QNetworkAccessManager>

#include <algorithm>

OBK_LOGGING_CATEGORY(Viewer3DTileQueryLog, "Viewer3d.Viewer3DTileQuery")

Viewer3DTileQuery::Viewer3DTileQuery(QObject *parent)
    : QObject(parent)
{
    // The signals spell these types by their typedef names, so those names are registered for
    // connections that look types up by name.
    qRegisterMetaType<Viewer3DTileInfo>("TileInfo_t");
    qRegisterMetaType<Viewer3DTileStatistics>("TileStatistics_t");
}

Viewer3DTileQuery::~Viewer3DTileQuery() = default;

QString Viewer3DTileQuery::tileKey(int mapId, int x, int y, int zoomLevel)
{
    // Fixed widths keep neighbouring numbers apart: x 1, y 23 and x 12, y 3 give different keys.
    // Map 5, x 12, y 7, zoom 3 becomes 00000000050000001200000007003.
    return QString::asprintf("%010d%08d%08d%03d", mapId, x, y, zoomLevel);
}

Viewer3DTileStatistics Viewer3DTileQuery::loadTilesForRegion(int zoomLevel, const QGeoCoordinate &corner1,
                                                             const QGeoCoordinate &corner2)
{
    const SharedMapProvider provider = OBKMapUrlEngine::providerForMapId(_mapId);
    if (!provider) {
        return {};
    }
    const double minLon = std::min(corner1.longitude(), corner2.longitude());
    const double maxLon = std::max(corner1.longitude(), corner2.longitude());
    const double minLat = std::min(corner1.latitude(), corner2.latitude());
    const double maxLat = std::max(corner1.latitude(), corner2.latitude());
    // Rows grow southwards, so the top left tile pairs the smallest longitude with the largest
    // latitude.
    const QPoint tileMin(provider->lonToTileX(minLon, zoomLevel), provider->latToTileY(maxLat, zoomLevel));
    const QPoint tileMax(provider->lonToTileX(maxLon, zoomLevel), provider->latToTileY(minLat, zoomLevel));

    // Past this the texture is more than graphics drivers take, and more memory than is sensible.
    if (tileMax.x() - tileMin.x() + 1 > kMaxTilesPerSide || tileMax.y() - tileMin.y() + 1 > kMaxTilesPerSide) {
        qCWarning(Viewer3DTileQueryLog) << "Region too large for one texture at zoom" << zoomLevel;
        return {};
    }

    const double northLat = provider->tileYToLat(tileMin.y(), zoomLevel);
    const double westLon = provider->tileXToLon(tileMin.x(), zoomLevel);
    // The far edges are the near edges of the next tile: columns 10 to 13 span from the edge of 10
    // to the edge of 14.
    const double southLat = provider->tileYToLat(tileMax.y() + 1, zoomLevel);
    const double eastLon = provider->tileXToLon(tileMax.x() + 1, zoomLevel);

    _loadMapTiles(zoomLevel, tileMin, tileMax);

    Viewer3DTileStatistics statistics;
    statistics.coordinateMin = QGeoCoordinate(southLat, westLon, 0);
    statistics.coordinateMax = QGeoCoordinate(northLat, eastLon, 0);
    statistics.tileCounts = QSize(tileMax.x() - tileMin.x() + 1, tileMax.y() - tileMin.y() + 1);
    statistics.zoomLevel = zoomLevel;
    return statistics;
}

void Viewer3DTileQuery::_loadMapTiles(int zoomLevel, const QPoint &tileMin, const QPoint &tileMax)
{
    // Replies of an earlier load run on; their tiles match no key any more and are dropped.
    _pendingKeys.clear();
    // Results are compared with this level to tell whether a placeholder belongs to the current
    // load.
    _zoomLevel = zoomLevel;
    _tileMin = tileMin;
    _tileMax = tileMax;

    // A block of 4 x 3 tiles gives 1024 x 768 pixels.
    _textureImage = QImage((tileMax.x() - tileMin.x() + 1) * kTileSize, (tileMax.y() - tileMin.y() + 1) * kTileSize,
                           QImage::Format_RGBA32FPx4);
    // Grey remains wherever a tile fails or cannot be decoded.
    _textureImage.fill(Qt::gray);

    if (!_networkManager) {
        _networkManager = new QNetworkAccessManager(this);
    }

    for (int x = tileMin.x(); x <= tileMax.x(); ++x) {
        for (int y = tileMin.y(); y <= tileMax.y(); ++y) {
            _pendingKeys.append(tileKey(_mapId, x, y, zoomLevel));
            auto *reply = new Viewer3DTileReply(zoomLevel, x, y, _mapId, _mapType, _networkManager, _timing, this);
            connect(reply, &Viewer3DTileReply::tileDone, this, &Viewer3DTileQuery::_tileDone);
            connect(reply, &Viewer3DTileReply::tileGiveUp, this, &Viewer3DTileQuery::_tileGiveUp);
            connect(reply, &Viewer3DTileReply::tileEmpty, this, &Viewer3DTileQuery::_tileEmpty);
        }
    }
    _totalTiles = int(_pendingKeys.size());
    qCDebug(Viewer3DTileQueryLog) << "Requesting" << _totalTiles << "tiles at zoom" << zoomLevel << "x:["
                                  << tileMin.x() << ".." << tileMax.x() << "]"
                                  << "y:[" << tileMin.y() << ".." << tileMax.y() << "]";
}

void Viewer3DTileQuery::_releaseReply()
{
    if (QObject *reply = sender()) {
        // A reply is finished after its first result. It is still emitting at this point, hence
        // the deferred deletion.
        disconnect(reply, nullptr, this, nullptr);
        reply->deleteLater();
    }
}

void Viewer3DTileQuery::_tileDone(const TileInfo_t &tile)
{
    _releaseReply();
    // A tile of a replaced load must not be painted, as its position would be computed from the
    // new block's origin.
    if (!_pendingKeys.removeOne(tileKey(tile.mapId, tile.x, tile.y, tile.zoomLevel))) {
        return;
    }
    QImage image;
    // Data that does not decode still counts as settled, because its key is already gone.
    if (image.loadFromData(tile.data)) {
        QPainter painter(&_textureImage);
        // With the block starting at tile (10, 20), tile (12, 21) lands at pixel (512, 256).
        painter.drawImage(QPoint((tile.x - _tileMin.x()) * kTileSize, (tile.y - _tileMin.y()) * kTileSize),
                          image.convertToFormat(QImage::Format_RGBA32FPx4));
    }
    _completeWhenDone();
}

void Viewer3DTileQuery::_tileGiveUp(const TileInfo_t &tile)
{
    _releaseReply();
    if (_pendingKeys.removeOne(tileKey(tile.mapId, tile.x, tile.y, tile.zoomLevel))) {
        _completeWhenDone();
    }
}

void Viewer3DTileQuery::_tileEmpty(const TileInfo_t &tile)
{
    _releaseReply();
    // Several tiles of one load may be placeholders. The first at zoom 18 moves the load to 17;
    // the rest still carry 18 and are ignored, so the level drops by one only.
    if (tile.zoomLevel != _zoomLevel) {
        return;
    }
    if (_zoomLevel > 0) {
        _zoomLevel -= 1;
        // The reload starts from the requested corners, not the old tile edges, so the region does
        // not grow with each step. The signal then tells listeners the new outer corners.
        emit textureGeometryReady(loadTilesForRegion(_zoomLevel, _roiMin, _roiMax));
        return;
    }
    // Nothing coarser to fall back to: the tile stays grey, and the load must still end.
    if (_pendingKeys.removeOne(tileKey(tile.mapId, tile.x, tile.y, tile.zoomLevel))) {
        _completeWhenDone();
    }
}

// Callers come here only after removing a key, so completion is signalled once per load.
void Viewer3DTileQuery::_completeWhenDone()
{
    if (_pendingKeys.isEmpty()) {
        qCDebug(Viewer3DTileQueryLog) << "All tiles downloaded";
        emit loadingMapCompleted();
    }
}
