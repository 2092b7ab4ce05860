#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>

class QImage;
class Vehicle;

OBK_DECLARE_LOGGING_CATEGORY(VehicleDerivedTelemetryLog)

// The values the vehicle derives from its telemetry (flight time, distances and bearings to home,
// to the ground station and to the next waypoint, the shown mission index, the flight-time
// meter), its reactions to the plan managers (first loads, transfer errors) and the load
// progress of the connect sequence. Each slot runs when its trigger signal fires; the values
// keep their last state in between. Main thread only.
class VehicleDerivedTelemetry : public QObject
{
    Q_OBJECT

public:
    // Beyond this distance from home the home bearings mean something.
    static constexpr double kHomeHeadingMinMeters = 1.0;
    // Within this distance of the next item its bearing swings about: none is shown.
    static constexpr double kNextWaypointMinMeters = 5.0;

    // Keeps a vehicle's latest image-transfer picture for the user interface, replacing its
    // previous one. The application installs it with its image provider; without one the
    // pictures are dropped.
    using ImageStore = std::function<void(int vehicleId, const QImage &image)>;
    static void setImageStore(ImageStore store);

    explicit VehicleDerivedTelemetry(Vehicle *vehicle);

    // Progress of the connect sequence (fromConnectSequence) or of the parameter download.
    void gotProgressUpdate(float progressValue, bool fromConnectSequence);

public slots:
    void _updateFlightTime();
    void _updateDistanceHeadingHome();
    void _updateDistanceHeadingGCS();
    void _updateHeadingToNextWP();
    void _updateMissionItemIndex();
    void _updateHobbsMeter();
    void _vehicleParamLoaded(bool ready);
    void _missionTransferError(int errorCode, const QString &errorMsg);
    void _geoFenceTransferError(int errorCode, const QString &errorMsg);
    void _rallyPointTransferError(int errorCode, const QString &errorMsg);

private:
    void _connectPlanManagers();

    Vehicle *_vehicle = nullptr;
    QMetaObject::Connection _firstMissionLoad;
    QMetaObject::Connection _firstGeoFenceLoad;
    QMetaObject::Connection _firstRallyPointLoad;
};
