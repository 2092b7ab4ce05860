/*
 * Carries out mode changes, go-to requests and tuning streams for one vehicle, and speaks its mode
 * and arming changes. A mode change sent as a command is followed to its end: the command result
 * and the vehicle's warning text can arrive in either order, and _askedMode, _refusedResult and
 * _vehicleText hold what is known until both are in or a timer runs out. The operator then gets a
 * single message with the best reason available. The other requests are checked here and handed on
 * to the firmware plugin or the stream sequence.
 */
#include "VehicleFlightModes.h"

#include "Comms/LinkInterface.h"
#include "Comms/MAVLinkProtocol.h"
#include "FactSystem/Fact.h"
#include "FactSystem/FactMetaData.h"
#include "FirmwarePlugin/FirmwarePlugin.h"
#include "MAVLink/OBKMAVLink.h"
#include "Settings/FlyViewSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Audio/AudioOutput.h"
#include "Utilities/OBKAppMessages.h"
#include "Utilities/Time/OBKTimer.h"
#include "Vehicle/MavCommandQueue.h"
#include "Vehicle/MessageIntervalSequence.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/VehicleSupports.h"

#include "MAVLinkLib.h"

#include <cmath>
#include <utility>

OBK_LOGGING_CATEGORY(VehicleFlightModesLog, "Vehicle.VehicleFlightModes")

namespace {

constexpr double kDefaultMaxGoToDistanceMeters = 1000.0;

// The limit is in metres. It falls back to 1000 when the settings are not available, so the range
// check in guidedModeGotoLocation() still applies.
double maxGoToLocationDistance()
{
    const SettingsManager *manager = SettingsManager::instance();
    FlyViewSettings *settings = manager ? manager->flyViewSettings() : nullptr;
    return settings ? settings->maxGoToLocationDistance()->rawValue().toDouble() : kDefaultMaxGoToDistanceMeters;
}

} // namespace

VehicleFlightModes::VehicleFlightModes(Vehicle *vehicle)
    : QObject(vehicle)
    , _vehicle(vehicle)
    , _refusalTextTimer(new OBKTimer(this))
{
    // Single shot, because each refusal waits at most once for an explaining text.
    _refusalTextTimer->setSingleShot(true);
    (void) connect(_refusalTextTimer, &OBKTimer::timeout, this, &VehicleFlightModes::_tellRefusal);
    // A refused change is told here with the vehicle's reason; the queue's bare "command failed"
    // would leave the operator guessing.
    (void) connect(_vehicle->mavCommandQueue(), &MavCommandQueue::commandResult, this, &VehicleFlightModes::_commandResult);
    (void) connect(_vehicle, &Vehicle::textMessageReceived, this,
                   [this](int, int, int severity, const QString &text, const QString &) { _textReceived(severity, text); });
}

// Takes one of two routes, chosen by the plugin. The command route is answered and tracked for a
// refusal; the SET_MODE message route sets no request state, so no refusal is reported for it
// here. An unknown mode name or a lost primary link ends the call with nothing sent.
void VehicleFlightModes::setFlightMode(const QString &flightMode)
{
    FirmwarePlugin *plugin = _vehicle->firmwarePlugin();
    uint8_t baseMode = 0;
    uint32_t customMode = 0;
    if (!plugin->setFlightMode(flightMode, &baseMode, &customMode)) {
        qCWarning(VehicleFlightModesLog) << "FirmwarePlugin::setFlightMode failed, flightMode:" << flightMode;
        return;
    }
    // The shared pointer keeps the link alive until the message has been handed over, even if the
    // vehicle switches links meanwhile.
    const SharedLinkInterfacePtr link = _vehicle->primaryLink();
    if (!link) {
        qCDebug(VehicleFlightModesLog) << "setFlightMode: primary link gone!";
        return;
    }
    if (plugin->setFlightModeByCommand()) {
        // A change still waiting for its answer keeps its own: the queue refuses this one as a
        // duplicate and says so.
        MavCommandQueue *queue = _vehicle->mavCommandQueue();
        const int component = _vehicle->defaultComponentId();
        // Must be read before sending: afterwards an entry would be found whether it belongs to
        // this request or to an earlier one.
        const bool waiting = queue->findEntryIndex(component, MAV_CMD_DO_SET_MODE) >= 0;
        _vehicle->sendCommandLong(component, MAV_CMD_DO_SET_MODE, true, float(MAV_MODE_FLAG_CUSTOM_MODE_ENABLED),
                                  float(customMode));
        // Only a request that newly entered the queue replaces the tracked state. Clearing the old
        // result, text and timer keeps a reason left from an earlier request from being told for
        // this one. The queue is then told to leave the refusal message to this class.
        if (!waiting && queue->findEntryIndex(component, MAV_CMD_DO_SET_MODE) >= 0) {
            _askedMode = flightMode;
            _refusedResult = -1;
            _vehicleText.clear();
            _refusalTextTimer->stop();
            queue->setRefusalToldBySender(component, MAV_CMD_DO_SET_MODE);
        }
        return;
    }
    // The vehicle keeps its other base mode bits; only the custom-mode flag comes from us.
    const uint8_t newBaseMode = uint8_t((_vehicle->baseMode() & ~MAV_MODE_FLAG_DECODE_POSITION_CUSTOM_MODE) | baseMode);
    // If the vehicle reports base mode 0x81, armed plus custom mode, and the plugin gives 0x01,
    // the mask leaves 0x80 and the result is 0x81: the armed bit goes back unchanged.
    mavlink_message_t message;
    (void) mavlink_msg_set_mode_pack_chan(uint8_t(MAVLinkProtocol::getSystemId()),
                                          uint8_t(MAVLinkProtocol::componentId()), link->mavlinkChannel(), &message,
                                          uint8_t(_vehicle->id()), newBaseMode, customMode);
    (void) _vehicle->sendMessageOnLinkThreadSafe(link.get(), message);
}

