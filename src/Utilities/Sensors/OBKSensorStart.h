/*
 * Takes a sensor from construction to running in one call, with the log texts passed in so that
 * several wrappers can use the same steps. Setup goes from filter to backend, then options,
 * connection and start; a failed backend or start logs its message and ends the call with false.
 */
#pragma once

#include "OBKSensorsLog.h"

#include <QtSensors/QSensor>

namespace OBKSensors {

struct SensorMessages
{
    const char *connectFailed;
    const char *connected;
    const char *startFailed;
};

// The start-up shared by the wrappers: filter, backend, rates and ranges logged, readings
// connected, sensor started. True when the sensor runs.
template<typename Receiver, typename Handler>
bool startSensor(QSensor *sensor, QSensorFilter *filter, const SensorMessages &messages, Receiver *receiver,
                 Handler handler, QMetaObject::Connection &readingConnection)
{
    sensor->addFilter(filter);
    if (!sensor->connectToBackend()) {
        qCWarning(OBKSensorsLog) << messages.connectFailed;
        return false;
    }
    qCDebug(OBKSensorsLog) << messages.connected << sensor->identifier();
    if (sensor->isFeatureSupported(QSensor::SkipDuplicates)) {
        sensor->setSkipDuplicates(true);
    }
    const qrangelist rates = sensor->availableDataRates();
    if (!rates.isEmpty()) {
        qCDebug(OBKSensorsLog) << "Available Data Rates:" << rates;
        qCDebug(OBKSensorsLog) << "Selected Data Rate:" << sensor->dataRate();
    }
    const qoutputrangelist ranges = sensor->outputRanges();
    const int range = sensor->outputRange();
    // The index is checked because a sensor with no range selected reports -1.
    if (range >= 0 && range < ranges.size()) {
        qCDebug(OBKSensorsLog) << "Selected Output Range:" << ranges[range].minimum << ranges[range].maximum
                               << ranges[range].accuracy;
    }
    // Connected before start() so that the first reading is not missed. The handle stays set when
    // start() fails, which lets the caller disconnect it.
    readingConnection = QObject::connect(sensor, &QSensor::readingChanged, receiver, handler);
    if (!sensor->start()) {
        qCWarning(OBKSensorsLog) << messages.startFailed;
        return false;
    }
    return true;
}

} // namespace OBKSensors
