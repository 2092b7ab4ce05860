/*
 * Decides which temperature readings the sensor publishes: returning false drops a reading.
 */
#include "OBKAmbientTemperatureFilter.h"

#include "OBKSensorsLog.h"

#include <QtSensors/QAmbientTemperatureReading>

namespace OBKSensors {

OBKAmbientTemperatureFilter::OBKAmbientTemperatureFilter()
{
    qCDebug(OBKSensorsLog) << "ambient temperature filter" << this;
}

OBKAmbientTemperatureFilter::~OBKAmbientTemperatureFilter()
{
    qCDebug(OBKSensorsLog) << "ambient temperature filter gone" << this;
}

bool OBKAmbientTemperatureFilter::filter(QAmbientTemperatureReading *reading)
{
    if (!reading) {
        return false;
    }
    const qreal temperature = reading->temperature();
    // Both limits are included: 85.0 passes and 85.1 doesn't. NaN fails the comparisons and is
    // dropped too.
    return temperature >= -40.0 && temperature <= 85.0;
}

} // namespace OBKSensors
