#pragma once

#include "GPSBaseStationSupport.h"

#include <cstdint>

// Septentrio receivers: ASCII commands to set them up, binary SBF blocks decoded into the
// position record, and the RTCM 3 corrections they emit as a base station.
class GPSDriverSBF : public GPSBaseStationSupport
{
public:
    GPSDriverSBF(GPSDriverCallback callback, void *callbackUser, sensor_gps_s *gps, satellite_info_s *satelliteInfo,
                 uint8_t dynamicModel, float headingOffset, float pitchOffset);
    ~GPSDriverSBF() override;

    int configure(unsigned &baudrate, const GPSDriverConfig &config) override;
    int receive(unsigned timeoutMs) override;
    int reset(GPSRestartType restartType) override;

private:
    enum class DecodeState { sync1, sync2, collecting };

    bool sendCommand(const char *command);
    bool sendCommandf(const char *format, ...);
    // The receiver's port name from its prompt, such as "USB1"; false without a prompt.
    int detectPort(char *port);
    void decodeInit();
    int parseChar(uint8_t byte);
    int handleBlock();
    int handlePvtGeodetic();

    sensor_gps_s *_gps;
    satellite_info_s *_satelliteInfo;
    uint8_t _dynamicModel;
    float _headingOffset;
    float _pitchOffset;

    bool _configured = false;
    GPSOutputMode _outputMode = GPSOutputMode::positionOnly;
    bool _surveyInStarted = false;
    uint64_t _surveyInStartMicros = 0;
    uint64_t _lastPvtMicros = 0;
    bool _gotPvt = false;
    bool _gotVelCov = false;
    bool _gotDop = false;

    DecodeState _decodeState = DecodeState::sync1;
    int _count = 0;
    uint8_t _block[111] = {};
};
