#pragma once

#include <cstdint>

// Records and request codes shared by the receiver drivers and the thread that runs them.

struct sensor_gps_s
{
    uint64_t timestamp;
    double latitude_deg;
    double longitude_deg;
    double altitude_msl_m;
    double altitude_ellipsoid_m;
    float speed_accuracy_m_s;
    float course_accuracy_rad;
    uint8_t fix_type;
    float horizontal_accuracy_m;
    float vertical_accuracy_m;
    float hdop;
    float vdop;
    int32_t noise_per_ms;
    uint16_t agc_count;
    uint8_t jamming_state;
    int32_t jamming_indicator;
    uint8_t spoofing_state;
    float ground_speed_m_s;
    float velocity_north_m_s;
    float velocity_east_m_s;
    float velocity_down_m_s;
    float course_over_ground_rad;
    bool velocity_valid;
    int32_t time_relative_us;
    uint64_t utc_time_us;
    uint8_t satellites_used;
    float heading_rad;
    float heading_accuracy_rad;
    uint8_t rtcm_crc_failed;
    uint8_t rtcm_message_used;
};

struct satellite_info_s
{
    static constexpr int SAT_INFO_MAX_SATELLITES = 20;

    uint64_t timestamp;
    uint8_t count;
    uint8_t sv_id[SAT_INFO_MAX_SATELLITES];
    uint8_t used[SAT_INFO_MAX_SATELLITES];
    uint8_t elevation_deg[SAT_INFO_MAX_SATELLITES];
    uint8_t azimuth[SAT_INFO_MAX_SATELLITES];
    uint8_t cn0[SAT_INFO_MAX_SATELLITES];
    uint8_t prn[SAT_INFO_MAX_SATELLITES];
};

struct SurveyInReport
{
    double latitudeDeg;
    double longitudeDeg;
    float altitudeM;
    uint32_t meanAccuracyMm;
    uint32_t durationS;
    uint8_t flags; // bit 0 valid, bit 1 active
};

// Sent by the u-blox driver for NAV-RELPOSNED; nothing on this side reads it.
struct GPSRelativePosition
{
    uint64_t timestamp;
    uint64_t timeUs;
    uint16_t referenceStationId;
    float north;
    float east;
    float down;
    float accuracyNorth;
    float accuracyEast;
    float accuracyDown;
    float heading;
    float headingAccuracy;
    float length;
    float accuracyLength;
    uint8_t gnssFixOk;
    uint8_t differentialSolution;
    uint8_t relativePositionValid;
    uint8_t carrierSolutionFloat;
    uint8_t carrierSolutionFixed;
    uint8_t moving;
    uint8_t referencePositionMissing;
    uint8_t referenceObservationsMissing;
    uint8_t headingValid;
    uint8_t relativePositionNormalized;
};

struct GPSClockTime
{
    int64_t seconds;
    int32_t nanoseconds;
};

enum class GPSCallbackType : int {
    readData = 0,
    writeData = 1,
    setBaudRate = 2,
    rtcmMessage = 3,
    relativePosition = 4,
    surveyInReport = 5,
    setClock = 6,
};

// (request, data1, data2, user value) -> result
using GPSDriverCallback = int (*)(GPSCallbackType type, void *data1, int data2, void *user);

enum class GPSOutputMode : uint8_t {
    positionOnly = 0,
    positionAndRtcm = 1,
    rtcmOnly = 2,
};

enum GnssSystem : uint32_t {
    gnssGps = 1,
    gnssSbas = 2,
    gnssGalileo = 4,
    gnssBeidou = 8,
    gnssGlonass = 16,
    gnssNavic = 32,
};

struct GPSDriverConfig
{
    GPSOutputMode outputMode = GPSOutputMode::positionOnly;
    uint32_t gnssSystems = 0;
    uint32_t i2cProtocols = 0;
    bool restoreDefaults = false;
};

enum class GPSRestartType : int {
    hot = 1,
    warm = 2,
    cold = 3,
};

enum class BaseStationMode : uint8_t {
    surveyIn = 0,
    fixedPosition = 1,
};
