#pragma once

#include "mavlink_enums.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtPositioning/QGeoCoordinate>

#include <limits>

class TerrainAtCoordinateQuery;
class Vehicle;

// The terrain lookups behind three vehicle functions: home at the terrain
// height of a point, the region of interest on the terrain surface, and the
// altitude above terrain kept current as the vehicle moves. Each kind has at
// most one query in flight; a new one abandons the old.
class TerrainQueryCoordinator : public QObject
{
    Q_OBJECT

public:
    static constexpr double kMinHomeTerrainMeters = -500;
    static constexpr double kMaxHomeTerrainMeters = 10000;
    static constexpr qint64 kAltitudeQueryIntervalMsecs = 500;
    static constexpr double kAltitudeQueryMinMoveMeters = 2;
    static constexpr double kAltitudeQueryMinClimbMeters = 0.5;

    explicit TerrainQueryCoordinator(Vehicle *vehicle, QObject *parent = nullptr);

    void setHomeWithTerrain(const QGeoCoordinate &coordinate);
    void roiWithTerrain(const QGeoCoordinate &coordinate);
    // MAV_CMD_DO_SET_ROI_LOCATION: COMMAND_INT in `frame` when the vehicle takes it, else COMMAND_LONG.
    void sendROICommand(const QGeoCoordinate &coordinate, MAV_FRAME frame, float altitude);

private slots:
    void _doSetHomeTerrainReceived(bool success, const QList<double> &heights);
    void _roiTerrainReceived(bool success, const QList<double> &heights);
    void _altitudeAboveTerrainReceived(bool success, const QList<double> &heights);
    void _requestAltitudeAboveTerrain();

private:
    // A new query of one kind, connected to `slot`, replacing (and disconnecting) the running one.
    void _startQuery(QPointer<TerrainAtCoordinateQuery> &query, void (TerrainQueryCoordinator::*slot)(bool, const QList<double> &),
                     const QGeoCoordinate &coordinate);

    Vehicle *_vehicle = nullptr;
    QPointer<TerrainAtCoordinateQuery> _setHomeQuery;
    QGeoCoordinate _setHomeCoordinate;
    QPointer<TerrainAtCoordinateQuery> _roiQuery;
    QGeoCoordinate _roiCoordinate;
    QPointer<TerrainAtCoordinateQuery> _altitudeQuery;
    qint64 _altitudeQueryStartedMsecs = 0;
    QGeoCoordinate _altitudeQueryCoordinate;
    float _altitudeQueryRelativeAltitude = std::numeric_limits<float>::quiet_NaN();
};
