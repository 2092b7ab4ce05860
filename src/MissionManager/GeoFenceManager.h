#pragma once

#include "MissionManager/PlanManager.h"

#include "QmlControls/OBKFenceCircle.h"
#include "QmlControls/OBKFencePolygon.h"

#include <QtCore/QList>
#include <QtPositioning/QGeoCoordinate>

class QmlObjectListModel;
class Vehicle;

// Moves a fence between the ground station and one vehicle over the fence plan type of the
// mission protocol: shapes become fence items for an upload and downloaded items shapes again.
// It keeps the fence the vehicle is known to hold.
class GeoFenceManager : public PlanManager
{
    Q_OBJECT

public:
    explicit GeoFenceManager(Vehicle *vehicle);
    ~GeoFenceManager() override;

    // The lists hold OBKFencePolygon and OBKFenceCircle objects; copies of them go out.
    void sendToVehicle(const QGeoCoordinate &breachReturn, QmlObjectListModel &polygons, QmlObjectListModel &circles);
    // Forgets the vehicle's fence at once and clears it on the vehicle.
    void removeAll();

    const QList<OBKFencePolygon> &polygons() const { return _polygons; }
    const QList<OBKFenceCircle> &circles() const { return _circles; }
    QGeoCoordinate breachReturnPoint() const { return _breachReturnPoint; }

signals:
    // The downloaded fence is in polygons(), circles() and breachReturnPoint().
    void loadComplete();

private slots:
    void _planManagerLoadComplete(bool removeAllRequested);

private:
    void _writeDone(bool error) override;

    QList<OBKFencePolygon> _polygons;
    QList<OBKFenceCircle> _circles;
    QGeoCoordinate _breachReturnPoint;
    QList<OBKFencePolygon> _sendPolygons;
    QList<OBKFenceCircle> _sendCircles;
};
