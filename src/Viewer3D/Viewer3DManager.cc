/*
 * Picks the origin of the 3D scene and watches the active vehicle against the loaded map. A
 * reference from the map provider outranks one taken from the vehicle, and _refSource records
 * which is in force. Signals from the provider, the vehicle manager and the active vehicle drive
 * these updates. The display mode depends on the enabled setting instead, and turning that off
 * brings back the map.
 */
#include "Viewer3DManager.h"

#include "FactSystem/Fact.h"
#include "Settings/SettingsManager.h"
#include "Settings/Viewer3DSettings.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"
#include "Viewer3D/Providers/Osm/OsmParser.h"
#include "Viewer3D/Providers/Viewer3DMapProvider.h"

#include <QtCore/QCoreApplication>
#include <QtQml/QQmlEngine>
#include <QtQml/qqml.h>

OBK_LOGGING_CATEGORY(Viewer3DManagerLog, "Viewer3d.Viewer3DManager")

namespace {

// Null if the settings or their group are missing; setDisplayMode treats that as the 3D view being
// disabled.
Fact *enabledFact()
{
    SettingsManager *settings = SettingsManager::instance();
    Viewer3DSettings *group = settings ? settings->viewer3DSettings() : nullptr;
    return group ? group->enabled() : nullptr;
}

// A flying vehicle's altitude must not lift the origin: a position at 120 m gives a reference at
// 0.
QGeoCoordinate onGround(QGeoCoordinate coordinate)
{
    coordinate.setAltitude(0.0);
    return coordinate;
}

} // namespace

Viewer3DManager::Viewer3DManager(QObject *parent, Viewer3DMapProvider *provider)
    : QObject(parent)
    , _mapProvider(provider ? provider : new OsmParser)
{
    // The manager deletes the provider along with itself, including one passed in by the caller.
    _mapProvider->setParent(this);

    MultiVehicleManager *vehicles = MultiVehicleManager::instance();
    // Called directly because a vehicle that is already active sends no signal.
    _onActiveVehicleChanged(vehicles ? vehicles->activeVehicle() : nullptr);

    connect(_mapProvider, &Viewer3DMapProvider::gpsRefChanged, this, &Viewer3DManager::_onGpsRefChanged);
    connect(_mapProvider, &Viewer3DMapProvider::mapChanged, this, &Viewer3DManager::_updateVehicleOutsideMapRegion);
    if (vehicles) {
        connect(vehicles, &MultiVehicleManager::activeVehicleChanged, this,
                &Viewer3DManager::_onActiveVehicleChanged);
    }
    if (Fact *enabled = enabledFact()) {
        connect(enabled, &Fact::rawValueChanged, this, [this](const QVariant &value) {
            if (!value.toBool()) {
                setDisplayMode(Map);
            }
        });
    }
}

Viewer3DManager::~Viewer3DManager() = default;

Viewer3DManager *Viewer3DManager::instance()
{
    // The application object owns the manager; the QPointer turns null once it is deleted, so no
    // dangling pointer is returned.
    static QPointer<Viewer3DManager> manager;
    if (!manager) {
        manager = new Viewer3DManager(QCoreApplication::instance());
    }
    return manager;
}

Viewer3DManager *Viewer3DManager::create(QQmlEngine *, QJSEngine *)
{
    Viewer3DManager *manager = instance();
    // Otherwise the QML engine would take the singleton as its own and delete it, though C++ code
    // holds it too.
    QQmlEngine::setObjectOwnership(manager, QQmlEngine::CppOwnership);
    return manager;
}

void Viewer3DManager::setDisplayMode(DisplayMode mode)
{
    if (mode == _displayMode) {
        return;
    }
    if (mode == View3D) {
        const Fact *enabled = enabledFact();
        // A refused switch is silent: the mode stays and no signal is emitted. Going back to Map
        // does not depend on the setting.
        if (!enabled || !enabled->rawValue().toBool()) {
            return;
        }
    }
    _displayMode = mode;
    qCDebug(Viewer3DManagerLog) << "Display mode changed to" << (mode == View3D ? "View3D" : "Map");
    emit displayModeChanged();
}

