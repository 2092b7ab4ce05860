/*
 * Carries all traffic between a driver and its owner through one callback, where GPSCallbackType
 * says what the pointer and length mean. Drivers call read and write for the port, while frames,
 * survey-in reports and clock times go upward the same way. Both setClock forms end in the one
 * taking seconds, which decides whether a time is believable. RTCM bytes pass through
 * takeRtcmByte, which does nothing until rtcmExtractor() has been called once to create the
 * extractor.
 */
#include "GPSHelper.h"

#include "RtcmFrameExtractor.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QTime>

#include <chrono>
#include <cstring>

OBK_LOGGING_CATEGORY(GPSDriversLog, "GPS.Drivers")

namespace {
// 13 February 2009: receivers without a time report years such as 1980.
constexpr int64_t kEarliestValidTime = 1234567891;
} // namespace

GPSHelper::GPSHelper(GPSDriverCallback callback, void *callbackUser) : _callback(callback), _callbackUser(callbackUser)
{
}

GPSHelper::~GPSHelper() = default;

int GPSHelper::reset(GPSRestartType)
{
    return -1;
}

uint64_t GPSHelper::monotonicMicros()
{
    // The steady clock does not jump when the system time is set, so deadlines built on it hold.
    // Its values compare only with each other, not with UTC.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 1000);
}

int GPSHelper::read(uint8_t *buffer, int length, int timeoutMs)
{
    if (length < static_cast<int>(sizeof(int))) {
        return 0;
    }
    // The callback has no timeout parameter, so the timeout travels in the first bytes of the
    // buffer. The length check above keeps this copy inside it.
    std::memcpy(buffer, &timeoutMs, sizeof(int));
    return _callback(GPSCallbackType::readData, buffer, length, _callbackUser);
}

int GPSHelper::readBefore(uint64_t deadlineMicros, uint8_t *buffer, int length, int timeoutMs)
{
    // The deadline is tested only before the read starts, and timeoutMs is not shortened to the
    // time left.
    return monotonicMicros() >= deadlineMicros ? -1 : read(buffer, length, timeoutMs);
}

int GPSHelper::write(const void *buffer, int length)
{
    return _callback(GPSCallbackType::writeData, const_cast<void *>(buffer), length, _callbackUser);
}

int GPSHelper::setBaudrate(unsigned baudrate)
{
    return _callback(GPSCallbackType::setBaudRate, nullptr, static_cast<int>(baudrate), _callbackUser);
}

void GPSHelper::gotRtcmMessage(const uint8_t *frame, int length)
{
    _callback(GPSCallbackType::rtcmMessage, const_cast<uint8_t *>(frame), length, _callbackUser);
}

void GPSHelper::surveyInStatus(SurveyInReport &report)
{
    _callback(GPSCallbackType::surveyInReport, &report, 0, _callbackUser);
}

void GPSHelper::setClock(sensor_gps_s *gps, int year, int month, int day, int hour, int minute, int second,
                         int32_t nanoseconds)
{
    const QDate date(year, month, day);
    // A leap second would make the QTime invalid, so 23:59:60 is taken as 23:59:59.
    const QTime time(hour, minute, qBound(0, second, 59));
    const QDateTime dateTime(date, time, Qt::UTC);
    // An impossible date, such as month 0, becomes 0 seconds, which the other overload treats as
    // no time.
    setClock(gps, dateTime.isValid() ? dateTime.toSecsSinceEpoch() : 0, nanoseconds);
}

void GPSHelper::setClock(sensor_gps_s *gps, int64_t seconds, int32_t nanoseconds)
{
    if (seconds < kEarliestValidTime) {
        gps->utc_time_us = 0;
        return;
    }
    GPSClockTime clock{seconds, nanoseconds};
    _callback(GPSCallbackType::setClock, &clock, 0, _callbackUser);
    // For example, 1700000000 s and 250000000 ns give 1700000000250000 µs.
    gps->utc_time_us = static_cast<uint64_t>(seconds * 1000000LL + nanoseconds / 1000);
}

bool GPSHelper::takeRtcmByte(uint8_t byte)
{
    if (!_rtcmExtractor || !_rtcmExtractor->addByte(byte)) {
        return false;
    }
    // The callback gets a pointer into the extractor's own buffer. The reset comes afterwards
    // because it also changes frameSize().
    gotRtcmMessage(_rtcmExtractor->frame(), _rtcmExtractor->frameSize());
    _rtcmExtractor->reset();
    return true;
}

void GPSHelper::resetRtcmExtractor()
{
    if (_rtcmExtractor) {
        _rtcmExtractor->reset();
    }
}

void GPSHelper::sendSurveyIn(double latitude, double longitude, float altitude, uint32_t meanAccuracyMm,
                             uint32_t durationS, uint8_t flags)
{
    SurveyInReport report{latitude, longitude, altitude, meanAccuracyMm, durationS, flags};
    surveyInStatus(report);
}

RtcmFrameExtractor *GPSHelper::rtcmExtractor()
{
    if (!_rtcmExtractor) {
        _rtcmExtractor = std::make_unique<RtcmFrameExtractor>();
    }
    return _rtcmExtractor.get();
}
