#pragma once

#include "Utilities/Network/OBKNetworkHelper.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkReply>

class OBKCompressionJob;
class QFile;
class QNetworkAccessManager;

// Downloads one URL at a time into a local file, with progress, an optional
// SHA-256 check and optional decompression of a single compressed file.
// Every started run ends with exactly one finished() signal.
class OBKFileDownload : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(QString errorString READ errorString NOTIFY errorStringChanged)
    Q_PROPERTY(QUrl url READ url NOTIFY urlChanged)
    Q_PROPERTY(QString localPath READ localPath NOTIFY localPathChanged)
    Q_PROPERTY(qlonglong totalBytes READ totalBytes NOTIFY totalBytesChanged)
    Q_PROPERTY(qlonglong bytesReceived READ bytesReceived NOTIFY bytesReceivedChanged)
    Q_PROPERTY(bool autoDecompress READ autoDecompress WRITE setAutoDecompress NOTIFY autoDecompressChanged)
    Q_PROPERTY(QString outputPath READ outputPath WRITE setOutputPath NOTIFY outputPathChanged)
    Q_PROPERTY(QString expectedHash READ expectedHash WRITE setExpectedHash NOTIFY expectedHashChanged)

public:
    enum State { Idle = 0, Downloading = 1, Decompressing = 2, Verifying = 3, Completed = 4, Failed = 5, Cancelled = 6 };
    Q_ENUM(State)

    explicit OBKFileDownload(QObject *parent = nullptr);
    ~OBKFileDownload() override;

    double progress() const { return _progress; }
    bool running() const;
    QString errorString() const { return _errorString; }
    QUrl url() const { return _url; }
    QString localPath() const { return _localPath; }
    qlonglong totalBytes() const { return _totalBytes; }
    qlonglong bytesReceived() const { return _bytesReceived; }
    bool autoDecompress() const { return _autoDecompress; }
    QString outputPath() const { return _outputPath; }
    QString expectedHash() const { return _expectedHash; }
    State state() const { return _state; }
    bool fromCache() const { return _fromCache; }

    void setAutoDecompress(bool autoDecompress);
    void setOutputPath(const QString &outputPath);
    void setExpectedHash(const QString &expectedHash);

    // The access manager, so a caller can install a disk cache in it.
    QNetworkAccessManager *networkAccessManager() const { return _networkManager; }

public slots:
    bool start(const QString &remoteUrl);
    bool start(const QString &remoteUrl, const OBKNetworkHelper::RequestConfig &config);
    void cancel();

signals:
    void progressChanged(double progress);
    void runningChanged(bool running);
    void errorStringChanged(const QString &errorString);
    void urlChanged(const QUrl &url);
    void localPathChanged(const QString &localPath);
    void totalBytesChanged(qlonglong totalBytes);
    void bytesReceivedChanged(qlonglong bytesReceived);
    void autoDecompressChanged(bool autoDecompress);
    void outputPathChanged(const QString &outputPath);
    void expectedHashChanged(const QString &expectedHash);
    void stateChanged(OBKFileDownload::State state);
    void finished(bool success, const QString &localPath, const QString &errorMessage);
    void downloadProgress(qlonglong bytesReceived, qlonglong totalBytes);
    void decompressionProgress(double progress);

private slots:
    void _onDownloadProgress(qlonglong bytesReceived, qlonglong totalBytes);
    void _onDownloadFinished();
    void _onDownloadError(QNetworkReply::NetworkError code);
    void _onDecompressionFinished(bool success);
    void _onReadyRead();

private:
    QString _defaultOutputPath(const QString &remoteUrl) const;
    bool _openOutputFile(bool exclusive);
    void _setState(State state);
    void _setProgress(double progress);
    void _setErrorString(const QString &errorString);
    void _emitFinished(bool success, const QString &localPath, const QString &errorMessage);
    void _cleanup();
    void _handleWriteError(const QString &context);

    QNetworkAccessManager *_networkManager = nullptr;
    QNetworkReply *_reply = nullptr;
    OBKCompressionJob *_decompressionJob = nullptr;
    QFile *_outputFile = nullptr;
    QUrl _url;
    QString _localPath;
    QString _outputPath;
    QString _expectedHash;
    QString _errorString;
    QString _compressedFilePath;
    double _progress = 0.0;
    qlonglong _totalBytes = -1;
    qlonglong _bytesReceived = 0;
    int _timeoutMs = 30000;
    State _state = Idle;
    bool _autoDecompress = false;
    bool _finishedEmitted = false;
    bool _fromCache = false;
};
