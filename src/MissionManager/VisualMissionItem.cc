/*
 * Keeps the state that mission items share in the plan and looks up the ground height beneath
 * them. A coordinate change drops the known height and starts a timer; when it fires, one terrain
 * query is sent, and its answer sets the height and the failure flag. The setters store and signal
 * only real changes, so bindings that feed values back settle instead of looping. A subclass that
 * handles terrain itself uses the constructor taking OwnTerrainUpdates, which leaves the
 * coordinate signal unconnected.
 */
#include "VisualMissionItem.h"

#include "MissionManager/FlightPathSegment.h"
#include "MissionManager/MissionFlightStatusRecord.h"
#include "MissionManager/PlanMasterController.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Terrain/TerrainAtCoordinateQuery.h"
#include "Utilities/Geo/OBKGeo.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Time/OBKTimer.h"
#include "Vehicle/Vehicle.h"

#include "MAVLinkLib.h"

#include <QtCore/QCoreApplication>
#include <QtQml/QQmlEngine>

#include <cmath>

OBK_LOGGING_CATEGORY(VisualMissionItemLog, "Plan.VisualMissionItem")

namespace {
// A dragged coordinate moves many times a second; only where it comes to rest is worth a query.
constexpr int kTerrainUpdateDelayMs = 500;
} // namespace

VisualMissionItem::VisualMissionItem(PlanMasterController *masterController, bool flyView)
    : VisualMissionItem(masterController, flyView, OwnTerrainUpdates())
{
    // The delegated constructor has already run here, so the vehicle that _followsTerrain looks at
    // is set.
    if (_followsTerrain()) {
        (void) connect(this, &VisualMissionItem::coordinateChanged, this, &VisualMissionItem::_updateTerrainAltitude);
    }
}

VisualMissionItem::VisualMissionItem(PlanMasterController *masterController, bool flyView, OwnTerrainUpdates)
    : QObject(masterController)
    , _flyView(flyView)
    , _masterController(masterController)
{
    if (_masterController) {
        _missionController = _masterController->missionController();
        _controllerVehicle = _masterController->controllerVehicle();
    }
    _boundingCube.reset();
}

bool VisualMissionItem::_followsTerrain() const
{
    // No vehicle counts as a generic type, so the item does follow terrain. Boats and submarines
    // do not, and for them a coordinate change starts no lookup.
    const int vehicleType = _controllerVehicle ? _controllerVehicle->vehicleType() : MAV_TYPE_GENERIC;
    return vehicleType != MAV_TYPE_SURFACE_BOAT && vehicleType != MAV_TYPE_SUBMARINE;
}

VisualMissionItem::~VisualMissionItem() = default;

QmlObjectListModel *VisualMissionItem::childItems() const
{
    // The list is made on first use, even through a const item, and is parented to the item so
    // that it is deleted with it.
    if (!_childItems) {
        _childItems = new QmlObjectListModel(const_cast<VisualMissionItem *>(this));
    }
    return _childItems;
}

void VisualMissionItem::clearChildItems()
{
    // Does not create a list merely to empty it.
    if (_childItems) {
        _childItems->clear();
    }
}

void VisualMissionItem::setIsCurrentItem(bool isCurrentItem)
{
    if (_isCurrentItem != isCurrentItem) {
        _isCurrentItem = isCurrentItem;
        emit isCurrentItemChanged(isCurrentItem);
    }
}

void VisualMissionItem::setHasCurrentChildItem(bool hasCurrentChildItem)
{
    if (_hasCurrentChildItem != hasCurrentChildItem) {
        _hasCurrentChildItem = hasCurrentChildItem;
        emit hasCurrentChildItemChanged(hasCurrentChildItem);
    }
}

void VisualMissionItem::setWizardMode(bool wizardMode)
{
    if (_wizardMode != wizardMode) {
        _wizardMode = wizardMode;
        emit wizardModeChanged(wizardMode);
        // An item in wizard mode is not ready to save, whatever its kind.
        emit readyForSaveStateChanged();
    }
}

void VisualMissionItem::setPreviousVTOLMode(int previousVTOLMode)
{
    if (_previousVTOLMode != previousVTOLMode) {
        _previousVTOLMode = previousVTOLMode;
        emit previousVTOLModeChanged();
    }
}

