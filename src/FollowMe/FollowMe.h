#pragma once

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QVariant>

#include <cstdint>
#include <functional>

class OBKTimer;
class QGeoPositionInfo;

// Streams the ground station's position to the vehicles four times a second, so a vehicle in
// its follow flight mode can follow the operator. The setting followTarget says never (0),
// always (1) or only while a vehicle is in its follow mode (2).
class FollowMe : public QObject
{
    Q_OBJECT

public:
    // The ground station's motion as the plug-ins send it to a following vehicle.
    struct GCSMotionReport
    {
        int32_t latInt = 0; // degrees * 1e7
        int32_t lonInt = 0;
        double altMetersAMSL = 0;
        double headingDegrees = 0;
        double vxMetersPerSec = 0;
        double vyMetersPerSec = 0;
        double vzMetersPerSec = 0;
        double posStdDev[3] = {};
    };

    // What follow-me needs of the vehicles, which live above this layer; installed by the core
    // plug-in. Vehicles travel as QObject pointers.
    struct VehicleSide
    {
        std::function<QList<QObject *>()> vehicles;
        std::function<bool(QObject *vehicle)> inFollowMode;
        std::function<void(QObject *vehicle, const GCSMotionReport &report, uint8_t capabilities)> sendReport;
        // Connects the vehicle list's additions and removals to _vehicleAdded and _vehicleRemoved.
        std::function<QList<QMetaObject::Connection>(FollowMe *followMe)> watchVehicleList;
        // Connects the vehicle's flight-mode changes to _enableIfVehicleInFollow.
        std::function<QMetaObject::Connection(FollowMe *followMe, QObject *vehicle)> watchFlightMode;
    };
    static void setVehicleSide(VehicleSide side);

    // Estimation capabilities sent beside a report.
    enum Capability : uint8_t { CapabilityPosition = 1, CapabilityVelocity = 2, CapabilityHeading = 16 };

    static FollowMe *instance();

    void init();

    // The report built from a position update, and its estimation capabilities.
    static GCSMotionReport motionReport(const QGeoPositionInfo &info, uint8_t *capabilities);

    bool reportTimerActive() const;

    void _settingsChanged(const QVariant &value);
    void _vehicleAdded(QObject *vehicle);
    void _vehicleRemoved(QObject *vehicle);
    void _enableIfVehicleInFollow();
    void _sendGCSMotionReport();

private:
    explicit FollowMe(QObject *parent);

    bool _anyVehicleInFollow() const;
    void _startTimer();
    void _stopTimer();

    OBKTimer *_gcsMotionReportTimer = nullptr;
    uint _mode = 0;
    bool _initialized = false;
    QList<QMetaObject::Connection> _vehicleListConnections;
    QHash<QObject *, QMetaObject::Connection> _flightModeConnections;
};
