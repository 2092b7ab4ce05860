/*
 * Wraps one terrain request for a rectangle: requestData passes it to an own TerrainOfflineQuery,
 * whose answer comes back through _carpetHeights and leaves as a single signal.
 */
#include "TerrainAreaQuery.h"

#include "TerrainOfflineQuery.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(TerrainAreaQueryLog, "Terrain.TerrainQuery")

TerrainAreaQuery::TerrainAreaQuery(bool autoDelete, QObject *parent)
    : QObject(parent)
    , _autoDelete(autoDelete)
    , _terrainQuery(new TerrainOfflineQuery(this))
{
    // Registering the type under its qualified name lets the signal's argument travel through
    // queued connections.
    qRegisterMetaType<CarpetHeightInfo_t>("TerrainAreaQuery::CarpetHeightInfo_t");
    qCDebug(TerrainAreaQueryLog) << this;
    (void) connect(_terrainQuery, &TerrainOfflineQuery::carpetHeightsReceived, this,
                   &TerrainAreaQuery::_carpetHeights);
}

TerrainAreaQuery::~TerrainAreaQuery()
{
    qCDebug(TerrainAreaQueryLog) << this;
}

void TerrainAreaQuery::requestData(const QGeoCoordinate &swCoord, const QGeoCoordinate &neCoord, bool statsOnly)
{
    _terrainQuery->requestCarpetHeights(swCoord, neCoord, statsOnly);
}

void TerrainAreaQuery::_carpetHeights(bool success, double minHeight, double maxHeight,
                                      const QList<QList<double>> &carpet)
{
    emit terrainDataReceived(success, CarpetHeightInfo_t{minHeight, maxHeight, carpet});
    if (_autoDelete) {
        // Deletion waits for the event loop, so directly connected receivers can still use the
        // sender while they handle the signal.
        deleteLater();
    }
}
