/*
 * Chooses one of three position sources (default, simulated or NMEA) and turns its fixes into a
 * ground station position, heading and accuracy that are announced by signals. init leads through
 * the permission step to the default source, while a new NMEA device switches to itself at once.
 * Both go through setPositionSource, which connects the running source to _positionUpdated and
 * _positionError. There a fix passes accuracy limits before it changes the published position, yet
 * it is also passed on unfiltered. A plug-in factory has to be registered before init, because it
 * is consulted only while the default source is set up.
 */
#include "OBKPositionManager.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaEnum>
#include <QtCore/QMutex>
#include <QtCore/QPointer>
#include <QtPositioning/QNmeaPositionInfoSource>

#include <cmath>

OBK_LOGGING_CATEGORY(OBKPositionManagerLog, "PositionManager.OBKPositionManager")

namespace {
// A function-local static is constructed on first use, so a factory can be registered before the
// manager exists.
OBKPositionManager::PluginSourceFactory &pluginSourceFactory()
{
    static OBKPositionManager::PluginSourceFactory factory;
    return factory;
}

// A fix this close to 0°/0° is a receiver's empty default, not a place. Only the square around
// 0°/0° is refused: a station on the equator or at Greenwich is somewhere.
constexpr double kNullIslandDegrees = 0.001;
// The limits are inclusive: a fix reported at exactly 100 m still moves the position, one at 101 m
// does not.
constexpr double kGcsMaxHorizontalAccuracyM = 100.0;
constexpr double kGcsMaxVerticalAccuracyM = 10.0;
constexpr double kGcsMaxDirectionAccuracyDeg = 30.0;
// Turns the receiver's dilution of precision into metres.
constexpr double kGcsNmeaRangeErrorM = 5.1;
}

OBKPositionManager::OBKPositionManager(QObject *parent)
    : QObject(parent)
{
}

void OBKPositionManager::setPluginSourceFactory(PluginSourceFactory factory)
{
    pluginSourceFactory() = std::move(factory);
}

OBKPositionManager *OBKPositionManager::instance()
{
    static QMutex mutex;
    static QPointer<OBKPositionManager> manager;
    // The QPointer turns null when the manager is deleted, so on its own it could not tell "not
    // built yet" from "already destroyed". The flag keeps a late caller from building a second
    // manager.
    static bool built = false;
    const QMutexLocker locker(&mutex);
    // Built once: after the application destroyed it, callers get null.
    if (!built) {
        built = true;
        // The application object must exist before the first call, since it becomes the parent
        // that deletes the manager.
        manager = new OBKPositionManager(QCoreApplication::instance());
    }
    return manager;
}

void OBKPositionManager::init()
{
    // Qt 6.4 has no location permission to ask for; the desktop sources need none.
    _handlePermissionStatus(PermissionStatus::Granted);
}

void OBKPositionManager::_handlePermissionStatus(PermissionStatus status)
{
    if (status == PermissionStatus::Granted) {
        _setupPositionSources();
    } else {
        qCWarning(OBKPositionManagerLog) << "Location Permission Denied";
    }
}

void OBKPositionManager::_setupPositionSources()
{
    // The plug-in source comes first. With no factory, or one that returns null, Qt's default
    // source is used and _usingPluginSource stays as it was, which later decides whether headings
    // without an accuracy are accepted.
    if (pluginSourceFactory()) {
        _defaultSource = pluginSourceFactory()(this);
    }
    if (_defaultSource) {
        _usingPluginSource = true;
    } else {
        qCDebug(OBKPositionManagerLog) << "Available position sources:" << QGeoPositionInfoSource::availableSources();
        _defaultSource = QGeoPositionInfoSource::createDefaultSource(this);
        if (!_defaultSource) {
            qCWarning(OBKPositionManagerLog) << "No default source available";
            return;
        }
    }
    setPositionSource(Default);
}

void OBKPositionManager::setSimulatedSource(QGeoPositionInfoSource *source)
{
    _simulatedSource = source;
}

void OBKPositionManager::setPositionSource(PositionSourceType type)
{
    // The old source is stopped and disconnected before the values are cleared, so a late fix from
    // it cannot overwrite the reset. Listeners then see an invalid position, a NaN heading and
    // infinite accuracy until the new source delivers. With no current source, nothing is reset.
    if (_currentSource) {
        _currentSource->stopUpdates();
        (void) disconnect(_currentSource, nullptr, this, nullptr);
        _currentSource = nullptr;
        _geoPositionInfo = QGeoPositionInfo();
        emit positionInfoUpdated(_geoPositionInfo);
        setGcsPosition(QGeoCoordinate());
        _gcsHeading = qQNaN();
        emit gcsHeadingChanged(_gcsHeading);
        _gcsPositionHorizontalAccuracy = std::numeric_limits<double>::infinity();
        emit gcsPositionHorizontalAccuracyChanged(_gcsPositionHorizontalAccuracy);
    }

    switch (type) {
    case Simulated:
        _currentSource = _simulatedSource;
        break;
    case Nmea:
        _currentSource = _nmeaSource;
        break;
    case Default:
        _currentSource = _defaultSource;
        break;
    }
    // The chosen type may have no source set; then nothing runs and the values stay as they are.
    if (!_currentSource) {
        return;
    }
    _currentSource->setPreferredPositioningMethods(QGeoPositionInfoSource::SatellitePositioningMethods);
    _currentSource->setUpdateInterval(_currentSource->minimumUpdateInterval());
    (void) connect(_currentSource, &QGeoPositionInfoSource::positionUpdated, this, &OBKPositionManager::_positionUpdated);
    (void) connect(_currentSource, &QGeoPositionInfoSource::errorOccurred, this, &OBKPositionManager::_positionError);
    _currentSource->startUpdates();
}

void OBKPositionManager::setNmeaSourceDevice(QIODevice *device)
{
    if (_nmeaSource) {
        _nmeaSource->stopUpdates();
        (void) disconnect(_nmeaSource, nullptr, this, nullptr);
        // Clearing the pointer also keeps setPositionSource from stopping an object that is
        // deleted just below. If another source is current, it stays set here and goes through the
        // full reset there.
        if (_currentSource == _nmeaSource) {
            // Handing over another device keeps what the last one published.
            _currentSource = nullptr;
        }
        delete _nmeaSource;
        _nmeaSource = nullptr;
    }
    if (!device) {
        return;
    }
    // Qt lets an NMEA source take its device only once, so each device gets a new source object.
    _nmeaSource = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::RealTimeMode, this);
    // Qt derives accuracy in metres from the dilution only when this is set, and _positionUpdated
    // takes no latitude or longitude without an accuracy.
    _nmeaSource->setUserEquivalentRangeError(kGcsNmeaRangeErrorM);
    _nmeaSource->setDevice(device);
    qCDebug(OBKPositionManagerLog) << "NMEA position source reads" << device;
    setPositionSource(Nmea);
}

void OBKPositionManager::setGcsPosition(const QGeoCoordinate &position)
{
    if (position == _gcsPosition) {
        return;
    }
    _gcsPosition = position;
    emit gcsPositionChanged(_gcsPosition);
}

void OBKPositionManager::_positionUpdated(const QGeoPositionInfo &update)
{
    _geoPositionInfo = update;
    _gcsPositioningError = QGeoPositionInfoSource::NoError;
    // Starts from the last published position, so a part that fails its limit keeps its old value.
    // A fix with 150 m horizontal and 5 m vertical accuracy changes only the altitude.
    QGeoCoordinate position = _gcsPosition;
    const QGeoCoordinate fix = update.coordinate();

    // One coordinate away from zero is enough: 0°/10° passes, 0.0005°/0.0005° does not. NaN
    // coordinates fail both comparisons and are refused too.
    if (update.hasAttribute(QGeoPositionInfo::HorizontalAccuracy)
        && (std::abs(fix.latitude()) > kNullIslandDegrees || std::abs(fix.longitude()) > kNullIslandDegrees)) {
        // Stored and announced even above the limit, so listeners can see how poor the reception
        // is while the position stands still.
        _gcsPositionHorizontalAccuracy = update.attribute(QGeoPositionInfo::HorizontalAccuracy);
        if (_gcsPositionHorizontalAccuracy <= kGcsMaxHorizontalAccuracyM) {
            position.setLatitude(fix.latitude());
            position.setLongitude(fix.longitude());
        }
        emit gcsPositionHorizontalAccuracyChanged(_gcsPositionHorizontalAccuracy);
    }
    if (update.hasAttribute(QGeoPositionInfo::VerticalAccuracy)
        && update.attribute(QGeoPositionInfo::VerticalAccuracy) <= kGcsMaxVerticalAccuracyM) {
        position.setAltitude(fix.altitude());
    }
    // Set once after both checks, so a fix causes at most one position signal.
    setGcsPosition(position);

    // A reported direction accuracy decides alone: 20° is accepted, 45° leaves the old heading
    // even with a plug-in source.
    const bool takeHeading = update.hasAttribute(QGeoPositionInfo::DirectionAccuracy)
                                 ? update.attribute(QGeoPositionInfo::DirectionAccuracy) <= kGcsMaxDirectionAccuracyDeg
                                 : _usingPluginSource;
    if (takeHeading) {
        const double heading = update.attribute(QGeoPositionInfo::Direction);
        // NaN never equals itself: any NaN counts as a change.
        if (!(heading == _gcsHeading)) {
            _gcsHeading = heading;
            emit gcsHeadingChanged(_gcsHeading);
        }
    }
    // Sent for refused fixes as well, and last, so the filtered values are already up to date when
    // listeners run.
    emit positionInfoUpdated(update);
}

void OBKPositionManager::_positionError(QGeoPositionInfoSource::Error gcsPositioningError)
{
    qCWarning(OBKPositionManagerLog) << "Positioning error:"
                                     << QMetaEnum::fromType<QGeoPositionInfoSource::Error>().valueToKey(gcsPositioningError);
    // The error stays until the next fix sets it back to NoError; the source and the published
    // position are left alone.
    _gcsPositioningError = gcsPositioningError;
}
