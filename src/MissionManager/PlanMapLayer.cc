/*
 * Draws a mission plan on the map as one scene graph item instead of a visual for each waypoint.
 * Signals from the plan's models and objects mark rows stale and ask for a polish; updatePolish
 * then remakes those rows in world coordinates, projects them and writes plain vertex arrays,
 * which updatePaintNode copies to the scene graph. Rows of the marker, leg and arrow lists match
 * rows of the models, so a change of rows must reconnect and rebuild them. Items that need a full
 * visual are left out of the drawing and listed in the own-items model. The vertex arrays and the
 * atlas are shared between the polish and paint steps under one mutex.
 */
#include "PlanMapLayer.h"
#include "PlanMapLayerSoftwareNode.h"

#include "FlightPathSegment.h"
#include "QmlControls/QmlObjectListModel.h"
#include "SimpleMissionItem.h"
#include "VisualMissionItem.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLoggingCategory>
#include <QtCore/QSet>
#include <QtCore/QtMath>
#include <QtGui/QMouseEvent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGGeometryNode>
#include <QtQuick/QSGRendererInterface>
#include <QtQuick/QSGTexture>
#include <QtQuick/QSGTextureMaterial>
#include <QtQuick/QSGVertexColorMaterial>

#include <algorithm>
#include <utility>
#include <functional>
#include <cmath>

OBK_LOGGING_CATEGORY(PlanMapLayerLog, "Plan.PlanMapLayer")

namespace {

// World points are kept in a square 256 units wide, which is one unit a pixel at zoom 0. They do
// not depend on the view, so panning and zooming need a new projection but no new geodesic work.
constexpr double kLayerTileSize = 256.0;
// As the map: Web Mercator ends there.
constexpr double kLayerMaxLatitude = 85.05112878;
// Legs longer than this follow the geodesic in pieces, as the map's own lines do.
constexpr double kLayerPieceLength = 50000.0;
// Items whose map visual is any other QML file keep that visual even in a long plan, see
// _needsOwnVisual.
const QString kLayerSimpleVisual = QStringLiteral("SimpleItemMapVisual.qml");
const QColor kLayerCollisionColor(Qt::red);

// The nodes of the layer: legs and arrows in one batch of coloured triangles, markers in one
// batch of pictures from the layer's own atlas.
struct PlanMapLayerNode : QSGNode
{
    // Under these two, a node for every so many triangles: the scene graph draws no more than
    // 65,536 vertices of one node.
    QSGNode *lines = nullptr;
    // Appended after the lines node, so pictures are drawn over legs and arrows.
    QSGNode *markers = nullptr;
    // Owned by this node. The materials of the marker chunks just point to it, so it has to be
    // replaced in all of them when it changes.
    QSGTexture *texture = nullptr;
    ~PlanMapLayerNode() override { delete texture; }
};

// Whole triangles and whole quads (six vertices) a node.
constexpr int kLayerVerticesPerNode = 65532;

// Position as two floats, then four colour bytes. LineVertex has to have the same layout, because
// its array is copied over as raw vertices.
const QSGGeometry::AttributeSet &planMapLineAttributes()
{
    return QSGGeometry::defaultAttributes_ColoredPoint2D();
}

// Marks one row's object of `all` to be remade at the next frame.
template<typename T>
void planMapLayerStale(std::vector<T> &all, std::vector<int> &rows, int row)
{
    if (row >= 0 && size_t(row) < all.size() && !all[size_t(row)].stale) {
        all[size_t(row)].stale = true;
        rows.push_back(row);
    }
}

} // namespace

PlanMapLayer::PlanMapLayer(QQuickItem *parent)
    : QQuickItem(parent)
    , _ownItems(new QmlObjectListModel(this))
{
    _atlas.setStyle(_font, _markerSize);
    _atlas.setColor(_color);
    // Without this flag the scene graph does not call updatePaintNode.
    setFlag(ItemHasContents);
    setAcceptedMouseButtons(Qt::LeftButton);
    // A parent given here is not told through itemChange.
    _followMap(parent);
}

PlanMapLayer::~PlanMapLayer() = default;

// Shared pattern of the three model setters: drop the old model's connections, connect the new
// one, then rebuild from it. A null model is allowed and leaves the lists empty.
void PlanMapLayer::setItems(QmlObjectListModel *items)
{
    if (_items == items) {
        return;
    }
    if (_items) {
        disconnect(_items, nullptr, this, nullptr);
    }
    _items = items;
    if (_items) {
        connect(_items, &QAbstractItemModel::rowsInserted, this, &PlanMapLayer::_itemsReset);
        connect(_items, &QAbstractItemModel::rowsRemoved, this, &PlanMapLayer::_itemsReset);
        connect(_items, &QAbstractItemModel::rowsMoved, this, &PlanMapLayer::_itemsReset);
        connect(_items, &QAbstractItemModel::modelReset, this, &PlanMapLayer::_itemsReset);
        connect(_items, &QObject::destroyed, this, &PlanMapLayer::_itemsReset);
    }
    _itemsReset();
    emit itemsChanged();
}

void PlanMapLayer::setSegments(QmlObjectListModel *segments)
{
    if (_segments == segments) {
        return;
    }
    if (_segments) {
        disconnect(_segments, nullptr, this, nullptr);
    }
    _segments = segments;
    if (_segments) {
        connect(_segments, &QAbstractItemModel::rowsInserted, this, &PlanMapLayer::_segmentsReset);
        connect(_segments, &QAbstractItemModel::rowsRemoved, this, &PlanMapLayer::_segmentsReset);
        connect(_segments, &QAbstractItemModel::modelReset, this, &PlanMapLayer::_segmentsReset);
        connect(_segments, &QObject::destroyed, this, &PlanMapLayer::_segmentsReset);
    }
    _segmentsReset();
    emit segmentsChanged();
}

// Arrows use the same kind of segment objects as the legs and share their reset, since
// _connectSegments fills the row tables of both lists in one pass.
void PlanMapLayer::setArrows(QmlObjectListModel *arrows)
{
    if (_arrows == arrows) {
        return;
    }
    if (_arrows) {
        disconnect(_arrows, nullptr, this, nullptr);
    }
    _arrows = arrows;
    if (_arrows) {
        connect(_arrows, &QAbstractItemModel::rowsInserted, this, &PlanMapLayer::_segmentsReset);
        connect(_arrows, &QAbstractItemModel::rowsRemoved, this, &PlanMapLayer::_segmentsReset);
        connect(_arrows, &QAbstractItemModel::modelReset, this, &PlanMapLayer::_segmentsReset);
        connect(_arrows, &QObject::destroyed, this, &PlanMapLayer::_segmentsReset);
    }
    _segmentsReset();
    emit arrowsChanged();
}

void PlanMapLayer::setCurrentSequence(int sequence)
{
    if (_currentSequence != sequence) {
        _currentSequence = sequence;
        // The current sequence decides which items need a visual of their own, so every marker is
        // made again and not just the two items concerned.
        _markersStale = true;
        _dirty();
        emit styleChanged();
    }
}

void PlanMapLayer::setNumbersOnly(bool numbersOnly)
{
    if (_numbersOnly != numbersOnly) {
        _numbersOnly = numbersOnly;
        _markersStale = true;
        _dirty();
        emit styleChanged();
    }
}

void PlanMapLayer::setMarkerSize(qreal size)
{
    if (!qFuzzyCompare(_markerSize, size)) {
        _markerSize = size;
        // The atlas must have the new style before the markers are rebuilt, because _markerOf asks
        // it for their layouts and widths.
        _atlas.setStyle(_font, _markerSize);
        _markersStale = true;
        _dirty();
        emit styleChanged();
    }
}

void PlanMapLayer::setFont(const QFont &font)
{
    if (_font != font) {
        _font = font;
        _atlas.setStyle(_font, _markerSize);
        _markersStale = true;
        _dirty();
        emit styleChanged();
    }
}

void PlanMapLayer::setColor(const QColor &color)
{
    if (_color != color) {
        _color = color;
        // Layouts do not depend on the colour, so the markers stay as they are and just the frame
        // is made again.
        _atlas.setColor(_color);
        _dirty();
        emit styleChanged();
    }
}

void PlanMapLayer::setLineColor(const QColor &color)
{
    if (_lineColor != color) {
        _lineColor = color;
        // The colour is written into each line vertex, so a new colour needs all vertices again,
        // though not the world points.
        _dirty();
        emit styleChanged();
    }
}

void PlanMapLayer::setLineWidth(qreal width)
{
    if (!qFuzzyCompare(_lineWidth, width)) {
        _lineWidth = width;
        _dirty();
        emit styleChanged();
    }
}

void PlanMapLayer::setArrowSize(qreal size)
{
    if (!qFuzzyCompare(_arrowSize, size)) {
        _arrowSize = size;
        _dirty();
        emit styleChanged();
    }
}

void PlanMapLayer::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemParentHasChanged) {
        _followMap(value.item);
    } else if (change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange) {
        // The atlas is rendered at the window's device pixel ratio. Another window or screen can
        // have another ratio, and updatePolish then rebuilds the pictures.
        _atlas.setStale();
        _dirty();
    }
    QQuickItem::itemChange(change, value);
}

// The parent item is taken as the map. Its centre and zoom are read as properties and its signal
// is connected by name, so no map type has to be known here; a parent without the signal is still
// kept as the map, but does not trigger frames.
void PlanMapLayer::_followMap(QQuickItem *map)
{
    if (_map) {
        disconnect(_map, nullptr, this, nullptr);
    }
    _map = map;
    // Any map: the layer follows the view through its change signal.
    if (_map && _map->metaObject()->indexOfSignal("viewChanged()") >= 0) {
        connect(_map, SIGNAL(viewChanged()), this, SLOT(_viewChanged()));
    }
    _dirty();
}

// For changes that touch the whole frame. Polishing is deferred by Qt Quick to the next frame, so
// many calls in a row cost one updatePolish.
void PlanMapLayer::_dirty()
{
    _frameStale = true;
    polish();
}

void PlanMapLayer::_viewChanged()
{
    // The frame is not marked stale here: updatePolish compares the view with the last one and
    // makes a new frame if it differs.
    polish();
}

// ---- the plan's objects ----

void PlanMapLayer::_connectItems()
{
    // Guarded pointers, as an item may have been deleted since it was connected.
    for (const QPointer<QObject> &item : _connectedItems) {
        if (item) {
            disconnect(item, nullptr, this, nullptr);
        }
    }
    _connectedItems.clear();
    if (!_items) {
        return;
    }
    _connectedItems.reserve(size_t(_items->count()));
    for (int i = 0; i < _items->count(); ++i) {
        auto *item = _items->value<VisualMissionItem *>(i);
        if (!item) {
            // The row is skipped but still counted, so the captured rows go on matching the model
            // and _markers.
            continue;
        }
        _connectedItems.emplace_back(item);
        const auto moved = [this, i] { _itemMoved(i); };
        const auto changed = [this, i] { _itemChanged(i); };
        connect(item, &VisualMissionItem::coordinateChanged, this, moved);
        connect(item, &VisualMissionItem::isCurrentItemChanged, this, changed);
        connect(item, &VisualMissionItem::hasCurrentChildItemChanged, this, changed);
        connect(item, &VisualMissionItem::abbreviationChanged, this, changed);
        connect(item, &VisualMissionItem::sequenceNumberChanged, this, changed);
        connect(item, &VisualMissionItem::lastSequenceNumberChanged, this, changed);
        connect(item, &VisualMissionItem::specifiesCoordinateChanged, this, changed);
        connect(item, &VisualMissionItem::missionGimbalYawChanged, this, changed);
        connect(item, &VisualMissionItem::missionVehicleYawChanged, this, changed);
        if (auto *simple = qobject_cast<SimpleMissionItem *>(item)) {
            connect(simple, &SimpleMissionItem::showLoiterRadiusChanged, this, changed);
        }
    }
}

// Unlike items, segments capture their pointer and find their rows by lookup, because one segment
// can stand in both the leg and the arrow list. The row tables hold each place it has.
void PlanMapLayer::_connectSegments()
{
    for (const QPointer<QObject> &segment : _connectedSegments) {
        if (segment) {
            disconnect(segment, nullptr, this, nullptr);
        }
    }
    _connectedSegments.clear();
    _legRows.clear();
    _arrowRows.clear();
    QSet<QObject *> seen;
    for (auto [model, rows] : {std::pair{_segments.data(), &_legRows}, std::pair{_arrows.data(), &_arrowRows}}) {
        if (!model) {
            continue;
        }
        for (int i = 0; i < model->count(); ++i) {
            auto *segment = model->value<FlightPathSegment *>(i);
            if (segment) {
                rows->insert(segment, i);
            }
            // A segment already met has its row noted above but is not connected again; otherwise
            // one change would call _segmentChanged twice.
            if (!segment || seen.contains(segment)) {
                continue;
            }
            seen.insert(segment);
            _connectedSegments.emplace_back(segment);
            const auto changed = [this, segment] { _segmentChanged(segment); };
            connect(segment, &FlightPathSegment::coordinate1Changed, this, changed);
            connect(segment, &FlightPathSegment::coordinate2Changed, this, changed);
            connect(segment, &FlightPathSegment::terrainCollisionChanged, this, changed);
        }
    }
}

void PlanMapLayer::_itemsReset()
{
    _connectItems();
    // At once, not at the next frame: a view on `ownItems` must not make a visual for each item of
    // a long plan that has just come in.
    _updateBulk();
    _rebuildMarkers();
    // The markers are already up to date, so the next polish need not build them a second time.
    // The frame itself is still due.
    _markersStale = false;
    _dirty();
}

