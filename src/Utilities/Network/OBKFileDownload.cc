#include "OBKFileDownload.h"

#include "Utilities/Logging/OBKLogRedaction.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Compression/OBKCompression.h"
#include "Utilities/Compression/OBKCompressionJob.h"
#include "Utilities/FileSystem/OBKFileHelper.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtNetwork/QNetworkAccessManager>

OBK_LOGGING_CATEGORY(OBKFileDownloadLog, "Utilities.OBKFileDownload")

OBKFileDownload::OBKFileDownload(QObject *parent)
    : QObject(parent)
    , _networkManager(OBKNetworkHelper::createNetworkAccessManager(this))
{
    qCDebug(OBKFileDownloadLog) << "Created" << this;
}

OBKFileDownload::~OBKFileDownload()
{
    qCDebug(OBKFileDownloadLog) << "Destroying" << this;
    cancel();
}

bool OBKFileDownload::running() const
{
    return _state == Downloading || _state == Decompressing || _state == Verifying;
}

void OBKFileDownload::setAutoDecompress(bool autoDecompress)
{
    if (_autoDecompress != autoDecompress) {
        _autoDecompress = autoDecompress;
        emit autoDecompressChanged(autoDecompress);
    }
}

void OBKFileDownload::setOutputPath(const QString &outputPath)
{
    if (_outputPath != outputPath) {
        _outputPath = outputPath;
        emit outputPathChanged(outputPath);
    }
}

void OBKFileDownload::setExpectedHash(const QString &expectedHash)
{
    if (_expectedHash != expectedHash) {
        _expectedHash = expectedHash;
        emit expectedHashChanged(expectedHash);
    }
}

bool OBKFileDownload::start(const QString &remoteUrl)
{
    OBKNetworkHelper::RequestConfig config;
    config.timeoutMs = _timeoutMs;
    config.allowRedirects = true;
    return start(remoteUrl, config);
}

bool OBKFileDownload::start(const QString &remoteUrl, const OBKNetworkHelper::RequestConfig &config)
{
    if (running()) {
        qCWarning(OBKFileDownloadLog) << "Download already in progress";
        return false;
    }
    if (remoteUrl.isEmpty()) {
        qCWarning(OBKFileDownloadLog) << "Empty URL provided";
        _setErrorString(tr("Empty URL"));
        return false;
    }

    QUrl url;
    if (OBKFileHelper::isLocalPath(remoteUrl)) {
        url = QUrl::fromLocalFile(OBKFileHelper::toLocalPath(remoteUrl));
    } else if (remoteUrl.startsWith(QLatin1String("http:")) || remoteUrl.startsWith(QLatin1String("https:"))) {
        url = QUrl(remoteUrl, QUrl::TolerantMode);
    } else {
        url = QUrl::fromLocalFile(remoteUrl);
    }
    if (!url.isValid()) {
        qCWarning(OBKFileDownloadLog) << "Invalid URL:" << OBKLogRedaction::redactedUrl(remoteUrl);
        _setErrorString(tr("Invalid URL: %1").arg(remoteUrl));
        return false;
    }

    if (_reply) {
        _reply->disconnect(this);
        _reply->deleteLater();
        _reply = nullptr;
    }
    if (_outputFile) {
        _outputFile->close();
        delete _outputFile;
        _outputFile = nullptr;
    }

    _url = url;
    emit urlChanged(_url);
    _bytesReceived = 0;
    emit bytesReceivedChanged(0);
    _totalBytes = -1;
    emit totalBytesChanged(-1);
    _setProgress(0.0);
    _setErrorString(QString());
    _finishedEmitted = false;
    _fromCache = false;

    // Without an explicit output path the file goes into a folder of its own,
    // created owner-only inside the per-user temporary folder, and is created
    // exclusively: the URL's name can neither collide with an earlier download
    // nor follow a link planted under a predictable name.
    const bool useDefaultPath = _outputPath.isEmpty();
    _localPath = useDefaultPath ? _defaultOutputPath(remoteUrl) : _outputPath;
    if (_localPath.isEmpty()) {
        _setErrorString(tr("Unable to determine output path"));
        return false;
    }
    emit localPathChanged(_localPath);

    if (!OBKFileHelper::ensureParentDirectoryExists(_localPath)) {
        _setErrorString(tr("Cannot create output directory"));
        return false;
    }
    if (!_openOutputFile(useDefaultPath)) {
        return false;
    }

    const QNetworkRequest request = OBKNetworkHelper::createRequest(_url, config);
    qCDebug(OBKFileDownloadLog) << "Starting download:" << OBKLogRedaction::redactedUrl(_url) << "to" << _localPath;

    _reply = _networkManager->get(request);
    if (!_reply) {
        qCWarning(OBKFileDownloadLog) << "QNetworkAccessManager::get failed";
        _setErrorString(tr("Failed to start download"));
        _outputFile->close();
        delete _outputFile;
        _outputFile = nullptr;
        return false;
    }

    OBKNetworkHelper::ignoreSslErrorsIfNeeded(_reply);
    connect(_reply, &QNetworkReply::downloadProgress, this, &OBKFileDownload::_onDownloadProgress);
    connect(_reply, &QNetworkReply::readyRead, this, &OBKFileDownload::_onReadyRead);
    connect(_reply, &QNetworkReply::finished, this, &OBKFileDownload::_onDownloadFinished);
    connect(_reply, &QNetworkReply::errorOccurred, this, &OBKFileDownload::_onDownloadError);
    _setState(Downloading);
    return true;
}

QString OBKFileDownload::_defaultOutputPath(const QString &remoteUrl) const
{
    QString fileName = QUrl(remoteUrl).fileName(QUrl::FullyDecoded);
    const qsizetype query = fileName.indexOf(QLatin1Char('?'));
    if (query >= 0) {
        fileName.truncate(query);
    }
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String("..")) {
        fileName = QStringLiteral("DownloadedFile");
    }

    const QString folder = OBKFileHelper::uniqueTempPath(QStringLiteral("obk_download_XXXXXX"));
    if (folder.isEmpty()) {
        qCWarning(OBKFileDownloadLog) << "No writable download location found";
        return QString();
    }
    // mkdir fails when the name exists, so the folder is ours alone.
    if (!QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        qCWarning(OBKFileDownloadLog) << "Cannot create download folder" << folder;
        return QString();
    }
    return folder + QLatin1Char('/') + fileName;
}

bool OBKFileDownload::_openOutputFile(bool exclusive)
{
    _outputFile = new QFile(_localPath, this);
    // Unbuffered: a full disk must fail the write that hit it, not a flush in
    // close() that nobody checks and that would pass a cut file as complete.
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered
                                     | (exclusive ? QIODevice::NewOnly : QIODevice::Truncate);
    if (!_outputFile->open(mode)) {
        _setErrorString(tr("Cannot open output file: %1").arg(_outputFile->errorString()));
        delete _outputFile;
        _outputFile = nullptr;
        return false;
    }
    return true;
}

void OBKFileDownload::cancel()
{
    if (running()) {
        _setState(Cancelled);
        _setErrorString(tr("Download cancelled"));
        _emitFinished(false, QString(), _errorString);
    }
    if (_reply) {
        qCDebug(OBKFileDownloadLog) << "Cancelling download";
        // abort() delivers the reply's error and finished signals at once;
        // in state Cancelled they only release the reply and the file.
        _reply->abort();
    }
    if (_decompressionJob && _decompressionJob->running()) {
        _decompressionJob->cancel();
    }
    _cleanup();
}

void OBKFileDownload::_onDownloadProgress(qlonglong bytesReceived, qlonglong totalBytes)
{
    _bytesReceived = bytesReceived;
    emit bytesReceivedChanged(bytesReceived);
    if (totalBytes != _totalBytes) {
        _totalBytes = totalBytes;
        emit totalBytesChanged(totalBytes);
    }
    if (totalBytes > 0) {
        _setProgress(static_cast<double>(bytesReceived) / static_cast<double>(totalBytes));
    }
    emit downloadProgress(bytesReceived, totalBytes);
}

void OBKFileDownload::_onReadyRead()
{
    if (!_reply || !_outputFile) {
        return;
    }
    const QByteArray data = _reply->readAll();
    if (!data.isEmpty() && _outputFile->write(data) != data.size()) {
        _handleWriteError(QStringLiteral("readyRead"));
    }
}

void OBKFileDownload::_onDownloadError(QNetworkReply::NetworkError code)
{
    if (_state == Cancelled) {
        return;
    }
    QString text;
    switch (code) {
    case QNetworkReply::ConnectionRefusedError:
        text = tr("Connection refused");
        break;
    case QNetworkReply::HostNotFoundError:
        text = tr("Host not found");
        break;
    case QNetworkReply::TimeoutError:
        text = tr("Connection timed out");
        break;
    case QNetworkReply::OperationCanceledError:
        text = tr("Download cancelled");
        break;
    case QNetworkReply::SslHandshakeFailedError:
        text = tr("SSL handshake failed");
        break;
    case QNetworkReply::ContentNotFoundError:
        text = tr("File not found (404)");
        break;
    default:
        text = _reply ? OBKNetworkHelper::errorText(_reply) : tr("Network error: %1").arg(static_cast<int>(code));
        break;
    }
    qCWarning(OBKFileDownloadLog) << "Download error:" << OBKNetworkHelper::redactUrlInText(text, _url);
    _setErrorString(text);
}

