/*
 * Turns incoming MAVLink messages into the vehicle's basic state: armed, flying, landing, flight
 * mode, home, sensor health, operator control, battery warnings and capabilities. The handlers
 * decode a message, write the result straight into the Vehicle object's own members and emit that
 * object's signals, in many cases only on a real change. Those members are the shared state:
 * handleSysStatus, for instance, stores sensor bits that handleHeartbeat consults to decide which
 * of the two messages sets the armed state. Both end in setArmed, which also starts and stops what
 * belongs to one flight.
 */
#include "VehicleCoreStateHandler.h"

#include "Comms/LinkInterface.h"
#include "Comms/MAVLinkProtocol.h"
#include "FactSystem/Fact.h"
#include "FirmwarePlugin/FirmwarePlugin.h"
#include "MAVLink/OBKMAVLink.h"
#include "MAVLink/SysStatusSensorInfo.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Utilities/Audio/AudioOutput.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Time/OBKClock.h"
#include "Vehicle.h"
#include "Vehicle/FactGroups/TrajectoryPoints.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/VehicleCommands.h"
#include "Vehicle/VehicleLinkManager.h"
#include "Vehicle/VehiclePositionHandler.h"

#include "MAVLinkLib.h"

OBK_LOGGING_CATEGORY(VehicleCoreStateHandlerLog, "Vehicle.VehicleCoreStateHandler")

namespace {

constexpr uint8_t armedBaseModeBit = MAV_MODE_FLAG_SAFETY_ARMED;
constexpr uint32_t motorOutputsSensorBit = MAV_SYS_STATUS_SENSOR_MOTOR_OUTPUTS;
constexpr uint32_t prearmCheckSensorBit = MAV_SYS_STATUS_PREARM_CHECK;
constexpr int requestOperatorControlCommand = 32100;

} // namespace

VehicleCoreStateHandler::VehicleCoreStateHandler(Vehicle *vehicle)
    : QObject(vehicle)
    , _vehicle(vehicle)
{
}

bool VehicleCoreStateHandler::_fromDefaultComponent(const mavlink_message_t &message) const
{
    // Other components of the same system, such as a camera or gimbal, can send heartbeats of
    // their own. Taking those in would make the mode and the armed state jump.
    return message.compid == _vehicle->_defaultComponentId;
}

bool VehicleCoreStateHandler::armingNotRequired() const
{
    const ParameterManager *parameters = _vehicle->_parameterManager;
    const QString name = QStringLiteral("ARMING_REQUIRE");
    if (!parameters || !parameters->parameterExists(-1, name)) {
        return false;
    }
    return parameters->getParameter(-1, name)->rawValue().toInt() == 0;
}

// ArduPilot without an arming requirement reports its motors in SYS_STATUS, not in HEARTBEAT.
bool VehicleCoreStateHandler::_armedFromSysStatus() const
{
    return _vehicle->_firmwareType == MAV_AUTOPILOT_ARDUPILOTMEGA && armingNotRequired();
}

void VehicleCoreStateHandler::handleHeartbeat(const mavlink_message_t &message)
{
    if (!_fromDefaultComponent(message)) {
        return;
    }
    mavlink_heartbeat_t heartbeat;
    mavlink_msg_heartbeat_decode(&message, &heartbeat);

    // HEARTBEAT gives way only once SYS_STATUS has reported motor outputs as present. If both
    // messages set the state they could disagree and flip it back and forth, and each flip to
    // armed would restart the trail and the flight time.
    if (!(_armedFromSysStatus() && (_vehicle->_sensorsPresentBits & motorOutputsSensorBit))) {
        setArmed(heartbeat.base_mode & armedBaseModeBit);
    }

    Vehicle *v = _vehicle;
    if (heartbeat.base_mode == v->_baseMode && heartbeat.custom_mode == v->_customMode) {
        return;
    }
    const FirmwarePlugin *plugin = v->_firmwarePlugin;
    // Both values at 0 stand for no heartbeat taken in yet; the empty name then differs from the
    // first real one. The old name has to be worked out before the two members are overwritten.
    const QString previous = (v->_baseMode == 0 && v->_customMode == 0) ? QString()
                                                                          : plugin->flightMode(v->_baseMode, v->_customMode);
    v->_baseMode = heartbeat.base_mode;
    v->_customMode = heartbeat.custom_mode;
    const QString current = plugin->flightMode(v->_baseMode, v->_customMode);
    // base_mode also holds the armed bit, so the numbers can change while the name does not:
    // arming can take it from 81 to 209 with the same custom mode. Comparing the names keeps that
    // from being announced as a mode change.
    if (current != previous) {
        v->_flightMode = current;
        emit v->flightModeChanged(current);
    }
}

void VehicleCoreStateHandler::handleSysStatus(const mavlink_message_t &message)
{
    if (!_fromDefaultComponent(message)) {
        return;
    }
    mavlink_sys_status_t sysStatus;
    mavlink_msg_sys_status_decode(&message, &sysStatus);
    Vehicle *v = _vehicle;
    v->_sysStatusSensorInfo->update(sysStatus);

    const uint32_t present = sysStatus.onboard_control_sensors_present;
    const uint32_t enabled = sysStatus.onboard_control_sensors_enabled;
    const uint32_t health = sysStatus.onboard_control_sensors_health;

    // The enabled bit says that the vehicle reports its pre-arm check, the health bit whether it
    // passes. A report without the enabled bit leaves both readiness values as they were.
    if (enabled & prearmCheckSensorBit) {
        if (!v->_readyToFlyAvailable) {
            v->_readyToFlyAvailable = true;
            emit v->readyToFlyAvailableChanged(true);
        }
        const bool ready = health & prearmCheckSensorBit;
        if (ready != v->_readyToFly) {
            v->_readyToFly = ready;
            emit v->readyToFlyChanged(ready);
        }
    }

    // Health counts only for enabled sensors. With enabled 0111 and health 0101 the result is
    // 0101, not 0111, so this is false and the unhealthy bits below become 0010. With nothing
    // enabled it is true.
    const bool allHealthy = (enabled & health) == enabled;
    if (allHealthy != v->_allSensorsHealthy) {
        v->_allSensorsHealthy = allHealthy;
        emit v->allSensorsHealthyChanged(allHealthy);
    }
    if (present != v->_sensorsPresentBits) {
        v->_sensorsPresentBits = present;
        emit v->sensorsPresentBitsChanged(int(present));
        emit v->requiresGpsFixChanged();
    }
    if (enabled != v->_sensorsEnabledBits) {
        v->_sensorsEnabledBits = enabled;
        emit v->sensorsEnabledBitsChanged(int(enabled));
    }
    if (health != v->_sensorsHealthBits) {
        v->_sensorsHealthBits = health;
        emit v->sensorsHealthBitsChanged(int(health));
    }
    // This has to follow the update of _sensorsEnabledBits, which it reads; placed earlier it
    // would act on the previous report.
    if (_armedFromSysStatus()) {
        setArmed(v->_sensorsEnabledBits & motorOutputsSensorBit);
    }
    const uint32_t unhealthy = enabled & ~health;
    if (unhealthy != v->_sensorsUnhealthyBits) {
        v->_sensorsUnhealthyBits = unhealthy;
        emit v->sensorsUnhealthyBitsChanged(int(unhealthy));
    }
}

void VehicleCoreStateHandler::setArmed(bool armed)
{
    Vehicle *v = _vehicle;
    if (v->_armed == armed) {
        return;
    }
    v->_armed = armed;
    emit v->armedChanged(armed);

    if (armed) {
        // The trail and the flown distance start afresh at each arming.
        v->_trajectoryPoints->start();
        v->_flightStartMsecs = OBKClock::nowMsecs();
        v->_flightTimeTimer.start();
        for (const QString &name : {QStringLiteral("flightDistance"), QStringLiteral("flightTime")}) {
            if (v->factExists(name)) {
                v->getFact(name)->setRawValue(0);
            }
        }
        v->_positionHandler->resetCameraTriggerPoints();
        // The next report of each battery becomes a new silent baseline in handleBatteryStatus.
        _announcedChargeStates.clear();
        return;
    }

    // Disarming stops the trail and the timer but resets neither fact, so the distance and time of
    // the flight are not zeroed until the next arming.
    v->_trajectoryPoints->stop();
    v->_flightTimeTimer.stop();
    // "Disable video when disarmed" is the video manager's: it follows armedChanged, holds every
    // source (not only the manual one) and changes no saved setting.
}

void VehicleCoreStateHandler::setFlying(bool flying)
{
    if (_vehicle->_flying != flying) {
        _vehicle->_flying = flying;
        emit _vehicle->flyingChanged(flying);
    }
}

void VehicleCoreStateHandler::setLanding(bool landing)
{
    if (_vehicle->_armed && _vehicle->_landing != landing) {
        _vehicle->_landing = landing;
        emit _vehicle->landingChanged(landing);
    }
}

void VehicleCoreStateHandler::handleExtendedSysState(const mavlink_message_t &message)
{
    if (!_fromDefaultComponent(message)) {
        return;
    }
    mavlink_extended_sys_state_t state;
    mavlink_msg_extended_sys_state_decode(&message, &state);
    switch (state.landed_state) {
    case MAV_LANDED_STATE_ON_GROUND:
        setFlying(false);
        setLanding(false);
        break;
    case MAV_LANDED_STATE_IN_AIR:
    case MAV_LANDED_STATE_TAKEOFF:
        setFlying(true);
        setLanding(false);
        break;
    // A landing vehicle is still in the air, so flying stays true until ON_GROUND is reported. An
    // undefined state changes neither value.
    case MAV_LANDED_STATE_LANDING:
        setFlying(true);
        setLanding(true);
        break;
    default:
        break;
    }
    if (OBKMAVLink::vehicleClass(_vehicle->_vehicleType) == OBKMAVLink::VehicleClassVTOL) {
        // Both transition states count as not yet forward; only the completed fixed-wing state
        // sets this.
        const bool forward = state.vtol_state == MAV_VTOL_STATE_FW;
        if (forward != _vehicle->_vtolInFwdFlight) {
            _vehicle->_vtolInFwdFlight = forward;
            emit _vehicle->vtolInFwdFlightChanged(forward);
        }
    }
}

void VehicleCoreStateHandler::handleHomePosition(const mavlink_message_t &message)
{
    if (!_fromDefaultComponent(message)) {
        return;
    }
    mavlink_home_position_t home;
    mavlink_msg_home_position_decode(&message, &home);
    // HOME_POSITION holds degrees times 1e7 and millimetres: 473977420 becomes 47.397742 and
    // 488000 becomes 488 m.
    setHomePosition(QGeoCoordinate(home.latitude / 1e7, home.longitude / 1e7, home.altitude / 1000.0));
}

void VehicleCoreStateHandler::setHomePosition(const QGeoCoordinate &homeCoord)
{
    if (homeCoord == _vehicle->_homePosition) {
        return;
    }
    _vehicle->_homePosition = homeCoord;
    qCDebug(VehicleCoreStateHandlerLog) << "new home location set at coordinate: " << homeCoord;
    emit _vehicle->homePositionChanged(homeCoord);
}

void VehicleCoreStateHandler::handleCurrentMode(const mavlink_message_t &message)
{
    if (!_fromDefaultComponent(message)) {
        return;
    }
    const uint32_t intended = mavlink_msg_current_mode_get_intended_custom_mode(&message);
    // 0 means that the intended mode is not known; the last known one is kept instead of being
    // overwritten.
    if (intended != 0) {
        _vehicle->_currentModeCustomMode = intended;
        _vehicle->_haveCurrentModeCustomMode = true;
    }
}

void VehicleCoreStateHandler::handleControlStatus(const mavlink_message_t &message)
{
    mavlink_control_status_t status;
    mavlink_msg_control_status_decode(&message, &status);
    Vehicle *v = _vehicle;
    bool changed = false;
    if (status.flags != _controlStatusFlags) {
        _controlStatusFlags = status.flags;
        v->_gcsControlStatusFlags_SystemManager = status.flags & GCS_CONTROL_STATUS_FLAGS_SYSTEM_MANAGER;
        v->_gcsControlStatusFlags_TakeoverAllowed = status.flags & GCS_CONTROL_STATUS_FLAGS_TAKEOVER_ALLOWED;
        changed = true;
    }
    if (status.gcs_main != v->_gcsMain) {
        v->_gcsMain = status.gcs_main;
        changed = true;
    }
    // The first report is announced even if it equals the initial values, since its arrival is
    // news in itself. One signal covers flags and station together.
    if (!v->_firstControlStatusReceived || changed) {
        v->_firstControlStatusReceived = true;
        emit v->gcsControlStatusChanged();
    }
    // Runs on every report with the flag set, not only on a change, so a wait started after the
    // flag rose is ended by the next report. takeoverAllowed returns at once when nothing is
    // pending.
    if (v->_gcsControlStatusFlags_TakeoverAllowed && v->commands()) {
        v->commands()->takeoverAllowed();
    }
}

void VehicleCoreStateHandler::handleCommandLong(const mavlink_message_t &message)
{
    mavlink_command_long_t command;
    mavlink_msg_command_long_decode(&message, &command);
    if (command.target_system != MAVLinkProtocol::getSystemId() || command.command != requestOperatorControlCommand) {
        return;
    }
    emit _vehicle->requestOperatorControlReceived(int(command.param1), int(command.param3), int(command.param4));
}

void VehicleCoreStateHandler::handlePing(LinkInterface *link, const mavlink_message_t &message)
{
    const SharedLinkInterfacePtr primary = _vehicle->primaryLink();
    if (!primary) {
        qCDebug(VehicleCoreStateHandlerLog) << "_handlePing: primary link gone!";
        return;
    }
    mavlink_ping_t ping;
    mavlink_msg_ping_decode(&message, &ping);
    // Both targets at 0 mark a ping request. A ping with a target is already an answer, and
    // answering it could go on without end. The reply returns time and sequence number unchanged,
    // so the sender can match it and measure the round trip.
    if (ping.target_system != 0 || ping.target_component != 0) {
        return;
    }
    // Packed on the channel of the link it goes out on, so that link's sequence has no gap.
    mavlink_message_t answer;
    (void) mavlink_msg_ping_pack_chan(uint8_t(MAVLinkProtocol::getSystemId()), uint8_t(MAVLinkProtocol::componentId()),
                                      link->mavlinkChannel(), &answer, ping.time_usec, ping.seq, message.sysid,
                                      message.compid);
    (void) _vehicle->sendMessageOnLinkThreadSafe(link, answer);
}

