#include "GPSDriverFemto.h"

#include "RtcmFrameExtractor.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Vehicle/VehicleSetup/Bootloader.h"

#include <QtCore/QByteArrayView>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned kFemtoBaudrate = 115200;
constexpr uint64_t kCommandWaitMicros = 400 * 1000;
constexpr int kFemtoSentenceCapacity = 595;
constexpr int kMaxFrame = 256;
constexpr uint16_t kUavGpsB = 8001;
constexpr uint16_t kUavStatusB = 8017;
constexpr double kFemtoDegToRad = M_PI / 180.0;

template <typename T> T logField(const uint8_t *body, int offset)
{
    T value;
    std::memcpy(&value, body + offset, sizeof(T));
    return value;
}

} // namespace

GPSDriverFemto::GPSDriverFemto(GPSDriverCallback callback, void *callbackUser, sensor_gps_s *gps,
                               satellite_info_s *satelliteInfo, float headingOffset)
    : GPSBaseStationSupport(callback, callbackUser), _gps(gps), _satelliteInfo(satelliteInfo),
      _headingOffset(headingOffset), _sentence(kFemtoSentenceCapacity)
{
}

GPSDriverFemto::~GPSDriverFemto() = default;

bool GPSDriverFemto::sendCommand(const char *command, const char *expected)
{
    const int length = static_cast<int>(std::strlen(command));
    if (write(command, length) != length) {
        return false;
    }
    // Replies may arrive split across reads: the tail of the last read is kept.
    const int keep = static_cast<int>(std::strlen(expected));
    char reply[160 + 64];
    int used = 0;
    const uint64_t start = monotonicMicros();
    while (monotonicMicros() - start < kCommandWaitMicros) {
        if (used > keep) {
            std::memmove(reply, reply + used - keep, static_cast<size_t>(keep));
            used = keep;
        }
        const int count = read(reinterpret_cast<uint8_t *>(reply + used), 150, 200);
        if (count < 0) {
            return false;
        }
        used += count;
        if (count > 0 && QByteArrayView(reply, used).contains(expected)) {
            return true;
        }
    }
    return false;
}

void GPSDriverFemto::turnRtcmOn()
{
    if (!sendCommand("LOG RTCM 1\r\n", "<LOG OK")) {
        qCWarning(GPSDriversLog) << "Femto: command LOG RTCM failed";
    }
    _rtcmOn = true;
}

int GPSDriverFemto::configure(unsigned &baudrate, const GPSDriverConfig &config)
{
    if (config.outputMode == GPSOutputMode::positionAndRtcm) {
        return -1;
    }
    _outputMode = config.outputMode;
    _configured = false;
    _rtcmOn = false;
    if (baudrate != 0 && baudrate != kFemtoBaudrate) {
        return -1;
    }
    setBaudrate(kFemtoBaudrate);
    bool answered = false;
    for (int attempt = 0; attempt < 2 && !answered; ++attempt) {
        answered = sendCommand("UNLOGALL THISPORT\r\n", "<UNLOGALL OK") && sendCommand("VERSION\r\n", "<VERSION OK");
    }
    if (!answered) {
        return -1;
    }
    baudrate = kFemtoBaudrate;
    decodeInit();

    if (_outputMode == GPSOutputMode::positionOnly) {
        if (!sendCommand("LOG UAVGPSB 0.1\r\n", "<LOG OK")) {
            qCWarning(GPSDriversLog) << "Femto: command LOG UAVGPSB 0.1 failed";
        } else if (!sendCommand("LOG UAVGPSB 0.05\r\n", "<LOG OK")) {
            qCWarning(GPSDriversLog) << "Femto: command LOG UAVGPSB 0.05 failed,maybe no authorization";
        }
        if (_satelliteInfo && !sendCommand("LOG UAVSTATUSB 1\r\n", "<LOG OK")) {
            qCWarning(GPSDriversLog) << "Femto: command LOG UAVSTATUSB 1 failed";
        }
        _configured = true;
        return 0;
    }

    rtcmExtractor()->reset();
    if (_baseSettingsMode == BaseStationMode::surveyIn) {
        if (!sendCommand("POSAVE ON \r\n", "<POSAVE OK")) {
            qCWarning(GPSDriversLog) << "Femto: command POSAVE ON failed";
        } else if (!sendCommand("LOG GPGGA 1 \r\n", "<LOG OK")) {
            qCWarning(GPSDriversLog) << "Femto: LOG GPGGA command failed";
        }
        startSurveyIn();
        _configured = true;
        return 0;
    }

    char command[100];
    const int length = std::snprintf(command, sizeof(command), "FIX POSITION %.8lf %.8lf %.5f\r\n", _fixedLatitude,
                                     _fixedLongitude, double(_fixedAltitude));
    if (length > 0 && length < int(sizeof(command))) {
        if (!sendCommand(command, "FIX OK")) {
            qCWarning(GPSDriversLog) << "Femto: fix base station position failed.";
        } else {
            turnRtcmOn();
            sendSurveyIn(_fixedLatitude, _fixedLongitude, _fixedAltitude, 0, 0, kSurveyInValid);
            if (!sendCommand("LOG GPGGA 1 \r\n", "<LOG OK")) {
                qCWarning(GPSDriversLog) << "Femto: LOG GPGGA command failed";
            }
        }
    }
    _configured = true;
    return 0;
}

int GPSDriverFemto::receive(unsigned timeoutMs)
{
    const uint64_t deadline = monotonicMicros() + uint64_t(timeoutMs) * 4 * 1000;
    while (true) {
        while (_rxPosition < _rxCount) {
            const uint8_t byte = _rx[_rxPosition++];
            if (takeRtcmByte(byte)) {
                decodeInit();
                continue;
            }
            int result = 0;
            if (_outputMode == GPSOutputMode::rtcmOnly) {
                if (!_sentence.addByte(byte)) {
                    continue;
                }
                resetRtcmExtractor();
                result = handleGga();
            } else if (parseBinary(byte)) {
                result = handleLog();
            } else {
                continue;
            }
            reportSurveyInProgress();
            if (result != 0) {
                return result;
            }
        }
        const int count = readBefore(deadline, _rx, sizeof(_rx), static_cast<int>(timeoutMs * 2));
        if (count < 0) {
            return -1;
        }
        _rxPosition = 0;
        _rxCount = count;
    }
}

void GPSDriverFemto::decodeInit()
{
    _decodeState = DecodeState::sync1;
    _position = 0;
    _sentence.reset();
}

bool GPSDriverFemto::parseBinary(uint8_t byte)
{
    switch (_decodeState) {
    case DecodeState::sync1:
    case DecodeState::sync2:
    case DecodeState::sync3: {
        static constexpr uint8_t kSync[] = {0xAA, 0x44, 0x12};
        const int index = static_cast<int>(_decodeState);
        if (byte == kSync[index]) {
            _header[index] = byte;
            _decodeState = static_cast<DecodeState>(index + 1);
        } else {
            _decodeState = byte == kSync[0] ? DecodeState::sync2 : DecodeState::sync1;
        }
        return false;
    }
    case DecodeState::headerLength:
        // The id and the body length sit in the first ten bytes.
        if (byte < 10 || byte > sizeof(_header)) {
            decodeInit();
            return false;
        }
        _headerLength = byte;
        _header[3] = byte;
        _position = 4;
        _decodeState = DecodeState::header;
        return false;
    case DecodeState::header:
        _header[_position++] = byte;
        if (_position == _headerLength) {
            _messageId = logField<uint16_t>(_header, 4);
            _messageLength = logField<uint16_t>(_header, 8);
            if (_headerLength + _messageLength > kMaxFrame) {
                decodeInit();
                return false;
            }
            _decodeState = _messageLength == 0 ? DecodeState::crc : DecodeState::body;
            _position = 0;
        }
        return false;
    case DecodeState::body:
        _body[_position++] = byte;
        if (_position == _messageLength) {
            _decodeState = DecodeState::crc;
            _position = 0;
        }
        return false;
    case DecodeState::crc:
        break;
    }
    _crc[_position++] = byte;
    if (_position < 4) {
        return false;
    }
    uint32_t crc = Bootloader::crc32(_header, _headerLength, 0);
    crc = Bootloader::crc32(_body, _messageLength, crc);
    decodeInit();
    return crc == logField<uint32_t>(_crc, 0);
}

int GPSDriverFemto::handleLog()
{
    if (_messageId == kUavGpsB && _messageLength >= 88) {
        const uint8_t *b = _body;
        _gps->utc_time_us = logField<uint64_t>(b, 0);
        _gps->latitude_deg = logField<int32_t>(b, 8) * 1e-7;
        _gps->longitude_deg = logField<int32_t>(b, 12) * 1e-7;
        _gps->altitude_msl_m = logField<int32_t>(b, 16) * 1e-3;
        _gps->altitude_ellipsoid_m = logField<int32_t>(b, 20) * 1e-3;
        _gps->speed_accuracy_m_s = logField<float>(b, 24);
        _gps->course_accuracy_rad = logField<float>(b, 28);
        _gps->horizontal_accuracy_m = logField<float>(b, 32);
        _gps->vertical_accuracy_m = logField<float>(b, 36);
        _gps->hdop = logField<float>(b, 40);
        _gps->vdop = logField<float>(b, 44);
        _gps->noise_per_ms = logField<int32_t>(b, 48);
        _gps->jamming_indicator = logField<int32_t>(b, 52);
        _gps->ground_speed_m_s = logField<float>(b, 56);
        _gps->velocity_north_m_s = logField<float>(b, 60);
        _gps->velocity_east_m_s = logField<float>(b, 64);
        _gps->velocity_down_m_s = logField<float>(b, 68);
        _gps->course_over_ground_rad = logField<float>(b, 72);
        _gps->time_relative_us = logField<int32_t>(b, 76);
        _gps->fix_type = b[84];
        _gps->velocity_valid = b[85] != 0;
        _gps->satellites_used = b[86];
        if (b[87] == 6) {
            float heading = float(logField<float>(b, 80) * kFemtoDegToRad) - _headingOffset;
            if (heading > float(M_PI)) {
                heading -= float(2 * M_PI);
            }
            _gps->heading_rad = heading;
        } else {
            _gps->heading_rad = NAN;
        }
        _gps->timestamp = monotonicMicros();
        return 1;
    }
    if (_messageId == kUavStatusB && _satelliteInfo && _messageLength >= 40) {
        const int announced = int(std::min<uint32_t>(logField<uint32_t>(_body, 36), satellite_info_s::SAT_INFO_MAX_SATELLITES));
        // Only records the log carries.
        const int count = std::min(announced, (_messageLength - 40) / 8);
        _satelliteInfo->count = uint8_t(count);
        for (int i = 0; i < count; ++i) {
            const uint8_t *record = _body + 40 + 8 * i;
            _satelliteInfo->sv_id[i] = record[0];
            _satelliteInfo->prn[i] = record[1];
            _satelliteInfo->cn0[i] = record[2];
            _satelliteInfo->elevation_deg[i] = record[3];
            _satelliteInfo->azimuth[i] = record[4];
            _satelliteInfo->used[i] = 1;
        }
        _satelliteInfo->timestamp = monotonicMicros();
        return 2;
    }
    return 0;
}

int GPSDriverFemto::handleGga()
{
    const NmeaSentence &s = _sentence;
    if (!s.isKind("GGA") || s.commas() != 14) {
        return 0;
    }
    const int quality = s.integer(6);
    const int satellites = s.integer(7);
    if (!_rtcmOn && quality == 7) {
        stopSurveyIn();
        sendSurveyIn(NmeaSentence::degrees(s.number(2), s.letter(3)), NmeaSentence::degrees(s.number(4), s.letter(5)),
                     float(s.number(9)), 0, lastSurveyInDuration(), kSurveyInValid);
        turnRtcmOn();
    }
    if (_satelliteInfo) {
        _satelliteInfo->count = uint8_t(std::clamp(satellites, 0, 255));
    }
    return 2;
}
