#pragma once

#include "Viewer3D/Viewer3DTileInfo.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

class OBKCacheTile;
class OBKTimer;
class QNetworkAccessManager;
class QNetworkReply;

// Fetches one map tile for the 3D terrain: from the tile cache when it holds it,
// else from the provider, retried while no data arrives and given up when the
// transfer stalls or the retries run out.
class Viewer3DTileReply : public QObject
{
    Q_OBJECT

public:
    static constexpr int kRetryIntervalMs = 10000;
    static constexpr int kTransferTimeoutMs = 9000;
    static constexpr int kMaxRetries = 5;

    struct Timing
    {
        int retryIntervalMs = kRetryIntervalMs;
        // A transfer that moves no data for this long is aborted.
        int transferTimeoutMs = kTransferTimeoutMs;
    };

    Viewer3DTileReply(int zoomLevel, int x, int y, int mapId, const QString &mapType,
                      QNetworkAccessManager *networkManager, QObject *parent = nullptr);
    Viewer3DTileReply(int zoomLevel, int x, int y, int mapId, const QString &mapType,
                      QNetworkAccessManager *networkManager, const Timing &timing, QObject *parent = nullptr);
    ~Viewer3DTileReply() override;

    // The bytes some providers send where they have no imagery.
    static const QByteArray &placeholderBytes();
    int retryCount() const { return _retryCount; }
    qint64 bytesReceived() const { return _bytesReceived; }

signals:
    void tileDone(const TileInfo_t &tile);
    void tileEmpty(const TileInfo_t &tile);
    void tileGiveUp(const TileInfo_t &tile);

private slots:
    void _onCacheTile(OBKCacheTile *tile);
    void _requestTile();
    void _onRequestFinished();
    void _onRequestError();
    void _onTimeout();
    void _onTransferStalled();

private:
    void _sendRequest();
    void _dropNetworkReply();
    bool _isEmptyTile() const;
    TileInfo_t _info() const;

    QNetworkAccessManager *_networkManager = nullptr;
    QPointer<QNetworkReply> _reply;
    OBKTimer *_retryTimer = nullptr;
    OBKTimer *_stallTimer = nullptr;
    QByteArray _data;
    QString _mapType;
    Timing _timing;
    int _x = 0;
    int _y = 0;
    int _zoomLevel = 0;
    int _mapId = 0;
    int _retryCount = 0;
    qint64 _bytesReceived = 0;
};