void VisualMissionItem::setParentItem(VisualMissionItem *parentItem)
{
    if (_parentItem != parentItem) {
        _parentItem = parentItem;
        emit parentItemChanged(parentItem);
    }
}

void VisualMissionItem::setAltDifference(double altDifference)
{
    // A difference that fuzzyCompareDoubles treats as equal is dropped and the old value kept, so
    // rounding noise from a recalculation does not wake the listeners. The other setters for
    // doubles work the same way.
    if (!fuzzyCompareDoubles(_altDifference, altDifference)) {
        _altDifference = altDifference;
        emit altDifferenceChanged(altDifference);
    }
}

void VisualMissionItem::setAltPercent(double altPercent)
{
    if (!fuzzyCompareDoubles(_altPercent, altPercent)) {
        _altPercent = altPercent;
        emit altPercentChanged(altPercent);
    }
}

void VisualMissionItem::setTerrainPercent(double terrainPercent)
{
    if (!fuzzyCompareDoubles(_terrainPercent, terrainPercent)) {
        _terrainPercent = terrainPercent;
        emit terrainPercentChanged(terrainPercent);
    }
}

void VisualMissionItem::setTerrainCollision(bool terrainCollision)
{
    if (_terrainCollision != terrainCollision) {
        _terrainCollision = terrainCollision;
        emit terrainCollisionChanged(terrainCollision);
    }
}

void VisualMissionItem::setAzimuth(double azimuth)
{
    if (!fuzzyCompareDoubles(_azimuth, azimuth)) {
        _azimuth = azimuth;
        emit azimuthChanged(azimuth);
    }
}

void VisualMissionItem::setDistance(double distance)
{
    if (!fuzzyCompareDoubles(_distance, distance)) {
        _distance = distance;
        emit distanceChanged(distance);
    }
}

void VisualMissionItem::setDistanceFromStart(double distanceFromStart)
{
    if (!fuzzyCompareDoubles(_distanceFromStart, distanceFromStart)) {
        _distanceFromStart = distanceFromStart;
        emit distanceFromStartChanged(distanceFromStart);
    }
}

void VisualMissionItem::setMissionVehicleYaw(double missionVehicleYaw)
{
    if (!fuzzyCompareDoubles(_missionVehicleYaw, missionVehicleYaw)) {
        _missionVehicleYaw = missionVehicleYaw;
        emit missionVehicleYawChanged(missionVehicleYaw);
    }
}

void VisualMissionItem::setBoundingCube(const OBKGeoBoundingCube &cube)
{
    if (_boundingCube.pointNW != cube.pointNW || _boundingCube.pointSE != cube.pointSE) {
        // Both corners are stored before the one signal goes out, so a listener never sees a new
        // corner paired with an old one.
        _boundingCube.pointNW = cube.pointNW;
        _boundingCube.pointSE = cube.pointSE;
        emit boundingCubeChanged();
    }
}

void VisualMissionItem::setMissionFlightStatus(const MissionFlightStatusRecord &status)
{
    // Only the gimbal yaw and the VTOL mode are taken from the status here, each with its own
    // change test.
    if (!fuzzyCompareDoubles(_missionGimbalYaw, status.gimbalYaw)) {
        _missionGimbalYaw = status.gimbalYaw;
        emit missionGimbalYawChanged(_missionGimbalYaw);
    }
    setPreviousVTOLMode(status.vtolMode);
}

void VisualMissionItem::setNextLegSegment(FlightPathSegment *segment)
{
    // Only the pointer is compared and replaced; neither the old segment nor the new one is
    // deleted here.
    if (segment != _nextLegSegment) {
        _nextLegSegment = segment;
        emit nextLegSegmentChanged();
    }
}

void VisualMissionItem::_amslEntryAltChanged()
{
    // Asks for the altitude afresh and signals even if it is the same as before, as no earlier
    // value is kept to compare with.
    emit amslEntryAltChanged(amslEntryAlt());
}

void VisualMissionItem::_amslExitAltChanged()
{
    emit amslExitAltChanged(amslExitAlt());
}

