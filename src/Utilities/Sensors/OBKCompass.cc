/*
 * Publishes each compass reading twice: as a plain azimuth and as a position update that carries
 * only a direction. The constructor runs init(), which hands the sensor, the filter and
 * _readingChanged() to startSensor(); a failure there is logged and leaves an object that exists
 * without readings.
 */
#include "OBKCompass.h"

#include "OBKCompassFilter.h"
#include "OBKSensorStart.h"

#include <QtCore/QDateTime>
#include <QtSensors/QCompass>

namespace OBKSensors {

OBKCompass::OBKCompass()
    : _sensor(new QCompass(this))
    , _filter(std::make_shared<OBKCompassFilter>())
{
    qCDebug(OBKSensorsLog) << "compass" << this;
    (void) connect(_sensor, &QSensor::sensorError, this,
                   [](int error) { qCWarning(OBKSensorsLog) << "Compass error:" << error; });
    if (!init()) {
        qCWarning(OBKSensorsLog) << "Error Initializing Compass Sensor";
    }
}

OBKCompass::~OBKCompass()
{
    // Must come before the members go: the sensor is a child, deleted later by the QObject base,
    // and would outlive the filter it points to.
    _sensor->removeFilter(_filter.get());
    qCDebug(OBKSensorsLog) << "compass gone" << this;
}

bool OBKCompass::init()
{
    static constexpr SensorMessages messages{"Failed to connect to compass backend", "Connected to compass backend:",
                                             "Failed to start compass"};
    return startSensor(_sensor, _filter.get(), messages, this, &OBKCompass::_readingChanged, _readingConnection);
}

void OBKCompass::_readingChanged()
{
    const QCompassReading *reading = _sensor->reading();
    if (!reading) {
        return;
    }
    _calibrationLevel = reading->calibrationLevel();
    _azimuth = reading->azimuth();
    emit compassUpdated(_azimuth);

    // No coordinate is set, so isValid() is false for this update; receivers have to look at its
    // attributes instead.
    QGeoPositionInfo update;
    update.setAttribute(QGeoPositionInfo::Direction, _azimuth);
    update.setAttribute(QGeoPositionInfo::DirectionAccuracy, _calibrationLevel);
    update.setTimestamp(QDateTime::currentDateTimeUtc());
    emit positionUpdated(update);
}

} // namespace OBKSensors
