#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtPositioning/QGeoCoordinate>

#include <functional>

class OBKTimer;
class Vehicle;

OBK_DECLARE_LOGGING_CATEGORY(VehicleFlightModesLog)

// The vehicle's flight-mode and guided-action calls and what it says about them: mode changes by
// command or SET_MODE as the firmware wants, the guided go-to with its distance limit, the
// PID-tuning message rates, the motor count, and the spoken mode and arming announcements.
class VehicleFlightModes : public QObject
{
    Q_OBJECT

public:
    // Same values as Vehicle::PIDTuningTelemetryMode.
    enum PIDTuningMode { ModeDisabled = 0, ModeRateAndAttitude = 1, ModeVelocityAndPosition = 2, ModeAltitudeAndAirspeed = 3 };

    // Interval of every rate the PID-tuning modes ask for.
    static constexpr int kTuningIntervalUs = 10000;

    explicit VehicleFlightModes(Vehicle *vehicle);

    void setFlightMode(const QString &flightMode);
    bool guidedModeGotoLocation(const QGeoCoordinate &gotoCoord, double forwardFlightLoiterRadius);
    void setPIDTuningTelemetryMode(int mode);
    int motorCount() const;

    // Tests hear the announcements here instead of the speech engine.
    using Speaker = std::function<void(const QString &text)>;
    void setSpeaker(Speaker speaker) { _speaker = std::move(speaker); }

    void handleFlightModeChanged(const QString &flightMode);
    void announceArmedChanged(bool armed);

    // How long a refusal waits for the vehicle's text on it: autopilots send it around the
    // acknowledgement, at times a little after.
    static constexpr int kRefusalTextMsecs = 300;

signals:
    // The vehicle refused the change to `flightMode` asked by command; `reason` is its own text
    // or, when it gave none, the refusal's result. The operator has been told.
    void flightModeRefused(const QString &flightMode, const QString &reason);

private:
    void _say(const QString &text) const;
    void _commandResult(int vehicleId, int component, int command, int ackResult, int failureCode);
    void _textReceived(int severity, const QString &text);
    void _tellRefusal();
    static QString _resultText(int mavResult);

    Vehicle *_vehicle = nullptr;
    QString _lastAnnouncedFlightMode;
    Speaker _speaker;
    // The mode last asked by command until the vehicle answers, the refusal's result (-1 before
    // one) and the vehicle's first warning or worse since the request.
    QString _askedMode;
    int _refusedResult = -1;
    QString _vehicleText;
    OBKTimer *_refusalTextTimer = nullptr;
};
