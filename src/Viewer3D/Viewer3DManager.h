#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;
class Vehicle;
class Viewer3DMapProvider;

// The 3D viewer's process-wide state: its map provider, the GPS reference that is the origin of
// every local coordinate of the scene, whether the fly view shows the map or the 3D view, and
// whether the active vehicle has left the loaded map's region.
class Viewer3DManager : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(OBKViewer3DManager)
    QML_SINGLETON
    Q_MOC_INCLUDE("Viewer3D/Providers/Viewer3DMapProvider.h")

    Q_PROPERTY(Viewer3DMapProvider *mapProvider READ mapProvider CONSTANT)
    Q_PROPERTY(QGeoCoordinate gpsRef READ gpsRef NOTIFY gpsRefChanged)
    Q_PROPERTY(DisplayMode displayMode READ displayMode NOTIFY displayModeChanged)
    Q_PROPERTY(bool vehicleOutsideMapRegion READ vehicleOutsideMapRegion NOTIFY vehicleOutsideMapRegionChanged)

public:
    enum DisplayMode {
        Map = 0,
        View3D = 1,
    };
    Q_ENUM(DisplayMode)

    // The provider is adopted; without one the manager makes its OpenStreetMap parser.
    explicit Viewer3DManager(QObject *parent = nullptr, Viewer3DMapProvider *provider = nullptr);
    ~Viewer3DManager() override;

    // The instance QML reaches, made on first use and kept for the process's life.
    static Viewer3DManager *instance();
    static Viewer3DManager *create(QQmlEngine *, QJSEngine *);

    Viewer3DMapProvider *mapProvider() const { return _mapProvider; }
    QGeoCoordinate gpsRef() const { return _gpsRef; }
    DisplayMode displayMode() const { return _displayMode; }
    bool vehicleOutsideMapRegion() const { return _vehicleOutsideMapRegion; }

    Q_INVOKABLE void setDisplayMode(Viewer3DManager::DisplayMode mode);

signals:
    void gpsRefChanged();
    void displayModeChanged();
    void vehicleOutsideMapRegionChanged();

private slots:
    void _onActiveVehicleChanged(Vehicle *vehicle);
    void _onActiveVehicleCoordinateChanged(const QGeoCoordinate &coordinate);
    void _onGpsRefChanged(const QGeoCoordinate &coordinate, bool isRefSet);
    void _updateVehicleOutsideMapRegion();

private:
    enum class RefSource {
        None,
        MapProvider,
        Vehicle,
    };

    Viewer3DMapProvider *_mapProvider = nullptr;
    QPointer<Vehicle> _activeVehicle;
    QGeoCoordinate _gpsRef;
    RefSource _refSource = RefSource::None;
    DisplayMode _displayMode = Map;
    bool _vehicleOutsideMapRegion = false;
};
