#pragma once

#include "Utilities/Time/OBKTimer.h"

#include <QtCore/QList>
#include <QtCore/QObject>

#include "MAVLink/MAVLinkCodec.h"

class OBKMapCircle;
class Vehicle;

// The vehicle's telemetry that has a place on the map: its coordinate and altitudes, what a
// high-latency link carries (mode, arming, sensor failures), servo outputs, the points where
// photos were taken, the orbit it flies and the obstacles around it. The coordinate, arming
// and mode stay in the vehicle, which publishes them; the rest lives here.
class VehiclePositionHandler : public QObject
{
    Q_OBJECT

public:
    static constexpr int servoOutputCount = 16;
    static constexpr int defaultOrbitTelemetryMsecs = 3000;

    explicit VehiclePositionHandler(Vehicle *vehicle);

    // These two take only messages of the vehicle's default component.
    void handleGpsRawInt(const mavlink_message_t &message);
    void handleGlobalPositionInt(const mavlink_message_t &message);
    void handleHighLatency(const mavlink_message_t &message);
    void handleHighLatency2(const mavlink_message_t &message);
    void handleServoOutputRaw(const mavlink_message_t &message);
    void handleCameraFeedback(const mavlink_message_t &message);
    void handleCameraImageCaptured(const mavlink_message_t &message);
    void handleOrbitExecutionStatus(const mavlink_message_t &message);
    void handleObstacleDistance(const mavlink_message_t &message);

    // Empties the camera trigger points; CAMERA_FEEDBACK counts again until a capture is reported.
    void resetCameraTriggerPoints();

    // -1 where the vehicle gave no value.
    QList<int> servoOutputs() const { return _servoOutputs; }
    OBKMapCircle *orbitMapCircle() const { return _orbitMapCircle; }
    // How long the orbit reads as active after the last status; repeats while none comes.
    void setOrbitTelemetryInterval(int msecs) { _orbitTelemetryTimer.setInterval(msecs); }

private:
    // What HIGH_LATENCY and HIGH_LATENCY2 both carry, in the units of the facts.
    struct HighLatencyReport {
        uint8_t baseMode = 0;
        uint32_t customMode = 0;
        // Only ArduPilot reports disarming over a high-latency link.
        bool armed = true;
        double latitude = 0;
        double longitude = 0;
        double altitudeAMSL = 0;
        double airSpeed = 0;
        double groundSpeed = 0;
        double climbRate = 0;
        double heading = 0;
    };

    bool _fromDefaultComponent(const mavlink_message_t &message) const;
    void _setCoordinate(double latitude, double longitude, double altitude);
    void _applyHighLatency(const HighLatencyReport &report);
    void _appendCameraTriggerPoint(double latitude, double longitude, double altitude);
    void _orbitTelemetryTimeout();

    Vehicle *_vehicle = nullptr;
    bool _gpsRawIntSeen = false;
    bool _globalPositionIntSeen = false;
    bool _cameraImageCapturedSeen = false;
    QList<int> _servoOutputs = QList<int>(servoOutputCount, -1);
    OBKMapCircle *_orbitMapCircle = nullptr;
    OBKTimer _orbitTelemetryTimer;
};
