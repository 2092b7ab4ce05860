/*
 * Turns the vehicle's actions into MAVLink commands and hands them to the vehicle's command queue,
 * chiefly through _send, which addresses the default component. startCalibration bypasses the
 * queue and packs its message itself, and two commands carry a lambda that can send an older
 * message instead. Results come back by two paths: static handlers for reboot and operator
 * control, and handleCommandAck for acknowledgements the vehicle passes in. The operator-control
 * part shares _sendControlRequestAllowed between requestOperatorControl, its timer and
 * takeoverAllowed, while a second timer sends a fresh request later.
 */
#include "VehicleCommands.h"

#include "Comms/LinkInterface.h"
#include "Comms/MAVLinkProtocol.h"
#include "FactSystem/Fact.h"
#include "FirmwarePlugin/FirmwarePlugin.h"
#include "MAVLink/OBKMAVLink.h"
#include "MissionManager/MissionCommandTree.h"
#include "PositionManager/OBKPositionManager.h"
#include "Settings/FlyViewSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/OBKAppMessages.h"
#include "Vehicle/MavCommandQueue.h"
#include "Vehicle/Vehicle.h"

#include "mavlink_msg_command_long.h"
#include "mavlink_msg_mission_set_current.h"
#include "mavlink_msg_set_gps_global_origin.h"

#include <cmath>

OBK_LOGGING_CATEGORY(VehicleCommandsLog, "Vehicle.VehicleCommands")

namespace {

// Used when the settings are not set up (the value the setting itself defaults to).
constexpr int kDefaultRequestControlTimeoutSecs = 10;
constexpr int kMinRequestControlTimeoutSecs = 3;
constexpr int kMaxRequestControlTimeoutSecs = 60;

// These values travel in float parameters. A float holds whole numbers exactly up to 16777216, so
// each of them arrives unchanged.
constexpr float kForceArmMagic = 2989.0f;
constexpr float kEmergencyStopMagic = 21196.0f;
constexpr float kFlashBootloaderMagic = 290876.0f;
constexpr float kAuxFunctionMotorInterlock = 32.0f;

// Truncated toward zero, as the field is an int32 in scaled units.
int32_t scaled(double value, double scale)
{
    // With a scale of 1000, -12.3456 becomes -12345.6 and then -12345. The product has to fit an
    // int32: a longitude of 180 at 1e7 gives 1800000000, below the limit of 2147483647.
    return int32_t(std::trunc(value * scale));
}

} // namespace

VehicleCommands::VehicleCommands(Vehicle *vehicle)
    : QObject(vehicle)
    , _vehicle(vehicle)
{
    _requestControlTimer.setSingleShot(true);
    _revertTakeoverTimer.setSingleShot(true);
}

void VehicleCommands::_send(MAV_CMD command, bool showError, float param1, float param2, float param3, float param4,
                            float param5, float param6, float param7)
{
    _vehicle->sendCommandLong(_vehicle->defaultComponentId(), command, showError, param1, param2, param3, param4,
                              param5, param6, param7);
}

void VehicleCommands::sendCommandInt(int compId, MAV_CMD command, MAV_FRAME frame, float param1, float param2,
                                     float param3, float param4, double x, double y, float z)
{
    _vehicle->mavCommandQueue()->sendWorker(true, true, nullptr, compId, command, frame, param1, param2, param3,
                                            param4, x, y, z);
}

// Used where a result needs its own handling: info names a static function and the pointer it gets
// back. The handlers for reboot and operator control tell the operator about a failure themselves.
void VehicleCommands::sendCommandWithHandler(const MavCmdAckHandlerInfo_t *info, int compId, MAV_CMD command,
                                             float param1, float param2, float param3, float param4, float param5,
                                             float param6, float param7)
{
    _vehicle->mavCommandQueue()->sendWorker(false, false, info, compId, command, MAV_FRAME_GLOBAL, param1, param2,
                                            param3, param4, param5, param6, param7);
}

