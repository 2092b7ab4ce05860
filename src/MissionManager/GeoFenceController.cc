/*
 * Holds the fence of a plan while it is edited and carries it between the plan file, the editor
 * and the vehicle. Edits reach _setDirty() through signals of the shape lists, the return point
 * and its altitude. _fillingFromVehicle mutes that path while the vehicle's fence is copied in,
 * and _cleaning mutes the lists while their shapes are marked clean. A request for the vehicle's
 * fence ends in _managerLoadComplete(), called at once or by the manager's signal. Apart from the
 * plan, the controller follows the circular fence that the firmware keeps in its parameters.
 */
#include "GeoFenceController.h"

#include "MissionManager/GeoFenceManager.h"
#include "MissionManager/PlanMasterController.h"
#include "QmlControls/OBKFenceCircle.h"
#include "QmlControls/OBKFencePolygon.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Parsing/GeoJsonHelper.h"
#include "Utilities/Parsing/JsonParsing.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include "mavlink_enums.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtQml/QJSEngine>

#include <algorithm>

OBK_LOGGING_CATEGORY(GeoFenceControllerLog, "PlanManager.GeoFenceController")

namespace {

// The first number marks the fence as a whole, the second each polygon and circle in it. load()
// compares both for equality, so raising one makes it refuse files written with the number before.
constexpr int kFenceVersion = 2;
constexpr int kShapeVersion = 1;
// A new shape covers at most this many metres from its centre.
constexpr double kMaxHalfSize = 1500.0;

// The key lists in load() repeat these names as literals, so a renamed key has to change in both
// places.
const QString kVersionKey = QStringLiteral("version");
const QString kPolygonsKey = QStringLiteral("polygons");
const QString kCirclesKey = QStringLiteral("circles");
const QString kBreachReturnKey = QStringLiteral("breachReturn");
const QString kInclusionKey = QStringLiteral("inclusion");
const QString kCircleKey = QStringLiteral("circle");
const QString kCenterKey = QStringLiteral("center");
const QString kRadiusKey = QStringLiteral("radius");

const QString kPx4CircularFenceParam = QStringLiteral("GF_MAX_HOR_DIST");
const QString kApmFenceRadiusParam = QStringLiteral("FENCE_RADIUS");
const QString kApmFenceEnableParam = QStringLiteral("FENCE_ENABLE");
const QString kApmFenceTypeParam = QStringLiteral("FENCE_TYPE");
// The circle bit of ArduPilot's FENCE_TYPE.
constexpr unsigned kApmCircleFenceBit = 2;

// Shared by every controller for the life of the process (never destroyed, so its entries stay reachable).
const QMap<QString, FactMetaData *> &metaDataMap()
{
    static const auto *map = new QMap<QString, FactMetaData *>(
        FactMetaData::createMapFromJsonFile(QStringLiteral(":/json/BreachReturn.FactMetaData.json"), nullptr));
    return *map;
}

double defaultMissionItemAltitude()
{
    // Without a settings manager or application settings the altitude falls back to 0.
    const SettingsManager *manager = SettingsManager::instance();
    AppSettings *settings = manager ? manager->appSettings() : nullptr;
    return settings ? settings->defaultMissionItemAltitude()->rawValue().toDouble() : 0.0;
}

// The centre, width and height (metres) of the map area between two corners.
struct MapArea
{
    QGeoCoordinate center;
    double width = 0;
    double height = 0;
};

MapArea mapArea(const QGeoCoordinate &topLeft, const QGeoCoordinate &bottomRight)
{
    // The two missing corners take the latitude of one given corner and the longitude of the
    // other.
    const QGeoCoordinate topRight(topLeft.latitude(), bottomRight.longitude());
    const QGeoCoordinate bottomLeft(bottomRight.latitude(), topLeft.longitude());
    MapArea area;
    area.width = topLeft.distanceTo(topRight);
    area.height = topLeft.distanceTo(bottomLeft);
    // Walks half the height south and half the width east from the top left corner: 100 m and 200
    // m for an area 400 m wide and 200 m high. Averaging the longitudes would fail across the 180°
    // meridian, where 179 and -179 average to 0.
    area.center = QGeoCoordinate(topLeft.atDistanceAndAzimuth(area.height * 0.5, 180).latitude(),
                                 topLeft.atDistanceAndAzimuth(area.width * 0.5, 90).longitude());
    return area;
}

} // namespace

