/*
 * Drops readings from a poorly calibrated compass before the sensor publishes them.
 */
#include "OBKCompassFilter.h"

#include "OBKSensorsLog.h"

#include <QtSensors/QCompassReading>

namespace OBKSensors {

OBKCompassFilter::OBKCompassFilter()
{
    qCDebug(OBKSensorsLog) << "compass filter" << this;
}

OBKCompassFilter::~OBKCompassFilter()
{
    qCDebug(OBKSensorsLog) << "compass filter gone" << this;
}

bool OBKCompassFilter::filter(QCompassReading *reading)
{
    // The null test comes first; a level of exactly 0.65 passes, 0.64 doesn't.
    return reading && reading->calibrationLevel() >= 0.65;
}

} // namespace OBKSensors
