#include "FollowMe.h"

#include "FactSystem/Fact.h"
#include "PositionManager/OBKPositionManager.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Time/OBKTimer.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMutex>
#include <QtCore/QPointer>
#include <QtCore/QtMath>
#include <QtPositioning/QGeoPositionInfo>

#include <cmath>

OBK_LOGGING_CATEGORY(FollowMeLog, "API.FollowMe")

namespace {
constexpr int kFollowMeReportIntervalMs = 250;
enum FollowTargetMode : uint { FollowNever = 0, FollowAlways = 1, FollowInFollowFlightMode = 2 };

FollowMe::VehicleSide &vehicleSide()
{
    static FollowMe::VehicleSide side;
    return side;
}
}

void FollowMe::setVehicleSide(VehicleSide side)
{
    vehicleSide() = std::move(side);
}

FollowMe::FollowMe(QObject *parent)
    : QObject(parent)
    , _gcsMotionReportTimer(new OBKTimer(this))
{
    _gcsMotionReportTimer->setInterval(kFollowMeReportIntervalMs);
}

FollowMe *FollowMe::instance()
{
    static QMutex mutex;
    static QPointer<FollowMe> followMe;
    const QMutexLocker locker(&mutex);
    if (!followMe) {
        followMe = new FollowMe(QCoreApplication::instance());
    }
    return followMe;
}

void FollowMe::init()
{
    if (_initialized) {
        return;
    }
    _initialized = true;
    (void) connect(_gcsMotionReportTimer, &OBKTimer::timeout, this, &FollowMe::_sendGCSMotionReport);
    Fact *followTarget = SettingsManager::instance()->appSettings()->followTarget();
    (void) connect(followTarget, &Fact::rawValueChanged, this, &FollowMe::_settingsChanged);
    _settingsChanged(followTarget->rawValue());
}

bool FollowMe::reportTimerActive() const
{
    return _gcsMotionReportTimer->isActive();
}

void FollowMe::_startTimer()
{
    if (!_gcsMotionReportTimer->isActive()) {
        _gcsMotionReportTimer->start();
    }
}

void FollowMe::_stopTimer()
{
    if (_gcsMotionReportTimer->isActive()) {
        _gcsMotionReportTimer->stop();
    }
}

void FollowMe::_settingsChanged(const QVariant &value)
{
    _mode = value.toUInt();
    const VehicleSide &side = vehicleSide();
    switch (_mode) {
    case FollowNever:
        for (const QMetaObject::Connection &connection : std::as_const(_vehicleListConnections)) {
            (void) disconnect(connection);
        }
        _vehicleListConnections.clear();
        for (const QMetaObject::Connection &connection : std::as_const(_flightModeConnections)) {
            (void) disconnect(connection);
        }
        _flightModeConnections.clear();
        _stopTimer();
        break;
    case FollowAlways:
    case FollowInFollowFlightMode:
        if (_vehicleListConnections.isEmpty() && side.watchVehicleList) {
            _vehicleListConnections = side.watchVehicleList(this);
        }
        // Vehicles that arrived before this mode was chosen are watched too, once each.
        if (side.vehicles) {
            for (QObject *vehicle : side.vehicles()) {
                if (!_flightModeConnections.contains(vehicle) && side.watchFlightMode) {
                    _flightModeConnections.insert(vehicle, side.watchFlightMode(this, vehicle));
                }
            }
        }
        if (_mode == FollowAlways) {
            _startTimer();
        } else {
            _enableIfVehicleInFollow();
        }
        break;
    default:
        break;
    }
}

void FollowMe::_vehicleAdded(QObject *vehicle)
{
    const VehicleSide &side = vehicleSide();
    if (vehicle && !_flightModeConnections.contains(vehicle) && side.watchFlightMode) {
        _flightModeConnections.insert(vehicle, side.watchFlightMode(this, vehicle));
    }
    _enableIfVehicleInFollow();
}

void FollowMe::_vehicleRemoved(QObject *vehicle)
{
    (void) disconnect(_flightModeConnections.take(vehicle));
    _enableIfVehicleInFollow();
}

bool FollowMe::_anyVehicleInFollow() const
{
    const VehicleSide &side = vehicleSide();
    if (!side.vehicles || !side.inFollowMode) {
        return false;
    }
    const QList<QObject *> vehicles = side.vehicles();
    return std::any_of(vehicles.cbegin(), vehicles.cend(), [&side](QObject *vehicle) { return side.inFollowMode(vehicle); });
}

void FollowMe::_enableIfVehicleInFollow()
{
    if (_mode == FollowAlways) {
        return;
    }
    if (_anyVehicleInFollow()) {
        _startTimer();
    } else {
        _stopTimer();
    }
}

FollowMe::GCSMotionReport FollowMe::motionReport(const QGeoPositionInfo &info, uint8_t *capabilities)
{
    GCSMotionReport report;
    const QGeoCoordinate coordinate = info.coordinate();
    // Truncation toward zero, as the vehicles expect.
    report.latInt = int32_t(coordinate.latitude() * 1e7);
    report.lonInt = int32_t(coordinate.longitude() * 1e7);
    report.altMetersAMSL = coordinate.altitude();
    uint8_t estimation = CapabilityPosition;
    const bool hasDirection = info.hasAttribute(QGeoPositionInfo::Direction);
    if (hasDirection) {
        report.headingDegrees = info.attribute(QGeoPositionInfo::Direction);
        estimation |= CapabilityHeading;
    }
    if (info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy)) {
        report.posStdDev[0] = report.posStdDev[1] = info.attribute(QGeoPositionInfo::HorizontalAccuracy);
    }
    if (info.hasAttribute(QGeoPositionInfo::VerticalAccuracy)) {
        report.posStdDev[2] = info.attribute(QGeoPositionInfo::VerticalAccuracy);
    }
    if (info.hasAttribute(QGeoPositionInfo::VerticalSpeed)) {
        report.vzMetersPerSec = info.attribute(QGeoPositionInfo::VerticalSpeed);
    }
    if (hasDirection && info.hasAttribute(QGeoPositionInfo::GroundSpeed)) {
        const double direction = qDegreesToRadians(report.headingDegrees);
        const double speed = info.attribute(QGeoPositionInfo::GroundSpeed);
        report.vxMetersPerSec = std::cos(direction) * speed;
        report.vyMetersPerSec = std::sin(direction) * speed;
        estimation |= CapabilityVelocity;
    }
    if (capabilities) {
        *capabilities = estimation;
    }
    return report;
}

void FollowMe::_sendGCSMotionReport()
{
    const OBKPositionManager *positions = OBKPositionManager::instance();
    if (!positions) {
        return;
    }
    const QGeoPositionInfo info = positions->geoPositionInfo();
    if (!info.isValid()) {
        return;
    }
    if (_mode != FollowAlways && !(_mode == FollowInFollowFlightMode && _anyVehicleInFollow())) {
        return;
    }
    const VehicleSide &side = vehicleSide();
    if (!side.vehicles || !side.sendReport) {
        return;
    }
    uint8_t capabilities = 0;
    const GCSMotionReport report = motionReport(info, &capabilities);
    for (QObject *vehicle : side.vehicles()) {
        if (_mode == FollowInFollowFlightMode && !(side.inFollowMode && side.inFollowMode(vehicle))) {
            continue;
        }
        qCDebug(FollowMeLog) << "sendGCSMotionReport latInt:lonInt:altMetersAMSL" << report.latInt << report.lonInt
                             << report.altMetersAMSL;
        side.sendReport(vehicle, report, capabilities);
    }
}
