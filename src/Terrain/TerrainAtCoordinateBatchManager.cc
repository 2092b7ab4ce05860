/*
 * Collects height requests from many queries, sends them as one coordinate list and deals the
 * answer back out by position. addQuery fills the queue and starts the timer, _sendNextBatch moves
 * requests from the queue to the sent list, and _coordinateHeights walks that list to answer them.
 * The order of the sent list must match the order of the coordinates in the batch, since nothing
 * else links a height to its query.
 */
#include "TerrainAtCoordinateBatchManager.h"

#include "TerrainAtCoordinateQuery.h"
#include "TerrainOfflineQuery.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Time/OBKTimer.h"

OBK_LOGGING_CATEGORY(TerrainAtCoordinateBatchManagerLog, "Terrain.TerrainQuery")
OBK_LOGGING_CATEGORY(TerrainAtCoordinateBatchManagerVerboseLog, "Terrain.TerrainQuery:verbose")

TerrainAtCoordinateBatchManager *TerrainAtCoordinateBatchManager::instance()
{
    // Created on first use and never deleted, so it stays valid for queries that outlive other
    // static objects.
    static TerrainAtCoordinateBatchManager *manager = new TerrainAtCoordinateBatchManager;
    return manager;
}

TerrainAtCoordinateBatchManager::TerrainAtCoordinateBatchManager()
    : _batchTimer(new OBKTimer(this))
    , _terrainQuery(new TerrainOfflineQuery(this))
{
    qCDebug(TerrainAtCoordinateBatchManagerLog) << this;
    _batchTimer->setSingleShot(true);
    _batchTimer->setInterval(kBatchTimeoutMsecs);
    (void) connect(_batchTimer, &OBKTimer::timeout, this, &TerrainAtCoordinateBatchManager::_sendNextBatch);
    (void) connect(_terrainQuery, &TerrainOfflineQuery::coordinateHeightsReceived, this,
                   &TerrainAtCoordinateBatchManager::_coordinateHeights);
}

QString TerrainAtCoordinateBatchManager::_stateToString(State state)
{
    switch (state) {
    case Idle:
        return QStringLiteral("Idle");
    case Downloading:
        return QStringLiteral("Downloading");
    }
    return QStringLiteral("State unknown");
}

void TerrainAtCoordinateBatchManager::addQuery(TerrainAtCoordinateQuery *query,
                                               const QList<QGeoCoordinate> &coordinates)
{
    // The queue holds the query through a QPointer, so a query may be destroyed while it waits.
    _requestQueue.append({query, coordinates});
    // A running timer is not restarted: later requests do not delay the batch.
    if (!_batchTimer->isActive()) {
        _batchTimer->start();
    }
}

void TerrainAtCoordinateBatchManager::_sendNextBatch()
{
    qCDebug(TerrainAtCoordinateBatchManagerLog) << "_sendNextBatch _state:_requestQueue.count:_sentRequests.count"
                                                << _stateToString(_state) << _requestQueue.size()
                                                << _sentRequests.size();
    if (_state != Idle) {
        qCDebug(TerrainAtCoordinateBatchManagerLog) << "_sendNextBatch waiting for current batch, restarting timer";
        // The timer is single-shot, so it must be started again here for the queued requests to
        // get another try.
        _batchTimer->start();
        return;
    }
    if (_requestQueue.isEmpty()) {
        return;
    }
    _sentRequests.clear();
    QList<QGeoCoordinate> batch;
    // The size is tested before a request is added and requests are never split, so a batch can
    // exceed the limit. With requests of 30, 20 and 40 coordinates, the test sees 0, 30 and 50,
    // takes all three and stops at 90.
    while (!_requestQueue.isEmpty() && batch.size() <= kMaxBatchCoordinates) {
        const QueuedRequestInfo_t request = _requestQueue.takeFirst();
        _sentRequests.append({request.terrainAtCoordinateQuery, request.coordinates.size()});
        batch.append(request.coordinates);
    }
    qCDebug(TerrainAtCoordinateBatchManagerLog)
        << "_sendNextBatch requesting next batch _state:_requestQueue.count:_sentRequests.count"
        << _stateToString(_state) << _requestQueue.size() << _sentRequests.size();
    // Set before the request goes out: if the answer came during the call, setting it afterwards
    // would overwrite Idle and block every later batch.
    _state = Downloading;
    _terrainQuery->requestCoordinateHeights(batch);
}

void TerrainAtCoordinateBatchManager::_coordinateHeights(bool success, const QList<double> &heights)
{
    _state = Idle;
    qCDebug(TerrainAtCoordinateBatchManagerLog) << "_coordinateHeights signalled success:count" << success
                                                << heights.size();
    // The list is taken first: an answer may add new queries.
    const QList<SentRequestInfo_t> sent = std::exchange(_sentRequests, {});
    if (!success) {
        for (const SentRequestInfo_t &request : sent) {
            // The pointer is null when the query was destroyed while its batch was in flight.
            if (request.terrainAtCoordinateQuery) {
                request.terrainAtCoordinateQuery->_signalTerrainData(false, {});
            }
        }
    } else {
        qsizetype offset = 0;
        for (const SentRequestInfo_t &request : sent) {
            if (request.terrainAtCoordinateQuery) {
                qCDebug(TerrainAtCoordinateBatchManagerVerboseLog)
                    << "_coordinateHeights returned TerrainCoordinateQuery:count"
                    << request.terrainAtCoordinateQuery.data() << request.cCoord;
                // Each query gets its own slice. For counts 2, 3 and 1 the slices start at 0, 2
                // and 5. If there are too few heights, mid returns a shorter or empty list.
                request.terrainAtCoordinateQuery->_signalTerrainData(true, heights.mid(offset, request.cCoord));
            }
            // Advances for destroyed queries too, as their heights are still in the answer;
            // otherwise later queries would get the wrong ones.
            offset += request.cCoord;
        }
    }
    // Also after a failed batch, else queries queued meanwhile never answer.
    if (!_requestQueue.isEmpty() && !_batchTimer->isActive()) {
        // Requests left over from a full batch have no timer running, so this start is what sends
        // them.
        _batchTimer->start();
    }
}