GeoFenceController::GeoFenceController(PlanMasterController *masterController, QObject *parent)
    : PlanElementController(masterController, parent)
    , _breachReturnDefaultAltitude(defaultMissionItemAltitude())
{
    // These objects are members of the controller, so the QML engine must not take them over and
    // delete them when it collects garbage.
    QJSEngine::setObjectOwnership(&_polygons, QJSEngine::CppOwnership);
    QJSEngine::setObjectOwnership(&_circles, QJSEngine::CppOwnership);
    QJSEngine::setObjectOwnership(&_breachReturnAltitudeFact, QJSEngine::CppOwnership);
    _breachReturnAltitudeFact.setMetaData(metaDataMap().value(QStringLiteral("Altitude")));
    // Set before the connections below exist, so the starting altitude does not count as an edit.
    _breachReturnAltitudeFact.setRawValue(_breachReturnDefaultAltitude);

    (void) connect(&_polygons, &QmlObjectListModel::countChanged, this, &GeoFenceController::containsItemsChanged);
    (void) connect(&_circles, &QmlObjectListModel::countChanged, this, &GeoFenceController::containsItemsChanged);
    (void) connect(this, &GeoFenceController::breachReturnPointChanged, this, &GeoFenceController::_setDirty);
    (void) connect(&_breachReturnAltitudeFact, &Fact::rawValueChanged, this, &GeoFenceController::_setDirty);
    // A list repeats the flag of a shape it holds whatever its value; only a shape made dirty
    // dirties the fence, or cleaning the shapes would dirty it again.
    for (QmlObjectListModel *list : {&_polygons, &_circles}) {
        (void) connect(list, &QmlObjectListModel::dirtyChanged, this, [this](bool dirty) {
            if (dirty && !_cleaning) {
                _setDirty();
            }
        });
    }
}

GeoFenceController::~GeoFenceController() = default;

const QLoggingCategory &GeoFenceController::_log() const
{
    return GeoFenceControllerLog();
}

void GeoFenceController::_managerVehicleChanged(Vehicle *managerVehicle)
{
    // The facts and the manager belong to the vehicle being left, so they are let go before the
    // base class switches to the new one.
    if (_managerVehicle) {
        _unbindParameterFacts();
        _geoFenceManager = nullptr;
    }
    PlanElementController::_managerVehicleChanged(managerVehicle);
    if (!_managerVehicle) {
        qCWarning(GeoFenceControllerLog) << "GeoFenceController::managerVehicleChanged managerVehicle=nullptr";
        return;
    }

    _geoFenceManager = _managerVehicle->geoFenceManager();
    _bindPlanManager(_geoFenceManager);
    _managerVehicleConnections += {
        connect(_geoFenceManager, &GeoFenceManager::loadComplete, this, &GeoFenceController::_managerLoadComplete),
        connect(_managerVehicle->parameterManager(), &ParameterManager::parametersReadyChanged, this,
                &GeoFenceController::_parametersReady),
    };

    // The parameters may have been ready before the connection was made, and no signal would
    // follow then. If they are not, the existence checks bind nothing and the signal brings a
    // second run.
    _parametersReady();
    emit supportedChanged(supported());
}

void GeoFenceController::_unbindParameterFacts()
{
    // Loops over the addresses of the members, so that each pointer is also reset and not just
    // disconnected.
    for (Fact **fact : {&_px4ParamCircularFenceFact, &_apmParamCircularFenceRadiusFact,
                        &_apmParamCircularFenceEnabledFact, &_apmParamCircularFenceTypeFact}) {
        if (*fact) {
            (void) disconnect(*fact, nullptr, this, nullptr);
            *fact = nullptr;
        }
    }
}

