/*
 * Wraps one offline query and repacks the loose values of its path answer into a single struct.
 * Failures take the same route as successes, so a failed answer also ends an auto-deleting object.
 */
#include "TerrainPathQuery.h"

#include "TerrainOfflineQuery.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(TerrainPathQueryLog, "Terrain.TerrainQuery")

TerrainPathQuery::TerrainPathQuery(bool autoDelete, QObject *parent)
    : QObject(parent)
    , _autoDelete(autoDelete)
    , _terrainQuery(new TerrainOfflineQuery(this))
{
    qRegisterMetaType<PathHeightInfo_t>("TerrainPathQuery::PathHeightInfo_t");
    qCDebug(TerrainPathQueryLog) << this;
    (void) connect(_terrainQuery, &TerrainOfflineQuery::pathHeightsReceived, this, &TerrainPathQuery::_pathHeights);
}

TerrainPathQuery::~TerrainPathQuery()
{
    qCDebug(TerrainPathQueryLog) << this;
}

void TerrainPathQuery::requestData(const QGeoCoordinate &fromCoord, const QGeoCoordinate &toCoord)
{
    _terrainQuery->requestPathHeights(fromCoord, toCoord);
}

void TerrainPathQuery::_pathHeights(bool success, double distanceBetween, double finalDistanceBetween,
                                    const QList<double> &heights)
{
    emit terrainDataReceived(success, PathHeightInfo_t{distanceBetween, finalDistanceBetween, heights});
    // Deletion is deferred because this runs inside a signal of the child _terrainQuery, which
    // would otherwise be destroyed while it is still emitting.
    if (_autoDelete) {
        deleteLater();
    }
}
