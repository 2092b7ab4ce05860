/*
 * Answers terrain height requests from decoded elevation tiles held in memory and fetches the ones
 * it lacks. A request is looked up point by point; if a tile is absent, a download starts unless
 * one is running, and the request waits in a queue. A finished reply stores its tile and looks the
 * waiting requests up again, which may start the next download, so a request over several tiles
 * advances tile by tile. A failed reply fails the whole queue, and a failure time kept per tile
 * holds back new attempts. Answers leave as signals on the query object.
 */
#include "TerrainTileManager.h"

#include "TerrainTile.h"
#include "TerrainTileCopernicus.h"
#include "FactSystem/Fact.h"
#include "MapEngine/MapProvider.h"
#include "MapEngine/MapProviderCatalogue.h"
#include "MapEngine/OBKMapUrlEngine.h"
#include "MapEngine/QGeoTileFetcherOBK.h"
#include "MapEngine/QGeoTiledMapReplyOBK.h"
#include "Settings/FlightMapSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Geo/OBKGeo.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Time/OBKClock.h"

#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkProxy>

#include <atomic>
#include <cmath>
#include <limits>

// Info on: the one line that says no elevation service is configured.
OBK_LOGGING_CATEGORY_ON(TerrainTileManagerLog, "Terrain.TerrainTileManager", QtInfoMsg)

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Read from the settings on each lookup, so a changed provider takes effect with the next request.
QString elevationProviderType()
{
    return SettingsManager::instance()->flightMapSettings()->elevationMapProvider()->rawValue().toString();
}

} // namespace

bool TerrainTileManager::elevationServiceConfigured(const QString &origin)
{
    if (!origin.isEmpty()) {
        return true;
    }
    static std::atomic_bool told{false};
    // exchange returns the former value, so exactly one caller sees false and logs, even when
    // several threads arrive together.
    if (!told.exchange(true)) {
        qCInfo(TerrainTileManagerLog) << "No elevation service configured: terrain heights unknown";
    }
    return false;
}

TerrainTileManager *TerrainTileManager::instance()
{
    // The first caller creates the manager, and as a QObject it belongs to that caller's thread.
    static TerrainTileManager *manager = new TerrainTileManager;
    return manager;
}

TerrainTileManager::TerrainTileManager()
    : _networkManager(new QNetworkAccessManager(this))
{
    qCDebug(TerrainTileManagerLog) << this;
    // proxy() returns a copy, so the changed copy has to be set again. DefaultProxy makes the
    // manager follow the application-wide proxy setting.
    QNetworkProxy proxy = _networkManager->proxy();
    proxy.setType(QNetworkProxy::DefaultProxy);
    _networkManager->setProxy(proxy);
    // The tile cache stores elevation tiles in their binary form.
    CopernicusElevationProvider::setSerializer(&TerrainTileCopernicus::serializeFromData);
}

TerrainTileManager::~TerrainTileManager()
{
    // The table owns its tiles as plain pointers. No tile is removed before this point, which is
    // why lookups may keep using a tile pointer after they release the mutex.
    qDeleteAll(_tiles);
}

bool TerrainTileManager::getAltitudesForCoordinates(const QList<QGeoCoordinate> &coordinates,
                                                    QList<double> &altitudes, bool &error)
{
    // The explicit reference return type matters: with a deduced type the lambda would copy a
    // coordinate for each point.
    return _altitudesFor(
        coordinates.size(), [&coordinates](qsizetype i) -> const QGeoCoordinate & { return coordinates.at(i); },
        altitudes, error);
}