// A switch from one vehicle to another keeps the existing origin; only losing the vehicle drops an
// origin that came from one. An origin from the map provider stays either way.
void Viewer3DManager::_onActiveVehicleChanged(Vehicle *vehicle)
{
    if (_activeVehicle) {
        disconnect(_activeVehicle, &Vehicle::coordinateChanged, this,
                   &Viewer3DManager::_onActiveVehicleCoordinateChanged);
    }
    _activeVehicle = vehicle;
    if (vehicle) {
        _onActiveVehicleCoordinateChanged(vehicle->coordinate());
        connect(vehicle, &Vehicle::coordinateChanged, this, &Viewer3DManager::_onActiveVehicleCoordinateChanged);
    } else if (_refSource == RefSource::Vehicle) {
        _refSource = RefSource::None;
        _gpsRef = QGeoCoordinate();
        emit gpsRefChanged();
    }
    _updateVehicleOutsideMapRegion();
}

void Viewer3DManager::_onActiveVehicleCoordinateChanged(const QGeoCoordinate &coordinate)
{
    // Only the first valid position sets the origin; if it followed the vehicle, the scene's local
    // coordinates would shift with each move.
    if (_refSource == RefSource::None && coordinate.isValid()) {
        _gpsRef = onGround(coordinate);
        _refSource = RefSource::Vehicle;
        emit gpsRefChanged();
        qCDebug(Viewer3DManagerLog) << "GPS ref set by vehicle:" << _gpsRef.latitude() << _gpsRef.longitude()
                                    << _gpsRef.altitude();
    }
    _updateVehicleOutsideMapRegion();
}

void Viewer3DManager::_onGpsRefChanged(const QGeoCoordinate &coordinate, bool isRefSet)
{
    if (isRefSet) {
        _gpsRef = coordinate;
        _refSource = RefSource::MapProvider;
        emit gpsRefChanged();
        qCDebug(Viewer3DManagerLog) << "GPS ref set by map provider:" << _gpsRef.latitude() << _gpsRef.longitude()
                                    << _gpsRef.altitude();
        return;
    }
    // The provider can withdraw only its own reference; one taken from the vehicle stays.
    if (_refSource != RefSource::MapProvider) {
        return;
    }
    _refSource = RefSource::None;
    if (_activeVehicle && _activeVehicle->coordinate().isValid()) {
        _gpsRef = onGround(_activeVehicle->coordinate());
        _refSource = RefSource::Vehicle;
    } else {
        _gpsRef = QGeoCoordinate();
    }
    emit gpsRefChanged();
}

void Viewer3DManager::_updateVehicleOutsideMapRegion()
{
    bool outside = false;
    if (_mapProvider->mapLoaded() && _activeVehicle && _activeVehicle->coordinate().isValid()) {
        const QGeoCoordinate vehicle = _activeVehicle->coordinate();
        const auto [southWest, northEast] = _mapProvider->mapBoundingBox();
        // Edges count as inside, and a loaded map with an invalid corner contains nothing. Without
        // a map, a vehicle or a valid position, this test is skipped and the vehicle is not
        // reported as outside.
        const bool inside = southWest.isValid() && northEast.isValid()
                            && southWest.latitude() <= vehicle.latitude() && vehicle.latitude() <= northEast.latitude()
                            && southWest.longitude() <= vehicle.longitude()
                            && vehicle.longitude() <= northEast.longitude();
        outside = !inside;
    }
    if (outside == _vehicleOutsideMapRegion) {
        return;
    }
    _vehicleOutsideMapRegion = outside;
    emit vehicleOutsideMapRegionChanged();
    if (outside) {
        qCWarning(Viewer3DManagerLog) << "Vehicle is outside the loaded OSM map region";
    }
}

static void obkRegisterViewer3DManagerQmlType()
{
    qmlRegisterSingletonType<Viewer3DManager>("OBK", 1, 0, "OBKViewer3DManager", &Viewer3DManager::create);
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterViewer3DManagerQmlType)
