#pragma once

#include "GPSBaseStationSupport.h"
#include "NmeaSentence.h"

#include <cstdint>

// Ashtech (Trimble) receivers over NMEA sentences and their $PASHS/$PASHQ/$PASHR commands; on an
// MB2 also the base station: averaging survey-in or a fixed position, then RTCM 3 output.
class GPSDriverAshtech : public GPSBaseStationSupport
{
public:
    GPSDriverAshtech(GPSDriverCallback callback, void *callbackUser, sensor_gps_s *gps, satellite_info_s *satelliteInfo,
                     float headingOffset);
    ~GPSDriverAshtech() override;

    int configure(unsigned &baudrate, const GPSDriverConfig &config) override;
    int receive(unsigned timeoutMs) override;

    bool isMB2() const { return _mb2; }
    char portLetter() const { return _portLetter; }

private:
    enum class Reply { none = -1, ack = 0, prt = 1, rid = 2, receipt = 3 };
    enum class WaitState { idle = 0, waiting = 1, refused = 2, received = 3 };

    // Writes the command; when it went out whole and a reply is named, waits for it.
    bool sendCommand(Reply reply, const char *format, ...);
    bool waitForReply(Reply reply);
    bool askPort();
    void sendRtcmOutputs(bool withPositionOutput);
    void activateBaseStation();
    int parseSentence();
    int parseGga();
    int parsePos();
    int parseGsv();
    void parseReply();
    void finishSurveyIn();

    sensor_gps_s *_gps;
    satellite_info_s *_satelliteInfo;
    float _headingOffset;

    char _portLetter = 'A';
    bool _mb2 = false;
    bool _configured = false;
    bool _baseActivated = false;
    bool _posSeen = false;
    GPSOutputMode _outputMode = GPSOutputMode::positionOnly;
    Reply _awaited = Reply::none;
    WaitState _waitState = WaitState::idle;
    uint64_t _lastZdaMicros = 0;

    NmeaSentence _sentence;
    // Bytes read but not yet decoded: a sentence's result ends receive before the rest of a read.
    uint8_t _rx[150] = {};
    int _rxPosition = 0;
    int _rxCount = 0;
};
