#include "GPSDriverAshtech.h"

#include "RtcmFrameExtractor.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace {

constexpr int kAshtechRates[] = {9600, 38400, 19200, 57600, 115200};
constexpr unsigned kAshtechBaudrate = 115200;
constexpr unsigned kReplyWaitMs = 200;
constexpr int kSentenceCapacity = 507;
constexpr int kLongCommand = 100;
constexpr double kKnotsPerMetrePerSecond = 1.9438446;
constexpr double kAshtechDegToRad = M_PI / 180.0;

constexpr const char *kRtcmOutputs[] = {
    "$PASHS,NME,POS,%c,ON,0.2\r\n",  "$PASHS,RT3,1074,%c,ON,1\r\n", "$PASHS,RT3,1084,%c,ON,1\r\n",
    "$PASHS,RT3,1094,%c,ON,1\r\n",   "$PASHS,RT3,1114,%c,ON,1\r\n", "$PASHS,RT3,1124,%c,ON,1\r\n",
    "$PASHS,RT3,1006,%c,ON,1\r\n",   "$PASHS,RT3,1033,%c,ON,31\r\n", "$PASHS,RT3,1013,%c,ON,1\r\n",
    "$PASHS,RT3,1029,%c,ON,1\r\n",   "$PASHS,RT3,1230,%c,ON\r\n",   "$PASHS,RT3,1005,%c,ON,1\r\n",
    "$PASHS,RT3,1077,%c,ON,1\r\n",   "$PASHS,RT3,1087,%c,ON,1\r\n",
};

// Degrees as NMEA writes them: whole degrees × 100 + minutes.
double nmeaCoordinate(double degrees)
{
    const double magnitude = std::fabs(degrees);
    const double whole = std::trunc(magnitude);
    return whole * 100.0 + (magnitude - whole) * 60.0;
}

} // namespace

GPSDriverAshtech::GPSDriverAshtech(GPSDriverCallback callback, void *callbackUser, sensor_gps_s *gps,
                                   satellite_info_s *satelliteInfo, float headingOffset)
    : GPSBaseStationSupport(callback, callbackUser), _gps(gps), _satelliteInfo(satelliteInfo),
      _headingOffset(headingOffset), _sentence(kSentenceCapacity)
{
}

GPSDriverAshtech::~GPSDriverAshtech() = default;

bool GPSDriverAshtech::sendCommand(Reply reply, const char *format, ...)
{
    char command[kLongCommand];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(command, sizeof(command), format, arguments);
    va_end(arguments);
    if (length <= 0 || length >= kLongCommand || write(command, length) != length) {
        return false;
    }
    return reply == Reply::none || waitForReply(reply);
}

bool GPSDriverAshtech::waitForReply(Reply reply)
{
    _awaited = reply;
    _waitState = WaitState::waiting;
    const uint64_t start = monotonicMicros();
    while (_waitState == WaitState::waiting && monotonicMicros() - start < kReplyWaitMs * 1000) {
        (void)receive(kReplyWaitMs);
    }
    const bool received = _waitState == WaitState::received;
    _awaited = Reply::none;
    _waitState = WaitState::idle;
    return received;
}

bool GPSDriverAshtech::askPort()
{
    return sendCommand(Reply::prt, "$PASHQ,PRT\r\n");
}

int GPSDriverAshtech::configure(unsigned &baudrate, const GPSDriverConfig &config)
{
    _outputMode = config.outputMode;
    _configured = false;
    _baseActivated = false;

    int found = 0;
    for (const int rate : kAshtechRates) {
        if (baudrate != 0 && unsigned(rate) != baudrate) {
            continue;
        }
        setBaudrate(unsigned(rate));
        if (askPort() || askPort()) {
            found = rate;
            break;
        }
    }
    if (found == 0) {
        return -1;
    }
    baudrate = kAshtechBaudrate;
    if (unsigned(found) != kAshtechBaudrate) {
        sendCommand(Reply::none, "$PASHS,SPD,%c,9\r\n", _portLetter);
        _sentence.reset();
        const uint64_t start = monotonicMicros();
        while (monotonicMicros() - start < kReplyWaitMs * 1000) {
            (void)receive(kReplyWaitMs);
        }
        _sentence.reset();
        _rxPosition = _rxCount = 0;
        setBaudrate(kAshtechBaudrate);
        bool answered = false;
        for (int attempt = 0; attempt < 10 && !answered; ++attempt) {
            answered = askPort();
        }
        if (!answered) {
            return -1;
        }
    }

    const char rid[] = "$PASHQ,RID\r\n";
    if (write(rid, sizeof(rid) - 1) == sizeof(rid) - 1 && !waitForReply(Reply::rid)) {
        return -1;
    }
    sendCommand(Reply::ack, "$PASHS,POP,20\r\n");
    const bool dualAntenna = _outputMode != GPSOutputMode::rtcmOnly && _mb2;
    sendCommand(Reply::ack, dualAntenna ? "$PASHS,SNS,DUO,2\r\n" : "$PASHS,SNS,SOL\r\n");
    for (const char *output : {"$PASHS,NME,ALL,%c,OFF\r\n", "$PASHS,ATM,ALL,%c,OFF\r\n", "$PASHS,OUT,%c,ON\r\n",
                               "$PASHS,NME,ZDA,%c,ON,3\r\n", "$PASHS,NME,GST,%c,ON,3\r\n",
                               "$PASHS,NME,POS,%c,ON,0.05\r\n", "$PASHS,NME,GSV,%c,ON,1\r\n"}) {
        sendCommand(Reply::ack, output, _portLetter);
    }
    if (dualAntenna) {
        sendCommand(Reply::ack, "$PASHS,NME,HDT,%c,ON,0.05\r\n", _portLetter);
    }

    if (_outputMode == GPSOutputMode::positionAndRtcm || _outputMode == GPSOutputMode::rtcmOnly) {
        rtcmExtractor()->reset();
    }
    if (_mb2 && _outputMode == GPSOutputMode::rtcmOnly) {
        sendSurveyIn(NAN, NAN, NAN, 0, 0, kSurveyInActive);
    } else if (_mb2 && _outputMode == GPSOutputMode::positionAndRtcm) {
        sendRtcmOutputs(false);
    }
    _configured = true;
    return 0;
}

void GPSDriverAshtech::sendRtcmOutputs(bool withPositionOutput)
{
    for (const char *output : kRtcmOutputs) {
        if (withPositionOutput || output != kRtcmOutputs[0]) {
            sendCommand(Reply::ack, output, _portLetter);
        }
    }
}

int GPSDriverAshtech::receive(unsigned timeoutMs)
{
    const uint64_t deadline = monotonicMicros() + uint64_t(timeoutMs) * 2 * 1000;
    // A command's reply ends the call at once, so a receiver that streams nothing yet does not
    // cost each command the whole time-out.
    const bool awaitingReply = _waitState == WaitState::waiting;
    while (true) {
        // Decoding may wait for replies, which reads on into the same buffer.
        while (_rxPosition < _rxCount) {
            const uint8_t byte = _rx[_rxPosition++];
            if (takeRtcmByte(byte)) {
                _sentence.reset();
                continue;
            }
            if (_sentence.addByte(byte)) {
                resetRtcmExtractor();
                if (const int result = parseSentence(); result > 0) {
                    return result;
                }
                if (awaitingReply && _waitState != WaitState::waiting) {
                    return 0;
                }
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

int GPSDriverAshtech::parseSentence()
{
    if (_sentence.text().size() < 7) {
        return 0;
    }
    int result = 0;
    const NmeaSentence &s = _sentence;
    if (s.isKind("ZDA") && s.commas() == 6) {
        const double time = std::clamp(s.number(1), 0.0, 235960.0);
        const int hours = int(time / 10000);
        const int minutes = int(time / 100) % 100;
        const double seconds = time - hours * 10000 - minutes * 100;
        const int wholeSeconds = int(seconds);
        setClock(_gps, s.integer(4), s.integer(3), s.integer(2), hours, minutes, wholeSeconds,
                 int32_t(std::lround((seconds - wholeSeconds) * 1e9)));
        _lastZdaMicros = monotonicMicros();
    } else if (s.isKind("GGA") && s.commas() == 14 && !_posSeen) {
        result = parseGga();
    } else if (s.startsWith("$PASHR,POS,") && s.commas() == 18) {
        result = parsePos();
    } else if (s.isKind("GST") && s.commas() == 8) {
        const double latitudeError = s.number(6);
        const double longitudeError = s.number(7);
        _gps->horizontal_accuracy_m = float(std::sqrt(latitudeError * latitudeError + longitudeError * longitudeError));
        _gps->vertical_accuracy_m = float(s.number(8));
        _gps->speed_accuracy_m_s = 0;
    } else if (s.startsWith("$GPGSV")) {
        result = parseGsv();
    } else if (s.startsWith("$GPHDT,") && s.commas() == 2) {
        bool present = false;
        const double heading = s.number(1, 0, &present);
        if (present) {
            float radians = float(heading * kAshtechDegToRad) - _headingOffset;
            if (radians > float(M_PI)) {
                radians -= float(2 * M_PI);
            }
            _gps->heading_rad = radians;
        }
    } else if (s.startsWith("$PASHR,")) {
        parseReply();
    }
    reportSurveyInProgress();
    return result;
}

int GPSDriverAshtech::parseGga()
{
    const NmeaSentence &s = _sentence;
    _gps->latitude_deg = NmeaSentence::degrees(s.number(2), s.letter(3));
    _gps->longitude_deg = NmeaSentence::degrees(s.number(4), s.letter(5));
    _gps->altitude_msl_m = s.number(9);
    const int quality = s.integer(6);
    _gps->fix_type = quality <= 0 ? 0 : (quality == 5 ? 5 : uint8_t(quality + 2));
    _gps->ground_speed_m_s = 0;
    _gps->velocity_north_m_s = 0;
    _gps->velocity_east_m_s = 0;
    _gps->velocity_down_m_s = 0;
    _gps->course_over_ground_rad = 0;
    _gps->velocity_valid = true;
    _gps->course_accuracy_rad = 0.1f;
    _gps->timestamp = monotonicMicros();
    if (_lastZdaMicros != 0) {
        _gps->time_relative_us = int32_t(int64_t(_lastZdaMicros) - int64_t(_gps->timestamp));
    }
    return 1;
}

int GPSDriverAshtech::parsePos()
{
    // Fields count from the reply's name, "POS".
    const NmeaSentence &s = _sentence;
    _posSeen = true;
    bool latitudeOk = false;
    bool longitudeOk = false;
    bool altitudeOk = false;
    const double latitude = s.number(5, 0, &latitudeOk);
    const double longitude = s.number(7, 0, &longitudeOk);
    _gps->latitude_deg = NmeaSentence::degrees(latitude, s.letter(6));
    _gps->longitude_deg = NmeaSentence::degrees(longitude, s.letter(8));
    _gps->altitude_msl_m = s.number(9, 0, &altitudeOk);
    _gps->hdop = float(s.number(15, 99.9));
    _gps->vdop = float(s.number(16, 99.9));
    const bool positioned = latitudeOk && longitudeOk && altitudeOk;
    if (positioned) {
        const int mode = s.integer(2);
        switch (mode) {
        case 9:
        case 10:
            _gps->fix_type = 4;
            break;
        case 12:
        case 22:
            _gps->fix_type = 5;
            break;
        case 13:
        case 23:
            _gps->fix_type = 6;
            break;
        default:
            _gps->fix_type = uint8_t(mode + 3);
            break;
        }
    } else {
        _gps->fix_type = 0;
    }
    _gps->timestamp = monotonicMicros();
    const double speed = s.number(12) / kKnotsPerMetrePerSecond;
    const double course = s.number(11) * kAshtechDegToRad;
    _gps->ground_speed_m_s = float(speed);
    _gps->velocity_north_m_s = float(std::cos(course) * speed);
    _gps->velocity_east_m_s = float(std::sin(course) * speed);
    _gps->velocity_down_m_s = float(-s.number(13));
    _gps->course_over_ground_rad = float(course);
    _gps->velocity_valid = true;
    _gps->course_accuracy_rad = 0.1f;
    if (_lastZdaMicros != 0) {
        _gps->time_relative_us = int32_t(int64_t(_lastZdaMicros) - int64_t(_gps->timestamp));
    }
    // Last: activating sends commands and reads on, past this sentence.
    if (positioned && _configured && _outputMode == GPSOutputMode::rtcmOnly && _mb2 && !_baseActivated) {
        activateBaseStation();
    }
    return 1;
}

int GPSDriverAshtech::parseGsv()
{
    const NmeaSentence &s = _sentence;
    const int total = s.integer(1);
    const int number = s.integer(2);
    const int inView = s.integer(3);
    // A group has at most 9 sentences; larger numbers are not a group.
    if (number < 1 || total < number || total > 9) {
        return 0;
    }
    int result = 0;
    int groups = 4;
    if (number == total) {
        _gps->satellites_used = uint8_t(std::clamp(inView, 0, 255));
        groups = std::clamp(inView - 4 * (number - 1), 0, 4);
        if (_satelliteInfo) {
            _satelliteInfo->count = uint8_t(std::clamp(inView, 0, int(satellite_info_s::SAT_INFO_MAX_SATELLITES)));
            _satelliteInfo->timestamp = monotonicMicros();
            result = 2;
        }
    }
    if (!_satelliteInfo) {
        return result;
    }
    for (int j = 0; j < groups; ++j) {
        const int index = 4 * (number - 1) + j;
        if (index >= satellite_info_s::SAT_INFO_MAX_SATELLITES) {
            break;
        }
        const int snr = s.integer(7 + 4 * j);
        _satelliteInfo->sv_id[index] = uint8_t(s.integer(4 + 4 * j));
        _satelliteInfo->used[index] = snr > 0;
        _satelliteInfo->elevation_deg[index] = uint8_t(s.integer(5 + 4 * j));
        _satelliteInfo->azimuth[index] = uint8_t(int64_t(s.integer(6 + 4 * j)) * 255 / 360);
        _satelliteInfo->cn0[index] = uint8_t(snr);
        _satelliteInfo->prn[index] = 0;
    }
    return result;
}

void GPSDriverAshtech::parseReply()
{
    const NmeaSentence &s = _sentence;
    const bool waiting = _waitState == WaitState::waiting;
    if (s.startsWith("$PASHR,NAK")) {
        if (waiting) {
            _waitState = WaitState::refused;
        }
    } else if (s.startsWith("$PASHR,ACK")) {
        if (waiting && _awaited == Reply::ack) {
            _waitState = WaitState::received;
        }
    } else if (s.startsWith("$PASHR,PRT,") && s.commas() == 3) {
        if (waiting && _awaited == Reply::prt) {
            _waitState = WaitState::received;
            _portLetter = s.text().at(11);
        }
    } else if (s.startsWith("$PASHR,RID,")) {
        if (waiting && _awaited == Reply::rid) {
            _waitState = WaitState::received;
            // The model leads the reply's text; the sentence itself never starts with it.
            _mb2 = s.text().sliced(11).startsWith("MB2");
        }
    } else if (s.startsWith("$PASHR,RECEIPT,")) {
        if (waiting && _awaited == Reply::receipt) {
            _waitState = WaitState::received;
        }
        if (s.contains("FINISHED,")) {
            finishSurveyIn();
        }
    }
}

void GPSDriverAshtech::finishSurveyIn()
{
    // A repeated end, read while the outputs are being switched on, changes nothing.
    if (!surveyInRunning()) {
        return;
    }
    stopSurveyIn();
    const NmeaSentence &s = _sentence;
    if (s.contains("ERR")) {
        sendSurveyIn(NAN, NAN, NAN, 0, lastSurveyInDuration(), 0);
        return;
    }
    const QByteArrayView text = s.text();
    const int finished = int(text.first(text.indexOf("FINISHED,")).count(','));
    const int latitudeField = finished + 3;
    const double latitude = NmeaSentence::degrees(s.number(latitudeField), s.letter(latitudeField + 1));
    const double longitude = NmeaSentence::degrees(s.number(latitudeField + 2), s.letter(latitudeField + 3));
    const auto altitude = float(s.number(latitudeField + 4));
    sendSurveyIn(latitude, longitude, altitude, 0, lastSurveyInDuration(), kSurveyInValid);
    sendRtcmOutputs(true);
}

void GPSDriverAshtech::activateBaseStation()
{
    _baseActivated = true;
    if (_baseSettingsMode == BaseStationMode::fixedPosition) {
        sendCommand(Reply::ack, "$PASHS,POS,%.8f,%c,%.8f,%c,%.5f,PC1\r\n", nmeaCoordinate(_fixedLatitude),
                    _fixedLatitude < 0 ? 'S' : 'N', nmeaCoordinate(_fixedLongitude), _fixedLongitude < 0 ? 'W' : 'E',
                    double(_fixedAltitude));
        sendRtcmOutputs(true);
        sendSurveyIn(_fixedLatitude, _fixedLongitude, _fixedAltitude, 0, 0, kSurveyInValid);
        return;
    }
    sendCommand(Reply::receipt, "$PASHS,POS,AVG,%i\r\n", int(_surveyInMinimumDuration));
    sendCommand(Reply::ack, "$PASHS,ANP,OWN,TRM55971.00\r\n");
    sendCommand(Reply::ack, "$PASHS,STI,0001\r\n");
    startSurveyIn();
}
