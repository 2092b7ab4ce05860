/*
 * Turns transects over a survey area into a flight path with altitudes, camera commands and
 * mission items, and saves and loads the result. A changed setting runs _rebuildTransects(), which
 * completes the path at once for a fixed altitude; altitudes calculated above the terrain wait for
 * a delayed height query, whose answer goes through _adjustForAvailableTerrainData(). The path in
 * _rgFlightPathCoordInfo is the shared state from which items, sequence numbers and profile
 * segments are derived. Mission items loaded from a plan, while present, take the place of items
 * built from the path. appendMissionItems() and lastSequenceNumber() walk the path by the same
 * rules and must be changed together.
 */
#include "TransectStyleComplexItem.h"

#include "FactSystem/FactMetaData.h"
#include "FactSystem/SettingsFact.h"
#include "FirmwarePlugin/FirmwarePlugin.h"
#include "MAVLink/OBKMAVLink.h"
#include "MissionManager/KMLPlanDocument.h"
#include "MissionManager/MissionCommandTree.h"
#include "MissionManager/MissionCommandUIInfo.h"
#include "MissionManager/MissionController.h"
#include "MissionManager/MissionFlightStatusRecord.h"
#include "MissionManager/MissionItem.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Terrain/TerrainAtCoordinateQuery.h"
#include "Terrain/TerrainPolyPathQuery.h"
#include "Utilities/Geo/OBKGeo.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Parsing/GeoJsonHelper.h"
#include "Utilities/Parsing/JsonParsing.h"
#include "Utilities/Time/OBKTimer.h"
#include "Vehicle/Vehicle.h"

#include "MAVLinkLib.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QMetaMethod>

#include <algorithm>
#include <cmath>

OBK_LOGGING_CATEGORY(TransectStyleComplexItemLog, "Plan.TransectStyleComplexItem")

namespace {

// These names are the keys of the saved plan, and several also name the setting and its metadata
// in the constructor. Renaming one therefore breaks existing plans and may lose a stored setting.
// FollowTerrain is read from plans below version 2 and not written.
constexpr const char *transectTransectStyleKey = "TransectStyleComplexItem";
constexpr const char *transectVersionKey = "version";
constexpr const char *transectTurnAroundDistanceKey = "TurnAroundDistance";
constexpr const char *transectCameraTriggerInTurnAroundKey = "CameraTriggerInTurnAround";
constexpr const char *transectHoverAndCaptureKey = "HoverAndCapture";
constexpr const char *transectRefly90DegreesKey = "Refly90Degrees";
constexpr const char *transectCameraShotsKey = "CameraShots";
constexpr const char *transectTerrainAdjustToleranceKey = "TerrainAdjustTolerance";
constexpr const char *transectTerrainAdjustMaxClimbRateKey = "TerrainAdjustMaxClimbRate";
constexpr const char *transectTerrainAdjustMaxDescentRateKey = "TerrainAdjustMaxDescentRate";
constexpr const char *transectTerrainFlightSpeedKey = "TerrainFlightSpeed";
constexpr const char *transectCameraCalcKey = "CameraCalc";
constexpr const char *transectVisualTransectPointsKey = "VisualTransectPoints";
constexpr const char *transectItemsKey = "Items";
constexpr const char *transectFollowTerrainKey = "FollowTerrain";

// Hold time of the waypoint that comes before a hover picture, passed as the waypoint's first
// parameter.
constexpr double transectHoverHoldSeconds = 4;
// The terrain is asked for once the operator has stopped changing the pattern for this long.
constexpr int transectTerrainQueryDelayMs = 1000;

QString transectLatin(const char *text)
{
    return QString::fromLatin1(text);
}

// Stands for an altitude that is not known yet. It carries through sums, so a height built on an
// unknown one is unknown too.
constexpr double transectNan()
{
    return std::numeric_limits<double>::quiet_NaN();
}

} // namespace

// Creates the settings and connects them to the rebuild. The order of the connections matters,
// since Qt calls directly connected slots in the order they were connected: the rebuild comes
// first, then the signals that make others read its results.
TransectStyleComplexItem::TransectStyleComplexItem(PlanMasterController *masterController, bool flyView,
                                                   const QString &settingsGroup)
    : ComplexMissionItem(masterController, flyView)
    , _cameraCalc(masterController, settingsGroup)
    , _metaDataMap(FactMetaData::createMapFromJsonFile(QStringLiteral(":/json/TransectStyle.SettingsGroup.json"), this))
{
    const bool multiRotor =
        _controllerVehicle
        && OBKMAVLink::vehicleClass(_controllerVehicle->vehicleType()) == OBKMAVLink::VehicleClassMultiRotor;
    // The name picks both the metadata and the stored setting. The fact is a child of this item
    // and is deleted with it.
    const auto newFact = [this, &settingsGroup](const char *name) {
        return new SettingsFact(settingsGroup, _metaDataMap.value(transectLatin(name)), this);
    };
    // Multirotors keep their turnaround distance under a setting of its own, so changing it does
    // not touch the value used for other vehicles. In a saved plan both go under the same key.
    _turnAroundDistance = newFact(multiRotor ? "TurnAroundDistanceMultiRotor" : transectTurnAroundDistanceKey);
    _cameraTriggerInTurnAround = newFact(transectCameraTriggerInTurnAroundKey);
    _hoverAndCapture = newFact(transectHoverAndCaptureKey);
    _refly90Degrees = newFact(transectRefly90DegreesKey);
    _terrainAdjustTolerance = newFact(transectTerrainAdjustToleranceKey);
    _terrainAdjustMaxClimbRate = newFact(transectTerrainAdjustMaxClimbRateKey);
    _terrainAdjustMaxDescentRate = newFact(transectTerrainAdjustMaxDescentRateKey);

    // Single shot and restarted by each rebuild that needs terrain, so a run of quick edits ends
    // in one query for the last state.
    _terrainQueryTimer = new OBKTimer(this);
    _terrainQueryTimer->setSingleShot(true);
    _terrainQueryTimer->setInterval(transectTerrainQueryDelayMs);
    (void) connect(_terrainQueryTimer, &OBKTimer::timeout, this,
                   &TransectStyleComplexItem::_reallyQueryTransectsPathHeightInfo);
    (void) connect(this, &TransectStyleComplexItem::_updateFlightPathSegmentsSignal, this,
                   &TransectStyleComplexItem::_updateFlightPathSegmentsDontCallDirectly, Qt::QueuedConnection);

    // Settings that change the number or place of the transect points, or how their altitudes are
    // limited and thinned out. A new setting that affects the path belongs in this list.
    const QList<Fact *> rebuildFacts = {_turnAroundDistance,
                                        _hoverAndCapture,
                                        _refly90Degrees,
                                        _terrainAdjustMaxClimbRate,
                                        _terrainAdjustMaxDescentRate,
                                        _terrainAdjustTolerance,
                                        _cameraTriggerInTurnAround,
                                        _cameraCalc.adjustedFootprintSide(),
                                        _cameraCalc.adjustedFootprintFrontal()};
    for (Fact *fact : rebuildFacts) {
        (void) connect(fact, &Fact::valueChanged, this, &TransectStyleComplexItem::_rebuildTransects);
    }
    (void) connect(_cameraCalc.distanceToSurface(), &Fact::rawValueChanged, this,
                   &TransectStyleComplexItem::_rebuildTransects);
    (void) connect(&_surveyAreaPolygon, &OBKMapPolygon::pathChanged, this,
                   &TransectStyleComplexItem::_rebuildTransects);
    (void) connect(&_cameraCalc, &CameraCalc::distanceModeChanged, this, &TransectStyleComplexItem::_rebuildTransects);

    // Connected after the rebuild, so that a reader of the distances gets those of the new
    // transects.
    for (Fact *fact : {static_cast<Fact *>(_turnAroundDistance), static_cast<Fact *>(_hoverAndCapture),
                       static_cast<Fact *>(_refly90Degrees)}) {
        (void) connect(fact, &Fact::valueChanged, this, &ComplexMissionItem::complexDistanceChanged);
        (void) connect(fact, &Fact::valueChanged, this, &ComplexMissionItem::greatestDistanceToChanged);
    }
    (void) connect(&_surveyAreaPolygon, &OBKMapPolygon::pathChanged, this, &ComplexMissionItem::complexDistanceChanged);
    (void) connect(&_surveyAreaPolygon, &OBKMapPolygon::pathChanged, this,
                   &ComplexMissionItem::greatestDistanceToChanged);

    for (Fact *fact : {static_cast<Fact *>(_turnAroundDistance), static_cast<Fact *>(_cameraTriggerInTurnAround),
                       static_cast<Fact *>(_hoverAndCapture), static_cast<Fact *>(_refly90Degrees),
                       static_cast<Fact *>(_terrainAdjustTolerance), static_cast<Fact *>(_terrainAdjustMaxClimbRate),
                       static_cast<Fact *>(_terrainAdjustMaxDescentRate)}) {
        (void) connect(fact, &Fact::valueChanged, this, &TransectStyleComplexItem::_setDirty);
    }
    (void) connect(&_surveyAreaPolygon, &OBKMapPolygon::pathChanged, this, &TransectStyleComplexItem::_setDirty);
    (void) connect(&_surveyAreaPolygon, &OBKMapPolygon::dirtyChanged, this, &TransectStyleComplexItem::_setIfDirty);
    (void) connect(&_cameraCalc, &CameraCalc::dirtyChanged, this, &TransectStyleComplexItem::_setIfDirty);
    (void) connect(&_surveyAreaPolygon, &OBKMapPolygon::pathChanged, this,
                   &TransectStyleComplexItem::coveredAreaChanged);

    // Connected after _rebuildTransects() to the same two signals, so the altitudes announced here
    // are those of the rebuilt path.
    const auto altitudesChanged = [this] {
        _amslEntryAltChanged();
        _amslExitAltChanged();
        emit minAMSLAltitudeChanged();
        emit maxAMSLAltitudeChanged();
    };
    (void) connect(_cameraCalc.distanceToSurface(), &Fact::rawValueChanged, this, altitudesChanged);
    (void) connect(&_cameraCalc, &CameraCalc::distanceModeChanged, this, altitudesChanged);

    (void) connect(&_cameraCalc, &CameraCalc::distanceModeChanged, this,
                   &TransectStyleComplexItem::_updateFlightPathSegmentsSignal);
    (void) connect(&_cameraCalc, &CameraCalc::distanceModeChanged, this,
                   &TransectStyleComplexItem::_distanceModeChanged);
    if (_missionController) {
        (void) connect(&_cameraCalc, &CameraCalc::distanceModeChanged, _missionController,
                       &MissionController::recalcTerrainProfile);
    }
    (void) connect(_hoverAndCapture, &Fact::rawValueChanged, this,
                   &TransectStyleComplexItem::_handleHoverAndCaptureEnabled);
    (void) connect(this, &VisualMissionItem::entryCoordinateChanged, this, &VisualMissionItem::coordinateChanged);
    (void) connect(this, &TransectStyleComplexItem::visualTransectPointsChanged, this,
                   &ComplexMissionItem::complexDistanceChanged);
    (void) connect(this, &TransectStyleComplexItem::visualTransectPointsChanged, this,
                   &ComplexMissionItem::greatestDistanceToChanged);
    (void) connect(&_surveyAreaPolygon, &OBKMapPolygon::isValidChanged, this,
                   &VisualMissionItem::readyForSaveStateChanged);

    // Setting up the members may have marked them as changed. A new item starts unchanged, and
    // _dirty is written directly so that no signal goes out during construction.
    _surveyAreaPolygon.setDirty(false);
    _cameraCalc.setDirty(false);
    _dirty = false;
}

TransectStyleComplexItem::~TransectStyleComplexItem() = default;

Fact *TransectStyleComplexItem::turnAroundDistance() const { return _turnAroundDistance; }
Fact *TransectStyleComplexItem::cameraTriggerInTurnAround() const { return _cameraTriggerInTurnAround; }
Fact *TransectStyleComplexItem::hoverAndCapture() const { return _hoverAndCapture; }
Fact *TransectStyleComplexItem::refly90Degrees() const { return _refly90Degrees; }
Fact *TransectStyleComplexItem::terrainAdjustTolerance() const { return _terrainAdjustTolerance; }
Fact *TransectStyleComplexItem::terrainAdjustMaxDescentRate() const { return _terrainAdjustMaxDescentRate; }
Fact *TransectStyleComplexItem::terrainAdjustMaxClimbRate() const { return _terrainAdjustMaxClimbRate; }

// Needs a vehicle that can stand still in the air: a multirotor or a VTOL. Without a vehicle the
// answer is no.
bool TransectStyleComplexItem::hoverAndCaptureAllowed() const
{
    if (!_controllerVehicle) {
        return false;
    }
    const auto vehicleClass = OBKMAVLink::vehicleClass(_controllerVehicle->vehicleType());
    return vehicleClass == OBKMAVLink::VehicleClassMultiRotor || vehicleClass == OBKMAVLink::VehicleClassVTOL;
}

// The distance between pictures along a transect. Zero means that no camera commands are built;
// _buildFlags(), appendMissionItems() and lastSequenceNumber() all test for it.
double TransectStyleComplexItem::triggerDistance() const
{
    return _cameraCalc.adjustedFootprintFrontal()->rawValue().toDouble();
}

double TransectStyleComplexItem::adjustableAltitude() const
{
    return _cameraCalc.distanceToSurface()->rawValue().toDouble();
}

void TransectStyleComplexItem::_setDirty()
{
    setDirty(true);
}

// Passes on a change of the polygon or the camera settings, but not their becoming unchanged: this
// item may still have changes of its own.
void TransectStyleComplexItem::_setIfDirty(bool dirty)
{
    if (dirty) {
        setDirty(true);
    }
}

// Clearing reaches down to the polygon and the camera settings, or their old state would linger
// after a save. Their signals come back through _setIfDirty(), which ignores false, so there is no
// loop.
void TransectStyleComplexItem::setDirty(bool dirty)
{
    if (!dirty) {
        _surveyAreaPolygon.setDirty(false);
        _cameraCalc.setDirty(false);
    }
    if (_dirty != dirty) {
        _dirty = dirty;
        emit dirtyChanged(dirty);
    }
}

// The signals are sent even when the coordinates are the same, because listeners also read
// altitudes that may have changed with them.
void TransectStyleComplexItem::_updateCoordinateAltitudes()
{
    emit entryCoordinateChanged(_entryCoordinate);
    emit exitCoordinateChanged(_exitCoordinate);
}

void TransectStyleComplexItem::_distanceModeChanged(int distanceMode)
{
    // Neither is offered with altitudes that follow the terrain.
    if (distanceMode == MissionController::AltitudeFrameCalcAboveTerrain) {
        // Both facts are among those that trigger a rebuild, so a value that really changes here
        // builds the transects once more.
        _refly90Degrees->setRawValue(false);
        _hoverAndCapture->setRawValue(false);
    }
}

// Hover pictures and distance triggering through the turns exclude each other. Turning hover off
// again does not bring the turnaround triggering back.
void TransectStyleComplexItem::_handleHoverAndCaptureEnabled(const QVariant &enabled)
{
    if (enabled.toBool() && _cameraTriggerInTurnAround->rawValue().toBool()) {
        _cameraTriggerInTurnAround->setRawValue(false);
    }
}

void TransectStyleComplexItem::setSequenceNumber(int sequenceNumber)
{
    if (_sequenceNumber != sequenceNumber) {
        _sequenceNumber = sequenceNumber;
        emit sequenceNumberChanged(sequenceNumber);
        // The last number is derived from the first, so it moves along even though the number of
        // items stays the same.
        emit lastSequenceNumberChanged(lastSequenceNumber());
    }
}

// The speed decides how long a leg takes and so how steep it may be in _adjustForMaxRates(), which
// is why a new speed rebuilds the path. The fuzzy comparison keeps rounding noise in the status
// from doing so.
void TransectStyleComplexItem::setMissionFlightStatus(const MissionFlightStatusRecord &status)
{
    ComplexMissionItem::setMissionFlightStatus(status);
    if (!::fuzzyCompareDoubles(_vehicleSpeed, status.vehicleSpeed)) {
        _vehicleSpeed = status.vehicleSpeed;
        _rebuildTransects();
        emit timeBetweenShotsChanged();
    }
}

// Moves the whole survey area, taking the step from the present entry point to the given
// coordinate and applying its distance and direction to each vertex. _entryCoordinate is not set
// here: the new polygon path triggers the rebuild, which derives it. Without a valid entry or with
// fewer than three vertices there is nothing to move.
void TransectStyleComplexItem::setCoordinate(const QGeoCoordinate &coordinate)
{
    if (!coordinate.isValid() || !_entryCoordinate.isValid() || _surveyAreaPolygon.count() <= 2) {
        return;
    }
    const double distance = _entryCoordinate.distanceTo(coordinate);
    const double azimuth = _entryCoordinate.azimuthTo(coordinate);
    QList<QGeoCoordinate> moved;
    for (const QGeoCoordinate &vertex : _surveyAreaPolygon.coordinateList()) {
        moved.append(vertex.atDistanceAndAzimuth(distance, azimuth));
    }
    _surveyAreaPolygon.setPath(moved);
}

void TransectStyleComplexItem::applyNewAltitude(double newAltitude)
{
    _cameraCalc.valueSetIsDistance()->setRawValue(true);
    _cameraCalc.distanceToSurface()->setRawValue(newAltitude);
}

// Looks at the transect points, not at the polygon's vertices. Without points the answer is 0.
double TransectStyleComplexItem::greatestDistanceTo(const QGeoCoordinate &other) const
{
    double greatest = 0;
    for (const QVariant &point : _visualTransectPoints) {
        greatest = std::max(greatest, point.value<QGeoCoordinate>().distanceTo(other));
    }
    return greatest;
}

// The loaded items are children of one parent object, so deleting that deletes them together.
// Deletion waits for the event loop, while the list is emptied at once so that no code here
// reaches an item on its way out.
void TransectStyleComplexItem::_clearLoadedMissionItems()
{
    if (_loadedMissionItemsParent) {
        _loadedMissionItemsParent->deleteLater();
        _loadedMissionItemsParent = nullptr;
    }
    _loadedMissionItems.clear();
}

void TransectStyleComplexItem::_setCameraShots(int cameraShots)
{
    _cameraShots = cameraShots;
    emit cameraShotsChanged();
}

// Adds up the legs between consecutive points, the connections from one transect to the next
// included. QGeoCoordinate::distanceTo() ignores altitude, so this is the distance over ground;
// fewer than two points give 0.
void TransectStyleComplexItem::_recalcComplexDistance()
{
    double distance = 0;
    for (qsizetype i = 1; i < _visualTransectPoints.size(); i++) {
        distance += _visualTransectPoints[i - 1].value<QGeoCoordinate>().distanceTo(
            _visualTransectPoints[i].value<QGeoCoordinate>());
    }
    _complexDistance = distance;
    emit complexDistanceChanged();
}

// Used for log messages. The table is indexed by the mode's number, so it has to follow the order
// of the modes; a number outside it is printed as it is.
QString TransectStyleComplexItem::_distanceModeName() const
{
    static const char *const names[] = {"AltitudeFrameMixed",           "AltitudeFrameRelative",
                                        "AltitudeFrameAbsolute",        "AltitudeFrameCalcAboveTerrain",
                                        "AltitudeFrameTerrain",         "AltitudeFrameNone"};
    const int mode = _cameraCalc.distanceMode();
    return mode >= 0 && mode < 6 ? transectLatin(names[mode]) : QString::number(mode);
}

// Throws away the old transects with everything derived from them and builds them anew. The order
// is fixed: old data and the running query go first, then phase 1 supplies _transects, then the
// path, the visual points, the end coordinates and the totals follow, and the signals come last
// because their receivers read those members back.
void TransectStyleComplexItem::_rebuildTransects()
{
    // Lets a caller change several settings without a rebuild after each.
    if (_ignoreRecalc) {
        return;
    }
    _transects.clear();
    _rgPathHeightInfo.clear();
    _rgFlightPathCoordInfo.clear();
    // An answer for the transects being replaced must never be applied to the new ones.
    if (_currentPolyPathQuery) {
        (void) disconnect(_currentPolyPathQuery, nullptr, this, nullptr);
        _currentPolyPathQuery = nullptr;
    }

    _rebuildTransectsPhase1();

    // The range belonged to the old path. Above terrain it stays unknown until the heights arrive.
    _minAMSLAltitude = transectNan();
    _maxAMSLAltitude = transectNan();

    switch (_cameraCalc.distanceMode()) {
    case MissionController::AltitudeFrameRelative:
    case MissionController::AltitudeFrameAbsolute:
    case MissionController::AltitudeFrameTerrain: {
        const double altitude = _cameraCalc.distanceToSurface()->rawValue().toDouble();
        for (const Transect &transect : std::as_const(_transects)) {
            // A single point makes no leg, so it adds nothing to the flight path.
            if (transect.size() < 2) {
                continue;
            }
            // Taken by copy: the altitude goes into the flight path, while the points in
            // _transects keep what phase 1 gave them.
            for (TransectPoint point : transect) {
                point.coordinate.setAltitude(altitude);
                _rgFlightPathCoordInfo.append(point);
            }
        }
        break;
    }
    case MissionController::AltitudeFrameCalcAboveTerrain:
        // The flight path waits for the terrain under the transects.
        emit readyForSaveStateChanged();
        // Starting a running timer restarts it, so a further change within the delay puts the
        // query off again. Until the answer comes _rgFlightPathCoordInfo stays empty, which
        // readyForSaveState() reports as waiting for terrain.
        if (!_transects.isEmpty()) {
            _terrainQueryTimer->start();
        }
        break;
    default:
        qCWarning(TransectStyleComplexItemLog)
            << "Internal Error: _rebuildTransects - invalid _cameraCalc.distanceMode()" << _distanceModeName();
        return;
    }

    _visualTransectPoints.clear();
    // Latitudes are shifted by 90 and longitudes by 180, so they are compared as values from 0 to
    // 180 and 0 to 360, and 0 or the upper limit can serve as the start. Latitudes 47 and 48
    // become 137 and 138, and subtracting 90 at the end gives 47 for south and 48 for north.
    double north = 0, south = 180, east = 0, west = 360, bottom = 100000, top = 0;
    // A NaN altitude leaves the bound as it was. The plain comparisons inside std::min and
    // std::max would make the result depend on the order of the arguments.
    const auto fmin = [](double a, double b) { return std::isnan(b) ? a : std::min(a, b); };
    const auto fmax = [](double a, double b) { return std::isnan(b) ? a : std::max(a, b); };
    for (const Transect &transect : std::as_const(_transects)) {
        for (const TransectPoint &point : transect) {
            const QGeoCoordinate &coord = point.coordinate;
            _visualTransectPoints.append(QVariant::fromValue(coord));
            north = fmax(north, coord.latitude() + 90);
            south = fmin(south, coord.latitude() + 90);
            east = fmax(east, coord.longitude() + 180);
            west = fmin(west, coord.longitude() + 180);
            bottom = fmin(bottom, coord.altitude());
            top = fmax(top, coord.altitude());
        }
    }
    setBoundingCube(OBKGeoBoundingCube(QGeoCoordinate(north - 90, west - 180, bottom),
                                       QGeoCoordinate(south - 90, east - 180, top)));
    emit visualTransectPointsChanged();

    // Without points both ends become invalid coordinates, which setCoordinate() checks for before
    // it moves the area.
    _entryCoordinate = _visualTransectPoints.isEmpty() ? QGeoCoordinate()
                                                       : _visualTransectPoints.first().value<QGeoCoordinate>();
    _exitCoordinate = _visualTransectPoints.isEmpty() ? QGeoCoordinate()
                                                      : _visualTransectPoints.last().value<QGeoCoordinate>();
    _updateCoordinateAltitudes();

    if (_isIncomplete) {
        setIsIncomplete(false);
    }
    _recalcComplexDistance();
    _recalcCameraShots();

    emit lastSequenceNumberChanged(lastSequenceNumber());
    emit timeBetweenShotsChanged();
    emit additionalTimeDelayChanged();
    emit minAMSLAltitudeChanged();
    emit maxAMSLAltitudeChanged();
    emit _updateFlightPathSegmentsSignal();
    emit amslEntryAltChanged(amslEntryAlt());
    emit amslExitAltChanged(amslExitAlt());
}

// Decides how the camera is triggered along the path. It is the one source for both the building
// and the counting of items, so the two cannot disagree about these choices.
TransectStyleComplexItem::BuildFlags TransectStyleComplexItem::_buildFlags() const
{
    const bool hover = _hoverAndCapture->rawValue().toBool();
    const double trigger = triggerDistance();
    BuildFlags flags;
    flags.triggerInTurnAround = _cameraTriggerInTurnAround->rawValue().toBool();
    flags.hasTurnarounds = _turnAroundDistance->rawValue().toDouble() != 0;
    // With triggering kept on through the turns, the camera is started at the first point of the
    // whole path and stopped at the last. Hover pictures are taken one by one and need no such
    // start and stop.
    flags.triggerAtOverallEnds = !hover && flags.triggerInTurnAround && trigger != 0;
    // The gate command is used when the vehicle's firmware lists it as supported; otherwise a
    // plain waypoint marks the place where triggering changes.
    if (_controllerVehicle && _controllerVehicle->firmwarePlugin() && trigger != 0 && !hover) {
        flags.useConditionGate = _controllerVehicle->firmwarePlugin()
                                     ->supportedMissionCommands(OBKMAVLink::VehicleClassGeneric)
                                     .contains(MAV_CMD_CONDITION_GATE);
    }
    return flags;
}

int TransectStyleComplexItem::_positionalFrame() const
{
    switch (_cameraCalc.distanceMode()) {
    case MissionController::AltitudeFrameRelative:
        return MAV_FRAME_GLOBAL_RELATIVE_ALT;
    case MissionController::AltitudeFrameAbsolute:
    // Altitudes calculated above the terrain already include the terrain's height, so they go out
    // as altitudes above sea level like absolute ones.
    case MissionController::AltitudeFrameCalcAboveTerrain:
        return MAV_FRAME_GLOBAL;
    case MissionController::AltitudeFrameTerrain:
        return MAV_FRAME_GLOBAL_TERRAIN_ALT;
    default:
        qCWarning(TransectStyleComplexItemLog)
            << "Internal Error: _buildAndAppendMissionItems incorrect _cameraCalc.distanceMode" << _distanceModeName();
        return MAV_FRAME_GLOBAL_RELATIVE_ALT;
    }
}

// Writes the item's mission commands from its own sequence number on. The new items belong to
// missionItemParent. Any change in how many items a point yields must be repeated in
// lastSequenceNumber(), or the numbers of the items that follow in the plan no longer fit.
void TransectStyleComplexItem::appendMissionItems(QList<MissionItem *> &items, QObject *missionItemParent)
{
    int seqNum = _sequenceNumber;
    if (!_loadedMissionItems.isEmpty()) {
        qCDebug(TransectStyleComplexItemLog) << "_appendLoadedMissionItems";
        // Loaded items go out as they were saved, apart from their numbers. They are copied
        // because the originals stay with this object and may be asked for again.
        for (const MissionItem *loaded : std::as_const(_loadedMissionItems)) {
            auto *item = new MissionItem(*loaded, missionItemParent);
            item->setSequenceNumber(seqNum++);
            items.append(item);
        }
        return;
    }

    qCDebug(TransectStyleComplexItemLog) << "_buildAndAppendMissionItems";
    const BuildFlags flags = _buildFlags();
    const int frame = _positionalFrame();
    const bool hover = _hoverAndCapture->rawValue().toBool();
    const double trigger = triggerDistance();
    const bool aboveTerrain = _cameraCalc.distanceMode() == MissionController::AltitudeFrameCalcAboveTerrain;
    const double distance = _cameraCalc.distanceToSurface()->rawValue().toDouble();

    // The fourth parameter is the heading; NaN leaves it to the vehicle.
    const auto waypoint = [&](const QGeoCoordinate &coord, double alt, double holdTime) {
        items.append(new MissionItem(seqNum++, MAV_CMD_NAV_WAYPOINT, frame, float(holdTime), 0, 0, transectNan(),
                                     coord.latitude(), coord.longitude(), alt, true, false, missionItemParent));
    };
    // Two items: a waypoint that holds so the vehicle comes to rest, then a command for a single
    // picture.
    const auto hoverPhoto = [&](const QGeoCoordinate &coord, double alt) {
        waypoint(coord, alt, transectHoverHoldSeconds);
        items.append(new MissionItem(seqNum++, MAV_CMD_IMAGE_START_CAPTURE, MAV_FRAME_MISSION, 0, 0, 1, 0, transectNan(),
                                     transectNan(), transectNan(), true, false, missionItemParent));
    };
    // Two items whether a gate or a waypoint is used, so the count does not depend on
    // useConditionGate. A trigger distance of 0 stops the triggering; another value starts it at
    // that spacing in metres.
    const auto triggerGroup = [&](const QGeoCoordinate &coord, double alt, double triggerDistance) {
        if (flags.useConditionGate) {
            items.append(new MissionItem(seqNum++, MAV_CMD_CONDITION_GATE, frame, 0, 1, 0, 0, coord.latitude(),
                                         coord.longitude(), alt, true, false, missionItemParent));
        } else {
            waypoint(coord, alt, 0);
        }
        items.append(new MissionItem(seqNum++, MAV_CMD_DO_SET_CAM_TRIGG_DIST, MAV_FRAME_MISSION,
                                     float(triggerDistance), 0, 1, 0, 0, 0, 0, true, false, missionItemParent));
    };

    const qsizetype count = _rgFlightPathCoordInfo.size();
    for (qsizetype i = 0; i < count; i++) {
        const TransectPoint &point = _rgFlightPathCoordInfo[i];
        // Above terrain each point has its own altitude. In the other modes the one set distance
        // holds for the whole path, and the frame tells the vehicle what it is measured from.
        const double alt = aboveTerrain ? point.coordinate.altitude() : distance;
        const bool last = i == count - 1;
        switch (point.kind) {
        // The test for a zero trigger distance comes first: without a spacing there is no camera
        // work, even if hover is switched on.
        case PointTransectEntry:
            if (trigger == 0) {
                waypoint(point.coordinate, alt, 0);
            } else if (hover) {
                hoverPhoto(point.coordinate, alt);
            } else {
                triggerGroup(point.coordinate, alt, trigger);
            }
            break;
        case PointHoverCapture:
            hoverPhoto(point.coordinate, alt);
            break;
        case PointTransectExit:
            if (trigger == 0) {
                waypoint(point.coordinate, alt, 0);
            } else if (hover) {
                hoverPhoto(point.coordinate, alt);
            } else if (flags.triggerAtOverallEnds && !flags.hasTurnarounds && last) {
                triggerGroup(point.coordinate, alt, 0);
            } else if (flags.triggerInTurnAround) {
                waypoint(point.coordinate, alt, 0);
            } else {
                triggerGroup(point.coordinate, alt, 0);
            }
            break;
        // Turnaround points are plain waypoints, except the very first and last of the path when
        // the camera runs from end to end: there it is started and stopped.
        case PointTurnaround:
            if (flags.triggerAtOverallEnds && i == 0) {
                triggerGroup(point.coordinate, alt, trigger);
            } else if (flags.triggerAtOverallEnds && last) {
                triggerGroup(point.coordinate, alt, 0);
            } else {
                waypoint(point.coordinate, alt, 0);
            }
            break;
        // Points that shape the path without touching the camera.
        case PointInterior:
        case PointTerrainAdjust:
            waypoint(point.coordinate, alt, 0);
            break;
        }
    }
}

// Counts what appendMissionItems() would write without building it. Example: two transects of
// entry and exit, triggering kept on in the turns and no turnarounds give 2 + 1 for the first and
// 2 + 2 for the second, 7 items; starting at 5, the last number is 11.
int TransectStyleComplexItem::lastSequenceNumber() const
{
    if (!_loadedMissionItems.isEmpty()) {
        return _sequenceNumber + int(_loadedMissionItems.size()) - 1;
    }
    // Without transects the item still takes up its own number.
    if (_transects.isEmpty()) {
        return _sequenceNumber;
    }
    if (_rgFlightPathCoordInfo.isEmpty()) {
        int points = 0;
        for (const Transect &transect : _transects) {
            points += int(transect.size());
        }
        return _sequenceNumber + points - 1;
    }
    const BuildFlags flags = _buildFlags();
    const bool hover = _hoverAndCapture->rawValue().toBool();
    const bool triggering = triggerDistance() != 0;
    const qsizetype count = _rgFlightPathCoordInfo.size();
    int items = 0;
    for (qsizetype i = 0; i < count; i++) {
        const bool last = i == count - 1;
        switch (_rgFlightPathCoordInfo[i].kind) {
        case PointTransectEntry:
            // Hover picture and trigger group are both two items long, so the two need not be told
            // apart here.
            items += triggering ? 2 : 1;
            break;
        case PointHoverCapture:
            items += 2;
            break;
        case PointTransectExit:
            if (!triggering) {
                // Mirrors the order of the exit cases in appendMissionItems(): two items for a
                // picture or a camera stop, one where the camera runs on through the turn.
                items += 1;
            } else if (hover || (flags.triggerAtOverallEnds && !flags.hasTurnarounds && last)) {
                items += 2;
            } else {
                items += flags.triggerInTurnAround ? 1 : 2;
            }
            break;
        case PointTurnaround:
            items += flags.triggerAtOverallEnds && (i == 0 || last) ? 2 : 1;
            break;
        case PointInterior:
        case PointTerrainAdjust:
            items += 1;
            break;
        }
    }
    return _sequenceNumber + items - 1;
}

// Without a polygon of at least three vertices, or while the wizard runs, data is missing.
// Altitudes above terrain also need the finished path or loaded items, which bring their altitudes
// along.
TransectStyleComplexItem::ReadyForSaveState TransectStyleComplexItem::readyForSaveState() const
{
    if (_surveyAreaPolygon.count() < 3 || _wizardMode) {
        return NotReadyForSaveData;
    }
    if (_cameraCalc.distanceMode() == MissionController::AltitudeFrameCalcAboveTerrain
        && _loadedMissionItems.isEmpty() && _rgFlightPathCoordInfo.isEmpty()) {
        return NotReadyForSaveTerrain;
    }
    return ReadyForSave;
}

// Without a mission controller the home altitude is unknown, and NaN makes each altitude built on
// it unknown too.
double TransectStyleComplexItem::_homeAltitude() const
{
    return _missionController ? _missionController->plannedHomePosition().altitude() : transectNan();
}

