#include "OBKTiledMapItem.h"

#include "MapProvider.h"
#include "OBKMapLineProperties.h"
#include "OBKMapType.h"
#include "OBKMapUrlEngine.h"
#include "OBKTileReachability.h"
#include "QGeoFileTileCacheOBK.h"
#include "QGeoTileFetcherOBK.h"
#include "QGeoTiledMapReplyOBK.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Network/OBKNetworkHelper.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QtMath>
#include <QtNetwork/QNetworkAccessManager>
#include <QtPositioning/QGeoRectangle>
#include <QtQml/QQmlEngine>
#include <QtQml/qqml.h>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGImageNode>
#include <QtQuick/QSGTexture>

#include <algorithm>
#include <cmath>
#include <utility>

OBK_LOGGING_CATEGORY(OBKTiledMapItemLog, "QtLocationPlugin.OBKTiledMapItem")

namespace {

constexpr double kMaxLatitude = 85.05112877980659;
// Decoded tiles kept beyond the visible ones.
constexpr qint64 kExtraDecodedBytes = 6 * 1024 * 1024;
// Levels below a missing tile searched for a stand-in.
constexpr int kFallbackLevels = 6;

int wrapIndex(int index, int count)
{
    const int wrapped = index % count;
    return wrapped < 0 ? wrapped + count : wrapped;
}

// The scene graph side: one image node per drawn tile, textures kept by tile. The window makes
// the nodes, so each scene graph back-end gets its own kind of image node.
class MapNode : public QSGNode
{
public:
    ~MapNode() override
    {
        for (const Texture &texture : std::as_const(textures)) {
            delete texture.texture;
        }
    }

    struct Texture
    {
        QSGTexture *texture = nullptr;
        qint64 imageKey = 0;
        quint64 used = 0;
    };
    QHash<OBKTileKey, Texture> textures;
    QList<QSGImageNode *> nodes;
    quint64 frame = 0;
};

} // namespace

OBKTiledMapItem::OBKTiledMapItem(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
    setClip(true);
    for (const SharedMapProvider &provider : OBKMapUrlEngine::providerList()) {
        _types.append(new OBKMapType(provider->type(), provider->mapStyle(), provider->mapId(), this));
    }
    _memory.setMaxCost(QGeoFileTileCacheOBK::memoryCacheBytes());
    _decoder.setMaxThreadCount(2);
}

OBKTiledMapItem::~OBKTiledMapItem()
{
    // Decoders post back to this item: none may run past it.
    _decoder.clear();
    _decoder.waitForDone();
    // Pairs with the lock a decoder takes last: the race checker does not see the hand-over in waitForDone().
    { const std::lock_guard<std::mutex> collect(_decodeMutex); }
    for (QGeoTiledMapReplyOBK *reply : std::as_const(_pending)) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void OBKTiledMapItem::registerQmlType()
{
    qmlRegisterType<OBKTiledMapItem>("OBK", 1, 0, "OBKTiledMapItem");
    qmlRegisterUncreatableType<OBKMapType>("OBK", 1, 0, "OBKMapType", QStringLiteral("Map types come from the map"));
    qmlRegisterType<OBKMapLineProperties>("OBK", 1, 0, "OBKMapLineProperties");
}

static void obkTiledMapItemRegisterQmlType()
{
    OBKTiledMapItem::registerQmlType();
}
Q_COREAPP_STARTUP_FUNCTION(obkTiledMapItemRegisterQmlType)

void OBKTiledMapItem::componentComplete()
{
    QQuickItem::componentComplete();
    emit mapReadyChanged();
    _scheduleTiles();
}

// ---- view ----

QPointF OBKTiledMapItem::_worldPoint(const QGeoCoordinate &coordinate)
{
    const double lat = std::clamp(coordinate.latitude(), -kMaxLatitude, kMaxLatitude);
    const double x = (coordinate.longitude() + 180.0) / 360.0;
    const double sinLat = std::sin(qDegreesToRadians(lat));
    const double y = 0.5 - std::log((1.0 + sinLat) / (1.0 - sinLat)) / (4.0 * M_PI);
    return {x * kTileSize, y * kTileSize};
}

QGeoCoordinate OBKTiledMapItem::_worldCoordinate(const QPointF &world)
{
    double lon = world.x() / kTileSize * 360.0 - 180.0;
    lon = std::fmod(lon + 180.0, 360.0);
    if (lon < 0) {
        lon += 360.0;
    }
    lon -= 180.0;
    const double y = std::clamp(world.y() / kTileSize, 0.0, 1.0);
    const double lat = qRadiansToDegrees(std::atan(std::sinh(M_PI * (1.0 - 2.0 * y))));
    return {lat, lon};
}

qreal OBKTiledMapItem::_worldScale() const
{
    return std::exp2(_zoom);
}

int OBKTiledMapItem::_tileLevel() const
{
    return std::clamp(int(std::floor(_zoom + 1e-9)), 0, kMaxTileLevel);
}

QPointF OBKTiledMapItem::fromCoordinate(const QGeoCoordinate &coordinate, bool clipToViewPort) const
{
    if (!coordinate.isValid()) {
        return {qQNaN(), qQNaN()};
    }
    const qreal scale = _worldScale();
    const QPointF centre = _worldPoint(_center);
    QPointF world = _worldPoint(coordinate);
    // The copy of the world nearest the centre.
    const double dx = world.x() - centre.x();
    world.rx() -= std::floor(dx / kTileSize + 0.5) * kTileSize;
    const QPointF point((world.x() - centre.x()) * scale + width() / 2.0, (world.y() - centre.y()) * scale + height() / 2.0);
    if (clipToViewPort && !QRectF(0, 0, width(), height()).contains(point)) {
        return {qQNaN(), qQNaN()};
    }
    return point;
}

QGeoCoordinate OBKTiledMapItem::toCoordinate(const QPointF &position, bool clipToViewPort) const
{
    if (clipToViewPort && !QRectF(0, 0, width(), height()).contains(position)) {
        return {};
    }
    const qreal scale = _worldScale();
    const QPointF centre = _worldPoint(_center);
    return _worldCoordinate({centre.x() + (position.x() - width() / 2.0) / scale,
                             centre.y() + (position.y() - height() / 2.0) / scale});
}

void OBKTiledMapItem::setCenter(const QGeoCoordinate &center)
{
    if (!center.isValid()) {
        return;
    }
    QGeoCoordinate clamped(std::clamp(center.latitude(), -kMaxLatitude, kMaxLatitude), center.longitude());
    if (clamped.longitude() < -180.0 || clamped.longitude() > 180.0) {
        clamped = _worldCoordinate(_worldPoint(clamped));
    }
    if (clamped == _center) {
        return;
    }
    _center = clamped;
    emit centerChanged(_center);
    _viewChanged();
}

qreal OBKTiledMapItem::minimumZoomLevel() const
{
    const qreal side = std::max(width(), height());
    return side > kTileSize ? std::max(_minZoom, qreal(std::log2(side / kTileSize))) : _minZoom;
}

void OBKTiledMapItem::setZoomLevel(qreal zoom)
{
    zoom = std::clamp(zoom, std::min(minimumZoomLevel(), _maxZoom), _maxZoom);
    if (qFuzzyCompare(zoom, _zoom)) {
        return;
    }
    _zoom = zoom;
    emit zoomLevelChanged(_zoom);
    _viewChanged();
}

void OBKTiledMapItem::setMinimumZoomLevel(qreal zoom)
{
    if (qFuzzyCompare(zoom, _minZoom)) {
        return;
    }
    _minZoom = zoom;
    emit minimumZoomLevelChanged();
    setZoomLevel(_zoom);
}

void OBKTiledMapItem::setMaximumZoomLevel(qreal zoom)
{
    if (qFuzzyCompare(zoom, _maxZoom)) {
        return;
    }
    _maxZoom = zoom;
    emit maximumZoomLevelChanged();
    setZoomLevel(_zoom);
}

void OBKTiledMapItem::pan(qreal dx, qreal dy)
{
    setCenter(toCoordinate({width() / 2.0 + dx, height() / 2.0 + dy}, false));
}

void OBKTiledMapItem::zoomAround(qreal zoom, const QPointF &position)
{
    const QGeoCoordinate anchor = toCoordinate(position, false);
    setZoomLevel(zoom);
    // Where the anchor is now, moved back under the position.
    const QPointF now = fromCoordinate(anchor, false);
    pan(now.x() - position.x(), now.y() - position.y());
}

QGeoShape OBKTiledMapItem::visibleRegion() const
{
    return QGeoRectangle(toCoordinate({0, 0}, false), toCoordinate({width(), height()}, false));
}

void OBKTiledMapItem::setVisibleRegion(const QGeoShape &region)
{
    const QGeoRectangle box = region.boundingGeoRectangle();
    if (!box.isValid() || box.isEmpty() || width() <= 0 || height() <= 0) {
        return;
    }
    const QPointF topLeft = _worldPoint(box.topLeft());
    QPointF bottomRight = _worldPoint(box.bottomRight());
    if (bottomRight.x() < topLeft.x()) {
        bottomRight.rx() += kTileSize; // across the antimeridian
    }
    const double spanX = std::max(bottomRight.x() - topLeft.x(), 1e-9);
    const double spanY = std::max(bottomRight.y() - topLeft.y(), 1e-9);
    setZoomLevel(std::log2(std::min(width() / spanX, height() / spanY)));
    setCenter(_worldCoordinate((topLeft + bottomRight) / 2.0));
}

void OBKTiledMapItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() == oldGeometry.size()) {
        return;
    }
    // A larger view may need a higher level to be covered: the world at the old one would leave
    // a band round it (a window made larger, or restored at its larger size at start).
    if (std::max(newGeometry.width(), newGeometry.height()) != std::max(oldGeometry.width(), oldGeometry.height())) {
        emit minimumZoomLevelChanged();
        const qreal zoom = _zoom;
        setZoomLevel(_zoom);
        if (!qFuzzyCompare(zoom, _zoom)) {
            return;
        }
    }
    _viewChanged();
}

void OBKTiledMapItem::_viewChanged()
{
    ++_viewRevision;
    emit viewChanged();
    _redraw();
    _scheduleTiles();
}

// ---- map types ----

QObject *OBKTiledMapItem::activeMapType() const
{
    return _types.value(_activeType);
}

void OBKTiledMapItem::setActiveMapType(QObject *type)
{
    const int index = _types.indexOf(qobject_cast<OBKMapType *>(type));
    if (index < 0 || index == _activeType) {
        return;
    }
    _activeType = index;
    emit activeMapTypeChanged();
    // Another provider, another host: unknown until its first answer.
    _setTilesUnavailable(false);
    _viewChanged();
}

QList<QObject *> OBKTiledMapItem::supportedMapTypes() const
{
    return {_types.cbegin(), _types.cend()};
}

int OBKTiledMapItem::_mapId() const
{
    return _types.isEmpty() ? 0 : _types.at(_activeType)->mapId();
}

void OBKTiledMapItem::setCacheMemorySize(const QVariant &parameter)
{
    if (parameter == _cacheParameter) {
        return;
    }
    _cacheParameter = parameter;
    _memory.setMaxCost(QGeoFileTileCacheOBK::memoryCacheBytes(parameter));
    emit cacheMemorySizeChanged();
}

// ---- map items ----

void OBKTiledMapItem::addMapItem(QQuickItem *item)
{
    if (!item || _mapItems.contains(item)) {
        return;
    }
    item->setParentItem(this);
    _mapItems.append(item);
    connect(item, &QObject::destroyed, this, [this, item] {
        if (_mapItems.removeOne(item)) {
            emit mapItemsChanged();
        }
    });
    emit mapItemsChanged();
}

void OBKTiledMapItem::removeMapItem(QQuickItem *item)
{
    if (!item || !_mapItems.removeOne(item)) {
        return;
    }
    item->disconnect(this);
    item->setParentItem(nullptr);
    emit mapItemsChanged();
}

void OBKTiledMapItem::clearMapItems()
{
    const QList<QQuickItem *> items = _mapItems;
    for (QQuickItem *item : items) {
        removeMapItem(item);
    }
}

// ---- tiles ----

QList<OBKTileKey> OBKTiledMapItem::_tilesAt(int level) const
{
    QList<OBKTileKey> tiles;
    if (level < 0 || level > kMaxTileLevel || width() <= 0 || height() <= 0) {
        return tiles;
    }
    const int count = 1 << level;
    const double scale = std::exp2(_zoom - level); // screen pixels per level pixel
    const QPointF centre = _worldPoint(_center) * double(count);
    const double left = centre.x() - width() / 2.0 / scale;
    const double top = centre.y() - height() / 2.0 / scale;
    const int x0 = int(std::floor(left / kTileSize));
    const int x1 = int(std::floor((left + width() / scale - 1e-6) / kTileSize));
    const int y0 = std::max(0, int(std::floor(top / kTileSize)));
    const int y1 = std::min(count - 1, int(std::floor((top + height() / scale - 1e-6) / kTileSize)));
    const int mapId = _mapId();
    // At the lowest level the world is as wide as the view (minimumZoomLevel): away from its
    // middle the view takes part of a second copy beside the first, one column more at most.
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1 && x - x0 <= count; ++x) {
            tiles.append({mapId, x, y, level});
        }
    }
    return tiles;
}

void OBKTiledMapItem::_scheduleTiles()
{
    // Busy until the next update has looked at the new view.
    _setLoading(true);
    if (_tilesScheduled) {
        return;
    }
    _tilesScheduled = true;
    // Once per event-loop turn, however many view changes came in it.
    QMetaObject::invokeMethod(this, [this] {
        _tilesScheduled = false;
        _updateTiles();
    }, Qt::QueuedConnection);
}

void OBKTiledMapItem::_updateTiles()
{
    if (!isComponentComplete()) {
        return;
    }
    const int level = _tileLevel();
    const int count = 1 << level;
    QSet<OBKTileKey> wanted;
    QSet<OBKTileKey> keep;
    for (const OBKTileKey &tile : _tilesAt(level)) {
        OBKTileKey wrapped = tile;
        wrapped.x = wrapIndex(tile.x, count);
        wanted.insert(wrapped);
    }
    _wanted = wanted;
    keep = wanted;
    for (const OBKTileKey &spec : std::as_const(wanted)) {
        auto decoded = _decodedTiles.find(spec);
        if (decoded != _decodedTiles.end()) {
            decoded->used = ++_useCounter;
        } else if (_decoding.contains(spec)) {
        } else if (const QByteArray *bytes = _memory.object(spec)) {
            _decode(spec, *bytes);
        } else {
            _request(spec);
        }
    }
    // Two neighbouring levels, kept encoded, while their server can be reached.
    const SharedMapProvider provider = OBKMapUrlEngine::providerForMapId(_mapId());
    if (provider && OBKTileReachability::isReachable(QUrl(provider->buildTileUrl(0, 0, level), QUrl::TolerantMode))) {
        for (int neighbour : {level - 1, level + 1}) {
            if (neighbour < 0 || neighbour > kMaxTileLevel) {
                continue;
            }
            const int neighbourCount = 1 << neighbour;
            // The neighbour's tiles over the same view.
            for (OBKTileKey spec : _tilesAt(neighbour)) {
                spec.x = wrapIndex(spec.x, neighbourCount);
                keep.insert(spec);
                if (!_memory.contains(spec) && !_decodedTiles.contains(spec)) {
                    _request(spec);
                }
            }
        }
    }
    // Requests for tiles that left the view.
    for (auto it = _pending.begin(); it != _pending.end();) {
        if (keep.contains(it.key())) {
            ++it;
            continue;
        }
        QGeoTiledMapReplyOBK *reply = it.value();
        it = _pending.erase(it);
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    _pruneDecoded();
    bool busy = false;
    for (const OBKTileKey &spec : std::as_const(wanted)) {
        if (!_decodedTiles.contains(spec)) {
            busy = true;
            break;
        }
    }
    _setLoading(busy);
    _redraw();
}

void OBKTiledMapItem::_request(const OBKTileKey &spec)
{
    if (_pending.contains(spec)) {
        return;
    }
    if (!_network) {
        QQmlEngine *engine = qmlEngine(this);
        _network = engine ? engine->networkAccessManager() : OBKNetworkHelper::createNetworkAccessManager(this);
    }
    const QNetworkRequest request = QGeoTileFetcherOBK::tileRequest(spec.mapId, spec.x, spec.y, spec.zoom);
    auto *reply = request.url().isEmpty() ? nullptr : new QGeoTiledMapReplyOBK(_network, request, spec);
    if (!reply || !reply->start()) {
        delete reply;
        // Nothing will come for it: the failed-tile picture instead of waiting for ever.
        if (_wanted.contains(spec)) {
            _decode(spec, QGeoTiledMapReplyOBK::badTileImage());
        }
        return;
    }
    _pending.insert(spec, reply);
    connect(reply, &QGeoTiledMapReplyOBK::finished, this, [this, reply] { _replyFinished(reply); });
}

void OBKTiledMapItem::_replyFinished(QGeoTiledMapReplyOBK *reply)
{
    const OBKTileKey spec = reply->tileKey();
    reply->deleteLater();
    if (_pending.value(spec) != reply) {
        return;
    }
    _pending.remove(spec);
    // Only a tile that came over the network says the host answers again: a request cut off
    // without an answer (the transfer time-out cancels it) finishes without an error too.
    if (reply->hostUnreachable()) {
        _setTilesUnavailable(true);
    } else if (reply->error() == QGeoTiledMapReplyOBK::NoError && !reply->isCached() && !reply->mapImageData().isEmpty()) {
        _setTilesUnavailable(false);
    }
    QByteArray bytes = reply->mapImageData();
    // A failed tile is shown, never kept: it is asked for again when it comes back into view.
    if (reply->error() == QGeoTiledMapReplyOBK::NoError && !bytes.isEmpty()) {
        _memory.insert(spec, new QByteArray(bytes), bytes.size());
    } else if (bytes.isEmpty()) {
        bytes = QGeoTiledMapReplyOBK::badTileImage(); // cancelled by the network
    }
    if (_wanted.contains(spec)) {
        _decode(spec, bytes);
    }
}

void OBKTiledMapItem::_decode(const OBKTileKey &spec, const QByteArray &bytes)
{
    if (_decoding.contains(spec)) {
        return;
    }
    _decoding.insert(spec);
    ++_decodeCount;
    {
        const std::lock_guard<std::mutex> lock(_decodeMutex);
        _decodeJobs.push_back({spec, bytes, QGeoTiledMapReplyOBK::badTileImage()});
    }
    _decoder.start([this] { _decodeNext(); });
}

void OBKTiledMapItem::_decodeNext()
{
    DecodeJob job;
    {
        const std::lock_guard<std::mutex> lock(_decodeMutex);
        if (_decodeJobs.empty()) {
            return;
        }
        job = std::move(_decodeJobs.front());
        _decodeJobs.pop_front();
    }
    QImage image = QImage::fromData(job.bytes);
    if (image.isNull()) {
        image = QImage::fromData(job.fallback);
    }
    // The texture's own format, converted here rather than on the render thread; in place (the
    // same pixel size): a converted copy costs a fresh picture per tile, several times the decode.
    image.convertTo(QImage::Format_RGBA8888_Premultiplied);
    bool post = false;
    {
        const std::lock_guard<std::mutex> lock(_decodeMutex);
        _decodeAnswers.push_back({job.spec, std::move(image)});
        post = !std::exchange(_answersPosted, true);
    }
    // One call collects every answer that came in before it runs.
    if (post) {
        QMetaObject::invokeMethod(this, "_takeDecoded", Qt::QueuedConnection);
    }
}

void OBKTiledMapItem::_takeDecoded()
{
    std::deque<DecodeAnswer> answers;
    {
        const std::lock_guard<std::mutex> lock(_decodeMutex);
        answers.swap(_decodeAnswers);
        _answersPosted = false;
    }
    for (const DecodeAnswer &answer : answers) {
        _decoded(answer.spec, answer.image);
    }
}

void OBKTiledMapItem::_decoded(const OBKTileKey &spec, const QImage &image)
{
    _decoding.remove(spec);
    _decodedTiles.insert(spec, {image, ++_useCounter});
    _pruneDecoded();
    if (_wanted.contains(spec)) {
        bool busy = false;
        for (const OBKTileKey &wanted : std::as_const(_wanted)) {
            if (!_decodedTiles.contains(wanted)) {
                busy = true;
                break;
            }
        }
        _setLoading(busy);
        _redraw();
    }
}

void OBKTiledMapItem::_pruneDecoded()
{
    qint64 visibleBytes = 0;
    qint64 total = 0;
    QList<QPair<quint64, OBKTileKey>> spare;
    for (auto it = _decodedTiles.cbegin(); it != _decodedTiles.cend(); ++it) {
        const qint64 bytes = it->image.sizeInBytes();
        total += bytes;
        if (_wanted.contains(it.key())) {
            visibleBytes += bytes;
        } else {
            spare.append({it->used, it.key()});
        }
    }
    const qint64 limit = visibleBytes + kExtraDecodedBytes;
    if (total <= limit) {
        return;
    }
    std::sort(spare.begin(), spare.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[used, spec] : std::as_const(spare)) {
        if (total <= limit) {
            break;
        }
        total -= _decodedTiles.value(spec).image.sizeInBytes();
        _decodedTiles.remove(spec);
    }
}

void OBKTiledMapItem::_setLoading(bool loading)
{
    if (loading != _loading) {
        _loading = loading;
        emit loadingChanged(loading);
    }
}

void OBKTiledMapItem::_setTilesUnavailable(bool unavailable)
{
    if (unavailable != _tilesUnavailable) {
        _tilesUnavailable = unavailable;
        emit tilesUnavailableChanged();
    }
}

// ---- drawing ----

QList<OBKTiledMapItem::Placement> OBKTiledMapItem::_placements()
{
    QList<Placement> below;
    QList<Placement> exact;
    const int level = _tileLevel();
    const int count = 1 << level;
    const double scale = std::exp2(_zoom - level);
    const QPointF centre = _worldPoint(_center) * double(count);
    const double left = centre.x() - width() / 2.0 / scale;
    const double top = centre.y() - height() / 2.0 / scale;
    const double side = kTileSize * scale;
    for (const OBKTileKey &tile : _tilesAt(level)) {
        const QRectF target((tile.x * kTileSize - left) * scale, (tile.y * kTileSize - top) * scale, side, side);
        OBKTileKey spec = tile;
        spec.x = wrapIndex(tile.x, count);
        auto decoded = _decodedTiles.find(spec);
        if (decoded != _decodedTiles.end()) {
            decoded->used = ++_useCounter;
            exact.append({spec, decoded->image, target, QRectF(QPointF(0, 0), decoded->image.size())});
            continue;
        }
        // A tile of a lower level, its part of the picture scaled up, while this one loads.
        for (int up = 1; up <= kFallbackLevels && up <= level; ++up) {
            const OBKTileKey parent{spec.mapId, spec.x >> up, spec.y >> up, level - up};
            auto found = _decodedTiles.find(parent);
            if (found == _decodedTiles.end()) {
                continue;
            }
            const int parts = 1 << up;
            const double part = double(found->image.width()) / parts;
            const QRectF source((spec.x & (parts - 1)) * part, (spec.y & (parts - 1)) * part, part, part);
            below.append({parent, found->image, target, source});
            break;
        }
    }
    return below + exact;
}

void OBKTiledMapItem::_redraw()
{
    polish();
    update();
}

void OBKTiledMapItem::updatePolish()
{
    QList<Placement> placements = _placements();
    const std::lock_guard<std::mutex> lock(_frameMutex);
    _frame.swap(placements);
}

QSGNode *OBKTiledMapItem::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *node = static_cast<MapNode *>(oldNode);
    if (!node) {
        node = new MapNode;
    }
    // Only the frame's own copy: the GUI thread keeps changing the tiles once it runs again. The
    // frame stays for a redraw without a new placement (a window shown again).
    QList<Placement> placements;
    {
        const std::lock_guard<std::mutex> lock(_frameMutex);
        placements = _frame;
    }
    const quint64 frame = ++node->frame;
    int used = 0;
    // Replaced textures go only once no node points at them any more: the renderer reads a
    // node's texture whenever the node is marked dirty, and nodes are handed round below.
    QList<QSGTexture *> retired;
    for (const Placement &placement : std::as_const(placements)) {
        const QImage &image = placement.image;
        if (image.isNull()) {
            continue;
        }
        MapNode::Texture &texture = node->textures[placement.spec];
        if (!texture.texture || texture.imageKey != image.cacheKey()) {
            retired.append(texture.texture);
            texture.texture = window()->createTextureFromImage(image);
            texture.texture->setFiltering(QSGTexture::Linear);
            texture.imageKey = image.cacheKey();
        }
        texture.used = frame;
        if (used < node->nodes.size()) {
            QSGImageNode *tileNode = node->nodes.at(used);
            if (tileNode->texture() != texture.texture) {
                tileNode->setTexture(texture.texture);
            }
            tileNode->setRect(placement.target);
            tileNode->setSourceRect(placement.source);
        } else {
            // Complete before it joins the tree: the software renderer reads a node's texture as
            // soon as the node is added.
            QSGImageNode *tileNode = window()->createImageNode();
            tileNode->setOwnsTexture(false);
            tileNode->setFiltering(QSGTexture::Linear);
            tileNode->setTexture(texture.texture);
            tileNode->setRect(placement.target);
            tileNode->setSourceRect(placement.source);
            node->appendChildNode(tileNode);
            node->nodes.append(tileNode);
        }
        ++used;
    }
    while (node->nodes.size() > used) {
        QSGImageNode *spare = node->nodes.takeLast();
        node->removeChildNode(spare);
        delete spare;
    }
    qDeleteAll(retired);
    // Textures of tiles not drawn for a while go; a few stay for panning back.
    if (node->textures.size() > placements.size() + 64) {
        for (auto it = node->textures.begin(); it != node->textures.end();) {
            if (frame - it->used > 120) {
                delete it->texture;
                it = node->textures.erase(it);
            } else {
                ++it;
            }
        }
    }
    return node;
}