// The fallback is moved into the queue and may run after the caller has returned, so it has to own
// or copy whatever it uses, as the lambdas below do.
void VehicleCommands::sendCommandWithFallback(std::function<void()> fallback, int compId, MAV_CMD command,
                                              bool showError, bool commandInt, MAV_FRAME frame, float param1,
                                              float param2, float param3, float param4, double param5, double param6,
                                              float param7)
{
    // The caller's frame goes out: a frame swapped for MAV_FRAME_GLOBAL would move the point.
    _vehicle->mavCommandQueue()->sendWithFallback(std::move(fallback), commandInt, compId, command, showError, param1,
                                                  param2, param3, param4, param5, param6, param7, frame);
}

// param2 stays 0, which leaves the vehicle free to refuse on its own checks. forceArm and
// emergencyStop send the same command with param2 filled in.
void VehicleCommands::setArmed(bool armed, bool showError)
{
    _send(MAV_CMD_COMPONENT_ARM_DISARM, showError, armed ? 1.0f : 0.0f);
}

void VehicleCommands::forceArm()
{
    _send(MAV_CMD_COMPONENT_ARM_DISARM, true, 1.0f, kForceArmMagic);
}

void VehicleCommands::emergencyStop()
{
    _send(MAV_CMD_COMPONENT_ARM_DISARM, true, 0.0f, kEmergencyStopMagic);
}

void VehicleCommands::abortLanding(double climbOutAltitude)
{
    _send(MAV_CMD_DO_GO_AROUND, true, float(climbOutAltitude));
}

// -1 in param1 addresses all landing gear; param2 is the position, 0 for down here and 1 for up in
// landingGearRetract.
void VehicleCommands::landingGearDeploy()
{
    _send(MAV_CMD_AIRFRAME_CONFIGURATION, true, -1.0f, 0.0f);
}

void VehicleCommands::landingGearRetract()
{
    _send(MAV_CMD_AIRFRAME_CONFIGURATION, true, -1.0f, 1.0f);
}

void VehicleCommands::sendGripperAction(int gripperOption)
{
    _send(MAV_CMD_DO_GRIPPER, true, 0.0f, float(gripperOption));
}

void VehicleCommands::updateHomepoint()
{
    const FirmwarePlugin *plugin = _vehicle->firmwarePlugin();
    const SettingsManager *settings = SettingsManager::instance();
    if (!plugin || !settings || !settings->flyViewSettings()) {
        return;
    }
    const QList<MAV_CMD> supported =
        plugin->supportedMissionCommands(OBKMAVLink::vehicleClass(MAV_TYPE(_vehicle->vehicleType())));
    if (!supported.contains(MAV_CMD_DO_SET_HOME) ||
        !settings->flyViewSettings()->updateHomePosition()->rawValue().toBool()) {
        return;
    }
    const QGeoCoordinate gcsPosition = OBKPositionManager::instance()->gcsPosition();
    if (!_vehicle->coordinate().isValid() || !gcsPosition.isValid()) {
        return;
    }
    // param1 is 0 to use the position in param5 to param7; 1 would make the vehicle take its own
    // current position. showError is off, so a refusal stays quiet.
    _send(MAV_CMD_DO_SET_HOME, false, 0.0f, 0.0f, 0.0f, 0.0f, float(gcsPosition.latitude()),
          float(gcsPosition.longitude()), float(gcsPosition.altitude()));
}

void VehicleCommands::triggerSimpleCamera()
{
    _send(MAV_CMD_DO_DIGICAM_CONTROL, true, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

// The throttle type is fixed to percent, so percent is read on a scale of 0 to 100. param5 at 0
// means a single motor rather than a sequence, and the board order makes motor follow the output
// labels on the autopilot board.
void VehicleCommands::motorTest(int motor, int percent, int timeoutSecs, bool showError)
{
    _send(MAV_CMD_DO_MOTOR_TEST, showError, float(motor), float(MOTOR_TEST_THROTTLE_PERCENT), float(percent),
          float(timeoutSecs), 0.0f, float(MOTOR_TEST_ORDER_BOARD));
}

void VehicleCommands::setVtolInFwdFlight(bool vtolInFwdFlight)
{
    // The comparison is with the state the vehicle last reported, not with the last request, so a
    // repeated request is sent again until the report changes.
    if (_vehicle->vtolInFwdFlight() == vtolInFwdFlight) {
        return;
    }
    _send(MAV_CMD_DO_VTOL_TRANSITION, true, float(vtolInFwdFlight ? MAV_VTOL_STATE_FW : MAV_VTOL_STATE_MC));
}

void VehicleCommands::motorInterlock(bool enable)
{
    if (_isArduPilot()) {
        // param2 is a switch position: 2 is high and 0 is low. A plain bool would not do, as 1
        // means the middle position.
        _send(MAV_CMD_DO_AUX_FUNCTION, true, kAuxFunctionMotorInterlock, enable ? 2.0f : 0.0f);
    }
}

void VehicleCommands::flashBootloader()
{
    if (_isArduPilot()) {
        _send(MAV_CMD_FLASH_BOOTLOADER, true, 0.0f, 0.0f, 0.0f, 0.0f, kFlashBootloaderMagic);
    }
}

void VehicleCommands::stopCalibration(bool showError)
{
    _send(MAV_CMD_PREFLIGHT_CALIBRATION, showError);
}

void VehicleCommands::startRxPair(int rxType, int rxSubType)
{
    _send(MAV_CMD_START_RX_PAIR, true, float(rxType), float(rxSubType));
}

void VehicleCommands::rebootVehicle()
{
    // param1 at 1 asks the autopilot to reboot. The handler is static, so the vehicle travels as
    // its data pointer, and _rebootCommandResultHandler closes that vehicle once the command is
    // accepted.
    MavCmdAckHandlerInfo_t info;
    info.resultHandler = &VehicleCommands::_rebootCommandResultHandler;
    info.resultHandlerData = _vehicle;
    sendCommandWithHandler(&info, _vehicle->defaultComponentId(), MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN, 1.0f);
}

bool VehicleCommands::_isArduPilot() const
{
    return _vehicle->firmwareType() == MAV_AUTOPILOT_ARDUPILOTMEGA;
}

void VehicleCommands::startCalibration(int calibrationType)
{
    const std::shared_ptr<LinkInterface> link = _vehicle->primaryLink();
    if (!link) {
        qCDebug(VehicleCommandsLog) << "startCalibration: primary link gone!";
        return;
    }

    // params[i] is param i+1 of the command, and the calibration type selects the slot: gyro is
    // param1, magnetometer param2, pressure param3, radio param4, accelerometer param5. A type
    // without a case keeps all zeros, the same parameters stopCalibration sends, so a new type
    // needs its case here.
    float params[7] = {};
    switch (calibrationType) {
    case OBKMAVLink::CalibrationRadio:
        params[3] = 1;
        break;
    case OBKMAVLink::CalibrationGyro:
        params[0] = 1;
        break;
    case OBKMAVLink::CalibrationMag:
        params[1] = 1;
        break;
    case OBKMAVLink::CalibrationAccel:
        params[4] = 1;
        break;
    case OBKMAVLink::CalibrationLevel:
        params[4] = 2;
        break;
    case OBKMAVLink::CalibrationEsc:
        params[6] = 1;
        break;
    case OBKMAVLink::CalibrationCopyTrims:
        params[3] = 2;
        break;
    // param6 is 1 here and for CalibrationPX4Airspeed too. The firmware decides which of the two
    // it means, so the type has to match the vehicle's firmware.
    case OBKMAVLink::CalibrationAPMCompassMot:
        params[5] = 1;
        break;
    case OBKMAVLink::CalibrationAPMPressureAirspeed:
    case OBKMAVLink::CalibrationPX4Pressure:
        params[2] = 1;
        break;
    case OBKMAVLink::CalibrationAPMPreFlight: {
        params[2] = 1;
        // Copters and rovers also level their gyros before flight; planes must not.
        const OBKMAVLink::VehicleClass_t vehicleClass = OBKMAVLink::vehicleClass(_vehicle->vehicleType());
        if (vehicleClass == OBKMAVLink::VehicleClassMultiRotor || vehicleClass == OBKMAVLink::VehicleClassRoverBoat) {
            params[0] = 1;
        }
        break;
    }
    case OBKMAVLink::CalibrationPX4Airspeed:
        params[5] = 1;
        break;
    case OBKMAVLink::CalibrationAPMAccelSimple:
        params[4] = 4;
        break;
    default:
        break;
    }

    mavlink_message_t message{};
    (void) mavlink_msg_command_long_pack_chan(uint8_t(MAVLinkProtocol::getSystemId()),
                                              uint8_t(MAVLinkProtocol::componentId()), link->mavlinkChannel(),
                                              &message, uint8_t(_vehicle->id()),
                                              uint8_t(_vehicle->defaultComponentId()), MAV_CMD_PREFLIGHT_CALIBRATION,
                                              0, params[0], params[1], params[2], params[3], params[4], params[5],
                                              params[6]);
    (void) _vehicle->sendMessageOnLinkThreadSafe(link.get(), message);
}

void VehicleCommands::setCurrentMissionSequence(int seq)
{
    // Only a plug-in that keeps home as item 0 on the vehicle counts from the same base as we do.
    if (!_vehicle->firmwarePlugin()->sendHomePositionToVehicle()) {
        // seq counts home as item 0. A vehicle that does not store home has its first mission item
        // at 0, so item 3 here goes out as 2.
        seq--;
    }
    const uint16_t vehicleSeq = uint16_t(seq);
    Vehicle *const vehicle = _vehicle;
    // The lambda copies the vehicle pointer and the final number, and looks up the primary link
    // only when it runs, because the link may have changed or gone by then.
    auto fallback = [vehicle, vehicleSeq] {
        const std::shared_ptr<LinkInterface> link = vehicle->primaryLink();
        if (!link) {
            qCDebug(VehicleCommandsLog) << "setCurrentMissionSequence: primary link gone!";
            return;
        }
        mavlink_message_t message{};
        (void) mavlink_msg_mission_set_current_pack_chan(
            uint8_t(MAVLinkProtocol::getSystemId()), uint8_t(MAVLinkProtocol::componentId()), link->mavlinkChannel(),
            &message, uint8_t(vehicle->id()), uint8_t(vehicle->heartbeatComponentId()), vehicleSeq);
        (void) vehicle->sendMessageOnLinkThreadSafe(link.get(), message);
    };
    sendCommandWithFallback(fallback, _vehicle->defaultComponentId(), MAV_CMD_DO_SET_MISSION_CURRENT, true, false,
                            MAV_FRAME_GLOBAL, float(vehicleSeq), 0, 0, 0, 0, 0, 0);
}

void VehicleCommands::setEstimatorOrigin(const QGeoCoordinate &centerCoord)
{
    Vehicle *const vehicle = _vehicle;
    const QGeoCoordinate origin = centerCoord;
    auto fallback = [vehicle, origin] {
        const std::shared_ptr<LinkInterface> link = vehicle->primaryLink();
        if (!link) {
            qCDebug(VehicleCommandsLog) << "setEstimatorOrigin: primary link gone!";
            return;
        }
        // Degrees are sent times 1e7 and metres as millimetres: 47.5 becomes 475000000 and 12.5 m
        // becomes 12500.
        mavlink_message_t message{};
        // time_usec 0 is "unknown": the message carries no meaningful time of ours.
        (void) mavlink_msg_set_gps_global_origin_pack_chan(
            uint8_t(MAVLinkProtocol::getSystemId()), uint8_t(MAVLinkProtocol::componentId()), link->mavlinkChannel(),
            &message, uint8_t(vehicle->id()), scaled(origin.latitude(), 1e7), scaled(origin.longitude(), 1e7),
            scaled(origin.altitude(), 1000.0), 0);
        (void) vehicle->sendMessageOnLinkThreadSafe(link.get(), message);
    };
    sendCommandWithFallback(fallback, _vehicle->defaultComponentId(), MAV_CMD_DO_SET_GLOBAL_ORIGIN, false, true,
                            MAV_FRAME_GLOBAL, 0, 0, 0, 0, centerCoord.latitude(), centerCoord.longitude(),
                            float(centerCoord.altitude()));
}

// Sends the request and, for a positive timeout, marks further requests as not allowed until the
// wait ends or takeoverAllowed is called. The mark only changes what sendControlRequestAllowed
// returns; this method does not check it, so callers have to.
void VehicleCommands::requestOperatorControl(bool allowOverride, int requestTimeoutSecs)
{
    int minimum = kMinRequestControlTimeoutSecs;
    int maximum = kMaxRequestControlTimeoutSecs;
    int fallback = kDefaultRequestControlTimeoutSecs;
    const SettingsManager *manager = SettingsManager::instance();
    if (manager && manager->flyViewSettings()) {
        Fact *fact = manager->flyViewSettings()->requestControlTimeout();
        minimum = fact->cookedMin().toInt();
        maximum = fact->cookedMax().toInt();
        fallback = fact->cookedDefaultValue().toInt();
    }
    // With the built-in limits 30 is sent as 30, while 90 and the default argument 0 both fall
    // outside 3 to 60 and go out as 10.
    const int sentTimeout =
        (requestTimeoutSecs >= minimum && requestTimeoutSecs <= maximum) ? requestTimeoutSecs : fallback;

    MavCmdAckHandlerInfo_t info;
    info.resultHandler = &VehicleCommands::_requestOperatorControlAckHandler;
    info.resultHandlerData = _vehicle;
    sendCommandWithHandler(&info, _vehicle->defaultComponentId(), MAV_CMD_REQUEST_OPERATOR_CONTROL, 0.0f, 1.0f,
                           allowOverride ? 1.0f : 0.0f, float(sentTimeout));

    // The station's own wait follows what the operator asked for, not the corrected value.
    if (requestTimeoutSecs > 0) {
        _setSendControlRequestAllowed(false);
        // An earlier request may have left its lambda connected. Without the disconnect each
        // further request would add one, and a single timeout would run them all.
        _requestControlTimer.stop();
        _requestControlTimer.setInterval(requestTimeoutSecs * 1000);
        (void) _requestControlTimer.disconnect(this);
        (void) connect(&_requestControlTimer, &OBKTimer::timeout, this,
                       [this] { _setSendControlRequestAllowed(true); });
        _requestControlTimer.start();
    }
}

void VehicleCommands::takeoverAllowed()
{
    if (_sendControlRequestAllowed) {
        return;
    }
    // A timer left running would announce the permission a second time when it ran out.
    _requestControlTimer.stop();
    _setSendControlRequestAllowed(true);
}

void VehicleCommands::_setSendControlRequestAllowed(bool allowed)
{
    _sendControlRequestAllowed = allowed;
    emit sendControlRequestAllowedChanged(allowed);
}

int VehicleCommands::requestOperatorControlRemainingMsecs() const
{
    // An idle timer reads -1; the operator sees no time left.
    return qMax(0, _requestControlTimer.remainingTime());
}

// Calling this again restarts the full 10 seconds. When they are over, the station asks for
// control anew with the override flag off, so the permission to take over does not stay open.
void VehicleCommands::startTimerRevertAllowTakeover()
{
    _revertTakeoverTimer.stop();
    _revertTakeoverTimer.setInterval(kOperatorControlTakeoverTimeoutMsecs);
    (void) _revertTakeoverTimer.disconnect(this);
    (void) connect(&_revertTakeoverTimer, &OBKTimer::timeout, this, [this] {
        // Another station may have become the main one during the wait; asking then would try to
        // take control back from it.
        if (MAVLinkProtocol::getSystemId() == _vehicle->gcsMain()) {
            // 0 lies below the built-in minimum, so the default timeout is sent, and the local
            // wait is not started.
            requestOperatorControl(false, 0);
        }
    });
    _revertTakeoverTimer.start();
}

// An accepted request changes no state here: who is in control is learned from CONTROL_STATUS in
// VehicleCoreStateHandler. ack.result is read only for CommandResultOnly, the case in which the
// vehicle has answered.
void VehicleCommands::_requestOperatorControlAckHandler(void *resultHandlerData, int compId,
                                                        const mavlink_command_ack_t &ack,
                                                        MavCmdResultFailureCode_t failureCode)
{
    Q_UNUSED(resultHandlerData)
    Q_UNUSED(compId)
    switch (failureCode) {
    case NoResponseToCommand:
        showAppMessage(tr("No response to operator control request"));
        break;
    case DuplicateCommand:
        showAppMessage(tr("Waiting for previous operator control request"));
        break;
    case CommandResultOnly:
        qCDebug(VehicleCommandsLog) << (ack.result == MAV_RESULT_ACCEPTED ? "Operator control request accepted"
                                                                            : "Operator control request rejected");
        break;
    }
}

void VehicleCommands::_rebootCommandResultHandler(void *resultHandlerData, int compId,
                                                  const mavlink_command_ack_t &ack,
                                                  MavCmdResultFailureCode_t failureCode)
{
    Q_UNUSED(compId)
    auto *vehicle = static_cast<Vehicle *>(resultHandlerData);
    // The vehicle closes only on an accepted answer. The return keeps the failure message at the
    // end from showing.
    if (failureCode == CommandResultOnly && ack.result == MAV_RESULT_ACCEPTED) {
        vehicle->closeVehicle();
        return;
    }
    switch (failureCode) {
    case CommandResultOnly:
        qCDebug(VehicleCommandsLog) << QStringLiteral("MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN error(%1)").arg(ack.result);
        break;
    case NoResponseToCommand:
        qCDebug(VehicleCommandsLog) << "MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN failed: no response from vehicle";
        break;
    case DuplicateCommand:
        qCDebug(VehicleCommandsLog) << "MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN failed: duplicate command";
        break;
    }
    showAppMessage(tr("Vehicle reboot failed."));
}

void VehicleCommands::handleCommandAck(const mavlink_message_t &message, const mavlink_command_ack_t &ack)
{
    if (VehicleCommandsLog().isDebugEnabled()) {
        QString text = QStringLiteral("_handleCommandAck command(%1) result(%2)")
                           .arg(MissionCommandTree::instance()->rawName(ack.command))
                           .arg(OBKMAVLink::mavResultToString(ack.result));
        if (ack.command == MAV_CMD_REQUEST_MESSAGE) {
            // This runs before the queue handles the acknowledgement, so an entry that is waiting
            // for it can still be found. A negative index means there is none.
            const int entry = _vehicle->mavCommandQueue()->findEntryIndex(message.compid, MAV_CMD_REQUEST_MESSAGE);
            if (entry >= 0) {
                text += QStringLiteral(" (entry=%1)").arg(entry);
            }
        }
        qCDebug(VehicleCommandsLog).noquote() << text;
    }

    // The region-of-interest state follows the acknowledgement, not the request, so a refused
    // command leaves it as it was. Its signal comes with every accepted answer, also when the
    // value is unchanged.
    switch (ack.command) {
    case MAV_CMD_DO_SET_ROI_LOCATION:
        if (ack.result == MAV_RESULT_ACCEPTED) {
            _isROIEnabled = true;
            emit isROIEnabledChanged();
        }
        break;
    case MAV_CMD_DO_SET_ROI_NONE:
        if (ack.result == MAV_RESULT_ACCEPTED) {
            _isROIEnabled = false;
            emit isROIEnabledChanged();
        }
        break;
    case MAV_CMD_PREFLIGHT_STORAGE:
        // Emitted for success and failure alike, unlike the cases around it, so that a listener
        // also learns of a refusal.
        emit sensorsParametersResetAck(ack.result == MAV_RESULT_ACCEPTED);
        break;
    case MAV_CMD_FLASH_BOOTLOADER:
        if (ack.result == MAV_RESULT_ACCEPTED) {
            showAppMessage(tr("Bootloader flash succeeded"));
        }
        break;
    default:
        break;
    }
}
