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
    _nmeaSource = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::RealTimeMode, this);
    _nmeaSource->setDevice(device);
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