// An empty _askedMode means no request is being followed, and a _refusedResult of 0 or more means
// a refusal is already held, so a further result cannot overwrite it.
void VehicleFlightModes::_commandResult(int vehicleId, int component, int command, int ackResult, int failureCode)
{
    // Another component's answer, or a duplicate the queue refused, leaves the request waiting.
    if (command != MAV_CMD_DO_SET_MODE || vehicleId != _vehicle->id() || component != _vehicle->defaultComponentId()
        || _askedMode.isEmpty() || _refusedResult >= 0 || failureCode == VehicleTypes::DuplicateCommand) {
        return;
    }
    if (failureCode != VehicleTypes::CommandResultOnly || ackResult == MAV_RESULT_ACCEPTED) {
        // Done, or told by the queue (no answer).
        _askedMode.clear();
        return;
    }
    _refusedResult = ackResult;
    // The vehicle may explain itself before or after its answer. A text already held is used at
    // once; otherwise the refusal waits up to kRefusalTextMsecs for one.
    if (_vehicleText.isEmpty()) {
        _refusalTextTimer->start(kRefusalTextMsecs);
    } else {
        _tellRefusal();
    }
}

void VehicleFlightModes::_textReceived(int severity, const QString &text)
{
    // Lower severity numbers are more serious: an error (3) or a warning (4) is taken as the
    // reason, a notice (5) is not. The first suitable text wins and later ones are ignored until
    // the request ends.
    if (_askedMode.isEmpty() || !_vehicleText.isEmpty() || severity > MAV_SEVERITY_WARNING) {
        return;
    }
    _vehicleText = text.trimmed();
    if (_refusedResult >= 0) {
        _tellRefusal();
    }
}

// Reached from the timer, from a result that finds a text waiting, or from a text that finds a
// result waiting. Stopping the timer keeps the same refusal from being told twice.
void VehicleFlightModes::_tellRefusal()
{
    _refusalTextTimer->stop();
    const QString mode = std::exchange(_askedMode, QString());
    // The reason is built before the fields it comes from are reset. All state is cleared before
    // the message and the signal go out, so a listener that asks for another mode straight away
    // starts a fresh request that is not wiped here.
    const QString reason = _vehicleText.isEmpty() ? _resultText(_refusedResult) : _vehicleText;
    _refusedResult = -1;
    _vehicleText.clear();
    qCDebug(VehicleFlightModesLog) << "mode change refused:" << mode << reason;
    showAppMessage(tr("Vehicle refused mode change to %1: %2").arg(mode, reason));
    emit flightModeRefused(mode, reason);
}

QString VehicleFlightModes::_resultText(int mavResult)
{
    switch (mavResult) {
    case MAV_RESULT_TEMPORARILY_REJECTED: return tr("temporarily rejected");
    case MAV_RESULT_DENIED: return tr("denied");
    case MAV_RESULT_UNSUPPORTED: return tr("not supported");
    case MAV_RESULT_FAILED: return tr("failed");
    default: return tr("result %1").arg(mavResult);
    }
}

// Returns false without sending anything if a check fails. Only missing guided mode support and
// too great a distance are explained to the operator; an invalid position or target is refused
// silently. Otherwise the result is the plugin's own.
bool VehicleFlightModes::guidedModeGotoLocation(const QGeoCoordinate &gotoCoord, double forwardFlightLoiterRadius)
{
    if (!_vehicle->supports()->guidedMode()) {
        showAppMessage(tr("Guided mode not supported by Vehicle."));
        return false;
    }
    const QGeoCoordinate position = _vehicle->coordinate();
    if (!position.isValid() || !gotoCoord.isValid()) {
        return false;
    }
    const double maxDistance = maxGoToLocationDistance();
    // Compared in metres, and a target exactly at the limit is accepted. Units matter only for the
    // message: if the conversion is to feet, a limit of 1000 m is shown as 3281.
    if (position.distanceTo(gotoCoord) > maxDistance) {
        const FactMetaData::UnitsSettingsTranslation *conversion =
            FactMetaData::_findUnitsConversion(QStringLiteral("m"), FactMetaData::HorizontalDistance);
        const double shown = conversion ? conversion->rawTranslator(maxDistance).toDouble() : maxDistance;
        showAppMessage(QStringLiteral("New location is too far. Must be less than %1 %2.")
                           .arg(qRound64(shown))
                           .arg(FactMetaData::horizontalDistanceUnitsString()));
        return false;
    }
    return _vehicle->firmwarePlugin()->guidedModeGotoLocation(_vehicle, gotoCoord, forwardFlightLoiterRadius);
}

void VehicleFlightModes::setPIDTuningTelemetryMode(int mode)
{
    // Every mode but ModeDisabled switches the four groups to live updates, so that the plots
    // follow each incoming value; disabling switches them back.
    const bool liveUpdates = mode != ModeDisabled;
    for (FactGroup *group : {_vehicle->vehicleFactGroup(), _vehicle->setpointFactGroup(),
                             _vehicle->localPositionFactGroup(), _vehicle->localPositionSetpointFactGroup()}) {
        if (group) {
            group->setLiveUpdates(liveUpdates);
        }
    }

    MessageIntervalSequence *streams = _vehicle->messageIntervalSequence();
    switch (mode) {
    case ModeDisabled:
        streams->restore();
        break;
    case ModeRateAndAttitude:
        streams->apply({{MAVLINK_MSG_ID_ATTITUDE_QUATERNION, kTuningIntervalUs},
                           {MAVLINK_MSG_ID_ATTITUDE_TARGET, kTuningIntervalUs}});
        break;
    case ModeVelocityAndPosition:
        streams->apply({{MAVLINK_MSG_ID_LOCAL_POSITION_NED, kTuningIntervalUs},
                           {MAVLINK_MSG_ID_POSITION_TARGET_LOCAL_NED, kTuningIntervalUs}});
        break;
    case ModeAltitudeAndAirspeed:
        streams->apply({{MAVLINK_MSG_ID_NAV_CONTROLLER_OUTPUT, kTuningIntervalUs},
                           {MAVLINK_MSG_ID_VFR_HUD, kTuningIntervalUs}});
        // The plotted altitude restarts around 0.
        _vehicle->restartAltitudeTuning();
        break;
    default:
        break;
    }
}

int VehicleFlightModes::motorCount() const
{
    // Only a submarine's motor count is looked up with a frame here. Other types, and a submarine
    // whose parameter is not there, pass 0.
    uint8_t frame = 0;
    if (_vehicle->vehicleType() == MAV_TYPE_SUBMARINE) {
        const ParameterManager *parameters = _vehicle->parameterManager();
        const int componentId = _vehicle->heartbeatComponentId();
        const QString name = QStringLiteral("FRAME_CONFIG");
        if (parameters && parameters->parameterExists(componentId, name)) {
            frame = uint8_t(parameters->getParameter(componentId, name)->rawValue().toInt());
        }
    }
    return OBKMAVLink::motorCount(_vehicle->vehicleType(), frame);
}

void VehicleFlightModes::handleFlightModeChanged(const QString &flightMode)
{
    // A repeat of the last announced mode is not spoken again, but guidedModeChanged is still
    // emitted on each call.
    if (flightMode != _lastAnnouncedFlightMode) {
        _lastAnnouncedFlightMode = flightMode;
        _say(tr("%1 %2 flight mode").arg(_vehicle->_speechVehiclePrefix(), flightMode));
    }
    emit _vehicle->guidedModeChanged(_vehicle->firmwarePlugin()->isGuidedMode(_vehicle));
}

void VehicleFlightModes::announceArmedChanged(bool armed)
{
    _say(QStringLiteral("%1 %2").arg(_vehicle->_speechVehiclePrefix(), armed ? tr("armed") : tr("disarmed")));
    // The position is recorded on arming only, so disarming leaves the last armed position in
    // place.
    if (armed) {
        _vehicle->_setArmedPosition(_vehicle->coordinate());
    }
}

void VehicleFlightModes::_say(const QString &text) const
{
    // Lower-cased before the choice of output, so an installed speaker receives the same text that
    // the audio output would.
    const QString lower = text.toLower();
    if (_speaker) {
        _speaker(lower);
    } else {
        AudioOutput::instance()->say(lower);
    }
}
