/*
 * Draws numbered markers for a plan's items on a height profile as one painted picture. A change
 * of range, marker size or geometry, or a call of refresh(), asks for a polish; updatePolish()
 * then runs _relayout(), which turns distances and altitudes into pixel places, and _cull() with
 * _findCrowded() picks which markers are painted and which shrink to dots. The lists _markers,
 * _drawn and _crowded are tied by index, so a new _markers needs a new cull before the next paint.
 * They are rebuilt and painted under _paintMutex.
 */
#include "TerrainProfileMarkers.h"

#include "MissionManager/MissionController.h"
#include "MissionManager/VisualMissionItem.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSet>
#include <QtGui/QPainter>
#include <QtQml/qqml.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

OBK_LOGGING_CATEGORY(TerrainProfileMarkersLog, "Terrain.TerrainProfileMarkers")

namespace {
// Stands for a coordinate with no value. It is set per axis, so a marker can have a known x and an
// unknown y.
constexpr double kNoPlace = std::numeric_limits<double>::quiet_NaN();
// A crowded marker's dot, of a marker's width.
constexpr double kDotScale = 0.4;
}

TerrainProfileMarkers::TerrainProfileMarkers(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // Drawn on change only: the picture stays a texture between changes.
    setRenderTarget(QQuickPaintedItem::Image);
}

TerrainProfileMarkers::~TerrainProfileMarkers() = default;

void TerrainProfileMarkers::setMissionController(MissionController *missionController)
{
    if (missionController == _missionController) {
        return;
    }
    // The signals of the previous controller are cut first, or its later changes would still move
    // the markers of the new one.
    if (_missionController) {
        (void) disconnect(_missionController, nullptr, this, nullptr);
    }
    _missionController = missionController;
    if (missionController) {
        (void) connect(missionController, &MissionController::planViewStateChanged, this,
                       &TerrainProfileMarkers::_currentChanged);
        (void) connect(missionController, &MissionController::visualItemsReset, this, &TerrainProfileMarkers::refresh);
    }
    emit missionControllerChanged();
    refresh();
}

// Shared by the four range setters; member is a reference to the bound being set. The comparison
// is exact, so even a tiny change of range lays the markers out again.
void TerrainProfileMarkers::_setRange(double &member, double value)
{
    if (member == value) {
        return;
    }
    member = value;
    emit rangeChanged();
    refresh();
}

// The size also sets margin(), and with it the plot's scale, so the places must be computed again.
// The colour and font setters below need no more than a repaint.
void TerrainProfileMarkers::setMarkerSize(double size)
{
    if (size != _markerSize) {
        _markerSize = size;
        emit lookChanged();
        refresh();
    }
}

void TerrainProfileMarkers::setColor(const QColor &color)
{
    if (color != _color) {
        _color = color;
        emit lookChanged();
        update();
    }
}

void TerrainProfileMarkers::setCurrentColor(const QColor &color)
{
    if (color != _currentColor) {
        _currentColor = color;
        emit lookChanged();
        update();
    }
}

void TerrainProfileMarkers::setTextColor(const QColor &color)
{
    if (color != _textColor) {
        _textColor = color;
        emit lookChanged();
        update();
    }
}

void TerrainProfileMarkers::setFont(const QFont &font)
{
    if (font != _font) {
        _font = font;
        emit lookChanged();
        update();
    }
}

// A refresh asked for while held is remembered in _relayoutWhenReleased and carried out once at
// the release, however many came in between.
void TerrainProfileMarkers::setHeld(bool held)
{
    if (held == _held) {
        return;
    }
    _held = held;
    emit heldChanged();
    if (!held && _relayoutWhenReleased) {
        _relayoutWhenReleased = false;
        refresh();
    }
}

void TerrainProfileMarkers::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // Places are in this item's own pixels, so moving the item without resizing it leaves them
    // valid.
    if (newGeometry.size() != oldGeometry.size()) {
        refresh();
    }
}

void TerrainProfileMarkers::refresh()
{
    if (_held) {
        _relayoutWhenReleased = true;
        return;
    }
    // Once before the next frame, however many changes come before it.
    _relayoutPending = true;
    polish();
}

// Called by Qt Quick after polish() and before the frame is drawn. The lock covers the whole
// relayout, cull included, so paint() cannot meet half-built lists.
void TerrainProfileMarkers::updatePolish()
{
    const std::lock_guard<std::mutex> lock(_paintMutex);
    if (_relayoutPending && !_held) {
        _relayoutPending = false;
        _relayout();
    }
}

// Reads the plan's items again and maps metres to pixels. With a width of 218 and a marker size of
// 16 the margin is 9 and the plot 200 pixels wide; a range of 0 to 1000 m gives 0.2 pixels per
// metre, so an item 500 m along stands at x = 9 + 100 = 109. An empty range or a plot without area
// leaves no markers.
void TerrainProfileMarkers::_relayout()
{
    _markers.clear();
    QmlObjectListModel *items = _missionController ? _missionController->visualItems() : nullptr;
    const double spanX = _xMax - _xMin;
    const double spanY = _yMax - _yMin;
    const double plotWidth = width() - 2 * margin();
    const double plotHeight = height() - 2 * margin();
    if (items && spanX > 0 && spanY > 0 && plotWidth > 0 && plotHeight > 0) {
        const double scaleX = plotWidth / spanX;
        const double scaleY = plotHeight / spanY;
        _markers.reserve(items->count());
        for (int index = 0; index < items->count(); ++index) {
            const auto *item = items->value<VisualMissionItem *>(index);
            if (!item || item->homePosition() || !item->specifiesCoordinate()) {
                continue;
            }
            const double along = item->distanceFromStart() - _xMin;
            // Pixel rows grow downwards, so height is measured down from the top of the range.
            const double below = _yMax - item->amslEntryAlt();
            Marker marker;
            marker.sequenceNumber = item->sequenceNumber();
            marker.place = QPointF(std::isnan(along) ? kNoPlace : margin() + along * scaleX,
                                   std::isnan(below) ? kNoPlace : margin() + below * scaleY);
            // A marker a pixel off the plot still shows.
            marker.onPlot = !std::isnan(along) && !std::isnan(below) && along * scaleX >= -1
                            && along * scaleX <= plotWidth + 1 && below * scaleY >= -1 && below * scaleY <= plotHeight + 1;
            _markers.append(marker);
        }
    }
    _current = _missionController ? _missionController->currentPlanViewSeqNum() : -1;
    _cull();
}

// Chooses the markers to paint from the places already computed. Both ways into it, _relayout()
// and _currentChanged(), hold _paintMutex, which is not recursive, so it must not be locked here.
// With a marker size of 16 a cell is 4 pixels wide: centres at x = 100 and 101 both round to cell
// 25, and in the same row the later marker wins.
void TerrainProfileMarkers::_cull()
{
    _drawn.clear();
    qsizetype current = -1;
    // From the top down: a marker whose centre falls in the cell of one drawn above it, a quarter
    // of a marker across, is left out; of it no more than a thin rim would show.
    QSet<quint64> covered;
    const qreal scale = 1.0 / std::max(1.0, _markerSize / 4);
    for (qsizetype index = _markers.size() - 1; index >= 0; --index) {
        const Marker &marker = _markers.at(index);
        if (!marker.onPlot) {
            continue;
        }
        // The current marker is set aside and appended last. It neither covers others nor can be
        // covered itself.
        if (marker.sequenceNumber == _current) {
            current = index;
            continue;
        }
        const auto pixelX = quint32(qint32(std::lround(marker.place.x() * scale)));
        const auto pixelY = quint32(qint32(std::lround(marker.place.y() * scale)));
        // Both cell numbers are packed into one key, x in the upper 32 bits. The casts through
        // quint32 keep a negative cell, possible just off the edge, from spilling into the other
        // half.
        const quint64 pixel = (quint64(pixelX) << 32) | pixelY;
        if (!covered.contains(pixel)) {
            covered.insert(pixel);
            // The loop runs from the top marker down while _drawn is kept bottom first, hence the
            // prepend.
            _drawn.prepend(index);
        }
    }
    if (current >= 0) {
        _drawn.append(current);
    }
    _findCrowded();
    const int labelled = int(_crowded.count(false));
    if (_drawnCount != int(_drawn.size()) || _labelledCount != labelled) {
        _drawnCount = int(_drawn.size());
        _labelledCount = labelled;
        emit drawnCountChanged();
    }
    qCDebug(TerrainProfileMarkersLog) << "markers" << _markers.size() << "drawn" << _drawnCount;
    update();
}

// Sorting by x lets the inner loop stop at the first marker a full width away. With a size of 16
// and markers in one row at x = 0, 10 and 40, the first two are 10 apart and become dots, while 40
// ends the search and keeps its number.
void TerrainProfileMarkers::_findCrowded()
{
    _crowded.fill(false, _drawn.size());
    // Along the plot from the left, each marker against those less than a marker's width to its
    // right: the current one keeps its number, whatever lies under it.
    QList<qsizetype> order(_drawn.size());
    // These are positions in _drawn, not in _markers, so they also index _crowded.
    std::iota(order.begin(), order.end(), qsizetype(0));
    const auto xOf = [this](qsizetype drawnIndex) { return _markers.at(_drawn.at(drawnIndex)).place.x(); };
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return xOf(a) < xOf(b); });
    const qsizetype currentIndex =
        !_drawn.isEmpty() && _markers.at(_drawn.last()).sequenceNumber == _current ? _drawn.size() - 1 : -1;
    for (qsizetype i = 0; i < order.size(); ++i) {
        const QPointF place = _markers.at(_drawn.at(order.at(i))).place;
        for (qsizetype j = i + 1; j < order.size(); ++j) {
            const QPointF other = _markers.at(_drawn.at(order.at(j))).place;
            if (other.x() - place.x() >= _markerSize) {
                break;
            }
            const QPointF offset = other - place;
            if (QPointF::dotProduct(offset, offset) < _markerSize * _markerSize) {
                // A marker found in several pairs gets the same value each time, so a later pair
                // cannot undo an earlier one.
                _crowded[order.at(i)] = order.at(i) != currentIndex;
                _crowded[order.at(j)] = order.at(j) != currentIndex;
            }
        }
    }
}

// A new current item moves no marker, so the cull alone is repeated, without waiting for a polish
// and also while held.
void TerrainProfileMarkers::_currentChanged()
{
    const int current = _missionController ? _missionController->currentPlanViewSeqNum() : -1;
    const std::lock_guard<std::mutex> lock(_paintMutex);
    if (current != _current) {
        _current = current;
        _cull();
    }
}

// Searches _markers rather than _drawn, so it also answers for markers that are covered or off the
// plot.
QPointF TerrainProfileMarkers::placeOf(int sequenceNumber) const
{
    for (const Marker &marker : _markers) {
        if (marker.sequenceNumber == sequenceNumber) {
            return marker.place;
        }
    }
    return QPointF(kNoPlace, kNoPlace);
}

// The search goes from the top marker down, so the one painted last wins. A dot is hit within the
// full marker radius as well, which keeps it easy to point at.
int TerrainProfileMarkers::sequenceNumberAt(const QPointF &point) const
{
    const double radius = _markerSize / 2;
    for (qsizetype index = _drawn.size() - 1; index >= 0; --index) {
        const Marker &marker = _markers.at(_drawn.at(index));
        const QPointF offset = point - marker.place;
        if (QPointF::dotProduct(offset, offset) <= radius * radius) {
            return marker.sequenceNumber;
        }
    }
    return -1;
}

void TerrainProfileMarkers::paint(QPainter *painter)
{
    const std::lock_guard<std::mutex> lock(_paintMutex);
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter->setFont(_font);
    // _drawn is bottom first, so painting in list order puts the current marker on top.
    for (qsizetype drawnIndex = 0; drawnIndex < _drawn.size(); ++drawnIndex) {
        const Marker &marker = _markers.at(_drawn.at(drawnIndex));
        const bool crowded = _crowded.at(drawnIndex);
        const double diameter = crowded ? _markerSize * kDotScale : _markerSize;
        const QRectF disc(marker.place - QPointF(diameter / 2, diameter / 2), QSizeF(diameter, diameter));
        painter->setPen(Qt::NoPen);
        painter->setBrush(marker.sequenceNumber == _current ? _currentColor : _color);
        painter->drawEllipse(disc);
        if (!crowded) {
            painter->setPen(_textColor);
            painter->drawText(disc, Qt::AlignCenter, QString::number(marker.sequenceNumber));
        }
    }
}

static void obkRegisterTerrainProfileMarkersQmlType()
{
    qmlRegisterType<TerrainProfileMarkers>("OBK", 1, 0, "TerrainProfileMarkers");
}
// Registers the type while the application object is being constructed, which is before QML that
// imports it can be loaded through that application.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterTerrainProfileMarkersQmlType)
