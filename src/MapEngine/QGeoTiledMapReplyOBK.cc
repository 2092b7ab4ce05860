/*
 * Gets one tile, from the cache if it is there and otherwise from its provider, and stores what it
 * downloads. start() queues a cache lookup; a hit ends the reply in _cacheReply, while an error
 * goes on to the download in _cacheError. The network slots then check the answer and save it.
 * Outcomes meet in setFinished, which lets only the first one count. Failures pass through
 * setError, which announces the error before the end, so that the placeholder picture is in place
 * when finished() is emitted.
 */
#include "QGeoTiledMapReplyOBK.h"

#include "MapProvider.h"
#include "OBKCacheTile.h"
#include "OBKMapEngine.h"
#include "OBKMapUrlEngine.h"
#include "OBKTileHostStatus.h"
#include "OBKTileReachability.h"
#include "QGeoFileTileCacheOBK.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Network/OBKNetworkHelper.h"
#include "Utilities/Time/OBKTimer.h"

#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtNetwork/QNetworkAccessManager>

#include <memory>

OBK_LOGGING_CATEGORY(QGeoTiledMapReplyOBKLog, "QtLocationPlugin.QGeoTiledMapReplyOBK")

namespace {

// Filled on the GUI thread the first time a reply starts; read-only after that.
QByteArray &bingNoTileImage()
{
    static QByteArray bytes;
    return bytes;
}

QByteArray &badTileBytes()
{
    static QByteArray bytes;
    return bytes;
}

// A file that cannot be opened gives an empty array, which _loadResources treats as not loaded and
// tries again on its next call.
QByteArray readResource(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QGeoTiledMapReplyOBK::QGeoTiledMapReplyOBK(QNetworkAccessManager *networkManager, const QNetworkRequest &request,
                                           const OBKTileKey &spec, QObject *parent)
    : QObject(parent)
    , _networkManager(networkManager)
    , _request(request)
    , _spec(spec)
{
    qCDebug(QGeoTiledMapReplyOBKLog) << this;
}

QGeoTiledMapReplyOBK::~QGeoTiledMapReplyOBK()
{
    qCDebug(QGeoTiledMapReplyOBKLog) << this;
}

void QGeoTiledMapReplyOBK::_loadResources()
{
    if (bingNoTileImage().isEmpty()) {
        bingNoTileImage() = readResource(QStringLiteral(":/res/BingNoTileBytes.dat"));
    }
    if (badTileBytes().isEmpty()) {
        badTileBytes() = readResource(QStringLiteral(":/res/notile.png"));
    }
}

const QByteArray &QGeoTiledMapReplyOBK::badTileImage()
{
    _loadResources();
    return badTileBytes();
}

bool QGeoTiledMapReplyOBK::start()
{
    // A second call while the lookup or download is under way, or after the end, queues nothing
    // and still reports success.
    if (_started) {
        return true;
    }
    _started = true;
    _loadResources();
    // The slot runs inside the emit in setError, before finished(). A slot connected to
    // errorOccurred before start() runs ahead of it and does not see the placeholder yet, so the
    // image should be read on finished(). UniqueConnection keeps a retry after a failed start from
    // connecting it twice.
    connect(this, &QGeoTiledMapReplyOBK::errorOccurred, this, &QGeoTiledMapReplyOBK::_badTile, Qt::UniqueConnection);

    OBKFetchTileTask *task =
        QGeoFileTileCacheOBK::newFetchTileTask(OBKMapUrlEngine::typeForMapId(_spec.mapId), _spec.x, _spec.y, _spec.zoom);
    if (!task) {
        qCWarning(QGeoTiledMapReplyOBKLog) << "Failed to create fetch tile task";
        _started = false;
        return false;
    }
    // Connected before the task is queued, so that no answer can be missed.
    connect(task, &OBKFetchTileTask::tileFetched, this, &QGeoTiledMapReplyOBK::_cacheReply);
    connect(task, &OBKMapTask::error, this, &QGeoTiledMapReplyOBK::_cacheError);
    if (OBKMapEngine::instance()->addTask(task)) {
        return true;
    }
    // Neither finished() nor errorOccurred is emitted here: the caller learns of the failure from
    // the return value alone, and may call start() again.
    task->deleteLater();
    _started = false;
    return false;
}

void QGeoTiledMapReplyOBK::abort()
{
    // The reply is marked finished before aborted() stops the download. The cancel error that the
    // stop raises then finds the reply done and changes nothing.
    if (!_finished) {
        setFinished();
    }
    emit aborted();
}

void QGeoTiledMapReplyOBK::setFinished()
{
    // Once only: a cancelled download still reports its own end afterwards.
    if (_finished) {
        return;
    }
    _finished = true;
    emit finished();
}

void QGeoTiledMapReplyOBK::setError(Error error, const QString &errorString)
{
    // The first outcome stands: an error that comes after the end is dropped, without a signal.
    if (_finished) {
        return;
    }
    // Set before the signals, so that slots of both can read them.
    _error = error;
    _errorString = errorString;
    emit errorOccurred(error, errorString);
    setFinished();
}

// Tells a host that cannot be reached from one that answered badly. HostNotFoundError gives true;
// ContentNotFoundError (a 404) gives false, so one missing tile does not mark the whole host as
// down.
bool QGeoTiledMapReplyOBK::isUnreachableError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return true;
    default:
        return false;
    }
}

