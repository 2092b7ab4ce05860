#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

class QNetworkAccessManager;
class Vehicle;

// Fetches a camera's definition file once: from the cache under "<save path>/Parameters",
// through the vehicle's MAVLink FTP (mftp://), or over http or https. Every road ends in exactly
// one fetched(): with the bytes, or empty when none could be had. Other schemes fetch nothing.
// Names made from the camera's vendor and model keep [A-Za-z0-9._-] only and stay inside the
// cache folder; without a usable save folder nothing is cached.
class CameraDefinitionFetcher : public QObject
{
    Q_OBJECT

public:
    // Bytes beyond this end an HTTP download as failed.
    static constexpr qint64 kMaxDefinitionBytes = 4 * 1024 * 1024;
    static constexpr int kTransferTimeoutMsecs = 30000;

    CameraDefinitionFetcher(Vehicle *vehicle, int compId, const QString &vendor, const QString &model, int version,
                            QObject *parent = nullptr);

    // "<Parameters folder>/<vendor>_<model>_<version>.xml", or empty when it cannot be used.
    QString cachePath() const { return _cachePath; }
    // A vendor or model as it may appear in a file name; empty when it cannot be used.
    static QString safeNamePart(const QString &text);
    // The file name of the cache for these names (without folder); empty when unusable.
    static QString cacheFileName(const QString &vendor, const QString &model, int version);

    void fetch(const QString &uri);

signals:
    // `fromDisk`: the bytes came from the cache or an FTP download and need no caching.
    void fetched(const QByteArray &data, bool fromDisk);

private slots:
    void _downloadFinished();
    void _ftpDownloadComplete(const QString &file, const QString &errorMsg);

private:
    void _httpRequest(const QString &uri);
    void _ftpRequest(const QString &uri);
    void _finish(const QByteArray &data, bool fromDisk);

    Vehicle *_vehicle = nullptr;
    int _compId = 0;
    QString _folder;
    QString _cacheFileName;
    QString _cachePath;
    QString _ftpLocalPath;
    QNetworkAccessManager *_network = nullptr;
    bool _finished = false;
};
