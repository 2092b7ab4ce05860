/*
 * Turns the legs of a plan into chart data in two passes over the same walk, _forEachSegment().
 * _updateProfile() finds the altitude range and the horizontal scale and then emits
 * profileChanged(); updateSeries() builds the point lists and hands them to the chart series. The
 * second pass uses the minimum altitude found by the first, so it belongs after it. Changes to the
 * plan or the width arrive through the queued _updateSignal, which merges bursts. NaN stands for
 * an unknown altitude and, in the point lists, for a gap.
 */
#include "TerrainProfile.h"

#include "MissionManager/ComplexMissionItem.h"
#include "MissionManager/FlightPathSegment.h"
#include "MissionManager/MissionController.h"
#include "MissionManager/VisualMissionItem.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/OBKCompressedSignals.h"

#include <QtCharts/QXYSeries>
#include <QtCore/QCoreApplication>
#include <QtQml/qqml.h>

#include <cmath>
#include <limits>

OBK_LOGGING_CATEGORY(TerrainProfileLog, "Terrain.TerrainProfile")

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The smaller (larger) of two values, a NaN one ignored.
double lowerOf(double a, double b)
{
    // std::min alone would not do: comparisons with NaN are false, so its result would depend on
    // the argument order. A NaN and 120 give 120 either way round; two NaN values give NaN.
    return std::isnan(a) ? b : (std::isnan(b) ? a : std::min(a, b));
}

double higherOf(double a, double b)
{
    return std::isnan(a) ? b : (std::isnan(b) ? a : std::max(a, b));
}

// The distance of each terrain point from the start of its segment.
double pointDistance(const FlightPathSegment *segment, qsizetype index, qsizetype count, double previous)
{
    // A running sum, so it must be called in index order with the previous result. The last gap
    // has its own length: four points with 30 between them and a final 10 lie at 0, 30, 60 and 70.
    if (index == 0) {
        return 0;
    }
    return previous + ((index == count - 1) ? segment->finalDistanceBetween() : segment->distanceBetween());
}
} // namespace

// A height change recomputes at once, while the other triggers go through the queued signal. Width
// is left unconnected because _updateProfile() sets it itself.
TerrainProfile::TerrainProfile(QQuickItem *parent)
    : QQuickItem(parent)
{
    (void) connect(this, &QQuickItem::heightChanged, this, &TerrainProfile::_updateProfile);
    (void) connect(this, &TerrainProfile::_updateSignal, this, &TerrainProfile::_updateProfile, Qt::QueuedConnection);
    // A burst of plan changes recomputes the profile once per pass of the event loop.
    OBKCompressedSignals::add(QMetaMethod::fromSignal(&TerrainProfile::_updateSignal));
}

TerrainProfile::~TerrainProfile() = default;