// Gives a queued request its heights whatever its mode, so that retries after a download need no
// case of their own for carpets, whose points are computed rather than stored.
bool TerrainTileManager::_requestAltitudes(const QueuedRequestInfo_t &request, QList<double> &altitudes, bool &error)
{
    if (request.queryMode != TerrainQueryInterface::QueryModeCarpet) {
        return getAltitudesForCoordinates(request.coordinates, altitudes, error);
    }
    const double swLat = request.carpetSouthWest.latitude();
    const double swLon = request.carpetSouthWest.longitude();
    const int columns = request.carpetColumns;
    return _altitudesFor(
        qsizetype(request.carpetRows) * columns,
        [swLat, swLon, columns](qsizetype i) {
            // Points run row by row from the south-west corner, west to east in each row. With 3
            // columns, i = 5 gives row 5 / 3 = 1 and column 5 % 3 = 2. _buildCarpet cuts its rows
            // by this same order.
            return QGeoCoordinate(swLat + double(i / columns) * kCarpetStep, swLon + double(i % columns) * kCarpetStep);
        },
        altitudes, error);
}

// Walks the points in order and appends one height for each. A point without a height gets NaN and
// sets error, but the walk goes on, so positions still match the points. The walk stops early with
// false only when a tile must be waited for.
template <typename PointAt>
bool TerrainTileManager::_altitudesFor(qsizetype count, const PointAt &pointAt, QList<double> &altitudes, bool &error)
{
    error = false;
    if (count == 0) {
        return true;
    }
    const QString providerType = elevationProviderType();
    const SharedMapProvider provider = OBKMapUrlEngine::providerForType(providerType);
    if (!provider) {
        // Without a provider no tile can come: every height is missing, said once per setting.
        if (_warnedProvider != providerType) {
            _warnedProvider = providerType;
            qCWarning(TerrainTileManagerLog) << "elevation provider not found:" << providerType;
        }
        error = true;
        // The list still gets count entries, and true is returned: there is no download to wait
        // for, so the request must be answered now and not queued.
        altitudes.append(QList<double>(count, kNaN));
        return true;
    }
    const int mapId = OBKMapUrlEngine::tileHashMapId(providerType);
    altitudes.reserve(altitudes.size() + count);

    // Neighbouring points mostly share a tile: the hash and the tile are looked up once per run.
    int lastX = std::numeric_limits<int>::min();
    int lastY = std::numeric_limits<int>::min();
    const TerrainTile *lastTile = nullptr;
    // Tiles met earlier in this call, by column and row: the hash text is built once per tile.
    QHash<qint64, const TerrainTile *> seen;
    for (qsizetype i = 0; i < count; ++i) {
        // The carpet's lambda returns a temporary; binding it to a const reference keeps it alive
        // for this pass of the loop.
        const QGeoCoordinate &coordinate = pointAt(i);
        // The same zoom value 1 goes into column, row, hash and download. _terrainDone rebuilds
        // the hash from the reply's key, so a change in one place alone would store tiles where no
        // lookup finds them.
        const int x = provider->lonToTileX(coordinate.longitude(), 1);
        const int y = provider->latToTileY(coordinate.latitude(), 1);
        if (x != lastX || y != lastY || !lastTile) {
            lastX = x;
            lastY = y;
            // Column in the upper 32 bits, row in the lower. The row goes through quint32 so that
            // a negative value cannot spread its sign bits over the column: x = 1, y = 2 gives
            // 4294967296 + 2 = 4294967298.
            const qint64 key = (qint64(x) << 32) | quint32(y);
            lastTile = seen.value(key, nullptr);
            if (!lastTile) {
                const QString hash = OBKMapUrlEngine::tileHash(mapId, x, y, 1);
                qCDebug(TerrainTileManagerLog) << "hash:coordinate" << hash << coordinate;
                {
                    // The mutex covers the tile table and the failure times. It is released before
                    // a download starts or a failure is recorded, because _recordTileFailure locks
                    // it again and a QMutex is not recursive by default.
                    QMutexLocker lock(&_tilesMutex);
                    lastTile = _tiles.value(hash, nullptr);
                    if (!lastTile) {
                        const auto failure = _tileFailureTimes.constFind(hash);
                        if (failure != _tileFailureTimes.constEnd()) {
                            // With a retry time of 5000 ms, a tile that failed 3000 ms ago yields
                            // NaN at once; one that failed 5000 ms ago loses its entry below and
                            // is asked for again.
                            if (OBKClock::nowMsecs() - failure.value() < kTileRetryMsecs) {
                                lock.unlock();
                                error = true;
                                altitudes.append(kNaN);
                                // Neighbours in this tile fail the same way.
                                lastX = std::numeric_limits<int>::min();
                                continue;
                            }
                            _tileFailureTimes.erase(failure);
                        }
                    }
                }
                if (!lastTile) {
                    // While a download runs, even one for another tile, no second one is started.
                    // The request is looked up again when that download ends, and this tile gets
                    // its turn then.
                    if (_state == State::Idle && !_startTileDownload(mapId, x, y)) {
                        // A reply that cannot start counts as a failed tile, so it is not asked
                        // for again on every later lookup.
                        _reportFailure(QStringLiteral("Elevation tile download could not start: %1").arg(hash));
                        _recordTileFailure(hash);
                        error = true;
                        altitudes.append(kNaN);
                        lastX = std::numeric_limits<int>::min();
                        continue;
                    }
                    // The caller drops the heights gathered so far; the later retry starts again
                    // at the first point with a new list.
                    return false;
                }
                seen.insert(key, lastTile);
            }
        }
        const double elevation = lastTile->elevation(coordinate);
        // A tile can be present and still have no height at this point. That marks the request as
        // failed but does not cause a new download.
        if (std::isnan(elevation)) {
            error = true;
            qCWarning(TerrainTileManagerLog) << "Internal Error: missing elevation in tile cache";
        } else {
            qCDebug(TerrainTileManagerLog) << "returning elevation from tile cache" << elevation;
        }
        altitudes.append(elevation);
    }
    return true;
}

// Starts the fetch of one tile and returns whether a reply is now on its way. The caller must have
// checked that the state is Idle, since nothing here prevents a second download.
bool TerrainTileManager::_startTileDownload(int mapId, int x, int y)
{
    const OBKTileKey spec{mapId, x, y, 1};
    const QNetworkRequest request = QGeoTileFetcherOBK::tileRequest(mapId, x, y, 1);
    // Without a service the tile cache alone is asked.
    (void) elevationServiceConfigured(request.url().toString());
    auto *reply = new QGeoTiledMapReplyOBK(_networkManager, request, spec, this);
    (void) connect(reply, &QGeoTiledMapReplyOBK::finished, this, &TerrainTileManager::_terrainDone);
    // The signal is connected before the start, so a reply cannot finish unheard. If the start
    // fails, the state stays Idle and the reply is released here, as _terrainDone is not relied on
    // to do it.
    if (!reply->start()) {
        reply->deleteLater();
        return false;
    }
    qCDebug(TerrainTileManagerLog) << "Elevation tile download started:" << spec.mapId << x << y;
    _state = State::Downloading;
    return true;
}

void TerrainTileManager::_terrainDone()
{
    // Set before anything else, because the lookups made further on start the next download only
    // when the state is Idle.
    _state = State::Idle;
    // sender() is valid only while the slot runs through a signal, so this method cannot be called
    // directly.
    auto *reply = qobject_cast<QGeoTiledMapReplyOBK *>(sender());
    if (!reply) {
        qCWarning(TerrainTileManagerLog) << "Elevation tile fetched but invalid reply data type.";
        return;
    }
    // Deletion is put off until control returns to the event loop, so the reply can still be read
    // below.
    reply->deleteLater();
    const OBKTileKey spec = reply->tileKey();
    // Built by way of the provider's type, as in _altitudesFor, so that tile and failure time are
    // filed under the hash that lookups use.
    const QString hash = OBKMapUrlEngine::tileHash(
        OBKMapUrlEngine::tileHashMapId(OBKMapUrlEngine::typeForMapId(spec.mapId)), spec.x, spec.y, spec.zoom);
    // A failed reply holds the bad-tile picture: its bytes are not a tile.
    const bool failed = reply->error() != QGeoTiledMapReplyOBK::NoError;
    if (failed && reply->request().url().isEmpty()) {
        // Said once already: no service, and the tile was not in the cache.
        _recordTileFailure(hash);
        _failQueuedRequests();
        return;
    }
    _tileFinished(hash, failed, reply->errorString(), failed ? QByteArray() : reply->mapImageData());
}

