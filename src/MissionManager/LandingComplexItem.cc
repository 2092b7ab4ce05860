/*
 * Models a landing pattern as three points: the final approach point, the start of the glide slope
 * and the landing point. Editable values live in facts, and a change to one runs a recalculation
 * that derives the remaining geometry while _ignoreRecalcSignals keeps the resulting signals from
 * starting another. Heading and distance can thus drive the points, and the points can drive
 * heading and distance. The pattern is written out as a fixed run of mission items, recognised
 * again in a list of simple items by scanning backwards, and saved to and loaded from JSON.
 * _initLanding makes the connections all of this relies on, so it has to run before the item is
 * edited.
 */
#include "LandingComplexItem.h"

#include "FactSystem/Fact.h"
#include "FactSystem/FactMetaData.h"
#include "MissionManager/CameraSection.h"
#include "MissionManager/MissionCommandTree.h"
#include "MissionManager/MissionCommandUIInfo.h"
#include "MissionManager/MissionController.h"
#include "MissionManager/MissionItem.h"
#include "MissionManager/PlanMasterController.h"
#include "MissionManager/SimpleMissionItem.h"
#include "MissionManager/TakeoffMissionItem.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/OBKAppMessages.h"
#include "Utilities/Parsing/GeoJsonHelper.h"
#include "Utilities/Parsing/JsonParsing.h"
#include "Vehicle/Vehicle.h"

#include "MAVLinkLib.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QMetaMethod>

#include <cmath>

OBK_LOGGING_CATEGORY(LandingComplexItemLog, "Plan.LandingComplexItem")

namespace {

// std::asin returns radians, while QGeoCoordinate takes azimuths in degrees.
constexpr double landingDegreesPerRadian = 57.29577951308232;

constexpr const char *landingApproachCoordinateKey = "landingApproachCoordinate";
// Accepted on load in place of landingApproachCoordinate, which wins when both are present. Saving
// writes just the latter.
constexpr const char *landingLoiterCoordinateKey = "loiterCoordinate";
constexpr const char *landingUseDoChangeSpeedKey = "useDoChangeSpeed";
constexpr const char *landingFinalApproachSpeedKey = "finalApproachSpeed";
constexpr const char *landingLandCoordinateKey = "landCoordinate";
constexpr const char *landingLoiterRadiusKey = "loiterRadius";
constexpr const char *landingStopTakingPhotosKey = "stopTakingPhotos";
// The text differs from the constant's name, but saving and loading share it. The key is optional
// on load, so changing the text would silently turn the setting off for plans already saved.
constexpr const char *landingStopTakingVideoKey = "stopVideoPhotos";
constexpr const char *landingLoiterClockwiseKey = "loiterClockwise";
constexpr const char *landingUseLoiterToAltKey = "useLoiterToAlt";
constexpr const char *landingAltitudesAreRelativeKey = "altitudesAreRelative";
constexpr const char *landingLoiterAltitudeRelativeKey = "loiterAltitudeRelative";
constexpr const char *landingLandAltitudeRelativeKey = "landAltitudeRelative";

double landingRaw(const Fact *fact)
{
    return fact->rawValue().toDouble();
}

bool landingFlag(const Fact *fact)
{
    return fact->rawValue().toBool();
}

// Returns null for an index outside the list and for an entry that is not a simple item. The scan
// relies on this to probe positions before the start of the list without checking each index
// itself.
const MissionItem *landingSimpleItemAt(QmlObjectListModel *visualItems, int index)
{
    if (index < 0 || index >= visualItems->count()) {
        return nullptr;
    }
    const auto *item = qobject_cast<SimpleMissionItem *>(visualItems->get(index));
    return item ? &item->missionItem() : nullptr;
}

bool landingManagerRunsArduPilot(PlanMasterController *masterController)
{
    const Vehicle *vehicle = masterController ? masterController->managerVehicle() : nullptr;
    return vehicle && vehicle->apmFirmware();
}

} // namespace

LandingComplexItem::LandingComplexItem(PlanMasterController *masterController, bool flyView,
                                       const QString &metaDataFile, const char *settingsGroup)
    : ComplexMissionItem(masterController, flyView)
    , _metaDataMap(FactMetaData::createMapFromJsonFile(metaDataFile, this))
{
    // Creates one fact per metadata entry under the same key and starts it at the metadata
    // default, so the JSON metadata file decides which facts exist.
    for (auto it = _metaDataMap.cbegin(); it != _metaDataMap.cend(); ++it) {
        auto *fact = new Fact(QString::fromLatin1(settingsGroup), it.value(), this);
        fact->setRawValue(it.value()->rawDefaultValue());
        _facts.insert(it.key(), fact);
    }
    (void) connect(this, &LandingComplexItem::_updateFlightPathSegmentsSignal, this,
                   &LandingComplexItem::_updateFlightPathSegmentsDontCallDirectly, Qt::QueuedConnection);
}

LandingComplexItem::~LandingComplexItem() = default;

