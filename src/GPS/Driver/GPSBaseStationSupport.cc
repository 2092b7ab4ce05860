#include "GPSBaseStationSupport.h"

void GPSBaseStationSupport::setSurveyInSpecs(uint32_t accuracyLimit, uint32_t minimumDuration)
{
    _baseSettingsMode = BaseStationMode::surveyIn;
    _surveyInAccuracyLimit = accuracyLimit;
    _surveyInMinimumDuration = minimumDuration;
}

void GPSBaseStationSupport::setBasePosition(double latitude, double longitude, float altitude, float accuracy)
{
    _baseSettingsMode = BaseStationMode::fixedPosition;
    _fixedLatitude = latitude;
    _fixedLongitude = longitude;
    _fixedAltitude = altitude;
    _fixedAccuracy = accuracy;
}
