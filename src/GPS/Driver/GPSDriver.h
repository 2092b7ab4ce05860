#pragma once

#include "GPS/GPSProviderTypes.h"
#include "GPSDriverRecords.h"

#include <QtCore/QByteArray>

#include <functional>
#include <memory>

class GPSBaseStationSupport;
class GPSTransport;

// The host side of a receiver driver: builds the driver for the receiver's make, sets it up as a
// base station and answers its callback through the transport. Lives on the provider thread.
class GPSDriver
{
public:
    struct Callbacks
    {
        std::function<void(const sensor_gps_s &)> onPosition;
        std::function<void(const satellite_info_s &)> onSatelliteInfo;
        std::function<void(const QByteArray &)> onRTCMData;
        std::function<void(const GPSSurveyInStatus &)> onSurveyInStatus;
    };

    GPSDriver(GPSType type, GPSTransport *transport, const GPSReceiverConfig &config, Callbacks callbacks);
    ~GPSDriver();

    // Makes a fresh driver and configures it for RTCM output.
    bool configure();
    // The driver's receive; 0 before configure succeeded.
    int receive(unsigned timeoutMs);

    sensor_gps_s &position() { return _position; }
    satellite_info_s &satelliteInfo() { return _satelliteInfo; }
    const Callbacks &callbacks() const { return _callbacks; }

    static int callbackEntry(GPSCallbackType type, void *data1, int data2, void *user);

private:
    GPSType _type;
    GPSTransport *_transport;
    GPSReceiverConfig _config;
    Callbacks _callbacks;
    std::unique_ptr<GPSBaseStationSupport> _driver;
    sensor_gps_s _position{};
    satellite_info_s _satelliteInfo{};
};