void PlanMapLayer::setBulkFrom(int count)
{
    if (_bulkFrom != count) {
        _bulkFrom = count;
        // The threshold decides which items the layer draws, so a new one goes the same way as a
        // new model.
        _itemsReset();
        emit bulkChanged();
    }
}

// With a threshold of 200, a plan of 199 items keeps a visual for each item and a plan of 200 is
// drawn by the layer. Without a model the state is not bulk.
void PlanMapLayer::_updateBulk()
{
    const bool bulk = _items && _items->count() >= _bulkFrom;
    if (bulk != _bulk) {
        _bulk = bulk;
        emit bulkChanged();
    }
}

void PlanMapLayer::_itemMoved(int row)
{
    // The item being dragged has its own visual: nothing of the layer changes.
    if (size_t(row) < _markers.size() && !_markers[size_t(row)].own) {
        planMapLayerStale(_markers, _staleMarkers, row);
        polish();
    }
}

// Also for items with a visual of their own, unlike _itemMoved: the change may be the one that
// hands the item over to the layer or back, as when it stops being current.
void PlanMapLayer::_itemChanged(int row)
{
    planMapLayerStale(_markers, _staleMarkers, row);
    polish();
}

void PlanMapLayer::_segmentsReset()
{
    _connectSegments();
    // Legs and arrows are rebuilt at the next polish and not here, so setting both models in turn
    // costs one rebuild.
    _legsStale = _arrowsStale = true;
    _dirty();
}

void PlanMapLayer::_segmentChanged(QObject *segment)
{
    // Entries with the same key follow one another, so the loop ends at the first other segment.
    for (auto row = _legRows.constFind(segment); row != _legRows.cend() && row.key() == segment; ++row) {
        planMapLayerStale(_legs, _staleLegs, *row);
    }
    for (auto row = _arrowRows.constFind(segment); row != _arrowRows.cend() && row.key() == segment; ++row) {
        planMapLayerStale(_arrowList, _staleArrows, *row);
    }
    polish();
}

// Decides between the layer's plain marker and a full visual. Below the bulk threshold every
// mission item keeps its visual; above it, those that are current, have a current child, show a
// gimbal yaw or a loiter radius, or use another map visual.
bool PlanMapLayer::_needsOwnVisual(QObject *object) const
{
    auto *item = qobject_cast<VisualMissionItem *>(object);
    if (!item) {
        return false;
    }
    if (!_bulk) {
        return true;
    }
    if (item->mapVisualQML() != kLayerSimpleVisual || item->isCurrentItem() || item->hasCurrentChildItem()
        || !std::isnan(item->missionGimbalYaw())) {
        return true;
    }
    // An item can cover a range of sequence numbers. One that runs from 5 to 9 gets its own visual
    // while the current sequence is 7. A negative current sequence matches nothing.
    if (_currentSequence >= 0 && item->sequenceNumber() <= _currentSequence
        && _currentSequence <= item->lastSequenceNumber()) {
        return true;
    }
    auto *simple = qobject_cast<SimpleMissionItem *>(item);
    return simple && simple->showLoiterRadius();
}

QString PlanMapLayer::_label(QObject *object) const
{
    auto *item = qobject_cast<VisualMissionItem *>(object);
    const QString number = QString::number(item->sequenceNumber());
    if (_numbersOnly) {
        return number;
    }
    // As the indicators: an abbreviation that starts with a letter, else the number.
    const QString abbreviation = item->abbreviation();
    const QChar first = abbreviation.isEmpty() ? QChar() : abbreviation.at(0);
    return first > QLatin1Char('A') && first < QLatin1Char('z') ? abbreviation : number;
}

// Web Mercator with x growing to the east and y to the south, both from 0 to 256. Latitude 0 and
// longitude 0 give (128, 128), and longitude -90 gives x = 64.
QPointF PlanMapLayer::_worldPoint(const QGeoCoordinate &coordinate)
{
    // At a pole the sine is 1 or -1 and the logarithm below would be infinite, so latitudes stop
    // at the edge of the square.
    const double lat = std::clamp(coordinate.latitude(), -kLayerMaxLatitude, kLayerMaxLatitude);
    const double x = (coordinate.longitude() + 180.0) / 360.0;
    const double sinLat = std::sin(qDegreesToRadians(lat));
    const double y = 0.5 - std::log((1.0 + sinLat) / (1.0 - sinLat)) / (4.0 * M_PI);
    return {x * kLayerTileSize, y * kLayerTileSize};
}

// An item with its own visual, without a coordinate or with an invalid one returns before a layout
// is set. The drawing, crowding and hit test all skip a marker whose layout is negative, so no
// item is shown twice.
PlanMapLayer::Marker PlanMapLayer::_markerOf(QObject *object)
{
    Marker marker;
    auto *item = qobject_cast<VisualMissionItem *>(object);
    if (!item) {
        return marker;
    }
    if (_needsOwnVisual(item)) {
        marker.own = true;
        return marker;
    }
    const QGeoCoordinate coordinate = item->coordinate();
    if (!item->specifiesCoordinate() || !coordinate.isValid()) {
        return marker;
    }
    marker.world = _worldPoint(coordinate);
    marker.layout = _atlas.layoutOf(_label(item));
    // A round marker stays unturned; a wider one turns with the vehicle, as the indicators.
    const double yaw = item->missionVehicleYaw();
    // Compared with the marker's height: a layout no wider than it is tall counts as round. A yaw
    // of NaN means none is set and leaves the marker unturned.
    marker.rotation = _atlas.layout(marker.layout).width > _markerSize && !std::isnan(yaw) ? yaw : 0;
    marker.sequence = item->sequenceNumber();
    return marker;
}

// Keeps one marker for each model row, also for rows that draw nothing, so that a row is an index
// into both. Queued rows are dropped since all of them have just been made.
void PlanMapLayer::_rebuildMarkers()
{
    _markers.clear();
    _staleMarkers.clear();
    if (_items) {
        _markers.reserve(size_t(_items->count()));
        for (int i = 0; i < _items->count(); ++i) {
            _markers.push_back(_markerOf(_items->objectAt(i)));
        }
    }
    _syncOwnFromMarkers();
}

void PlanMapLayer::_syncOwnFromMarkers()
{
    QList<QObject *> own;
    for (size_t i = 0; i < _markers.size(); ++i) {
        if (_markers[i].own) {
            own.append(_items->objectAt(int(i)));
        }
    }
    _syncOwnItems(own);
}

// Remakes the queued rows and passes them on to the changed lists, from which _patchFrame takes
// the vertices to replace. Lists due for a full rebuild must have been rebuilt first, or the
// queued rows could point past their ends.
void PlanMapLayer::_updateStale()
{
    bool ownChanged = false;
    for (const int row : _staleMarkers) {
        const bool wasOwn = _markers[size_t(row)].own;
        const bool crowded = _markers[size_t(row)].crowded;
        _markers[size_t(row)] = _markerOf(_items ? _items->objectAt(row) : nullptr);
        // As drawn in the last frame until the crowding is found again.
        _markers[size_t(row)].crowded = crowded;
        ownChanged |= _markers[size_t(row)].own != wasOwn;
    }
    _changedMarkers.insert(_changedMarkers.end(), _staleMarkers.cbegin(), _staleMarkers.cend());
    _staleMarkers.clear();
    // The own-items model is touched just when a marker has gone over to the other side, so
    // ordinary edits do not disturb the views on it.
    if (ownChanged) {
        _syncOwnFromMarkers();
    }
    for (const int row : _staleLegs) {
        _legs[size_t(row)] = _legOf(_segments ? _segments->value<FlightPathSegment *>(row) : nullptr);
    }
    _changedLegs.insert(_changedLegs.end(), _staleLegs.cbegin(), _staleLegs.cend());
    _staleLegs.clear();
    for (const int row : _staleArrows) {
        _arrowList[size_t(row)] = _arrowOf(_arrows ? _arrows->value<FlightPathSegment *>(row) : nullptr);
    }
    _changedArrows.insert(_changedArrows.end(), _staleArrows.cbegin(), _staleArrows.cend());
    _staleArrows.clear();
}

// Changes the model in small steps rather than resetting it, so that views keep the visuals of
// items that stay. From [A, B] to [B, A], B is taken out and put in at 0, and A is never removed.
void PlanMapLayer::_syncOwnItems(const QList<QObject *> &own)
{
    const QSet<QObject *> wanted(own.cbegin(), own.cend());
    // Backwards, so that a removal does not move the rows still to be looked at.
    for (int i = _ownItems->count() - 1; i >= 0; --i) {
        if (!wanted.contains(_ownItems->objectAt(i))) {
            (void) _ownItems->removeAt(i);
        }
    }
    for (int i = 0; i < own.size(); ++i) {
        if (i >= _ownItems->count() || _ownItems->objectAt(i) != own.at(i)) {
            if (_ownItems->contains(own.at(i))) {
                (void) _ownItems->removeOne(own.at(i));
            }
            _ownItems->insertReporting(i, {own.at(i)});
        }
    }
}

// A leg of 120 km gives ceil(2.4) = 3 pieces of 40 km, so four world points; one of 50 km or less
// keeps its two ends. A missing segment or an invalid end gives a leg without points, which
// _emitLeg does not draw.
PlanMapLayer::Leg PlanMapLayer::_legOf(const FlightPathSegment *segment)
{
    Leg leg;
    if (!segment || !segment->coordinate1().isValid() || !segment->coordinate2().isValid()) {
        return leg;
    }
    const QGeoCoordinate from = segment->coordinate1();
    const QGeoCoordinate to = segment->coordinate2();
    leg.collision = segment->terrainCollision();
    leg.world.push_back(_worldPoint(from));
    const double distance = from.distanceTo(to);
    // At least one piece, also for a segment of zero length.
    const int pieces = std::max(1, int(std::ceil(distance / kLayerPieceLength)));
    if (pieces > 1) {
        const double azimuth = from.azimuthTo(to);
        for (int piece = 1; piece < pieces; ++piece) {
            // Measured from the start each time, with the start's azimuth, so the points lie on
            // one great circle and errors do not add up from piece to piece.
            leg.world.push_back(_worldPoint(from.atDistanceAndAzimuth(piece * distance / pieces, azimuth)));
        }
    }
    // The true end rather than a computed one, so that the leg meets its marker exactly.
    leg.world.push_back(_worldPoint(to));
    return leg;
}

PlanMapLayer::Arrow PlanMapLayer::_arrowOf(const FlightPathSegment *segment)
{
    Arrow arrow;
    if (!segment || !segment->coordinate1().isValid() || !segment->coordinate2().isValid()) {
        return arrow;
    }
    const QGeoCoordinate from = segment->coordinate1();
    const QGeoCoordinate to = segment->coordinate2();
    arrow.azimuth = from.azimuthTo(to);
    // Half of the geodesic distance, so the arrow sits on the line that _legOf follows and not on
    // the middle of the straight screen line.
    arrow.world = _worldPoint(from.atDistanceAndAzimuth(from.distanceTo(to) / 2, arrow.azimuth));
    arrow.valid = true;
    return arrow;
}

void PlanMapLayer::_rebuildLegs()
{
    _legs.clear();
    _staleLegs.clear();
    if (!_segments) {
        return;
    }
    _legs.reserve(size_t(_segments->count()));
    for (int i = 0; i < _segments->count(); ++i) {
        _legs.push_back(_legOf(_segments->value<FlightPathSegment *>(i)));
    }
}

void PlanMapLayer::_rebuildArrows()
{
    _arrowList.clear();
    _staleArrows.clear();
    if (!_arrows) {
        return;
    }
    _arrowList.reserve(size_t(_arrows->count()));
    for (int i = 0; i < _arrows->count(); ++i) {
        _arrowList.push_back(_arrowOf(_arrows->value<FlightPathSegment *>(i)));
    }
}

QImage PlanMapLayer::markerPicture(const QString &label, qreal scale)
{
    // The atlas is also used by updatePolish and updatePaintNode, which take the same lock.
    const std::lock_guard<std::mutex> lock(_frameMutex);
    const QImage image = _atlas.markerPicture(label, scale);
    // Lets updatePolish rebuild the atlas if this call has left it stale.
    polish();
    return image;
}

// ---- a frame ----

bool PlanMapLayer::_view(QPointF &centre, qreal &scale) const
{
    if (!_map) {
        return false;
    }
    const QGeoCoordinate at = _map->property("center").value<QGeoCoordinate>();
    const qreal zoom = _map->property("zoomLevel").toReal();
    if (!at.isValid()) {
        return false;
    }
    centre = _worldPoint(at);
    // Screen pixels for a world unit: zoom 3 gives 8, which makes the world 2048 pixels wide.
    scale = std::exp2(zoom);
    return true;
}

QPointF PlanMapLayer::_toScreen(const QPointF &world, const FrameView &view)
{
    // The copy of the world nearest the centre.
    const double dx = world.x() - view.centre.x();
    // Rounds the distance to whole worlds and takes them off. With the centre at x = 250 and a
    // point at 6, the distance is -244, the rounding gives -1 and the point is placed at 262,
    // which is 12 units to the right instead of 244 to the left.
    const double x = world.x() - std::floor(dx / kLayerTileSize + 0.5) * kLayerTileSize;
    return {(x - view.centre.x()) * view.scale + view.size.width() / 2.0,
            (world.y() - view.centre.y()) * view.scale + view.size.height() / 2.0};
}

// Both coordinates are NaN when there is no valid view or coordinate, so a caller can tell this
// from a point on the screen.
QPointF PlanMapLayer::project(const QGeoCoordinate &coordinate) const
{
    FrameView view;
    view.size = QSizeF(width(), height());
    if (!coordinate.isValid() || !_view(view.centre, view.scale)) {
        return {qQNaN(), qQNaN()};
    }
    return _toScreen(_worldPoint(coordinate), view);
}

// Gives the sequence number of the marker under a position, or -1. It uses the map's view as it is
// now, not the last frame's.
int PlanMapLayer::markerAt(const QPointF &position) const
{
    FrameView view;
    view.size = QSizeF(width(), height());
    if (!isVisible() || !_view(view.centre, view.scale)) {
        return -1;
    }
    // The last drawn is on top.
    for (auto marker = _markers.crbegin(); marker != _markers.crend(); ++marker) {
        if (marker->layout < 0) {
            continue;
        }
        const QPointF at = _toScreen(marker->world, view);
        const qreal width = _atlas.layout(marker->layout).width;
        // The area is the upright rectangle of the full marker, also where the marker is drawn
        // turned or as a dot.
        if (QRectF(at.x() - width / 2, at.y() - _markerSize / 2, width, _markerSize).contains(position)) {
            return marker->sequence;
        }
    }
    return -1;
}

// Corners are expected as top left, top right, bottom right, bottom left of the picture. They
// carry their texture corners with them, so a turned quad shows a turned picture.
void PlanMapLayer::_addQuad(const QPointF corners[4], const QRectF &texture)
{
    const auto vertex = [](const QPointF &p, qreal tx, qreal ty) {
        return ImageVertex{float(p.x()), float(p.y()), float(tx), float(ty)};
    };
    const ImageVertex a = vertex(corners[0], texture.left(), texture.top());
    const ImageVertex b = vertex(corners[1], texture.right(), texture.top());
    const ImageVertex c = vertex(corners[2], texture.right(), texture.bottom());
    const ImageVertex d = vertex(corners[3], texture.left(), texture.bottom());
    // Two triangles that share the diagonal a to c. frameDescription finds the four corners again
    // by this order, at offsets 0, 1, 2 and 5.
    _imageVertices.insert(_imageVertices.end(), {a, b, c, a, c, d});
}

void PlanMapLayer::_addTriangle(const QPointF &a, const QPointF &b, const QPointF &c, const QColor &color)
{
    // Premultiplied, as the vertex colour material takes it.
    const qreal alpha = color.alphaF();
    const auto vertex = [&](const QPointF &p) {
        return LineVertex{float(p.x()), float(p.y()), (unsigned char) (color.red() * alpha), (unsigned char) (color.green() * alpha),
                          (unsigned char) (color.blue() * alpha), (unsigned char) color.alpha()};
    };
    _lineVertices.insert(_lineVertices.end(), {vertex(a), vertex(b), vertex(c)});
}

// Brings the layer up to date before a frame: rebuild whole lists, remake single rows, renew the
// atlas, then make all vertices or patch some. The order matters, as each step reads what the one
// before it has set.
void PlanMapLayer::updatePolish()
{
    const std::lock_guard<std::mutex> lock(_frameMutex);
    bool full = std::exchange(_frameStale, false);
    if (_markersStale) {
        _markersStale = false;
        _rebuildMarkers();
        full = true;
    }
    if (_legsStale) {
        _legsStale = false;
        _rebuildLegs();
        full = true;
    }
    if (_arrowsStale) {
        _arrowsStale = false;
        _rebuildArrows();
        full = true;
    }
    // After the rebuilds, which have emptied the queues of their lists, so the rows left here
    // belong to lists that are still the right size.
    _updateStale();
    // Checked after the markers have asked for their layouts, so that an atlas left stale by those
    // requests is renewed within this frame. New texture places make all picture vertices out of
    // date, hence the full frame.
    if (_atlas.stale()) {
        _atlas.rebuild(window() ? window()->effectiveDevicePixelRatio() : 1.0);
        _textureStale = true;
        full = true;
    }
    const FrameView view = _currentView();
    if (full || !view.valid || !(view == _frameView)) {
        (void) _findCrowded(view);
        _frame(view);
    } else if (!_changedMarkers.empty() && _findCrowded(view)) {
        // A marker moved and its neighbours' crowding with it: they are drawn again too.
        _frame(view);
    } else {
        // With nothing changed the lists are empty and this does no work.
        _patchFrame();
    }
    // Asks the scene graph for updatePaintNode, which takes over the arrays made here.
    update();
}

PlanMapLayer::FrameView PlanMapLayer::_currentView() const
{
    FrameView view;
    view.size = QSizeF(width(), height());
    view.valid = _view(view.centre, view.scale) && width() > 0 && height() > 0;
    // Objects are culled by their centre or centre line, so the screen is widened to keep those
    // that still reach into it. With markers of 20, arrows of 15 and lines of 3, the margin is 80
    // pixels.
    const qreal margin = std::max({_markerSize * 4, _arrowSize, _lineWidth});
    view.cull = QRectF(QPointF(0, 0), view.size).adjusted(-margin, -margin, margin, margin);
    return view;
}

// Updates the crowded flag of each marker and tells whether any flag changed. That answer lets
// updatePolish choose between patching single markers and a whole frame.
bool PlanMapLayer::_findCrowded(const FrameView &view)
{
    // NaN stands for a marker that takes no part, such as one outside the view. The places keep
    // one entry for each marker so that the result can be read by row.
    _crowdPlaces.assign(_markers.size(), QPointF(qQNaN(), qQNaN()));
    _crowdWidths.assign(_markers.size(), 0);
    for (size_t i = 0; i < _markers.size() && view.valid; ++i) {
        const Marker &marker = _markers[i];
        if (marker.layout < 0) {
            continue;
        }
        const QPointF at = _toScreen(marker.world, view);
        if (view.cull.contains(at)) {
            _crowdPlaces[i] = at;
            _crowdWidths[i] = _atlas.layout(marker.layout).width;
        }
    }
    const std::vector<char> &crowded = _crowding.find(_crowdPlaces, _crowdWidths, _markerSize, view.cull);
    bool changed = false;
    for (size_t i = 0; i < _markers.size(); ++i) {
        changed |= _markers[i].crowded != bool(crowded[i]);
        _markers[i].crowded = crowded[i];
    }
    return changed;
}

// The cull rectangle is left out: it follows from the size and from style values whose setters ask
// for a full frame themselves.
bool PlanMapLayer::FrameView::operator==(const FrameView &other) const
{
    return valid == other.valid && centre == other.centre && scale == other.scale && size == other.size;
}

// Makes every vertex again and notes, for each object, the span of vertices it takes. _patchFrame
// relies on these spans, so they must be renewed whenever a list changes its length.
void PlanMapLayer::_frame(const FrameView &view)
{
    _frameView = view;
    _lineVertices.clear();
    _imageVertices.clear();
    // Rows waiting to be patched are covered by the full frame.
    _changedMarkers.clear();
    _changedLegs.clear();
    _changedArrows.clear();
    const int markersBefore = _drawnMarkers;
    const int legsBefore = _drawnLegs;
    const int arrowsBefore = _drawnArrows;
    _drawnMarkers = _drawnLegs = _drawnArrows = 0;
    _legSpans.assign(_legs.size(), {});
    _arrowSpans.assign(_arrowList.size(), {});
    _markerSpans.assign(_markers.size(), {});
    const auto each = [&](auto &vertices, auto &elements, std::vector<Span> &spans, int &drawn, auto make) {
        for (size_t i = 0; i < elements.size(); ++i) {
            Span &span = spans[i];
            span.first = int(vertices.size());
            // An object outside the view gets an empty span but keeps its place, so that it can be
            // patched in later at the right spot.
            span.drawn = view.valid && (this->*make)(elements[i], view);
            span.count = int(vertices.size()) - span.first;
            drawn += span.drawn ? 1 : 0;
        }
    };
    // Legs before arrows in the same array, so that arrows are drawn over the lines. _patchFrame
    // counts on this order too.
    each(_lineVertices, _legs, _legSpans, _drawnLegs, &PlanMapLayer::_emitLeg);
    each(_lineVertices, _arrowList, _arrowSpans, _drawnArrows, &PlanMapLayer::_emitArrow);
    each(_imageVertices, _markers, _markerSpans, _drawnMarkers, &PlanMapLayer::_emitMarker);
    if (markersBefore != _drawnMarkers || legsBefore != _drawnLegs || arrowsBefore != _drawnArrows) {
        // Sent just when the number of drawn objects changes, not for each frame. updatePolish
        // holds the frame mutex at this point, so a slot called directly must not use
        // markerPicture or frameDescription, which lock it as well.
        emit drawn();
    }
}

void PlanMapLayer::_patchFrame()
{
    // The view is the last frame's: only the objects remade since are made again, in their places.
    const int markersBefore = _drawnMarkers;
    const int legsBefore = _drawnLegs;
    const int arrowsBefore = _drawnArrows;
    // Each object is made at the end of the array, moved to its old place, and the spans behind it
    // are shifted. This keeps the drawing order, which a new object left at the end would break.
    const auto patch = [this](auto &vertices, auto &elements, std::vector<Span> &spans, std::vector<Span> *after,
                              const std::vector<int> &rows, int &drawn, auto make) {
        for (const int row : rows) {
            Span &span = spans[size_t(row)];
            const size_t end = vertices.size();
            const bool nowDrawn = (this->*make)(elements[size_t(row)], _frameView);
            const int added = int(vertices.size() - end);
            // The new vertices to the object's place, its old ones out.
            std::rotate(vertices.begin() + span.first, vertices.begin() + qsizetype(end), vertices.end());
            vertices.erase(vertices.begin() + span.first + added, vertices.begin() + span.first + added + span.count);
            const int shift = added - span.count;
            drawn += (nowDrawn ? 1 : 0) - (span.drawn ? 1 : 0);
            span.count = added;
            span.drawn = nowDrawn;
            for (size_t i = size_t(row) + 1; i < spans.size(); ++i) {
                spans[i].first += shift;
            }
            if (after) {
                for (Span &later : *after) {
                    later.first += shift;
                }
            }
        }
    };
    // Arrows follow the legs in the same array, so a leg that grows or shrinks moves all arrow
    // spans as well. The legs must be patched first for the arrow spans to be right below.
    patch(_lineVertices, _legs, _legSpans, &_arrowSpans, _changedLegs, _drawnLegs, &PlanMapLayer::_emitLeg);
    patch(_lineVertices, _arrowList, _arrowSpans, nullptr, _changedArrows, _drawnArrows, &PlanMapLayer::_emitArrow);
    patch(_imageVertices, _markers, _markerSpans, nullptr, _changedMarkers, _drawnMarkers, &PlanMapLayer::_emitMarker);
    _changedMarkers.clear();
    _changedLegs.clear();
    _changedArrows.clear();
    if (markersBefore != _drawnMarkers || legsBefore != _drawnLegs || arrowsBefore != _drawnArrows) {
        emit drawn();
    }
}

// Puts a leg's points on the screen, makes them continuous across the edge of the world and draws
// each piece as a rectangle of the line's width.
bool PlanMapLayer::_emitLeg(const Leg &leg, const FrameView &view)
{
    if (leg.world.empty()) {
        return false;
    }
    // A buffer kept between calls, so that a long plan does not allocate for each leg.
    std::vector<QPointF> &points = _screenPoints;
    points.clear();
    for (const QPointF &world : leg.world) {
        points.push_back(_toScreen(world, view));
    }
    // A leg whose ends fall on the world's two copies would join them: it goes the short way.
    for (size_t i = 1; i < points.size(); ++i) {
        const qreal world = kLayerTileSize * view.scale;
        while (points[i].x() - points[i - 1].x() > world / 2) {
            points[i].rx() -= world;
        }
        while (points[i - 1].x() - points[i].x() > world / 2) {
            points[i].rx() += world;
        }
    }
    qreal left = points.front().x();
    qreal right = left;
    qreal top = points.front().y();
    qreal bottom = top;
    for (const QPointF &p : points) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    // Tested on the box around all points, so a leg whose ends are both outside but which crosses
    // the view is kept. A box may overlap the view where the line does not; such a leg is drawn in
    // vain but harmlessly.
    if (right < view.cull.left() || left > view.cull.right() || bottom < view.cull.top() || top > view.cull.bottom()) {
        return false;
    }
    const QColor &color = leg.collision ? kLayerCollisionColor : _lineColor;
    for (size_t i = 1; i < points.size(); ++i) {
        const QPointF along = points[i] - points[i - 1];
        const qreal length = std::hypot(along.x(), along.y());
        // Two points on the same pixel position have no direction, and the division below would
        // give NaN corners.
        if (length <= 0) {
            continue;
        }
        // Half the width at right angles to the piece. A piece going right with a width of 4 gets
        // (0, 2), so its corners lie 2 pixels on either side of the line.
        const QPointF normal(-along.y() / length * _lineWidth / 2, along.x() / length * _lineWidth / 2);
        const QPointF a = points[i - 1] + normal;
        const QPointF b = points[i] + normal;
        const QPointF c = points[i] - normal;
        const QPointF d = points[i - 1] - normal;
        _addTriangle(a, b, c, color);
        _addTriangle(a, c, d, color);
    }
    return true;
}

bool PlanMapLayer::_emitArrow(const Arrow &arrow, const FrameView &view)
{
    if (!arrow.valid) {
        return false;
    }
    const QPointF at = _toScreen(arrow.world, view);
    if (!view.cull.contains(at)) {
        return false;
    }
    // The arrow head of a square of the arrow's size, turned about its centre.
    const qreal s = _arrowSize;
    const qreal turn = qDegreesToRadians(arrow.azimuth);
    const qreal cosTurn = std::cos(turn);
    const qreal sinTurn = std::sin(turn);
    // Turns a point of the unturned arrow, which points up, about the centre of its square. As y
    // grows downwards, a positive angle turns clockwise like an azimuth: at 90 degrees the tip
    // moves from above the centre to its right.
    const auto place = [&](qreal x, qreal y) {
        const qreal dx = x - s / 2;
        const qreal dy = y - s / 2;
        return at + QPointF(dx * cosTurn - dy * sinTurn, dx * sinTurn + dy * cosTurn);
    };
    const QPointF tip = place(s / 2, 0);
    const QPointF notch = place(s / 2, s * 0.7);
    // The notch makes the shape concave, so it is drawn as two halves that meet along the line
    // from tip to notch. For a size of 10 the notch is at (5, 7) and the lower corners at (10, 10)
    // and (0, 10).
    _addTriangle(tip, place(s, s), notch, _lineColor);
    _addTriangle(tip, notch, place(0, s), _lineColor);
    return true;
}

// Draws a dot for a crowded marker, else its disc and then its glyphs, so that the text lies over
// the disc.
bool PlanMapLayer::_emitMarker(const Marker &marker, const FrameView &view)
{
    if (marker.layout < 0) {
        return false;
    }
    const QPointF at = _toScreen(marker.world, view);
    if (!view.cull.contains(at)) {
        return false;
    }
    const PlanMapLayerAtlas::Layout &layout = _atlas.layout(marker.layout);
    // A layout without a picture in the atlas has nothing to show.
    if (layout.disc.isEmpty()) {
        return false;
    }
    const qreal dpr = _atlas.scale();
    const auto textureRect = [this](const QRect &rect) { return _atlas.textureRect(rect); };
    // Rounds to whole device pixels, so that the atlas pictures are not blurred by filtering. At a
    // ratio of 2, 10.3 becomes 10.5, which is device pixel 21.
    const auto snap = [dpr](qreal v) { return std::round(v * dpr) / dpr; };
    if (marker.crowded) {
        const qreal side = _atlas.dotSize();
        const QPointF corner(snap(at.x() - side / 2), snap(at.y() - side / 2));
        const QSizeF size = QSizeF(_atlas.dot().size()) / dpr;
        const QPointF dot[4] = {corner, corner + QPointF(size.width(), 0), corner + QPointF(size.width(), size.height()),
                                corner + QPointF(0, size.height())};
        _addQuad(dot, textureRect(_atlas.dot()));
        return true;
    }
    const qreal glyphTop = -_atlas.glyphHeight() / 2;
    const QPointF origin(snap(at.x() - layout.width / 2), snap(at.y() - _markerSize / 2));
    // Atlas pixels divided by the ratio give the size at which one picture pixel covers one device
    // pixel.
    const QSizeF discSize = QSizeF(layout.disc.size()) / dpr;
    QPointF corners[4] = {origin, origin + QPointF(discSize.width(), 0), origin + QPointF(discSize.width(), discSize.height()),
                          origin + QPointF(0, discSize.height())};
    if (marker.rotation != 0) {
        // The middle of the marker proper, not of the picture, which may have another size than
        // the layout's width and the marker size.
        const QPointF middle = origin + QPointF(layout.width / 2, _markerSize / 2);
        const qreal turn = qDegreesToRadians(marker.rotation);
        for (QPointF &corner : corners) {
            const QPointF d = corner - middle;
            corner = middle + QPointF(d.x() * std::cos(turn) - d.y() * std::sin(turn), d.x() * std::sin(turn) + d.y() * std::cos(turn));
        }
    }
    _addQuad(corners, textureRect(layout.disc));
    // The text is centred on the marker by its advance. It is placed from the unturned origin, so
    // the label stays upright on a turned disc.
    const qreal left = origin.x() + layout.width / 2 - layout.textAdvance / 2;
    const qreal top = snap(origin.y() + _markerSize / 2 + glyphTop);
    for (size_t i = 0; i < layout.glyphs.size(); ++i) {
        const QRect &glyph = layout.glyphs[i];
        const qreal x = snap(left + layout.offsets[i] - 1);
        const QSizeF size = QSizeF(glyph.size()) / dpr;
        const QPointF glyphCorners[4] = {QPointF(x, top), QPointF(x + size.width(), top), QPointF(x + size.width(), top + size.height()),
                                         QPointF(x, top + size.height())};
        _addQuad(glyphCorners, textureRect(glyph));
    }
    return true;
}

// Writes the last frame's vertices as text, a line for each triangle or picture, so that two
// frames can be compared. Nine significant digits are enough to tell any two floats apart.
QStringList PlanMapLayer::frameDescription() const
{
    const std::lock_guard<std::mutex> lock(_frameMutex);
    QStringList lines;
    const auto point = [](float x, float y) { return QStringLiteral(" %1,%2").arg(x, 0, 'g', 9).arg(y, 0, 'g', 9); };
    for (size_t i = 0; i + 2 < _lineVertices.size(); i += 3) {
        QString line = QStringLiteral("triangle");
        for (size_t k = i; k < i + 3; ++k) {
            const LineVertex &v = _lineVertices[k];
            line += point(v.x, v.y) + QStringLiteral(" rgba(%1,%2,%3,%4)").arg(v.r).arg(v.g).arg(v.b).arg(v.a);
        }
        lines.append(line);
    }
    // A picture by what it shows, not by where it is in the atlas: two layers' atlases may be
    // packed apart.
    for (size_t i = 0; i + 5 < _imageVertices.size(); i += 6) {
        const ImageVertex &topLeft = _imageVertices[i];
        const ImageVertex &bottomRight = _imageVertices[i + 2];
        QString line = QStringLiteral("picture ") + _atlas.pictureAt(topLeft.tx, topLeft.ty, bottomRight.tx, bottomRight.ty);
        for (const size_t k : {i, i + 1, i + 2, i + 5}) {
            line += point(_imageVertices[k].x, _imageVertices[k].y);
        }
        lines.append(line);
    }
    return lines;
}

namespace {

// The children of `group` made to hold `count` vertices, a node for each share of them.
void planMapLayerChunks(QSGNode *group, int count, const std::function<QSGGeometryNode *()> &make)
{
    // Rounded up: 70,002 vertices need two nodes, one with 65,532 and one with 4,470, and no
    // vertices need none. Nodes are added and removed at the end, so those that stay keep their
    // geometry and material.
    const int wanted = (count + kLayerVerticesPerNode - 1) / kLayerVerticesPerNode;
    while (group->childCount() > wanted) {
        QSGNode *last = group->lastChild();
        group->removeChildNode(last);
        delete last;
    }
    while (group->childCount() < wanted) {
        group->appendChildNode(make());
    }
}

} // namespace

// Copies the arrays made by updatePolish into scene graph nodes. It returns the old node filled
// again where there is one, so nodes and materials live on between frames.
QSGNode *PlanMapLayer::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    const std::lock_guard<std::mutex> lock(_frameMutex);
    // The arrays are copied by a cast, so the vertex types must match the scene graph's in size.
    // The order of their members has to match as well, which these checks do not cover.
    static_assert(sizeof(LineVertex) == sizeof(QSGGeometry::ColoredPoint2D));
    static_assert(sizeof(ImageVertex) == sizeof(QSGGeometry::TexturedPoint2D));
    // The software renderer does not draw custom geometry, so its node gets the same vertices and
    // the atlas image to paint. The old node's type follows from the renderer, which is why it can
    // be cast without a check in either branch.
    if (window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software) {
        auto *painted = static_cast<PlanMapLayerSoftwareNode *>(oldNode);
        if (!painted) {
            painted = new PlanMapLayerSoftwareNode(window());
        }
        painted->setFrame(reinterpret_cast<const QSGGeometry::ColoredPoint2D *>(_lineVertices.data()), _lineVertices.size(),
                          reinterpret_cast<const QSGGeometry::TexturedPoint2D *>(_imageVertices.data()), _imageVertices.size(),
                          _atlas.image(), QRectF(0, 0, width(), height()));
        return painted;
    }
    auto *node = static_cast<PlanMapLayerNode *>(oldNode);
    if (!node) {
        node = new PlanMapLayerNode;
        node->lines = new QSGNode;
        node->markers = new QSGNode;
        node->appendChildNode(node->lines);
        node->appendChildNode(node->markers);
        // A new node has no texture yet, even if the atlas has not changed since the last one was
        // made.
        _textureStale = true;
    }
    bool newTexture = false;
    if (_textureStale && !_atlas.image().isNull()) {
        QSGTexture *texture = window()->createTextureFromImage(_atlas.image(), QQuickWindow::TextureHasAlphaChannel);
        // On failure the stale flag stays set, so the next update tries again, and the node keeps
        // the texture it had.
        if (!texture) {
            qCWarning(PlanMapLayerLog) << "no texture for the markers' atlas of" << _atlas.image().size();
        } else {
            texture->setFiltering(QSGTexture::Linear);
            // The marker chunks still point to the deleted texture until the loop further down
            // gives them the new one, so nothing may return between here and there.
            delete node->texture;
            node->texture = texture;
            newTexture = true;
            _textureStale = false;
        }
    }

    planMapLayerChunks(node->lines, int(_lineVertices.size()), [] {
        auto *chunk = new QSGGeometryNode;
        auto *geometry = new QSGGeometry(planMapLineAttributes(), 0);
        geometry->setDrawingMode(QSGGeometry::DrawTriangles);
        chunk->setGeometry(geometry);
        // With the two ownership flags, deleting a chunk also frees its geometry and material.
        chunk->setFlag(QSGNode::OwnsGeometry);
        chunk->setMaterial(new QSGVertexColorMaterial);
        chunk->setFlag(QSGNode::OwnsMaterial);
        return chunk;
    });
    int from = 0;
    for (QSGNode *child = node->lines->firstChild(); child; child = child->nextSibling()) {
        auto *chunk = static_cast<QSGGeometryNode *>(child);
        // Each node takes a full share and the last one the rest. The share is a multiple of three
        // and of six, so no triangle or quad is split between nodes.
        const int count = std::min(kLayerVerticesPerNode, int(_lineVertices.size()) - from);
        chunk->geometry()->allocate(count);
        std::copy_n(reinterpret_cast<const QSGGeometry::ColoredPoint2D *>(_lineVertices.data() + from), count,
                    chunk->geometry()->vertexDataAsColoredPoint2D());
        chunk->markDirty(QSGNode::DirtyGeometry);
        from += count;
    }

    // Without a texture there are no marker nodes at all, so no material is ever made with a null
    // texture.
    const int imageCount = node->texture ? int(_imageVertices.size()) : 0;
    QSGTexture *texture = node->texture;
    planMapLayerChunks(node->markers, imageCount, [texture] {
        auto *chunk = new QSGGeometryNode;
        auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 0);
        geometry->setDrawingMode(QSGGeometry::DrawTriangles);
        chunk->setGeometry(geometry);
        chunk->setFlag(QSGNode::OwnsGeometry);
        auto *material = new QSGTextureMaterial;
        material->setFiltering(QSGTexture::Linear);
        material->setTexture(texture);
        chunk->setMaterial(material);
        chunk->setFlag(QSGNode::OwnsMaterial);
        return chunk;
    });
    from = 0;
    for (QSGNode *child = node->markers->firstChild(); child; child = child->nextSibling()) {
        auto *chunk = static_cast<QSGGeometryNode *>(child);
        // Chunks kept from the last frame have to be told of the new texture; those just made have
        // it already.
        if (newTexture) {
            static_cast<QSGTextureMaterial *>(chunk->material())->setTexture(texture);
            chunk->markDirty(QSGNode::DirtyMaterial);
        }
        const int count = std::min(kLayerVerticesPerNode, imageCount - from);
        chunk->geometry()->allocate(count);
        std::copy_n(reinterpret_cast<const QSGGeometry::TexturedPoint2D *>(_imageVertices.data() + from), count,
                    chunk->geometry()->vertexDataAsTexturedPoint2D());
        chunk->markDirty(QSGNode::DirtyGeometry);
        from += count;
    }
    return node;
}

// ---- the pointer ----

void PlanMapLayer::mousePressEvent(QMouseEvent *event)
{
    _pressedSequence = markerAt(event->position());
    if (_pressedSequence < 0) {
        // Not on a marker: the map below pans.
        event->ignore();
        return;
    }
    // A marker holds the pointer as the indicators' drag areas do: the map does not pan under it.
    setKeepMouseGrab(true);
    event->accept();
}

void PlanMapLayer::mouseMoveEvent(QMouseEvent *event)
{
    if (_pressedSequence >= 0) {
        event->accept();
    }
}

void PlanMapLayer::mouseReleaseEvent(QMouseEvent *event)
{
    // Cleared before the signal is sent, so a slot finds the layer with no press under way.
    const int pressed = std::exchange(_pressedSequence, -1);
    setKeepMouseGrab(false);
    // A click as the indicators take one: let go over the marker pressed.
    if (pressed >= 0 && markerAt(event->position()) == pressed) {
        emit clicked(pressed);
    }
    event->accept();
}

void PlanMapLayer::registerQmlType()
{
    qmlRegisterType<PlanMapLayer>("OBK", 1, 0, "PlanMapLayer");
}

static void obkRegisterPlanMapLayerQmlType()
{
    PlanMapLayer::registerQmlType();
}
// Runs when the application object is created, so the type is known before QML that uses it is
// loaded.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterPlanMapLayerQmlType)
