#pragma once

#include "OBKTileKey.h"

#include <QtCore/QCache>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QThreadPool>
#include <QtGui/QImage>
#include <QtPositioning/QGeoCoordinate>
#include <QtPositioning/QGeoShape>
#include <QtQuick/QQuickItem>

#include <deque>
#include <mutex>

class OBKMapType;
class QGeoTiledMapReplyOBK;
class QNetworkAccessManager;

// The map: Web Mercator tiles of one provider in 256 px squares, drawn by the
// scene graph. Tiles come from the tile cache or their provider through
// QGeoTiledMapReplyOBK, are decoded off the GUI thread, and are kept encoded in
// a memory cache of a bounded size; between levels and above level 23 the
// level below is scaled. Map items (children) follow the view through
// fromCoordinate and `viewRevision`.
class OBKTiledMapItem : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QGeoCoordinate center READ center WRITE setCenter NOTIFY centerChanged)
    Q_PROPERTY(qreal zoomLevel READ zoomLevel WRITE setZoomLevel NOTIFY zoomLevelChanged)
    Q_PROPERTY(qreal minimumZoomLevel READ minimumZoomLevel WRITE setMinimumZoomLevel NOTIFY minimumZoomLevelChanged)
    Q_PROPERTY(qreal maximumZoomLevel READ maximumZoomLevel WRITE setMaximumZoomLevel NOTIFY maximumZoomLevelChanged)
    Q_PROPERTY(QObject *activeMapType READ activeMapType WRITE setActiveMapType NOTIFY activeMapTypeChanged)
    Q_PROPERTY(QList<QObject *> supportedMapTypes READ supportedMapTypes CONSTANT)
    Q_PROPERTY(QGeoShape visibleRegion READ visibleRegion WRITE setVisibleRegion NOTIFY viewChanged)
    Q_PROPERTY(QVariant cacheMemorySize READ cacheMemorySize WRITE setCacheMemorySize NOTIFY cacheMemorySizeChanged)
    Q_PROPERTY(int viewRevision READ viewRevision NOTIFY viewChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // The last tile asked of the provider failed because its host cannot be reached, and none has
    // come from it since (tiles from the cache do not count).
    Q_PROPERTY(bool tilesUnavailable READ tilesUnavailable NOTIFY tilesUnavailableChanged)
    Q_PROPERTY(QList<QQuickItem *> mapItems READ mapItems NOTIFY mapItemsChanged)

public:
    explicit OBKTiledMapItem(QQuickItem *parent = nullptr);
    ~OBKTiledMapItem() override;

    static constexpr int kTileSize = 256;
    static constexpr int kMaxTileLevel = 23;

    const QGeoCoordinate &center() const { return _center; }
    void setCenter(const QGeoCoordinate &center);
    qreal zoomLevel() const { return _zoom; }
    void setZoomLevel(qreal zoom);
    // The lowest zoom level the view takes: the one set, or the one at which the world (one copy
    // of it, 256 px at level 0) is as large as the item's longer side, whichever is higher. Below
    // that the map would cover only part of the view.
    qreal minimumZoomLevel() const;
    void setMinimumZoomLevel(qreal zoom);
    qreal maximumZoomLevel() const { return _maxZoom; }
    void setMaximumZoomLevel(qreal zoom);
    QObject *activeMapType() const;
    void setActiveMapType(QObject *type);
    QList<QObject *> supportedMapTypes() const;
    QGeoShape visibleRegion() const;
    void setVisibleRegion(const QGeoShape &region);
    const QVariant &cacheMemorySize() const { return _cacheParameter; }
    void setCacheMemorySize(const QVariant &parameter);
    int viewRevision() const { return _viewRevision; }
    bool loading() const { return _loading; }
    bool tilesUnavailable() const { return _tilesUnavailable; }
    const QList<QQuickItem *> &mapItems() const { return _mapItems; }

    Q_INVOKABLE QPointF fromCoordinate(const QGeoCoordinate &coordinate, bool clipToViewPort = true) const;
    Q_INVOKABLE QGeoCoordinate toCoordinate(const QPointF &position, bool clipToViewPort = true) const;
    // Moves the view by (dx, dy) pixels: the point at the centre + (dx, dy) becomes the centre.
    Q_INVOKABLE void pan(qreal dx, qreal dy);
    // Sets the zoom level keeping the geographic point under `position` there.
    Q_INVOKABLE void zoomAround(qreal zoom, const QPointF &position);
    Q_INVOKABLE void addMapItem(QQuickItem *item);
    Q_INVOKABLE void removeMapItem(QQuickItem *item);
    Q_INVOKABLE void clearMapItems();

    // For tests and the benchmark: bytes of encoded tiles held, and the bound.
    Q_INVOKABLE qint64 memoryCacheUsed() const { return _memory.totalCost(); }
    Q_INVOKABLE qint64 memoryCacheLimit() const { return _memory.maxCost(); }
    Q_INVOKABLE int pendingRequests() const { return int(_pending.size()); }
    Q_INVOKABLE int decodeCount() const { return _decodeCount; }

    static void registerQmlType();

signals:
    void centerChanged(const QGeoCoordinate &center);
    void zoomLevelChanged(qreal zoomLevel);
    void minimumZoomLevelChanged();
    void maximumZoomLevelChanged();
    void activeMapTypeChanged();
    void cacheMemorySizeChanged();
    void viewChanged();
    void loadingChanged(bool loading);
    void tilesUnavailableChanged();
    void mapItemsChanged();
    void mapReadyChanged();

protected:
    void updatePolish() override;
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void componentComplete() override;

private slots:
    // Called by name from a decoder thread: the call carries nothing of the decoder's, every
    // answer goes through the answers' lock.
    void _takeDecoded();

private:
    struct Decoded
    {
        QImage image;
        quint64 used = 0;
    };
    struct Placement
    {
        OBKTileKey spec;
        QImage image;
        QRectF target;
        QRectF source;
    };

    // World position of a coordinate at zoom 0 (256 px world), and back.
    static QPointF _worldPoint(const QGeoCoordinate &coordinate);
    static QGeoCoordinate _worldCoordinate(const QPointF &world);
    qreal _worldScale() const;
    int _tileLevel() const;
    QList<OBKTileKey> _tilesAt(int level) const;
    void _viewChanged();
    void _scheduleTiles();
    void _updateTiles();
    void _request(const OBKTileKey &spec);
    void _replyFinished(QGeoTiledMapReplyOBK *reply);
    void _decode(const OBKTileKey &spec, const QByteArray &bytes);
    // On a decoder thread: one job off the queue, its picture onto the answers.
    void _decodeNext();
    void _decoded(const OBKTileKey &spec, const QImage &image);
    void _pruneDecoded();
    void _setLoading(bool loading);
    void _setTilesUnavailable(bool unavailable);
    // Asks for a new frame: its tiles are placed on the GUI thread before the render thread draws.
    void _redraw();
    QList<Placement> _placements();
    int _mapId() const;

    QGeoCoordinate _center{0.0, 0.0};
    qreal _zoom = 2.0;
    qreal _minZoom = 2.0;
    qreal _maxZoom = 26.0;
    int _activeType = 0;
    QList<OBKMapType *> _types;
    QVariant _cacheParameter;
    int _viewRevision = 0;
    bool _loading = false;
    bool _tilesUnavailable = false;
    bool _tilesScheduled = false;
    QList<QQuickItem *> _mapItems;

    QNetworkAccessManager *_network = nullptr;
    QHash<OBKTileKey, QGeoTiledMapReplyOBK *> _pending;
    QCache<OBKTileKey, QByteArray> _memory;
    QHash<OBKTileKey, Decoded> _decodedTiles;
    QSet<OBKTileKey> _decoding;
    QSet<OBKTileKey> _wanted;
    quint64 _useCounter = 0;
    int _decodeCount = 0;
    // Jobs go to the decoders and pictures come back through queues under a standard lock, so
    // the race checker sees each hand-over that Qt's own queues hide from it.
    struct DecodeJob
    {
        OBKTileKey spec;
        QByteArray bytes;
        QByteArray fallback;
    };
    struct DecodeAnswer
    {
        OBKTileKey spec;
        QImage image;
    };
    std::mutex _decodeMutex;
    std::deque<DecodeJob> _decodeJobs;
    std::deque<DecodeAnswer> _decodeAnswers;
    bool _answersPosted = false;
    QThreadPool _decoder;
    // The tiles of the next frame, placed on the GUI thread and read by the render thread. The
    // GUI thread is blocked while the render thread reads them, but only through Qt's own lock,
    // which the race checker cannot see: this one shows it the order.
    std::mutex _frameMutex;
    QList<Placement> _frame;
};
