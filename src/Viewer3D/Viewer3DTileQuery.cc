#include "Viewer3DTileQuery.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(Viewer3DTileQueryLog, "Viewer3d.Viewer3DTileQuery")

Viewer3DTileQuery::Viewer3DTileQuery(QObject *parent)
    : QObject(parent)
{
}

Viewer3DTileQuery::~Viewer3DTileQuery() = default;

Viewer3DTileStatistics Viewer3DTileQuery::loadTilesForRegion(int zoomLevel, const QGeoCoordinate &corner1,
                                                             const QGeoCoordinate &corner2)
{
    Q_UNUSED(zoomLevel)
    Q_UNUSED(corner1)
    Q_UNUSED(corner2)
    return {};
}

QString Viewer3DTileQuery::tileKey(int mapId, int x, int y, int zoomLevel)
{
    return QString::asprintf("%010d%08d%08d%03d", mapId, x, y, zoomLevel);
}

void Viewer3DTileQuery::_tileDone(const TileInfo_t &tile) { Q_UNUSED(tile) }
void Viewer3DTileQuery::_tileGiveUp(const TileInfo_t &tile) { Q_UNUSED(tile) }
void Viewer3DTileQuery::_tileEmpty(const TileInfo_t &tile) { Q_UNUSED(tile) }
void Viewer3DTileQuery::_loadMapTiles(int zoomLevel, const QPoint &tileMin, const QPoint &tileMax)
{
    Q_UNUSED(zoomLevel)
    Q_UNUSED(tileMin)
    Q_UNUSED(tileMax)
}
void Viewer3DTileQuery::_finishTile(const TileInfo_t &tile) { Q_UNUSED(tile) }
