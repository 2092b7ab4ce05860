/*
 * Downloads the tiles of one offline map set and keeps the counts and sizes shown for it.
 * createDownloadTask() asks the cache database for a batch, _tileListFetched() queues it, and
 * _prepareDownload() turns queued tiles into network requests up to a limit. The reply handlers
 * store a tile or mark it failed, then call _prepareDownload() again for the next step. This goes
 * on until the queue is empty and the database has no more tiles, when _doneWithDownload() settles
 * the figures. _batchRequested, _noMoreTiles and _replies tell each step where the download
 * stands.
 */
#include "OBKCachedTileSet.h"

#include "ElevationProvider.h"
#include "MapProvider.h"
#include "OBKMapEngine.h"
#include "OBKMapTask.h"
#include "OBKMapUrlEngine.h"
#include "QGeoFileTileCacheOBK.h"
#include "QGeoTileFetcherOBK.h"
#include "Utilities/FileSystem/OBKFileHelper.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Network/OBKNetworkHelper.h"

#include <QtCore/QLocale>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkProxy>

OBK_LOGGING_CATEGORY(OBKCachedTileSetLog, "QtLocationPlugin.OBKCachedTileSet")

namespace {

// Groups digits the way the user's locale does: 12345 becomes "12,345" in US English.
QString localeNumber(quint32 value)
{
    return QLocale().toString(value);
}

// The tile's hash travels with the request, so both reply handlers can tell which tile an answer
// is for.
constexpr QNetworkRequest::Attribute kHashAttribute = QNetworkRequest::User;

} // namespace

OBKCachedTileSet::OBKCachedTileSet(const QString &name)
    : _name(name)
{
}

OBKCachedTileSet::~OBKCachedTileSet()
{
    // These are the tiles not yet requested. Replies still open are children of this object and go
    // with it.
    qDeleteAll(_queue);
}

QString OBKCachedTileSet::totalTileCountStr() const { return localeNumber(_totalTileCount); }
QString OBKCachedTileSet::totalTilesSizeStr() const { return formatByteSize(_totalTilesSize); }
QString OBKCachedTileSet::uniqueTileCountStr() const { return localeNumber(_uniqueTileCount); }
QString OBKCachedTileSet::uniqueTileSizeStr() const { return formatByteSize(_uniqueTileSize); }
QString OBKCachedTileSet::savedTileCountStr() const { return localeNumber(_savedTileCount); }
QString OBKCachedTileSet::savedTileSizeStr() const { return formatByteSize(_savedTileSize); }
QString OBKCachedTileSet::errorCountStr() const { return localeNumber(_errorCount); }

// A set with 40 of 100 tiles saved shows "saved size / total size"; once the counts match, the
// saved size stands alone. During a download the total is an estimate, so the right-hand figure
// may move.
QString OBKCachedTileSet::downloadStatus() const
{
    if (_defaultSet) {
        return totalTilesSizeStr();
    }
    if (_savedTileCount < _totalTileCount) {
        return savedTileSizeStr() + QStringLiteral(" / ") + totalTilesSizeStr();
    }
    return savedTileSizeStr();
}

// Like the setters below that have a change signal, this one emits only on a real change, so
// writing the same value again disturbs no listener.
void OBKCachedTileSet::setName(const QString &name)
{
    if (name != _name) {
        _name = name;
        emit nameChanged();
    }
}

// No signal goes out here or in setZoomRange(), so a view already showing these values will not
// learn of a change.
void OBKCachedTileSet::setArea(double topleftLat, double topleftLon, double bottomRightLat, double bottomRightLon)
{
    _topleftLat = topleftLat;
    _topleftLon = topleftLon;
    _bottomRightLat = bottomRightLat;
    _bottomRightLon = bottomRightLon;
}

void OBKCachedTileSet::setZoomRange(int minZoom, int maxZoom)
{
    _minZoom = minZoom;
    _maxZoom = maxZoom;
}

void OBKCachedTileSet::setTotalTileCount(quint32 count)
{
    if (count != _totalTileCount) {
        _totalTileCount = count;
        emit totalTileCountChanged();
    }
}

void OBKCachedTileSet::setTotalTileSize(quint64 size)
{
    if (size != _totalTilesSize) {
        _totalTilesSize = size;
        emit totalTilesSizeChanged();
    }
}

void OBKCachedTileSet::setUniqueTileCount(quint32 count)
{
    if (count != _uniqueTileCount) {
        _uniqueTileCount = count;
        emit uniqueTileCountChanged();
    }
}

void OBKCachedTileSet::setUniqueTileSize(quint64 size)
{
    if (size != _uniqueTileSize) {
        _uniqueTileSize = size;
        emit uniqueTileSizeChanged();
    }
}

void OBKCachedTileSet::setSavedTileCount(quint32 count)
{
    if (count != _savedTileCount) {
        _savedTileCount = count;
        emit savedTileCountChanged();
    }
}

void OBKCachedTileSet::setSavedTileSize(quint64 size)
{
    if (size != _savedTileSize) {
        _savedTileSize = size;
        emit savedTileSizeChanged();
    }
}

void OBKCachedTileSet::setSelected(bool selected)
{
    if (selected != _selected) {
        _selected = selected;
        emit selectedChanged();
        if (_manager) {
            // Called by name, so renaming selectedCountChanged in the manager would still compile
            // and fail only at run time.
            QMetaObject::invokeMethod(_manager, "selectedCountChanged");
        }
    }
}

void OBKCachedTileSet::setDeleting(bool deleting)
{
    if (deleting != _deleting) {
        _deleting = deleting;
        emit deletingChanged();
    }
}

void OBKCachedTileSet::setDownloading(bool downloading)
{
    if (downloading != _downloading) {
        _downloading = downloading;
        emit downloadingChanged();
    }
}

void OBKCachedTileSet::setErrorCount(quint32 count)
{
    if (count != _errorCount) {
        _errorCount = count;
        emit errorCountChanged();
    }
}

void OBKCachedTileSet::_connectTaskError(OBKMapTask *task)
{
    if (_manager) {
        // The connection is matched by text at run time: a changed signature on either side is not
        // caught by the compiler. A set without a manager reports no task errors this way.
        connect(task, SIGNAL(error(OBKMapTask::TaskType, QString)), _manager,
                SLOT(taskError(OBKMapTask::TaskType, QString)));
    }
}

void OBKCachedTileSet::_addTask(OBKMapTask *task)
{
    if (!OBKMapEngine::instance() || !OBKMapEngine::instance()->addTask(task)) {
        // A task that was not accepted is disposed of here, so callers need not check.
        task->deleteLater();
    }
}

void OBKCachedTileSet::createDownloadTask()
{
    // This is where a cancel takes effect: no further batch is asked for.
    if (_cancelPending) {
        setDownloading(false);
        return;
    }
    // True for the first batch of a download only. Refills arrive with _downloading already set,
    // so they keep the errors counted so far.
    if (!_downloading) {
        setErrorCount(0);
        setDownloading(true);
        _noMoreTiles = false;
    }
    auto *task = new OBKGetTileDownloadListTask(_id, kBatchSize);
    connect(task, &OBKGetTileDownloadListTask::tileListFetched, this, &OBKCachedTileSet::_tileListFetched);
    // Without this a failed list would leave the set downloading for good.
    connect(task, &OBKMapTask::error, this, [this] {
        _batchRequested = false;
        // Treats the failed list as the last one: tiles already queued are still fetched, and the
        // download then ends through _doneWithDownload().
        _noMoreTiles = true;
        _prepareDownload();
    });
    _connectTaskError(task);
    // Set before the task is handed over. If an answer came back during _addTask(), setting the
    // flag afterwards would undo its clearing and block further batches.
    _batchRequested = true;
    _addTask(task);
    emit totalTileCountChanged();
    emit totalTilesSizeChanged();
}

// The order of the two tasks matters: the cache worker runs them first in, first out, so the tiles
// are pending again by the time the download list is read.
void OBKCachedTileSet::resumeDownloadTask()
{
    _cancelPending = false;
    auto *task = new OBKUpdateTileDownloadStateTask(_id, OBKTile::StatePending, QStringLiteral("*"));
    _connectTaskError(task);
    _addTask(task);
    createDownloadTask();
}

// Aborts nothing: requests under way and tiles already queued carry on. The flag stays set until
// resumeDownloadTask() clears it.
void OBKCachedTileSet::cancelDownloadTask()
{
    _cancelPending = true;
}

void OBKCachedTileSet::_tileListFetched(QQueue<OBKTile *> tiles)
{
    _batchRequested = false;
    // A batch shorter than asked for means the database has run out, which saves one more request.
    // If the last batch happens to be exactly full, the next list comes back empty and ends the
    // download below.
    if (tiles.size() < kBatchSize) {
        _noMoreTiles = true;
    }
    if (tiles.isEmpty()) {
        _doneWithDownload();
        return;
    }
    // Made with the first batch that has tiles, so a set that is just listed carries no network
    // manager.
    if (!_network) {
        _network = new QNetworkAccessManager(this);
        QNetworkProxy proxy = _network->proxy();
        proxy.setType(QNetworkProxy::DefaultProxy);
        _network->setProxy(proxy);
    }
    // The queue owns the tiles from here on: _prepareDownload() frees each one it takes out, and
    // the destructor those left over.
    _queue.append(tiles);
    _prepareDownload();
}

// The step that everything returns to. It may be called at any point of a download, because it
// works out what to do from the queue and the flags alone.
void OBKCachedTileSet::_prepareDownload()
{
    if (_queue.isEmpty()) {
        if (_noMoreTiles) {
            _doneWithDownload();
        } else if (!_batchRequested) {
            createDownloadTask();
        }
        return;
    }
    qsizetype outstanding;
    {
        // Read once under the lock and then counted in a local variable. The reply handlers take
        // the same mutex, so it must not be held across the network calls below.
        QMutexLocker lock(&_repliesMutex);
        outstanding = _replies.size();
    }
    while (outstanding < kMaxOutstanding && !_queue.isEmpty()) {
        std::unique_ptr<OBKTile> tile(_queue.dequeue());
        QNetworkRequest request = QGeoTileFetcherOBK::tileRequest(tile->type, tile->x, tile->y, tile->z);
        if (!request.url().isValid() || request.url().isEmpty()) {
            qCWarning(OBKCachedTileSetLog) << "Invalid URL for tile" << tile->hash << "- skipping";
            // Counted as an error, which also keeps _doneWithDownload() from taking the smaller
            // saved count as the set's total.
            setErrorCount(_errorCount + 1);
        } else {
            request.setOriginatingObject(this);
            request.setAttribute(kHashAttribute, tile->hash);
            QNetworkReply *reply = _network->get(request);
            // Makes the reply go with this set, so a set deleted during a download leaves no reply
            // behind.
            reply->setParent(this);
            OBKNetworkHelper::ignoreSslErrorsIfNeeded(reply);
            // A failed request emits both signals. The error handler does the counting, and the
            // finished handler leaves early when it sees the error.
            connect(reply, &QNetworkReply::finished, this, &OBKCachedTileSet::_networkReplyFinished);
            connect(reply, &QNetworkReply::errorOccurred, this, &OBKCachedTileSet::_networkReplyError);
            {
                QMutexLocker lock(&_repliesMutex);
                _replies.insert(tile->hash, reply);
            }
            // Asks for the next batch before the queue runs dry, so requests continue while the
            // database reads. _batchRequested limits this to one list at a time.
            if (!_batchRequested && !_noMoreTiles && _queue.size() < kRefillBelow) {
                createDownloadTask();
            }
        }
        // Skipped tiles count too, which bounds the work of one pass even when a long run of tiles
        // has no URL.
        ++outstanding;
    }
    // Tiles skipped for want of a URL send nothing whose answer would run the next step: it
    // runs from the event loop instead, so such a download goes on and ends.
    bool idle;
    {
        QMutexLocker lock(&_repliesMutex);
        idle = _replies.isEmpty();
    }
    // The flag keeps a single call waiting however often this point is reached. Going through the
    // event loop also avoids calls nesting deeper with every pass of skipped tiles.
    if (idle && !_prepareQueued) {
        _prepareQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                _prepareQueued = false;
                _prepareDownload();
            },
            Qt::QueuedConnection);
    }
}

void OBKCachedTileSet::_tileFailed(const QString &hash)
{
    // A reply that brought nothing usable counts as a failed tile, so the
    // download goes on and ends instead of waiting for it for good.
    setErrorCount(_errorCount + 1);
    // Without a hash there is no way to name the tile to the database, so the failure is just
    // counted.
    if (!hash.isEmpty()) {
        auto *task = new OBKUpdateTileDownloadStateTask(_id, OBKTile::StateError, hash);
        _connectTaskError(task);
        _addTask(task);
    }
    _prepareDownload();
}