void GeoFenceController::_parametersReady()
{
    // This can run more than once for a vehicle. Without the unbinding a fact would be connected
    // twice and report each change twice.
    _unbindParameterFacts();

    if (_managerVehicle && !_managerVehicle->isOfflineEditingVehicle()) {
        const ParameterManager *parameters = _managerVehicle->parameterManager();
        if (_managerVehicle->firmwareType() == MAV_AUTOPILOT_PX4) {
            if (parameters->parameterExists(-1, kPx4CircularFenceParam)) {
                _px4ParamCircularFenceFact = parameters->getParameter(-1, kPx4CircularFenceParam);
                (void) connect(_px4ParamCircularFenceFact, &Fact::rawValueChanged, this,
                               &GeoFenceController::paramCircularFenceChanged);
            }
        } else if (_managerVehicle->firmwareType() == MAV_AUTOPILOT_ARDUPILOTMEGA) {
            // All three are bound or none, since paramCircularFence() needs the enable switch and
            // the type to know whether the radius counts.
            if (parameters->parameterExists(-1, kApmFenceRadiusParam)
                && parameters->parameterExists(-1, kApmFenceEnableParam)
                && parameters->parameterExists(-1, kApmFenceTypeParam)) {
                _apmParamCircularFenceRadiusFact = parameters->getParameter(-1, kApmFenceRadiusParam);
                _apmParamCircularFenceEnabledFact = parameters->getParameter(-1, kApmFenceEnableParam);
                _apmParamCircularFenceTypeFact = parameters->getParameter(-1, kApmFenceTypeParam);
                for (Fact *fact : {_apmParamCircularFenceRadiusFact, _apmParamCircularFenceEnabledFact,
                                   _apmParamCircularFenceTypeFact}) {
                    (void) connect(fact, &Fact::rawValueChanged, this, &GeoFenceController::paramCircularFenceChanged);
                }
            }
        }
    }

    // Emitted even when nothing was bound, because the value may just have dropped to 0 with the
    // change of vehicle.
    emit paramCircularFenceChanged();
}

double GeoFenceController::paramCircularFence() const
{
    // Reads the parameters afresh instead of using the bound facts, which only serve to announce
    // changes. A result of 0 stands for no circular fence.
    if (!_managerVehicle || _managerVehicle->isOfflineEditingVehicle()) {
        return 0;
    }
    const ParameterManager *parameters = _managerVehicle->parameterManager();
    if (_managerVehicle->firmwareType() == MAV_AUTOPILOT_PX4) {
        return parameters->parameterExists(-1, kPx4CircularFenceParam)
                   ? parameters->getParameter(-1, kPx4CircularFenceParam)->rawValue().toDouble()
                   : 0;
    }
    if (_managerVehicle->firmwareType() == MAV_AUTOPILOT_ARDUPILOTMEGA) {
        if (!parameters->parameterExists(-1, kApmFenceRadiusParam)
            || !parameters->parameterExists(-1, kApmFenceEnableParam)
            || !parameters->parameterExists(-1, kApmFenceTypeParam)) {
            return 0;
        }
        const bool enabled = parameters->getParameter(-1, kApmFenceEnableParam)->rawValue().toBool();
        const unsigned type = parameters->getParameter(-1, kApmFenceTypeParam)->rawValue().toUInt();
        // The type is a set of bits, of which only the circle bit matters here. With the fence
        // enabled and a radius of 300, type 7 contains bit 2 and gives 300, while type 5 does not
        // and gives 0.
        return enabled && (type & kApmCircleFenceBit)
                   ? parameters->getParameter(-1, kApmFenceRadiusParam)->rawValue().toDouble()
                   : 0;
    }
    return 0;
}

void GeoFenceController::setBreachReturnPoint(const QGeoCoordinate &breachReturnPoint)
{
    // Two unset coordinates compare equal, so clearing a return point that was never set neither
    // marks the fence dirty nor emits anything.
    if (breachReturnPoint == _breachReturnPoint) {
        return;
    }
    _breachReturnPoint = breachReturnPoint;
    // The signal below leads to _setDirty() as well. Calling it first means that listeners of the
    // signal already find the fence dirty, whatever the order of their connections.
    _setDirty();
    emit breachReturnPointChanged(breachReturnPoint);
}

void GeoFenceController::_setDirty()
{
    // Raises the flag only for edits. Values copied from the vehicle come through the same signals
    // and are held back here.
    if (_fillingFromVehicle) {
        return;
    }
    if (!_dirty) {
        _dirty = true;
        emit dirtyChanged(true);
    }
}

