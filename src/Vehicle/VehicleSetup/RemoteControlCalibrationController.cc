/*
 * Walks the user through calibrating transmitter or joystick channels as a table of steps, each
 * with a prompt, an optional handler for samples and an optional handler for the Next button.
 * Samples enter through _processChannelValues, which passes every channel value to the current
 * step's input handler; that handler or the Next button moves on through _advanceStep, and
 * _setupCurrentState prepares the step it lands on. The handlers share _channelInfo,
 * _functionChannel and the _stickDetect fields. A step index of -1 means idle, and both cancelling
 * and running past the last step return there through cancelButtonClicked.
 */
#include "RemoteControlCalibrationController.h"

#include "MAVLink/OBKMAVLink.h"
#include "Utilities/OBKAppMessages.h"
#include "Utilities/Time/OBKClock.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSettings>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>

OBK_LOGGING_CATEGORY(RemoteControlCalibrationControllerLog, "RemoteControl.RemoteControlCalibrationController")
OBK_LOGGING_CATEGORY(RemoteControlCalibrationControllerVerboseLog, "RemoteControl.RemoteControlCalibrationController:verbose")

namespace {

using RC = RemoteControlCalibrationController;

// Indexed by StickFunction, so the order here has to match the enum. The entries share one
// signature, so the compiler would not notice two swapped lines; the wrong stick's signal would
// simply fire.
constexpr void (RC::*kMappedSignals[])(bool) = {
    &RemoteControlCalibrationController::rollChannelMappedChanged,
    &RemoteControlCalibrationController::pitchChannelMappedChanged,
    &RemoteControlCalibrationController::yawChannelMappedChanged,
    &RemoteControlCalibrationController::throttleChannelMappedChanged,
    &RemoteControlCalibrationController::pitchExtensionChannelMappedChanged,
    &RemoteControlCalibrationController::rollExtensionChannelMappedChanged,
    &RemoteControlCalibrationController::additionalAxis1ChannelMappedChanged,
    &RemoteControlCalibrationController::additionalAxis2ChannelMappedChanged,
    &RemoteControlCalibrationController::additionalAxis3ChannelMappedChanged,
    &RemoteControlCalibrationController::additionalAxis4ChannelMappedChanged,
    &RemoteControlCalibrationController::additionalAxis5ChannelMappedChanged,
    &RemoteControlCalibrationController::additionalAxis6ChannelMappedChanged};
// Also indexed by StickFunction. stickFunctionMax, which marks a channel with no function, lies
// one past the end, so callers must filter it out before looking up a signal.
constexpr void (RC::*kAdjustedSignals[])(int) = {
    &RemoteControlCalibrationController::adjustedRollChannelValueChanged,
    &RemoteControlCalibrationController::adjustedPitchChannelValueChanged,
    &RemoteControlCalibrationController::adjustedYawChannelValueChanged,
    &RemoteControlCalibrationController::adjustedThrottleChannelValueChanged,
    &RemoteControlCalibrationController::adjustedPitchExtensionChannelValueChanged,
    &RemoteControlCalibrationController::adjustedRollExtensionChannelValueChanged,
    &RemoteControlCalibrationController::adjustedAdditionalAxis1ChannelValueChanged,
    &RemoteControlCalibrationController::adjustedAdditionalAxis2ChannelValueChanged,
    &RemoteControlCalibrationController::adjustedAdditionalAxis3ChannelValueChanged,
    &RemoteControlCalibrationController::adjustedAdditionalAxis4ChannelValueChanged,
    &RemoteControlCalibrationController::adjustedAdditionalAxis5ChannelValueChanged,
    &RemoteControlCalibrationController::adjustedAdditionalAxis6ChannelValueChanged};
constexpr void (RC::*kReversedSignals[])(bool) = {
    &RemoteControlCalibrationController::rollChannelReversedChanged,
    &RemoteControlCalibrationController::pitchChannelReversedChanged,
    &RemoteControlCalibrationController::yawChannelReversedChanged,
    &RemoteControlCalibrationController::throttleChannelReversedChanged,
    &RemoteControlCalibrationController::pitchExtensionChannelReversedChanged,
    &RemoteControlCalibrationController::rollExtensionChannelReversedChanged,
    &RemoteControlCalibrationController::additionalAxis1ChannelReversedChanged,
    &RemoteControlCalibrationController::additionalAxis2ChannelReversedChanged,
    &RemoteControlCalibrationController::additionalAxis3ChannelReversedChanged,
    &RemoteControlCalibrationController::additionalAxis4ChannelReversedChanged,
    &RemoteControlCalibrationController::additionalAxis5ChannelReversedChanged,
    &RemoteControlCalibrationController::additionalAxis6ChannelReversedChanged};
// Read both by the full refresh in _signalAllChannelStates and by _emitDeadbandChanged for a
// single function.
constexpr void (RC::*kDeadbandSignals[])(int) = {
    &RemoteControlCalibrationController::rollDeadbandChanged,
    &RemoteControlCalibrationController::pitchDeadbandChanged,
    &RemoteControlCalibrationController::yawDeadbandChanged,
    &RemoteControlCalibrationController::throttleDeadbandChanged,
    &RemoteControlCalibrationController::pitchExtensionDeadbandChanged,
    &RemoteControlCalibrationController::rollExtensionDeadbandChanged,
    &RemoteControlCalibrationController::additionalAxis1DeadbandChanged,
    &RemoteControlCalibrationController::additionalAxis2DeadbandChanged,
    &RemoteControlCalibrationController::additionalAxis3DeadbandChanged,
    &RemoteControlCalibrationController::additionalAxis4DeadbandChanged,
    &RemoteControlCalibrationController::additionalAxis5DeadbandChanged,
    &RemoteControlCalibrationController::additionalAxis6DeadbandChanged};
constexpr void (RC::*kEnabledSignals[])(bool) = {
    &RemoteControlCalibrationController::pitchExtensionEnabledChanged,
    &RemoteControlCalibrationController::rollExtensionEnabledChanged,
    &RemoteControlCalibrationController::additionalAxis1EnabledChanged,
    &RemoteControlCalibrationController::additionalAxis2EnabledChanged,
    &RemoteControlCalibrationController::additionalAxis3EnabledChanged,
    &RemoteControlCalibrationController::additionalAxis4EnabledChanged,
    &RemoteControlCalibrationController::additionalAxis5EnabledChanged,
    &RemoteControlCalibrationController::additionalAxis6EnabledChanged};

// The constructor reads this group and the destructor writes it, so both must use the same group
// and key or the transmitter mode is lost between runs.
const char *const kSettingsGroup = "RadioCalibration";
const char *const kTransmitterModeKey = "TransmitterMode";

// Stick diagram per prompt: one row per transmitter mode 1..4 of left x, left y, right x, right y.
using StickRows = std::array<std::array<int, 4>, 4>;
// All sixteen entries are zero, which draws both sticks centred in each transmitter mode.
constexpr StickRows kNoSticks{};

} // namespace

RemoteControlCalibrationController::RemoteControlCalibrationController(QObject *parent)
    : RemoteControlCalibrationController(CalibrationConstants(), parent)
{
}

RemoteControlCalibrationController::RemoteControlCalibrationController(const CalibrationConstants &constants, QObject *parent)
    : FactPanelController(parent)
    , _constants(constants)
{
    // Gives the four values of a step in a fixed order, so the table below reads as function,
    // prompt, sample handler, Next handler.
    const auto step = [](StickFunction function, CalibrationPrompt prompt, InputHandler input, NextHandler next) {
        return StateMachineEntry{function, prompt, input, next};
    };
    // The order matters: the detect step of a function must come before its minimum step, because
    // _inputStickMin only listens to the channel that _inputStickDetect assigned. The total is 1
    // centre step, 12 for the first six functions, 12 for the additional axes and 2 closing steps,
    // so 27, which the assertion below compares with kStepCount.
    int i = 0;
    _steps[i++] = step(stickFunctionMax, promptCenterSticks, &RC::_inputCenterWaitBegin, &RC::_saveAllTrims);
    _steps[i++] = step(stickFunctionThrottle, promptThrottleUp, &RC::_inputStickDetect, nullptr);
    _steps[i++] = step(stickFunctionThrottle, promptThrottleDown, &RC::_inputStickMin, nullptr);
    _steps[i++] = step(stickFunctionYaw, promptYawRight, &RC::_inputStickDetect, nullptr);
    _steps[i++] = step(stickFunctionYaw, promptYawLeft, &RC::_inputStickMin, nullptr);
    _steps[i++] = step(stickFunctionRoll, promptRollRight, &RC::_inputStickDetect, nullptr);
    _steps[i++] = step(stickFunctionRoll, promptRollLeft, &RC::_inputStickMin, nullptr);
    _steps[i++] = step(stickFunctionPitch, promptPitchUp, &RC::_inputStickDetect, nullptr);
    _steps[i++] = step(stickFunctionPitch, promptPitchDown, &RC::_inputStickMin, nullptr);
    _steps[i++] = step(stickFunctionPitchExtension, promptExtensionHighVertical, &RC::_inputStickDetect, nullptr);
    _steps[i++] = step(stickFunctionPitchExtension, promptExtensionLowVertical, &RC::_inputStickMin, nullptr);
    _steps[i++] = step(stickFunctionRollExtension, promptExtensionHighHorizontal, &RC::_inputStickDetect, nullptr);
    _steps[i++] = step(stickFunctionRollExtension, promptExtensionLowHorizontal, &RC::_inputStickMin, nullptr);
    for (int axis = stickFunctionAdditionalAxis1; axis <= stickFunctionAdditionalAxis6; ++axis) {
        _steps[i++] = step(StickFunction(axis), promptExtensionHighHorizontal, &RC::_inputStickDetect, nullptr);
        _steps[i++] = step(StickFunction(axis), promptExtensionLowHorizontal, &RC::_inputStickMin, nullptr);
    }
    // These last two steps belong to no stick, so they carry stickFunctionMax. The switch step has
    // no natural end in the samples and waits for Next; the final step ignores samples altogether.
    _steps[i++] = step(stickFunctionMax, promptSwitches, &RC::_inputSwitchMinMax, &RC::_advanceStep);
    _steps[i++] = step(stickFunctionMax, promptComplete, nullptr, &RC::_writeCalibration);
    Q_ASSERT(i == kStepCount);

    QSettings settings;
    settings.beginGroup(QString::fromLatin1(kSettingsGroup));
    // A missing key gives 2, and text that is not a number converts to 0, which the range check
    // below also turns into 2. The mode is later used as a row index, so it must stay within 1 to
    // 4.
    _transmitterMode = settings.value(QString::fromLatin1(kTransmitterModeKey), 2).toInt();
    if (_transmitterMode < 1 || _transmitterMode > 4) {
        _transmitterMode = 2;
    }
    // For a rover or boat the throttle rests in the middle, which changes the text and the diagram
    // of the first step.
    if (_vehicle) {
        _centeredThrottle = OBKMAVLink::vehicleClass(_vehicle->vehicleType()) == OBKMAVLink::VehicleClassRoverBoat;
    }
    _resetInternalCalibrationValues();
}

RemoteControlCalibrationController::~RemoteControlCalibrationController()
{
    // setTransmitterMode changes only the value in memory; it reaches the settings here, when the
    // controller is destroyed.
    QSettings settings;
    settings.beginGroup(QString::fromLatin1(kSettingsGroup));
    settings.setValue(QString::fromLatin1(kTransmitterModeKey), _transmitterMode);
}

QString RemoteControlCalibrationController::stickFunctionToString(int function)
{
    static const char *const names[] = {"Roll", "Pitch", "Yaw", "Throttle", "Pitch Extension", "Roll Extension",
                                        "Additional Axis 1", "Additional Axis 2", "Additional Axis 3", "Additional Axis 4",
                                        "Additional Axis 5", "Additional Axis 6"};
    // stickFunctionMax is a legal argument and yields "Unknown", as does any value outside the
    // table, so log statements can pass a step's function without checking it.
    if (function < 0 || function >= stickFunctionMax) {
        return QCoreApplication::translate("RemoteControlCalibrationController", "Unknown");
    }
    return QCoreApplication::translate("RemoteControlCalibrationController", names[function]);
}

// ---- Properties ---------------------------------------------------------------------------

QQuickItem *RemoteControlCalibrationController::statusText() const { return _statusText; }
// The setters for the three items only store the pointer. A newly set item shows nothing from the
// controller until the next step change, start or cancel writes to it through _setItemProperty.
void RemoteControlCalibrationController::setStatusText(QQuickItem *item) { _statusText = item; }
QQuickItem *RemoteControlCalibrationController::cancelButton() const { return _cancelButton; }
void RemoteControlCalibrationController::setCancelButton(QQuickItem *item) { _cancelButton = item; }
QQuickItem *RemoteControlCalibrationController::nextButton() const { return _nextButton; }
void RemoteControlCalibrationController::setNextButton(QQuickItem *item) { _nextButton = item; }

void RemoteControlCalibrationController::setCenteredThrottle(bool centered)
{
    if (centered != _centeredThrottle) {
        _centeredThrottle = centered;
        emit centeredThrottleChanged(centered);
    }
}

void RemoteControlCalibrationController::setJoystickMode(bool joystickMode)
{
    if (joystickMode == _joystickMode) {
        return;
    }
    _joystickMode = joystickMode;
    // Centred throttle follows joystick mode in both directions, so a caller that wants a
    // different throttle setting must apply it after this call. centeredThrottleChanged, if the
    // value changes, is emitted before joystickModeChanged.
    setCenteredThrottle(joystickMode);
    emit joystickModeChanged(joystickMode);
}

void RemoteControlCalibrationController::setTransmitterMode(int mode)
{
    // An invalid mode is replaced by 2 rather than refused, so passing 7 while mode 3 is active
    // switches to mode 2 and emits the change.
    if (mode < 1 || mode > 4) {
        qCWarning(RemoteControlCalibrationControllerLog) << "Invalid transmitter mode set:" << mode;
        mode = 2;
    }
    if (mode != _transmitterMode) {
        _transmitterMode = mode;
        emit transmitterModeChanged();
    }
}

bool RemoteControlCalibrationController::oneSidedButtonVisible() const
{
    if (!_calibrating || _currentStep < 0 || _currentStep >= kStepCount) {
        return false;
    }
    // The range check above has to come first, since _currentStep is -1 when idle. The pitch and
    // roll extension steps use the same low prompts, so the prompt alone is not enough and the
    // function is tested as well.
    const StateMachineEntry &entry = _steps[_currentStep];
    return (entry.prompt == promptExtensionLowHorizontal || entry.prompt == promptExtensionLowVertical) &&
           entry.function >= stickFunctionAdditionalAxis1 && entry.function <= stickFunctionAdditionalAxis6;
}

int RemoteControlCalibrationController::_adjustedChannelValue(int channel, int value) const
{
    const ChannelInfo &info = _channelInfo[channel];
    if (!info.reversed) {
        return value;
    }
    // Mirrors a reversed channel within its range: with min 1000 and max 2000, a raw 1200 becomes
    // 1800, and a raw 900 would become 2100 but is held at 2000. In the middle of a calibration
    // min can be larger than max, and std::clamp requires ordered bounds, hence the std::min and
    // std::max. Channels that are not reversed pass through unclamped.
    return std::clamp(info.min + info.max - value, std::min(info.min, info.max), std::max(info.min, info.max));
}

int RemoteControlCalibrationController::_adjustedValue(StickFunction function) const
{
    const int channel = _functionChannel[function];
    // A function with no channel reads as centred, so a display has a neutral value to show before
    // anything is mapped.
    if (channel == kChannelNone) {
        return _constants.centerValue;
    }
    return _adjustedChannelValue(channel, _rawValues[channel]);
}

int RemoteControlCalibrationController::_functionReversed(StickFunction function) const
{
    const int channel = _functionChannel[function];
    return channel == kChannelNone ? 0 : int(_channelInfo[channel].reversed);
}

int RemoteControlCalibrationController::_functionDeadband(StickFunction function) const
{
    const int channel = _functionChannel[function];
    return channel == kChannelNone ? 0 : _channelInfo[channel].deadband;
}

bool RemoteControlCalibrationController::_stickFunctionEnabled(StickFunction function)
{
    // Decides which steps are walked, because _setupCurrentState skips any stick whose function
    // gets false. With this answer the steps go from pitch down straight to the switches, passing
    // over the sixteen extension and additional axis steps.
    return function == stickFunctionRoll || function == stickFunctionPitch || function == stickFunctionYaw ||
           function == stickFunctionThrottle;
}

void RemoteControlCalibrationController::_setItemProperty(QQuickItem *item, const char *name, const QVariant &value)
{
    // The items may not have been set yet, so a null one is ignored and the calibration logic runs
    // the same without a user interface.
    if (item) {
        item->setProperty(name, value);
    }
}

// ---- Samples ------------------------------------------------------------------------------

void RemoteControlCalibrationController::_processChannelValues(const QList<int> &channelValues)
{
    qsizetype count = channelValues.size();
    if (count > kMaxChannels) {
        qCWarning(RemoteControlCalibrationControllerLog) << "Too many channels:" << count << ", max is" << kMaxChannels;
        // Surplus channels are dropped instead of rejecting the whole sample, which keeps the
        // indexes below inside the fixed arrays.
        count = kMaxChannels;
    }
    qCDebug(RemoteControlCalibrationControllerVerboseLog) << "channel values" << channelValues;
    // The count first: the channel monitor makes a row per channel when it changes, and a value
    // given before its row existed was lost (the first report showed every channel centred).
    if (_currentStep == -1 && count != _channelCount) {
        // The count is taken over only while idle. During a calibration it stays as it was at the
        // start, so _saveAllTrims and the final validation work on the same set of channels even
        // if a sample has a different length.
        _channelCount = int(count);
        emit channelCountChanged(_channelCount);
    }
    for (int channel = 0; channel < count; ++channel) {
        const int value = channelValues.at(channel);
        // Stored before the step handler runs, because a handler that advances the step makes
        // _saveCurrentRawValues copy this array as the next step's baseline. At that moment later
        // channels still hold the value from the previous sample.
        _rawValues[channel] = value;
        emit rawChannelValueChanged(channel, value);
        const StickFunction function = _channelInfo[channel].function;
        if (function != stickFunctionMax) {
            const auto adjustedChanged = kAdjustedSignals[function];
            emit (this->*adjustedChanged)(_adjustedChannelValue(channel, value));
        }
        if (_currentStep != -1) {
            // Looked up again for each channel, since the handler may advance the step. The
            // remaining channels of this same sample then go to the new step's handler.
            const StateMachineEntry &entry = _getStateMachineEntry(_currentStep);
            if (entry.input) {
                (this->*entry.input)(entry.function, channel, value);
            }
        }
    }
}

// ---- Steps --------------------------------------------------------------------------------

void RemoteControlCalibrationController::nextButtonClicked()
{
    // One button has two roles: when idle it starts a calibration, afterwards it runs the Next
    // handler of the current step. Steps that finish by themselves have no such handler, and a
    // click during them does nothing.
    if (_currentStep == -1) {
        if (_channelCount < kMinChannelCount) {
            showAppMessage(QStringLiteral("Detected %1 channels. To operate vehicle, you need at least %2 channels.")
                               .arg(_channelCount)
                               .arg(kMinChannelCount),
                           QString());
            return;
        }
        // Clears the mapping of an earlier run. Without this, channels that already have a
        // function would be ignored by _inputStickDetect and the stick steps could never finish.
        _resetInternalCalibrationValues();
        if (!_calibrating) {
            _calibrating = true;
            emit calibratingChanged(true);
        }
        _setItemProperty(_nextButton, "text", tr("Next"));
        _setItemProperty(_cancelButton, "enabled", true);
        // Must be set before _setupCurrentState, which reads the step index to choose the entry to
        // show.
        _currentStep = 0;
        _setupCurrentState();
        return;
    }
    const StateMachineEntry &entry = _getStateMachineEntry(_currentStep);
    if (entry.next) {
        (this->*entry.next)();
    }
}

void RemoteControlCalibrationController::cancelButtonClicked()
{
    // Going idle first stops samples from reaching a step handler. This method is the common
    // ending for a user's cancel, for start() and for a completed run, so anything added here
    // happens in all three cases.
    _currentStep = -1;
    if (_vehicle) {
        _readStoredCalibrationValues();
    }
    // calibratingChanged is emitted only on a real change, so calling this while idle, as start()
    // may do, does not report a calibration that ended.
    if (_calibrating) {
        _calibrating = false;
        emit calibratingChanged(false);
    }
    _setItemProperty(_statusText, "text", QString());
    _setItemProperty(_nextButton, "text", tr("Calibrate"));
    _setItemProperty(_nextButton, "enabled", true);
    _setItemProperty(_cancelButton, "enabled", false);
    _stickDisplayPositions = {0, 0, 0, 0};
    emit stickDisplayPositionsChanged();
    emit oneSidedButtonVisibleChanged(false);
}

void RemoteControlCalibrationController::start()
{
    cancelButtonClicked();
    // cancelButtonClicked reads the stored values only when there is a vehicle; this call covers
    // the case without one.
    _readStoredCalibrationValues();
}

void RemoteControlCalibrationController::copyTrims()
{
    if (_vehicle) {
        _vehicle->startCalibration(OBKMAVLink::CalibrationCopyTrims);
    }
}

const RemoteControlCalibrationController::StateMachineEntry &RemoteControlCalibrationController::_getStateMachineEntry(int step) const
{
    if (step < 0 || step >= kStepCount) {
        qCWarning(RemoteControlCalibrationControllerLog) << "Bad step value" << step;
        // Returning the first entry keeps the reference valid for a bad index. Callers still need
        // to test for -1 themselves, or they would run the centre step while idle.
        return _steps[0];
    }
    return _steps[step];
}

QString RemoteControlCalibrationController::_promptText(const StateMachineEntry &entry) const
{
    // Indexed by StickFunction and one entry longer than the function list, so stickFunctionMax
    // has a name too. The first four are never expected in a prompt, since the main sticks have
    // texts of their own.
    static const char *const shortNames[] = {"Unknown", "Unknown", "Unknown", "Unknown", "Pitch", "Roll",
                                             "Aux 1", "Aux 2", "Aux 3", "Aux 4", "Aux 5", "Aux 6", "Unknown"};
    // Holds the untranslated source text. QT_TRANSLATE_NOOP only marks the literals for
    // extraction; the lookup happens once after the switch, in the language active at that moment.
    const char *text = "";
    switch (entry.prompt) {
    case promptCenterSticks:
        text = _centeredThrottle ? QT_TRANSLATE_NOOP("RemoteControlCalibrationController",
                                                     "* Center all sticks as shown in diagram.\n* Make sure any additional axes are at a neutral position.\n"
                                                     "* Please ensure all motor power is disconnected from the vehicle.\n* Click Next to continue")
                                 : QT_TRANSLATE_NOOP("RemoteControlCalibrationController",
                                                     "* Lower the Throttle stick all the way down as shown in diagram\n"
                                                     "* Please ensure all motor power is disconnected AND all props are removed from the vehicle.\n"
                                                     "* Click Next to continue");
        break;
    case promptThrottleUp: text = QT_TRANSLATE_NOOP("RemoteControlCalibrationController", "Move the Throttle stick all the way up and hold it there..."); break;
    case promptThrottleDown: text = QT_TRANSLATE_NOOP("RemoteControlCalibrationController", "Move the Throttle stick all the way down and leave it there..."); break;
    case promptYawRight: text = QT_TRANSLATE_NOOP("RemoteControlCalibrationController", "Move the Yaw stick all the way to the right and hold it there..."); break;
    case promptYawLeft: text = QT_TRANSLATE_NOOP("RemoteControlCalibrationController", "Move the Yaw stick all the way to the left and hold it there..."); break;
    case promptRollRight: text = QT_TRANSLATE_NOOP("RemoteControlCalibrationController", "Move the Roll stick all the way to the right and hold it there..."); break;
    case promptRollLeft: text = QT_TRANSLATE_NOOP("RemoteControlCalibrationController", "Move the Roll stick all the way to the left and hold it there..."); break;
    case promptPitchUp: text = QT_TRANSLATE_NOOP("RemoteControlCalibrationController", "Move the Pitch stick all the way up and hold it there..."); break;
    case promptPitchDown: text = QT_TRANSLATE_NOOP("RemoteControlCalibrationController", "Move the Pitch stick all the way down and hold it there..."); break;
    case promptSwitches: text = QT_TRANSLATE_NOOP("RemoteControlCalibrationController", "Move all the transmitter switches and/or dials back and forth to their extreme positions."); break;
    case promptExtensionHighHorizontal:
    case promptExtensionHighVertical:
        text = QT_TRANSLATE_NOOP("RemoteControlCalibrationController", "Move the %1 Extension stick to its high value position and hold it there...");
        break;
    case promptExtensionLowHorizontal:
    case promptExtensionLowVertical:
        text = QT_TRANSLATE_NOOP("RemoteControlCalibrationController",
                                 "* Move the %1 Extension stick to its low value position and hold it there...\n* Select 'One-Sided' for controls like gamepad triggers.");
        break;
    case promptComplete: text = QT_TRANSLATE_NOOP("RemoteControlCalibrationController", "All settings have been captured. Click Next to write the new parameters to your board."); break;
    }
    QString translated = QCoreApplication::translate("RemoteControlCalibrationController", text);
    // The range test relies on the four extension prompts being adjacent in the enum, from
    // promptExtensionHighHorizontal to promptExtensionLowVertical. The name is inserted after
    // translation because the catalogue holds the text with its %1 still in place.
    if (entry.prompt >= promptExtensionHighHorizontal && entry.prompt <= promptExtensionLowVertical) {
        const int function = std::clamp(int(entry.function), 0, int(stickFunctionMax));
        translated = translated.arg(QCoreApplication::translate("RemoteControlCalibrationController", shortNames[function]));
    }
    return translated;
}

namespace {

// Rows of both tables for the prompts after the centre step, in prompt order; the centre step
// differs between a centred and a low throttle.
StickRows stickRows(int prompt, bool centeredThrottle)
{
    // The cases are plain numbers of the prompt enum, so reordering that enum means renumbering
    // them here. A prompt with no case gets centred sticks.
    switch (prompt) {
    case 0: return centeredThrottle ? kNoSticks : StickRows{{{0, 0, 0, -1}, {0, -1, 0, 0}, {0, 0, 0, -1}, {0, -1, 0, 0}}};
    // Throttle up as an example: modes 1 and 3 have their 1 in the fourth place, the right stick
    // pushed up, while modes 2 and 4 have it in the second place, the left stick pushed up.
    case 1: return {{{0, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 0, 1}, {0, 1, 0, 0}}};
    case 2: return {{{0, 0, 0, -1}, {0, -1, 0, 0}, {0, 0, 0, -1}, {0, -1, 0, 0}}};
    case 3: return {{{1, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}}};
    case 4: return {{{-1, 0, 0, 0}, {-1, 0, 0, 0}, {0, 0, -1, 0}, {0, 0, -1, 0}}};
    case 5: return {{{0, 0, 1, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}}};
    case 6: return {{{0, 0, -1, 0}, {0, 0, -1, 0}, {-1, 0, 0, 0}, {-1, 0, 0, 0}}};
    case 7: return {{{0, 1, 0, 0}, {0, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 0, 1}}};
    case 8: return {{{0, -1, 0, 0}, {0, 0, 0, -1}, {0, -1, 0, 0}, {0, 0, 0, -1}}};
    case 10: return {{{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}}};
    case 11: return {{{0, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}}};
    case 12: return {{{-1, 0, 0, 0}, {-1, 0, 0, 0}, {-1, 0, 0, 0}, {-1, 0, 0, 0}}};
    case 13: return {{{0, -1, 0, 0}, {0, -1, 0, 0}, {0, -1, 0, 0}, {0, -1, 0, 0}}};
    default: return kNoSticks;
    }
}

} // namespace

void RemoteControlCalibrationController::_setupCurrentState()
{
    const StateMachineEntry &entry = _getStateMachineEntry(_currentStep);
    // Steps without a stick carry stickFunctionMax and are exempt from the enabled test. A skipped
    // step calls _advanceStep, which comes back here for the next one, so a run of disabled
    // functions is passed in nested calls until a step applies or the table ends. Nothing may
    // follow that call, since the current step has already changed.
    if (entry.function != stickFunctionMax && !_stickFunctionEnabled(entry.function)) {
        qCDebug(RemoteControlCalibrationControllerLog) << "Skipping step" << _currentStep << "for disabled stick function"
                                                       << stickFunctionToString(entry.function);
        _advanceStep();
        return;
    }
    // Joystick calibration has no switch step, so it goes directly from the last stick to the
    // final step.
    if (_joystickMode && entry.prompt == promptSwitches) {
        _advanceStep();
        return;
    }

    const bool single = entry.prompt >= promptExtensionHighHorizontal && entry.prompt <= promptExtensionLowVertical;
    if (single != _singleStickDisplay) {
        _singleStickDisplay = single;
        emit singleStickDisplayChanged(single);
    }
    _setItemProperty(_statusText, "text", _promptText(entry));

    const StickRows rows = stickRows(entry.prompt, _centeredThrottle);
    // The mode counts from 1 and the rows from 0, so mode 2 takes row 1. The clamp keeps the index
    // inside the table.
    const std::array<int, 4> row = rows[std::clamp(_transmitterMode, 1, 4) - 1];
    _stickDisplayPositions = {row[0], row[1], row[2], row[3]};
    emit stickDisplayPositionsChanged();

    // Each step must start without a candidate channel. If the one from the detect step were left
    // in place, _inputStickMin would skip its movement test and could accept the stick still held
    // high as the low end.
    _stickDetectChannel = kChannelNone;
    _stickDetectSettleStarted = false;
    // This snapshot is the baseline from which _inputStickDetect measures movement, so it is taken
    // once the step is known to be shown.
    _saveCurrentRawValues();
    _setItemProperty(_nextButton, "enabled", entry.next != nullptr);
    emit oneSidedButtonVisibleChanged(oneSidedButtonVisible());
}

void RemoteControlCalibrationController::_advanceStep()
{
    ++_currentStep;
    // Moving past the final step ends the run by way of cancelButtonClicked, which resets the
    // buttons, the prompt and the diagram.
    if (_currentStep >= kStepCount) {
        cancelButtonClicked();
        return;
    }
    _setupCurrentState();
}

void RemoteControlCalibrationController::_saveCurrentRawValues()
{
    for (int channel = 0; channel < kMaxChannels; ++channel) {
        _stepStartValues[channel] = _rawValues[channel];
        qCDebug(RemoteControlCalibrationControllerVerboseLog) << "_saveCurrentRawValues channel:value" << channel << _rawValues[channel];
    }
}

void RemoteControlCalibrationController::_resetInternalCalibrationValues()
{
    for (ChannelInfo &info : _channelInfo) {
        // Min, max and trim all begin at the centre, so the first captured extreme widens an empty
        // range. The values are positional and depend on the field order of ChannelInfo.
        info = ChannelInfo{stickFunctionMax, false, _constants.centerValue, _constants.centerValue, _constants.centerValue, 0};
    }
    // _functionChannel is the reverse lookup of the function held in _channelInfo, so both are
    // cleared together, and before the signals, which read their values through it.
    _functionChannel.fill(kChannelNone);
    _signalAllChannelStates();
}

bool RemoteControlCalibrationController::_stickSettleComplete(int value)
{
    // A stick has settled when it stays within settleDelta of a reference value for longer than
    // settleMSecs. The reference moves only on a larger jump, so slow drift adds up against it.
    // With limits of 20 and 500 ms, say, a jump from 1900 to 1950 sets the reference to 1950; 1945
    // at time 1000 starts the clock, 1955 at 1400 is too early, and the same value at 1501
    // completes it.
    if (std::abs(_stickDetectValue - value) > _constants.settleDelta) {
        _stickDetectValue = value;
        _stickDetectSettleStarted = false;
        return false;
    }
    const qint64 now = OBKClock::nowMsecs();
    if (_stickDetectSettleStarted) {
        return now - _stickDetectSettleStartMsecs > _constants.settleMSecs;
    }
    // The clock starts with the first steady sample, not with the jump itself, so at least one
    // further sample is needed before the stick can count as settled.
    _stickDetectSettleStarted = true;
    _stickDetectSettleStartMsecs = now;
    return false;
}

void RemoteControlCalibrationController::_assignFunction(int channel, StickFunction function)
{
    // The two directions of the mapping are always written as a pair; samples use channel to
    // function, while the property getters use function to channel.
    _functionChannel[function] = channel;
    _channelInfo[channel].function = function;
}

void RemoteControlCalibrationController::_inputCenterWaitBegin(StickFunction, int channel, int value)
{
    if (_joystickMode) {
        // A joystick axis is taken to rest at zero, so the distance from zero while the sticks are
        // centred is its noise, and a tenth is added as margin. A reading of -305 gives 335.5,
        // stored as 335. The deadband only grows during the step, so a later reading of 200 leaves
        // it at 335; validMaxValue is the upper limit.
        const int deadband = int(std::abs(double(value)) * 1.1);
        if (deadband > _channelInfo[channel].deadband) {
            _channelInfo[channel].deadband = std::min(deadband, _constants.validMaxValue);
            if (_channelInfo[channel].function != stickFunctionMax) {
                _emitDeadbandChanged(_channelInfo[channel].function);
            }
        }
    }
    _setItemProperty(_nextButton, "enabled", true);
}

void RemoteControlCalibrationController::_inputStickDetect(StickFunction function, int channel, int value)
{
    qCDebug(RemoteControlCalibrationControllerVerboseLog) << "_inputStickDetect function:channel:value" << function << channel << value;
    // A channel serves one function only, so moving a stick that is already assigned cannot claim
    // a second one.
    if (_channelInfo[channel].function != stickFunctionMax) {
        return;
    }
    if (_stickDetectChannel == kChannelNone) {
        // The first free channel to move more than moveDelta from the step's baseline becomes the
        // candidate and stays so until the step ends; from then on other channels are ignored. Its
        // value is also the first reference for the settle test.
        if (std::abs(_stepStartValues[channel] - value) > _constants.moveDelta) {
            _stickDetectChannel = channel;
            _stickDetectValue = value;
        }
        return;
    }
    if (channel != _stickDetectChannel || !_stickSettleComplete(value)) {
        return;
    }
    _assignFunction(channel, function);
    ChannelInfo &info = _channelInfo[channel];
    // The user was asked for the high position, so a settled value below the baseline means the
    // channel runs backwards. From a baseline of 1500, settling at 1100 sets reversed and stores
    // 1100 as min, while 1900 is stored as max. The opposite end stays at the centre value until
    // the minimum step.
    info.reversed = value < _stepStartValues[channel];
    if (info.reversed) {
        info.min = value;
    } else {
        info.max = value;
    }
    _signalAllChannelStates();
    _advanceStep();
}

void RemoteControlCalibrationController::_inputStickMin(StickFunction function, int channel, int value)
{
    qCDebug(RemoteControlCalibrationControllerVerboseLog) << "_inputStickMin function:channel:value" << function << channel << value;
    // Only the channel found by the preceding detect step counts here.
    if (_functionChannel[function] != channel) {
        return;
    }
    ChannelInfo &info = _channelInfo[channel];
    if (_stickDetectChannel == kChannelNone) {
        // Movement is measured from the centre, not from the step's baseline, because the stick
        // starts this step held at its high end and merely letting go of it would look like a
        // large move. With a centre of 1500 and a moveDelta of 300, say, a normal channel must
        // fall below 1200 and a reversed one rise above 1800.
        const bool moved = info.reversed ? value > _constants.centerValue + _constants.moveDelta
                                         : value < _constants.centerValue - _constants.moveDelta;
        if (moved) {
            _stickDetectChannel = channel;
            _stickDetectValue = value;
        }
        return;
    }
    if (!_stickSettleComplete(value)) {
        return;
    }
    if (info.reversed) {
        info.max = value;
    } else {
        info.min = value;
    }
    // On a transmitter the throttle's trim is its low end, so the value recorded in the centre
    // step is replaced. In joystick mode that recorded trim is kept.
    if (!_joystickMode && function == stickFunctionThrottle) {
        info.trim = value;
    }
    _advanceStep();
}

void RemoteControlCalibrationController::_inputSwitchMinMax(StickFunction, int channel, int value)
{
    ChannelInfo &info = _channelInfo[channel];
    // Only channels left without a function are measured, and readings near the centre are ignored
    // so that noise does not open a range. With a centre of 1500 and a moveDelta of 300, say, 1400
    // is ignored, 1150 becomes min and a later 1100 lowers it further.
    if (info.function != stickFunctionMax || std::abs(_constants.centerValue - value) <= _constants.moveDelta) {
        return;
    }
    if (value < _constants.centerValue) {
        info.min = std::min(info.min, value);
    } else {
        info.max = std::max(info.max, value);
    }
}

void RemoteControlCalibrationController::_saveAllTrims()
{
    // Trims are the readings at the moment Next is clicked, so the sticks must be in the position
    // shown by then. _applyOneSidedCalibration later relies on these values as the rest position.
    for (int channel = 0; channel < _channelCount; ++channel) {
        _channelInfo[channel].trim = _rawValues[channel];
    }
    _advanceStep();
}

void RemoteControlCalibrationController::_writeCalibration()
{
    // Saving has to come before _advanceStep: advancing from the last step runs
    // cancelButtonClicked, which with a vehicle calls _readStoredCalibrationValues. Listeners of
    // calibrationCompleted are called while the calibration still counts as running.
    _saveStoredCalibrationValues();
    emit calibrationCompleted();
    _advanceStep();
}

void RemoteControlCalibrationController::oneSidedButtonClicked()
{
    _applyOneSidedCalibration();
}

void RemoteControlCalibrationController::_applyOneSidedCalibration()
{
    // This test also guarantees that _currentStep is a valid index for the lookup below.
    if (!oneSidedButtonVisible()) {
        return;
    }
    const StickFunction function = _steps[_currentStep].function;
    const int channel = _functionChannel[function];
    if (channel == kChannelNone) {
        return;
    }
    ChannelInfo &info = _channelInfo[channel];
    // For a control that rests at one end, such as a trigger, the rest position stands in for the
    // low end, so this step ends without a low capture. With a trim of 0 and a max of 1000, min
    // becomes 0; on a reversed channel with a min of -1000, max becomes 0.
    if (info.reversed) {
        info.max = info.trim;
    } else {
        info.min = info.trim;
    }
    qCDebug(RemoteControlCalibrationControllerLog) << "Applying one-sided calibration - function:channel:reversed:trim:min:max" << function
                                                   << channel << info.reversed << info.trim << info.min << info.max;
    _advanceStep();
}

// ---- Saving -------------------------------------------------------------------------------

void RemoteControlCalibrationController::_validateAndAdjustCalibrationValues()
{
    // Written as an offset from min instead of a halved sum, so two large values of the same sign
    // cannot overflow. The range 1000 to 2000 gives 1500, and 1000 to 1901 gives 1450 because the
    // division truncates.
    const auto middle = [](int min, int max) { return min + (max - min) / 2; };
    for (int channel = 0; channel < kMaxChannels; ++channel) {
        ChannelInfo &info = _channelInfo[channel];
        if (channel >= _channelCount) {
            qCDebug(RemoteControlCalibrationControllerLog) << "resetting unavailable channel" << channel;
            info.min = _constants.defaultMinValue;
            info.max = _constants.defaultMaxValue;
            info.trim = middle(info.min, info.max);
            info.reversed = false;
            info.deadband = 0;
            info.function = stickFunctionMax;
            continue;
        }
        const bool extraAxis = info.function >= stickFunctionPitchExtension && info.function <= stickFunctionAdditionalAxis6;
        // A one-sided axis has its trim exactly at one end and still reaches the valid limit at
        // the other. It must leave the loop here, because the range check below would see its
        // short side and replace the capture with defaults. With valid limits of 1300 and 1700,
        // say, an axis with min and trim 1500 and max 1900 is kept as it is.
        const bool oneSidedLow = info.trim == info.min && info.max >= _constants.validMaxValue;
        const bool oneSidedHigh = info.trim == info.max && info.min <= _constants.validMinValue;
        if (extraAxis && (oneSidedLow || oneSidedHigh)) {
            continue;
        }
        // If either end falls short of the valid limit, both are replaced, since half a measured
        // range would give a lopsided scale. Function, reversal and deadband are kept.
        if (info.min > _constants.validMinValue || info.max < _constants.validMaxValue) {
            qCDebug(RemoteControlCalibrationControllerLog)
                << "resetting channel invalid min/max - chan:channelMin:calValidMinValue:channelMax:calValidMaxValue" << channel << info.min
                << _constants.validMinValue << info.max << _constants.validMaxValue;
            info.min = _constants.defaultMinValue;
            info.max = _constants.defaultMaxValue;
            info.trim = middle(info.min, info.max);
            continue;
        }
        // The four main sticks keep their measured trim, limited to the range; for everything
        // else, switches included, the trim is set to the middle. The bounds are ordered here
        // because the check above has already required min and max to reach the valid limits.
        if (info.function >= stickFunctionRoll && info.function <= stickFunctionThrottle) {
            info.trim = std::clamp(info.trim, info.min, info.max);
        } else {
            info.trim = middle(info.min, info.max);
        }
    }
}

// The signals are taken out of their tables before the call: GCC 12's bounds check of
// `(this->*table[i])(...)` on a class with virtual functions reads a wrong index and crashes
// the address+undefined build.
void RemoteControlCalibrationController::_signalAllChannelStates()
{
    // Emits mapped, reversed and deadband for all twelve functions, 36 signals, whether or not
    // anything changed, so receivers must accept repeated values. It reads the current mapping and
    // therefore has to be called after the mapping has been updated.
    for (int function = 0; function < stickFunctionMax; ++function) {
        const StickFunction stick = StickFunction(function);
        const auto mappedChanged = kMappedSignals[function];
        const auto reversedChanged = kReversedSignals[function];
        const auto deadbandChanged = kDeadbandSignals[function];
        emit (this->*mappedChanged)(_functionMapped(stick));
        emit (this->*reversedChanged)(_functionReversed(stick) != 0);
        emit (this->*deadbandChanged)(_functionDeadband(stick));
    }
}

void RemoteControlCalibrationController::_emitDeadbandChanged(int function)
{
    // The table has no entry for stickFunctionMax, so the function value of an unassigned channel
    // is ignored here.
    if (function >= 0 && function < stickFunctionMax) {
        const auto deadbandChanged = kDeadbandSignals[function];
        emit (this->*deadbandChanged)(_functionDeadband(StickFunction(function)));
    }
}

static void obkRegisterRemoteControlCalibrationQmlType()
{
    // QML can refer to the type, for instance for its enums, but cannot create it; trying to do so
    // reports the given text.
    qmlRegisterUncreatableType<RemoteControlCalibrationController>("OBK", 1, 0, "RemoteControlCalibrationController",
                                                                   QStringLiteral("Use a subclass"));
}
// Qt runs the registration when the application object is constructed, so the type is known before
// any QML loaded after that point.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterRemoteControlCalibrationQmlType)
