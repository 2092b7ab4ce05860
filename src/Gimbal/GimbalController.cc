/*
 * Finds the gimbals of one vehicle from its MAVLink messages and sends the operator's commands to
 * the active one. Heartbeats lead to information requests, and the information, status and
 * attitude handlers fill a Gimbal per manager and device pair until _checkComplete() publishes it.
 * Commands to move or reconfigure a gimbal first go through _tryGetGimbalControl(). Angles travel
 * as queued commands, rates as plain messages that a timer repeats while they are not zero; a
 * second timer repeats the zeros after an on-screen stop.
 */
#include "GimbalController.h"

#include "Comms/LinkInterface.h"
#include "Comms/MAVLinkProtocol.h"
#include "Gimbal/Gimbal.h"
#include "MAVLink/OBKMAVLink.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/GimbalControllerSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Time/OBKClock.h"
#include "Vehicle/MavCommandQueue.h"
#include "Vehicle/RequestMessageCoordinator.h"
#include "Vehicle/Vehicle.h"

#include "MAVLinkLib.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QtMath>
#include <QtQml/QQmlEngine>

#include <algorithm>

#include <cmath>
#include <iterator>
#include <limits>

OBK_LOGGING_CATEGORY(GimbalControllerLog, "Gimbal.GimbalController")

namespace {

// In MAVLink's gimbal commands NaN marks a value to be ignored, whereas 0 would be a real angle or
// rate.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kDegToRad = 0.017453292f;
// Together with our system id this is what a gimbal manager reports as primary control when we
// hold it.
constexpr int kOwnComponent = MAVLinkProtocol::componentId();

// GIMBAL_MANAGER_FLAGS
constexpr uint32_t kFlagRetract = 1;
constexpr uint32_t kFlagRollLock = 4;
constexpr uint32_t kFlagPitchLock = 8;
constexpr uint32_t kFlagYawLock = 16;
constexpr uint32_t kFlagYawInVehicleFrame = 32;
constexpr uint32_t kFlagYawInEarthFrame = 64;
// Roll and pitch held to the horizon, yaw turning with the vehicle.
constexpr uint32_t kFlagsBodyYaw = kFlagRollLock | kFlagPitchLock | kFlagYawInVehicleFrame;       // 44
// Like the above, but yaw is held to north and given in the earth frame.
constexpr uint32_t kFlagsAbsoluteYaw = kFlagRollLock | kFlagPitchLock | kFlagYawLock | kFlagYawInEarthFrame; // 92

// GIMBAL_DEVICE_FLAGS
constexpr uint16_t kDeviceRetract = 1;
constexpr uint16_t kDeviceYawLock = 16;
constexpr uint16_t kDeviceYawInVehicleFrame = 32;
constexpr uint16_t kDeviceYawInEarthFrame = 64;

// Ids 1 to 6 are devices without a MAVLink component of their own, reached through their manager.
// A larger id is the component id of the device itself.
constexpr uint8_t kMaxAttachedDeviceId = 6;
constexpr float kStatusIntervalSlowUs = 5000000.0f; // 0.2 Hz for the last two attempts
// Shortest time between two status interval requests; _checkComplete() skips its request until
// this has passed.
constexpr qint64 kStatusRequestSpacingMsecs = 1000;

// Shared by every gimbal of every vehicle, so that a vehicle with many gimbals does not flood
// its manager with interval requests.
qint64 s_lastStatusRequestMsecs = 0;

QString failureCodeName(int code)
{
    // The position in the table is the failure code, so the order has to follow the enum. A code
    // outside it, such as 5 or -1, is shown as a number.
    static const char *const names[] = {"No Failure", "Command Error", "Command Not Acked", "Message Not Received",
                                        "Duplicate Request"};
    if (code >= 0 && code < int(std::size(names))) {
        return QString::fromLatin1(names[code]);
    }
    return QStringLiteral("Unknown (%1)").arg(code);
}

void requestGimbalInformationResultHandler(void *, MAV_RESULT result,
                                           VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode,
                                           const mavlink_message_t &)
{
    // The handler has no user data on purpose: a late answer for a controller that is gone
    // finds nothing to touch.
    if (result != MAV_RESULT_ACCEPTED || failureCode != VehicleTypes::RequestMessageNoFailure) {
        // A failure is only logged. The next attempt comes from a later heartbeat or from
        // _checkComplete(), as long as retries are left.
        qCDebug(GimbalControllerLog) << "MAV_CMD_REQUEST_MESSAGE:GIMBAL_MANAGER_INFORMATION failed."
                                     << "Result:" << OBKMAVLink::mavResultToString(uint8_t(result))
                                     << "FailureCode:" << failureCodeName(int(failureCode));
    }
}

GimbalControllerSettings *settings()
{
    return SettingsManager::instance()->gimbalControllerSettings();
}

} // namespace

GimbalController::GimbalController(Vehicle *vehicle)
    : QObject(vehicle)
    , _vehicle(vehicle)
    , _gimbals(new QmlObjectListModel(this))
{
    // The vehicle is both parent and message source. The timers get their intervals here but run
    // only once a rate or a stop is sent.
    qCDebug(GimbalControllerLog) << "New gimbal controller" << this;
    (void)connect(_vehicle, &Vehicle::initialConnectCompleteChanged, this, &GimbalController::_initialConnectCompleted,
                  Qt::UniqueConnection);
    (void)connect(_vehicle, &Vehicle::mavlinkMessageReceived, this, &GimbalController::_mavlinkMessageReceived);
    _rateSenderTimer.setInterval(kRateSendMsecs);
    (void)connect(&_rateSenderTimer, &OBKTimer::timeout, this, &GimbalController::_rateSenderTimeout);
    _stopRepeatTimer.setInterval(kStopRepeatMsecs);
    (void)connect(&_stopRepeatTimer, &OBKTimer::timeout, this, &GimbalController::_stopRepeatTimeout);
}

GimbalController::~GimbalController()
{
    qCDebug(GimbalControllerLog) << "Gimbal controller gone" << this;
}

void GimbalController::_initialConnectCompleted()
{
    // Opens the gate in _mavlinkMessageReceived(); nothing here closes it again.
    _initialConnectComplete = true;
}

void GimbalController::_mavlinkMessageReceived(const mavlink_message_t &message)
{
    // Until the initial connect is done every message is dropped, so no gimbal requests compete
    // with it.
    if (!_initialConnectComplete) {
        return;
    }
    switch (message.msgid) {
    case MAVLINK_MSG_ID_HEARTBEAT:
        _handleHeartbeat(message);
        break;
    case MAVLINK_MSG_ID_GIMBAL_MANAGER_INFORMATION:
        _handleGimbalManagerInformation(message);
        break;
    case MAVLINK_MSG_ID_GIMBAL_MANAGER_STATUS:
        _handleGimbalManagerStatus(message);
        break;
    case MAVLINK_MSG_ID_GIMBAL_DEVICE_ATTITUDE_STATUS:
        _handleGimbalDeviceAttitudeStatus(message);
        break;
    default:
        break;
    }
}

void GimbalController::_handleHeartbeat(const mavlink_message_t &message)
{
    // Which components are gimbal managers is not known beforehand, so each component that sends a
    // heartbeat gets an entry and is asked.
    const uint8_t compid = message.compid;
    auto it = _potentialGimbalManagers.find(compid);
    if (it == _potentialGimbalManagers.end()) {
        qCDebug(GimbalControllerLog) << "new potential gimbal manager component:" << compid;
        it = _potentialGimbalManagers.emplace(compid, PotentialGimbalManager{}).first;
    }
    PotentialGimbalManager &manager = it->second;
    // One request per heartbeat at most. The active check keeps a retry from being spent while the
    // previous request is still waiting for its answer.
    if (!manager.receivedGimbalManagerInformation && manager.requestGimbalManagerInformationRetries > 0 &&
        !_vehicle->requestMessageCoordinator()->_isRequestActive(compid, MAVLINK_MSG_ID_GIMBAL_MANAGER_INFORMATION)) {
        _requestGimbalInformation(compid);
        --manager.requestGimbalManagerInformationRetries;
    }
}

void GimbalController::_requestGimbalInformation(uint8_t compid)
{
    qCDebug(GimbalControllerLog) << "_requestGimbalInformation(" << compid << ")";
    _vehicle->requestMessageCoordinator()->requestMessage(requestGimbalInformationResultHandler, nullptr, compid,
                                                          MAVLINK_MSG_ID_GIMBAL_MANAGER_INFORMATION);
}

Gimbal *GimbalController::_findOrCreateGimbal(GimbalPairId pairId)
{
    // A reference to the map's own slot: a new pair gets a null slot, and the assignment below
    // stores the new gimbal in the map. The controller is its parent and so owns it.
    Gimbal *&gimbal = _potentialGimbals[pairId];
    if (!gimbal) {
        gimbal = new Gimbal(this);
    }
    return gimbal;
}

void GimbalController::_handleGimbalManagerInformation(const mavlink_message_t &message)
{
    mavlink_gimbal_manager_information_t information;
    mavlink_msg_gimbal_manager_information_decode(&message, &information);
    const uint8_t compid = message.compid;
    // Device id 0 names no gimbal, and a gimbal stored with it would look like one whose id is
    // still unknown.
    if (information.gimbal_device_id == 0) {
        qCWarning(GimbalControllerLog) << "_handleGimbalManagerInformation for invalid gimbal device:" << 0
                                       << ", from component id:" << compid;
        return;
    }
    qCDebug(GimbalControllerLog) << "_handleGimbalManagerInformation for gimbal device:" << information.gimbal_device_id
                                 << ", component id:" << compid;

    const GimbalPairId pairId{compid, information.gimbal_device_id};
    // The status or the attitude may have come first, in which case the gimbal exists already and
    // is completed here.
    Gimbal *gimbal = _findOrCreateGimbal(pairId);
    gimbal->setManagerCompid(compid);
    gimbal->setDeviceId(information.gimbal_device_id);
    gimbal->setCapabilityFlags(information.cap_flags);
    if (!gimbal->_receivedInformation) {
        qCDebug(GimbalControllerLog) << "gimbal manager with compId:" << compid
                                     << " is responsible for gimbal device:" << information.gimbal_device_id;
        gimbal->_receivedInformation = true;
    }
    // Ends the requests that heartbeats trigger for this manager. Other gimbals behind it that
    // still lack information are asked for by _checkComplete().
    _potentialGimbalManagers[compid].receivedGimbalManagerInformation = true;
    _checkComplete(*gimbal, pairId);
}

void GimbalController::_handleGimbalManagerStatus(const mavlink_message_t &message)
{
    mavlink_gimbal_manager_status_t status;
    mavlink_msg_gimbal_manager_status_decode(&message, &status);
    const uint8_t compid = message.compid;
    if (status.gimbal_device_id == 0) {
        qCDebug(GimbalControllerLog) << "gimbal manager with compId:" << compid << "reported status of gimbal device id:"
                                     << 0 << "which is not a valid gimbal device id";
        return;
    }

    const GimbalPairId pairId{compid, status.gimbal_device_id};
    Gimbal *gimbal = _findOrCreateGimbal(pairId);
    // 0 is the value from the constructor: the id is filled in if the status comes before the
    // information. A different id is only logged and the stored one kept.
    const uint deviceId = gimbal->deviceId()->rawValue().toUInt();
    if (deviceId == 0) {
        gimbal->setDeviceId(status.gimbal_device_id);
    } else if (deviceId != status.gimbal_device_id) {
        qCWarning(GimbalControllerLog) << "conflicting GIMBAL_MANAGER_STATUS.gimbal_device_id:"
                                       << status.gimbal_device_id;
    }
    const uint managerCompid = gimbal->managerCompid()->rawValue().toUInt();
    if (managerCompid == 0) {
        gimbal->setManagerCompid(compid);
    } else if (managerCompid != compid) {
        qCWarning(GimbalControllerLog) << "conflicting GIMBAL_MANAGER_STATUS compid:" << compid;
    }
    if (!gimbal->_receivedStatus) {
        qCDebug(GimbalControllerLog) << "_handleGimbalManagerStatus: gimbal manager with compId" << compid
                                     << "is responsible for gimbal device" << status.gimbal_device_id;
        gimbal->_receivedStatus = true;
    }

    // Both ids must match, since another component of our own system may be the one in control.
    const bool haveControl = status.primary_control_sysid == MAVLinkProtocol::getSystemId() &&
                             status.primary_control_compid == kOwnComponent;
    gimbal->setGimbalHaveControl(haveControl);
    // A zero in either id counts as nobody in control. With 0/0 both flags are false, and
    // _tryGetGimbalControl() may take control without asking.
    gimbal->setGimbalOthersHaveControl(!haveControl && status.primary_control_sysid != 0 &&
                                       status.primary_control_compid != 0);
    _checkComplete(*gimbal, pairId);
}

