#include "GPSDriverSBF.h"

#include "RtcmFrameExtractor.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QByteArrayView>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

constexpr unsigned kSbfBaudrate = 115200;
constexpr uint64_t kReplyWaitMicros = 1000 * 1000;
constexpr int kReplyBuffer = 150;
constexpr int kSbfCommandLength = 160;
constexpr int kSetupRetries = 5;

constexpr uint16_t kBlockPvtGeodetic = 4007;
constexpr uint16_t kBlockVelCovGeodetic = 5908;
constexpr uint16_t kBlockDop = 4001;
constexpr uint16_t kBlockAttEuler = 5938;
constexpr uint16_t kBlockAttCovEuler = 5939;

// 6 January 1980, the start of GPS time, in seconds since 1970.
constexpr int64_t kGpsEpoch = 315964800;

constexpr double kSbfRadToDeg = 57.29577951308232;
constexpr double kSbfDegToRad = M_PI / 180.0;

template <typename T> T blockField(const uint8_t *block, int offset)
{
    T value;
    std::memcpy(&value, block + offset, sizeof(T));
    return value;
}

// CRC-16-CCITT: polynomial 0x1021, initial value 0, not reflected.
uint16_t crc16(const uint8_t *bytes, int count)
{
    uint16_t crc = 0;
    for (int i = 0; i < count; ++i) {
        crc ^= static_cast<uint16_t>(bytes[i] << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
        }
    }
    return crc;
}

const char *dynamicsName(uint8_t model)
{
    if (model < 6) {
        return "low";
    }
    if (model == 6) {
        return "moderate";
    }
    return model == 7 ? "high" : "max";
}

} // namespace

GPSDriverSBF::GPSDriverSBF(GPSDriverCallback callback, void *callbackUser, sensor_gps_s *gps,
                           satellite_info_s *satelliteInfo, uint8_t dynamicModel, float headingOffset, float pitchOffset)
    : GPSBaseStationSupport(callback, callbackUser), _gps(gps), _satelliteInfo(satelliteInfo),
      _dynamicModel(dynamicModel), _headingOffset(headingOffset), _pitchOffset(pitchOffset)
{
}

GPSDriverSBF::~GPSDriverSBF() = default;

bool GPSDriverSBF::sendCommand(const char *command)
{
    const int length = static_cast<int>(std::strlen(command));
    if (write(command, length) != length) {
        return false;
    }
    // The receiver echoes an accepted command after "$R: " and ends its reply with the port's
    // prompt. Once that echo and the prompt behind it are in, the whole reply has been read and
    // nothing of it is left for the next command; otherwise the wait runs its full length, so that
    // a late or unusual reply is still drained before the next command goes out.
    const QByteArray echo = "$R: " + QByteArrayView(command, length).trimmed().toByteArray();
    char reply[kReplyBuffer];
    int used = 0;
    bool accepted = false;
    const uint64_t start = monotonicMicros();
    while (monotonicMicros() - start < kReplyWaitMicros) {
        if (kReplyBuffer - 1 - used < static_cast<int>(sizeof(int))) {
            used = 0;
        }
        const int count = read(reinterpret_cast<uint8_t *>(reply + used), kReplyBuffer - 1 - used, 1000);
        if (count < 0) {
            qCDebug(GPSDriversLog) << "sbf read err";
            return false;
        }
        used += count;
        const QByteArrayView received(reply, used);
        accepted = accepted || received.contains("$R: ");
        const qsizetype echoed = received.indexOf(echo);
        if (echoed >= 0 && received.indexOf('>', echoed + echo.size()) >= 0) {
            return true;
        }
    }
    return accepted;
}

bool GPSDriverSBF::sendCommandf(const char *format, ...)
{
    char command[kSbfCommandLength];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(command, sizeof(command), format, arguments);
    va_end(arguments);
    return length > 0 && length < kSbfCommandLength && sendCommand(command);
}

int GPSDriverSBF::detectPort(char *port)
{
    if (write("\n\r", 2) != 2) {
        return -1;
    }
    char reply[kReplyBuffer];
    int used = 0;
    const uint64_t start = monotonicMicros();
    while (monotonicMicros() - start < kReplyWaitMicros && used < kReplyBuffer - 1 - static_cast<int>(sizeof(int))) {
        const int count = read(reinterpret_cast<uint8_t *>(reply + used), kReplyBuffer - 1 - used, 1000);
        if (count < 0) {
            qCDebug(GPSDriversLog) << "sbf read err";
            return count;
        }
        used += count;
        // The name is the four characters before the prompt, so line ends before it do not count.
        const qsizetype prompt = QByteArrayView(reply, used).indexOf('>');
        if (prompt >= 4) {
            std::memcpy(port, reply + prompt - 4, 4);
            port[4] = '\0';
            qCInfo(GPSDriversLog) << "Septentrio GNSS receiver COM port:" << port;
            return 0;
        }
    }
    qCDebug(GPSDriversLog) << "No COM port detected";
    return -1;
}

int GPSDriverSBF::configure(unsigned &baudrate, const GPSDriverConfig &config)
{
    _configured = false;
    setBaudrate(kSbfBaudrate);
    baudrate = kSbfBaudrate;
    _outputMode = config.outputMode;

    const char wakeUp[] = "SSSSSSSSSS\n";
    write(wakeUp, sizeof(wakeUp) - 1);
    for (int n = 1; n <= 2; ++n) {
        sendCommandf("setDataInOut,%s%d,,-RTCMv3-RTCMv2-CMRv2\n", "COM", n);
    }
    for (int n = 1; n <= 4; ++n) {
        sendCommandf("setDataInOut,%s%d,,-RTCMv3-RTCMv2-CMRv2\n", "USB", n);
    }

    char port[5] = {};
    if (const int result = detectPort(port); result != 0) {
        return result;
    }
    if (!sendCommandf("setSBFOutput, Stream1, %s, none, off\n", port)) {
        return -1;
    }
    if (std::strcmp(port, "USB1") != 0 && std::strcmp(port, "USB2") != 0
        && !sendCommandf("setCOMSettings, %s, baud%u\n", port, kSbfBaudrate)) {
        return -1;
    }

    char last[kSbfCommandLength];
    std::snprintf(last, sizeof(last), "setDataInOut, %s, Auto, SBF\n", port);
    if (!sendCommand(last)) {
        return -1;
    }
    if (_outputMode != GPSOutputMode::rtcmOnly) {
        if (!sendCommandf("setAttitudeOffset, %.3f, %.3f\n", _headingOffset * kSbfRadToDeg, double(_pitchOffset))) {
            return -1;
        }
        sendCommandf("setReceiverDynamics, %s, UAV\n", dynamicsName(_dynamicModel));
        std::snprintf(last, sizeof(last),
                      "setSBFOutput, Stream1, %s, PVTGeodetic+VelCovGeodetic+DOP+AttEuler+AttCovEuler, msec100\n", port);
        sendCommand(last);
    }
    bool setUp = false;
    for (int attempt = 0; attempt < kSetupRetries && !setUp; ++attempt) {
        setUp = sendCommand(last);
    }
    if (!setUp) {
        return -1;
    }

    if (_outputMode == GPSOutputMode::positionAndRtcm || _outputMode == GPSOutputMode::rtcmOnly) {
        rtcmExtractor()->reset();
    }
    sendCommand("setDataInOut, USB1, Auto, RTCMv3+SBF\n");

    if (_outputMode == GPSOutputMode::rtcmOnly) {
        if (_baseSettingsMode == BaseStationMode::fixedPosition) {
            sendCommandf("setStaticPosGeodetic, Geodetic1, %f, %f, %f\n", _fixedLatitude, _fixedLongitude,
                         double(_fixedAltitude));
            sendCommandf("setAntennaOffset, Main, %f, %f, %f\n", 0.0, 0.0, 0.0);
            sendCommand("setReceiverDynamics, Low, Static\n");
            sendCommand("setPVTMode, Static, , Geodetic1\n");
        } else {
            // The receiver finds its own static position; accuracy and duration limits are not sent.
            sendCommand("setPVTMode, Static, All, auto\n");
        }
        sendCommand("setSBFOutput, Stream1, USB1, +PVTGeodetic, msec500\n");
        _surveyInStarted = true;
        _surveyInStartMicros = monotonicMicros();
    }

    decodeInit();
    _configured = true;
    return 0;
}

int GPSDriverSBF::reset(GPSRestartType restartType)
{
    switch (restartType) {
    case GPSRestartType::hot:
        return sendCommand("SSSSSSSSSS\nExeResetReceiver, soft, none\n") ? 0 : -2;
    case GPSRestartType::warm:
        return sendCommand("SSSSSSSSSS\nExeResetReceiver, soft, PVTData\n") ? 0 : -2;
    case GPSRestartType::cold:
        return sendCommand("SSSSSSSSSS\nExeResetReceiver, hard, SatData\n") ? 0 : -2;
    }
    return -2;
}

int GPSDriverSBF::receive(unsigned timeoutMs)
{
    if (!_configured) {
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
        return 0;
    }
    uint8_t buffer[kReplyBuffer];
    const uint64_t deadline = monotonicMicros() + uint64_t(timeoutMs) * 1000;
    while (true) {
        const int count = read(buffer, sizeof(buffer), static_cast<int>(timeoutMs));
        if (count < 0) {
            qCDebug(GPSDriversLog) << "sbf read err";
            return -1;
        }
        int result = 0;
        for (int i = 0; i < count; ++i) {
            if (takeRtcmByte(buffer[i])) {
                decodeInit();
                result |= 4;
                continue;
            }
            result |= parseChar(buffer[i]);
        }
        if (result > 0) {
            return result;
        }
        if (monotonicMicros() > deadline) {
            return -1;
        }
    }
}

void GPSDriverSBF::decodeInit()
{
    _decodeState = DecodeState::sync1;
    _count = 0;
}

int GPSDriverSBF::parseChar(uint8_t byte)
{
    switch (_decodeState) {
    case DecodeState::sync1:
        if (byte == 0x24) {
            _block[0] = byte;
            _count = 1;
            _decodeState = DecodeState::sync2;
        }
        return 0;
    case DecodeState::sync2:
        if (byte != 0x40) {
            decodeInit();
            return 0;
        }
        _block[_count++] = byte;
        _decodeState = DecodeState::collecting;
        return 0;
    case DecodeState::collecting:
        break;
    }
    _block[_count++] = byte;
    if ((_count > 7 && _count >= blockField<uint16_t>(_block, 6)) || _count >= static_cast<int>(sizeof(_block))) {
        const int result = handleBlock();
        resetRtcmExtractor();
        decodeInit();
        return result;
    }
    return 0;
}

int GPSDriverSBF::handleBlock()
{
    const uint16_t length = blockField<uint16_t>(_block, 6);
    if (length <= 4 || length > _count) {
        return 0;
    }
    if (crc16(_block + 4, length - 4) != blockField<uint16_t>(_block, 2)) {
        return 0;
    }
    const auto attitudeValid = [this] {
        const uint8_t error = _block[15];
        return (error & 0x80) == 0 && (error & 0x0F) == 0;
    };
    switch (blockField<uint16_t>(_block, 4) & 0x1FFF) {
    case kBlockDop:
        _gps->hdop = blockField<uint16_t>(_block, 20) * 0.01f;
        _gps->vdop = blockField<uint16_t>(_block, 22) * 0.01f;
        _gotDop = true;
        return 0;
    case kBlockVelCovGeodetic:
        _gps->speed_accuracy_m_s = std::max({blockField<float>(_block, 20), blockField<float>(_block, 16), blockField<float>(_block, 24)});
        _gotVelCov = true;
        return 0;
    case kBlockAttEuler:
        if (attitudeValid()) {
            float heading = static_cast<float>(blockField<float>(_block, 20) * kSbfDegToRad);
            if (heading > float(M_PI)) {
                heading -= float(2 * M_PI);
            }
            _gps->heading_rad = heading;
        }
        return 0;
    case kBlockAttCovEuler:
        if (attitudeValid()) {
            _gps->heading_accuracy_rad = static_cast<float>(blockField<float>(_block, 16) * kSbfDegToRad);
        }
        return 0;
    case kBlockPvtGeodetic:
        return handlePvtGeodetic();
    default:
        return 0;
    }
}

int GPSDriverSBF::handlePvtGeodetic()
{
    _gotPvt = true;
    const uint8_t mode = _block[14] & 0x0F;
    const uint8_t error = _block[15];
    const double latitude = blockField<double>(_block, 16);
    const double longitude = blockField<double>(_block, 24);
    const double height = blockField<double>(_block, 32);
    const float undulation = blockField<float>(_block, 40);
    const float vn = blockField<float>(_block, 44);
    const float ve = blockField<float>(_block, 48);
    const float vu = blockField<float>(_block, 52);
    const uint8_t satellites = _block[74];
    const uint16_t hAccuracy = blockField<uint16_t>(_block, 90);
    const uint16_t vAccuracy = blockField<uint16_t>(_block, 92);

    switch (mode) {
    case 0:
        _gps->fix_type = 1;
        break;
    case 4:
    case 7:
        _gps->fix_type = 6;
        break;
    case 5:
    case 8:
        _gps->fix_type = 5;
        break;
    case 6:
        _gps->fix_type = 4;
        break;
    default:
        _gps->fix_type = 3;
        break;
    }
    _gps->velocity_valid = _gps->fix_type > 1 && error == 0 && std::fabs(vn) <= 600 && std::fabs(ve) <= 600
                           && std::fabs(vu) <= 600;
    // Do-not-use values, such as -2e10, mark an unknown position.
    constexpr double kHalfPi = 1.5707963705062866;
    constexpr double kPi = 3.1415927410125732;
    if (std::fabs(latitude) > kHalfPi || std::fabs(longitude) > kPi || std::fabs(height) > 100000
        || std::fabs(undulation) > 100000) {
        _gps->fix_type = 0;
    }

    int result = 4;
    if (satellites == 255) {
        _gps->satellites_used = 0;
    } else {
        _gps->satellites_used = satellites;
        if (_satelliteInfo) {
            _satelliteInfo->timestamp = monotonicMicros();
            _satelliteInfo->count = satellites;
            result = 6;
        }
    }

    _gps->latitude_deg = latitude * kSbfRadToDeg;
    _gps->longitude_deg = longitude * kSbfRadToDeg;
    _gps->altitude_ellipsoid_m = height;
    _gps->altitude_msl_m = height - undulation;
    _gps->horizontal_accuracy_m = hAccuracy / 200.0f;
    _gps->vertical_accuracy_m = vAccuracy / 200.0f;
    _gps->velocity_north_m_s = vn;
    _gps->velocity_east_m_s = ve;
    _gps->velocity_down_m_s = -vu;
    _gps->ground_speed_m_s = std::sqrt(vn * vn + ve * ve);
    _gps->course_over_ground_rad = static_cast<float>(blockField<float>(_block, 56) * kSbfDegToRad);
    _gps->course_accuracy_rad = static_cast<float>(kSbfDegToRad);

    const uint32_t tow = blockField<uint32_t>(_block, 8);
    const int64_t seconds = kGpsEpoch + int64_t(blockField<uint16_t>(_block, 12)) * 7 * 86400 + tow / 1000;
    _gps->utc_time_us = 0;
    setClock(_gps, seconds, static_cast<int32_t>(tow % 1000) * 1000000);

    _gps->timestamp = monotonicMicros();
    _lastPvtMicros = _gps->timestamp;

    if (_outputMode == GPSOutputMode::rtcmOnly) {
        const auto duration = _surveyInStarted
                                  ? static_cast<uint32_t>((monotonicMicros() - _surveyInStartMicros) / 1000000)
                                  : 0u;
        uint8_t flags = mode != 0 ? kSurveyInValid : 0;
        flags |= _surveyInStarted ? kSurveyInActive : 0;
        sendSurveyIn(_gps->latitude_deg, _gps->longitude_deg, static_cast<float>(_gps->altitude_ellipsoid_m),
                     (hAccuracy + vAccuracy) / 20u, duration, flags);
    } else {
        result &= ~4;
    }
    if (_gotPvt && _gotVelCov && _gotDop) {
        result |= 1;
    }
    if (result != 0) {
        _gps->time_relative_us = static_cast<int32_t>(_lastPvtMicros - _gps->timestamp);
    }
    if (result == 1) {
        _gotPvt = false;
    }
    return result;
}