// Connects facts, coordinates and derived signals. The connections lead from a changed value to
// the geometry, to the dirty flag, to the item count and to the altitude and flight path signals,
// so a new fact has to be considered for each group.
void LandingComplexItem::_initLanding()
{
    // Written before the connections below exist, so turning these off on ArduPilot does not mark
    // the item dirty through them.
    if (_controllerVehicle && _controllerVehicle->apmFirmware()) {
        stopTakingVideo()->setRawValue(false);
        stopTakingPhotos()->setRawValue(false);
    }

    (void) connect(landingDistance(), &Fact::valueChanged, this, &LandingComplexItem::_recalcFromHeadingAndDistanceChange);
    (void) connect(landingHeading(), &Fact::valueChanged, this, &LandingComplexItem::_recalcFromHeadingAndDistanceChange);
    (void) connect(loiterRadius(), &Fact::valueChanged, this, &LandingComplexItem::_recalcFromRadiusChange);
    (void) connect(loiterClockwise(), &Fact::rawValueChanged, this, &LandingComplexItem::_recalcFromRadiusChange);
    (void) connect(useLoiterToAlt(), &Fact::rawValueChanged, this, &LandingComplexItem::_recalcFromApproachModeChange);

    (void) connect(this, &LandingComplexItem::finalApproachCoordinateChanged, this,
                   &VisualMissionItem::entryCoordinateChanged);
    (void) connect(this, &LandingComplexItem::landingCoordinateChanged, this, &VisualMissionItem::exitCoordinateChanged);
    (void) connect(this, &VisualMissionItem::exitCoordinateChanged, this, &VisualMissionItem::coordinateChanged);

    (void) connect(this, &LandingComplexItem::finalApproachCoordinateChanged, this,
                   &LandingComplexItem::_recalcFromCoordinateChange);
    (void) connect(this, &LandingComplexItem::landingCoordinateChanged, this,
                   &LandingComplexItem::_recalcFromCoordinateChange);

    // A recalculation also writes heading and distance. Its guard stops further geometry work but
    // not this connection, so moving a point marks the item dirty too.
    for (Fact *fact : {finalApproachAltitude(), useDoChangeSpeed(), finalApproachSpeed(), loiterRadius(),
                       loiterClockwise(), landingAltitude(), landingDistance(), landingHeading(), useLoiterToAlt(),
                       stopTakingPhotos(), stopTakingVideo()}) {
        (void) connect(fact, &Fact::valueChanged, this, &LandingComplexItem::_setDirty);
    }
    (void) connect(this, &LandingComplexItem::finalApproachCoordinateChanged, this, &LandingComplexItem::_setDirty);
    (void) connect(this, &LandingComplexItem::landingCoordinateChanged, this, &LandingComplexItem::_setDirty);
    (void) connect(this, &LandingComplexItem::altitudesAreRelativeChanged, this, &LandingComplexItem::_setDirty);

    // These settings change how many mission items the pattern produces. useLoiterToAlt is not
    // among them because the approach is one item in either mode.
    for (Fact *fact : {useDoChangeSpeed(), stopTakingPhotos(), stopTakingVideo()}) {
        (void) connect(fact, &Fact::valueChanged, this, &LandingComplexItem::_signalLastSequenceNumberChanged);
    }

    (void) connect(this, &LandingComplexItem::altitudesAreRelativeChanged, this,
                   &LandingComplexItem::_amslEntryAltChanged);
    (void) connect(finalApproachAltitude(), &Fact::valueChanged, this, &LandingComplexItem::_amslEntryAltChanged);
    (void) connect(this, &LandingComplexItem::altitudesAreRelativeChanged, this,
                   &LandingComplexItem::_amslExitAltChanged);
    (void) connect(landingAltitude(), &Fact::valueChanged, this, &LandingComplexItem::_amslExitAltChanged);
    (void) connect(this, &VisualMissionItem::amslEntryAltChanged, this, &ComplexMissionItem::maxAMSLAltitudeChanged);
    (void) connect(this, &VisualMissionItem::amslExitAltChanged, this, &ComplexMissionItem::minAMSLAltitudeChanged);

    (void) connect(this, &LandingComplexItem::landingCoordSetChanged, this,
                   &VisualMissionItem::readyForSaveStateChanged);

    // A change to any of the three points alters the pattern's length and its drawn path. The path
    // signal is delivered through the queued connection made in the constructor, so the segments
    // are rebuilt from the event loop, after the current change has finished.
    for (auto signal : {&LandingComplexItem::finalApproachCoordinateChanged,
                        &LandingComplexItem::slopeStartCoordinateChanged,
                        &LandingComplexItem::landingCoordinateChanged}) {
        (void) connect(this, signal, this, &ComplexMissionItem::complexDistanceChanged);
        (void) connect(this, signal, this, &LandingComplexItem::_updateFlightPathSegmentsSignal);
    }
    (void) connect(finalApproachAltitude(), &Fact::valueChanged, this,
                   &LandingComplexItem::_updateFlightPathSegmentsSignal);
    (void) connect(landingAltitude(), &Fact::valueChanged, this, &LandingComplexItem::_updateFlightPathSegmentsSignal);
    (void) connect(this, &LandingComplexItem::altitudesAreRelativeChanged, this,
                   &LandingComplexItem::_updateFlightPathSegmentsSignal);
    // The item also works without a mission controller; then there is no planned home to follow.
    if (_missionController) {
        (void) connect(_missionController, &MissionController::plannedHomePositionChanged, this,
                       &LandingComplexItem::_updateFlightPathSegmentsSignal);
        (void) connect(_missionController, &MissionController::_recalcFlightPathSegmentsSignal, this,
                       &LandingComplexItem::patternNameChanged);
    }

    (void) connect(finalApproachAltitude(), &Fact::valueChanged, this,
                   &LandingComplexItem::_updateFinalApproachCoodinateAltitudeFromFact);
    (void) connect(landingAltitude(), &Fact::valueChanged, this,
                   &LandingComplexItem::_updateLandingCoodinateAltitudeFromFact);
}

// NaN without a controller, which makes relative altitudes come out as NaN above sea level instead
// of as a plausible wrong number.
double LandingComplexItem::_homeAltitude() const
{
    return _missionController ? _missionController->plannedHomePosition().altitude()
                              : std::numeric_limits<double>::quiet_NaN();
}

double LandingComplexItem::adjustableAltitude() const
{
    return landingRaw(finalApproachAltitude());
}

// A relative altitude is raised by the planned home altitude: 40 with home at 500 gives 540. An
// absolute one is returned as it is.
double LandingComplexItem::amslEntryAlt() const
{
    return landingRaw(finalApproachAltitude()) + (_altitudesAreRelative ? _homeAltitude() : 0);
}

double LandingComplexItem::amslExitAlt() const
{
    return landingRaw(landingAltitude()) + (_altitudesAreRelative ? _homeAltitude() : 0);
}

// Adds two straight legs. With a loiter the first leg runs from the circle's centre to its edge,
// so it adds the radius and not the arc flown. With a waypoint both of its ends coincide and it
// adds nothing.
double LandingComplexItem::complexDistance() const
{
    return _finalApproachCoordinate.distanceTo(_slopeStartCoordinate)
           + _slopeStartCoordinate.distanceTo(_landingCoordinate);
}

double LandingComplexItem::greatestDistanceTo(const QGeoCoordinate &other) const
{
    return std::max(_landingCoordinate.distanceTo(other), _finalApproachCoordinate.distanceTo(other));
}

void LandingComplexItem::setFinalApproachCoordinate(const QGeoCoordinate &coordinate)
{
    if (coordinate != _finalApproachCoordinate) {
        _finalApproachCoordinate = coordinate;
        emit finalApproachCoordinateChanged(coordinate);
    }
}

// The first placement and later moves differ. At first there is no approach yet, so it is derived
// from the heading and distance facts. Later the approach stays where it is, and the emitted
// signal makes _recalcFromCoordinateChange work out a new heading and distance.
void LandingComplexItem::setLandingCoordinate(const QGeoCoordinate &coordinate)
{
    if (coordinate == _landingCoordinate) {
        return;
    }
    _landingCoordinate = coordinate;
    if (_landingCoordSet) {
        emit landingCoordinateChanged(coordinate);
        return;
    }
    // The landing point is announced while recalculation is blocked, because the approach is still
    // unset and must not be used to derive a heading. _landingCoordSet has to be true before the
    // call below, which returns at once otherwise.
    _ignoreRecalcSignals = true;
    emit landingCoordinateChanged(coordinate);
    _landingCoordSet = true;
    _ignoreRecalcSignals = false;
    _recalcFromHeadingAndDistanceChange();
    emit landingCoordSetChanged(true);
}

void LandingComplexItem::setAltitudesAreRelative(bool altitudesAreRelative)
{
    if (altitudesAreRelative != _altitudesAreRelative) {
        _altitudesAreRelative = altitudesAreRelative;
        emit altitudesAreRelativeChanged(altitudesAreRelative);
    }
}

// Moves the pattern as a whole: the guard keeps heading and distance from being derived from the
// old approach, and the approach is then placed again from the unchanged facts. Calling
// setLandingCoordinate directly would leave the approach behind.
void LandingComplexItem::setCoordinate(const QGeoCoordinate &coordinate)
{
    if (!_landingCoordSet) {
        setLandingCoordinate(coordinate);
        return;
    }
    _ignoreRecalcSignals = true;
    setLandingCoordinate(coordinate);
    _ignoreRecalcSignals = false;
    _recalcFromHeadingAndDistanceChange();
}

void LandingComplexItem::setDirty(bool dirty)
{
    if (dirty != _dirty) {
        _dirty = dirty;
        emit dirtyChanged(dirty);
    }
}

void LandingComplexItem::_setDirty()
{
    setDirty(true);
}

void LandingComplexItem::setSequenceNumber(int sequenceNumber)
{
    if (sequenceNumber != _sequenceNumber) {
        _sequenceNumber = sequenceNumber;
        // The last number depends on the first, so both are announced and the items that follow
        // can be renumbered.
        emit sequenceNumberChanged(sequenceNumber);
        emit lastSequenceNumberChanged(lastSequenceNumber());
    }
}

// Must agree with the number of items appendMissionItems produces. Land start, approach and
// landing are always there, which gives the 2; stopping photos takes two items, speed and video
// one each. Starting at 5 with speed and photos on, the result is 5 + 2 + 1 + 2 = 10, for six
// items numbered 5 to 10.
int LandingComplexItem::lastSequenceNumber() const
{
    return _sequenceNumber + 2 + (landingFlag(useDoChangeSpeed()) ? 1 : 0) + (landingFlag(stopTakingPhotos()) ? 2 : 0)
           + (landingFlag(stopTakingVideo()) ? 1 : 0);
}

void LandingComplexItem::_signalLastSequenceNumberChanged()
{
    emit lastSequenceNumberChanged(lastSequenceNumber());
}

// Not ready until the landing point has been placed and the wizard is finished.
LandingComplexItem::ReadyForSaveState LandingComplexItem::readyForSaveState() const
{
    return !_landingCoordSet || _wizardMode ? NotReadyForSaveData : ReadyForSave;
}

// Changes the approach altitude alone; the landing altitude keeps its value.
void LandingComplexItem::applyNewAltitude(double newAltitude)
{
    finalApproachAltitude()->setRawValue(newAltitude);
}

// Uses the direction from the launch position to the takeoff position. Writing the fact is enough
// to turn the pattern, because its change signal runs _recalcFromHeadingAndDistanceChange. Without
// a takeoff item that has a coordinate the heading stays as it was.
void LandingComplexItem::setLandingHeadingToTakeoffHeading()
{
    const TakeoffMissionItem *takeoff = _missionController ? _missionController->takeoffMissionItem() : nullptr;
    if (!takeoff || !takeoff->specifiesCoordinate()) {
        return;
    }
    const MissionItem &item = takeoff->missionItem();
    const QGeoCoordinate takeoffPosition = std::isnan(item.param5()) || std::isnan(item.param6())
                                               ? QGeoCoordinate()
                                               : QGeoCoordinate(item.param5(), item.param6());
    landingHeading()->setRawValue(takeoff->launchCoordinate().azimuthTo(takeoffPosition));
}

// Rebuilds the approach side from a fixed landing point. With heading 90, distance 300, radius 75
// and a clockwise loiter, the slope starts 300 m west of the landing point, and the loiter centre
// lies 75 m from there at azimuth (90 - 180) - 90 = -180, which is south. A clockwise circle
// around that centre heads east at its northern edge, straight onto the slope.
void LandingComplexItem::_recalcFromHeadingAndDistanceChange()
{
    if (_ignoreRecalcSignals || !_landingCoordSet) {
        return;
    }
    const double heading = landingRaw(landingHeading());
    const double radius = landingRaw(loiterRadius());
    const bool clockwise = landingFlag(loiterClockwise());
    _slopeStartCoordinate = _landingCoordinate.atDistanceAndAzimuth(landingRaw(landingDistance()), heading + 180);
    if (landingFlag(useLoiterToAlt())) {
        _finalApproachCoordinate =
            _slopeStartCoordinate.atDistanceAndAzimuth(radius, (heading - 180) + (clockwise ? -90 : 90));
    } else {
        _finalApproachCoordinate = _slopeStartCoordinate;
    }
    // The altitude always comes from its fact, since the calculated position does not carry the
    // one the user set.
    _finalApproachCoordinate.setAltitude(landingRaw(finalApproachAltitude()));
    // The approach signal is connected to _recalcFromCoordinateChange, which would write heading
    // and distance back with rounding errors and start over.
    _ignoreRecalcSignals = true;
    emit slopeStartCoordinateChanged(_slopeStartCoordinate);
    emit finalApproachCoordinateChanged(_finalApproachCoordinate);
    _refreshGlideSlope();
    _ignoreRecalcSignals = false;
}

// Keeps landing point, heading and distance and moves the loiter centre, so that the circle still
// touches the start of the slope.
void LandingComplexItem::_recalcFromRadiusChange()
{
    if (_ignoreRecalcSignals) {
        return;
    }
    const double radius = landingRaw(loiterRadius());
    const double distanceToApproach = _landingCoordinate.distanceTo(_finalApproachCoordinate);
    if (radius > distanceToApproach) {
        // The circle would reach the landing point: the approach starts at its centre, heading
        // from there towards the landing point.
        _slopeStartCoordinate = _finalApproachCoordinate;
        _ignoreRecalcSignals = true;
        landingHeading()->setRawValue(_slopeStartCoordinate.azimuthTo(_landingCoordinate));
        emit slopeStartCoordinateChanged(_slopeStartCoordinate);
        _ignoreRecalcSignals = false;
        return;
    }
    const double distance = landingRaw(landingDistance());
    const double heading = landingRaw(landingHeading());
    // Landing point, slope start and loiter centre form a right triangle: e is its long side and a
    // the angle at the landing point. With distance 400 and radius 300, e is 500 and a is about
    // 36.87 degrees. For heading 90 and clockwise, the centre lies at azimuth 270 - 36.87 =
    // 233.13, which is 400 m west and 300 m south of the landing point.
    const double e = std::sqrt(distance * distance + radius * radius);
    const double a = std::asin(radius / e) * landingDegreesPerRadian;
    _finalApproachCoordinate =
        _landingCoordinate.atDistanceAndAzimuth(e, (heading + 180) + (landingFlag(loiterClockwise()) ? -a : a));
    _finalApproachCoordinate.setAltitude(landingRaw(finalApproachAltitude()));
    _ignoreRecalcSignals = true;
    emit finalApproachCoordinateChanged(_finalApproachCoordinate);
    _ignoreRecalcSignals = false;
}

// Keeps the slope start, so heading and distance still hold, and moves just the approach point. A
// loiter puts it one radius to the side: heading 0 and clockwise gives azimuth -270, which is
// east. A waypoint puts it on the slope start itself.
void LandingComplexItem::_recalcFromApproachModeChange()
{
    if (_ignoreRecalcSignals || !_landingCoordSet) {
        return;
    }
    const double heading = landingRaw(landingHeading());
    if (landingFlag(useLoiterToAlt())) {
        _finalApproachCoordinate = _slopeStartCoordinate.atDistanceAndAzimuth(
            landingRaw(loiterRadius()), (heading - 180) + (landingFlag(loiterClockwise()) ? -90 : 90));
    } else {
        _finalApproachCoordinate = _slopeStartCoordinate;
    }
    _finalApproachCoordinate.setAltitude(landingRaw(finalApproachAltitude()));
    _ignoreRecalcSignals = true;
    emit finalApproachCoordinateChanged(_finalApproachCoordinate);
    _refreshGlideSlope();
    _ignoreRecalcSignals = false;
}

// The inverse of the heading and distance calculation: both end points are given, and the slope
// start, heading and distance follow from them.
void LandingComplexItem::_recalcFromCoordinateChange()
{
    if (_ignoreRecalcSignals || !_landingCoordSet) {
        return;
    }
    double slopeDistance = 0;
    if (landingFlag(useLoiterToAlt())) {
        const double radius = landingRaw(loiterRadius());
        const double f = _landingCoordinate.distanceTo(_finalApproachCoordinate);
        const double g = _landingCoordinate.azimuthTo(_finalApproachCoordinate);
        // No tangent can be drawn from a point inside the circle, and asin of a ratio above 1
        // would give NaN, so the slope starts at the centre.
        if (radius > f) {
            _slopeStartCoordinate = _finalApproachCoordinate;
            slopeDistance = _landingCoordinate.distanceTo(_slopeStartCoordinate);
        } else {
            // The slope is the tangent from the landing point to the circle. With f = 500 and
            // radius 300, its length is 400 and the angle a about 36.87 degrees. A clockwise
            // centre at azimuth 233.13 puts the slope start at azimuth 270, so the heading becomes
            // 90. The turn direction picks one of the two possible tangents, with the opposite
            // sign to _recalcFromRadiusChange because the calculation runs the other way.
            const double a = std::asin(radius / f) * landingDegreesPerRadian;
            slopeDistance = std::sqrt(f * f - radius * radius);
            _slopeStartCoordinate =
                _landingCoordinate.atDistanceAndAzimuth(slopeDistance, g + (landingFlag(loiterClockwise()) ? a : -a));
        }
    } else {
        _slopeStartCoordinate = _finalApproachCoordinate;
        slopeDistance = _landingCoordinate.distanceTo(_slopeStartCoordinate);
    }
    // Both facts are connected to _recalcFromHeadingAndDistanceChange. Without the guard, writing
    // the heading would move the approach using the old distance before the new one is stored.
    _ignoreRecalcSignals = true;
    landingHeading()->setRawValue(_slopeStartCoordinate.azimuthTo(_landingCoordinate));
    landingDistance()->setRawValue(slopeDistance);
    emit slopeStartCoordinateChanged(_slopeStartCoordinate);
    _refreshGlideSlope();
    _ignoreRecalcSignals = false;
}

// The fact is the source of the altitude, and the coordinate holds a copy for those who read it.
// Saving and item generation take the value from the fact.
void LandingComplexItem::_updateFinalApproachCoodinateAltitudeFromFact()
{
    _finalApproachCoordinate.setAltitude(landingRaw(finalApproachAltitude()));
    emit finalApproachCoordinateChanged(_finalApproachCoordinate);
}

// Assigns directly instead of calling setLandingCoordinate, so editing the altitude before the
// pattern is placed does not count as placing it.
void LandingComplexItem::_updateLandingCoodinateAltitudeFromFact()
{
    _landingCoordinate.setAltitude(landingRaw(landingAltitude()));
    emit landingCoordinateChanged(_landingCoordinate);
}

// Decides whether the land start item carries the approach position. The command's description
// must allow a coordinate, and with ArduPilot that is further limited to exactly 4.2.0. Other
// firmware, or no manager vehicle, follows the description alone.
bool LandingComplexItem::_positionedLandStart() const
{
    const MissionCommandUIInfo *info = MissionCommandTree::instance()->getUIInfo(
        _controllerVehicle, OBKMAVLink::VehicleClass_t(_previousVTOLMode), MAV_CMD_DO_LAND_START);
    if (!info || !info->specifiesCoordinate()) {
        return false;
    }
    const Vehicle *manager = _masterController ? _masterController->managerVehicle() : nullptr;
    if (!manager || !manager->apmFirmware()) {
        return true;
    }
    return manager->firmwareMajorVersion() == 4 && manager->firmwareMinorVersion() == 2
           && manager->firmwarePatchVersion() == 0;
}

// The order is land start, speed, stop photos, stop video, approach, landing. _scanForItems reads
// exactly this order backwards, and lastSequenceNumber counts it, so a change here has to be made
// in all three.
void LandingComplexItem::appendMissionItems(QList<MissionItem *> &items, QObject *missionItemParent)
{
    int seqNum = _sequenceNumber;
    const int frame = _altitudesAreRelative ? MAV_FRAME_GLOBAL_RELATIVE_ALT : MAV_FRAME_GLOBAL;
    const double approachAltitude = float(landingRaw(finalApproachAltitude()));
    const double nan = std::numeric_limits<double>::quiet_NaN();

    if (_positionedLandStart()) {
        items.append(new MissionItem(seqNum++, MAV_CMD_DO_LAND_START, frame, 0, 0, 0, 0,
                                     _finalApproachCoordinate.latitude(), _finalApproachCoordinate.longitude(),
                                     approachAltitude, true, false, missionItemParent));
    } else {
        items.append(new MissionItem(seqNum++, MAV_CMD_DO_LAND_START, MAV_FRAME_MISSION, 0, 0, 0, 0, 0, 0, 0, true,
                                     false, missionItemParent));
    }
    // The scan recognises a speed item by 0 in param1, -1 in param3 and 0 in param4, so these have
    // to match there. The -1 leaves the throttle unchanged.
    if (landingFlag(useDoChangeSpeed())) {
        items.append(new MissionItem(seqNum++, MAV_CMD_DO_CHANGE_SPEED, MAV_FRAME_MISSION, 0,
                                     std::trunc(landingRaw(finalApproachSpeed())), -1, 0, 0, 0, 0, true, false,
                                     missionItemParent));
    }
    if (landingFlag(stopTakingPhotos())) {
        CameraSection::appendStopTakingPhotos(items, seqNum, missionItemParent);
    }
    if (landingFlag(stopTakingVideo())) {
        CameraSection::appendStopTakingVideo(items, seqNum, missionItemParent);
    }
    // The sign of the radius carries the turn direction: 75 counterclockwise is sent as -75, and
    // the scan turns it back into radius 75 with clockwise off.
    if (landingFlag(useLoiterToAlt())) {
        const double radius = landingRaw(loiterRadius());
        items.append(new MissionItem(seqNum++, MAV_CMD_NAV_LOITER_TO_ALT, frame, 1,
                                     landingFlag(loiterClockwise()) ? radius : -radius, 0, 1,
                                     _finalApproachCoordinate.latitude(), _finalApproachCoordinate.longitude(),
                                     approachAltitude, true, false, missionItemParent));
    } else {
        // NaN in param4 leaves the yaw to the vehicle. The scan expects it there, except with
        // ArduPilot.
        items.append(new MissionItem(seqNum++, MAV_CMD_NAV_WAYPOINT, frame, 0, 0, 0, nan,
                                     _finalApproachCoordinate.latitude(), _finalApproachCoordinate.longitude(),
                                     approachAltitude, true, false, missionItemParent));
    }
    items.append(_makeLandItem(seqNum++, _altitudesAreRelative, _landingCoordinate.latitude(),
                               _landingCoordinate.longitude(), landingRaw(landingAltitude()), missionItemParent));
}

// Searches from the end of the list for runs of simple items that form a landing pattern and
// replaces each with one item made by createPattern. isLandItem decides which landing command
// fits, so the scan itself is shared by the kinds of pattern. Returns whether at least one was
// replaced.
bool LandingComplexItem::_scanForItems(QmlObjectListModel *visualItems, bool flyView,
                                       PlanMasterController *masterController, const LandItemTest &isLandItem,
                                       const PatternFactory &createPattern)
{
    qCDebug(LandingComplexItemLog) << "VTOLLandingComplexItem::scanForItem count" << visualItems->count();
    // The shortest pattern has three items: land start, approach and landing.
    if (visualItems->count() <= 2) {
        return false;
    }
    const bool arduPilot = landingManagerRunsArduPilot(masterController);
    bool found = false;
    int i = visualItems->count();
    while (i >= 0) {
        // i is one past the assumed landing item. As an example, in a list of nine with land start
        // at 2, speed at 3, photos at 4 and 5, video at 6, approach at 7 and landing at 8, i = 9
        // matches.
        const MissionItem *land = landingSimpleItemAt(visualItems, i - 1);
        const MissionItem *approach = landingSimpleItemAt(visualItems, i - 2);
        bool recognised = land && isLandItem(*land) && approach;
        bool loiter = false;
        if (recognised) {
            const int landFrame = land->frame();
            // Both items must use the same frame, because the pattern has a single setting for
            // relative altitudes. ArduPilot may also hold 0 in param1 where other firmware has to
            // hold 1.
            if (approach->command() == MAV_CMD_NAV_LOITER_TO_ALT && approach->frame() == landFrame
                && approach->param3() == 0 && approach->param4() == 1
                && (approach->param1() == 1 || (arduPilot && approach->param1() == 0))) {
                loiter = true;
            } else if (approach->command() == MAV_CMD_NAV_WAYPOINT && approach->frame() == landFrame
                       && approach->param1() == 0 && approach->param2() == 0 && approach->param3() == 0
                       && !std::isnan(approach->param5()) && !std::isnan(approach->param6())
                       && (arduPilot || std::isnan(approach->param4()))) {
                loiter = false;
            } else {
                recognised = false;
            }
        }
        bool video = false, photos = false, speed = false;
        double speedValue = 0;
        int start = -1;
        if (recognised) {
            video = CameraSection::scanStopTakingVideo(visualItems, i - 3, false);
            // k is the index of the earliest item matched so far. In the example video at 6 gives
            // k = 6, photos at 4 and 5 move it to 4, speed at 3 gives s = 3, and the land start is
            // then looked for at 2. Without video k stays at the approach.
            int k = video ? i - 3 : i - 2;
            photos = CameraSection::scanStopTakingPhotos(visualItems, k - 2, false);
            if (photos) {
                k -= 2;
            }
            const MissionItem *speedItem = landingSimpleItemAt(visualItems, k - 1);
            int s = k;
            if (speedItem && speedItem->command() == MAV_CMD_DO_CHANGE_SPEED && speedItem->param1() == 0
                && speedItem->param2() >= -2 && speedItem->param3() == -1 && speedItem->param4() == 0) {
                speed = true;
                speedValue = speedItem->param2();
                s = k - 1;
            }
            const MissionItem *landStart = landingSimpleItemAt(visualItems, s - 1);
            recognised = landStart && landStart->command() == MAV_CMD_DO_LAND_START && landStart->param1() == 0
                         && landStart->param2() == 0 && landStart->param3() == 0 && landStart->param4() == 0
                         && landStart->param5() == 0 && landStart->param6() == 0 && landStart->param7() == 0;
            start = s - 1;
        }
        // One step back and try again with the preceding item as the landing.
        if (!recognised) {
            i--;
            continue;
        }

        // approach and land point into the visual items that are about to be removed, so their
        // values are copied first.
        const int landFrame = land->frame();
        const double approachLat = approach->param5();
        const double approachLon = approach->param6();
        const double approachAlt = approach->param7();
        const double approachRadius = approach->param2();
        const double landLat = land->param5();
        const double landLon = land->param6();
        const double landAlt = land->param7();
        // Counts the camera items as well, so the scans above must leave them in the list. Removal
        // always uses the same index because the rest of the list moves down; in the example 3 + 1
        // + 2 + 1 = 7 items from index 2 are removed.
        const int count = 3 + (speed ? 1 : 0) + (photos ? 2 : 0) + (video ? 1 : 0);
        for (int n = 0; n < count; n++) {
            visualItems->removeAt(start)->deleteLater();
        }

        LandingComplexItem *pattern = createPattern(masterController, flyView);
        // Values arrive one at a time, and a recalculation in between would mix scanned values
        // with defaults.
        pattern->_ignoreRecalcSignals = true;
        pattern->_altitudesAreRelative = landFrame == MAV_FRAME_GLOBAL_RELATIVE_ALT;
        // Set before the altitude, because this coordinate has none and the altitude fact's change
        // signal then fills it in.
        pattern->setFinalApproachCoordinate(QGeoCoordinate(approachLat, approachLon));
        pattern->finalApproachAltitude()->setRawValue(approachAlt);
        pattern->useDoChangeSpeed()->setRawValue(speed);
        pattern->useLoiterToAlt()->setRawValue(loiter);
        if (speed) {
            pattern->finalApproachSpeed()->setRawValue(speedValue);
        }
        if (loiter) {
            pattern->loiterRadius()->setRawValue(std::fabs(approachRadius));
            pattern->loiterClockwise()->setRawValue(approachRadius > 0);
        }
        // Written directly because setLandingCoordinate would treat this as the first placement
        // and replace the scanned approach with one derived from the default heading and distance.
        pattern->_landingCoordinate.setLatitude(landLat);
        pattern->_landingCoordinate.setLongitude(landLon);
        pattern->landingAltitude()->setRawValue(landAlt);
        pattern->stopTakingPhotos()->setRawValue(photos);
        pattern->stopTakingVideo()->setRawValue(video);
        // Has to be set, and the guard lowered, before the recalculation, which otherwise returns
        // without deriving the slope start, heading and distance.
        pattern->_landingCoordSet = true;
        pattern->_ignoreRecalcSignals = false;
        pattern->_recalcFromCoordinateChange();
        // Comes last, since the writes above mark the item dirty although it equals what was
        // scanned.
        pattern->setDirty(false);
        visualItems->insert(start, pattern);
        found = true;
        // Continues in front of the new pattern, so an earlier landing in the same list is found
        // too.
        i = start;
    }
    return found;
}

// Heading, distance and slope start are not written, because loading derives them from the two
// coordinates, the radius and the turn direction. The caller has to add version, type and
// complexItemType, which _readCommonJson requires.
QJsonObject LandingComplexItem::_writeCommonJson() const
{
    QJsonObject object;
    QGeoCoordinate approach = _finalApproachCoordinate;
    // The altitude fact is authoritative, so it replaces whatever the coordinate holds.
    approach.setAltitude(landingRaw(finalApproachAltitude()));
    QGeoCoordinate land = _landingCoordinate;
    land.setAltitude(landingRaw(landingAltitude()));
    QJsonValue value;
    GeoJsonHelper::saveGeoCoordinate(approach, true, value);
    object.insert(QString::fromLatin1(landingApproachCoordinateKey), value);
    object.insert(QString::fromLatin1(landingUseDoChangeSpeedKey), landingFlag(useDoChangeSpeed()));
    object.insert(QString::fromLatin1(landingFinalApproachSpeedKey), landingRaw(finalApproachSpeed()));
    GeoJsonHelper::saveGeoCoordinate(land, true, value);
    object.insert(QString::fromLatin1(landingLandCoordinateKey), value);
    object.insert(QString::fromLatin1(landingLoiterRadiusKey), landingRaw(loiterRadius()));
    object.insert(QString::fromLatin1(landingStopTakingPhotosKey), landingFlag(stopTakingPhotos()));
    object.insert(QString::fromLatin1(landingStopTakingVideoKey), landingFlag(stopTakingVideo()));
    object.insert(QString::fromLatin1(landingLoiterClockwiseKey), landingFlag(loiterClockwise()));
    object.insert(QString::fromLatin1(landingUseLoiterToAltKey), landingFlag(useLoiterToAlt()));
    object.insert(QString::fromLatin1(landingAltitudesAreRelativeKey), _altitudesAreRelative);
    return object;
}

// Checks the keys and the type before touching the item. A failure after that returns false with a
// part of the values already stored, so the item should not be used then.
bool LandingComplexItem::_readCommonJson(const QJsonObject &object, int sequenceNumber,
                                         const QString &complexItemType, bool useDeprecatedRelAltKeys,
                                         QString &errorString)
{
    const QList<JsonParsing::KeyValidateInfo> keys = {
        {"version", QJsonValue::Double, true},
        {"type", QJsonValue::String, true},
        {"complexItemType", QJsonValue::String, true},
        {landingLoiterCoordinateKey, QJsonValue::Array, false},
        {landingApproachCoordinateKey, QJsonValue::Array, false},
        {landingUseDoChangeSpeedKey, QJsonValue::Bool, false},
        {landingFinalApproachSpeedKey, QJsonValue::Double, false},
        {landingLoiterRadiusKey, QJsonValue::Double, true},
        {landingLoiterClockwiseKey, QJsonValue::Bool, true},
        {landingLandCoordinateKey, QJsonValue::Array, true},
        {landingStopTakingPhotosKey, QJsonValue::Bool, false},
        {landingStopTakingVideoKey, QJsonValue::Bool, false},
        {landingUseLoiterToAltKey, QJsonValue::Bool, false},
    };
    if (!JsonParsing::validateKeys(object, keys, errorString)) {
        return false;
    }
    const auto has = [&object](const char *key) { return object.contains(QString::fromLatin1(key)); };
    // Each of the two keys is optional by itself, but one must be there. The second validation is
    // run just to fail and fill errorString with the usual text for a missing key.
    if (!has(landingLoiterCoordinateKey) && !has(landingApproachCoordinateKey)) {
        (void) JsonParsing::validateKeys(object, {{landingApproachCoordinateKey, QJsonValue::Array, true}}, errorString);
        return false;
    }
    const QString type = object.value(QStringLiteral("type")).toString();
    const QString complexType = object.value(QStringLiteral("complexItemType")).toString();
    if (type != QLatin1String("ComplexItem") || complexType != complexItemType) {
        errorString = tr("%1 does not support loading this complex mission item type: %2:%3")
                          .arg(QCoreApplication::applicationName(), type, complexType);
        return false;
    }

    setSequenceNumber(sequenceNumber);
    _ignoreRecalcSignals = true;
    // Lowers the guard on each early return; left up, it would stop the pattern from ever
    // recalculating again.
    const auto fail = [this] {
        _ignoreRecalcSignals = false;
        return false;
    };
    if (useDeprecatedRelAltKeys) {
        if (!JsonParsing::validateKeys(object,
                                       {{landingLoiterAltitudeRelativeKey, QJsonValue::Bool, true},
                                        {landingLandAltitudeRelativeKey, QJsonValue::Bool, true}},
                                       errorString)) {
            return fail();
        }
        const bool loiterRelative = object.value(QString::fromLatin1(landingLoiterAltitudeRelativeKey)).toBool();
        const bool landRelative = object.value(QString::fromLatin1(landingLandAltitudeRelativeKey)).toBool();
        // The item has one setting for both altitudes, so differing flags cannot be kept. Both
        // become relative with their numbers unchanged, which is why the user is told to check the
        // plan.
        if (loiterRelative != landRelative) {
            showAppMessage(tr("Fixed Wing Landing Pattern: Setting the loiter and landing altitudes with different "
                              "settings for altitude relative is no longer supported. Both have been set to relative "
                              "altitude. Be sure to adjust/check your plan prior to flight."));
            _altitudesAreRelative = true;
        } else {
            _altitudesAreRelative = loiterRelative;
        }
    } else {
        if (!JsonParsing::validateKeys(object, {{landingAltitudesAreRelativeKey, QJsonValue::Bool, true}}, errorString)) {
            return fail();
        }
        _altitudesAreRelative = object.value(QString::fromLatin1(landingAltitudesAreRelativeKey)).toBool();
    }

    QGeoCoordinate approach;
    const QJsonValue approachValue = object.value(
        QString::fromLatin1(has(landingApproachCoordinateKey) ? landingApproachCoordinateKey : landingLoiterCoordinateKey));
    if (!GeoJsonHelper::loadGeoCoordinate(approachValue, true, approach, errorString)) {
        return fail();
    }
    // Stored without a signal; listeners are told at the end, when the other values are in place.
    _finalApproachCoordinate = approach;
    finalApproachAltitude()->setRawValue(approach.altitude());
    useDoChangeSpeed()->setRawValue(object.value(QString::fromLatin1(landingUseDoChangeSpeedKey)).toBool(false));
    // A missing speed falls back to the metadata default, so nothing from an earlier state of the
    // item remains.
    finalApproachSpeed()->setRawValue(has(landingFinalApproachSpeedKey)
                                          ? object.value(QString::fromLatin1(landingFinalApproachSpeedKey)).toDouble()
                                          : finalApproachSpeed()->rawDefaultValue().toDouble());

    QGeoCoordinate land;
    if (!GeoJsonHelper::loadGeoCoordinate(object.value(QString::fromLatin1(landingLandCoordinateKey)), true, land,
                                          errorString)) {
        return fail();
    }
    _landingCoordinate = land;
    landingAltitude()->setRawValue(land.altitude());

    loiterRadius()->setRawValue(object.value(QString::fromLatin1(landingLoiterRadiusKey)).toDouble());
    loiterClockwise()->setRawValue(object.value(QString::fromLatin1(landingLoiterClockwiseKey)).toBool());
    // Without this key the approach is taken as a loiter, while the other optional switches
    // default to off.
    useLoiterToAlt()->setRawValue(object.value(QString::fromLatin1(landingUseLoiterToAltKey)).toBool(true));
    stopTakingPhotos()->setRawValue(object.value(QString::fromLatin1(landingStopTakingPhotosKey)).toBool(false));
    stopTakingVideo()->setRawValue(object.value(QString::fromLatin1(landingStopTakingVideoKey)).toBool(false));

    _refreshGlideSlope();
    _landingCoordSet = true;
    _ignoreRecalcSignals = false;
    // Derives slope start, heading and distance from the loaded points. It needs _landingCoordSet
    // true and the guard down, so the two lines above must stay in front of it.
    _recalcFromCoordinateChange();
    // Announces both points after the derived values are known, so listeners see a complete
    // pattern.
    emit finalApproachCoordinateChanged(_finalApproachCoordinate);
    emit landingCoordinateChanged(_landingCoordinate);
    return true;
}
