/*
 * Fills the group by registering its member facts under their own names, after the base class has
 * been given the JSON resource that goes with them.
 */
#include "GPSRTKFactGroup.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(GPSRTKFactGroupLog, "GPS.GPSRTKFactGroup")

GPSRTKFactGroup::GPSRTKFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/GPSRTKFact.json"), parent)
{
    // A new fact member must be added here too, or it has a getter but no registration in the
    // group.
    for (Fact *fact : {&_connectedFact, &_currentDurationFact, &_currentAccuracyFact, &_currentLatitudeFact,
                       &_currentLongitudeFact, &_currentAltitudeFact, &_validFact, &_activeFact,
                       &_numSatellitesFact, &_numSatellitesUsedFact, &_lastErrorFact}) {
        _addFact(fact, fact->name());
    }
}
