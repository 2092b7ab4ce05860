/*
 * Obtains one map tile, from the tile cache if it is there and otherwise over the network, and
 * reports it as done, empty or given up. The constructor starts the cache lookup, and a miss or
 * error leads to _requestTile(). Two timers watch the network phase: one resends a request that
 * has not finished within the retry interval, the other aborts a transfer in which no data moves.
 * A network error ends the tile at once, without a retry. The owner deletes the object after its
 * signal.
 */
#include "Viewer3DTileReply.h"

#include "MapEngine/MapProvider.h"
#include "MapEngine/OBKCacheTile.h"
#include "MapEngine/OBKMapEngine.h"
#include "MapEngine/OBKMapTask.h"
#include "MapEngine/OBKMapUrlEngine.h"
#include "MapEngine/QGeoFileTileCacheOBK.h"
#include "MapEngine/QGeoTileFetcherOBK.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Time/OBKTimer.h"

#include <QtCore/QFile>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

#include <memory>

OBK_LOGGING_CATEGORY(Viewer3DTileReplyLog, "Viewer3d.Viewer3DTileReply")

Viewer3DTileReply::Viewer3DTileReply(int zoomLevel, int x, int y, int mapId, const QString &mapType,
                                     QNetworkAccessManager *networkManager, QObject *parent)
    : Viewer3DTileReply(zoomLevel, x, y, mapId, mapType, networkManager, Timing(), parent)
{
}

Viewer3DTileReply::Viewer3DTileReply(int zoomLevel, int x, int y, int mapId, const QString &mapType,
                                     QNetworkAccessManager *networkManager, const Timing &timing, QObject *parent)
    : QObject(parent)
    , _networkManager(networkManager)
    , _retryTimer(new OBKTimer(this))
    , _stallTimer(new OBKTimer(this))
    , _mapType(mapType)
    , _timing(timing)
    , _x(x)
    , _y(y)
    , _zoomLevel(zoomLevel)
    , _mapId(mapId)
{
    (void)placeholderBytes();
    // The stall timer is restarted by incoming data, so it fires only after a full quiet interval.
    _stallTimer->setSingleShot(true);
    connect(_stallTimer, &OBKTimer::timeout, this, &Viewer3DTileReply::_onTransferStalled);

    OBKFetchTileTask *task = QGeoFileTileCacheOBK::newFetchTileTask(_mapType, _x, _y, _zoomLevel);
    connect(task, &OBKFetchTileTask::tileFetched, this, &Viewer3DTileReply::_onCacheTile);
    // A failed lookup is no failure of the tile; it just moves on to the network.
    connect(task, &OBKMapTask::error, this, &Viewer3DTileReply::_requestTile);
    if (!OBKMapEngine::instance()->addTask(task)) {
        // A task the engine did not accept has to be disposed of here.
        task->deleteLater();
        // Not from the constructor: the owner connects to the signals first.
        QMetaObject::invokeMethod(this, &Viewer3DTileReply::_requestTile, Qt::QueuedConnection);
    }
}

Viewer3DTileReply::~Viewer3DTileReply()
{
    _dropNetworkReply();
}

const QByteArray &Viewer3DTileReply::placeholderBytes()
{
    // Read once and shared by all replies. If the resource cannot be opened the array stays empty,
    // and no tile is then taken for a placeholder.
    static const QByteArray bytes = [] {
        const QString name = QStringLiteral(":/res/BingNoTileBytes.dat");
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(Viewer3DTileReplyLog) << "Error opening file" << name;
            return QByteArray();
        }
        return file.readAll();
    }();
    return bytes;
}

void Viewer3DTileReply::_onCacheTile(OBKCacheTile *tile)
{
    if (!tile) {
        _requestTile();
        return;
    }
    // The receiver owns the cache tile, and this frees it on every way out.
    const std::unique_ptr<OBKCacheTile> owned(tile);
    _data = owned->img;
    // A placeholder found in the cache is treated like one from the network.
    if (_isEmptyTile()) {
        _data.clear();
        emit tileEmpty(_info());
    } else {
        emit tileDone(_info());
    }
}

void Viewer3DTileReply::_requestTile()
{
    _sendRequest();
    connect(_retryTimer, &OBKTimer::timeout, this, &Viewer3DTileReply::_onTimeout, Qt::UniqueConnection);
    // Started here and not in _sendRequest(), so a resend leaves the retry timer running as it is.
    _retryTimer->start(_timing.retryIntervalMs);
}

void Viewer3DTileReply::_sendRequest()
{
    QNetworkRequest request = QGeoTileFetcherOBK::tileRequest(_mapId, _x, _y, _zoomLevel);
    // Stalls are judged by the timer below, on the program's clock.
    request.setTransferTimeout(0);
    _reply = _networkManager->get(request);
    connect(_reply, &QNetworkReply::finished, this, &Viewer3DTileReply::_onRequestFinished);
    connect(_reply, &QNetworkReply::errorOccurred, this, &Viewer3DTileReply::_onRequestError);
    // Any data moving keeps the transfer alive.
    connect(_reply, &QNetworkReply::readyRead, this, [this] { _stallTimer->start(_timing.transferTimeoutMs); });
    // Progress is reported per request, so the bytes of earlier attempts are added: after 3000
    // bytes in a first attempt, 500 in the second make 3500.
    const qint64 earlier = _bytesReceived;
    connect(_reply, &QNetworkReply::downloadProgress, this,
            [this, earlier](qint64 received, qint64) { _bytesReceived = earlier + received; });
    // Also covers the wait before the first byte.
    _stallTimer->start(_timing.transferTimeoutMs);
}

void Viewer3DTileReply::_onRequestFinished()
{
    // The reply may already have been let go by another handler.
    if (!_reply) {
        return;
    }
    _data = _reply->readAll();
    _retryTimer->stop();
    _stallTimer->stop();
    disconnect(_reply, nullptr, this, nullptr);
    // With the retry timer stopped and disconnected, a tile that has its answer cannot be
    // requested again.
    disconnect(_retryTimer, nullptr, this, nullptr);
    _reply->deleteLater();
    _reply = nullptr;

    // Tested before storing, so that a placeholder does not get into the cache.
    if (_isEmptyTile()) {
        // Placeholders are never cached.
        _data.clear();
        emit tileEmpty(_info());
        return;
    }
    const SharedMapProvider provider = OBKMapUrlEngine::providerForMapId(_mapId);
    // An empty body is not cached but is still reported as done, so the owner can settle the tile.
    if (provider && !_data.isEmpty()) {
        QGeoFileTileCacheOBK::storeTile(provider->type(), _x, _y, _zoomLevel, _data, provider->detectImageFormat(_data));
    }
    emit tileDone(_info());
}

void Viewer3DTileReply::_onRequestError()
{
    qCWarning(Viewer3DTileReplyLog) << "Request error for tile x:" << _x << "y:" << _y << "zoom:" << _zoomLevel;
    _retryTimer->stop();
    _stallTimer->stop();
    // Errors are final; retries are meant for requests that are merely slow.
    disconnect(_retryTimer, nullptr, this, nullptr);
    if (_reply) {
        disconnect(_reply, nullptr, this, nullptr);
        _reply->deleteLater();
        _reply = nullptr;
    }
    emit tileGiveUp(_info());
}

void Viewer3DTileReply::_onTransferStalled()
{
    // Aborting reports the error, which gives the tile up.
    if (_reply) {
        // The error handler can run inside this call and clear _reply, so nothing after it may use
        // the pointer.
        _reply->abort();
    }
}

void Viewer3DTileReply::_onTimeout()
{
    qCDebug(Viewer3DTileReplyLog) << "Timeout for tile x:" << _x << "y:" << _y << "retry:" << _retryCount << "/"
                                  << kMaxRetries;
    if (_retryCount > kMaxRetries) {
        _stallTimer->stop();
        if (_reply) {
            // The request is only cut off from this object here; the destructor aborts it.
            disconnect(_reply, nullptr, this, nullptr);
        }
        disconnect(_retryTimer, nullptr, this, nullptr);
        _retryTimer->stop();
        emit tileGiveUp(_info());
        return;
    }
    // The data is filled in only by a finished request or a cache hit, so empty means there is no
    // answer yet. The old request is dropped before the new one starts, which keeps one in flight
    // at a time.
    if (_data.isEmpty()) {
        _dropNetworkReply();
        _sendRequest();
        ++_retryCount;
    }
}

void Viewer3DTileReply::_dropNetworkReply()
{
    if (_reply) {
        // Disconnecting must come before abort(): the abort reports an error, and the error
        // handler would give the tile up instead of letting it be retried.
        disconnect(_reply, nullptr, this, nullptr);
        _reply->abort();
        _reply->deleteLater();
        _reply = nullptr;
    }
}

bool Viewer3DTileReply::_isEmptyTile() const
{
    const SharedMapProvider provider = OBKMapUrlEngine::providerForMapId(_mapId);
    // Only Bing tiles are compared, byte for byte. The check for a non-empty placeholder matters
    // when the resource failed to load.
    return provider && provider->isBing() && !_data.isEmpty() && !placeholderBytes().isEmpty() &&
           _data == placeholderBytes();
}

TileInfo_t Viewer3DTileReply::_info() const
{
    // The values follow the member order of Viewer3DTileInfo; x, y and the zoom level are all
    // plain integers, so a swap would compile unnoticed.
    return {_data, _x, _y, _zoomLevel, _mapId};
}
