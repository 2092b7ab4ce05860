#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Time/OBKTimer.h"
#include "Vehicle/VehicleTypes.h"

#include <QtCore/QObject>
#include <QtPositioning/QGeoCoordinate>

#include <functional>

class Vehicle;

OBK_DECLARE_LOGGING_CATEGORY(VehicleCommandsLog)

// What the vehicle puts into its command queue for each command it offers, the calibration
// command that goes out directly, the two commands with a legacy-message fallback, the
// operator-control request with its timers, and the vehicle's own reactions to COMMAND_ACK.
// The vehicle forwards to it. Main thread only.
class VehicleCommands : public QObject, public VehicleTypes
{
    Q_OBJECT

public:
    static constexpr int kOperatorControlTakeoverTimeoutMsecs = 10000;

    explicit VehicleCommands(Vehicle *vehicle);

    void sendCommandInt(int compId, MAV_CMD command, MAV_FRAME frame, float param1, float param2, float param3,
                        float param4, double x, double y, float z);
    void sendCommandWithHandler(const MavCmdAckHandlerInfo_t *info, int compId, MAV_CMD command, float param1 = 0,
                                float param2 = 0, float param3 = 0, float param4 = 0, float param5 = 0,
                                float param6 = 0, float param7 = 0);
    void sendCommandWithFallback(std::function<void()> fallback, int compId, MAV_CMD command, bool showError,
                                 bool commandInt, MAV_FRAME frame, float param1, float param2, float param3,
                                 float param4, double param5, double param6, float param7);

    void setArmed(bool armed, bool showError);
    void forceArm();
    void emergencyStop();
    void abortLanding(double climbOutAltitude);
    void landingGearDeploy();
    void landingGearRetract();
    void sendGripperAction(int gripperOption);
    void triggerSimpleCamera();
    // MAV_CMD_DO_SET_HOME to the ground station's position, when the firmware has the command,
    // the setting asks for it and both positions are valid.
    void updateHomepoint();
    void motorTest(int motor, int percent, int timeoutSecs, bool showError);
    void setVtolInFwdFlight(bool vtolInFwdFlight);
    void motorInterlock(bool enable);
    void flashBootloader();
    void stopCalibration(bool showError);
    void startRxPair(int rxType, int rxSubType);
    void rebootVehicle();

    // Sent directly, once: no acknowledgement is awaited.
    void startCalibration(int calibrationType);
    void setCurrentMissionSequence(int seq);
    void setEstimatorOrigin(const QGeoCoordinate &centerCoord);

    void requestOperatorControl(bool allowOverride, int requestTimeoutSecs = 0);
    void startTimerRevertAllowTakeover();
    int requestOperatorControlRemainingMsecs() const;
    bool sendControlRequestAllowed() const { return _sendControlRequestAllowed; }
    // The vehicle lets another station take over: requests are allowed again at once.
    void takeoverAllowed();

    bool isROIEnabled() const { return _isROIEnabled; }

    // The vehicle's reactions before the queue sees the acknowledgement.
    void handleCommandAck(const mavlink_message_t &message, const mavlink_command_ack_t &ack);

    static void _rebootCommandResultHandler(void *resultHandlerData, int compId, const mavlink_command_ack_t &ack,
                                            MavCmdResultFailureCode_t failureCode);
    static void _requestOperatorControlAckHandler(void *resultHandlerData, int compId,
                                                  const mavlink_command_ack_t &ack,
                                                  MavCmdResultFailureCode_t failureCode);

signals:
    void isROIEnabledChanged();
    void sensorsParametersResetAck(bool success);
    void sendControlRequestAllowedChanged(bool sendControlRequestAllowed);

private:
    void _send(MAV_CMD command, bool showError, float param1 = 0, float param2 = 0, float param3 = 0,
               float param4 = 0, float param5 = 0, float param6 = 0, float param7 = 0);
    void _setSendControlRequestAllowed(bool allowed);
    bool _isArduPilot() const;

    Vehicle *_vehicle = nullptr;
    bool _isROIEnabled = false;
    bool _sendControlRequestAllowed = true;
    OBKTimer _requestControlTimer;
    OBKTimer _revertTakeoverTimer;
};
