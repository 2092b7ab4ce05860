/*
 * Delivers the bytes of a camera's XML definition through the fetched() signal, trying a local
 * cache file before the network. The constructor settles the cache path, and fetch() then reads
 * that file or picks the FTP or HTTP road from the prefix of the address. Both roads run
 * asynchronously and report back in _ftpDownloadComplete() or _downloadFinished(). Results and
 * failures alike go through _finish(), whose flag lets a single result out per object. A cache hit
 * or an early refusal emits inside fetch() itself, so connect to fetched() before calling it.
 */
#include "CameraDefinitionFetcher.h"

#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Compression/OBKCompression.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Network/OBKNetworkHelper.h"
#include "Vehicle/FTP/FTPManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtXml/QDomDocument>

OBK_LOGGING_CATEGORY(CameraDefinitionFetcherLog, "Camera.VehicleCameraControl")

namespace {

const QString kFtpPrefix = QStringLiteral("mftp://");

bool isFtpUri(const QString &uri)
{
    return uri.startsWith(kFtpPrefix, Qt::CaseInsensitive);
}

} // namespace

CameraDefinitionFetcher::CameraDefinitionFetcher(Vehicle *vehicle, int compId, const QString &vendor,
                                                 const QString &model, int version, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
    , _compId(compId)
{
    AppSettings *appSettings = SettingsManager::instance()->appSettings();
    // Without settings the folder stays empty, which leaves _cachePath empty too and so rules out
    // both the cache and FTP.
    _folder = appSettings ? appSettings->parameterSavePath() : QString();
    _cacheFileName = cacheFileName(vendor, model, version);
    // Without a save folder the name would land at the file system's root: no cache then.
    if (!_folder.isEmpty() && !_cacheFileName.isEmpty()) {
        const QString folder = QDir::cleanPath(QDir(_folder).absolutePath());
        const QString path = QDir::cleanPath(QDir(folder).absoluteFilePath(_cacheFileName));
        // The path is accepted only when the file lies directly in the folder. Both sides went
        // through cleanPath(), so the text comparison is not misled by redundant separators or
        // dots. On a mismatch _cachePath stays empty.
        if (QFileInfo(path).absolutePath() == folder) {
            _folder = folder;
            _cachePath = path;
        }
    }
}

// Characters outside the set are dropped, not replaced, so different names can end up the same:
// "Cam 1" and "Cam1" both give "Cam1".
QString CameraDefinitionFetcher::safeNamePart(const QString &text)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    QString safe = text;
    safe.remove(unsafe);
    // Tested after the removal, because dropping characters can join dots: "./." turns into "..",
    // which is refused here.
    if (safe.isEmpty() || safe.contains(QLatin1String(".."))) {
        return QString();
    }
    return safe;
}

QString CameraDefinitionFetcher::cacheFileName(const QString &vendor, const QString &model, int version)
{
    const QString safeVendor = safeNamePart(vendor);
    const QString safeModel = safeNamePart(model);
    if (safeVendor.isEmpty() || safeModel.isEmpty()) {
        return QString();
    }
    // The version is padded to at least three digits: vendor "Ab", model "C 1" and version 7 give
    // "Ab_C1_007.xml". qPrintable() loses nothing here, since only ASCII characters are left.
    return QString::asprintf("%s_%s_%03d.xml", qPrintable(safeVendor), qPrintable(safeModel), version);
}

void CameraDefinitionFetcher::_finish(const QByteArray &data, bool fromDisk)
{
    if (_finished) {
        return;
    }
    // Set before the signal goes out, so a slot that leads back here during the emit cannot cause
    // a second result.
    _finished = true;
    emit fetched(data, fromDisk);
}

void CameraDefinitionFetcher::fetch(const QString &uri)
{
    const bool cached = !_cachePath.isEmpty() && QFile::exists(_cachePath);
    if (!cached) {
        if (isFtpUri(uri)) {
            qCDebug(CameraDefinitionFetcherLog) << "No camera definition file cached, attempt ftp download";
            _ftpRequest(uri);
        } else {
            qCDebug(CameraDefinitionFetcherLog) << "No camera definition file cached, attempt http download";
            _httpRequest(uri);
        }
        return;
    }

    QFile file(_cachePath);
    // An unusable cache is fetched again by the road the address names.
    const auto refetch = [this, &uri] { isFtpUri(uri) ? _ftpRequest(uri) : _httpRequest(uri); };
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "Could not read cached camera definition file:" << _cachePath;
        refetch();
        return;
    }
    const QByteArray bytes = file.read(kMaxDefinitionBytes);
    QDomDocument document;
    // Parsing serves only as a check that the cached file is well-formed XML. The document is
    // thrown away and the raw bytes are delivered.
    if (!document.setContent(bytes)) {
        qWarning() << "Could not parse cached camera definition file:" << _cachePath;
        refetch();
        return;
    }
    qCDebug(CameraDefinitionFetcherLog) << "Using cached camera definition file:" << _cachePath;
    _finish(bytes, true);
}