void GeoFenceController::setDirty(bool dirty)
{
    // The flag has to differ for anything to happen: on a fence already clean, the shapes and
    // lists are not visited.
    if (dirty == _dirty) {
        return;
    }
    _dirty = dirty;
    if (!dirty) {
        // The fence flag is already false at this point. A list reporting dirty during the loops
        // would raise it again and send out dirtyChanged(true) in the middle of the clean-up.
        _cleaning = true;
        for (int i = 0; i < _polygons.count(); ++i) {
            auto *polygon = _polygons.value<OBKFencePolygon *>(i);
            if (polygon->dirty()) {
                polygon->setDirty(false);
            }
        }
        for (int i = 0; i < _circles.count(); ++i) {
            auto *circle = _circles.value<OBKFenceCircle *>(i);
            if (circle->dirty()) {
                circle->setDirty(false);
            }
        }
        // A list stays dirty once a shape was added: later clean-ups of its shapes would report it.
        _polygons.setDirty(false);
        _circles.setDirty(false);
        // Lowered before the signal, so an edit made by a listener of dirtyChanged counts again.
        _cleaning = false;
    }
    emit dirtyChanged(dirty);
}

void GeoFenceController::removeAll()
{
    // Only the position is reset; the altitude fact keeps its value. Removing a point that was set
    // marks the fence dirty.
    setBreachReturnPoint(QGeoCoordinate());
    _polygons.clearAndDeleteContents();
    _circles.clearAndDeleteContents();
}

bool GeoFenceController::supported() const
{
    return _managerVehicle && (_managerVehicle->capabilityBits() & MAV_PROTOCOL_CAPABILITY_MISSION_FENCE);
}

bool GeoFenceController::containsItems() const
{
    // A return point alone does not count as an item here, whereas _editorFenceEmpty() does take
    // it into account.
    return _polygons.count() > 0 || _circles.count() > 0;
}

void GeoFenceController::addInclusionPolygon(const QGeoCoordinate &topLeft, const QGeoCoordinate &bottomRight)
{
    const MapArea area = mapArea(topLeft, bottomRight);
    // The new shape fills the middle three quarters of the visible map. A map of 1000 by 800 m
    // gives half sizes of 375 and 300 m; at a width of 5000 m the 1875 m are cut to 1500.
    const double halfWidth = std::min(area.width * 0.5 * 0.75, kMaxHalfSize);
    const double halfHeight = std::min(area.height * 0.5 * 0.75, kMaxHalfSize);

    // An azimuth of -90 points west. From the middles of the left and right sides, steps north and
    // south give the corners, clockwise from the top left.
    const QGeoCoordinate centerLeft = area.center.atDistanceAndAzimuth(halfWidth, -90);
    const QGeoCoordinate centerRight = area.center.atDistanceAndAzimuth(halfWidth, 90);
    const QList<QGeoCoordinate> vertices = {
        centerLeft.atDistanceAndAzimuth(halfHeight, 0),
        centerRight.atDistanceAndAzimuth(halfHeight, 0),
        centerRight.atDistanceAndAzimuth(halfHeight, 180),
        centerLeft.atDistanceAndAzimuth(halfHeight, 180),
    };

    auto *polygon = new OBKFencePolygon(true, this);
    polygon->appendVertices(vertices);
    _polygons.append(polygon);
    // The new polygon is already in the list and is switched off with the others, so it has to be
    // made interactive afterwards. That leaves one interactive shape among both lists.
    clearAllInteractive();
    polygon->setInteractive(true);
}

void GeoFenceController::addInclusionCircle(const QGeoCoordinate &topLeft, const QGeoCoordinate &bottomRight)
{
    const MapArea area = mapArea(topLeft, bottomRight);
    // The shorter side decides, so that the circle fits the map both ways: 1000 by 800 m gives
    // three quarters of 400, a radius of 300 m.
    const double radius = std::min(std::min(area.width * 0.5, area.height * 0.5) * 0.75, kMaxHalfSize);

    auto *circle = new OBKFenceCircle(area.center, radius, true, this);
    _circles.append(circle);
    clearAllInteractive();
    circle->setInteractive(true);
}

void GeoFenceController::deletePolygon(int index)
{
    if (index >= 0 && index < _polygons.count()) {
        // The polygon leaves the list at once but is deleted later, from the event loop, so code
        // still running on its behalf can finish. An index out of range is ignored.
        _polygons.removeAt(index)->deleteLater();
    }
}

void GeoFenceController::deleteCircle(int index)
{
    if (index >= 0 && index < _circles.count()) {
        _circles.removeAt(index)->deleteLater();
    }
}

void GeoFenceController::clearAllInteractive()
{
    for (int i = 0; i < _polygons.count(); ++i) {
        _polygons.value<OBKFencePolygon *>(i)->setInteractive(false);
    }
    for (int i = 0; i < _circles.count(); ++i) {
        _circles.value<OBKFenceCircle *>(i)->setInteractive(false);
    }
}

void GeoFenceController::save(QJsonObject &json)
{
    json[kVersionKey] = kFenceVersion;

    QJsonArray polygons;
    for (int i = 0; i < _polygons.count(); ++i) {
        auto *polygon = _polygons.value<OBKFencePolygon *>(i);
        // The version and the inclusion flag are written here, and the polygon adds its own keys
        // to the same object. load() splits the work the same way.
        QJsonObject polygonJson{{kVersionKey, kShapeVersion}, {kInclusionKey, polygon->inclusion()}};
        polygon->saveToJson(polygonJson);
        polygons.append(polygonJson);
    }
    json[kPolygonsKey] = polygons;

    QJsonArray circles;
    for (int i = 0; i < _circles.count(); ++i) {
        const auto *circle = _circles.value<OBKFenceCircle *>(i);
        QJsonValue center;
        // The centre is stored without an altitude, unlike the return point below, and load()
        // reads each of them back with the same choice.
        GeoJsonHelper::saveGeoCoordinate(circle->center(), false, center);
        const QJsonObject circleJson{{kCenterKey, center}, {kRadiusKey, circle->radius()->rawValue().toDouble()}};
        // A circle is nested one level deeper than a polygon: the entry holds the version and
        // inclusion, and an inner object holds centre and radius.
        circles.append(QJsonObject{{kVersionKey, kShapeVersion}, {kInclusionKey, circle->inclusion()}, {kCircleKey, circleJson}});
    }
    json[kCirclesKey] = circles;

    // Without a return point the key is left out, which load() reads as none set.
    if (_breachReturnPoint.isValid()) {
        // Editing the altitude changes only the fact, so the coordinate has to catch up before it
        // is written.
        _breachReturnPoint.setAltitude(_breachReturnAltitudeFact.rawValue().toDouble());
        QJsonValue breachReturn;
        GeoJsonHelper::saveGeoCoordinate(_breachReturnPoint, true, breachReturn);
        json[kBreachReturnKey] = breachReturn;
    }
}

