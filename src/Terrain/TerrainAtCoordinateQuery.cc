/*
 * Hands a coordinate list to the shared batch manager, which later calls _signalTerrainData with
 * this query's part of the answer. The result then goes out as a signal, also on failure, with an
 * empty list.
 */
#include "TerrainAtCoordinateQuery.h"

#include "TerrainAtCoordinateBatchManager.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(TerrainAtCoordinateQueryLog, "Terrain.TerrainQuery")

TerrainAtCoordinateQuery::TerrainAtCoordinateQuery(bool autoDelete, QObject *parent)
    : QObject(parent)
    , _autoDelete(autoDelete)
{
    qCDebug(TerrainAtCoordinateQueryLog) << this;
}

TerrainAtCoordinateQuery::~TerrainAtCoordinateQuery()
{
    qCDebug(TerrainAtCoordinateQueryLog) << this;
}

void TerrainAtCoordinateQuery::requestData(const QList<QGeoCoordinate> &coordinates)
{
    if (coordinates.isEmpty()) {
        return;
    }
    TerrainAtCoordinateBatchManager::instance()->addQuery(this, coordinates);
}

void TerrainAtCoordinateQuery::_signalTerrainData(bool success, const QList<double> &heights)
{
    emit terrainDataReceived(success, heights);
    if (_autoDelete) {
        // Deferred deletion keeps the object alive until the batch manager's call into it has
        // returned.
        deleteLater();
    }
}