// Tells whether the vehicle flies through the item's coordinate. A command without a description
// counts as no, and so does one whose coordinate stands apart from the flight path.
bool TransectStyleComplexItem::_isCoordinateItem(const MissionItem *item) const
{
    const MissionCommandUIInfo *info =
        MissionCommandTree::instance()->getUIInfo(_controllerVehicle, OBKMAVLink::VehicleClassGeneric, item->command());
    return info && info->specifiesCoordinate() && !info->isStandaloneCoordinate();
}

double TransectStyleComplexItem::amslEntryAlt() const
{
    return _amslEndAlt(true);
}

double TransectStyleComplexItem::amslExitAlt() const
{
    return _amslEndAlt(false);
}

// Altitude above sea level of the path's first or last point. In the relative mode a home at 120 m
// and a distance of 50 m give 170 m. In the terrain modes loaded items are asked first and the
// built path after them; NaN means that neither has an answer yet.
double TransectStyleComplexItem::_amslEndAlt(bool entry) const
{
    const double distance = _cameraCalc.distanceToSurface()->rawValue().toDouble();
    switch (_cameraCalc.distanceMode()) {
    case MissionController::AltitudeFrameRelative:
        return _homeAltitude() + distance;
    case MissionController::AltitudeFrameAbsolute:
        return distance;
    case MissionController::AltitudeFrameCalcAboveTerrain:
    case MissionController::AltitudeFrameTerrain:
        if (!_loadedMissionItems.isEmpty()) {
            // Loaded items fly at their height above the terrain under the first (entry) or last (exit) of them.
            const MissionItem *end = nullptr;
            for (const MissionItem *item : _loadedMissionItems) {
                // For the entry the first match is kept; for the exit each further match replaces
                // the one before, so the last remains.
                if (_isCoordinateItem(item) && (!end || !entry)) {
                    end = item;
                }
            }
            if (!end) {
                return transectNan();
            }
            // Here the item's altitude was saved with the terrain already in it, so nothing is
            // added.
            if (_cameraCalc.distanceMode() == MissionController::AltitudeFrameCalcAboveTerrain) {
                return end->param7();
            }
            // The item's altitude is a height above ground, so the terrain's height is added: 50 m
            // over ground at 200 m gives 250 m. Until the query has answered the list is empty and
            // the altitude unknown.
            const QList<double> &heights = _rgFlyThroughMissionItemCoordsTerrainHeights;
            return heights.isEmpty() ? transectNan() : end->param7() + (entry ? heights.first() : heights.last());
        }
        if (_rgFlightPathCoordInfo.isEmpty()) {
            return transectNan();
        }
        return (entry ? _rgFlightPathCoordInfo.first() : _rgFlightPathCoordInfo.last()).coordinate.altitude();
    default:
        qCWarning(TransectStyleComplexItemLog)
            << (entry ? "Internal Error: amslEntryAlt incorrect _cameraCalc.distanceMode"
                      : "Internal Error: amslExitAlt incorrect _cameraCalc.distanceMode")
            << _distanceModeName();
        return transectNan();
    }
}

double TransectStyleComplexItem::minAMSLAltitude() const
{
    // This range is stored when the path is built or loaded, and is NaN as long as the terrain is
    // not known.
    if (_cameraCalc.distanceMode() == MissionController::AltitudeFrameCalcAboveTerrain) {
        return _minAMSLAltitude;
    }
    const double distance = _cameraCalc.distanceToSurface()->rawValue().toDouble();
    return _cameraCalc.distanceMode() == MissionController::AltitudeFrameRelative ? distance + _homeAltitude()
                                                                                   : distance;
}

double TransectStyleComplexItem::maxAMSLAltitude() const
{
    if (_cameraCalc.distanceMode() == MissionController::AltitudeFrameCalcAboveTerrain) {
        return _maxAMSLAltitude;
    }
    return minAMSLAltitude();
}

// Runs from the event loop through a queued signal, after the code that sent the signal has
// finished changing the path. A direct call could read a path that is still being built.
void TransectStyleComplexItem::_updateFlightPathSegmentsDontCallDirectly()
{
    // Noted before the rebuild, while the count still belongs to the old segments.
    const bool hadAltColor = _cCollisionSegments != 0;
    _beginFlightPathSegmentRebuild();
    if (hadAltColor) {
        _surveyAreaPolygon.setShowAltColor(false);
    }
    switch (_cameraCalc.distanceMode()) {
    case MissionController::AltitudeFrameRelative:
    case MissionController::AltitudeFrameAbsolute: {
        // One altitude holds for the whole path in these two modes, so the visual points are
        // enough and the flight path is not needed.
        const double alt = amslEntryAlt();
        for (qsizetype i = 1; i < _visualTransectPoints.size(); i++) {
            addFlightPathSegment(FlightPathSegment::SegmentTypeGeneric,
                                 _visualTransectPoints[i - 1].value<QGeoCoordinate>(), alt,
                                 _visualTransectPoints[i].value<QGeoCoordinate>(), alt);
        }
        break;
    }
    case MissionController::AltitudeFrameCalcAboveTerrain:
        if (!_loadedMissionItems.isEmpty()) {
            const MissionItem *previous = nullptr;
            for (const MissionItem *item : std::as_const(_loadedMissionItems)) {
                // Waypoints and gates mark places on the path. Camera commands stand between them
                // and must not break the line, so previous is left alone when one is skipped.
                if (item->command() != MAV_CMD_NAV_WAYPOINT && item->command() != MAV_CMD_CONDITION_GATE) {
                    continue;
                }
                if (previous) {
                    addFlightPathSegment(FlightPathSegment::SegmentTypeGeneric, previous->coordinate(),
                                         previous->param7(), item->coordinate(), item->param7());
                }
                previous = item;
            }
            break;
        }
        // Without loaded items the segments come from the calculated path, as in the terrain
        // frame.
        [[fallthrough]];
    case MissionController::AltitudeFrameTerrain: {
        const auto type = _cameraCalc.distanceMode() == MissionController::AltitudeFrameTerrain
                              ? FlightPathSegment::SegmentTypeTerrainFrame
                              : FlightPathSegment::SegmentTypeGeneric;
        // Starts at 1 and looks back, so an empty or one-point path gives no segment.
        for (qsizetype i = 1; i < _rgFlightPathCoordInfo.size(); i++) {
            const QGeoCoordinate &from = _rgFlightPathCoordInfo[i - 1].coordinate;
            const QGeoCoordinate &to = _rgFlightPathCoordInfo[i].coordinate;
            addFlightPathSegment(type, from, from.altitude(), to, to.altitude());
        }
        break;
    }
    default:
        qCWarning(TransectStyleComplexItemLog)
            << "Internal Error: _updateFlightPathSegmentsDontCallDirectly - invalid _cameraCalc.distanceMode()"
            << _distanceModeName();
        // Closes the model's reset, since the regular end of the rebuild is skipped on this way
        // out.
        flightPathSegments()->endResetModel();
        return;
    }
    _endFlightPathSegmentRebuild();
    if (_cCollisionSegments != 0) {
        _surveyAreaPolygon.setShowAltColor(true);
    }
}

void TransectStyleComplexItem::_segmentTerrainCollisionChanged(bool terrainCollision)
{
    ComplexMissionItem::_segmentTerrainCollisionChanged(terrainCollision);
    // The area stays in its alternate colour as long as at least one segment collides with the
    // terrain, not just the one reported.
    _surveyAreaPolygon.setShowAltColor(_cCollisionSegments != 0);
}

void TransectStyleComplexItem::appendKmlVisuals(KMLPlanDocument &document)
{
    QDomElement placemark = document.newPlacemark(QStringLiteral("Survey Area"));
    placemark.appendChild(_surveyAreaPolygon.kmlPolygonElement(document));
    document.appendTextElement(placemark, QStringLiteral("styleUrl"),
                               QStringLiteral("#%1").arg(transectLatin(KMLPlanDocument::surveyPolygonStyleName)));
}

// Saves the settings together with the finished points and mission items, so a loaded plan can be
// flown as it was saved without building the path again.
void TransectStyleComplexItem::_saveTransectStyle(QJsonObject &complexObject)
{
    QJsonObject inner;
    inner.insert(transectLatin(transectVersionKey), 2);
    inner.insert(transectLatin(transectTurnAroundDistanceKey), _turnAroundDistance->rawValue().toDouble());
    inner.insert(transectLatin(transectCameraTriggerInTurnAroundKey), _cameraTriggerInTurnAround->rawValue().toBool());
    inner.insert(transectLatin(transectHoverAndCaptureKey), _hoverAndCapture->rawValue().toBool());
    inner.insert(transectLatin(transectRefly90DegreesKey), _refly90Degrees->rawValue().toBool());
    inner.insert(transectLatin(transectCameraShotsKey), _cameraShots);
    // These values matter to altitudes calculated above the terrain. _loadTransectStyle() asks for
    // the tolerance and the two rates in the same mode, so both conditions must stay alike.
    if (_cameraCalc.distanceMode() == MissionController::AltitudeFrameCalcAboveTerrain) {
        inner.insert(transectLatin(transectTerrainAdjustToleranceKey), _terrainAdjustTolerance->rawValue().toDouble());
        inner.insert(transectLatin(transectTerrainAdjustMaxClimbRateKey), _terrainAdjustMaxClimbRate->rawValue().toDouble());
        inner.insert(transectLatin(transectTerrainAdjustMaxDescentRateKey), _terrainAdjustMaxDescentRate->rawValue().toDouble());
        // The speed is saved because the climb and descent limits were worked out with it.
        inner.insert(transectLatin(transectTerrainFlightSpeedKey), _vehicleSpeed);
    }
    QJsonObject camera;
    _cameraCalc.save(camera);
    inner.insert(transectLatin(transectCameraCalcKey), camera);

    QJsonValue points;
    GeoJsonHelper::saveGeoCoordinateArray(_visualTransectPoints, points);
    inner.insert(transectLatin(transectVisualTransectPointsKey), points);

    // Owns the items built for saving and deletes them when the method ends, after they have been
    // written to JSON.
    QObject parent;
    QList<MissionItem *> items;
    appendMissionItems(items, &parent);
    QJsonArray itemsArray;
    for (const MissionItem *item : std::as_const(items)) {
        QJsonObject itemObject;
        item->save(itemObject);
        itemsArray.append(itemObject);
    }
    inner.insert(transectLatin(transectItemsKey), itemsArray);

    complexObject.insert(transectLatin(transectTransectStyleKey), inner);
}

// Reads what _saveTransectStyle() writes. For presets the points and items are neither required
// nor read, since they belong to one place on the map. The distance mode comes with the camera
// settings, so the mode-dependent parts can be read only after those. On failure errorString tells
// why.
bool TransectStyleComplexItem::_loadTransectStyle(const QJsonObject &complexObject, bool forPresets,
                                                  QString &errorString)
{
    if (!JsonParsing::validateKeys(complexObject, {{transectTransectStyleKey, QJsonValue::Object, true}}, errorString)) {
        return false;
    }
    QJsonObject inner = complexObject.value(transectLatin(transectTransectStyleKey)).toObject();

    bool followTerrain = false;
    const bool hasVersion = inner.contains(transectLatin(transectVersionKey));
    const int version = inner.value(transectLatin(transectVersionKey)).toInt();
    if (hasVersion && version != 0 && version != 1 && version != 2) {
        errorString = tr("TransectStyleComplexItem version %2 not supported").arg(version);
        return false;
    }
    // Brings a plan below version 2 into the present form: a missing picture count becomes 0, and
    // the old flag for following the terrain is taken out and handed to the camera settings, which
    // now hold the distance mode.
    if (!hasVersion || version < 2) {
        if (!inner.contains(transectLatin(transectCameraShotsKey))) {
            inner.insert(transectLatin(transectCameraShotsKey), 0);
        }
        followTerrain = inner.value(transectLatin(transectFollowTerrainKey)).toBool(false);
        inner.remove(transectLatin(transectFollowTerrainKey));
    }

    const QList<JsonParsing::KeyValidateInfo> keys = {
        {transectVersionKey, QJsonValue::Double, true},
        {transectTurnAroundDistanceKey, QJsonValue::Double, true},
        {transectCameraTriggerInTurnAroundKey, QJsonValue::Bool, true},
        {transectHoverAndCaptureKey, QJsonValue::Bool, true},
        {transectRefly90DegreesKey, QJsonValue::Bool, true},
        {transectCameraCalcKey, QJsonValue::Object, true},
        {transectVisualTransectPointsKey, QJsonValue::Array, !forPresets},
        {transectItemsKey, QJsonValue::Array, !forPresets},
        {transectCameraShotsKey, QJsonValue::Double, true},
    };
    if (!JsonParsing::validateKeys(inner, keys, errorString)) {
        return false;
    }

    if (!forPresets) {
        _visualTransectPoints.clear();
        if (!GeoJsonHelper::loadGeoCoordinateArray(inner.value(transectLatin(transectVisualTransectPointsKey)), false,
                                                   _visualTransectPoints, errorString)) {
            return false;
        }
        _entryCoordinate = _visualTransectPoints.isEmpty() ? QGeoCoordinate()
                                                           : _visualTransectPoints.first().value<QGeoCoordinate>();
        _exitCoordinate = _visualTransectPoints.isEmpty() ? QGeoCoordinate()
                                                          : _visualTransectPoints.last().value<QGeoCoordinate>();

        // Items of an earlier load go first. Each load gets its own parent object, so its items
        // can later be deleted in one step.
        _clearLoadedMissionItems();
        _loadedMissionItemsParent = new QObject(this);
        const QJsonArray itemsArray = inner.value(transectLatin(transectItemsKey)).toArray();
        for (const QJsonValue &itemValue : itemsArray) {
            auto *item = new MissionItem(_loadedMissionItemsParent);
            // The number given here is a placeholder: appendMissionItems() numbers the copies it
            // hands out.
            if (!item->load(itemValue.toObject(), 0, errorString)) {
                // A half-read list would pass for the complete mission in the methods that prefer
                // loaded items, so it is dropped entirely.
                _clearLoadedMissionItems();
                return false;
            }
            _loadedMissionItems.append(item);
        }
    }

    if (!_cameraCalc.load(inner.value(transectLatin(transectCameraCalcKey)).toObject(), followTerrain, errorString, forPresets)) {
        return false;
    }

    _turnAroundDistance->setRawValue(inner.value(transectLatin(transectTurnAroundDistanceKey)).toDouble());
    _cameraTriggerInTurnAround->setRawValue(inner.value(transectLatin(transectCameraTriggerInTurnAroundKey)).toBool());
    _hoverAndCapture->setRawValue(inner.value(transectLatin(transectHoverAndCaptureKey)).toBool());
    _refly90Degrees->setRawValue(inner.value(transectLatin(transectRefly90DegreesKey)).toBool());
    if (inner.contains(transectLatin(transectCameraShotsKey))) {
        _cameraShots = inner.value(transectLatin(transectCameraShotsKey)).toInt();
    }

    if (_cameraCalc.distanceMode() == MissionController::AltitudeFrameCalcAboveTerrain) {
        const QList<JsonParsing::KeyValidateInfo> terrainKeys = {
            {transectTerrainAdjustToleranceKey, QJsonValue::Double, true},
            {transectTerrainAdjustMaxClimbRateKey, QJsonValue::Double, true},
            {transectTerrainAdjustMaxDescentRateKey, QJsonValue::Double, true},
            {transectTerrainFlightSpeedKey, QJsonValue::Double, false},
        };
        if (!JsonParsing::validateKeys(inner, terrainKeys, errorString)) {
            return false;
        }
        _terrainAdjustTolerance->setRawValue(inner.value(transectLatin(transectTerrainAdjustToleranceKey)).toDouble());
        _terrainAdjustMaxClimbRate->setRawValue(inner.value(transectLatin(transectTerrainAdjustMaxClimbRateKey)).toDouble());
        _terrainAdjustMaxDescentRate->setRawValue(inner.value(transectLatin(transectTerrainAdjustMaxDescentRateKey)).toDouble());
        // The speed is optional in the plan; without it the present speed stays.
        if (inner.contains(transectLatin(transectTerrainFlightSpeedKey))) {
            _vehicleSpeed = inner.value(transectLatin(transectTerrainFlightSpeedKey)).toDouble();
        }
        if (!forPresets) {
            _minAMSLAltitude = transectNan();
            _maxAMSLAltitude = transectNan();
            // The loaded items hold altitudes above sea level in this mode, so their range can be
            // read off directly. Altitudes of 240, 265 and 250 give 240 and 265. Starting from NaN
            // makes the first item set both ends.
            for (const MissionItem *item : std::as_const(_loadedMissionItems)) {
                if (_isCoordinateItem(item)) {
                    const double alt = item->param7();
                    _minAMSLAltitude = std::isnan(_minAMSLAltitude) ? alt : std::min(_minAMSLAltitude, alt);
                    _maxAMSLAltitude = std::isnan(_maxAMSLAltitude) ? alt : std::max(_maxAMSLAltitude, alt);
                }
            }
        }
    }

    if (!forPresets) {
        // Heights over ground need the terrain below them first, and the altitudes are announced
        // when the answer is in. In the other modes the values are known now.
        if (_cameraCalc.distanceMode() == MissionController::AltitudeFrameTerrain) {
            _queryMissionItemCoordHeights();
        } else {
            emit minAMSLAltitudeChanged();
            emit maxAMSLAltitudeChanged();
            _amslEntryAltChanged();
            _amslExitAltChanged();
            emit _updateFlightPathSegmentsSignal();
        }
    }
    return true;
}

// Runs when the delay timer fires. The points of all transects are strung into one path, so the
// answer also holds a record for each leg that connects two transects;
// _placeTransectsOnPathHeights() counts on that order. Fewer than two points make no path and no
// query.
void TransectStyleComplexItem::_reallyQueryTransectsPathHeightInfo()
{
    qCDebug(TransectStyleComplexItemLog) << "_reallyQueryTransectsPathHeightInfo";
    _detachTerrainQueries();
    QList<QGeoCoordinate> coordinates;
    for (const Transect &transect : std::as_const(_transects)) {
        for (const TransectPoint &point : transect) {
            coordinates.append(point.coordinate);
        }
    }
    if (coordinates.size() > 1) {
        _currentPolyPathQuery = new TerrainPolyPathQuery(true);
        (void) connect(_currentPolyPathQuery, &TerrainPolyPathQuery::terrainDataReceived, this,
                       &TransectStyleComplexItem::_polyPathTerrainData);
        _currentPolyPathQuery->requestData(coordinates);
    }
}

// Cutting the connection keeps a late answer from reaching this object. The query objects are let
// go of, not deleted here.
void TransectStyleComplexItem::_detachTerrainQueries()
{
    if (_currentPolyPathQuery) {
        (void) disconnect(_currentPolyPathQuery, nullptr, this, nullptr);
        _currentPolyPathQuery = nullptr;
    }
    if (_currentCoordinateQuery) {
        (void) disconnect(_currentCoordinateQuery, nullptr, this, nullptr);
        _currentCoordinateQuery = nullptr;
    }
}

// Takes the heights along the transects. The old ones are dropped first, so after a failure none
// are left to be mistaken for an answer. Readiness is announced again after the path has been
// built, because above terrain it depends on that path.
void TransectStyleComplexItem::_polyPathTerrainData(bool success, const QList<TerrainPathHeightInfo> &rgPathHeightInfo)
{
    qCDebug(TransectStyleComplexItemLog) << "_polyPathTerrainData" << success;
    _rgPathHeightInfo.clear();
    emit readyForSaveStateChanged();
    if (success) {
        _rgPathHeightInfo = rgPathHeightInfo;
        _adjustForAvailableTerrainData();
        emit readyForSaveStateChanged();
    }
    _currentPolyPathQuery = nullptr;
}

// Asks for the terrain under loaded items whose altitude is a height over ground. The answer is
// matched by index in _buildFlightPathCoordInfoFromMissionItems(), so the list of coordinates must
// not change before it arrives.
void TransectStyleComplexItem::_queryMissionItemCoordHeights()
{
    qCDebug(TransectStyleComplexItemLog) << "_queryMissionItemCoordHeights";
    _rgFlyThroughMissionItemCoords.clear();
    if (_currentCoordinateQuery) {
        qCWarning(TransectStyleComplexItemLog) << "Internal error: _queryMissionItemCoordHeights called multiple times";
        (void) disconnect(_currentCoordinateQuery, nullptr, this, nullptr);
        _currentCoordinateQuery = nullptr;
    }
    for (const MissionItem *item : std::as_const(_loadedMissionItems)) {
        if (item->frame() == MAV_FRAME_GLOBAL_TERRAIN_ALT && _isCoordinateItem(item)) {
            // An item without a usable position still gets an entry, an invalid coordinate, so the
            // list keeps one entry per item.
            _rgFlyThroughMissionItemCoords.append(std::isfinite(item->param5()) && std::isfinite(item->param6())
                                                      ? QGeoCoordinate(item->param5(), item->param6(), item->param7())
                                                      : QGeoCoordinate());
        }
    }
    if (_rgFlyThroughMissionItemCoords.isEmpty()) {
        return;
    }
    _currentCoordinateQuery = new TerrainAtCoordinateQuery(true);
    (void) connect(_currentCoordinateQuery, &TerrainAtCoordinateQuery::terrainDataReceived, this,
                   &TransectStyleComplexItem::_missionItemCoordTerrainData);
    _currentCoordinateQuery->requestData(_rgFlyThroughMissionItemCoords);
}

void TransectStyleComplexItem::_missionItemCoordTerrainData(bool success, const QList<double> &heights)
{
    emit readyForSaveStateChanged();
    if (success) {
        _rgFlyThroughMissionItemCoordsTerrainHeights = heights;
        _adjustForAvailableTerrainData();
        emit readyForSaveStateChanged();
    }
    _currentCoordinateQuery = nullptr;
}

// Checks that the heights fit the present transects: each transect has one leg fewer than points,
// and one more leg joins it to the next. Two transects of four points each need 3 + 3 + 1 = 7
// records.
bool TransectStyleComplexItem::_pathHeightInfoMatchesTransects() const
{
    qsizetype legs = 0;
    for (const Transect &transect : _transects) {
        legs += std::max<qsizetype>(0, transect.size() - 1);
    }
    legs += std::max<qsizetype>(0, _transects.size() - 1);
    return _rgPathHeightInfo.size() == legs;
}

// Turns newly arrived heights into the flight path and announces what depends on it. With a fixed
// altitude relative to home or sea level the terrain changes nothing.
void TransectStyleComplexItem::_adjustForAvailableTerrainData()
{
    switch (_cameraCalc.distanceMode()) {
    case MissionController::AltitudeFrameRelative:
    case MissionController::AltitudeFrameAbsolute:
        return;
    case MissionController::AltitudeFrameCalcAboveTerrain:
        // The order matters: the climb and descent limits are applied while all terrain points are
        // still there, and the points that add little are dropped afterwards. The altitude range
        // is taken last, from the points that really remain.
        _buildFlightPathCoordInfoFromPathHeightInfoForCalcAboveTerrain();
        _adjustForMaxRates();
        _dropPointsWithinTolerance();
        _minAMSLAltitude = transectNan();
        _maxAMSLAltitude = transectNan();
        for (const TransectPoint &point : std::as_const(_rgFlightPathCoordInfo)) {
            const double alt = point.coordinate.altitude();
            if (!std::isnan(alt)) {
                _minAMSLAltitude = std::isnan(_minAMSLAltitude) ? alt : std::min(_minAMSLAltitude, alt);
                _maxAMSLAltitude = std::isnan(_maxAMSLAltitude) ? alt : std::max(_maxAMSLAltitude, alt);
            }
        }
        // Terrain points were added to the path, so the item may now end at another number than
        // the one estimated from the transects.
        emit lastSequenceNumberChanged(lastSequenceNumber());
        break;
    case MissionController::AltitudeFrameTerrain:
        // Loaded items have no transects to place, so their path comes from the items and the
        // heights below them.
        if (!_loadedMissionItems.isEmpty()) {
            _buildFlightPathCoordInfoFromMissionItems();
        } else {
            _buildFlightPathCoordInfoFromPathHeightInfoForTerrainFrame();
        }
        break;
    default:
        qCWarning(TransectStyleComplexItemLog)
            << "Internal Error: _adjustForAvailableTerrainData - invalid _cameraCalc.distanceMode()"
            << _distanceModeName();
        return;
    }
    emit amslEntryAltChanged(amslEntryAlt());
    emit amslExitAltChanged(amslExitAlt());
    emit _updateFlightPathSegmentsSignal();
    emit minAMSLAltitudeChanged();
    emit maxAMSLAltitudeChanged();
}

void TransectStyleComplexItem::_buildFlightPathCoordInfoFromPathHeightInfoForCalcAboveTerrain()
{
    // Terrain points are put in between, since the vehicle flies straight lines between altitudes
    // above sea level and would otherwise ignore a hill in the middle of a leg.
    _placeTransectsOnPathHeights(true, "TransectStyleComplexItem::_buildFlightPathCoordInfoFromPathHeightInfo");
}

void TransectStyleComplexItem::_buildFlightPathCoordInfoFromPathHeightInfoForTerrainFrame()
{
    // In the terrain frame the vehicle follows the ground itself, so the ends of the legs are
    // enough.
    _placeTransectsOnPathHeights(
        false, "TransectStyleComplexItem::_buildFlightPathCoordInfoFromPathHeightInfoForTerrainFrame");
}

// Puts the transects at the set distance above the queried heights. The old path is cleared only
// after the checks, so an unusable answer leaves it as it was. The caller's name serves the log
// message alone.
void TransectStyleComplexItem::_placeTransectsOnPathHeights(bool withTerrainPoints, const char *caller)
{
    _minAMSLAltitude = transectNan();
    _maxAMSLAltitude = transectNan();
    if (_rgPathHeightInfo.isEmpty()) {
        qCWarning(TransectStyleComplexItemLog)
            << caller << "terrain height needed but _rgPathHeightInfo.count() == 0";
        return;
    }
    if (!_pathHeightInfoMatchesTransects()) {
        qCWarning(TransectStyleComplexItemLog) << "Terrain answer does not match the transects; ignored";
        return;
    }
    // One height record per leg, the connecting legs between transects included.
    const double distance = _cameraCalc.distanceToSurface()->rawValue().toDouble();
    _rgFlightPathCoordInfo.clear();
    // Advances once per leg in the order in which the query was made, first the legs of a transect
    // and then its connection to the next. A leg that is passed over must still use up its record,
    // or later legs would get their neighbours' heights.
    qsizetype record = 0;
    // Adds the points strictly between the ends of a leg, spread evenly, since the first and last
    // height belong to the ends themselves. Five heights on a leg of 100 m give points at 25, 50
    // and 75 m; with a distance of 50 m and ground at 200 m a point is placed at 250 m. Two
    // heights or fewer add none.
    const auto addInner = [&](const QGeoCoordinate &from, const QGeoCoordinate &to, const QList<double> &heights) {
        if (!withTerrainPoints) {
            return;
        }
        const qsizetype m = heights.size();
        for (qsizetype j = 1; j + 1 < m; j++) {
            QGeoCoordinate inner = from.atDistanceAndAzimuth(j * from.distanceTo(to) / double(m - 1), from.azimuthTo(to));
            inner.setAltitude(distance + heights[j]);
            _rgFlightPathCoordInfo.append({inner, PointTerrainAdjust});
        }
    };
    for (qsizetype t = 0; t < _transects.size(); t++) {
        const Transect &transect = _transects[t];
        for (qsizetype i = 0; i + 1 < transect.size(); i++) {
            const QList<double> &heights = _rgPathHeightInfo[record++].heights;
            if (heights.isEmpty()) {
                continue;
            }
            TransectPoint a = transect[i];
            TransectPoint b = transect[i + 1];
            a.coordinate.setAltitude(distance + heights.first());
            b.coordinate.setAltitude(distance + heights.last());
            // The end of one leg is the start of the next, so the start is added for the first leg
            // only and no point appears twice.
            if (i == 0) {
                _rgFlightPathCoordInfo.append(a);
            }
            addInner(a.coordinate, b.coordinate, heights);
            _rgFlightPathCoordInfo.append(b);
        }
        // The connecting leg adds its inner points alone; its two ends are added with the
        // transects they belong to.
        if (t + 1 < _transects.size()) {
            const QList<double> &heights = _rgPathHeightInfo[record++].heights;
            if (!transect.isEmpty() && !_transects[t + 1].isEmpty()) {
                addInner(transect.last().coordinate, _transects[t + 1].first().coordinate, heights);
            }
        }
    }
}

// Builds the path of loaded items by adding the ground's height to each item's height over ground.
// The lists are matched by index, hence the check for equal length, and a path needs at least two
// points. The old path survives if a check fails.
void TransectStyleComplexItem::_buildFlightPathCoordInfoFromMissionItems()
{
    _minAMSLAltitude = transectNan();
    _maxAMSLAltitude = transectNan();
    if (_rgFlyThroughMissionItemCoordsTerrainHeights.isEmpty()) {
        qCWarning(TransectStyleComplexItemLog) << "_buildFlightPathCoordInfoFromMissionItems - terrain height needed "
                                                  "but _rgFlyThroughMissionItemCoordsTerrainHeights.count() == 0";
        return;
    }
    if (_rgFlyThroughMissionItemCoordsTerrainHeights.size() != _rgFlyThroughMissionItemCoords.size()) {
        qCWarning(TransectStyleComplexItemLog)
            << "_buildFlightPathCoordInfoFromMissionItems - _rgFlyThroughMissionItemCoordsTerrainHeights.count() != "
               "_rgFlyThroughMissionItemCoords.count()";
        return;
    }
    if (_rgFlyThroughMissionItemCoords.size() < 2) {
        qCWarning(TransectStyleComplexItemLog)
            << "_buildFlightPathCoordInfoFromMissionItems - rgFlyThroughMissionItemCoords.count() < 2";
        return;
    }
    _rgFlightPathCoordInfo.clear();
    for (qsizetype i = 0; i < _rgFlyThroughMissionItemCoords.size(); i++) {
        QGeoCoordinate coord = _rgFlyThroughMissionItemCoords[i];
        coord.setAltitude(coord.altitude() + _rgFlyThroughMissionItemCoordsTerrainHeights[i]);
        // The point's role in a transect is not known for a loaded item. That does no harm to the
        // commands, since loaded items are written out directly and not built from this path.
        _rgFlightPathCoordInfo.append({coord, PointInterior});
    }
}

void TransectStyleComplexItem::_adjustForMaxRates()
{
    const double speed = _vehicleSpeed;
    // Without a speed the time for a leg is unknown, and so is its climb rate; the altitudes stay
    // as they are.
    if (std::isnan(speed)) {
        qCWarning(TransectStyleComplexItemLog)
            << "TransectStyleComplexItem::_adjustForMaxRates called with flightSpeed = NaN";
        return;
    }
    adjustForMaxRates(_rgFlightPathCoordInfo, _terrainAdjustMaxClimbRate->rawValue().toDouble(),
                      _terrainAdjustMaxDescentRate->rawValue().toDouble(), speed);
}

// Limits how steeply the path climbs and sinks, with rates and speed in metres per second.
// Altitudes are only ever raised, so the path does not come closer to the ground than before. A
// rate of zero or NaN switches its pass off. The climbs are settled first, and the descent pass
// does not undo them: raising a point lowers the climb that follows it.
void TransectStyleComplexItem::adjustForMaxRates(QList<TransectPoint> &points, double climb, double descent,
                                                 double speed)
{
    if (!(climb > 0) && !(descent > 0)) {
        return;
    }
    const qsizetype count = points.size();
    // One backward pass settles every climb: a raised point can only tighten the leg before it,
    // which is visited next. One forward pass does the same for descents.
    if (climb > 0) {
        for (qsizetype i = count - 2; i >= 0; i--) {
            QGeoCoordinate &p = points[i].coordinate;
            const QGeoCoordinate &q = points[i + 1].coordinate;
            const double seconds = p.distanceTo(q) / speed;
            const double rate = (q.altitude() - p.altitude()) / seconds;
            // The spare 0.1 keeps rounding from moving a point that is already at the limit. Two
            // points at the same place take no time: with different altitudes the rate is infinite
            // and the lower one is raised to the other, with equal ones it is NaN and nothing
            // happens.
            if (rate > 0 && rate - climb > 0.1) {
                // Example: from 100 m to 150 m over 100 m at a speed of 10 takes 10 seconds, a
                // rate of 5. With a limit of 3 the start is raised to 150 - 30 = 120 m.
                p.setAltitude(q.altitude() - seconds * climb);
            }
        }
    }
    if (descent > 0) {
        for (qsizetype i = 0; i + 1 < count; i++) {
            const QGeoCoordinate &p = points[i].coordinate;
            QGeoCoordinate &q = points[i + 1].coordinate;
            const double seconds = p.distanceTo(q) / speed;
            const double rate = (q.altitude() - p.altitude()) / seconds;
            if (rate < 0 && rate + descent < -0.1) {
                // Example: from 150 m down to 100 m in 10 seconds with a limit of 2, the end is
                // raised to 150 - 20 = 130 m. The next leg then starts from the raised point.
                q.setAltitude(p.altitude() - seconds * descent);
            }
        }
    }
}

// Thins out the terrain points that change the altitude too little to matter. Transect ends,
// turnarounds and picture points stay whatever their altitude, because they carry camera commands
// or the shape of the survey.
void TransectStyleComplexItem::_dropPointsWithinTolerance()
{
    if (_rgFlightPathCoordInfo.isEmpty()) {
        return;
    }
    const double tolerance = _terrainAdjustTolerance->rawValue().toDouble();
    QList<TransectPoint> kept = {_rgFlightPathCoordInfo.first()};
    for (qsizetype i = 1; i < _rgFlightPathCoordInfo.size(); i++) {
        const TransectPoint &point = _rgFlightPathCoordInfo[i];
        // Compared with the last point kept, not with the direct neighbour, or a slow steady climb
        // would be dropped step by step. With a tolerance of 10 and terrain points at 106, 111 and
        // 115 after a start at 100, 106 goes, 111 stays, and 115 goes because it is 4 away from
        // 111. A terrain point of unknown altitude is dropped too.
        const double difference = std::fabs(kept.last().coordinate.altitude() - point.coordinate.altitude());
        if (point.kind == PointTerrainAdjust && (difference <= tolerance || std::isnan(difference))) {
            continue;
        }
        kept.append(point);
    }
    _rgFlightPathCoordInfo = kept;
}