void TerrainProfile::setMissionController(MissionController *missionController)
{
    if (missionController == _missionController) {
        return;
    }
    // Drops the connections that come from the old controller. The one from visibleWidthChanged
    // has this item as its sender and survives, which is why it is made with UniqueConnection
    // below: a second controller would otherwise double it.
    if (_missionController) {
        (void) disconnect(_missionController, nullptr, this, nullptr);
    }
    _missionController = missionController;
    // Set before the signal, so that handlers see the controller and its items together. Both
    // members are QPointers and turn null if their object is destroyed, which the update methods
    // test for.
    _visualItems = missionController ? missionController->visualItems() : nullptr;
    emit missionControllerChanged();
    if (!missionController) {
        return;
    }
    (void) connect(missionController, &MissionController::visualItemsReset, this, &TerrainProfile::_newVisualItems);
    (void) connect(this, &TerrainProfile::visibleWidthChanged, this, &TerrainProfile::_updateSignal,
                   static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
    (void) connect(missionController, &MissionController::recalcTerrainProfile, this, &TerrainProfile::_updateSignal,
                   Qt::QueuedConnection);
    emit _updateSignal();
}

void TerrainProfile::_newVisualItems()
{
    // The list is fetched again because a reset may have put another one in place.
    _visualItems = _missionController ? _missionController->visualItems() : nullptr;
    emit _updateSignal();
}

void TerrainProfile::setVisibleWidth(double visibleWidth)
{
    // The comparison is relative, so a step from 0 to any other width counts as a change.
    if (!qFuzzyCompare(visibleWidth, _visibleWidth)) {
        _visibleWidth = visibleWidth;
        emit visibleWidthChanged();
    }
}

// A value set here lasts until the next _updateProfile(), which stores its own. The same goes for
// the two altitude setters below.
void TerrainProfile::setPixelsPerMeter(double pixelsPerMeter)
{
    if (pixelsPerMeter != _pixelsPerMeter) {
        _pixelsPerMeter = pixelsPerMeter;
        emit pixelsPerMeterChanged();
    }
}

void TerrainProfile::setMinAMSLAlt(double alt)
{
    if (alt != _minAMSLAlt) {
        _minAMSLAlt = alt;
        emit minAMSLAltChanged();
    }
}

void TerrainProfile::setMaxAMSLAlt(double alt)
{
    if (alt != _maxAMSLAlt) {
        _maxAMSLAlt = alt;
        emit maxAMSLAltChanged();
    }
}

// Emits nothing and starts no update: the new scale shows at the next updateSeries(). The vertical
// scale works the same way.
void TerrainProfile::setHorizontalScale(double scale)
{
    _horizontalScale = scale;
}

void TerrainProfile::setHeld(bool held)
{
    if (held == _held) {
        return;
    }
    _held = held;
    emit heldChanged();
    // Recomputes only if an update was skipped during the hold, however many there were.
    if (!held && _updateWhenReleased) {
        _updateWhenReleased = false;
        emit _updateSignal();
    }
}

void TerrainProfile::setVerticalScale(double scale)
{
    _verticalScale = scale;
}

// Calls visit with each leg and its length, in flight order, so that a caller can add up the
// distance flown. _visualItems must not be null; both callers check that first.
template<typename Visit>
void TerrainProfile::_forEachSegment(Visit &&visit) const
{
    for (int index = 0; index < _visualItems->count(); ++index) {
        const auto *item = _visualItems->value<VisualMissionItem *>(index);
        if (!item) {
            continue;
        }
        if (const auto *complex = qobject_cast<const ComplexMissionItem *>(item)) {
            const QmlObjectListModel *inner = complex->flightPathSegments();
            if (inner->count() == 0) {
                // A complex item without inner legs still takes up distance. With 100 flown before
                // it and a complexDistance() of 400, the next leg must start at 500, so the length
                // is reported with a null segment.
                visit(nullptr, complex->complexDistance());
            }
            for (int segmentIndex = 0; segmentIndex < inner->count(); ++segmentIndex) {
                if (const auto *segment = inner->value<FlightPathSegment *>(segmentIndex)) {
                    visit(segment, segment->totalDistance());
                }
            }
        }
        // Applies to simple and complex items alike; an item with no leg to a next one adds
        // nothing.
        if (const FlightPathSegment *segment = item->nextLegSegment()) {
            visit(segment, segment->totalDistance());
        }
    }
}

void TerrainProfile::_updateProfile()
{
    if (!_missionController || !_visualItems) {
        return;
    }
    // Only notes that an update is due; setHeld() asks for it again on release.
    if (_held) {
        _updateWhenReleased = true;
        return;
    }
    // Starting from NaN lets the first real height replace it; a start of 0 would pull the minimum
    // down to sea level.
    double minTerrain = kNaN;
    double maxTerrain = kNaN;
    int flightSegments = 0;
    int terrainPoints = 0;
    int missingSegments = 0;
    int collisionSegments = 0;
    _forEachSegment([&](const FlightPathSegment *segment, double) {
        if (!segment) {
            // A placeholder for distance alone, with no terrain or altitudes to read.
            return;
        }
        const QVariantList heights = segment->amslTerrainHeights();
        for (const QVariant &height : heights) {
            minTerrain = lowerOf(minTerrain, height.toDouble());
            maxTerrain = higherOf(maxTerrain, height.toDouble());
        }
        terrainPoints += int(heights.size());
        if (heights.isEmpty()) {
            ++missingSegments;
        }
        if (segment->terrainCollision()) {
            ++collisionSegments;
        }
        if (!std::isnan(segment->coord1AMSLAlt()) && !std::isnan(segment->coord2AMSLAlt())) {
            if (segment->segmentType() != FlightPathSegment::SegmentTypeTerrainFrame) {
                ++flightSegments;
            } else if (!heights.isEmpty()) {
                // A leg that follows the terrain is drawn through its points, so 5 heights make 4
                // pieces. These counters feed the log line only.
                flightSegments += int(heights.size()) - 1;
            }
        }
    });

    double minAlt = lowerOf(_missionController->minAMSLAltitude(), minTerrain);
    const double top = higherOf(_missionController->maxAMSLAltitude(), maxTerrain);
    // A tenth of the range is added as space above and below. A minimum of 100 and a top of 300
    // give a margin of 20 and a chart from 80 to 320. The lower side stops at sea level: 10 and
    // 300 give a margin of 29 and a minimum of 0. A minimum of 0 or below gets no margin.
    const double margin = (top - minAlt) * 0.1;
    const double maxAlt = top + margin;
    if (minAlt > 0) {
        minAlt = std::max(minAlt - margin, 0.0);
    }
    _minAMSLAlt = minAlt;
    _maxAMSLAlt = maxAlt;
    const double totalDistance = _missionController->missionTotalDistance();
    // 800 pixels for 4000 of distance give 0.2. An empty mission gives 0 instead of a division by
    // zero.
    _pixelsPerMeter = totalDistance > 0 ? _visibleWidth / totalDistance : 0;

    // The counter is raised inside the log statement, so it counts only the passes made while this
    // category is enabled.
    qCDebug(TerrainProfileLog) << "counter" << ++_updateCounter << "\n"
                               << "  missionController min/max" << _missionController->minAMSLAltitude()
                               << _missionController->maxAMSLAltitude() << "\n"
                               << "  flightSegments" << flightSegments << "\n"
                               << "  terrainPoints" << terrainPoints << "\n"
                               << "  missingSegments" << missingSegments << "\n"
                               << "  collisionSegments" << collisionSegments << "\n"
                               << "  minAMSLAlt" << _minAMSLAlt << "\n"
                               << "  maxAMSLAlt" << _maxAMSLAlt << "\n"
                               << "  maxTerrainHeight" << maxTerrain;

    setImplicitWidth(_visibleWidth);
    setWidth(_visibleWidth);
    // Emitted after all values are stored, so that no handler sees a new minimum with an old
    // maximum. profileChanged() comes last, when scale, range and width are all in place.
    emit pixelsPerMeterChanged();
    emit minAMSLAltChanged();
    emit maxAMSLAltChanged();
    emit profileChanged();
}

// Adds one leg to the four point lists. The distance is that of the leg's start from the start of
// the mission, and both scales are applied here, so the lists hold chart units.
void TerrainProfile::_appendSegmentPoints(const FlightPathSegment *segment, double distance, Lines &lines) const
{
    const double hs = _horizontalScale;
    const double vs = _verticalScale;
    const QVariantList heights = segment->amslTerrainHeights();
    const qsizetype count = heights.size();
    const double start = distance * hs;
    const double end = (distance + segment->totalDistance()) * hs;
    const double alt1 = segment->coord1AMSLAlt();
    const double alt2 = segment->coord2AMSLAlt();

    if (count == 0) {
        // Marks a gap, so that the terrain on both sides of this leg is not joined across it. An
        // empty list needs no gap before its first point.
        if (!lines.terrain.isEmpty()) {
            lines.terrain.append(QPointF(kNaN, kNaN));
        }
    } else {
        double along = 0;
        for (qsizetype index = 0; index < count; ++index) {
            along = pointDistance(segment, index, count, along);
            // A leg starting at 200 with a point 60 along it and a scale of 0.5 puts that point at
            // 130.
            lines.terrain.append(QPointF((distance + along) * hs, heights.at(index).toDouble() * vs));
        }
    }

    const bool terrainFrame = segment->segmentType() == FlightPathSegment::SegmentTypeTerrainFrame;
    // A leg in the terrain frame also needs heights, because its line is built from them.
    const bool hasFlightLine = !std::isnan(alt1) && !std::isnan(alt2) && (!terrainFrame || count > 0);
    if (!hasFlightLine) {
        if (!lines.flight.isEmpty()) {
            lines.flight.append(QPointF(start, kNaN));
        }
    } else if (terrainFrame) {
        // Follows the terrain at the height the leg starts with.
        const double offset = alt1 - heights.first().toDouble();
        double along = 0;
        for (qsizetype index = 0; index < count; ++index) {
            along = pointDistance(segment, index, count, along);
            lines.flight.append(QPointF((distance + along) * hs, (heights.at(index).toDouble() + offset) * vs));
        }
    } else {
        // Other legs are straight between their two altitudes, whatever the terrain does.
        lines.flight.append(QPointF(start, alt1 * vs));
        lines.flight.append(QPointF(end, alt2 * vs));
    }

    if (count == 0) {
        // Drawn along the bottom of the chart.
        if (!lines.missing.isEmpty()) {
            // Separates this leg from an earlier one without terrain, which need not be its
            // neighbour.
            lines.missing.append(QPointF(start, kNaN));
        }
        lines.missing.append(QPointF(start, _minAMSLAlt * vs));
        lines.missing.append(QPointF(end, _minAMSLAlt * vs));
    }

    // The whole leg is marked from end to end, not just the stretch that meets the terrain.
    if (segment->terrainCollision()) {
        if (!lines.collision.isEmpty()) {
            lines.collision.append(QPointF(start, kNaN));
        }
        lines.collision.append(QPointF(start, alt1 * vs));
        lines.collision.append(QPointF(end, alt2 * vs));
    }
}

void TerrainProfile::updateSeries(QXYSeries *terrainSeries, QXYSeries *flightSeries, QXYSeries *missingSeries,
                                  QXYSeries *collisionSeries)
{
    if (!_missionController || !_visualItems) {
        return;
    }
    Lines lines;
    double distance = 0;
    _forEachSegment([&](const FlightPathSegment *segment, double length) {
        if (segment) {
            _appendSegmentPoints(segment, distance, lines);
        }
        // Added after the leg is drawn, since the distance passed on is where the leg starts.
        // Placeholders add their length too.
        distance += length;
    });

    // One replace per series: the chart redraws once instead of once per point.
    if (terrainSeries) {
        terrainSeries->replace(lines.terrain);
    }
    if (flightSeries) {
        flightSeries->replace(lines.flight);
    }
    if (missingSeries) {
        missingSeries->replace(lines.missing);
    }
    if (collisionSeries) {
        collisionSeries->replace(lines.collision);
    }
    qCDebug(TerrainProfileLog) << QStringLiteral("updateSeries terrainPoints:%1 flightPoints:%2 missingPoints:%3 "
                                                 "collisionPoints:%4")
                                      .arg(lines.terrain.size())
                                      .arg(lines.flight.size())
                                      .arg(lines.missing.size())
                                      .arg(lines.collision.size());
}

static void obkRegisterTerrainProfileQmlType()
{
    // QML can create this type itself, which needs the constructor to work without arguments; the
    // default parent provides for that.
    qmlRegisterType<TerrainProfile>("OBK", 1, 0, "TerrainProfile");
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterTerrainProfileQmlType)
