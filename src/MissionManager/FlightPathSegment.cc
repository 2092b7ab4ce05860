/*
 * Keeps the ground distance and terrain of one leg in step with its two ends and works out whether
 * the straight line between the end altitudes passes below the ground. A moved end starts a delay
 * timer whose timeout sends a path query; the answer fills the heights and their spacing, and the
 * collision is then tested again. A changed altitude needs no new terrain and goes straight to
 * that test. The old heights are dropped when a query is sent, not when an end moves, so until the
 * timeout they still describe the former positions.
 */
#include "FlightPathSegment.h"

#include "Terrain/TerrainOfflineQuery.h"
#include "Utilities/Geo/OBKGeo.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Time/OBKTimer.h"

#include <QtCore/QCoreApplication>
#include <QtQml/qqml.h>

OBK_LOGGING_CATEGORY(FlightPathSegmentLog, "Plan.FlightPathSegment")

namespace {
// The factory is a static inside the function, so it is built on first use and shared by the
// segments of the whole process.
FlightPathSegment::QueryFactory &queryFactory()
{
    static FlightPathSegment::QueryFactory factory = [](QObject *parent) -> TerrainQueryInterface * {
        return new TerrainOfflineQuery(parent);
    };
    return factory;
}

// Fixed wing legs rarely clear the ground right at take-off or touch-down: the
// first and the last ten metres of those legs are not tested.
constexpr double kIgnoredGroundDistance = 10.0;
} // namespace

// Affects queries sent from now on; one already under way keeps the object it was made with.
FlightPathSegment::QueryFactory FlightPathSegment::setQueryFactory(QueryFactory factory)
{
    QueryFactory previous = std::move(queryFactory());
    queryFactory() = std::move(factory);
    return previous;
}

FlightPathSegment::FlightPathSegment(SegmentType segmentType, const QGeoCoordinate &coordinate1, double coord1AMSLAlt,
                                     const QGeoCoordinate &coordinate2, double coord2AMSLAlt, bool queryTerrainData,
                                     QObject *parent)
    : QObject(parent)
    , _coord1(coordinate1)
    , _coord2(coordinate2)
    , _coord1AMSLAlt(coord1AMSLAlt)
    , _coord2AMSLAlt(coord2AMSLAlt)
    , _queryTerrainData(queryTerrainData)
    , _segmentType(segmentType)
{
    // Must come before the query, because the collision test that follows an answer divides by
    // this distance.
    _updateTotalDistance();
    qCDebug(FlightPathSegmentLog) << this << "new" << coordinate1 << coordinate2 << coord1AMSLAlt << coord2AMSLAlt
                                  << _totalDistance;
    // The first query skips the delay, which only serves ends that move.
    _sendTerrainPathQuery();
}

FlightPathSegment::~FlightPathSegment() = default;

// Made by the first move: most of a large plan's segments never move.
void FlightPathSegment::_startDelayTimer()
{
    if (!_delayTimer) {
        _delayTimer = new OBKTimer(this);
        _delayTimer->setSingleShot(true);
        _delayTimer->setInterval(kQueryDelayMsecs);
        (void) connect(_delayTimer, &OBKTimer::timeout, this, &FlightPathSegment::_sendTerrainPathQuery);
    }
    _delayTimer->start();
}

void FlightPathSegment::setSpecialVisual(bool specialVisual)
{
    if (specialVisual != _specialVisual) {
        _specialVisual = specialVisual;
        emit specialVisualChanged(_specialVisual);
    }
}

void FlightPathSegment::setCoordinate1(const QGeoCoordinate &coordinate)
{
    // QGeoCoordinate also compares the altitude, so a change of that alone starts a new query
    // although the ground distance stays the same.
    if (coordinate != _coord1) {
        _coord1 = coordinate;
        emit coordinate1Changed(_coord1);
        _startDelayTimer();
        _updateTotalDistance();
    }
}

void FlightPathSegment::setCoordinate2(const QGeoCoordinate &coordinate)
{
    if (coordinate != _coord2) {
        _coord2 = coordinate;
        emit coordinate2Changed(_coord2);
        _startDelayTimer();
        _updateTotalDistance();
    }
}

void FlightPathSegment::setCoord1AMSLAlt(double alt)
{
    if (!fuzzyCompareDoubles(alt, _coord1AMSLAlt)) {
        _coord1AMSLAlt = alt;
        emit coord1AMSLAltChanged();
        _updateTerrainCollision();
    }
}

void FlightPathSegment::setCoord2AMSLAlt(double alt)
{
    if (!fuzzyCompareDoubles(alt, _coord2AMSLAlt)) {
        _coord2AMSLAlt = alt;
        emit coord2AMSLAltChanged();
        _updateTerrainCollision();
    }
}

void FlightPathSegment::_updateTotalDistance()
{
    // The distance is measured along the ground and ignores the altitudes. With an end not yet set
    // it is 0 instead of a meaningless number.
    const double total = (_coord1.isValid() && _coord2.isValid()) ? _coord1.distanceTo(_coord2) : 0.0;
    if (!fuzzyCompareDoubles(total, _totalDistance)) {
        _totalDistance = total;
        emit totalDistanceChanged(_totalDistance);
        emit terrainProfileChanged();
    }
}

void FlightPathSegment::_sendTerrainPathQuery()
{
    // A segment made without terrain queries leaves here each time, so its height list stays empty
    // and it never reports a collision.
    if (!_queryTerrainData || !_coord1.isValid() || !_coord2.isValid()) {
        return;
    }
    qCDebug(FlightPathSegmentLog) << this << "_sendTerrainPathQuery";
    if (_currentQuery) {
        // Its late answer is not wanted; it goes once it has finished.
        (void) disconnect(_currentQuery, nullptr, this, nullptr);
        TerrainQueryInterface *replaced = _currentQuery;
        (void) connect(replaced, &TerrainQueryInterface::pathHeightsReceived, replaced, &QObject::deleteLater);
        _currentQuery = nullptr;
    }
    // Emptied before the request, so nobody pairs the old heights with the new positions. The
    // collision flag is left alone and keeps its last value until the answer comes.
    _amslTerrainHeights.clear();
    _distanceBetween = 0;
    _finalDistanceBetween = 0;
    emit distanceBetweenChanged(0);
    emit finalDistanceBetweenChanged(0);
    emit amslTerrainHeightsChanged();
    emit terrainProfileChanged();

    TerrainQueryInterface *query = queryFactory()(this);
    // Stored and connected before the request goes out, so an answer given from within
    // requestPathHeights() would find both in place.
    _currentQuery = query;
    (void) connect(query, &TerrainQueryInterface::pathHeightsReceived, this,
                   [this](bool success, double distanceBetween, double finalDistanceBetween, const QList<double> &heights) {
                       _terrainDataReceived(success, TerrainPathHeightInfo{distanceBetween, finalDistanceBetween, heights});
                   });
    query->requestPathHeights(_coord1, _coord2);
}

void FlightPathSegment::_terrainDataReceived(bool success, const TerrainPathHeightInfo &pathHeightInfo)
{
    qCDebug(FlightPathSegmentLog) << this << "_terrainDataReceived" << success << pathHeightInfo.heights.size();
    // After a failure the heights stay as empty as the send left them, and the test at the end
    // then clears the collision flag.
    if (success) {
        if (!fuzzyCompareDoubles(pathHeightInfo.distanceBetween, _distanceBetween)) {
            _distanceBetween = pathHeightInfo.distanceBetween;
            emit distanceBetweenChanged(_distanceBetween);
        }
        if (!fuzzyCompareDoubles(pathHeightInfo.finalDistanceBetween, _finalDistanceBetween)) {
            _finalDistanceBetween = pathHeightInfo.finalDistanceBetween;
            emit finalDistanceBetweenChanged(_finalDistanceBetween);
        }
        _amslTerrainHeights.clear();
        _amslTerrainHeights.reserve(pathHeightInfo.heights.size());
        for (const double height : pathHeightInfo.heights) {
            _amslTerrainHeights.append(height);
        }
        emit amslTerrainHeightsChanged();
        emit terrainProfileChanged();
    }
    // This runs inside a signal of the query, so the object may only be deleted once control is
    // back in the event loop.
    if (_currentQuery) {
        _currentQuery->deleteLater();
        _currentQuery = nullptr;
    }
    _updateTerrainCollision();
}

void FlightPathSegment::_updateTerrainCollision()
{
    bool collision = false;
    if (_segmentType != SegmentTypeTerrainFrame && !_amslTerrainHeights.isEmpty()) {
        // Rise per metre of ground. From 100 m to 150 m over 500 m it is 0.1, so the line is at
        // 120 m after 200 m: terrain of 121 m there collides, terrain of exactly 120 m does not.
        const double slope = (_coord2AMSLAlt - _coord1AMSLAlt) / _totalDistance;
        double distance = 0;
        const qsizetype count = _amslTerrainHeights.size();
        for (qsizetype index = 0; index < count; ++index) {
            bool tested = true;
            if (_segmentType == SegmentTypeTakeoff) {
                tested = distance >= kIgnoredGroundDistance;
            } else if (_segmentType == SegmentTypeLand) {
                // On a 100 m landing leg the samples up to and including 90 m are tested. A leg
                // shorter than 10 m has none to test.
                tested = distance <= _totalDistance - kIgnoredGroundDistance;
            }
            // A line value that is not a number (a leg of zero length) never collides.
            if (tested && _amslTerrainHeights.at(index).toDouble() > distance * slope + _coord1AMSLAlt) {
                collision = true;
                break;
            }
            // The last gap has its own length. Four heights with a spacing of 30 and a final
            // spacing of 12 lie at 0, 30, 60 and 72 m.
            distance += (index == count - 2) ? _finalDistanceBetween : _distanceBetween;
        }
    }
    qCDebug(FlightPathSegmentLog) << this << "_updateTerrainCollision new:old" << collision << _terrainCollision;
    if (collision != _terrainCollision) {
        _terrainCollision = collision;
        emit terrainCollisionChanged(_terrainCollision);
        emit terrainProfileChanged();
    }
}

static void obkRegisterFlightPathSegmentQmlType()
{
    // Registered as uncreatable: QML can name the type and its SegmentType values but cannot make
    // a segment itself.
    qmlRegisterUncreatableType<FlightPathSegment>("OBK", 1, 0, "FlightPathSegment",
                                                  QStringLiteral("Made by the mission planner"));
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterFlightPathSegmentQmlType)
