/*
 * Runs three independent kinds of terrain lookup, each with its own query pointer and the
 * coordinate its answer belongs to. A request stores that coordinate and goes through
 * _startQuery(), which drops the previous query of its kind; the receiving slot then joins the
 * first height with the stored state and sends a command or sets a fact. A failed lookup refuses
 * to set home, but lets the region of interest fall back to the home altitude. The altitude lookup
 * is driven by the vehicle's movement and limited by time and distance.
 */
#include "TerrainQueryCoordinator.h"

#include "Terrain/TerrainAtCoordinateQuery.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/OBKAppMessages.h"
#include "Utilities/Time/OBKClock.h"
#include "Vehicle/Vehicle.h"

#include "MAVLinkLib.h"

#include <QtCore/QCoreApplication>

#include <cmath>

OBK_LOGGING_CATEGORY(TerrainQueryCoordinatorLog, "Vehicle.TerrainQueryCoordinator")

TerrainQueryCoordinator::TerrainQueryCoordinator(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
    , _altitudeQueryStartedMsecs(OBKClock::nowMsecs())
{
    (void) connect(_vehicle, &Vehicle::coordinateChanged, this,
                   &TerrainQueryCoordinator::_requestAltitudeAboveTerrain);
}

void TerrainQueryCoordinator::_startQuery(QPointer<TerrainAtCoordinateQuery> &query,
                                          void (TerrainQueryCoordinator::*slot)(bool, const QList<double> &),
                                          const QGeoCoordinate &coordinate)
{
    // The QPointer turns null when its query is deleted, so only a query that still exists is
    // disconnected.
    if (query) {
        // The old query still completes and deletes itself; its answer is no longer ours.
        (void) disconnect(query, nullptr, this, nullptr);
    }
    // Connected before the request is made, so that an answer given during requestData() would not
    // be lost.
    query = new TerrainAtCoordinateQuery(true);
    (void) connect(query, &TerrainAtCoordinateQuery::terrainDataReceived, this, slot);
    query->requestData({coordinate});
}

void TerrainQueryCoordinator::setHomeWithTerrain(const QGeoCoordinate &coordinate)
{
    if (!coordinate.isValid()) {
        return;
    }
    // Stored before the query starts, because the answer carries heights only and the slot needs
    // the point they belong to.
    _setHomeCoordinate = coordinate;
    _startQuery(_setHomeQuery, &TerrainQueryCoordinator::_doSetHomeTerrainReceived, coordinate);
}

void TerrainQueryCoordinator::_doSetHomeTerrainReceived(bool success, const QList<double> &heights)
{
    if (!success || heights.isEmpty()) {
        showAppMessage(QCoreApplication::translate("TerrainQueryCoordinator",
                                                   "Set Home failed, terrain data not available for selected coordinate"));
    } else {
        const double height = heights.first();
        if (!_setHomeCoordinate.isValid()) {
            // Both limits are allowed values: -500 m and 10000 m still set the home, 10000.5 m
            // does not.
            qCDebug(TerrainQueryCoordinatorLog) << "_doSetHomeTerrainReceived: cached home coordinate not valid";
        } else if (height >= kMinHomeTerrainMeters && height <= kMaxHomeTerrainMeters) {
            // The first 0 selects the given position rather than the vehicle's current one; NaN
            // leaves the yaw open.
            _vehicle->sendCommandLong(_vehicle->defaultComponentId(), MAV_CMD_DO_SET_HOME, true, 0, 0, 0,
                                      std::numeric_limits<float>::quiet_NaN(), float(_setHomeCoordinate.latitude()),
                                      float(_setHomeCoordinate.longitude()), float(height));
        } else {
            qCDebug(TerrainQueryCoordinatorLog) << "_doSetHomeTerrainReceived: elevation data out of limits";
        }
    }
    // Reached on success and on failure alike, so no later answer can act on an old coordinate.
    _setHomeQuery.clear();
    _setHomeCoordinate = QGeoCoordinate();
}

void TerrainQueryCoordinator::roiWithTerrain(const QGeoCoordinate &coordinate)
{
    if (!coordinate.isValid()) {
        return;
    }
    _roiCoordinate = coordinate;
    _startQuery(_roiQuery, &TerrainQueryCoordinator::_roiTerrainReceived, coordinate);
}

void TerrainQueryCoordinator::_roiTerrainReceived(bool success, const QList<double> &heights)
{
    _roiQuery.clear();
    if (!_roiCoordinate.isValid()) {
        return;
    }
    double altitude = 0;
    if (success && !heights.isEmpty()) {
        altitude = heights.first();
    } else {
        qCDebug(TerrainQueryCoordinatorLog) << "_roiTerrainReceived: terrain query failed, falling back to home altitude";
        altitude = _vehicle->homePosition().altitude();
        success = false;
    }
    qCDebug(TerrainQueryCoordinatorLog) << "roiWithTerrain: lat" << _roiCoordinate.latitude() << "lon"
                                        << _roiCoordinate.longitude() << "terrainAltAMSL" << altitude << "success"
                                        << success;
    // Sent before the coordinate is reset, because the call takes it by reference.
    sendROICommand(_roiCoordinate, MAV_FRAME_GLOBAL, float(altitude));
    _roiCoordinate = QGeoCoordinate();
}

void TerrainQueryCoordinator::sendROICommand(const QGeoCoordinate &coordinate, MAV_FRAME frame, float altitude)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const int compId = _vehicle->defaultComponentId();
    // Only COMMAND_INT carries the frame, and it takes latitude and longitude as doubles.
    // COMMAND_LONG has no frame field and narrows both to float.
    if (_vehicle->capabilityBits() & MAV_PROTOCOL_CAPABILITY_COMMAND_INT) {
        _vehicle->sendCommandInt(compId, MAV_CMD_DO_SET_ROI_LOCATION, frame, nan, nan, nan, nan,
                                 coordinate.latitude(), coordinate.longitude(), altitude);
    } else {
        _vehicle->sendCommandLong(compId, MAV_CMD_DO_SET_ROI_LOCATION, true, nan, nan, nan, nan,
                                  float(coordinate.latitude()), float(coordinate.longitude()), altitude);
    }
}

void TerrainQueryCoordinator::_requestAltitudeAboveTerrain()
{
    const qint64 now = OBKClock::nowMsecs();
    // The start time is set in the constructor too, so the first query comes 500 ms after
    // construction at the earliest.
    if (now - _altitudeQueryStartedMsecs < kAltitudeQueryIntervalMsecs) {
        return;
    }
    const QGeoCoordinate coordinate = _vehicle->coordinate();
    if (!coordinate.isValid()) {
        return;
    }
    const float altitude = _vehicle->altitudeRelative()->rawValue().toFloat();
    // Skipped only when both changes are small: 1.5 m sideways with 0.3 m of climb starts nothing,
    // 1.5 m with 0.6 m does. Before the first query the stored coordinate is invalid, so that one
    // is not held back.
    if (_altitudeQueryCoordinate.isValid() && !std::isnan(_altitudeQueryRelativeAltitude)
        && coordinate.distanceTo(_altitudeQueryCoordinate) < kAltitudeQueryMinMoveMeters
        && std::fabs(altitude - _altitudeQueryRelativeAltitude) < kAltitudeQueryMinClimbMeters) {
        return;
    }
    _altitudeQueryCoordinate = coordinate;
    _altitudeQueryRelativeAltitude = altitude;
    _startQuery(_altitudeQuery, &TerrainQueryCoordinator::_altitudeAboveTerrainReceived, coordinate);
    // Moved on only when a query starts. A vehicle that stood still for a while is therefore
    // looked up as soon as it has moved far enough.
    _altitudeQueryStartedMsecs = now;
}

void TerrainQueryCoordinator::_altitudeAboveTerrainReceived(bool success, const QList<double> &heights)
{
    if (success && !heights.isEmpty()) {
        // Uses the altitude at the time of the answer, not of the request: 520 m AMSL over terrain
        // of 488 m gives 32 m. After a failed lookup the fact keeps its last value.
        _vehicle->altitudeAboveTerr()->setRawValue(_vehicle->altitudeAMSL()->rawValue().toDouble() - heights.first());
    } else {
        qCDebug(TerrainQueryCoordinatorLog) << "_altitudeAboveTerrainReceived: terrain data not available";
    }
    _altitudeQuery.clear();
}
