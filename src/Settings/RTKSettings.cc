/*
 * Serves the RTK base station options as facts, with the base class filling a pointer field for
 * the setting named in the getter. Nothing here links one option to another: switching the fixed
 * position on or off leaves the survey-in limits and the stored coordinates as they are.
 */
#include "RTKSettings.h"

#include "FactSystem/SettingsFact.h"

RTKSettings::RTKSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("RTK"), QStringLiteral("RTK"), parent)
{
}

RTKSettings::~RTKSettings() = default;

Fact *RTKSettings::baseReceiverManufacturers()
{
    return _settingsFact(_baseReceiverManufacturersFact, QStringLiteral("baseReceiverManufacturers"));
}

Fact *RTKSettings::surveyInAccuracyLimit()
{
    return _settingsFact(_surveyInAccuracyLimitFact, QStringLiteral("surveyInAccuracyLimit"));
}

Fact *RTKSettings::surveyInMinObservationDuration()
{
    return _settingsFact(_surveyInMinObservationDurationFact, QStringLiteral("surveyInMinObservationDuration"));
}

Fact *RTKSettings::useFixedBasePosition()
{
    return _settingsFact(_useFixedBasePositionFact, QStringLiteral("useFixedBasePosition"));
}

// Latitude, longitude, altitude and accuracy are separate facts, so a new position arrives as
// several changes and a listener can see a mix of old and new values in between.
Fact *RTKSettings::fixedBasePositionLatitude()
{
    return _settingsFact(_fixedBasePositionLatitudeFact, QStringLiteral("fixedBasePositionLatitude"));
}

Fact *RTKSettings::fixedBasePositionLongitude()
{
    return _settingsFact(_fixedBasePositionLongitudeFact, QStringLiteral("fixedBasePositionLongitude"));
}

Fact *RTKSettings::fixedBasePositionAltitude()
{
    return _settingsFact(_fixedBasePositionAltitudeFact, QStringLiteral("fixedBasePositionAltitude"));
}

Fact *RTKSettings::fixedBasePositionAccuracy()
{
    return _settingsFact(_fixedBasePositionAccuracyFact, QStringLiteral("fixedBasePositionAccuracy"));
}
