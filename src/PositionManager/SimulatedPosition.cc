/*
 * Plays a position source that moves a stored point a little on every timer tick and emits it.
 * Construction fills the stored position with fixed values, then gives the installed watcher a
 * chance to link the source to the vehicles. From there a valid vehicle home can replace the
 * coordinate at any time, and the next tick walks on from it. Direction and speeds stay those set
 * at construction.
 */
#include "SimulatedPosition.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QDateTime>
#include "Utilities/Time/OBKTimer.h"

#include <algorithm>

OBK_LOGGING_CATEGORY(SimulatedPositionLog, "PositionManager.SimulatedPosition")

namespace {
// A function-local static exists from its first use, so the watcher can be installed at any point
// of start-up.
SimulatedPosition::VehicleWatcher &vehicleWatcher()
{
    static SimulatedPosition::VehicleWatcher watcher;
    return watcher;
}

constexpr int kSimulatedMinimumIntervalMs = 1000;
constexpr double kSimulatedDirectionDeg = 45.0;
constexpr double kSimulatedGroundSpeedMps = 0.5;
constexpr double kSimulatedVerticalSpeedMps = 0.1;
}

void SimulatedPosition::setVehicleWatcher(VehicleWatcher watcher)
{
    vehicleWatcher() = std::move(watcher);
}

SimulatedPosition::SimulatedPosition(QObject *parent)
    : QGeoPositionInfoSource(parent)
    , _updateTimer(new OBKTimer(this))
{
    _lastPosition.setTimestamp(QDateTime::currentDateTime());
    _lastPosition.setCoordinate(QGeoCoordinate(47.397742, 8.5455941, 488.0));
    _lastPosition.setAttribute(QGeoPositionInfo::Direction, kSimulatedDirectionDeg);
    _lastPosition.setAttribute(QGeoPositionInfo::GroundSpeed, kSimulatedGroundSpeedMps);
    _lastPosition.setAttribute(QGeoPositionInfo::VerticalSpeed, kSimulatedVerticalSpeedMps);

    (void) connect(_updateTimer, &OBKTimer::timeout, this, &SimulatedPosition::_updatePosition);
    // Runs after the default coordinate is set, so a home handed over here replaces it. Calling an
    // empty std::function would throw, hence the test.
    if (vehicleWatcher()) {
        vehicleWatcher()(this);
    }
    qCDebug(SimulatedPositionLog) << this;
}

SimulatedPosition::~SimulatedPosition()
{
    (void) disconnect(_homeConnection);
    qCDebug(SimulatedPositionLog) << this;
}

QGeoPositionInfo SimulatedPosition::lastKnownPosition(bool fromSatellitePositioningMethodsOnly) const
{
    Q_UNUSED(fromSatellitePositioningMethodsOnly)
    return _lastPosition;
}

QGeoPositionInfoSource::PositioningMethods SimulatedPosition::supportedPositioningMethods() const
{
    return AllPositioningMethods;
}

int SimulatedPosition::minimumUpdateInterval() const
{
    return kSimulatedMinimumIntervalMs;
}

QGeoPositionInfoSource::Error SimulatedPosition::error() const
{
    return NoError;
}

void SimulatedPosition::startUpdates()
{
    // The interval is read only here: 0 gives 1000 ms, 2500 stays 2500, and a later change counts
    // from the next start.
    _updateTimer->start(std::max(updateInterval(), kSimulatedMinimumIntervalMs));
}

void SimulatedPosition::stopUpdates()
{
    _updateTimer->stop();
}

// Single updates are not offered: each request gets the timeout error at once, whatever the
// timeout.
void SimulatedPosition::requestUpdate(int timeout)
{
    Q_UNUSED(timeout)
    emit errorOccurred(UpdateTimeoutError);
}

void SimulatedPosition::_updatePosition()
{
    const double perSecond = 1000.0 / _updateTimer->interval();
    _lastPosition.setCoordinate(_lastPosition.coordinate().atDistanceAndAzimuth(
        kSimulatedGroundSpeedMps * perSecond, kSimulatedDirectionDeg, kSimulatedVerticalSpeedMps * perSecond));
    emit positionUpdated(_lastPosition);
}

void SimulatedPosition::vehicleAdded(const QGeoCoordinate &homePosition,
                                     const std::function<QMetaObject::Connection()> &watchHome)
{
    if (homePosition.isValid()) {
        _lastPosition.setCoordinate(homePosition);
        return;
    }
    (void) disconnect(_homeConnection);
    // The earlier watch is dropped first, so only one connection is held.
    _homeConnection = watchHome();
}

void SimulatedPosition::_vehicleHomePositionChanged(const QGeoCoordinate &homePosition)
{
    // An invalid home leaves the watch in place, so a later valid one still arrives.
    if (!homePosition.isValid()) {
        return;
    }
    _lastPosition.setCoordinate(homePosition);
    (void) disconnect(_homeConnection);
    _homeConnection = {};
}
