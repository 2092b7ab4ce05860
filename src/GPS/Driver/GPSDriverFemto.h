#pragma once

#include "GPSBaseStationSupport.h"
#include "NmeaSentence.h"

#include <cstdint>

// Femtomes receivers: ASCII commands; the binary UAVGPSB and UAVSTATUSB logs as a position
// source; as a base station, position averaging watched through GGA, then RTCM output.
class GPSDriverFemto : public GPSBaseStationSupport
{
public:
    GPSDriverFemto(GPSDriverCallback callback, void *callbackUser, sensor_gps_s *gps, satellite_info_s *satelliteInfo,
                   float headingOffset);
    ~GPSDriverFemto() override;

    int configure(unsigned &baudrate, const GPSDriverConfig &config) override;
    int receive(unsigned timeoutMs) override;

private:
    enum class DecodeState { sync1, sync2, sync3, headerLength, header, body, crc };

    // Writes the command and waits up to 400 ms for a reply holding `expected`.
    bool sendCommand(const char *command, const char *expected);
    void turnRtcmOn();
    void decodeInit();
    // True when the byte completed a log whose CRC matches.
    bool parseBinary(uint8_t byte);
    int handleLog();
    int handleGga();

    sensor_gps_s *_gps;
    satellite_info_s *_satelliteInfo;
    float _headingOffset;

    GPSOutputMode _outputMode = GPSOutputMode::positionOnly;
    bool _configured = false;
    bool _rtcmOn = false;

    DecodeState _decodeState = DecodeState::sync1;
    int _position = 0;
    uint8_t _header[28] = {};
    uint8_t _body[256] = {};
    uint8_t _crc[4] = {};
    uint16_t _messageId = 0;
    uint16_t _messageLength = 0;
    uint8_t _headerLength = 0;
    NmeaSentence _sentence;

    // Bytes read but not yet decoded: a message's result ends receive before the rest of a read.
    uint8_t _rx[150] = {};
    int _rxPosition = 0;
    int _rxCount = 0;
};
