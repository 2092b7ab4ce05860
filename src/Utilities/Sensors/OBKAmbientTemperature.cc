/*
 * Passes the readings of a Qt temperature sensor on as a signal and keeps the latest value. The
 * constructor runs init(), which gives the sensor, the filter and _readingChanged() to
 * startSensor(). A failed start is only logged, so construction succeeds without a working sensor.
 */
#include "OBKAmbientTemperature.h"

#include "OBKAmbientTemperatureFilter.h"
#include "OBKSensorStart.h"

#include <QtSensors/QAmbientTemperatureSensor>

namespace OBKSensors {

OBKAmbientTemperature::OBKAmbientTemperature()
    : _sensor(new QAmbientTemperatureSensor(this))
    , _filter(std::make_shared<OBKAmbientTemperatureFilter>())
{
    qCDebug(OBKSensorsLog) << "ambient temperature" << this;
    (void) connect(_sensor, &QSensor::sensorError, this,
                   [](int error) { qCWarning(OBKSensorsLog) << "QAmbientTemperature error:" << error; });
    if (!init()) {
        qCWarning(OBKSensorsLog) << "Error Initializing Ambient Temperature Sensor";
    }
}

OBKAmbientTemperature::~OBKAmbientTemperature()
{
    // The members, _filter among them, are destroyed before the QObject base deletes the child
    // sensor. Without this call the sensor would hold a dangling filter pointer in between.
    _sensor->removeFilter(_filter.get());
    qCDebug(OBKSensorsLog) << "ambient temperature gone" << this;
}

bool OBKAmbientTemperature::init()
{
    static constexpr SensorMessages messages{"Failed to connect to ambient temperature backend",
                                             "Connected to ambient temperature backend:",
                                             "Failed to start ambient temperature"};
    return startSensor(_sensor, _filter.get(), messages, this, &OBKAmbientTemperature::_readingChanged,
                       _readingConnection);
}

void OBKAmbientTemperature::_readingChanged()
{
    const QAmbientTemperatureReading *reading = _sensor->reading();
    if (!reading) {
        return;
    }
    // Stored before the signal, so a slot that calls temperature() gets the new value.
    _temperature = reading->temperature();
    emit temperatureUpdated(_temperature);
}

} // namespace OBKSensors
