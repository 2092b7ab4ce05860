#pragma once

#include "GPSDriverRecords.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <cstdint>
#include <memory>

class RtcmFrameExtractor;

// Every driver logs here.
OBK_DECLARE_LOGGING_CATEGORY(GPSDriversLog)

// Base of every receiver driver: the callback through which a driver reads and writes the port
// and reports upward, and the shared time and RTCM helpers. A driver owns no thread or port.
class GPSHelper
{
public:
    GPSHelper(GPSDriverCallback callback, void *callbackUser);
    virtual ~GPSHelper();

    // baudrate in: 0 to search, else the only rate tried; out: the rate the port was left at.
    virtual int configure(unsigned &baudrate, const GPSDriverConfig &config) = 0;
    // Negative on a read error or when the deadline passed; else bit 0 position, bit 1 satellites.
    virtual int receive(unsigned timeoutMs) = 0;
    virtual int reset(GPSRestartType restartType);
    virtual bool wantsRtcmInjection() { return true; }
    virtual bool isMovingBase() { return false; }

    static uint64_t monotonicMicros();

protected:
    int read(uint8_t *buffer, int length, int timeoutMs);
    // read, unless the deadline (monotonicMicros) has passed: then -1.
    int readBefore(uint64_t deadlineMicros, uint8_t *buffer, int length, int timeoutMs);
    int write(const void *buffer, int length);
    int setBaudrate(unsigned baudrate);
    void gotRtcmMessage(const uint8_t *frame, int length);
    void surveyInStatus(SurveyInReport &report);
    // Stores utc_time_us and sends setClock, unless the time is before February 2009.
    void setClock(sensor_gps_s *gps, int year, int month, int day, int hour, int minute, int second,
                  int32_t nanoseconds);
    void setClock(sensor_gps_s *gps, int64_t secondsSince1970, int32_t nanoseconds);
    // Gives the byte to the RTCM extractor, if there is one; true when it completed a frame, which
    // was then passed on and the extractor reset. The caller resets its own decoder.
    bool takeRtcmByte(uint8_t byte);
    // After a message of the driver's own protocol: no RTCM frame spans it.
    void resetRtcmExtractor();
    // Sends a survey-in report; flags bit 0 valid, bit 1 active.
    void sendSurveyIn(double latitude, double longitude, float altitude, uint32_t meanAccuracyMm, uint32_t durationS,
                      uint8_t flags);

    // Made on first use; reset by the caller.
    RtcmFrameExtractor *rtcmExtractor();
    RtcmFrameExtractor *existingRtcmExtractor() const { return _rtcmExtractor.get(); }

    GPSDriverCallback _callback = nullptr;
    void *_callbackUser = nullptr;

private:
    std::unique_ptr<RtcmFrameExtractor> _rtcmExtractor;
};