void VehicleCoreStateHandler::handleBatteryStatus(const mavlink_message_t &message)
{
    const uint8_t id = mavlink_msg_battery_status_get_id(&message);
    const uint8_t chargeState = mavlink_msg_battery_status_get_charge_state(&message);

    const auto known = _announcedChargeStates.constFind(id);
    // The first report of a battery, at the start or after an arming, only sets the baseline: one
    // first seen LOW is not announced until it gets worse or has been OK in between.
    if (known == _announcedChargeStates.cend()) {
        _announcedChargeStates.insert(id, chargeState);
        return;
    }

    uint8_t &announced = _announcedChargeStates[id];
    QString text;
    switch (chargeState) {
    case MAV_BATTERY_CHARGE_STATE_OK:
        // Going back to OK lowers the mark, so a later LOW is spoken again.
        announced = chargeState;
        return;
    case MAV_BATTERY_CHARGE_STATE_LOW:
        text = tr("battery %1 level low");
        break;
    case MAV_BATTERY_CHARGE_STATE_CRITICAL:
        text = tr("battery %1 level is critical");
        break;
    case MAV_BATTERY_CHARGE_STATE_EMERGENCY:
        text = tr("battery %1 level emergency");
        break;
    case MAV_BATTERY_CHARGE_STATE_FAILED:
        text = tr("battery %1 failed");
        break;
    case MAV_BATTERY_CHARGE_STATE_UNHEALTHY:
        text = tr("battery %1 unhealthy");
        break;
    default:
        return;
    }
    // The states handled above rise in the enum: LOW is 2, CRITICAL 3, EMERGENCY 4. After OK, the
    // reports LOW, LOW, CRITICAL, LOW give two announcements, as the second LOW equals the mark of
    // 2 and the last one lies below 3.
    if (announced >= chargeState) {
        return;
    }
    announced = chargeState;

    const QString label = _vehicle->batteries()->count() < 2 ? QString() : QString::number(id);
    _say(tr("warning"));
    const QString prefix = _vehicle->_vehicleLinkManager->speechVehiclePrefix();
    _say(QStringLiteral("%1 %2 ").arg(prefix, text.arg(label)));
}

void VehicleCoreStateHandler::_say(const QString &text) const
{
    const QString lower = text.toLower();
    if (_speaker) {
        _speaker(lower);
    } else {
        AudioOutput::instance()->say(lower);
    }
}

void VehicleCoreStateHandler::setCapabilities(quint64 capabilityBits)
{
    Vehicle *v = _vehicle;
    // Both members are set before the first signal, so a slot of capabilitiesKnownChanged can
    // already read the bits. The signals come on every call, changed or not.
    v->_capabilityBits = capabilityBits;
    v->_capabilitiesKnown = true;
    emit v->capabilitiesKnownChanged(true);
    emit v->capabilityBitsChanged(capabilityBits);

    static const struct {
        quint64 bit;
        const char *format;
    } rows[] = {
        {MAV_PROTOCOL_CAPABILITY_MAVLINK2, "Vehicle %1 Mavlink 2.0"},
        {MAV_PROTOCOL_CAPABILITY_MISSION_INT, "Vehicle %1 MISSION_ITEM_INT"},
        {MAV_PROTOCOL_CAPABILITY_COMMAND_INT, "Vehicle %1 MISSION_COMMAND_INT"},
        {MAV_PROTOCOL_CAPABILITY_MISSION_FENCE, "Vehicle %1 GeoFence"},
        {MAV_PROTOCOL_CAPABILITY_MISSION_RALLY, "Vehicle %1 RallyPoints"},
        {MAV_PROTOCOL_CAPABILITY_TERRAIN, "Vehicle %1 Terrain"},
    };
    for (const auto &row : rows) {
        qCDebug(VehicleCoreStateHandlerLog).noquote()
            << QString::fromLatin1(row.format)
                   .arg((capabilityBits & row.bit) ? QStringLiteral("supports") : QStringLiteral("does not support"));
    }
}

QString VehicleCoreStateHandler::uidString(quint64 uid)
{
    QStringList pairs;
    for (int i = 0; i < 8; ++i) {
        // The lowest byte comes first: 0x0102 gives 02:01:00:00:00:00:00:00. Each byte is padded
        // to two digits, so the text is always 23 characters long.
        pairs.append(QStringLiteral("%1").arg((uid >> (i * 8)) & 0xff, 2, 16, QLatin1Char('0')).toUpper());
    }
    return pairs.join(QLatin1Char(':'));
}
