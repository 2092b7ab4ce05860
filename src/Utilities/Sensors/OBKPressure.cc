/*
 * Provides one shared pressure sensor object, built on the first call of instance() and deleted
 * with the application. Its constructor runs init(), which connects the sensor to
 * _readingChanged() through startSensor(), and each reading then updates the stored pair and emits
 * it.
 */
#include "OBKPressure.h"

#include "OBKPressureFilter.h"
#include "OBKSensorStart.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMutex>
#include <QtCore/QPointer>
#include <QtSensors/QPressureSensor>

OBK_LOGGING_CATEGORY(OBKSensorsLog, "Utilities.OBKSensors")

namespace OBKSensors {

OBKPressure *OBKPressure::instance()
{
    static QMutex mutex;
    // A QPointer turns null by itself when the object is deleted, which is what later callers then
    // receive.
    static QPointer<OBKPressure> pressure;
    static bool built = false;
    // Held during construction as well, so two threads calling at once can't build two objects.
    // The object belongs to the thread of the first caller.
    const QMutexLocker locker(&mutex);
    // Built once: after the application destroyed it, callers get null.
    if (!built) {
        built = true;
        pressure = new OBKPressure();
        if (QCoreApplication *app = QCoreApplication::instance()) {
            // Parentless (the sensor wrappers take none); it goes with the application.
            (void) QObject::connect(app, &QObject::destroyed, [] { delete pressure.data(); });
        }
    }
    return pressure;
}

OBKPressure::OBKPressure()
    : _sensor(new QPressureSensor(this))
    , _filter(std::make_shared<OBKPressureFilter>())
{
    qCDebug(OBKSensorsLog) << "pressure" << this;
    (void) connect(_sensor, &QSensor::sensorError, this,
                   [](int error) { qCWarning(OBKSensorsLog) << "QPressure error:" << error; });
    if (!init()) {
        qCWarning(OBKSensorsLog) << "Error Initializing Pressure Sensor";
    }
}

OBKPressure::~OBKPressure()
{
    // Detaches the filter while it still exists; the child sensor is deleted only after the
    // members.
    _sensor->removeFilter(_filter.get());
    qCDebug(OBKSensorsLog) << "pressure gone" << this;
}

bool OBKPressure::init()
{
    static constexpr SensorMessages messages{"Failed to connect to pressure backend", "Connected to pressure backend:",
                                             "Failed to start pressure"};
    return startSensor(_sensor, _filter.get(), messages, this, &OBKPressure::_readingChanged, _readingConnection);
}

void OBKPressure::_readingChanged()
{
    const QPressureReading *reading = _sensor->reading();
    if (!reading) {
        return;
    }
    // Both values and the flag are set before the signal, so slots see a temperature and pressure
    // from the same reading.
    _temperature = reading->temperature();
    _pressure = reading->pressure();
    _hasReading = true;
    emit pressureUpdated(_pressure, _temperature);
}

} // namespace OBKSensors
