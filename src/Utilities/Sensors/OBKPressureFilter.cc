#include "OBKPressureFilter.h"

#include "OBKSensorsLog.h"

#include <QtSensors/QPressureReading>

namespace OBKSensors {

OBKPressureFilter::OBKPressureFilter()
{
    qCDebug(OBKSensorsLog) << "pressure filter" << this;
}

OBKPressureFilter::~OBKPressureFilter()
{
    qCDebug(OBKSensorsLog) << "pressure filter gone" << this;
}

bool OBKPressureFilter::filter(QPressureReading *reading)
{
    if (!reading) {
        return false;
    }
    const qreal temperature = reading->temperature();
    const qreal pressure = reading->pressure();
    // Written so that a NaN fails too: a NaN is no reading, and vehicles would keep it as ground pressure.
    return temperature >= -40.0 && temperature <= 85.0 && pressure >= 45000.0 && pressure <= 110000.0;
}

} // namespace OBKSensors