bool GeoFenceController::load(const QJsonObject &json, QString &errorString)
{
    // The former fence goes before anything is checked, so a load that fails has already dropped
    // it.
    removeAll();
    errorString.clear();

    // Fences of older plan files are not carried over.
    if (!json.contains(kVersionKey) || json.value(kVersionKey).toInt() == 1) {
        // Counts as a success with an empty fence and no error text.
        return true;
    }

    const QList<JsonParsing::KeyValidateInfo> keys = {
        {"version", QJsonValue::Double, true},
        {"polygons", QJsonValue::Array, true},
        {"circles", QJsonValue::Array, true},
        {"breachReturn", QJsonValue::Array, false},
    };
    if (!JsonParsing::validateKeys(json, keys, errorString)) {
        return false;
    }
    // A missing version and version 1 were dealt with above, so this refuses the remaining
    // numbers, such as 3.
    if (json.value(kVersionKey).toInt() != kFenceVersion) {
        errorString = tr("GeoFence supports version %1").arg(kFenceVersion);
        return false;
    }

    const QList<JsonParsing::KeyValidateInfo> shapeKeys = {
        {"version", QJsonValue::Double, true},
        {"inclusion", QJsonValue::Bool, true},
    };

    const QJsonArray polygons = json.value(kPolygonsKey).toArray();
    for (const QJsonValue &value : polygons) {
        if (!value.isObject()) {
            errorString = tr("GeoFence polygon not stored as object");
            return false;
        }
        const QJsonObject polygonJson = value.toObject();
        if (!JsonParsing::validateKeys(polygonJson, shapeKeys, errorString)) {
            return false;
        }
        if (polygonJson.value(kVersionKey).toInt() != kShapeVersion) {
            errorString = tr("GeoFence Polygon only supports version %1").arg(kShapeVersion);
            return false;
        }
        auto *polygon = new OBKFencePolygon(true, this);
        if (!polygon->loadFromJson(polygonJson, true, errorString)) {
            // The polygon is not in the list yet. Without the delete it would live on as a child
            // of the controller until that is destroyed.
            delete polygon;
            return false;
        }
        // The polygon was made as an inclusion; the flag stored in its entry replaces that here.
        polygon->setInclusion(polygonJson.value(kInclusionKey).toBool());
        _polygons.append(polygon);
    }

    const QList<JsonParsing::KeyValidateInfo> circleKeys = {
        {"center", QJsonValue::Array, true},
        {"radius", QJsonValue::Double, true},
    };
    const QJsonArray circles = json.value(kCirclesKey).toArray();
    for (const QJsonValue &value : circles) {
        if (!value.isObject()) {
            errorString = tr("GeoFence circle not stored as object");
            return false;
        }
        const QJsonObject circleEntry = value.toObject();
        if (!JsonParsing::validateKeys(circleEntry, shapeKeys, errorString)) {
            return false;
        }
        if (circleEntry.value(kVersionKey).toInt() != kShapeVersion) {
            errorString = tr("GeoFence Circle only supports version %1").arg(kShapeVersion);
            return false;
        }
        // Checked apart from the shape keys, which polygons share and which therefore do not name
        // the circle object.
        if (!JsonParsing::validateKeys(circleEntry, {{"circle", QJsonValue::Object, true}}, errorString)) {
            return false;
        }
        const QJsonObject circleJson = circleEntry.value(kCircleKey).toObject();
        if (!JsonParsing::validateKeys(circleJson, circleKeys, errorString)) {
            return false;
        }
        QGeoCoordinate center;
        // The centre is read before the circle is made, so a failure here leaves nothing to
        // delete.
        if (!GeoJsonHelper::loadGeoCoordinate(circleJson.value(kCenterKey), false, center, errorString)) {
            return false;
        }
        auto *circle = new OBKFenceCircle(center, circleJson.value(kRadiusKey).toDouble(),
                                          circleEntry.value(kInclusionKey).toBool(), this);
        _circles.append(circle);
    }

    if (json.contains(kBreachReturnKey)) {
        QGeoCoordinate breachReturn;
        if (!GeoJsonHelper::loadGeoCoordinate(json.value(kBreachReturnKey), true, breachReturn, errorString)) {
            return false;
        }
        // Assigned directly instead of through setBreachReturnPoint(), so the signal goes out
        // once, further down, when the altitude fact matches the point as well.
        _breachReturnPoint = breachReturn;
        _breachReturnAltitudeFact.setRawValue(breachReturn.altitude());
    } else {
        _breachReturnPoint = QGeoCoordinate();
        _breachReturnAltitudeFact.setRawValue(_breachReturnDefaultAltitude);
    }

    emit breachReturnPointChanged(_breachReturnPoint);
    // Has to come last: the appended shapes, the altitude fact and the signal just emitted can
    // each have marked the fence dirty.
    setDirty(false);
    return true;
}

void GeoFenceController::sendToVehicle()
{
    if (_canTransfer("sendToVehicle")) {
        qCDebug(GeoFenceControllerLog) << "GeoFenceController::sendToVehicle";
        // The altitude the operator sees is the one that goes out, whether or not the plan was saved.
        if (_breachReturnPoint.isValid()) {
            _breachReturnPoint.setAltitude(_breachReturnAltitudeFact.rawValue().toDouble());
        }
        _geoFenceManager->sendToVehicle(_breachReturnPoint, _polygons, _circles);
        // Clean from the send on, as the mission: an edit made after it marks the plan unsaved
        // again, also when the vehicle refuses the upload (which the plan's upload flag keeps).
        setDirty(false);
    }
}

void GeoFenceController::removeAllFromVehicle()
{
    if (_canTransfer("removeAllFromVehicle")) {
        // Only the vehicle's copy is asked to go; the shapes in the editor stay as they are.
        _geoFenceManager->removeAll();
    }
}

bool GeoFenceController::showPlanFromManagerVehicle()
{
    qCDebug(GeoFenceControllerLog) << "showPlanFromManagerVehicle _flyView" << _flyView;
    if (_offline()) {
        // Returns before the request is noted, so a call made offline has no effect on a later
        // load.
        qCCritical(GeoFenceControllerLog) << "GeoFenceController::showPlanFromManagerVehicle called while offline";
        return true;
    }
    // Noted before the waits below. When the manager's signal arrives, this flag lets the
    // vehicle's fence replace one held in the editor.
    _itemsRequested = true;
    if (!_managerVehicle->initialPlanRequestComplete()) {
        qCDebug(GeoFenceControllerLog) << "showPlanFromManagerVehicle: !initialPlanRequestComplete, wait for signal";
        return true;
    }
    if (syncInProgress()) {
        qCDebug(GeoFenceControllerLog) << "showPlanFromManagerVehicle: syncInProgress wait for signal";
        return true;
    }
    qCDebug(GeoFenceControllerLog) << "showPlanFromManagerVehicle: sync complete simulate signal";
    // The vehicle's fence has already been read and no signal is due, so the slot is called
    // directly. The result false tells the caller that the fence is filled in already, true that
    // it is not.
    _managerLoadComplete();
    return false;
}

bool GeoFenceController::_editorFenceEmpty() const
{
    return _polygons.count() == 0 && _circles.count() == 0 && !_breachReturnPoint.isValid();
}

void GeoFenceController::_managerLoadComplete()
{
    // In plan view an editor holding a fence keeps it unless the vehicle's fence was asked for.
    if (_flyView || _itemsRequested || _editorFenceEmpty()) {
        // What the vehicle holds is no edit: filled in without passing through dirty, which the
        // plan would keep as an unsaved change (the plan read at connect asked to be saved).
        _fillingFromVehicle = true;
        // The return point and the shapes are both copied under the flag, since their signals
        // would otherwise mark the fence as edited.
        _setReturnPointFromManager(_geoFenceManager->breachReturnPoint());
        _setFenceFromManager(_geoFenceManager->polygons(), _geoFenceManager->circles());
        _fillingFromVehicle = false;
        setDirty(false);
        emit loadComplete();
    }
    // Reset whether or not the fence was taken over, so one request covers one load. With a
    // polygon in the plan view and no new request, the next load leaves the editor alone.
    _itemsRequested = false;
}

void GeoFenceController::_setReturnPointFromManager(const QGeoCoordinate &breachReturnPoint)
{
    _breachReturnPoint = breachReturnPoint;
    emit breachReturnPointChanged(breachReturnPoint);
    // A vehicle without a return point puts the altitude back to the default, so the value of an
    // earlier fence does not linger.
    _breachReturnAltitudeFact.setRawValue(breachReturnPoint.isValid() ? breachReturnPoint.altitude()
                                                                      : _breachReturnDefaultAltitude);
}

void GeoFenceController::_setFenceFromManager(const QList<OBKFencePolygon> &polygons, const QList<OBKFenceCircle> &circles)
{
    _polygons.clearAndDeleteContents();
    _circles.clearAndDeleteContents();
    for (const OBKFencePolygon &polygon : polygons) {
        // The manager hands out its shapes by value, while the list holds pointers. Each shape is
        // therefore copied into an object owned by the controller, and later edits do not touch
        // the manager's data.
        _polygons.append(new OBKFencePolygon(polygon, this));
    }
    for (const OBKFenceCircle &circle : circles) {
        _circles.append(new OBKFenceCircle(circle, this));
    }
    // Matters when the editor had unsaved edits before the fill, as the fill itself raises no
    // flag. The caller's own setDirty(false) then finds the fence clean and returns at once.
    setDirty(false);
}
