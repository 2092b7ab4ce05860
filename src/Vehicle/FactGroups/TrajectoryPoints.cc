/*
 * Turns the vehicle's position updates into a short polyline and adds up the distance flown. Each
 * accepted step either appends a point or moves the last one, with a matching signal, and
 * _lastPoint and _lastAzimuth carry the state to the next update.
 */
#include "TrajectoryPoints.h"

#include "FactSystem/Fact.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QtMath>

#include <cmath>

namespace {
// Fixes closer than this to the last point are noise, not flight.
constexpr double kMinStepMeters = 2.0;
// A step turning more than this from the segment's direction starts a new segment.
constexpr double kMaxAzimuthDeviation = 1.5;
} // namespace

TrajectoryPoints::TrajectoryPoints(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
    , _lastAzimuth(qQNaN())
{
}

void TrajectoryPoints::start()
{
    clear();
    // Dropping the old connection first keeps a second start() from handling each position twice.
    stop();
    _coordinateConnection = connect(_vehicle, &Vehicle::coordinateChanged, this, &TrajectoryPoints::_vehicleCoordinateChanged);
}

void TrajectoryPoints::stop()
{
    (void) disconnect(_coordinateConnection);
}

void TrajectoryPoints::clear()
{
    _points.clear();
    _lastPoint = QGeoCoordinate();
    // NaN means no segment has a direction yet, so the second point is appended and does not
    // replace the first.
    _lastAzimuth = qQNaN();
    emit pointsCleared();
}

void TrajectoryPoints::_appendPoint(const QGeoCoordinate &coordinate)
{
    _lastPoint = coordinate;
    _points.append(QVariant::fromValue(coordinate));
    emit pointAdded(coordinate);
}

void TrajectoryPoints::_vehicleCoordinateChanged(QGeoCoordinate coordinate)
{
    if (!_lastPoint.isValid()) {
        _appendPoint(coordinate);
        return;
    }
    const double distance = _lastPoint.distanceTo(coordinate);
    // _lastPoint stays put here, so slow movement adds up: three moves of 0.8 m in one line give
    // 2.4 m and count on the third.
    if (distance <= kMinStepMeters) {
        return;
    }
    Fact *flightDistance = _vehicle->flightDistance();
    flightDistance->setRawValue(flightDistance->rawValue().toDouble() + distance);

    const double azimuth = _lastPoint.azimuthTo(coordinate);
    // The comparison is with the segment's first step, so a slow curve is still cut: after 10.0
    // degrees, 11.0 extends the segment and 11.6 starts a new one.
    if (std::isnan(_lastAzimuth) || std::fabs(azimuth - _lastAzimuth) > kMaxAzimuthDeviation) {
        _lastAzimuth = azimuth;
        _appendPoint(coordinate);
        return;
    }
    _lastPoint = coordinate;
    _points.last() = QVariant::fromValue(coordinate);
    emit updateLastPoint(coordinate);
}
