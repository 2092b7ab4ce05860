/*
 * Carries radio calibration between the vehicle's RC parameters and the channel table of the base
 * calibration controller. start() loads the table and then connects the live channel signal;
 * _saveStoredCalibrationValues() writes the table to the parameters and loads it again. Table
 * indices count from 0 while parameter names and stored channel numbers count from 1, so each
 * crossing between them shifts by one. The firmware type selects the stick mapping names and
 * decides when reversal is written.
 */
#include "RadioComponentController.h"

#include "FactSystem/Fact.h"
#include "MAVLink/OBKMAVLink.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtQml/QQmlEngine>

OBK_LOGGING_CATEGORY(RadioComponentControllerLog, "AutoPilotPlugins.RadioComponentController")
OBK_LOGGING_CATEGORY(RadioComponentControllerVerboseLog, "AutoPilotPlugins.RadioComponentController:verbose")

RadioComponentController::RadioComponentController(QObject *parent)
    : RemoteControlCalibrationController(parent)
{
    // Channel 1 decides the form for all channels: either a boolean RCn_REVERSED, or RCn_REV
    // holding -1 or 1. Reading and saving both rely on this choice.
    _revParamIsBool = parameterExists(-1, QStringLiteral("RC1_REVERSED"));
    _revParamFormat = _revParamIsBool ? QStringLiteral("RC%1_REVERSED") : QStringLiteral("RC%1_REV");
    if (_vehicle) {
        _vehicle->startCalibration(OBKMAVLink::CalibrationRadio);
    }
}

RadioComponentController::~RadioComponentController()
{
    if (_vehicle) {
        _vehicle->stopCalibration(_px4());
    }
}

bool RadioComponentController::_px4() const
{
    return _vehicle && _vehicle->firmwareType() == MAV_AUTOPILOT_PX4;
}

Fact *RadioComponentController::_param(const QString &name)
{
    if (!parameterExists(-1, name)) {
        _reportMissingParameter(-1, name);
        return nullptr;
    }
    return getParameterFact(-1, name, false);
}

void RadioComponentController::start()
{
    cancelButtonClicked();
    _readStoredCalibrationValues();
    // start() may be called again on the same controller; without the flag a second connection
    // would deliver each sample twice.
    if (_vehicle && !_channelsConnected) {
        _channelsConnected = true;
        (void)connect(_vehicle, &Vehicle::rcChannelsClampedChanged, this,
                      &RadioComponentController::_clampedChannelValuesChanged);
    }
}

QString RadioComponentController::_stickFunctionToParamName(StickFunction function) const
{
    // Both tables are indexed by the StickFunction value, so their order has to follow the enum;
    // the range check below keeps the index inside them.
    static const char *const px4Names[] = {"RC_MAP_ROLL", "RC_MAP_PITCH", "RC_MAP_YAW", "RC_MAP_THROTTLE"};
    static const char *const apmNames[] = {"RCMAP_ROLL", "RCMAP_PITCH", "RCMAP_YAW", "RCMAP_THROTTLE"};
    if (function < stickFunctionRoll || function > stickFunctionThrottle) {
        qCWarning(RadioComponentControllerLog) << "Internal Error: Invalid stick function" << function;
        return QString();
    }
    return QString::fromLatin1(_px4() ? px4Names[function] : apmNames[function]);
}

void RadioComponentController::_readStoredCalibrationValues()
{
    // The mapping is held in both directions, channel to function and function to channel. Both
    // are cleared first, or a stick that is no longer mapped would keep its old channel.
    for (ChannelInfo &info : _channelInfo) {
        info.function = stickFunctionMax;
    }
    for (int function = stickFunctionRoll; function <= stickFunctionThrottle; ++function) {
        _functionChannel[function] = kChannelNone;
    }

    for (int i = 0; i < kMaxChannels; ++i) {
        ChannelInfo &info = _channelInfo[i];
        const int n = i + 1;
        // RCn_MIN stands for the channel's whole parameter set. Without it the channel gets a
        // default range of 1100 to 1900 around 1500, and no missing-parameter report is made.
        if (!parameterExists(-1, QStringLiteral("RC%1_MIN").arg(n))) {
            info.trim = 1500;
            info.min = 1100;
            info.max = 1900;
            info.reversed = false;
            continue;
        }
        if (Fact *fact = _param(QStringLiteral("RC%1_TRIM").arg(n))) {
            info.trim = fact->rawValue().toInt();
        }
        if (Fact *fact = _param(QStringLiteral("RC%1_MIN").arg(n))) {
            info.min = fact->rawValue().toInt();
        }
        if (Fact *fact = _param(QStringLiteral("RC%1_MAX").arg(n))) {
            info.max = fact->rawValue().toInt();
        }
        Fact *rev = _param(_revParamFormat.arg(n));
        // A missing reversal parameter reads as not reversed. The exact comparison works because
        // -1 has an exact float form.
        info.reversed = rev && (_revParamIsBool ? rev->rawValue().toBool() : rev->rawValue().toFloat() == -1.0f);
    }

    for (int function = stickFunctionRoll; function <= stickFunctionThrottle; ++function) {
        Fact *fact = _param(_stickFunctionToParamName(StickFunction(function)));
        if (!fact) {
            continue;
        }
        const int channel = fact->rawValue().toInt();
        // Values outside 1 to kMaxChannels, such as 0 for an unassigned stick, leave the function
        // at kChannelNone. A stored 3 becomes index 2.
        if (channel >= 1 && channel <= kMaxChannels) {
            _functionChannel[function] = channel - 1;
            // If two functions name the same channel, the later one in the loop takes the
            // channel's entry, while both keep the channel in _functionChannel.
            _channelInfo[channel - 1].function = StickFunction(function);
        }
    }
    _signalAllChannelStates();
}

void RadioComponentController::_saveStoredCalibrationValues()
{
    const bool px4 = _px4();
    const bool multiRotor = _vehicle && OBKMAVLink::vehicleClass(_vehicle->vehicleType()) == OBKMAVLink::VehicleClassMultiRotor;
    const int throttleChannel = _functionChannel[stickFunctionThrottle];
    // A reversed throttle on a multirotor that does not run PX4 refuses the whole save: the signal
    // is emitted and no parameter is written. The test against kChannelNone has to come before the
    // table is indexed.
    if (!px4 && multiRotor && throttleChannel != kChannelNone && _channelInfo[throttleChannel].reversed) {
        emit throttleReversedCalFailure();
    } else {
        _validateAndAdjustCalibrationValues();
        for (int i = 0; i < kMaxChannels; ++i) {
            const int n = i + 1;
            if (!parameterExists(-1, QStringLiteral("RC%1_MIN").arg(n))) {
                continue;
            }
            const ChannelInfo &info = _channelInfo[i];
            if (Fact *fact = _param(QStringLiteral("RC%1_TRIM").arg(n))) {
                fact->setRawValue(float(info.trim));
            }
            if (Fact *fact = _param(QStringLiteral("RC%1_MIN").arg(n))) {
                fact->setRawValue(float(info.min));
            }
            if (Fact *fact = _param(QStringLiteral("RC%1_MAX").arg(n))) {
                fact->setRawValue(float(info.max));
            }
            // PX4 takes the measured reversal as it is. Other firmware gets it only on
            // multirotors; on other vehicle classes the stored reversal is left untouched.
            bool writeReversal = px4;
            bool reversed = info.reversed;
            if (!px4 && multiRotor) {
                // ArduPilot's pitch runs the other way round from the stick.
                writeReversal = true;
                // With the RCn_REV form, a pitch stick on channel 2 measured as not reversed
                // writes RC2_REV = -1, while roll measured the same way writes 1.
                reversed = info.function == stickFunctionPitch ? !reversed : reversed;
            }
            if (writeReversal) {
                if (Fact *rev = _param(_revParamFormat.arg(n))) {
                    rev->setRawValue(_revParamIsBool ? QVariant(reversed) : QVariant(reversed ? -1.0f : 1.0f));
                }
            }
        }
        for (int function = stickFunctionRoll; function <= stickFunctionThrottle; ++function) {
            const int channel = _functionChannel[function];
            // Back to numbering from 1, with 0 for no channel: index 2 is stored as 3. The
            // parameter is written only if its value differs.
            const int value = channel == kChannelNone ? 0 : channel + 1;
            Fact *fact = _param(_stickFunctionToParamName(StickFunction(function)));
            if (fact && fact->rawValue().toInt() != value) {
                fact->setRawValue(value);
            }
        }
        if (px4 && parameterExists(-1, QStringLiteral("RC_CHAN_CNT"))) {
            getParameterFact(-1, QStringLiteral("RC_CHAN_CNT"))->setRawValue(channelCount());
        }
    }
    // Runs after a refused save too, so the table again shows what the parameters hold and not the
    // rejected calibration.
    _readStoredCalibrationValues();
}

void RadioComponentController::spektrumBindMode(int mode)
{
    if (_vehicle) {
        // The first argument tells the two receiver kinds apart: 0 here, 1 in crsfBindMode(). The
        // mode is a BindModes value, for example 2 for DSMX8.
        _vehicle->startRxPair(0, mode);
    }
}

void RadioComponentController::crsfBindMode()
{
    if (_vehicle) {
        _vehicle->startRxPair(1, 0);
    }
}

static void obkRegisterRadioComponentControllerQmlType()
{
    qmlRegisterType<RadioComponentController>("OBK", 1, 0, "RadioComponentController");
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterRadioComponentControllerQmlType)
