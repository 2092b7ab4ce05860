/*
 * Runs a calibration as a conversation with an ArduPilot vehicle. A start method records the
 * calibration type and connects the replies it needs before it sends its command, so that no early
 * answer is lost. Replies arrive as raw MAVLink messages, command results and status texts, and
 * the recorded type decides which acknowledgements and compass messages count. Whichever reply or
 * button press ends the run, control reaches _stopCalibration, which drops the connections,
 * restores what was changed for the run, reports the result to the page and clears the type last.
 */
#include "APMSensorsComponentController.h"

#include "APMSensorsComponent.h"
#include "AutoPilotPlugins/AutoPilotPlugin.h"
#include "Comms/LinkInterface.h"
#include "Comms/MAVLinkProtocol.h"
#include "FactSystem/Fact.h"
#include "MAVLinkLib.h"
#include "Utilities/OBKAppMessages.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/VehicleLinkManager.h"

#include <QtCore/QCoreApplication>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>

// General events go to this category; the verbose one below takes the trace written for each
// compass progress and report message.
OBK_LOGGING_CATEGORY(APMSensorsComponentControllerLog, "AutoPilotPlugins.APMSensorsComponentController")
OBK_LOGGING_CATEGORY(APMSensorsComponentControllerVerboseLog, "AutoPilotPlugins.APMSensorsComponentController:verbose")

namespace {
// calibrateCompass overwrites this parameter for the length of a run and _restoreCompassCalFitness
// puts the earlier value back.
const QString kSensorsCompassCalFit = QStringLiteral("COMPASS_CAL_FIT");
// This and the next value arrive in place of a side number from 1 to 6. They travel in a float
// parameter, which holds whole numbers exactly up to 16777216, so both survive the conversion to
// int and can be compared with ==.
constexpr int kSensorsAccelPositionSuccess = 16777215;
constexpr int kSensorsAccelPositionFailed = 16777216;
// Component id given as the sender of the acknowledgement packed in nextClicked.
constexpr uint8_t kSensorsNextComponentId = 190;
} // namespace

// Finds the sensors component by type in the plugin's list and forwards its setupCompleteChanged
// as setupNeededChanged, so that QML reads both setup properties again. The first match wins.
// Without a vehicle, a plugin or a match the pointer stays null, a warning is logged and both
// properties read false.
APMSensorsComponentController::APMSensorsComponentController(QObject *parent)
    : FactPanelController(parent)
{
    AutoPilotPlugin *plugin = _vehicle ? _vehicle->autopilotPlugin() : nullptr;
    if (plugin) {
        for (const QVariant &element : plugin->vehicleComponents()) {
            // qobject_cast gives null for other component types and for a null object, so neither
            // needs a test of its own.
            if (auto *sensors = qobject_cast<APMSensorsComponent *>(element.value<QObject *>())) {
                _sensorsComponent = sensors;
                break;
            }
        }
    }
    if (_sensorsComponent) {
        (void) connect(_sensorsComponent, &VehicleComponent::setupCompleteChanged, this,
                       &APMSensorsComponentController::setupNeededChanged);
    } else {
        qCWarning(APMSensorsComponentControllerLog) << "Sensors component is missing";
    }
}

APMSensorsComponentController::~APMSensorsComponentController()
{
    // The controller can be destroyed in the middle of a compass run; without this the vehicle
    // would keep the temporary fitness limit.
    _restoreCompassCalFitness();
}

// Without a sensors page nothing can be judged, so nothing is asked for.
bool APMSensorsComponentController::compassSetupNeeded() const
{
    return _sensorsComponent && _sensorsComponent->compassSetupNeeded();
}

bool APMSensorsComponentController::accelSetupNeeded() const
{
    return _sensorsComponent && _sensorsComponent->accelSetupNeeded();
}

bool APMSensorsComponentController::usingUDPLink() const
{
    // The shared pointer holds the link for the length of the checks, even if it stops being the
    // primary link meanwhile.
    const std::shared_ptr<LinkInterface> link = _vehicle ? _vehicle->primaryLink() : nullptr;
    return link && link->linkConfiguration() && link->linkConfiguration()->linkType() == LinkConfiguration::TypeUdp;
}

void APMSensorsComponentController::_appendStatusLog(const QString &text)
{
    if (!_statusLog) {
        return;
    }
    // A TextArea's append takes a string, a QML-declared one a variant.
    if (_statusLog->metaObject()->indexOfMethod("append(QString)") >= 0) {
        (void) QMetaObject::invokeMethod(_statusLog, "append", Q_ARG(QString, text));
    } else {
        (void) QMetaObject::invokeMethod(_statusLog, "append", Q_ARG(QVariant, QVariant(text)));
    }
}

// The scale is 0 to 1: _stopCalibration passes 1 for success, and the compass percentage is
// divided by 100 before it comes here.
void APMSensorsComponentController::_setProgress(double value)
{
    if (_progressBar) {
        _progressBar->setProperty("value", value);
    }
}

// A null item is allowed: the page assigns these items through properties, and the guarded
// pointers become null once an item is destroyed.
void APMSensorsComponentController::_setEnabled(QQuickItem *item, bool enabled)
{
    if (item) {
        item->setProperty("enabled", enabled);
    }
}

void APMSensorsComponentController::_setHelpText(const QString &text)
{
    if (_orientationCalAreaHelpText) {
        _orientationCalAreaHelpText->setProperty("text", text);
    }
}

// The six-side, gyro, level, pressure and motor interference runs switch this off at their start.
// _stopCalibration switches it on again for all types, also for those that left it alone.
void APMSensorsComponentController::_setCommunicationLostEnabled(bool enabled)
{
    if (_vehicle && _vehicle->vehicleLinkManager()) {
        _vehicle->vehicleLinkManager()->setCommunicationLostEnabled(enabled);
    }
}

void APMSensorsComponentController::_emitSideSignals()
{
    emit orientationCalSidesDoneChanged();
    emit orientationCalSidesVisibleChanged();
    emit orientationCalSidesInProgressChanged();
    emit orientationCalSidesRotateChanged();
}

// Common start of the calibrations that report through the status log. _calType must be set before
// the call, because the button states below and the calibrationActive property behind the last
// signal are both read from it.
void APMSensorsComponentController::_startLogCalibration()
{
    _showOrientationCalArea = false;
    emit showOrientationCalAreaChanged();
    // The connection handle tests false before the first connect and after a disconnect. Checking
    // it keeps a second start from connecting twice, which would log each text twice.
    if (_vehicle && !_textConnection) {
        _textConnection = connect(_vehicle, &Vehicle::textMessageReceived, this,
                                  &APMSensorsComponentController::_handleTextMessage);
    }
    emit setAllCalButtonsEnabled(false);
    // Next is offered where the user has to confirm something. The simple accelerometer
    // calibration gets it too, because calibrateAccel sets CalibrationAccel for the duration of
    // this call.
    _setEnabled(_nextButton,
                _calType == OBKMAVLink::CalibrationAccel || _calType == OBKMAVLink::CalibrationAPMCompassMot);
    _setEnabled(_cancelButton, _calType == OBKMAVLink::CalibrationMag);
    if (!_messageConnection) {
        _messageConnection = connect(MAVLinkProtocol::instance(), &MAVLinkProtocol::messageReceived, this,
                                     &APMSensorsComponentController::_mavlinkMessageReceived);
    }
    emit calibrationActiveChanged();
}

// Start of the six-side calibration. Unlike the log variant it connects no status texts; the run
// is shown through the side arrays and the help text. Next stays disabled until the vehicle asks
// for its first side.
void APMSensorsComponentController::_startVisualCalibration()
{
    _setCommunicationLostEnabled(false);
    emit setAllCalButtonsEnabled(false);
    _resetInternalState();
    _setProgress(0);
    if (!_messageConnection) {
        _messageConnection = connect(MAVLinkProtocol::instance(), &MAVLinkProtocol::messageReceived, this,
                                     &APMSensorsComponentController::_mavlinkMessageReceived);
    }
    // _calType is not set yet at this point, so calibrateAccel has to send this signal again after
    // setting it.
    emit calibrationActiveChanged();
    _setEnabled(_nextButton, false);
    _setEnabled(_cancelButton, false);
    _setHelpText(tr("Hold still in the current orientation and press Next when ready"));
}

// Marks all sides as done, which is the wanted picture after a success: the sixth side has no
// following position that would mark it finished. A new six-side run must therefore clear _done
// after this call. The signals come after the three fills, so bindings never see a half-updated
// state.
void APMSensorsComponentController::_resetInternalState()
{
    _done.fill(true);
    _inProgress.fill(false);
    _rotate.fill(false);
    _emitSideSignals();
}

void APMSensorsComponentController::calibrateAccel(bool doSimpleAccelCal)
{
    if (!_vehicle) {
        return;
    }
    if (doSimpleAccelCal) {
        // _startLogCalibration enables Next for this type. The real type is set right after it and
        // before the command is sent, because _handleCommandAck ignores CalibrationAccel and the
        // run would then never be closed by its acknowledgement.
        _calType = OBKMAVLink::CalibrationAccel;
        _startLogCalibration();
        _calType = OBKMAVLink::CalibrationAPMAccelSimple;
        _vehicle->startCalibration(OBKMAVLink::CalibrationAPMAccelSimple);
        return;
    }
    // Has to come before the fills below, since it sets every entry of _done to true.
    _startVisualCalibration();
    _done.fill(false);
    _visible.fill(true);
    _inProgress.fill(false);
    _calType = OBKMAVLink::CalibrationAccel;
    // Only now is the calibration active: the page blocks navigation from this signal.
    emit calibrationActiveChanged();
    emit orientationCalSidesDoneChanged();
    emit orientationCalSidesVisibleChanged();
    emit orientationCalSidesInProgressChanged();
    _showOrientationCalArea = true;
    emit showOrientationCalAreaChanged();
    _vehicle->startCalibration(OBKMAVLink::CalibrationAccel);
}

// Onboard compass calibration in two steps. This method prepares the bookkeeping and sends a
// cancel; _mavCommandResult sends the start command once that cancel is answered. Progress and
// report messages are ignored until the vehicle accepts the start.
void APMSensorsComponentController::calibrateCompass()
{
    if (!_vehicle) {
        return;
    }
    _calType = OBKMAVLink::CalibrationMag;
    _compassCalRunning = false;
    _rgCompassCalProgress.fill(0);
    _rgCompassCalComplete.fill(false);
    _startLogCalibration();

    static const char *const devIds[] = {"COMPASS_DEV_ID", "COMPASS_DEV_ID2", "COMPASS_DEV_ID3"};
    static const char *const useFlags[] = {"COMPASS_USE", "COMPASS_USE2", "COMPASS_USE3"};
    // Bit i stands for compass i + 1. With the first and third compass present and in use the mask
    // is 1 + 4 = 5.
    uint8_t mask = 0;
    for (int i = 0; i < 3; ++i) {
        const QString devId = QLatin1String(devIds[i]);
        const QString use = QLatin1String(useFlags[i]);
        // A device id that is missing, 0 or negative counts as no compass.
        const bool available = parameterExists(-1, devId) && getParameterFact(-1, devId)->rawValue().toInt() > 0;
        // A missing use flag counts as in use, so only an explicit 0 excludes a compass that is
        // present.
        const bool used = !parameterExists(-1, use) || getParameterFact(-1, use)->rawValue().toBool();
        if (available && used) {
            mask |= uint8_t(1 << i);
            qCDebug(APMSensorsComponentControllerLog) << "Performing onboard compass cal for compass" << i + 1;
        } else {
            // A compass left out of the run is entered as finished and successful with fitness 0.
            // _handleMagCalReport waits for all three entries, so without this it would wait for a
            // report that is not going to come.
            _rgCompassCalComplete[i] = true;
            _rgCompassCalSucceeded[i] = true;
            _rgCompassCalFitness[i] = 0;
        }
    }

    // The onboard calibration rejects samples above this fitness; the widest setting lets it finish.
    if (parameterExists(-1, kSensorsCompassCalFit)) {
        Fact *fit = getParameterFact(-1, kSensorsCompassCalFit);
        // The earlier value is saved only once. If a run starts while a restore is still pending,
        // the parameter already holds 100, and saving that would lose the user's setting.
        if (!_restoreCompassCalFitnessPending) {
            _previousCompassCalFitness = fit->rawValue();
            _restoreCompassCalFitnessPending = true;
        }
        fit->setRawValue(100);
    }

    _appendStatusLog(tr("Rotate the vehicle randomly around all axes until the progress bar fills all the way to the right."));
    if (!_commandConnection) {
        _commandConnection = connect(_vehicle, &Vehicle::mavCommandResult, this,
                                     &APMSensorsComponentController::_mavCommandResult, Qt::UniqueConnection);
    }
    // A calibration still running on the vehicle is cancelled first; its answer starts ours.
    _compassCalMask = mask;
    // Set before the command goes out, together with the mask, because the answer handler reads
    // both.
    _restartCompassCal = true;
    _vehicle->sendCommandLong(_vehicle->defaultComponentId(), MAV_CMD_DO_CANCEL_MAG_CAL, false);
}

// Fast calibration from a known heading: the 0 is the yaw, so the vehicle has to point north,
// followed by the compass mask and the position. There are no progress messages to follow; the
// command's result alone ends the run in _mavCommandResult.
void APMSensorsComponentController::calibrateCompassNorth(float lat, float lon, int mask)
{
    if (!_vehicle) {
        return;
    }
    _calType = OBKMAVLink::CalibrationMag;
    _startLogCalibration();
    if (!_commandConnection) {
        _commandConnection = connect(_vehicle, &Vehicle::mavCommandResult, this,
                                     &APMSensorsComponentController::_mavCommandResult, Qt::UniqueConnection);
    }
    _vehicle->sendCommandLong(_vehicle->defaultComponentId(), MAV_CMD_FIXED_MAG_CAL_YAW, true, 0, float(mask), lat, lon);
}

// The acknowledgement of the calibration command ends this run, through _handleCommandAck. The
// same holds for the level and pressure calibrations below.
void APMSensorsComponentController::calibrateGyro()
{
    if (!_vehicle) {
        return;
    }
    _calType = OBKMAVLink::CalibrationGyro;
    _setCommunicationLostEnabled(false);
    _startLogCalibration();
    _appendStatusLog(tr("Requesting gyro calibration..."));
    _vehicle->startCalibration(OBKMAVLink::CalibrationGyro);
}

void APMSensorsComponentController::levelHorizon()
{
    if (!_vehicle) {
        return;
    }
    // Set before _startLogCalibration, which reads the type, and kept until _stopCalibration so
    // that _handleCommandAck accepts the reply.
    _calType = OBKMAVLink::CalibrationLevel;
    _setCommunicationLostEnabled(false);
    _startLogCalibration();
    _appendStatusLog(tr("Hold the vehicle in its level flight position."));
    _vehicle->startCalibration(OBKMAVLink::CalibrationLevel);
}

void APMSensorsComponentController::calibratePressure()
{
    if (!_vehicle) {
        return;
    }
    _calType = OBKMAVLink::CalibrationAPMPressureAirspeed;
    _setCommunicationLostEnabled(false);
    _startLogCalibration();
    _appendStatusLog(tr("Requesting pressure calibration..."));
    _vehicle->startCalibration(OBKMAVLink::CalibrationAPMPressureAirspeed);
}

// The vehicle's acknowledgement does not end this calibration, as _handleCommandAck leaves this
// type out. The user ends it with Next, which _startLogCalibration has enabled.
void APMSensorsComponentController::calibrateMotorInterference()
{
    if (!_vehicle) {
        return;
    }
    _calType = OBKMAVLink::CalibrationAPMCompassMot;
    _setCommunicationLostEnabled(false);
    _startLogCalibration();
    _appendStatusLog(tr("Raise the throttle slowly to between 50% ~ 75% (the props will spin!) for 5 ~ 10 seconds."));
    _appendStatusLog(tr("Quickly bring the throttle back down to zero"));
    _appendStatusLog(tr("Press the Next button to complete the calibration"));
    _vehicle->startCalibration(OBKMAVLink::CalibrationAPMCompassMot);
}

// A compass run is closed here at once, without waiting for the vehicle. Other types only send the
// request and show the waiting state, which lasts until a reply leads to _stopCalibration.
void APMSensorsComponentController::cancelCalibration()
{
    if (!_vehicle) {
        return;
    }
    _setEnabled(_cancelButton, false);
    if (_calType == OBKMAVLink::CalibrationMag) {
        // Cleared first, because the answer to a cancel command starts a new run while this flag
        // is set.
        _restartCompassCal = false;
        _vehicle->sendCommandLong(_vehicle->defaultComponentId(), MAV_CMD_DO_CANCEL_MAG_CAL, true);
        _stopCalibration(StopCancelled);
    } else {
        _waitingForCancel = true;
        emit waitingForCancelChanged();
        // No sensor is selected in this command, unlike in a start, so it serves as the request to
        // stop.
        _vehicle->sendCommandLong(_vehicle->defaultComponentId(), MAV_CMD_PREFLIGHT_CALIBRATION, true);
    }
}

// Tells the vehicle that the user is ready by sending it a COMMAND_ACK. In the six-side
// calibration the page changes only when the vehicle then names the next side.
void APMSensorsComponentController::nextClicked()
{
    const std::shared_ptr<LinkInterface> link = _vehicle ? _vehicle->primaryLink() : nullptr;
    if (!link) {
        return;
    }
    // Packed for the channel of the link it is sent on, since MAVLink keeps its sequence numbers
    // per channel.
    mavlink_message_t message{};
    (void) mavlink_msg_command_ack_pack_chan(uint8_t(MAVLinkProtocol::getSystemId()), kSensorsNextComponentId,
                                             link->mavlinkChannel(), &message, 0, 0, 1, 0, 0, 0);
    (void) _vehicle->sendMessageOnLinkThreadSafe(link.get(), message);
    // No message from the vehicle completes the motor interference run in this controller, so the
    // press itself does.
    if (_calType == OBKMAVLink::CalibrationAPMCompassMot) {
        _stopCalibration(StopSuccess);
    }
}

// Can be called at any time: without a pending restore it does nothing, and the flag is cleared
// before the write, so the saved value is written back once per run. The parameter is looked up
// again rather than kept as a pointer from the start of the run.
void APMSensorsComponentController::_restoreCompassCalFitness()
{
    if (_restoreCompassCalFitnessPending) {
        _restoreCompassCalFitnessPending = false;
        if (parameterExists(-1, kSensorsCompassCalFit)) {
            getParameterFact(-1, kSensorsCompassCalFit)->setRawValue(_previousCompassCalFitness);
        }
    }
}

// Single exit for all calibrations. The type must stay valid until the end, because the compass
// branch and calibrationComplete both use it; only then is it reset and the page told that nothing
// is active.
void APMSensorsComponentController::_stopCalibration(StopResult result)
{
    if (!_vehicle) {
        return;
    }
    _compassCalRunning = false;
    // From here on no further message can act on this run, so a repeated report or acknowledgement
    // does not end it twice.
    QObject::disconnect(_messageConnection);
    _setCommunicationLostEnabled(true);
    QObject::disconnect(_textConnection);

    emit setAllCalButtonsEnabled(true);
    _setEnabled(_nextButton, false);
    _setEnabled(_cancelButton, false);

    const bool compass = _calType == OBKMAVLink::CalibrationMag;
    if (compass) {
        _restoreCompassCalFitness();
    }
    // The vehicle may still be sampling other compasses when one result fails the run, so it is
    // told to stop as well. A cancelled run needs no second command, since cancelCalibration has
    // already sent it.
    if (compass && result == StopFailed) {
        _vehicle->sendCommandLong(_vehicle->defaultComponentId(), MAV_CMD_DO_CANCEL_MAG_CAL, false);
        _setProgress(0);
    } else if (result == StopSuccess || result == StopSuccessShowLog) {
        _resetInternalState();
        _setProgress(1);
        // A COMPASS_LEARN of 0 turns off ArduPilot's own offset learning, which could otherwise
        // move the offsets again. This happens after every successful calibration, not only a
        // compass one.
        if (parameterExists(-1, QStringLiteral("COMPASS_LEARN"))) {
            getParameterFact(-1, QStringLiteral("COMPASS_LEARN"))->setRawValue(0);
        }
    } else {
        _setProgress(0);
    }

    _waitingForCancel = false;
    emit waitingForCancelChanged();

    // The calibration changed offsets on the vehicle.
    if (ParameterManager *manager = _vehicle->parameterManager()) {
        manager->bulkRefresh(-1,
                             {QStringLiteral("COMPASS_OFS_X"), QStringLiteral("COMPASS_OFS_Y"), QStringLiteral("COMPASS_OFS_Z"),
                              QStringLiteral("INS_ACCOFFS_X"), QStringLiteral("INS_ACCOFFS_Y"), QStringLiteral("INS_ACCOFFS_Z"),
                              QStringLiteral("COMPASS_*"), QStringLiteral("INS_*")},
                             false);
    }

    // The results differ in what stays on screen. StopSuccess clears the log, StopSuccessShowLog
    // keeps it because it holds the outcome, and StopFailed keeps it for the user to read.
    // StopCancelled clears it and does not report completion. Failure and cancellation also hide
    // the six-side area.
    switch (result) {
    case StopSuccess:
        _setHelpText(tr("Calibration complete"));
        emit resetStatusTextArea();
        emit calibrationComplete(_calType);
        break;
    case StopSuccessShowLog:
        emit calibrationComplete(_calType);
        break;
    case StopCancelled:
        emit resetStatusTextArea();
        _showOrientationCalArea = false;
        emit showOrientationCalAreaChanged();
        break;
    case StopFailed:
        _showOrientationCalArea = false;
        emit showOrientationCalAreaChanged();
        showAppMessage(tr("Calibration failed. Calibration log will be displayed."));
        break;
    }

    QObject::disconnect(_commandConnection);
    _calType = OBKMAVLink::CalibrationNone;
    emit calibrationActiveChanged();
}

// Handles the results of the compass commands. Results for other vehicles are dropped by id; other
// commands fall through to the default, as their acknowledgements are handled in
// _handleCommandAck.
void APMSensorsComponentController::_mavCommandResult(int vehicleId, int component, int command, int result,
                                                      int failureCode)
{
    Q_UNUSED(component)
    Q_UNUSED(failureCode)
    if (!_vehicle || vehicleId != _vehicle->id()) {
        return;
    }
    switch (command) {
    case MAV_CMD_FIXED_MAG_CAL_YAW:
        if (result == MAV_RESULT_ACCEPTED) {
            _appendStatusLog(tr("Successfully completed"));
            _stopCalibration(StopSuccessShowLog);
        } else {
            _appendStatusLog(tr("Failed"));
            _stopCalibration(StopFailed);
        }
        break;
    case MAV_CMD_DO_START_MAG_CAL:
        if (result == MAV_RESULT_ACCEPTED) {
            // Opens the gate for progress and report messages. Any that arrive earlier may belong
            // to the run that was just cancelled.
            _compassCalRunning = true;
        } else {
            _appendStatusLog(tr("Failed to start compass calibration"));
            _stopCalibration(StopFailed);
        }
        break;
    case MAV_CMD_DO_CANCEL_MAG_CAL:
        // The result is deliberately not looked at: a vehicle with nothing to cancel may refuse
        // the command, and the new run should start all the same. Clearing the flag first means
        // one cancel leads to at most one start.
        if (_restartCompassCal) {
            _restartCompassCal = false;
            // Mask, no retry, autosave, no delay, no reboot.
            _vehicle->sendCommandLong(_vehicle->defaultComponentId(), MAV_CMD_DO_START_MAG_CAL, true,
                                      float(_compassCalMask), 0, 1, 0, 0);
        }
        break;
    default:
        break;
    }
}

// Copies the vehicle's status texts into the log while a log-style calibration runs.
void APMSensorsComponentController::_handleTextMessage(int sysid, int componentid, int severity, const QString &text,
                                                       const QString &description)
{
    Q_UNUSED(componentid)
    Q_UNUSED(description)
    if (!_vehicle || sysid != _vehicle->id()) {
        return;
    }
    // Arming and estimator chatter is not part of the calibration.
    const QString lower = text.toLower();
    // The comparison is made on lower-case text and only at its start. A text beginning with
    // "PreArm:" or "Arming" is dropped, while one that has "arm" further in is kept.
    for (const char *prefix : {"prearm:", "ekf", "arm", "initialising"}) {
        if (lower.startsWith(QLatin1String(prefix))) {
            return;
        }
    }
    _appendStatusLog(text);
    qCDebug(APMSensorsComponentControllerLog) << "severity" << severity << text;
}

// Advances the six-side display by the position the vehicle asks for. Each position both names the
// side to hold now and implies that the one before it is finished. Position 3, for example, marks
// the left side done, the right side in progress and the bar at 0.34.
void APMSensorsComponentController::_handleAccelCalPosition(int position)
{
    struct Step
    {
        // Indexes into the side arrays. A done of -1 means no side comes before this one, and the
        // progress beside it is then not used.
        int inProgress;
        int done;
        double progress;
    };
    // Positions 1-6: the side now held, the side just finished, the progress reached.
    static const Step steps[] = {
        {SideDown, -1, -1},           {SideLeft, SideDown, 0.17},       {SideRight, SideLeft, 0.34},
        {SideNoseDown, SideRight, 0.51}, {SideTailDown, SideNoseDown, 0.68}, {SideUpsideDown, SideTailDown, 0.85},
    };
    // The two end values are tested before the range check, which would otherwise discard them.
    if (position == kSensorsAccelPositionSuccess) {
        _stopCalibration(StopSuccess);
        return;
    }
    if (position == kSensorsAccelPositionFailed) {
        _stopCalibration(StopFailed);
        return;
    }
    if (position < 1 || position > 6) {
        return;
    }
    const Step &step = steps[position - 1];
    // A request for the side already in progress is a repeat and changes nothing.
    if (_inProgress[size_t(step.inProgress)]) {
        return;
    }
    if (step.done >= 0) {
        _done[size_t(step.done)] = true;
        _inProgress[size_t(step.done)] = false;
        _setProgress(step.progress);
    } else {
        // First position: the vehicle is now waiting for the user, so Next becomes usable and
        // stays so until the run ends.
        _setEnabled(_nextButton, true);
    }
    _inProgress[size_t(step.inProgress)] = true;
    emit orientationCalSidesDoneChanged();
    emit orientationCalSidesInProgressChanged();
    emit orientationCalSidesRotateChanged();
}

void APMSensorsComponentController::_handleCommandAck(const mavlink_message_t &message)
{
    // Only these four types end with an acknowledgement. The six-side run ends by position
    // message, motor interference by the Next button and the compass runs through their command
    // results or reports.
    if (_calType != OBKMAVLink::CalibrationGyro && _calType != OBKMAVLink::CalibrationLevel
        && _calType != OBKMAVLink::CalibrationAPMPressureAirspeed && _calType != OBKMAVLink::CalibrationAPMAccelSimple) {
        return;
    }
    mavlink_command_ack_t ack{};
    mavlink_msg_command_ack_decode(&message, &ack);
    if (ack.command != MAV_CMD_PREFLIGHT_CALIBRATION) {
        return;
    }
    // An in-progress acknowledgement is only logged; the run stays open for the final one.
    if (ack.result == MAV_RESULT_IN_PROGRESS) {
        _appendStatusLog(tr("In progress"));
    } else if (ack.result == MAV_RESULT_ACCEPTED) {
        _appendStatusLog(tr("Successfully completed"));
        _stopCalibration(StopSuccessShowLog);
    } else {
        _appendStatusLog(tr("Failed"));
        _stopCalibration(StopFailed);
    }
}

void APMSensorsComponentController::_handleMagCalProgress(const mavlink_message_t &message)
{
    mavlink_mag_cal_progress_t progress{};
    mavlink_msg_mag_cal_progress_decode(&message, &progress);
    qCDebug(APMSensorsComponentControllerVerboseLog)
        << QStringLiteral("%1:%2:%3").arg(progress.compass_id).arg(progress.cal_mask).arg(progress.completion_pct);
    // The id is used as an index into arrays of three, so larger ids must not get past this test.
    if (progress.compass_id < 3) {
        // Each compass in the run fills its share of the bar.
        int compasses = 0;
        for (int bit = 0; bit < 3; ++bit) {
            compasses += (progress.cal_mask >> bit) & 1;
        }
        if (compasses != 0) {
            // With cal_mask 5 two compasses take part, and one at 60 percent adds 30 to the bar.
            // The division drops fractions: three compasses at 100 percent give 33 each, 99 in
            // total, and the bar reaches 1 only when _stopCalibration sets it.
            _rgCompassCalProgress[progress.compass_id] = uint8_t(progress.completion_pct / compasses);
        }
    }
    int total = 0;
    for (const uint8_t share : _rgCompassCalProgress) {
        total += share;
    }
    _setProgress(total / 100.0);
}

// Collects one final report per compass and judges the run once all three entries are complete.
void APMSensorsComponentController::_handleMagCalReport(const mavlink_message_t &message)
{
    mavlink_mag_cal_report_t report{};
    mavlink_msg_mag_cal_report_decode(&message, &report);
    qCDebug(APMSensorsComponentControllerVerboseLog)
        << QStringLiteral("%1:%2:%3:%4").arg(report.compass_id).arg(report.cal_mask).arg(report.cal_status).arg(report.fitness);

    bool newReport = false;
    // The first report of a compass counts. Repeats leave newReport false, so they neither
    // overwrite the result nor log the request to keep rotating again.
    if (report.compass_id <= 2 && !_rgCompassCalComplete[report.compass_id]) {
        const bool succeeded = report.cal_status == MAG_CAL_SUCCESS;
        _appendStatusLog(succeeded ? tr("Compass %1 calibration complete").arg(report.compass_id)
                                   : tr("Compass %1 calibration below quality threshold").arg(report.compass_id));
        _rgCompassCalComplete[report.compass_id] = true;
        _rgCompassCalSucceeded[report.compass_id] = succeeded;
        _rgCompassCalFitness[report.compass_id] = report.fitness;
        newReport = true;
    }
    for (const bool complete : _rgCompassCalComplete) {
        if (!complete) {
            if (newReport) {
                _appendStatusLog(tr("Continue rotating..."));
            }
            return;
        }
    }
    for (int i = 0; i < 3; ++i) {
        qCDebug(APMSensorsComponentControllerLog)
            << QStringLiteral("Onboard compass call report #%1: succeed:fitness %2:%3")
                   .arg(i)
                   .arg(_rgCompassCalSucceeded[i])
                   .arg(_rgCompassCalFitness[i]);
    }
    // Sent only when all compasses are finished, so the page gets the results of one run together.
    emit compass1CalFitnessChanged(_rgCompassCalFitness[0]);
    emit compass2CalFitnessChanged(_rgCompassCalFitness[1]);
    emit compass3CalFitnessChanged(_rgCompassCalFitness[2]);
    emit compass1CalSucceededChanged(_rgCompassCalSucceeded[0]);
    emit compass2CalSucceededChanged(_rgCompassCalSucceeded[1]);
    emit compass3CalSucceededChanged(_rgCompassCalSucceeded[2]);

    // Compasses left out of the run were entered as successful, so they cannot make it fail.
    if (_rgCompassCalSucceeded[0] && _rgCompassCalSucceeded[1] && _rgCompassCalSucceeded[2]) {
        _appendStatusLog(tr("All compasses calibrated successfully"));
        _appendStatusLog(tr("YOU MUST REBOOT YOUR VEHICLE NOW FOR NEW SETTINGS TO TAKE EFFECT"));
        _stopCalibration(StopSuccessShowLog);
    } else {
        _appendStatusLog(tr("Compass calibration failed"));
        _appendStatusLog(tr("YOU MUST REBOOT YOUR VEHICLE NOW AND RETRY COMPASS CALIBRATION PRIOR TO FLIGHT"));
        _stopCalibration(StopFailed);
    }
}

// Entry point for raw messages. The protocol object delivers those of all connected systems, hence
// the check of the sender's id first.
void APMSensorsComponentController::_mavlinkMessageReceived(LinkInterface *link, const mavlink_message_t &message)
{
    Q_UNUSED(link)
    if (!_vehicle || message.sysid != _vehicle->id()) {
        return;
    }
    switch (message.msgid) {
    case MAVLINK_MSG_ID_COMMAND_LONG: {
        mavlink_command_long_t command{};
        mavlink_msg_command_long_decode(&message, &command);
        // Here the vehicle is the one sending the command: it asks the ground station to have the
        // vehicle placed in a position.
        if (command.command == MAV_CMD_ACCELCAL_VEHICLE_POS) {
            _handleAccelCalPosition(int(command.param1));
        }
        break;
    }
    case MAVLINK_MSG_ID_COMMAND_ACK:
        _handleCommandAck(message);
        break;
    case MAVLINK_MSG_ID_MAG_CAL_PROGRESS:
        // Both conditions are needed: the type is already set while the preceding cancel is
        // unanswered, and at that time messages of an older run may still arrive.
        if (_calType == OBKMAVLink::CalibrationMag && _compassCalRunning) {
            _handleMagCalProgress(message);
        }
        break;
    case MAVLINK_MSG_ID_MAG_CAL_REPORT:
        if (_calType == OBKMAVLink::CalibrationMag && _compassCalRunning) {
            _handleMagCalReport(message);
        }
        break;
    default:
        break;
    }
}

// Makes the class available to QML as a creatable type in the OBK 1.0 module.
static void obkRegisterAPMSensorsComponentControllerQmlType()
{
    qmlRegisterType<APMSensorsComponentController>("OBK", 1, 0, "APMSensorsComponentController");
}
// Qt calls the function while the application object is being constructed, so the type is known to
// QML loaded afterwards.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterAPMSensorsComponentControllerQmlType)
