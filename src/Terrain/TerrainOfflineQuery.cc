/*
 * Forwards the three kinds of height request to the shared tile manager, passing itself along as
 * the query to be answered. A request records its mode before the hand-over, because the base
 * class's _requestFailed picks the failure signal from that mode.
 */
#include "TerrainOfflineQuery.h"

#include "TerrainTileManager.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(TerrainOfflineQueryLog, "Terrain.TerrainOfflineQuery")

TerrainOfflineQuery::TerrainOfflineQuery(QObject *parent)
    : TerrainQueryInterface(parent)
{
    qCDebug(TerrainOfflineQueryLog) << this;
}

TerrainOfflineQuery::~TerrainOfflineQuery()
{
    qCDebug(TerrainOfflineQueryLog) << this;
}

void TerrainOfflineQuery::requestCoordinateHeights(const QList<QGeoCoordinate> &coordinates)
{
    // An empty list returns before the mode is touched, so no signal follows and an earlier mode
    // stays in place.
    if (coordinates.isEmpty()) {
        return;
    }
    _queryMode = QueryModeCoordinates;
    TerrainTileManager::instance()->addCoordinateQuery(this, coordinates);
}

void TerrainOfflineQuery::requestPathHeights(const QGeoCoordinate &fromCoord, const QGeoCoordinate &toCoord)
{
    _queryMode = QueryModePath;
    TerrainTileManager::instance()->addPathQuery(this, fromCoord, toCoord);
}

void TerrainOfflineQuery::requestCarpetHeights(const QGeoCoordinate &swCoord, const QGeoCoordinate &neCoord,
                                               bool statsOnly)
{
    _queryMode = QueryModeCarpet;
    TerrainTileManager::instance()->addCarpetQuery(this, swCoord, neCoord, statsOnly);
}