void VisualMissionItem::_updateTerrainAltitude()
{
    const QGeoCoordinate position = coordinate();
    // 0, 0 is an item not yet placed.
    if (position.latitude() == 0 && position.longitude() == 0) {
        return;
    }
    // The height belongs to the place the item has just left, so it becomes unknown at once
    // instead of standing until the new answer arrives.
    _terrainAltitude = std::numeric_limits<double>::quiet_NaN();
    _terrainAltitudeUpdated();
    emit terrainAltitudeChanged(_terrainAltitude);
    // The failure was for the earlier position; the new one has not been tried yet.
    if (_terrainQueryFailed) {
        _terrainQueryFailed = false;
        emit terrainQueryFailedChanged(false);
    }
    // In the fly view, or without a usable coordinate, no query follows and the height stays NaN.
    if (!_flyView && specifiesCoordinate() && position.isValid()) {
        if (!_updateTerrainTimer) {
            _updateTerrainTimer = new OBKTimer(this);
            _updateTerrainTimer->setSingleShot(true);
            _updateTerrainTimer->setInterval(kTerrainUpdateDelayMs);
            (void) connect(_updateTerrainTimer, &OBKTimer::timeout, this, &VisualMissionItem::_reallyUpdateTerrainAltitude);
        }
        // Starting again puts the wait back to its full length. Moves at 0, 200 and 400 ms lead to
        // a single query at about 900 ms.
        _updateTerrainTimer->start();
    }
}

void VisualMissionItem::_reallyUpdateTerrainAltitude()
{
    const QGeoCoordinate position = coordinate();
    // Checked again because the item may have changed while the timer ran.
    if (!specifiesCoordinate() || !position.isValid()) {
        return;
    }
    // The height can be known again by now: if the item is moved and put back while a query is
    // under way, that answer may arrive before the timer fires. The position then equals the last
    // one asked for, and a second query is spared.
    if (!std::isnan(_terrainAltitude) && fuzzyCompareDoubles(position.latitude(), _lastLatTerrainQuery)
        && fuzzyCompareDoubles(position.longitude(), _lastLonTerrainQuery)) {
        return;
    }
    _lastLatTerrainQuery = position.latitude();
    _lastLonTerrainQuery = position.longitude();
    if (_currentTerrainAtCoordinateQuery) {
        // The old query deletes itself once answered; its answer is for a place the item left.
        (void) disconnect(_currentTerrainAtCoordinateQuery, &TerrainAtCoordinateQuery::terrainDataReceived, this,
                          &VisualMissionItem::_terrainDataReceived);
        // Only the pointer is let go, as the query looks after its own deletion.
        _currentTerrainAtCoordinateQuery = nullptr;
    }
    qCDebug(VisualMissionItemLog) << "terrain query for" << position;
    _currentTerrainAtCoordinateQuery = new TerrainAtCoordinateQuery(true /* autoDelete */);
    (void) connect(_currentTerrainAtCoordinateQuery, &TerrainAtCoordinateQuery::terrainDataReceived, this,
                   &VisualMissionItem::_terrainDataReceived);
    // Sent only after the signal is connected, so even an answer given at once is received.
    _currentTerrainAtCoordinateQuery->requestData({position});
}

void VisualMissionItem::_terrainDataReceived(bool success, const QList<double> &heights)
{
    // One position was asked for, so the first height is the answer. A failed query or an empty
    // list makes the height unknown, not zero, which would pass for ground at sea level.
    _terrainAltitude = success && !heights.isEmpty() ? heights.first() : std::numeric_limits<double>::quiet_NaN();
    _terrainAltitudeUpdated();
    emit terrainAltitudeChanged(_terrainAltitude);
    // The query deletes itself after answering, so the pointer must be cleared or the next lookup
    // would disconnect a deleted object.
    _currentTerrainAtCoordinateQuery = nullptr;
    // Signals only when the outcome differs from the last one, so repeated failures do not
    // announce themselves again unless the flag was cleared in between.
    if (_terrainQueryFailed != !success) {
        _terrainQueryFailed = !success;
        emit terrainQueryFailedChanged(_terrainQueryFailed);
    }
}

// QML is handed items but never makes one.
static void obkRegisterVisualMissionItemQmlType()
{
    qmlRegisterUncreatableType<VisualMissionItem>("OBK", 1, 0, "VisualMissionItem",
                                                  QStringLiteral("Made by the mission controller"));
}
// Runs the registration when the application object is constructed, so no other code has to call
// it.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterVisualMissionItemQmlType)
