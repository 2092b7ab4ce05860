/*
 * Turns vehicle signals into derived values and writes them to facts that the vehicle itself owns.
 * The constructor does the wiring: a change of position, home, ground station position or mission
 * index runs the matching slot, which reads its inputs afresh from the vehicle and its managers
 * and keeps no copy of them. A distance or bearing that cannot be worked out is stored as NaN, so
 * an old number never stays on show. Load progress takes a separate path, where two sources
 * compete for one displayed value.
 */
#include "VehicleDerivedTelemetry.h"

#include "FactSystem/Fact.h"
#include "FirmwarePlugin/FirmwarePlugin.h"
#include "MAVLink/ImageProtocolManager.h"
#include "MissionManager/MissionItem.h"
#include "PositionManager/OBKPositionManager.h"
#include "Utilities/OBKAppMessages.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/ParameterManager.h"
#include "MissionManager/GeoFenceManager.h"
#include "MissionManager/MissionManager.h"
#include "MissionManager/RallyPointManager.h"
#include "Vehicle/Vehicle.h"

#include <QtPositioning/QGeoCoordinate>

#include <cmath>
#include <limits>

OBK_LOGGING_CATEGORY(VehicleDerivedTelemetryLog, "Vehicle.VehicleDerivedTelemetry")

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One store serves all vehicles. As a function-local static it is built on first use, so it does
// not depend on the start-up order of other statics, and it stays an empty function until
// setImageStore() fills it.
VehicleDerivedTelemetry::ImageStore &imageStore()
{
    static VehicleDerivedTelemetry::ImageStore store;
    return store;
}

} // namespace

void VehicleDerivedTelemetry::setImageStore(ImageStore store)
{
    imageStore() = std::move(store);
}

// The vehicle is also the QObject parent and so deletes this object. Its parameter manager and the
// three plan managers must already exist, because they are connected without a null check; the
// image manager and the multi-vehicle manager may be null.
VehicleDerivedTelemetry::VehicleDerivedTelemetry(Vehicle *vehicle)
    : QObject(vehicle)
    , _vehicle(vehicle)
{
    (void) connect(vehicle, &Vehicle::coordinateChanged, this, &VehicleDerivedTelemetry::_updateDistanceHeadingHome);
    (void) connect(vehicle, &Vehicle::homePositionChanged, this, &VehicleDerivedTelemetry::_updateDistanceHeadingHome);
    (void) connect(vehicle, &Vehicle::coordinateChanged, this, &VehicleDerivedTelemetry::_updateDistanceHeadingGCS);
    (void) connect(OBKPositionManager::instance(), &OBKPositionManager::gcsPositionChanged, this,
                   &VehicleDerivedTelemetry::_updateDistanceHeadingGCS);
    (void) connect(vehicle, &Vehicle::hobbsMeterChanged, this, &VehicleDerivedTelemetry::_updateHobbsMeter);
    if (MultiVehicleManager *vehicles = MultiVehicleManager::instance()) {
        (void) connect(vehicles, &MultiVehicleManager::parameterReadyVehicleAvailableChanged, this,
                       &VehicleDerivedTelemetry::_vehicleParamLoaded);
    }
    (void) connect(vehicle->parameterManager(), &ParameterManager::loadProgressChanged, this,
                   [this](float value) { gotProgressUpdate(value, false); });
    if (ImageProtocolManager *images = vehicle->imageProtocolManager()) {
        (void) connect(images, &ImageProtocolManager::imageReady, this, [this](const QImage &image) {
            // The store is looked up for each picture rather than captured, so one installed after
            // this vehicle was created still receives its later pictures.
            if (const ImageStore &store = imageStore()) {
                store(_vehicle->id(), image);
            }
        });
    }
    _connectPlanManagers();
}

void VehicleDerivedTelemetry::_connectPlanManagers()
{
    MissionManager *missions = _vehicle->missionManager();
    (void) connect(missions, &MissionManager::currentIndexChanged, this, &VehicleDerivedTelemetry::_updateHeadingToNextWP);
    (void) connect(missions, &MissionManager::currentIndexChanged, this, &VehicleDerivedTelemetry::_updateMissionItemIndex);
    (void) connect(missions, &MissionManager::error, this, &VehicleDerivedTelemetry::_missionTransferError);
    (void) connect(_vehicle->geoFenceManager(), &GeoFenceManager::error, this,
                   &VehicleDerivedTelemetry::_geoFenceTransferError);
    (void) connect(_vehicle->rallyPointManager(), &RallyPointManager::error, this,
                   &VehicleDerivedTelemetry::_rallyPointTransferError);

    // The first load of each only matters once; the rally points come last of the three.
    _firstMissionLoad = connect(missions, &MissionManager::newMissionItemsAvailable, this,
                                [this] { (void) disconnect(_firstMissionLoad); });
    _firstGeoFenceLoad = connect(_vehicle->geoFenceManager(), &GeoFenceManager::loadComplete, this,
                                 [this] { (void) disconnect(_firstGeoFenceLoad); });
    // This load alone reports the initial plan request as complete, relying on the order above
    // without checking the other two. Disconnecting first makes it a one-time step: a later reload
    // of the rally points does not report it again.
    _firstRallyPointLoad = connect(_vehicle->rallyPointManager(), &RallyPointManager::loadComplete, this, [this] {
        (void) disconnect(_firstRallyPointLoad);
        _vehicle->_setInitialPlanRequestComplete();
    });
}

void VehicleDerivedTelemetry::_updateFlightTime()
{
    // Milliseconds become fractional seconds: 1500 is stored as 1.5.
    _vehicle->flightTime()->setRawValue(double(_vehicle->flightTimeMsecs()) / 1000.0);
}

void VehicleDerivedTelemetry::_updateDistanceHeadingHome()
{
    const QGeoCoordinate position = _vehicle->coordinate();
    const QGeoCoordinate home = _vehicle->homePosition();
    if (!position.isValid() || !home.isValid()) {
        _vehicle->distanceToHome()->setRawValue(kNaN);
        _vehicle->headingToHome()->setRawValue(kNaN);
        _vehicle->headingFromHome()->setRawValue(kNaN);
        return;
    }
    _vehicle->distanceToHome()->setRawValue(position.distanceTo(home));
    // The comparison is strict: at exactly 1.0 m, or at 0.8 m, the distance is still shown but
    // both bearings become NaN. With home 100 m due south of the vehicle, the bearing to home is
    // 180 and the one from home is 0.
    if (_vehicle->distanceToHome()->rawValue().toDouble() > kHomeHeadingMinMeters) {
        _vehicle->headingToHome()->setRawValue(position.azimuthTo(home));
        _vehicle->headingFromHome()->setRawValue(home.azimuthTo(position));
    } else {
        _vehicle->headingToHome()->setRawValue(kNaN);
        _vehicle->headingFromHome()->setRawValue(kNaN);
    }
}

void VehicleDerivedTelemetry::_updateDistanceHeadingGCS()
{
    const QGeoCoordinate position = _vehicle->coordinate();
    const QGeoCoordinate gcs = OBKPositionManager::instance()->gcsPosition();
    // Runs when either end moves, so each must be checked each time. Unlike the home bearings, the
    // bearing from the ground station has no minimum distance and is set whenever both positions
    // are valid.
    if (!position.isValid() || !gcs.isValid()) {
        _vehicle->distanceToGCS()->setRawValue(kNaN);
        _vehicle->headingFromGCS()->setRawValue(kNaN);
        return;
    }
    _vehicle->distanceToGCS()->setRawValue(position.distanceTo(gcs));
    _vehicle->headingFromGCS()->setRawValue(gcs.azimuthTo(position));
}

void VehicleDerivedTelemetry::_updateHeadingToNextWP()
{
    const MissionManager *missions = _vehicle->missionManager();
    const int index = missions->currentIndex();
    const QList<MissionItem *> &items = missions->missionItems();
    const QGeoCoordinate position = _vehicle->coordinate();
    // Starts as NaN and is replaced only if every check below passes, so a missing item, an
    // unusable position or a target too close all clear the previous heading.
    double heading = kNaN;
    // An index of -1 means there is no current item. The upper bound guards against an index that
    // does not fit the list held at this moment, which would make at() fail.
    if (index != -1 && index < items.count()) {
        const MissionItem *item = items.at(index);
        // Longitude 0 marks an item without a position; NaN is not 0 and passes.
        if (item->param6() != 0.0) {
            // A NaN longitude gets this far, but isValid() then rejects the target and the heading
            // stays NaN.
            const QGeoCoordinate target(item->param5(), item->param6(), item->param7());
            if (position.isValid() && target.isValid() && position.distanceTo(target) > kNextWaypointMinMeters) {
                heading = position.azimuthTo(target);
            }
        }
    }
    _vehicle->headingToNextWP()->setRawValue(heading);
}

void VehicleDerivedTelemetry::_updateMissionItemIndex()
{
    int index = _vehicle->missionManager()->currentIndex();
    // Both firmware families show the home item as 0.
    if (!_vehicle->firmwarePlugin()->sendHomePositionToVehicle()) {
        // Without a home item in the uploaded mission the vehicle's first item has index 0 and is
        // shown as 1, leaving 0 for home; no current item, -1, is then shown as 0. Where home is
        // sent, the index is shown unchanged.
        ++index;
    }
    _vehicle->missionItemIndex()->setRawValue(index);
}

void VehicleDerivedTelemetry::_updateHobbsMeter()
{
    _vehicle->hobbs()->setRawValue(_vehicle->firmwarePlugin()->getHobbsMeter(_vehicle));
}

void VehicleDerivedTelemetry::_vehicleParamLoaded(bool ready)
{
    if (ready) {
        // Emitting the vehicle's own signal leads back to _updateHobbsMeter() through the
        // constructor's connection, and other listeners to that signal are told as well.
        emit _vehicle->hobbsMeterChanged();
    }
}

void VehicleDerivedTelemetry::gotProgressUpdate(float progressValue, bool fromConnectSequence)
{
    const bool sequenceRunning = !_vehicle->initialConnectComplete();
    // While the connect sequence runs, only its own progress is shown.
    if (!fromConnectSequence && sequenceRunning) {
        return;
    }
    // A report from the sequence that arrives once it has completed resets the display to 0. For
    // example, during the sequence a parameter value of 0.4 is dropped and a sequence value of
    // 0.25 is shown; afterwards the parameter value 0.4 is shown, while any sequence value becomes
    // 0.
    if (fromConnectSequence && !sequenceRunning) {
        progressValue = 0;
    }
    _vehicle->_setLoadProgress(progressValue);
}

void VehicleDerivedTelemetry::_missionTransferError(int errorCode, const QString &errorMsg)
{
    Q_UNUSED(errorCode)
    showAppMessage(tr("Mission transfer failed. Error: %1").arg(errorMsg));
}

void VehicleDerivedTelemetry::_geoFenceTransferError(int errorCode, const QString &errorMsg)
{
    Q_UNUSED(errorCode)
    showAppMessage(tr("GeoFence transfer failed. Error: %1").arg(errorMsg));
}

void VehicleDerivedTelemetry::_rallyPointTransferError(int errorCode, const QString &errorMsg)
{
    Q_UNUSED(errorCode)
    showAppMessage(tr("Rally Point transfer failed. Error: %1").arg(errorMsg));
}