// Settles one download. On failure the time is recorded before the queue is answered: a receiver
// that asks again from its slot then gets a failure at once instead of starting the same download
// anew.
void TerrainTileManager::_tileFinished(const QString &hash, bool failed, const QString &errorString,
                                       const QByteArray &data)
{
    if (failed) {
        _recordTileFailure(hash);
        _reportFailure(QStringLiteral("Elevation tile fetching returned error: %1").arg(errorString));
        _failQueuedRequests();
        return;
    }
    if (data.isEmpty()) {
        _recordTileFailure(hash);
        _reportFailure(QStringLiteral("Error in fetching elevation tile. Empty response."));
        _failQueuedRequests();
        return;
    }

    {
        QMutexLocker lock(&_tilesMutex);
        _tileFailureTimes.remove(hash);
    }
    // Heights come again: the next failure is news.
    _reportedFailures.clear();
    qCDebug(TerrainTileManagerLog) << "Received some bytes of terrain data:" << data.size();
    // An undecodable tile is handled in there as a failure of that tile. The loop below still
    // runs, and requests needing the tile are answered with an error.
    _cacheTile(data, hash);

    // Newest first; a lookup may start the next download and leave its request queued.
    for (qsizetype i = _requestQueue.size() - 1; i >= 0; --i) {
        // Answers emit signals, and their receivers may change the queue before control comes
        // back, so the index is checked again.
        if (i >= _requestQueue.size()) {
            continue;
        }
        // A copy, since the entry is removed from the queue before it is answered.
        const QueuedRequestInfo_t request = _requestQueue.at(i);
        // The pointer turns null when the query object is destroyed. Such a request is dropped
        // before its lookup, so that no tile is fetched for it.
        if (!request.terrainQueryInterface) {
            _requestQueue.removeAt(i);
            continue;
        }
        QList<double> altitudes;
        bool error = false;
        if (!_requestAltitudes(request, altitudes, error)) {
            continue;
        }
        // Removed before the signal goes out, so a nested pass cannot answer it twice. Suppose the
        // last of three requests (index 2) is answered and its receiver queues a new one: that
        // lands at index 2, the loop goes on with index 1, and the new one waits for the next
        // tile.
        _requestQueue.removeAt(i);
        _answer(request, altitudes, error);
    }
}

// Decodes the bytes and files the tile under its hash; from then on the table owns it.
void TerrainTileManager::_cacheTile(const QByteArray &data, const QString &hash)
{
    auto *tile = new TerrainTile(data);
    if (!tile->isValid()) {
        delete tile;
        qCWarning(TerrainTileManagerLog) << "Received invalid tile";
        // Noted as failed: a tile that never decodes would otherwise be fetched again at once, for good.
        _recordTileFailure(hash);
        return;
    }
    QMutexLocker lock(&_tilesMutex);
    // The tile already stored wins. Replacing it would mean deleting an object that a lookup may
    // be reading without the lock.
    if (_tiles.contains(hash)) {
        lock.unlock();
        delete tile;
        return;
    }
    _tiles.insert(hash, tile);
}

// Notes the time of the failure, which is what _altitudesFor measures the retry time from. Takes
// the tile mutex, so it must not be called with that mutex held.
bool TerrainTileManager::_recordTileFailure(const QString &hash)
{
    const qint64 now = OBKClock::nowMsecs();
    QMutexLocker lock(&_tilesMutex);
    // Old entries are swept at most once per retry time, so a burst of failures does not scan the
    // table each time. After a sweep at 5000 ms an entry from 4000 ms stays, and goes with the
    // first failure from 10000 ms on. Leftovers do no harm, as lookups check the age themselves.
    if (now - _lastFailurePurge >= kTileRetryMsecs) {
        _lastFailurePurge = now;
        for (auto it = _tileFailureTimes.begin(); it != _tileFailureTimes.end();) {
            it = now - it.value() >= kTileRetryMsecs ? _tileFailureTimes.erase(it) : std::next(it);
        }
    }
    const bool first = !_tileFailureTimes.contains(hash);
    // Overwrites an earlier time, so the wait counts from the latest failure.
    _tileFailureTimes.insert(hash, now);
    return first;
}

// The whole text is the key: a message that contains a tile's hash is warned about once for each
// tile, a fixed text once for all.
void TerrainTileManager::_reportFailure(const QString &text)
{
    // Offline, every lookup of every view fails the same way a few times a second: each kind of
    // failure is a warning once, then debug output until a tile arrives again.
    if (_reportedFailures.contains(text)) {
        qCDebug(TerrainTileManagerLog).noquote() << text << "(suppressed)";
        return;
    }
    _reportedFailures.insert(text);
    qCWarning(TerrainTileManagerLog).noquote() << text;
}

// Fails each waiting request, including those that wait for a tile other than the one that failed;
// their owners have to ask again.
void TerrainTileManager::_failQueuedRequests()
{
    // The queue is emptied before the first signal. A request added by a receiver goes into the
    // new, empty queue and is not failed along with the old ones.
    const QList<QueuedRequestInfo_t> queue = std::exchange(_requestQueue, {});
    for (const QueuedRequestInfo_t &request : queue) {
        if (request.terrainQueryInterface) {
            _answer(request, {}, true);
        }
    }
}

// Turns the heights into the signal that fits the request's mode. One missing height is enough to
// fail the whole request: the receiver then gets false and an empty list, not the heights that
// were found.
void TerrainTileManager::_answer(const QueuedRequestInfo_t &request, const QList<double> &altitudes, bool error)
{
    TerrainQueryInterface *query = request.terrainQueryInterface;
    switch (request.queryMode) {
    case TerrainQueryInterface::QueryModeCoordinates:
        if (error) {
            _reportFailure(QStringLiteral("signalling failure due to internal error"));
            emit query->coordinateHeightsReceived(false, {});
        } else {
            qCDebug(TerrainTileManagerLog) << "All altitudes taken from cached data";
            emit query->coordinateHeightsReceived(altitudes.size() == request.coordinates.size(), altitudes);
        }
        break;
    case TerrainQueryInterface::QueryModePath:
        if (error) {
            _reportFailure(QStringLiteral("signalling failure due to internal error"));
            emit query->pathHeightsReceived(false, request.distanceBetween, request.finalDistanceBetween, {});
        } else {
            qCDebug(TerrainTileManagerLog) << "All altitudes taken from cached data";
            emit query->pathHeightsReceived(altitudes.size() == request.coordinates.size(), request.distanceBetween,
                                            request.finalDistanceBetween, altitudes);
        }
        break;
    case TerrainQueryInterface::QueryModeCarpet:
        if (error) {
            _reportFailure(QStringLiteral("signalling carpet failure due to internal error"));
            // Minimum and maximum are NaN here, so that a failed carpet cannot be taken for flat
            // ground at height 0.
            emit query->carpetHeightsReceived(false, kNaN, kNaN, {});
        } else {
            double minHeight = 0;
            double maxHeight = 0;
            QList<QList<double>> carpet;
            _buildCarpet(altitudes, request.carpetRows, request.carpetColumns, request.statsOnly, minHeight, maxHeight,
                         carpet);
            qCDebug(TerrainTileManagerLog) << "carpet altitudes from cached data, min:" << minHeight << "max:"
                                           << maxHeight;
            emit query->carpetHeightsReceived(true, minHeight, maxHeight, carpet);
        }
        break;
    case TerrainQueryInterface::QueryModeNone:
        break;
    }
}

// For requests that carry their coordinates. A carpet must not come this way: its coordinate list
// is empty, so the lookup would succeed at once with no heights.
void TerrainTileManager::_lookupOrQueue(QueuedRequestInfo_t request)
{
    QList<double> altitudes;
    bool error = false;
    if (!getAltitudesForCoordinates(request.coordinates, altitudes, error)) {
        qCDebug(TerrainTileManagerLog) << "queue count" << _requestQueue.size();
        _requestQueue.append(std::move(request));
        return;
    }
    // When the tiles are at hand the signal is emitted before the add method returns, so a caller
    // must have connected to it beforehand.
    _answer(request, altitudes, error);
}

void TerrainTileManager::addCoordinateQuery(TerrainQueryInterface *query, const QList<QGeoCoordinate> &coordinates)
{
    qCDebug(TerrainTileManagerLog) << "count" << coordinates.size();
    // An empty list produces no signal at all, neither success nor failure.
    if (coordinates.isEmpty()) {
        return;
    }
    QueuedRequestInfo_t request;
    request.terrainQueryInterface = query;
    request.queryMode = TerrainQueryInterface::QueryModeCoordinates;
    request.coordinates = coordinates;
    _lookupOrQueue(std::move(request));
}

void TerrainTileManager::addPathQuery(TerrainQueryInterface *query, const QGeoCoordinate &fromCoord,
                                      const QGeoCoordinate &toCoord)
{
    QueuedRequestInfo_t request;
    request.terrainQueryInterface = query;
    request.queryMode = TerrainQueryInterface::QueryModePath;
    // The two distances are written into the request itself, because they have to go out with the
    // heights even if the answer comes much later.
    request.coordinates = _pathQueryToCoords(fromCoord, toCoord, request.distanceBetween, request.finalDistanceBetween);
    _lookupOrQueue(std::move(request));
}

void TerrainTileManager::addCarpetQuery(TerrainQueryInterface *query, const QGeoCoordinate &swCoord,
                                        const QGeoCoordinate &neCoord, bool statsOnly)
{
    // A box across the 180th meridian, say from longitude 179 to -179, is refused here as well.
    if (swCoord.longitude() > neCoord.longitude() || swCoord.latitude() > neCoord.latitude()) {
        qCWarning(TerrainTileManagerLog) << "Invalid carpet bounds: SW must be south-west of NE";
        emit query->carpetHeightsReceived(false, kNaN, kNaN, {});
        return;
    }
    // Sizes stay doubles until they are known to be small: a huge or NaN extent must not wrap.
    // A side of whole arc-seconds is that many steps even when the subtraction leaves a rounding
    // crumb above it (1000" would otherwise give 1001 steps).
    const auto steps = [](double extent) { return std::ceil(extent / kCarpetStep - 1e-6); };
    // Steps are rounded up, so the grid may reach past the north-east corner but does not fall
    // short of it by a step: 10.5 arc-seconds give 11 steps.
    const double latSteps = steps(neCoord.latitude() - swCoord.latitude());
    const double lonSteps = steps(neCoord.longitude() - swCoord.longitude());
    // Written as a negation so that NaN is caught too, since any comparison with NaN is false.
    if (!(latSteps > 0) || !(lonSteps > 0)) {
        qCWarning(TerrainTileManagerLog) << "Carpet area too small";
        emit query->carpetHeightsReceived(false, kNaN, kNaN, {});
        return;
    }
    // Both limits are needed: each side may pass alone while the product is too large. 1999 x 1999
    // steps make 2000 x 2000 = 4000000 points and are accepted; 2000 x 2000 steps make 4004001 and
    // are refused.
    if (latSteps > kMaxCarpetGridSize || lonSteps > kMaxCarpetGridSize
        || (latSteps + 1) * (lonSteps + 1) > double(kMaxCarpetPoints)) {
        qCWarning(TerrainTileManagerLog) << "Carpet area too large"
                                         << "gridSizeLat:" << latSteps << "gridSizeLon:" << lonSteps
                                         << "maxGridSize:" << kMaxCarpetGridSize << "maxPoints:" << kMaxCarpetPoints;
        emit query->carpetHeightsReceived(false, kNaN, kNaN, {});
        return;
    }
    const int gridSizeLat = int(latSteps);
    const int gridSizeLon = int(lonSteps);

    QueuedRequestInfo_t request;
    request.terrainQueryInterface = query;
    request.queryMode = TerrainQueryInterface::QueryModeCarpet;
    request.statsOnly = statsOnly;
    request.carpetSouthWest = swCoord;
    // Points stand at both ends of each side, hence one more than the steps: 36 steps (0.01
    // degree) need 37 rows.
    request.carpetRows = gridSizeLat + 1;
    request.carpetColumns = gridSizeLon + 1;

    QList<double> altitudes;
    bool error = false;
    if (!_requestAltitudes(request, altitudes, error)) {
        _requestQueue.append(std::move(request));
        qCDebug(TerrainTileManagerLog) << "carpet query queued, count" << _requestQueue.size();
        return;
    }
    _answer(request, altitudes, error);
}

QList<QGeoCoordinate> TerrainTileManager::_pathQueryToCoords(const QGeoCoordinate &fromCoord,
                                                             const QGeoCoordinate &toCoord, double &distanceBetween,
                                                             double &finalDistanceBetween)
{
    const double distance = OBKGeo::geodesicDistance(fromCoord, toCoord);
    // Legs are counted by rounding up, plus one for the end point: 100 m gives ceil(3.33) + 1 = 5
    // points. Two is the least, so equal end points still give a start and an end.
    const int count = std::max(2, int(std::ceil(distance / kPathPointSpacing)) + 1);
    const QList<QGeoCoordinate> coordinates = OBKGeo::interpolatePath(fromCoord, toCoord, count);
    if (coordinates.size() < 2) {
        distanceBetween = distance;
        finalDistanceBetween = distance;
    } else {
        // Measured on the points actually returned, since the spacing differs from the nominal 30
        // m whenever the distance is not a multiple of it.
        distanceBetween = OBKGeo::geodesicDistance(coordinates.at(0), coordinates.at(1));
        finalDistanceBetween =
            OBKGeo::geodesicDistance(coordinates.at(coordinates.size() - 2), coordinates.last());
    }
    qCDebug(TerrainTileManagerLog) << "fromCoord:toCoord:distanceBetween:finalDistanceBetween:coordCount" << fromCoord
                                   << toCoord << distanceBetween << finalDistanceBetween << coordinates.size();
    return coordinates;
}

// Expects heights without NaN and at least one of them; _answer calls it only for requests without
// an error.
void TerrainTileManager::_buildCarpet(const QList<double> &heights, int rows, int columns, bool statsOnly,
                                      double &minHeight, double &maxHeight, QList<QList<double>> &carpet)
{
    // Starting from the extremes lets the first height replace both. Starting at 0 would be wrong
    // below sea level: heights -3 and -1 must give a maximum of -1.
    minHeight = std::numeric_limits<double>::max();
    maxHeight = -std::numeric_limits<double>::max();
    for (const double height : heights) {
        minHeight = std::min(minHeight, height);
        maxHeight = std::max(maxHeight, height);
    }
    carpet.clear();
    // The caller wants only minimum and maximum, so the grid stays empty.
    if (statsOnly) {
        return;
    }
    carpet.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        // Row 0 is the southernmost. With 37 columns, row 1 takes the heights at 37 to 73.
        carpet.append(heights.mid(qsizetype(row) * columns, columns));
    }
}
