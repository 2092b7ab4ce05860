/*
 * Keeps the flown path as a list of coordinates for QML, fed by the vehicle's position signal
 * between start() and stop(). A view can take list() once and then follow the signals.
 */
#pragma once

#include <QtCore/QObject>
#include <QtCore/QVariantList>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>

class Vehicle;

// The trail flown since arming, thinned to one point per straight segment, and the flown distance.
class TrajectoryPoints : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")

public:
    TrajectoryPoints(Vehicle *vehicle, QObject *parent = nullptr);

    Q_INVOKABLE QVariantList list() const { return _points; }

    void start();
    void stop();

public slots:
    void clear();
    void _vehicleCoordinateChanged(QGeoCoordinate coordinate);

signals:
    void pointAdded(QGeoCoordinate coordinate);
    void updateLastPoint(QGeoCoordinate coordinate);
    void pointsCleared();

private:
    void _appendPoint(const QGeoCoordinate &coordinate);

    Vehicle *_vehicle = nullptr;
    // Each entry is a QGeoCoordinate wrapped in a QVariant, so QML can read the list.
    QVariantList _points;
    QGeoCoordinate _lastPoint;
    double _lastAzimuth;
    QMetaObject::Connection _coordinateConnection;
};