// Downloads into the cache folder, so it needs a usable cache path as well as a vehicle with an
// FTP manager. If one of them is absent, the request ends at once with an empty result.
void CameraDefinitionFetcher::_ftpRequest(const QString &uri)
{
    FTPManager *ftp = _vehicle ? _vehicle->ftpManager() : nullptr;
    if (!ftp || _cacheFileName.isEmpty() || _cachePath.isEmpty()) {
        qCWarning(CameraDefinitionFetcherLog) << "Camera definition ftp download rejected:" << uri;
        _finish(QByteArray(), false);
        return;
    }
    // The local name keeps the compression suffix, so a compressed file never sits under the cache
    // name, where fetch() would try to parse it as XML. For "Ab_C1_007.xml" and an address ending
    // in ".xz" the download is stored as "Ab_C1_007.xml.xz".
    QString suffix;
    if (uri.endsWith(QLatin1String(".lzma"), Qt::CaseInsensitive)) {
        suffix = QStringLiteral(".lzma");
    }
    if (uri.endsWith(QLatin1String(".xz"), Qt::CaseInsensitive)) {
        suffix = QStringLiteral(".xz");
    }
    const QString fileName = _cacheFileName + suffix;
    (void)QDir().mkpath(_folder);
    // Must be set before the download starts, since _ftpDownloadComplete() recognises its own file
    // by this path.
    _ftpLocalPath = QDir(_folder).absoluteFilePath(fileName);
    (void)connect(ftp, &FTPManager::downloadComplete, this, &CameraDefinitionFetcher::_ftpDownloadComplete);
    // The slot is connected before this call so that no completion can be missed. A refused start
    // disconnects it again, as no completion of ours will follow.
    if (!ftp->download(uint8_t(_compId), uri, _folder, fileName, true)) {
        (void)disconnect(ftp, &FTPManager::downloadComplete, this, &CameraDefinitionFetcher::_ftpDownloadComplete);
        qCWarning(CameraDefinitionFetcherLog) << "Camera definition ftp download rejected:" << uri;
        _finish(QByteArray(), false);
    }
}

void CameraDefinitionFetcher::_ftpDownloadComplete(const QString &file, const QString &errorMsg)
{
    // The FTP service is shared: only our own download ends ours.
    if (QFileInfo(file).absoluteFilePath() != _ftpLocalPath) {
        return;
    }
    qCDebug(CameraDefinitionFetcherLog) << "FTP Download completed: " << file << ", " << errorMsg;
    (void)disconnect(_vehicle->ftpManager(), &FTPManager::downloadComplete, this,
                     &CameraDefinitionFetcher::_ftpDownloadComplete);
    if (!errorMsg.isEmpty()) {
        // Removes what a failed transfer may have left, which under the cache name would be taken
        // for a cached definition next time.
        QFile::remove(_ftpLocalPath);
        _finish(QByteArray(), false);
        return;
    }
    const QString path = OBKCompression::decompressFile(_ftpLocalPath, QString());
    if (path.isEmpty()) {
        qCWarning(CameraDefinitionFetcherLog) << "Inflate of compressed xml failed" << _ftpLocalPath;
    }
    // When unpacking produced another file, or failed with an empty path, the downloaded archive
    // is no longer needed. When the paths are equal, the download is itself the definition and
    // must stay.
    if (path != _ftpLocalPath) {
        QFile::remove(_ftpLocalPath);
    }
    QFile definition(path);
    if (path.isEmpty() || !definition.exists()) {
        qCDebug(CameraDefinitionFetcherLog) << "No camera definition file present after ftp download completed";
        _finish(QByteArray(), false);
        return;
    }
    if (!definition.open(QIODevice::ReadOnly)) {
        qWarning() << "Could not read downloaded camera definition file: " << path;
        _finish(QByteArray(), false);
        return;
    }
    const QByteArray bytes = definition.read(kMaxDefinitionBytes);
    definition.close();
    // Only a file under the cache's own name is a cache; anything else the download left goes.
    const bool cachedAsIs = QFileInfo(path).absoluteFilePath() == _cachePath;
    if (!cachedAsIs) {
        QFile::remove(path);
    }
    // An empty file must not remain as a cache, and it is reported as not coming from disk.
    if (bytes.isEmpty()) {
        QFile::remove(path);
    }
    _finish(bytes, cachedAsIs && !bytes.isEmpty());
}

void CameraDefinitionFetcher::_httpRequest(const QString &uri)
{
    qCDebug(CameraDefinitionFetcherLog) << "Request camera definition:" << uri;
    // fromUserInput() completes an address given without a scheme, usually to http, so the scheme
    // is checked on the result and not on the text.
    const QUrl url = QUrl::fromUserInput(uri);
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        qCWarning(CameraDefinitionFetcherLog) << "Camera definition scheme not supported:" << uri;
        _finish(QByteArray(), false);
        return;
    }
    if (!_network) {
        _network = new QNetworkAccessManager(this);
    }
    OBKNetworkHelper::RequestConfig config;
    config.timeoutMs = kTransferTimeoutMsecs;
    config.cacheEnabled = false;
    // Redirects are followed, never from https to http; certificates are verified.
    QNetworkReply *reply = _network->get(OBKNetworkHelper::createRequest(url, config));
    (void)connect(reply, &QNetworkReply::finished, this, &CameraDefinitionFetcher::_downloadFinished);
    (void)connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        // Stops an oversized transfer early. abort() makes the reply emit finished(), so the
        // failure still passes through _downloadFinished().
        if (received > kMaxDefinitionBytes) {
            reply->abort();
        }
    });
}

void CameraDefinitionFetcher::_downloadFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply) {
        return;
    }
    // Deletion waits for the event loop, so the reply can still be read below and is not destroyed
    // inside its own signal.
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Asks for one byte more than the limit, so that a body of exactly the limit passes while a
    // longer one shows up in the size check.
    QByteArray data = reply->read(kMaxDefinitionBytes + 1);
    if (reply->error() != QNetworkReply::NoError || status != 200 || data.size() > kMaxDefinitionBytes) {
        qWarning() << QStringLiteral("Camera Definition (%1) download error: %2 status: %3")
                          .arg(reply->url().toDisplayString(), reply->errorString(),
                               reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toString());
        data.clear();
    } else {
        // The delivered data is therefore one byte longer than the body that was received.
        data.append('\n');
    }
    _finish(data, false);
}
