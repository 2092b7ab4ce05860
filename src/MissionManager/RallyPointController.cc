/*
 * Holds the rally points of the plan being edited and moves them between the editor, the plan file
 * and the vehicle. Points from a file (load) and from the vehicle (_managerLoadComplete) both pass
 * through _replacePoints, after which the caller clears the dirty flag and selects the first
 * point. Each point made here is watched, so a later coordinate change marks the section dirty.
 * Transfers go through _rallyPointManager, which follows the manager vehicle, and a finished
 * download comes back as its loadComplete signal.
 */
#include "RallyPointController.h"

#include "MissionManager/PlanMasterController.h"
#include "MissionManager/RallyPoint.h"
#include "MissionManager/RallyPointManager.h"
#include "MAVLink/OBKMAVLink.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Parsing/GeoJsonHelper.h"
#include "Utilities/Parsing/JsonParsing.h"
#include "Vehicle/Vehicle.h"

#include "mavlink_enums.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtQml/QJSEngine>
#include <QtQml/qqml.h>

OBK_LOGGING_CATEGORY(RallyPointControllerLog, "PlanManager.RallyPointController")

namespace {

// The version save writes and the only one whose points load reads; version 1 is accepted but
// yields no points.
constexpr int kRallyVersion = 2;
const QString kVersionKey = QStringLiteral("version");
const QString kPointsKey = QStringLiteral("points");

double defaultMissionItemAltitude()
{
    const SettingsManager *manager = SettingsManager::instance();
    AppSettings *settings = manager ? manager->appSettings() : nullptr;
    return settings ? settings->defaultMissionItemAltitude()->rawValue().toDouble() : 0.0;
}

} // namespace

static void obkRegisterRallyPointControllerQmlType()
{
    qmlRegisterUncreatableType<RallyPointController>("OBK", 1, 0, "RallyPointController",
                                                     QStringLiteral("Reference only"));
}
// Runs when the application object is constructed, so the type is known before QML is loaded. QML
// can name it but not create one.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterRallyPointControllerQmlType)

RallyPointController::RallyPointController(PlanMasterController *masterController, QObject *parent)
    : PlanElementController(masterController, parent)
    , _rallyPointManager(_managerVehicle ? _managerVehicle->rallyPointManager() : nullptr)
{
    _planManager = _rallyPointManager;
    QJSEngine::setObjectOwnership(&_points, QJSEngine::CppOwnership);
    (void) connect(&_points, &QmlObjectListModel::countChanged, this, &RallyPointController::containsItemsChanged);
}

RallyPointController::~RallyPointController() = default;

const QLoggingCategory &RallyPointController::_log() const
{
    return RallyPointControllerLog();
}

QString RallyPointController::editorQml() const
{
    return QStringLiteral("qrc:/FirmwarePlugin/RallyPointEditor.qml");
}

void RallyPointController::_managerVehicleChanged(Vehicle *managerVehicle)
{
    // Cleared first so that the early return below leaves no pointer to the previous vehicle's
    // manager.
    _rallyPointManager = nullptr;
    PlanElementController::_managerVehicleChanged(managerVehicle);
    if (!_managerVehicle) {
        qWarning() << "RallyPointController::managerVehicleChanged managerVehicle=NULL";
        return;
    }

    _rallyPointManager = _managerVehicle->rallyPointManager();
    _bindPlanManager(_rallyPointManager);
    // Recorded with the vehicle's other connections: one left over from an earlier vehicle would
    // let that manager's loadComplete replace the points with those of the new manager.
    _managerVehicleConnections.append(
        connect(_rallyPointManager, &RallyPointManager::loadComplete, this, &RallyPointController::_managerLoadComplete));
    emit supportedChanged(supported());
}

// The altitude in `point` is replaced. It comes from the last point in the list; for a first point
// it is the mission altitude setting on a fixed wing and the metadata default on other vehicles.
// If the last point is at 60, the new one also gets 60.
void RallyPointController::addPoint(const QGeoCoordinate &point)
{
    double altitude = RallyPoint::defaultAltitude();
    if (_points.count() > 0) {
        altitude = _points.value<RallyPoint *>(_points.count() - 1)->coordinate().altitude();
    } else if (_masterController && _masterController->controllerVehicle()
               && OBKMAVLink::vehicleClass(_masterController->controllerVehicle()->vehicleType())
                      == OBKMAVLink::VehicleClassFixedWing) {
        altitude = defaultMissionItemAltitude();
    }

    QGeoCoordinate coordinate = point;
    coordinate.setAltitude(altitude);
    auto *rallyPoint = new RallyPoint(coordinate, this);
    _watchPoint(rallyPoint);
    _points.insert(_points.count(), rallyPoint);
    setCurrentRallyPoint(rallyPoint);
    setDirty(true);
}

// An object that is not in the list removes nothing and leaves the dirty flag alone, but the
// selection still moves to the last point.
void RallyPointController::removePoint(QObject *rallyPoint)
{
    int index = 0;
    bool removed = false;
    for (; index < _points.count(); ++index) {
        if (_points.objectAt(index) == rallyPoint) {
            // deleteLater keeps the object alive until control is back in the event loop, so the
            // selection can move off it first.
            _points.removeAt(index)->deleteLater();
            removed = true;
        }
    }
    // The vehicle keeps a removed point until the plan goes out again: the plan must say so.
    if (removed) {
        setDirty(true);
    }
    // The walk ends past the last point: the point selected is the last one remaining.
    if (_points.count() > 0) {
        // With A, B and C in the list, removing B leaves a count of 2 and index 2, so min(2, 1)
        // selects C. Removing C ends with index 3 and selects B.
        setCurrentRallyPoint(_points.objectAt(std::max(0, std::min(index, _points.count() - 1))));
    } else {
        setCurrentRallyPoint(nullptr);
    }
}

void RallyPointController::setCurrentRallyPoint(QObject *rallyPoint)
{
    if (rallyPoint != _currentRallyPoint) {
        _currentRallyPoint = rallyPoint;
        emit currentRallyPointChanged(rallyPoint);
    }
}

void RallyPointController::_setFirstPointCurrent()
{
    setCurrentRallyPoint(_points.count() > 0 ? _points.objectAt(0) : nullptr);
}

bool RallyPointController::supported() const
{
    return _managerVehicle && (_managerVehicle->capabilityBits() & MAV_PROTOCOL_CAPABILITY_MISSION_RALLY);
}

bool RallyPointController::containsItems() const
{
    return _points.count() > 0;
}

void RallyPointController::setDirty(bool dirty)
{
    if (dirty != _dirty) {
        _dirty = dirty;
        emit dirtyChanged(dirty);
    }
}

void RallyPointController::removeAll()
{
    _points.clearAndDeleteContents();
    setDirty(true);
    setCurrentRallyPoint(nullptr);
}

// Leaves the dirty flag as it is. An empty list still writes an empty array, because load requires
// the key.
void RallyPointController::save(QJsonObject &json)
{
    json[kVersionKey] = kRallyVersion;
    QJsonArray points;
    for (int i = 0; i < _points.count(); ++i) {
        QJsonValue point;
        GeoJsonHelper::saveGeoCoordinate(_points.value<RallyPoint *>(i)->coordinate(), true, point);
        points.append(point);
    }
    json[kPointsKey] = points;
}

// The old points go before anything is checked, so a failed load leaves the list empty and the
// section dirty. On a clean section a successful load emits dirtyChanged twice, true from
// removeAll and then false.
bool RallyPointController::load(const QJsonObject &json, QString &errorString)
{
    removeAll();
    errorString.clear();

    if (json.contains(kVersionKey) && json.value(kVersionKey).toInt() == 1) {
        return true;
    }
    // These names are spelled out again here and must stay the same as kVersionKey and kPointsKey.
    const QList<JsonParsing::KeyValidateInfo> keys = {
        {"version", QJsonValue::Double, true},
        {"points", QJsonValue::Array, true},
    };
    if (!JsonParsing::validateKeys(json, keys, errorString)) {
        return false;
    }
    // toInt gives 0 for a number that is not whole, so a version of 2.5 is refused here as well.
    if (json.value(kVersionKey).toInt() != kRallyVersion) {
        errorString = tr("Rally Points supports version %1").arg(kRallyVersion);
        return false;
    }
    QVariantList points;
    if (!GeoJsonHelper::loadGeoCoordinateArray(json.value(kPointsKey), true, points, errorString)) {
        errorString = tr("Rally: %1").arg(errorString);
        return false;
    }
    QList<QGeoCoordinate> coordinates;
    coordinates.reserve(points.count());
    for (const QVariant &point : std::as_const(points)) {
        coordinates.append(point.value<QGeoCoordinate>());
    }
    _replacePoints(coordinates);
    setDirty(false);
    _setFirstPointCurrent();
    return true;
}

// Touches neither the dirty flag nor the selection, which may still name a point of the old list:
// callers must set both afterwards.
void RallyPointController::_replacePoints(const QList<QGeoCoordinate> &coordinates)
{
    _points.clearAndDeleteContents();
    QList<QObject *> points;
    points.reserve(coordinates.count());
    for (const QGeoCoordinate &coordinate : coordinates) {
        auto *rallyPoint = new RallyPoint(coordinate, this);
        _watchPoint(rallyPoint);
        points.append(rallyPoint);
    }
    _points.append(points);
}

// Connected after the point is constructed, so the signal from its constructor does not count as
// an edit. Both setCoordinate and edits of the facts arrive here, which is why the point's own
// dirty flag is not needed.
void RallyPointController::_watchPoint(RallyPoint *rallyPoint)
{
    (void) connect(rallyPoint, &RallyPoint::coordinateChanged, this, [this] { setDirty(true); });
}

// When _canTransfer refuses, the dirty flag keeps its value. An empty list is sent like any other.
void RallyPointController::sendToVehicle()
{
    if (_canTransfer("sendToVehicle")) {
        qCDebug(RallyPointControllerLog) << "RallyPointController::sendToVehicle";
        QList<QGeoCoordinate> coordinates;
        coordinates.reserve(_points.count());
        for (int i = 0; i < _points.count(); ++i) {
            coordinates.append(_points.value<RallyPoint *>(i)->coordinate());
        }
        // Clean from the send on, as the mission: an edit made after it marks the plan unsaved
        // again, also when the vehicle refuses the upload (which the plan's upload flag keeps).
        setDirty(false);
        _rallyPointManager->sendToVehicle(coordinates);
    }
}

// Clears the vehicle only; the points in the editor and their dirty flag stay.
void RallyPointController::removeAllFromVehicle()
{
    if (_canTransfer("removeAllFromVehicle")) {
        _rallyPointManager->removeAll();
    }
}

// Fly view takes whatever the vehicle has; plan view takes it when it was requested or when there
// is nothing to lose. With 4 points in plan view, an unrequested download of 2 changes nothing and
// emits no loadComplete, while a requested one replaces the 4.
void RallyPointController::_managerLoadComplete()
{
    // In plan view the points being edited stay unless the vehicle's were asked for.
    if (!_flyView && !_itemsRequested && _points.count() > 0) {
        _itemsRequested = false;
        return;
    }
    _replacePoints(_rallyPointManager->points());
    setDirty(false);
    _setFirstPointCurrent();
    emit loadComplete();
    _itemsRequested = false;
}

// Returns false when the vehicle's points were taken over at once, and true when they were not:
// offline, before the initial plan request is complete, or during a transfer.
bool RallyPointController::showPlanFromManagerVehicle()
{
    qCDebug(RallyPointControllerLog) << "showPlanFromManagerVehicle _flyView" << _flyView;
    if (_offline()) {
        qCCritical(RallyPointControllerLog) << "RallyPointController::showPlanFromManagerVehicle called while offline";
        return true;
    }
    if (!_managerVehicle->initialPlanRequestComplete()) {
        qCDebug(RallyPointControllerLog) << "showPlanFromManagerVehicle: !initialPlanRequestComplete, wait for signal";
        return true;
    }
    if (syncInProgress()) {
        qCDebug(RallyPointControllerLog) << "showPlanFromManagerVehicle: syncInProgress wait for signal";
        return true;
    }
    qCDebug(RallyPointControllerLog) << "showPlanFromManagerVehicle: sync complete";
    // Without this, _managerLoadComplete would keep the points already in plan view; it resets the
    // flag when done.
    _itemsRequested = true;
    _managerLoadComplete();
    return false;
}