void OBKCachedTileSet::_networkReplyFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply) {
        qCWarning(OBKCachedTileSetLog) << "NULL Reply";
        return;
    }
    // Deferred because the reply is still in the middle of emitting this signal.
    reply->deleteLater();
    // _networkReplyError() has already dealt with this tile; going on would count it twice.
    if (reply->error() != QNetworkReply::NoError) {
        return;
    }
    const QString hash = reply->request().attribute(kHashAttribute).toString();
    if (!reply->isOpen()) {
        qCWarning(OBKCachedTileSetLog) << "Empty Reply";
        _tileFailed(hash);
        return;
    }
    if (hash.isEmpty()) {
        qCWarning(OBKCachedTileSetLog) << "Empty Hash";
        _tileFailed(hash);
        return;
    }
    {
        // Has to happen before _prepareDownload() runs, directly or through _tileFailed(), since
        // the size of this map decides how many new requests may start.
        QMutexLocker lock(&_repliesMutex);
        if (!_replies.remove(hash)) {
            qCWarning(OBKCachedTileSetLog) << "Reply not in list: " << hash;
        }
    }
    qCDebug(OBKCachedTileSetLog) << "Tile fetched:" << hash;
    QByteArray image = reply->readAll();
    if (image.isEmpty()) {
        qCWarning(OBKCachedTileSetLog) << "Empty Image";
        _tileFailed(hash);
        return;
    }
    const QString type = OBKMapUrlEngine::typeForHash(hash);
    const SharedMapProvider provider = OBKMapUrlEngine::providerForType(type);
    if (!provider) {
        qCWarning(OBKCachedTileSetLog) << "Invalid map provider for type:" << type;
        _tileFailed(hash);
        return;
    }
    // Elevation data is stored in converted form, so the format check and the saved size below
    // refer to the converted bytes, not to what was downloaded. The cast relies on isElevation()
    // being true for ElevationProvider objects only.
    if (provider->isElevation()) {
        image = static_cast<const ElevationProvider &>(*provider).serializeTile(image);
        if (image.isEmpty()) {
            qCWarning(OBKCachedTileSetLog) << "Failed to Serialize Terrain Tile";
            _tileFailed(hash);
            return;
        }
    }
    const QString format = provider->detectImageFormat(image);
    if (format.isEmpty()) {
        qCWarning(OBKCachedTileSetLog) << "Empty Format";
        _tileFailed(hash);
        return;
    }
    QGeoFileTileCacheOBK::storeTile(type, hash, image, format, _id, [this](OBKMapTask *task) { _connectTaskError(task); });
    auto *complete = new OBKUpdateTileDownloadStateTask(_id, OBKTile::StateComplete, hash);
    _connectTaskError(complete);
    _addTask(complete);
    setSavedTileSize(_savedTileSize + quint64(image.size()));
    setSavedTileCount(_savedTileCount + 1);
    // Every tenth tile the totals are estimated again from the average so far. With 10 tiles saved
    // at 150000 bytes together the average is 15000, so a set of 200 tiles is put at 3000000
    // bytes, and 50 unique tiles at 750000.
    if (_savedTileCount % 10 == 0) {
        const quint64 average = _savedTileSize / _savedTileCount;
        setTotalTileSize(average * _totalTileCount);
        setUniqueTileSize(average * _uniqueTileCount);
    }
    _prepareDownload();
}

void OBKCachedTileSet::_networkReplyError(QNetworkReply::NetworkError error)
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply) {
        return;
    }
    // The error text may contain the tile's URL, so it is redacted before it reaches the log.
    const QString errorText = OBKNetworkHelper::redactUrlInText(reply->errorString(), reply->url());
    qCDebug(OBKCachedTileSetLog) << "Error fetching tile" << errorText;
    setErrorCount(_errorCount + 1);
    const QString hash = reply->request().attribute(kHashAttribute).toString();
    if (hash.isEmpty()) {
        qCWarning(OBKCachedTileSetLog) << "Empty Hash";
        return;
    }
    {
        QMutexLocker lock(&_repliesMutex);
        if (!_replies.remove(hash)) {
            qCWarning(OBKCachedTileSetLog) << "Reply not in list:" << hash;
        }
    }
    // A cancelled request gets no warning, but below it is still marked as failed like the others.
    if (error != QNetworkReply::OperationCanceledError) {
        qCWarning(OBKCachedTileSetLog) << "Error:" << errorText;
    }
    // The tile stays in the error state until resumeDownloadTask() sets the whole set back to
    // pending.
    auto *task = new OBKUpdateTileDownloadStateTask(_id, OBKTile::StateError, hash);
    _connectTaskError(task);
    _addTask(task);
    _prepareDownload();
}

void OBKCachedTileSet::_doneWithDownload()
{
    // Without errors, what was saved is the whole set: if 200 tiles were planned and 198 saved,
    // the total becomes 198 and downloadStatus() shows a single size. After errors the planned
    // total stays, so the set still shows as incomplete.
    if (_errorCount == 0) {
        setTotalTileCount(_savedTileCount);
        setTotalTileSize(_savedTileSize);
        quint64 average = 0;
        // Guards the division, since a download may end with nothing saved; the unique size then
        // becomes 0.
        if (_savedTileCount) {
            average = _savedTileSize / _savedTileCount;
        } else {
            qCWarning(OBKCachedTileSetLog) << "_savedTileCount=0";
        }
        setUniqueTileSize(average * _uniqueTileCount);
    }
    setDownloading(false);
    emit completeChanged();
}
