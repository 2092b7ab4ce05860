#pragma once

#include "GPSHelper.h"

// A driver that can run its receiver as an RTK base station: survey-in or a fixed position.
class GPSBaseStationSupport : public GPSHelper
{
public:
    using GPSHelper::GPSHelper;

    // accuracyLimit in 0.1 mm, minimumDuration in seconds.
    void setSurveyInSpecs(uint32_t accuracyLimit, uint32_t minimumDuration);
    // accuracy in millimetres.
    void setBasePosition(double latitude, double longitude, float altitude, float accuracy);

protected:
    static constexpr uint8_t kSurveyInValid = 0x01;
    static constexpr uint8_t kSurveyInActive = 0x02;

    // Averaging survey-in run by the receiver, timed here: reports active with duration 0.
    void startSurveyIn();
    void stopSurveyIn() { _surveyInStartMicros = 0; }
    bool surveyInRunning() const { return _surveyInStartMicros != 0; }
    // While a survey-in runs, reports each new whole second of it.
    void reportSurveyInProgress();
    uint32_t lastSurveyInDuration() const { return _lastSurveyInDuration; }

    BaseStationMode _baseSettingsMode = BaseStationMode::surveyIn;
    uint32_t _surveyInAccuracyLimit = 0;
    uint32_t _surveyInMinimumDuration = 0;
    double _fixedLatitude = 0;
    double _fixedLongitude = 0;
    float _fixedAltitude = 0;
    float _fixedAccuracy = 0;

private:
    uint64_t _surveyInStartMicros = 0;
    uint32_t _lastSurveyInDuration = 0;
};
