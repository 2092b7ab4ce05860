#include "OBKPositionManager.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtPositioning/QNmeaPositionInfoSource>

OBK_LOGGING_CATEGORY(OBKPositionManagerLog, "PositionManager.OBKPositionManager")

OBKPositionManager::OBKPositionManager(QObject *parent)
    : QObject(parent)
{
}

OBKPositionManager *OBKPositionManager::instance()
{
    static QPointer<OBKPositionManager> manager;
    if (!manager) {
        manager = new OBKPositionManager(QCoreApplication::instance());
    }
    return manager;
}

void OBKPositionManager::init()
{
}

void OBKPositionManager::setNmeaSourceDevice(QIODevice *device)
{
    delete _nmeaSource;
    _nmeaSource = nullptr;
    if (!device) {
        return;
    }
    _nmeaSource = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::RealTimeMode, this);
    _nmeaSource->setDevice(device);
    (void) connect(_nmeaSource, &QGeoPositionInfoSource::positionUpdated, this, &OBKPositionManager::_positionUpdated);
    (void) connect(_nmeaSource, &QGeoPositionInfoSource::errorOccurred, this, &OBKPositionManager::_error);
    _nmeaSource->startUpdates();
    qCDebug(OBKPositionManagerLog) << "NMEA position source reads" << device;
}

QGeoPositionInfoSource *OBKPositionManager::currentSource() const
{
    return _nmeaSource;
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
    if (update.isValid() && update.coordinate().isValid()) {
        setGcsPosition(update.coordinate());
    }
    if (update.hasAttribute(QGeoPositionInfo::DirectionAccuracy)
        && update.attribute(QGeoPositionInfo::DirectionAccuracy) <= 30.0) {
        const double heading = update.attribute(QGeoPositionInfo::Direction);
        // NaN never equals itself: any NaN counts as a change.
        if (!(heading == _gcsHeading)) {
            _gcsHeading = heading;
            emit gcsHeadingChanged(_gcsHeading);
        }
    }
    emit positionInfoUpdated(update);
}

void OBKPositionManager::_error(QGeoPositionInfoSource::Error positioningError)
{
    qCWarning(OBKPositionManagerLog) << "Position source error" << positioningError;
    _gcsPositioningError = positioningError;
}
