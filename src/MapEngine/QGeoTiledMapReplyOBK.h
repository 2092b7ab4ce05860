#pragma once

#include "OBKMapTask.h"
#include "OBKTileKey.h"

#include <QtCore/QObject>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <QtNetwork/QSslError>

class QNetworkAccessManager;
struct OBKCacheTile;

// One tile on its way to a map (or to the terrain tiles): asked of the tile
// cache first and, when it is not there, downloaded from its provider and
// stored. Every error also finishes the reply, which then holds the bad-tile
// picture, not cached.
class QGeoTiledMapReplyOBK : public QObject
{
    Q_OBJECT

public:
    enum Error { NoError, CommunicationError, ParseError, UnknownError };
    Q_ENUM(Error)

    // The longest a tile's download may take in all. The request's own time-out only bounds a
    // pause in the transfer: a body that keeps coming a little at a time would otherwise hold the
    // tile, and whoever waits for it, for good.
    static constexpr int kTransferLimitMsecs = 30000;

    QGeoTiledMapReplyOBK(QNetworkAccessManager *networkManager, const QNetworkRequest &request,
                         const OBKTileKey &spec, QObject *parent = nullptr);
    ~QGeoTiledMapReplyOBK() override;

    // Begins the work; false when the cache refuses the fetch (the caller then deletes the reply).
    bool start();
    virtual void abort();

    bool isFinished() const { return _finished; }
    bool isCached() const { return _cached; }
    Error error() const { return _error; }
    const QString &errorString() const { return _errorString; }
    const QByteArray &mapImageData() const { return _imageData; }
    const QString &mapImageFormat() const { return _imageFormat; }
    const OBKTileKey &tileKey() const { return _spec; }
    const QNetworkRequest &request() const { return _request; }
    // The error said the host cannot be reached (no network, refused, unknown host, timed out),
    // rather than that it answered badly.
    bool hostUnreachable() const { return _hostUnreachable; }
    static bool isUnreachableError(QNetworkReply::NetworkError error);

    static const QByteArray &badTileImage();

signals:
    void finished();
    void errorOccurred(QGeoTiledMapReplyOBK::Error error, const QString &errorString);
    void aborted();

protected:
    void setError(Error error, const QString &errorString);
    void setFinished();

private slots:
    void _networkReplyFinished();
    void _networkReplyError(QNetworkReply::NetworkError error);
    void _networkReplySslErrors(const QList<QSslError> &errors);
    void _cacheReply(OBKCacheTile *tile);
    void _cacheError(OBKMapTask::TaskType type, const QString &errorString);
    void _badTile(QGeoTiledMapReplyOBK::Error error, const QString &errorString);

private:
    static void _loadResources();

    QNetworkAccessManager *_networkManager = nullptr;
    QNetworkRequest _request;
    bool _started = false;
    const OBKTileKey _spec;
    bool _finished = false;
    bool _cached = false;
    bool _hostUnreachable = false;
    Error _error = NoError;
    QString _errorString;
    QByteArray _imageData;
    QString _imageFormat;
};
