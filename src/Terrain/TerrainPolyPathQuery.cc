/*
 * Walks a polyline with one reused TerrainPathQuery: requestData asks for the first leg, and each
 * successful answer is stored and starts the next request until the last coordinate is reached.
 * One leg is in flight at a time, so records are appended in path order and _curIndex names the
 * awaited leg.
 */
#include "TerrainPolyPathQuery.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(TerrainPolyPathQueryLog, "Terrain.TerrainQuery")

TerrainPolyPathQuery::TerrainPolyPathQuery(bool autoDelete, QObject *parent)
    : QObject(parent)
    , _autoDelete(autoDelete)
    , _pathQuery(new TerrainPathQuery(false, this))
{
    qRegisterMetaType<QList<TerrainPathQuery::PathHeightInfo_t>>("QList<TerrainPathQuery::PathHeightInfo_t>");
    qCDebug(TerrainPolyPathQueryLog) << this;
    (void) connect(_pathQuery, &TerrainPathQuery::terrainDataReceived, this,
                   &TerrainPolyPathQuery::_terrainDataReceived);
}

TerrainPolyPathQuery::~TerrainPolyPathQuery()
{
    qCDebug(TerrainPolyPathQueryLog) << this;
}

void TerrainPolyPathQuery::requestData(const QList<QGeoCoordinate> &polyPath)
{
    qCDebug(TerrainPolyPathQueryLog) << "requestData count" << polyPath.size();
    // A path too short to have a leg is refused before requestData returns, so the receiver must
    // already be connected to see the failure.
    if (polyPath.size() < 2) {
        qCWarning(TerrainPolyPathQueryLog) << "requestData polyPath requires at least 2 coordinates";
        _finish(false);
        return;
    }
    _rgCoords = polyPath;
    _curIndex = 0;
    _pathQuery->requestData(_rgCoords.at(0), _rgCoords.at(1));
}

void TerrainPolyPathQuery::_terrainDataReceived(bool success, const TerrainPathQuery::PathHeightInfo_t &pathHeightInfo)
{
    qCDebug(TerrainPolyPathQueryLog) << "_terrainDataReceived success:_curIndex" << success << _curIndex;
    if (!success) {
        // Heights of the legs already answered are dropped, so a failure carries an empty list.
        _rgPathHeightInfo.clear();
        _finish(false);
        return;
    }
    _rgPathHeightInfo.append(pathHeightInfo);
    ++_curIndex;
    // Four coordinates make three legs: the answers move _curIndex to 1, 2 and 3, and 3 < 3 ends
    // the walk.
    if (_curIndex < _rgCoords.size() - 1) {
        _pathQuery->requestData(_rgCoords.at(_curIndex), _rgCoords.at(_curIndex + 1));
        return;
    }
    qCDebug(TerrainPolyPathQueryLog) << "_terrainDataReceived complete";
    _finish(true);
}

void TerrainPolyPathQuery::_finish(bool success)
{
    emit terrainDataReceived(success, _rgPathHeightInfo);
    if (_autoDelete) {
        deleteLater();
    }
}