void QGeoTiledMapReplyOBK::_badTile(Error error, const QString &errorString)
{
    // Every tile of an unreachable host fails alike: told once, then once a minute. Without a
    // service the owner of the reply tells why.
    int untold = 0;
    if (_request.url().isEmpty()) {
        qCDebug(QGeoTiledMapReplyOBKLog) << "Tile not in the cache, no service to ask";
    } else if (OBKTileHostStatus::instance().noteFailure(_request.url(), untold)) {
        if (untold > 0) {
            qCWarning(QGeoTiledMapReplyOBKLog) << "Tile fetch failed:" << error << errorString << "(" << untold
                                               << "more failures from this host untold)";
        } else {
            qCWarning(QGeoTiledMapReplyOBKLog) << "Tile fetch failed:" << error << errorString;
        }
    } else {
        qCDebug(QGeoTiledMapReplyOBKLog) << "Tile fetch failed (told before):" << error << errorString;
    }
    // Replaces whatever was there, including downloaded bytes whose format was not recognised, so
    // a failed reply does not hand those on.
    _imageData = badTileBytes();
    _imageFormat = QStringLiteral("png");
    _cached = false;
}

void QGeoTiledMapReplyOBK::_cacheReply(OBKCacheTile *tile)
{
    // The slot owns the tile it is handed; this frees it on each way out, also when the reply has
    // already ended.
    std::unique_ptr<OBKCacheTile> owned(tile);
    // An aborted reply is done: a late answer of the cache changes nothing.
    if (_finished) {
        return;
    }
    if (!owned) {
        setError(UnknownError, tr("Invalid Cache Tile"));
        return;
    }
    _imageData = owned->img;
    _imageFormat = owned->format;
    _cached = true;
    setFinished();
}

// Any error of the lookup counts as a miss, whatever its type or text, and leads to the download.
void QGeoTiledMapReplyOBK::_cacheError(OBKMapTask::TaskType type, const QString &errorString)
{
    Q_UNUSED(type)
    Q_UNUSED(errorString)
    // Aborted while the cache looked: no download for a tile nobody wants.
    if (_finished) {
        return;
    }
    // No service to ask (an elevation provider without an origin): the cache was the only source.
    if (_request.url().isEmpty()) {
        setError(UnknownError, tr("No tile service configured"));
        return;
    }
    if (!OBKTileReachability::isReachable(_request.url())) {
        // Set before setError, because its slots may read it while the error is being announced.
        _hostUnreachable = true;
        setError(CommunicationError, tr("Network Not Available"));
        return;
    }
    if (!_networkManager) {
        setError(UnknownError, tr("Invalid Reply"));
        return;
    }
    _request.setOriginatingObject(this);
    // Started before the request goes out, so that it covers the whole transfer.
    auto *limit = new OBKTimer(this);
    limit->setSingleShot(true);
    limit->start(kTransferLimitMsecs);
    QNetworkReply *reply = _networkManager->get(_request);
    // Ties the download to this object, so it is destroyed along with it.
    reply->setParent(this);
    // The guarded pointer is needed because _networkReplyFinished schedules the download for
    // deletion, while the timer lives as long as this object. The error is set before the download
    // is aborted: the other way round, the cancel would reach _networkReplyError first and end the
    // reply without an error.
    connect(limit, &OBKTimer::timeout, this, [this, download = QPointer<QNetworkReply>(reply)] {
        if (_finished) {
            return;
        }
        _hostUnreachable = true;
        setError(CommunicationError, tr("Tile download took too long"));
        if (download) {
            download->abort();
        }
    });
    OBKNetworkHelper::ignoreSslErrorsIfNeeded(reply);
    connect(reply, &QNetworkReply::finished, this, &QGeoTiledMapReplyOBK::_networkReplyFinished);
    connect(reply, &QNetworkReply::errorOccurred, this, &QGeoTiledMapReplyOBK::_networkReplyError);
    connect(reply, &QNetworkReply::sslErrors, this, &QGeoTiledMapReplyOBK::_networkReplySslErrors);
    connect(this, &QGeoTiledMapReplyOBK::aborted, reply, &QNetworkReply::abort);
}

