#pragma once

#include <QtCore/QObject>
#include <QtPositioning/QGeoPositionInfo>
#include <QtPositioning/QGeoPositionInfoSource>

#include <functional>

class OBKTimer;

// A ground station that walks slowly north-east, for runs without a receiver. It starts at the
// first vehicle's home once one is known. Its updates carry no accuracy, so they reach the
// position manager's last update but never its published position.
class SimulatedPosition : public QGeoPositionInfoSource
{
    Q_OBJECT

public:
    // Connects the source to the vehicles (this layer cannot reach them); installed by the
    // core plug-in, run at construction.
    using VehicleWatcher = std::function<void(SimulatedPosition *position)>;
    static void setVehicleWatcher(VehicleWatcher watcher);

    explicit SimulatedPosition(QObject *parent = nullptr);
    ~SimulatedPosition() override;

    QGeoPositionInfo lastKnownPosition(bool fromSatellitePositioningMethodsOnly = false) const override;
    PositioningMethods supportedPositioningMethods() const override;
    int minimumUpdateInterval() const override;
    Error error() const override;

    // A vehicle arrived: a valid home is taken at once; otherwise the connection that watches
    // its home replaces the one kept before.
    void vehicleAdded(const QGeoCoordinate &homePosition, const std::function<QMetaObject::Connection()> &watchHome);

public slots:
    void startUpdates() override;
    void stopUpdates() override;
    void requestUpdate(int timeout = 0) override;

    void _updatePosition();
    void _vehicleHomePositionChanged(const QGeoCoordinate &homePosition);

private:
    OBKTimer *_updateTimer = nullptr;
    QGeoPositionInfo _lastPosition;
    QMetaObject::Connection _homeConnection;
};