void OBKFileDownload::_onDownloadFinished()
{
    QNetworkReply *reply = _reply;
    _reply = nullptr;
    if (!reply) {
        return;
    }
    reply->deleteLater();

    if (_state == Cancelled) {
        if (_outputFile) {
            _outputFile->close();
            delete _outputFile;
            _outputFile = nullptr;
        }
        return;
    }

    _fromCache = reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool();

    if (_outputFile) {
        const QByteArray rest = reply->readAll();
        const bool written = rest.isEmpty() || _outputFile->write(rest) == rest.size();
        _outputFile->close();
        delete _outputFile;
        _outputFile = nullptr;
        if (!written) {
            _handleWriteError(QStringLiteral("finished"));
            return;
        }
    }

    if (reply->error() != QNetworkReply::NoError) {
        if (_state == Downloading || _state == Verifying) {
            _setState(Failed);
            _emitFinished(false, QString(), OBKNetworkHelper::errorText(reply));
        }
        return;
    }

    const int status = OBKNetworkHelper::httpStatusCode(reply);
    if (!reply->url().isLocalFile() && (status < 200 || status > 299)) {
        const QString message = tr("HTTP error %1: %2").arg(status).arg(OBKNetworkHelper::httpStatusText(status));
        _setErrorString(message);
        _setState(Failed);
        _emitFinished(false, QString(), message);
        return;
    }

    qCDebug(OBKFileDownloadLog) << "Download finished:" << _localPath << "size:" << QFileInfo(_localPath).size();

    if (!_expectedHash.isEmpty()) {
        _setState(Verifying);
        qCDebug(OBKFileDownloadLog) << "Verifying hash for:" << _localPath;
        const QString hash = OBKFileHelper::computeFileHash(_localPath);
        QString failure;
        if (hash.isEmpty()) {
            failure = tr("Failed to compute file hash");
        } else if (hash.compare(_expectedHash, Qt::CaseInsensitive) != 0) {
            failure = tr("Hash verification failed. Expected: %1, Got: %2").arg(_expectedHash, hash);
        }
        if (!failure.isEmpty()) {
            _setErrorString(failure);
            _setState(Failed);
            _emitFinished(false, QString(), _errorString);
            return;
        }
        qCDebug(OBKFileDownloadLog) << "Hash verified successfully";
    }

    // Archives are never unpacked here, only single compressed files.
    if (_autoDecompress && OBKCompression::isCompressionFormat(OBKCompression::detectFormat(_localPath))) {
        _compressedFilePath = _localPath;
        const QString target = OBKCompression::stripCompressionExtension(_localPath);
        qCDebug(OBKFileDownloadLog) << "Starting decompression:" << _localPath << "->" << target;
        _setState(Decompressing);
        if (!_decompressionJob) {
            _decompressionJob = new OBKCompressionJob(this);
            connect(_decompressionJob, &OBKCompressionJob::progressChanged, this,
                    &OBKFileDownload::decompressionProgress);
            connect(_decompressionJob, &OBKCompressionJob::finished, this,
                    &OBKFileDownload::_onDecompressionFinished);
        }
        _decompressionJob->decompressFile(_localPath, target, 0);
        return;
    }

    _setState(Completed);
    _emitFinished(true, _localPath, QString());
}

void OBKFileDownload::_onDecompressionFinished(bool success)
{
    if (_state == Cancelled) {
        _compressedFilePath.clear();
        return;
    }
    if (success) {
        const QString result = _decompressionJob->outputPath();
        qCDebug(OBKFileDownloadLog) << "Decompression completed:" << result;
        if (result != _compressedFilePath && QFile::exists(_compressedFilePath)) {
            QFile::remove(_compressedFilePath);
        }
        _localPath = result;
        emit localPathChanged(_localPath);
        _setState(Completed);
        _emitFinished(true, _localPath, QString());
    } else {
        const QString message = tr("Decompression failed: %1").arg(_decompressionJob->errorString());
        qCWarning(OBKFileDownloadLog).noquote() << message;
        _setErrorString(message);
        _setState(Failed);
        _emitFinished(false, _compressedFilePath, message);
    }
    _compressedFilePath.clear();
}

void OBKFileDownload::_setState(State state)
{
    if (_state == state) {
        return;
    }
    const bool wasRunning = running();
    _state = state;
    emit stateChanged(state);
    if (wasRunning != running()) {
        emit runningChanged(running());
    }
}

void OBKFileDownload::_setProgress(double progress)
{
    if (qFuzzyCompare(_progress, progress)) {
        return;
    }
    _progress = progress;
    emit progressChanged(progress);
}

void OBKFileDownload::_setErrorString(const QString &errorString)
{
    if (_errorString != errorString) {
        _errorString = errorString;
        emit errorStringChanged(errorString);
    }
}

void OBKFileDownload::_emitFinished(bool success, const QString &localPath, const QString &errorMessage)
{
    if (_finishedEmitted) {
        return;
    }
    _finishedEmitted = true;
    emit finished(success, localPath, errorMessage);
}

void OBKFileDownload::_cleanup()
{
    if (_reply) {
        _reply->disconnect(this);
        _reply->deleteLater();
        _reply = nullptr;
    }
    if (_outputFile) {
        _outputFile->close();
        delete _outputFile;
        _outputFile = nullptr;
    }
}

void OBKFileDownload::_handleWriteError(const QString &context)
{
    const QString message = tr("Failed to write downloaded file (%1): %2")
                                .arg(context, _outputFile ? _outputFile->errorString() : QString());
    qCWarning(OBKFileDownloadLog).noquote() << message;
    _setErrorString(message);
    _setState(Failed);
    if (_reply) {
        _reply->disconnect(this);
        _reply->abort();
    }
    _cleanup();
    _emitFinished(false, QString(), message);
}