void QGeoTiledMapReplyOBK::_networkReplyFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply) {
        setError(UnknownError, tr("Unexpected Error"));
        return;
    }
    reply->deleteLater();
    // errorOccurred has already brought this failure to _networkReplyError; only the clean-up
    // above was left to do.
    if (reply->error() != QNetworkReply::NoError) {
        return;
    }
    if (!reply->isOpen()) {
        setError(ParseError, tr("Empty Reply"));
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An answer without an HTTP status reads as 0 and is refused. A 204 passes here but fails
    // below for its empty body.
    if (status < 200 || status > 299) {
        setError(CommunicationError, reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
        return;
    }
    QByteArray image = reply->readAll();
    if (image.isEmpty()) {
        setError(ParseError, tr("Image is Empty"));
        return;
    }
    const SharedMapProvider provider = OBKMapUrlEngine::providerForMapId(_spec.mapId);
    if (!provider) {
        setError(UnknownError, tr("Invalid Map Provider"));
        return;
    }
    // Bing can answer with a picture saying there is no tile instead of an error. It is caught by
    // comparing bytes, before storeTile, so that it does not enter the cache. If the resource
    // could not be read, the comparison never matches, as `image` is not empty here.
    if (provider->isBing() && image == bingNoTileImage()) {
        setError(CommunicationError, tr("Bing Tile Above Zoom Level"));
        return;
    }
    QString problem;
    // May rewrite `image`: for elevation providers, what the reply hands out and what is stored
    // are both the serialised form, the same as a later cache hit returns.
    const QString format = QGeoFileTileCacheOBK::tileForCache(*provider, image, problem);
    _imageData = image;
    if (format.isEmpty()) {
        setError(ParseError, problem);
        return;
    }
    _imageFormat = format;
    const QString hash = OBKMapUrlEngine::tileHash(provider->type(), _spec.x, _spec.y, _spec.zoom);
    QGeoFileTileCacheOBK::storeTile(provider->type(), hash, image, format);
    // Only a completed download gets here; a cache hit says nothing about the host.
    if (OBKTileHostStatus::instance().noteSuccess(_request.url())) {
        qCInfo(QGeoTiledMapReplyOBKLog) << "Tiles arrive again from" << OBKTileHostStatus::hostKey(_request.url());
    }
    setFinished();
}

void QGeoTiledMapReplyOBK::_networkReplyError(QNetworkReply::NetworkError error)
{
    // After abort() or the time limit the reply is already finished, and this does nothing. A
    // cancel from elsewhere ends it without an error or a placeholder.
    if (error == QNetworkReply::OperationCanceledError) {
        setFinished();
        return;
    }
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply) {
        setError(CommunicationError, tr("Invalid Reply"));
        return;
    }
    _hostUnreachable = isUnreachableError(error);
    // Qt quotes the whole URL (keys, tokens) in its error texts.
    setError(CommunicationError, OBKNetworkHelper::redactUrlInText(reply->errorString(), _request.url()));
}

void QGeoTiledMapReplyOBK::_networkReplySslErrors(const QList<QSslError> &errors)
{
    QStringList texts;
    for (const QSslError &error : errors) {
        texts.append(error.errorString());
    }
    const QString text = OBKNetworkHelper::redactUrlInText(texts.join(QLatin1Char('\n')), _request.url());
    // Qt reports certificate errors before the failed handshake, so these texts become the error
    // of the reply and the more general one that follows is dropped. Several errors are joined,
    // one per line.
    if (!text.isEmpty()) {
        setError(CommunicationError, text);
    }
}
