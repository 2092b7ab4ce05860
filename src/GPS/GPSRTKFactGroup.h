/*
 * Holds the base station's state as facts that are members of the group, exposed as constant
 * pointers whose values change. GPSRtk writes them: the connection facts as it connects and
 * disconnects, the others as reports arrive from the provider thread. A disconnect changes only
 * the connected fact, so the rest keep their last reported values.
 */
#pragma once

#include "FactSystem/Fact.h"
#include "FactSystem/FactGroup.h"

// What the RTK base station reports: connection, survey-in progress and satellites.
class GPSRTKFactGroup : public FactGroup
{
    Q_OBJECT
    Q_PROPERTY(Fact *connected READ connected CONSTANT)
    Q_PROPERTY(Fact *currentDuration READ currentDuration CONSTANT)
    Q_PROPERTY(Fact *currentAccuracy READ currentAccuracy CONSTANT)
    Q_PROPERTY(Fact *currentLatitude READ currentLatitude CONSTANT)
    Q_PROPERTY(Fact *currentLongitude READ currentLongitude CONSTANT)
    Q_PROPERTY(Fact *currentAltitude READ currentAltitude CONSTANT)
    Q_PROPERTY(Fact *valid READ valid CONSTANT)
    Q_PROPERTY(Fact *active READ active CONSTANT)
    Q_PROPERTY(Fact *numSatellites READ numSatellites CONSTANT)
    Q_PROPERTY(Fact *numSatellitesUsed READ numSatellitesUsed CONSTANT)
    Q_PROPERTY(Fact *lastError READ lastError CONSTANT)

public:
    explicit GPSRTKFactGroup(QObject *parent = nullptr);

    // The getters return addresses of members, so the pointers last as long as the group and must
    // not be deleted by callers.
    Fact *connected() { return &_connectedFact; }
    Fact *currentDuration() { return &_currentDurationFact; }
    Fact *currentAccuracy() { return &_currentAccuracyFact; }
    Fact *currentLatitude() { return &_currentLatitudeFact; }
    Fact *currentLongitude() { return &_currentLongitudeFact; }
    Fact *currentAltitude() { return &_currentAltitudeFact; }
    Fact *valid() { return &_validFact; }
    Fact *active() { return &_activeFact; }
    Fact *numSatellites() { return &_numSatellitesFact; }
    Fact *numSatellitesUsed() { return &_numSatellitesUsedFact; }
    Fact *lastError() { return &_lastErrorFact; }

private:
    // True from connectGPS() on, even before the port is open, and false after a disconnect or
    // when the thread ends.
    Fact _connectedFact{0, QStringLiteral("connected"), FactMetaData::valueTypeBool};
    // In seconds.
    Fact _currentDurationFact{0, QStringLiteral("currentDuration"), FactMetaData::valueTypeDouble};
    // In metres, converted from the millimetres of the survey-in report.
    Fact _currentAccuracyFact{0, QStringLiteral("currentAccuracy"), FactMetaData::valueTypeDouble};
    // The base position comes from survey-in reports, not from the receiver's ordinary position
    // fixes.
    Fact _currentLatitudeFact{0, QStringLiteral("currentLatitude"), FactMetaData::valueTypeDouble};
    Fact _currentLongitudeFact{0, QStringLiteral("currentLongitude"), FactMetaData::valueTypeDouble};
    Fact _currentAltitudeFact{0, QStringLiteral("currentAltitude"), FactMetaData::valueTypeFloat};
    Fact _validFact{0, QStringLiteral("valid"), FactMetaData::valueTypeBool};
    Fact _activeFact{0, QStringLiteral("active"), FactMetaData::valueTypeBool};
    // Limited to the number of satellites that one report can hold.
    Fact _numSatellitesFact{0, QStringLiteral("numSatellites"), FactMetaData::valueTypeInt32};
    Fact _numSatellitesUsedFact{0, QStringLiteral("numSatellitesUsed"), FactMetaData::valueTypeInt32};
    // A GPSConnectionError number, set back to 0 at each connect.
    Fact _lastErrorFact{0, QStringLiteral("lastError"), FactMetaData::valueTypeUint32};
};