void GimbalController::_handleGimbalDeviceAttitudeStatus(const mavlink_message_t &message)
{
    mavlink_gimbal_device_attitude_status_t attitude;
    mavlink_msg_gimbal_device_attitude_status_decode(&message, &attitude);
    const uint8_t compid = message.compid;

    GimbalPairId pairId;
    // Ids above 6 are not valid in this field; a device with its own component sends 0 here and is
    // known by its component id.
    if (attitude.gimbal_device_id > kMaxAttachedDeviceId) {
        qCDebug(GimbalControllerLog) << "_handleGimbalDeviceAttitudeStatus for invalid device id: "
                                     << attitude.gimbal_device_id << " from component id: " << compid;
        return;
    }
    if (attitude.gimbal_device_id == 0) {
        // The sender is the device itself: it is known only once a manager named it.
        Gimbal *owner = nullptr;
        // Looks for the gimbal whose device id equals the sender's component id. Until a manager
        // has reported that id the attitude is dropped, as it could not be tied to a manager.
        for (const auto &[pair, gimbal] : _potentialGimbals) {
            if (gimbal->deviceId()->rawValue().toUInt() == compid) {
                owner = gimbal;
                break;
            }
        }
        if (!owner) {
            qCDebug(GimbalControllerLog) << "_handleGimbalDeviceAttitudeStatus for unknown device id:" << compid
                                         << "from component id:" << compid;
            return;
        }
        // The same key the manager's messages use, so that the attitude lands in the existing
        // gimbal and not in a second one.
        pairId = {uint8_t(owner->managerCompid()->rawValue().toUInt()), compid};
    } else {
        pairId = {compid, attitude.gimbal_device_id};
    }

    Gimbal *gimbal = _findOrCreateGimbal(pairId);
    // Retracted and yaw lock follow what the device reports, not what was commanded, so they
    // change only with the next attitude message.
    gimbal->setRetracted((attitude.flags & kDeviceRetract) != 0);
    gimbal->setYawLock((attitude.flags & kDeviceYawLock) != 0);

    // The quaternion comes as w, x, y, z. It is turned into a rotation matrix, from which roll,
    // pitch and yaw are read.
    const double w = attitude.q[0];
    const double x = attitude.q[1];
    const double y = attitude.q[2];
    const double z = attitude.q[3];
    const double r00 = w * w + x * x - y * y - z * z;
    const double r01 = 2 * (x * y - w * z);
    const double r02 = 2 * (w * y + x * z);
    const double r10 = 2 * (x * y + w * z);
    const double r11 = w * w - x * x + y * y - z * z;
    const double r12 = 2 * (y * z - w * x);
    const double r20 = 2 * (x * z - w * y);
    const double r21 = 2 * (w * x + y * z);
    const double r22 = w * w - x * x - y * y + z * z;
    // The clamp keeps rounding errors from pushing the value past 1, where asin gives NaN. For q =
    // (0.924, 0, -0.383, 0), -r20 is about -0.707 and the pitch -45 degrees.
    const double pitch = std::asin(std::clamp(-r20, -1.0, 1.0));
    double roll = 0;
    double yaw = 0;
    // Straight up or down, roll and yaw turn about the same axis and cannot be told apart: roll
    // stays 0 and yaw takes the whole turn.
    if (std::abs(pitch - M_PI_2) < 0.001 || std::abs(pitch + M_PI_2) < 0.001) {
        yaw = std::atan2(r12 - r01, r02 + r11);
    } else {
        roll = std::atan2(r21, r22);
        yaw = std::atan2(r10, r00);
    }
    constexpr float kRadToDeg = 57.29578f;
    gimbal->setAbsoluteRoll(float(roll) * kRadToDeg);
    gimbal->setAbsolutePitch(float(pitch) * kRadToDeg);

    const float yawDeg = float(yaw) * kRadToDeg;
    // The frame flags decide if one is set. With neither, the yaw lock flag does: locked means
    // relative to north, unlocked relative to the vehicle.
    const bool yawInVehicleFrame = (attitude.flags & kDeviceYawInVehicleFrame) ||
                                   !(attitude.flags & (kDeviceYawInEarthFrame | kDeviceYawLock));
    const float heading = _vehicle->heading()->rawValue().toFloat();
    if (yawInVehicleFrame) {
        // Body yaw 30 at heading 350 gives 380, wrapped to 20. For a heading from 0 to 360 the sum
        // cannot fall below -180, so one wrap is enough.
        float absoluteYaw = yawDeg + heading;
        if (absoluteYaw > 180.0f) {
            absoluteYaw -= 360.0f;
        }
        gimbal->setBodyYaw(yawDeg);
        gimbal->setAbsoluteYaw(absoluteYaw);
    } else {
        // The reverse: absolute yaw 10 at heading 350 gives -340, wrapped to a body yaw of 20.
        float bodyYaw = yawDeg - heading;
        if (bodyYaw < -180.0f) {
            bodyYaw += 360.0f;
        }
        gimbal->setBodyYaw(bodyYaw);
        gimbal->setAbsoluteYaw(yawDeg);
    }

    gimbal->_receivedAttitude = true;
    _checkComplete(*gimbal, pairId);
}

// Called at the end of each of the three handlers. It requests what is still missing and publishes
// the gimbal once everything is there. There is no timer behind it, so retries are spent only as
// messages arrive; data that comes after the last retry still completes the gimbal.
void GimbalController::_checkComplete(Gimbal &gimbal, GimbalPairId pairId)
{
    if (gimbal._isComplete) {
        return;
    }
    const uint8_t managerCompid = uint8_t(gimbal.managerCompid()->rawValue().toUInt());
    if (!gimbal._receivedInformation && gimbal._requestInformationRetries > 0 &&
        !_vehicle->requestMessageCoordinator()->_isRequestActive(managerCompid,
                                                                 MAVLINK_MSG_ID_GIMBAL_MANAGER_INFORMATION)) {
        _requestGimbalInformation(managerCompid);
        --gimbal._requestInformationRetries;
    }

    if (!gimbal._receivedStatus && gimbal._requestStatusRetries > 0) {
        const qint64 now = OBKClock::nowUtc().toMSecsSinceEpoch();
        // The time is shared by all gimbals, so one may have to wait for a later message because
        // another has just asked. No retry is used up then.
        const qint64 since = now - s_lastStatusRequestMsecs;
        // A clock that went back (another test's clock, a corrected system time) blocks nothing.
        if (since > kStatusRequestSpacingMsecs || since < 0) {
            s_lastStatusRequestMsecs = now;
            // An interval of 0 asks for the default rate. With retries counting down from 6, the
            // attempts at 6, 5, 4 and 3 use it, and those at 2 and 1 ask for one message in 5 s.
            const float interval = gimbal._requestStatusRetries >= 3 ? 0.0f : kStatusIntervalSlowUs;
            _sendMessageInterval(managerCompid, MAVLINK_MSG_ID_GIMBAL_MANAGER_STATUS, interval);
            --gimbal._requestStatusRetries;
            qCDebug(GimbalControllerLog) << "attempt to set GIMBAL_MANAGER_STATUS message at" << interval
                                         << "us, retries left" << gimbal._requestStatusRetries;
        }
    }

    if (!gimbal._receivedAttitude && gimbal._requestAttitudeRetries > 0) {
        // The attitude is requested only after the manager has described the gimbal. Returning is
        // harmless, as the gimbal cannot be complete without that information.
        if (!gimbal._receivedInformation) {
            return;
        }
        // Device 1 behind manager 154 is asked for through 154, but a device with id 171 is a
        // component of its own and is asked directly.
        const int target = pairId.deviceId <= kMaxAttachedDeviceId ? managerCompid : pairId.deviceId;
        _sendMessageInterval(target, MAVLINK_MSG_ID_GIMBAL_DEVICE_ATTITUDE_STATUS, 0.0f);
        --gimbal._requestAttitudeRetries;
    }

    if (!gimbal._receivedInformation || !gimbal._receivedStatus || !gimbal._receivedAttitude) {
        return;
    }
    // Set before the signals below, so that this part runs once per gimbal. The first gimbal to
    // complete becomes the active one.
    gimbal._isComplete = true;
    if (!_activeGimbal) {
        setActiveGimbal(&gimbal);
    }
    _gimbals->append(&gimbal);
    // The name joins both ids: manager 154 with device 1 becomes gimbal1541.
    _vehicle->addFactGroup(&gimbal, QStringLiteral("gimbal%1%2").arg(pairId.managerCompid).arg(pairId.deviceId));
}

void GimbalController::_sendMessageInterval(int targetCompid, int messageId, float intervalUs)
{
    _vehicle->mavCommandQueue()->sendWorker(false, false, nullptr, targetCompid, MAV_CMD_SET_MESSAGE_INTERVAL,
                                            MAV_FRAME_GLOBAL, float(messageId), intervalUs, 0, 0, 0, 0, 0);
}

void GimbalController::setActiveGimbal(Gimbal *gimbal)
{
    // Null is refused, so the active gimbal can be changed through here but not cleared.
    if (!gimbal) {
        qCCritical(GimbalControllerLog) << "Set active gimbal: attempted to set a nullptr, returning";
        return;
    }
    if (gimbal == _activeGimbal) {
        return;
    }
    qCDebug(GimbalControllerLog) << "Set active gimbal:" << gimbal;
    _activeGimbal = gimbal;
    emit activeGimbalChanged();
}

// Gate in front of the commands. True means the caller may send now, not that the manager has
// confirmed: when nobody is in control, the request is queued and the command follows it. If
// others are in control nothing is sent, and the user is asked through the popup signal instead.
bool GimbalController::_tryGetGimbalControl()
{
    if (!_activeGimbal) {
        qCCritical(GimbalControllerLog) << "_tryGetGimbalControl: active gimbal is nullptr, returning";
        return false;
    }
    if (_activeGimbal->gimbalOthersHaveControl()) {
        qCDebug(GimbalControllerLog) << "Others in control, showing popup for user to confirm control..";
        emit showAcquireGimbalControlPopup();
        return false;
    }
    // Becomes true only through a manager status that names us, not through our own request.
    if (_activeGimbal->gimbalHaveControl()) {
        return true;
    }
    qCDebug(GimbalControllerLog) << "Nobody in control, acquiring control ourselves..";
    acquireGimbalControl();
    return true;
}

// Needs an active gimbal, which both callers check. The device id goes along because one manager
// can serve several gimbals.
void GimbalController::_sendManagerConfigure(float primarySysid, float primaryCompid)
{
    // Secondary control is left as it is (-1); the angles mean nothing to this command.
    _vehicle->mavCommandQueue()->sendWorker(
        false, true, nullptr, _activeGimbal->managerCompid()->rawValue().toInt(),
        MAV_CMD_DO_GIMBAL_MANAGER_CONFIGURE, MAV_FRAME_GLOBAL, primarySysid, primaryCompid, -1, -1,
        std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN(),
        _activeGimbal->deviceId()->rawValue().toFloat());
}

void GimbalController::acquireGimbalControl()
{
    if (!_activeGimbal) {
        qCCritical(GimbalControllerLog) << "acquireGimbalControl: active gimbal is nullptr, returning";
        return;
    }
    // Taken without regard to who holds control now: this is also the way to take it from others
    // once the user agrees.
    _sendManagerConfigure(float(MAVLinkProtocol::getSystemId()), float(kOwnComponent));
}

void GimbalController::releaseGimbalControl()
{
    if (!_activeGimbal) {
        qCCritical(GimbalControllerLog) << "releaseGimbalControl: active gimbal is nullptr, returning";
        return;
    }
    // -3: release control if held by us.
    _sendManagerConfigure(-3, -3);
}

// Needs an active gimbal. The two NaN rates leave the angles, in degrees, as the only target;
// flags tell the manager which frame the yaw is in.
void GimbalController::_sendPitchYaw(float pitch, float yaw, uint32_t flags, bool showError)
{
    _vehicle->mavCommandQueue()->sendWorker(false, showError, nullptr,
                                            _activeGimbal->managerCompid()->rawValue().toInt(),
                                            MAV_CMD_DO_GIMBAL_MANAGER_PITCHYAW, MAV_FRAME_GLOBAL, pitch, yaw, kNaN,
                                            kNaN, double(flags), 0, _activeGimbal->deviceId()->rawValue().toFloat());
}

void GimbalController::sendPitchBodyYaw(float pitch, float yaw, bool showError)
{
    if (!_tryGetGimbalControl()) {
        return;
    }
    // A running rate timer would override the angle at its next tick. The stored rates are cleared
    // too, or a later pitch start would bring an old yaw rate back with it.
    _rateSenderTimer.stop();
    _activeGimbal->setPitchRate(0);
    _activeGimbal->setYawRate(0);
    _sendPitchYaw(pitch, yaw, kFlagsBodyYaw, showError);
}

void GimbalController::sendPitchAbsoluteYaw(float pitch, float yaw, bool showError)
{
    if (!_tryGetGimbalControl()) {
        return;
    }
    // The command takes yaw from -180 to 180. One turn is enough for values between -540 and 540:
    // 350 becomes -10, and heading 300 plus 90 to the side becomes 30.
    if (yaw > 180.0f) {
        yaw -= 360.0f;
    }
    if (yaw < -180.0f) {
        yaw += 360.0f;
    }
    _rateSenderTimer.stop();
    _activeGimbal->setPitchRate(0);
    _activeGimbal->setYawRate(0);
    _sendPitchYaw(pitch, yaw, kFlagsAbsoluteYaw, showError);
}

void GimbalController::centerGimbal()
{
    if (!_activeGimbal) {
        qCCritical(GimbalControllerLog) << "centerGimbal: active gimbal is nullptr, returning";
        return;
    }
    // Zero yaw in the vehicle frame points along the nose, whatever the heading.
    sendPitchBodyYaw(0, 0, true);
}

void GimbalController::setGimbalRetract(bool set)
{
    if (_tryGetGimbalControl()) {
        // The flags replace the previous set as a whole; false sends 0, which asks for no retract
        // and no lock.
        _sendGimbalFlags(set ? kFlagRetract : 0);
    }
}

void GimbalController::setGimbalYawLock(bool set)
{
    if (_tryGetGimbalControl()) {
        // On sends 4 + 8 + 16 = 28, off 12. Roll and pitch stay locked either way, and only the
        // yaw lock bit differs.
        _sendGimbalFlags(set ? (kFlagRollLock | kFlagPitchLock | kFlagYawLock) : (kFlagRollLock | kFlagPitchLock));
    }
}

void GimbalController::gimbalYawLock(bool yawLock)
{
    setGimbalYawLock(yawLock);
}

// Changes the mode while repeating the last reported angles, so that the gimbal is not asked to
// move. The yaw has to fit the frame that the flags imply: 28 has the yaw lock and takes the
// absolute yaw, while 12 or a plain retract takes the body yaw.
void GimbalController::_sendGimbalFlags(uint32_t flags)
{
    const bool earthYaw = !(flags & kFlagYawInVehicleFrame) && (flags & (kFlagYawInEarthFrame | kFlagYawLock));
    const float pitch = _activeGimbal->absolutePitch()->rawValue().toFloat();
    const float yaw = earthYaw ? _activeGimbal->absoluteYaw()->rawValue().toFloat()
                               : _activeGimbal->bodyYaw()->rawValue().toFloat();
    _sendPitchYaw(pitch, yaw, flags, true);
}

void GimbalController::gimbalPitchStart(int direction)
{
    if (!_activeGimbal) {
        qCCritical(GimbalControllerLog) << "gimbalPitchStart: active gimbal is nullptr, returning";
        return;
    }
    // The sign of direction gives the way to turn: -1 at a speed of 20 gives -20 degrees per
    // second. The yaw rate is left alone, so both axes can move at once.
    _activeGimbal->setPitchRate(float(direction) * settings()->joystickButtonsSpeed()->rawValue().toFloat());
    sendRate();
}

void GimbalController::gimbalYawStart(int direction)
{
    if (!_activeGimbal) {
        qCCritical(GimbalControllerLog) << "gimbalYawStart: active gimbal is nullptr, returning";
        return;
    }
    _activeGimbal->setYawRate(float(direction) * settings()->joystickButtonsSpeed()->rawValue().toFloat());
    sendRate();
}

void GimbalController::gimbalPitchStop()
{
    if (!_activeGimbal) {
        qCCritical(GimbalControllerLog) << "gimbalPitchStop: active gimbal is nullptr, returning";
        return;
    }
    // Stops this axis only. If the yaw rate is not zero, sendRate() keeps the timer running for
    // it.
    _activeGimbal->setPitchRate(0);
    sendRate();
}

void GimbalController::gimbalYawStop()
{
    if (!_activeGimbal) {
        qCCritical(GimbalControllerLog) << "gimbalYawStop: active gimbal is nullptr, returning";
        return;
    }
    _activeGimbal->setYawRate(0);
    sendRate();
}

void GimbalController::setRates(float pitchRate, float yawRate)
{
    if (!_activeGimbal) {
        qCCritical(GimbalControllerLog) << "setRates: active gimbal is nullptr, returning";
        return;
    }
    // Both rates are stored before the single send, so that no message goes out with one new and
    // one old value.
    _activeGimbal->setPitchRate(pitchRate);
    _activeGimbal->setYawRate(yawRate);
    sendRate();
}

void GimbalController::sendRate()
{
    if (!_tryGetGimbalControl()) {
        return;
    }
    // Sends the stored rates, which makes it usable both after a setter and from the timer.
    _keepSendingRates(_activeGimbal->pitchRate(), _activeGimbal->yawRate());
}

void GimbalController::sendGimbalRate(float pitch_rate_deg_s, float yaw_rate_deg_s)
{
    if (!_tryGetGimbalControl()) {
        return;
    }
    _keepSendingRates(pitch_rate_deg_s, yaw_rate_deg_s);
}

void GimbalController::_keepSendingRates(float pitchRate, float yawRate)
{
    // Sent at once, also when both are zero, because that message is what stops the gimbal; only
    // then is the timer dealt with.
    _sendGimbalAttitudeRates(pitchRate, yawRate);
    if (pitchRate == 0.0f && yawRate == 0.0f) {
        _rateSenderTimer.stop();
        return;
    }
    // Zeros still pending from an earlier stop would halt the new movement, so they are cancelled.
    _stopRepeatCount = 0;
    _stopRepeatTimer.stop();
    _rateSenderTimer.start();
}

void GimbalController::_rateSenderTimeout()
{
    // Goes through the control check again on each tick, so the repetition sends nothing once
    // others have taken control.
    sendRate();
}

void GimbalController::gimbalOnScreenControlStop()
{
    if (!_activeGimbal) {
        qCCritical(GimbalControllerLog) << "gimbalOnScreenControlStop: active gimbal is nullptr, returning";
        return;
    }
    _activeGimbal->setPitchRate(0);
    _activeGimbal->setYawRate(0);
    // Sends the first zero and stops the rate timer, which would otherwise send between the
    // repeats below.
    sendRate();
    // Rate messages can be lost: a few more zeros make sure the gimbal stops.
    _stopRepeatCount = kStopRepeatCount;
    _stopRepeatTimer.start();
}

void GimbalController::_stopRepeatTimeout()
{
    // Without an active gimbal there is nobody to send to, and the send below uses it unchecked.
    if (!_activeGimbal) {
        _stopRepeatCount = 0;
        _stopRepeatTimer.stop();
        return;
    }
    _sendGimbalAttitudeRates(0, 0);
    // Counted after sending: a count of 3 gives three more zeros, then the timer stops.
    if (--_stopRepeatCount <= 0) {
        _stopRepeatCount = 0;
        _stopRepeatTimer.stop();
    }
}

// Goes straight to the primary link, without the command queue's acknowledgement, which is why
// callers repeat it. Needs an active gimbal.
void GimbalController::_sendGimbalAttitudeRates(float pitch_rate_deg_s, float yaw_rate_deg_s)
{
    // The shared pointer keeps the link alive until the message has been handed over.
    const SharedLinkInterfacePtr link = _vehicle->primaryLink();
    if (!link) {
        qCDebug(GimbalControllerLog) << "_sendGimbalAttitudeRates: primary link gone!";
        return;
    }
    uint32_t flags = kFlagsBodyYaw;
    // Turns 44 into 60: yaw is locked while the vehicle frame flag stays set.
    if (_activeGimbal->yawLock()) {
        flags |= kFlagYawLock;
    }
    // No attitude and no roll rate are given, only the pitch and yaw rates. The message wants
    // radians, so 10 degrees per second go out as about 0.1745.
    const float q[4] = {kNaN, kNaN, kNaN, kNaN};
    mavlink_message_t message;
    (void)mavlink_msg_gimbal_manager_set_attitude_pack_chan(
        uint8_t(MAVLinkProtocol::getSystemId()), uint8_t(kOwnComponent), link->mavlinkChannel(), &message,
        uint8_t(_vehicle->id()), uint8_t(_activeGimbal->managerCompid()->rawValue().toUInt()), flags,
        uint8_t(_activeGimbal->deviceId()->rawValue().toUInt()), q, kNaN, pitch_rate_deg_s * kDegToRad,
        yaw_rate_deg_s * kDegToRad);
    (void)_vehicle->sendMessageOnLinkThreadSafe(link.get(), message);
}

// Offsets are fractions of half the picture, 0 in the middle and 1 or -1 at the edge. Pointing
// turns them into an angle, dragging into a rate; if both flags are set, pointing wins.
void GimbalController::gimbalOnScreenControl(float panpct, float tiltpct, bool clickAndPoint, bool clickAndDrag,
                                             bool, bool, bool)
{
    if (!_activeGimbal) {
        qCCritical(GimbalControllerLog) << "gimbalOnScreenControl: active gimbal is nullptr, returning";
        return;
    }
    if (clickAndPoint) {
        const float hfov = settings()->cameraHFov()->rawValue().toFloat();
        const float vfov = settings()->cameraVFov()->rawValue().toFloat();
        // Half the field of view lies between the middle and the edge. With 50 degrees vertically
        // and an offset of 0.5, the pitch rises by 12.5 degrees.
        const float pitch = _activeGimbal->absolutePitch()->rawValue().toFloat() + tiltpct * vfov * 0.5f;
        const float yaw = _activeGimbal->bodyYaw()->rawValue().toFloat() + panpct * hfov * 0.5f;
        // With yaw lock the target is given relative to north, so the heading is added;
        // sendPitchAbsoluteYaw() wraps the sum.
        if (_activeGimbal->yawLock()) {
            sendPitchAbsoluteYaw(pitch, _vehicle->heading()->rawValue().toFloat() + yaw, false);
        } else {
            sendPitchBodyYaw(pitch, yaw, false);
        }
        return;
    }
    if (!clickAndDrag) {
        return;
    }
    const float maxRate = settings()->cameraSlideSpeed()->rawValue().toFloat();
    const float deadzone = settings()->onScreenControlDeadzone()->rawValue().toFloat() / 100.0f;
    // Scales from the edge of the dead zone, so that the rate starts at 0 there without a jump.
    // With a dead zone of 10 %, a top rate of 30 and an offset of -0.55, (0.55 - 0.1) / 0.9 = 0.5
    // gives -15. Offsets beyond 1 stay at the top rate.
    const auto rate = [maxRate, deadzone](float offset) {
        const float magnitude = std::abs(offset);
        if (magnitude <= deadzone) {
            return 0.0f;
        }
        // A dead zone of 100 % leaves nothing to scale.
        const float span = 1.0f - deadzone;
        const float scaled = span > 0.0f ? std::min(1.0f, (magnitude - deadzone) / span) : 1.0f;
        return std::copysign(maxRate * scaled, offset);
    };
    // A new drag ends the zeros left over from the last stop, even when it is still inside the
    // dead zone.
    _stopRepeatTimer.stop();
    _activeGimbal->setYawRate(rate(panpct));
    _activeGimbal->setPitchRate(rate(tiltpct));
    sendRate();
}

// QML binds to them but never creates them.
static void obkRegisterGimbalControllerQmlTypes()
{
    qmlRegisterUncreatableType<GimbalController>("OBK", 1, 0, "GimbalController",
                                                 QStringLiteral("Each vehicle makes its own"));
    qmlRegisterUncreatableType<Gimbal>("OBK", 1, 0, "Gimbal", QStringLiteral("Made by the gimbal controller"));
}
// Runs when the application object is constructed, so no other code has to call the registration.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterGimbalControllerQmlTypes)
