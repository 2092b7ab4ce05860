#include "GPSBaseStationSupport.h"

#include <cmath>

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

void GPSBaseStationSupport::startSurveyIn()
{
    _lastSurveyInDuration = 0;
    _surveyInStartMicros = monotonicMicros();
    sendSurveyIn(NAN, NAN, NAN, 0, 0, kSurveyInActive);
}

void GPSBaseStationSupport::reportSurveyInProgress()
{
    if (!surveyInRunning()) {
        return;
    }
    const auto elapsed = static_cast<uint32_t>((monotonicMicros() - _surveyInStartMicros) / 1000000);
    if (elapsed != _lastSurveyInDuration) {
        _lastSurveyInDuration = elapsed;
        sendSurveyIn(NAN, NAN, NAN, 0, elapsed, kSurveyInActive);
    }
}
