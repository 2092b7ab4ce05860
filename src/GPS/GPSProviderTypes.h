/*
 * Plain value types that cross between the owner's thread and the provider thread, settings on the
 * way in and status on the way out.
 */
#pragma once

#include <QtCore/QMetaType>

#include <cstdint>

// What the provider thread is given and what it reports.

enum class GPSType : int {
    UBlox = 0,
    Ashtech = 1,
    Septentrio = 2,
    Femtomes = 3,
};

// The provider keeps its own copy, so changed settings take effect with the next connection.
struct GPSReceiverConfig
{
    bool useFixedBasePosition = false;
    double surveyInAccuracyLimit = 0;
    int surveyInMinObservationDuration = 0;
    double fixedBasePositionLatitude = 0;
    double fixedBasePositionLongitude = 0;
    float fixedBasePositionAltitude = 0;
    float fixedBasePositionAccuracy = 0;
    float headingOffset = 0;
};

// The numbers are stored in the lastError fact, where 0 stands for no error.
enum GPSConnectionError : int {
    NoError = 0,
    FailedToOpen = 1,
    ConfigurationRejected = 2,
    DeviceError = 3,
};

struct GPSSurveyInStatus
{
    double latitude = 0;
    double longitude = 0;
    float altitude = 0;
    // In millimetres, while duration is in seconds.
    uint32_t meanAccuracy = 0;
    uint32_t duration = 0;
    bool valid = false;
    bool active = false;
};

Q_DECLARE_METATYPE(GPSConnectionError)
Q_DECLARE_METATYPE(GPSSurveyInStatus)
