/*
 * Runs one download at a time through an inner downloader and a disk cache, and decides for each
 * run whether network or cache comes first. A run passes _beginRun, which checks and resets the
 * per-run state, then _startDownload, and ends in _onDownloadFinished or cancel. A failed
 * network-only run may go round once more with the cache preferred before the failure is reported.
 * Age is judged by a time stamp that a successful run writes into the cache entry's metadata and
 * that isCached and cacheAge read back. Cache lookups parse the URL with QUrl::fromUserInput, so
 * they must keep doing so to find the same entry.
 */
#include "OBKCachedFileDownload.h"

#include "Utilities/Logging/OBKLogRedaction.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Network/OBKFileDownload.h"
#include "Utilities/FileSystem/OBKFileHelper.h"
#include "Utilities/Time/OBKClock.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkDiskCache>

#include <memory>

OBK_LOGGING_CATEGORY(OBKCachedFileDownloadLog, "Utilities.OBKCachedFileDownload")

OBKCachedFileDownload::OBKCachedFileDownload(const QString &cacheDirectory, QObject *parent)
    : QObject(parent)
    , _download(new OBKFileDownload(this))
    , _diskCache(new QNetworkDiskCache(this))
{
    qCDebug(OBKCachedFileDownloadLog) << "Created with cache dir:" << cacheDirectory;
    _initCache(cacheDirectory);
    _connectDownload();
}

// Without a directory the cache is not attached to the access manager. download and
// downloadPreferCache refuse to run until setCacheDirectory supplies one, while downloadNoCache
// works at once.
OBKCachedFileDownload::OBKCachedFileDownload()
    : QObject(nullptr)
    , _download(new OBKFileDownload(this))
    , _diskCache(new QNetworkDiskCache(this))
{
    qCDebug(OBKCachedFileDownloadLog) << "Created without cache dir";
    _connectDownload();
}

OBKCachedFileDownload::~OBKCachedFileDownload()
{
    qCDebug(OBKCachedFileDownloadLog) << "Destroying";
}

void OBKCachedFileDownload::_connectDownload()
{
    connect(_download, &OBKFileDownload::finished, this, &OBKCachedFileDownload::_onDownloadFinished);
    connect(_download, &OBKFileDownload::downloadProgress, this, &OBKCachedFileDownload::_onDownloadProgress);
}

void OBKCachedFileDownload::_initCache(const QString &directory)
{
    // An empty directory leaves the cache unattached, which is what _beginRun later detects
    // through the empty cacheDirectory().
    if (directory.isEmpty()) {
        return;
    }
    // The folder is created first, with any missing parents. A later call from setCacheDirectory
    // passes the same cache object again, so only its directory changes.
    QDir().mkpath(directory);
    _diskCache->setCacheDirectory(directory);
    // The access manager takes ownership of the cache.
    _download->networkAccessManager()->setCache(_diskCache);
    qCDebug(OBKCachedFileDownloadLog) << "Cache initialized:" << directory;
}

QString OBKCachedFileDownload::cacheDirectory() const
{
    return _diskCache->cacheDirectory();
}

qlonglong OBKCachedFileDownload::maxCacheSize() const
{
    return _diskCache->maximumCacheSize();
}

qlonglong OBKCachedFileDownload::cacheSize() const
{
    return _diskCache->cacheSize();
}

void OBKCachedFileDownload::setCacheDirectory(const QString &directory)
{
    // The cache keeps its directory absolute and with a trailing separator;
    // compare cleaned paths so that writing the same folder is no change.
    const QString current = _diskCache->cacheDirectory();
    // Two empty paths count as equal. The emptiness of current is tested separately because an
    // unset directory must not be compared as a path.
    const bool same = directory.isEmpty()
                          ? current.isEmpty()
                          : (!current.isEmpty() && QDir::cleanPath(QDir(directory).absolutePath()) == QDir::cleanPath(current));
    if (same) {
        return;
    }
    _initCache(directory);
    emit cacheDirectoryChanged(directory);
}

void OBKCachedFileDownload::setMaxCacheSize(qlonglong bytes)
{
    if (_diskCache->maximumCacheSize() != bytes) {
        _diskCache->setMaximumCacheSize(bytes);
        emit maxCacheSizeChanged(bytes);
    }
}

// Gatekeeper for the three download slots. A refusal leaves _url, _currentUrl and the fallback
// flags untouched, so a second call cannot disturb the run in progress; for that case the error
// string is left alone too.
bool OBKCachedFileDownload::_beginRun(const QString &url, bool needsCache)
{
    if (_running) {
        qCWarning(OBKCachedFileDownloadLog) << "Download already in progress";
        return false;
    }
    if (url.isEmpty()) {
        qCWarning(OBKCachedFileDownloadLog) << "Empty URL";
        _setErrorString(tr("Empty URL"));
        return false;
    }
    if (needsCache && _diskCache->cacheDirectory().isEmpty()) {
        qCWarning(OBKCachedFileDownloadLog) << "Cache directory not set";
        _setErrorString(tr("Cache directory not configured"));
        return false;
    }
    // The flags are cleared here, so a caller that permits the fallback must set _fallbackAllowed
    // after this method returns. A _cancelled left over from an earlier run would otherwise
    // swallow the result of this one.
    _currentUrl = url;
    _fallbackTried = false;
    _fallbackAllowed = false;
    _cancelled = false;
    _url = QUrl::fromUserInput(url);
    emit urlChanged(_url);
    return true;
}

bool OBKCachedFileDownload::download(const QString &url, int maxCacheAgeSec)
{
    if (!_beginRun(url, true)) {
        return false;
    }
    const QString logUrl = OBKLogRedaction::redactedUrl(_url);
    if (_diskCache->metaData(_url).isValid()) {
        // An age limit of zero or less accepts an entry of any age. With 3600, an entry stamped at
        // 12:00:00 is still used at 13:00:00 and refreshed from 13:00:01. An entry without a stamp
        // counts as expired.
        if (maxCacheAgeSec > 0 && !isCached(url, maxCacheAgeSec)) {
            qCDebug(OBKCachedFileDownloadLog) << "Cache expired, trying network:" << logUrl;
            // Set before the start, so that a failure reported at any later moment already finds
            // the fallback permitted.
            _fallbackAllowed = true;
            return _startDownload(url, _StartMode::NetworkOnly);
        }
        qCDebug(OBKCachedFileDownloadLog) << "Using cached version for:" << logUrl;
        return _startDownload(url, _StartMode::PreferCache);
    }
    qCDebug(OBKCachedFileDownloadLog) << "No cache, downloading:" << logUrl;
    return _startDownload(url, _StartMode::Default);
}

bool OBKCachedFileDownload::downloadPreferCache(const QString &url)
{
    if (!_beginRun(url, true)) {
        return false;
    }
    return _startDownload(url, _StartMode::PreferCache);
}

// Asks the network first, yet may still end with cached data: when the network fails,
// _onDownloadFinished makes a second pass that prefers the cache.
bool OBKCachedFileDownload::downloadNoCache(const QString &url)
{
    if (!_beginRun(url, false)) {
        return false;
    }
    _fallbackAllowed = true;
    return _startDownload(url, _StartMode::NetworkOnly);
}

// Serves both the first pass and the fallback pass. In the fallback _running is already true, so
// runningChanged is not sent again, while progress returns to 0.
bool OBKCachedFileDownload::_startDownload(const QString &url, _StartMode mode)
{
    _setRunning(true);
    _setProgress(0.0);
    _setFromCache(false);

    OBKNetworkHelper::RequestConfig config;
    // Default adds no attribute and leaves the cache policy to the request's own configuration.
    if (mode == _StartMode::NetworkOnly) {
        config.attributes.append({QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork});
    } else if (mode == _StartMode::PreferCache) {
        config.attributes.append({QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache});
    }

    // A refused start must take _running back, or _beginRun would reject every later download.
    if (!_download->start(url, config)) {
        _setRunning(false);
        _setFromCache(false);
        return false;
    }
    return true;
}

void OBKCachedFileDownload::cancel()
{
    if (!_running) {
        return;
    }
    // Must be set before the inner cancel, because the report can arrive inside that call.
    _cancelled = true;
    // The inner download reports its cancel at once; _onDownloadFinished
    // swallows it so that this run ends with the one signal below.
    _download->cancel();
    _setErrorString(tr("Download cancelled"));
    _setProgress(0.0);
    // The run is closed before finished is emitted, so a slot connected to finished can start the
    // next download directly.
    _setRunning(false);
    _currentUrl.clear();
    emit finished(false, QString(), _errorString, _fromCache);
}

void OBKCachedFileDownload::clearCache()
{
    qCDebug(OBKCachedFileDownloadLog) << "Clearing cache";
    _diskCache->clear();
    emit cacheSizeChanged(0);
}

bool OBKCachedFileDownload::removeFromCache(const QString &url)
{
    const bool removed = _diskCache->remove(QUrl::fromUserInput(url));
    if (removed) {
        emit cacheSizeChanged(_diskCache->cacheSize());
    }
    return removed;
}

bool OBKCachedFileDownload::isCached(const QString &url, int maxAgeSec) const
{
    if (!_diskCache->metaData(QUrl::fromUserInput(url)).isValid()) {
        return false;
    }
    // Presence alone is enough when no positive age limit is given.
    if (maxAgeSec <= 0) {
        return true;
    }
    const QDateTime stamp = _cacheTimestamp(url);
    return stamp.isValid() && stamp.addSecs(maxAgeSec) >= OBKClock::nowUtc().toLocalTime();
}

// Seconds since the stamp, or -1 when the URL has no entry or its entry has no stamp. An entry
// stamped 90 seconds ago gives 90.
int OBKCachedFileDownload::cacheAge(const QString &url) const
{
    const QDateTime stamp = _cacheTimestamp(url);
    if (!stamp.isValid()) {
        return -1;
    }
    return static_cast<int>(stamp.secsTo(OBKClock::nowUtc().toLocalTime()));
}

QDateTime OBKCachedFileDownload::_cacheTimestamp(const QString &url) const
{
    const QNetworkCacheMetaData meta = _diskCache->metaData(QUrl::fromUserInput(url));
    if (!meta.isValid()) {
        return QDateTime();
    }
    // The attributes are kept in a local variable because the iterator points into it; searching a
    // temporary would leave the iterator dangling.
    const auto attributes = meta.attributes();
    const auto it = attributes.constFind(QNetworkRequest::User);
    return it == attributes.constEnd() ? QDateTime() : it->toDateTime();
}

QString OBKCachedFileDownload::cachedPath(const QString &url) const
{
    // The cache hands over the device, so it is deleted here. A null device means the URL has no
    // entry.
    const std::unique_ptr<QIODevice> device(_diskCache->data(QUrl::fromUserInput(url)));
    if (!device) {
        return QString();
    }
    const QByteArray data = device->readAll();
    device->close();

    // The name is only reserved for a moment and atomicWrite creates the file. The whole body is
    // held in memory in between.
    const QString path = OBKFileHelper::uniqueTempPath(QStringLiteral("obk_cache_XXXXXX"));
    if (path.isEmpty()) {
        return QString();
    }
    if (!OBKFileHelper::atomicWrite(path, data)) {
        QFile::remove(path);
        return QString();
    }
    return path;
}

void OBKCachedFileDownload::_onDownloadProgress(qlonglong bytesReceived, qlonglong totalBytes)
{
    // A total of zero or less means the size is unknown, so the fraction keeps its last value
    // while the raw counts are still forwarded. 256 of 1024 bytes gives 0.25.
    if (totalBytes > 0) {
        _setProgress(static_cast<double>(bytesReceived) / static_cast<double>(totalBytes));
    }
    emit downloadProgress(bytesReceived, totalBytes);
}

void OBKCachedFileDownload::_onDownloadFinished(bool success, const QString &localPath, const QString &errorMessage)
{
    // The flag is used up by the one report that cancel() provokes; cancel() itself emits the
    // final signal.
    if (_cancelled) {
        _cancelled = false;
        return;
    }
    qCDebug(OBKCachedFileDownloadLog) << "Download finished - success:" << success << "path:" << localPath
                                      << "error:" << OBKNetworkHelper::redactUrlInText(errorMessage, _url);

    if (success) {
        // The stamp is the time of the last successful use, also when the
        // data came from the cache: freshness counts from here.
        QNetworkCacheMetaData meta = _diskCache->metaData(QUrl::fromUserInput(_currentUrl));
        if (meta.isValid()) {
            auto attributes = meta.attributes();
            // insert replaces an earlier stamp, and updateMetaData is needed to store it, since
            // meta is only a copy of the entry's metadata.
            attributes.insert(QNetworkRequest::User, OBKClock::nowUtc().toLocalTime());
            meta.setAttributes(attributes);
            _diskCache->updateMetaData(meta);
        }
        // Properties are updated before finished is emitted, so its receivers read the final
        // values.
        _localPath = localPath;
        emit localPathChanged(_localPath);
        _setFromCache(_download->fromCache());
        _setErrorString(QString());
        _setRunning(false);
        _currentUrl.clear();
        emit finished(true, localPath, QString(), _fromCache);
        return;
    }

    // _fallbackTried limits the run to one extra pass. When the pass starts, finished is held back
    // and the second result decides the run; when it is refused, the network's error is reported
    // below.
    if (_fallbackAllowed && !_fallbackTried) {
        _fallbackTried = true;
        qCDebug(OBKCachedFileDownloadLog) << "Network failed, trying cache fallback";
        if (_startDownload(_currentUrl, _StartMode::PreferCache)) {
            return;
        }
    }

    _setErrorString(errorMessage);
    _setRunning(false);
    _currentUrl.clear();
    emit finished(false, QString(), errorMessage, _fromCache);
}

void OBKCachedFileDownload::_setRunning(bool running)
{
    if (_running != running) {
        _running = running;
        emit runningChanged(running);
    }
}

void OBKCachedFileDownload::_setFromCache(bool fromCache)
{
    if (_fromCache != fromCache) {
        _fromCache = fromCache;
        emit fromCacheChanged(fromCache);
    }
}

void OBKCachedFileDownload::_setProgress(double progress)
{
    // The comparison is relative: 0.0 equals 0.0, but a nonzero value always differs from 0.0, so
    // the first small step is announced.
    if (!qFuzzyCompare(_progress, progress)) {
        _progress = progress;
        emit progressChanged(progress);
    }
}

void OBKCachedFileDownload::_setErrorString(const QString &errorString)
{
    if (_errorString != errorString) {
        _errorString = errorString;
        emit errorStringChanged(errorString);
    }
}
