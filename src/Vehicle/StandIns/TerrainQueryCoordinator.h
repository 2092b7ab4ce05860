#pragma once

#include "mavlink_enums.h"

#include <QtCore/QObject>
#include <QtPositioning/QGeoCoordinate>

class Vehicle;

// Thin stand-in for terrain-aware home, region of interest and altitude commands, until it is
// built: it exists in the vehicle's creation order and sends the region-of-interest command that
// needs no terrain height.
class TerrainQueryCoordinator : public QObject
{
    Q_OBJECT

public:
    explicit TerrainQueryCoordinator(Vehicle *vehicle, QObject *parent = nullptr);

    // MAV_CMD_DO_SET_ROI_LOCATION at once: COMMAND_INT in `frame` when the vehicle takes it,
    // else COMMAND_LONG.
    void sendROILocation(const QGeoCoordinate &coordinate, MAV_FRAME frame, double altitude);
    // Keeps the coordinate for the command that goes once its terrain height is known; without
    // terrain queries yet, nothing goes.
    void roiWithTerrainHeight(const QGeoCoordinate &coordinate) { _roiCoordinate = coordinate; }
    QGeoCoordinate pendingROICoordinate() const { return _roiCoordinate; }

private:
    Vehicle *_vehicle = nullptr;
    QGeoCoordinate _roiCoordinate;
};
