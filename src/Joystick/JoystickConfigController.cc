/*
 * Ties a stick calibration to one joystick. The joystick comes first, through _setJoystick();
 * start() then loads its stored calibration into the channel table and asks it to poll for
 * configuration. Saving runs the other way: the table is validated, copied axis by axis into the
 * joystick, stored and read back. Both directions share _channelInfo, with one entry per axis, and
 * _functionChannel, with one entry per stick function, and the two have to agree.
 */
#include "JoystickConfigController.h"

#include "FactSystem/Fact.h"
#include "Joystick.h"
#include "JoystickAxis.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtQml/QQmlEngine>

OBK_LOGGING_CATEGORY(JoystickConfigControllerLog, "AutoPilotPlugins.JoystickConfigController")
OBK_LOGGING_CATEGORY(JoystickConfigControllerVerboseLog, "AutoPilotPlugins.JoystickConfigController:verbose")

namespace {

// The full signed 16-bit axis range.
RemoteControlCalibrationController::CalibrationConstants joystickConstants()
{
    // These are raw axis counts, not percentages: a moveDelta of 16384 is half the way from the
    // centre at 0 to the end at -32768.
    RemoteControlCalibrationController::CalibrationConstants constants;
    constants.validMinValue = -13107;
    constants.validMaxValue = 13106;
    constants.centerValue = 0;
    constants.defaultMinValue = -32768;
    constants.defaultMaxValue = 32767;
    constants.moveDelta = 16384;
    constants.settleDelta = 1000;
    constants.settleMSecs = 300;
    return constants;
}

} // namespace

JoystickConfigController::JoystickConfigController(QObject *parent)
    : RemoteControlCalibrationController(joystickConstants(), parent)
{
}

// The joystick polls for configuration on one flag, but two pages may calibrate it at once: a
// page that replaces another (the joystick view opening over the setup page) starts before the
// old one is deleted, and the old one's stop cut the new page off from every axis value. The
// joystick counts the controllers that joined, and the last one to leave stops the polling.
JoystickConfigController::~JoystickConfigController()
{
    // The QPointer reads null if the joystick was destroyed first, and _polling is set only by a
    // join, so a leave is sent only where a join of this controller went before it.
    if (_joystick && _polling) {
        _joystick->_leaveConfiguration();
    }
}

// Accepts one joystick; while that one lives, a further call is refused with a warning and changes
// nothing.
void JoystickConfigController::_setJoystick(Joystick *joystick)
{
    if (!joystick) {
        qCWarning(JoystickConfigControllerLog) << "Cannot set joystick: null joystick";
        return;
    }
    if (_joystick) {
        qCWarning(JoystickConfigControllerLog) << "Joystick should only be set a single time";
        return;
    }
    _joystick = joystick;
    // The channel table is filled before the connection below, so the first raw sample already
    // meets this joystick's limits and functions.
    _readStoredCalibrationValues();
    connect(joystick, &Joystick::rawChannelValuesChanged, this, &JoystickConfigController::_rawChannelValuesChanged);

    JoystickSettings *settings = joystick->settings();
    const QList<std::pair<Fact *, StickFunction>> enables = {
        {settings->enableManualControlPitchExtension(), stickFunctionPitchExtension},
        {settings->enableManualControlRollExtension(), stickFunctionRollExtension},
        {settings->enableAdditionalAxis1(), stickFunctionAdditionalAxis1},
        {settings->enableAdditionalAxis2(), stickFunctionAdditionalAxis2},
        {settings->enableAdditionalAxis3(), stickFunctionAdditionalAxis3},
        {settings->enableAdditionalAxis4(), stickFunctionAdditionalAxis4},
        {settings->enableAdditionalAxis5(), stickFunctionAdditionalAxis5},
        {settings->enableAdditionalAxis6(), stickFunctionAdditionalAxis6},
    };
    for (const auto &[fact, function] : enables) {
        // A C++17 lambda cannot capture a structured binding, so the function is copied into a
        // plain variable first.
        const StickFunction stick = function;
        connect(fact, &Fact::rawValueChanged, this, [this, stick] {
            // The state is asked for again rather than taken from the signal's value, so that what
            // is emitted is what _stickFunctionEnabled() answers.
            const bool enabled = _stickFunctionEnabled(stick);
            switch (stick) {
            case stickFunctionPitchExtension: emit pitchExtensionEnabledChanged(enabled); break;
            case stickFunctionRollExtension: emit rollExtensionEnabledChanged(enabled); break;
            case stickFunctionAdditionalAxis1: emit additionalAxis1EnabledChanged(enabled); break;
            case stickFunctionAdditionalAxis2: emit additionalAxis2EnabledChanged(enabled); break;
            case stickFunctionAdditionalAxis3: emit additionalAxis3EnabledChanged(enabled); break;
            case stickFunctionAdditionalAxis4: emit additionalAxis4EnabledChanged(enabled); break;
            case stickFunctionAdditionalAxis5: emit additionalAxis5EnabledChanged(enabled); break;
            case stickFunctionAdditionalAxis6: emit additionalAxis6EnabledChanged(enabled); break;
            default: break;
            }
        });
    }
    // Emitted last: a listener that reads the controller now finds the calibration loaded and the
    // enable settings connected.
    emit joystickChanged(joystick);
}

Joystick *JoystickConfigController::joystick() const
{
    return _joystick;
}

void JoystickConfigController::start()
{
    if (!_joystick) {
        qCWarning(JoystickConfigControllerLog) << "No joystick set!";
        return;
    }
    qCDebug(JoystickConfigControllerLog) << "Starting joystick configuration for joystick:" << _joystick->name();
    // The reset comes before the reload, so the limits and functions of the joystick's axes end up
    // as stored, whatever an interrupted calibration had put there.
    cancelButtonClicked();
    _readStoredCalibrationValues();
    // A repeated start reloads the values but does not join again. The destructor leaves once, so
    // a second join would keep the joystick's count above zero.
    if (_polling) {
        return;
    }
    _polling = true;
    _joystick->_joinConfiguration();
}

// The four basic sticks are enabled even before a joystick is set. The other functions follow the
// joystick's settings, and stickFunctionMax is a count and "no function" mark, not a stick.
bool JoystickConfigController::_stickFunctionEnabled(StickFunction function)
{
    switch (function) {
    case stickFunctionRoll:
    case stickFunctionPitch:
    case stickFunctionYaw:
    case stickFunctionThrottle:
        return true;
    case stickFunctionMax:
        qCWarning(JoystickConfigControllerLog) << "Invalid stick function requested: stickFunctionMax";
        return false;
    default:
        break;
    }
    // Without a joystick nothing beyond the four sticks is offered.
    if (!_joystick) {
        return false;
    }
    JoystickSettings *settings = _joystick->settings();
    Fact *fact = nullptr;
    switch (function) {
    case stickFunctionPitchExtension: fact = settings->enableManualControlPitchExtension(); break;
    case stickFunctionRollExtension: fact = settings->enableManualControlRollExtension(); break;
    case stickFunctionAdditionalAxis1: fact = settings->enableAdditionalAxis1(); break;
    case stickFunctionAdditionalAxis2: fact = settings->enableAdditionalAxis2(); break;
    case stickFunctionAdditionalAxis3: fact = settings->enableAdditionalAxis3(); break;
    case stickFunctionAdditionalAxis4: fact = settings->enableAdditionalAxis4(); break;
    case stickFunctionAdditionalAxis5: fact = settings->enableAdditionalAxis5(); break;
    case stickFunctionAdditionalAxis6: fact = settings->enableAdditionalAxis6(); break;
    default: return false;
    }
    // A setting that is absent counts as disabled.
    return fact && fact->rawValue().toBool();
}

void JoystickConfigController::_readStoredCalibrationValues()
{
    if (!_joystick) {
        qCWarning(JoystickConfigControllerLog) << "Internal Error: No joystick to read calibration for";
        return;
    }
    setTransmitterMode(_joystick->settings()->transmitterMode()->rawValue().toInt());

    // Clears the functions of all channels first, not just those of this joystick's axes;
    // otherwise a function that has since moved to another axis would still show on its old one.
    for (ChannelInfo &info : _channelInfo) {
        info.function = stickFunctionMax;
    }
    _functionChannel.fill(kChannelNone);

    // The table has kMaxChannels entries, so axes beyond that are not calibrated here. The
    // conversion gives std::min two arguments of the same type.
    const int axes = std::min(_joystick->axisCount(), int(kMaxChannels));
    for (int axis = 0; axis < axes; ++axis) {
        ChannelInfo &info = _channelInfo[axis];
        // An axis the joystick does not regard as valid takes the values of a default-constructed
        // calibration.
        AxisCalibration_t calibration;
        if (_joystick->_validAxis(axis)) {
            calibration = _joystick->_getAxisCalibration(axis);
        }
        info.min = calibration.min;
        info.max = calibration.max;
        info.trim = calibration.center;
        info.deadband = calibration.deadband;
        info.reversed = calibration.reversed;
    }
    for (int function = 0; function < stickFunctionMax; ++function) {
        const int axis = _joystick->_getJoystickAxisForAxisFunction(JoystickAxis::axisFunctionFromStickFunction(function));
        // An unmapped function keeps kChannelNone. If two functions name the same axis, the later
        // one owns the channel: with functions 0 and 2 both on axis 3, both _functionChannel
        // entries hold 3 but _channelInfo[3].function is 2.
        if (axis >= 0 && axis < kMaxChannels) {
            _functionChannel[function] = axis;
            _channelInfo[axis].function = StickFunction(function);
        }
    }
    _signalAllChannelStates();
}

void JoystickConfigController::_saveStoredCalibrationValues()
{
    if (!_joystick) {
        qCWarning(JoystickConfigControllerLog) << "Internal Error: No joystick to save calibration for";
        return;
    }
    // Has to run before the loop, which copies the table as it stands.
    _validateAndAdjustCalibrationValues();
    // JoystickManager reads this flag before it starts polling for a vehicle on a change of
    // joystick or vehicle; without it, it switches joystick control off instead.
    _joystick->settings()->calibrated()->setRawValue(true);
    _joystick->settings()->transmitterMode()->setRawValue(_transmitterMode);

    const int axes = std::min(_joystick->axisCount(), int(kMaxChannels));
    for (int axis = 0; axis < axes; ++axis) {
        const ChannelInfo &info = _channelInfo[axis];
        qCDebug(JoystickConfigControllerLog) << "chan:" << axis << "function:" << stickFunctionToString(info.function) << "min:" << info.min
                                             << "max:" << info.max << "trim:" << info.trim << "reversed:" << info.reversed
                                             << "deadband:" << info.deadband;
        if (_joystick->_validAxis(axis)) {
            AxisCalibration_t calibration;
            calibration.min = info.min;
            calibration.max = info.max;
            calibration.center = info.trim;
            calibration.deadband = info.deadband;
            calibration.reversed = info.reversed;
            _joystick->_setAxisCalibration(axis, calibration);
        }
        // stickFunctionMax marks a channel without a function, so there is no mapping to write for
        // it.
        if (info.function != stickFunctionMax) {
            _joystick->_setJoystickAxisForAxisFunction(JoystickAxis::axisFunctionFromStickFunction(info.function), axis);
        }
    }
    // Called once, after the loop has handed over the last axis, so that what is stored is the
    // complete set.
    _joystick->_saveFromCalibrationDataIntoSettings();
    // Reading back makes the table show what the joystick holds now, and signals the channel
    // states again.
    _readStoredCalibrationValues();
}

static void obkRegisterJoystickConfigControllerQmlType()
{
    qmlRegisterType<JoystickConfigController>("OBK", 1, 0, "JoystickConfigController");
}
// Qt runs this when the application object is constructed, so the type is registered before QML
// that imports it is loaded.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterJoystickConfigControllerQmlType)
