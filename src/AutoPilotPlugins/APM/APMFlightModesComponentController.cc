/*
 * Turns the vehicle's mode parameters and live RC channel values into state that the flight-mode
 * page can bind to. The constructor picks the parameter names, derives the simple mode from two
 * bit masks and then subscribes to channel updates. From there channelValuesChanged tracks the
 * switch position and the option channels, while a new simple mode travels through its own signal
 * into both masks. Edits of a single switch position go straight to one bit of one mask.
 */
#include "APMFlightModesComponentController.h"

#include "FactSystem/Fact.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtQml/QQmlEngine>

OBK_LOGGING_CATEGORY(APMFlightModesComponentControllerLog, "AutoPilotPlugins.APM.APMFlightModesComponentController")

namespace {
constexpr int kModes = 6;
constexpr int kChannelOptions = 11;
// Six set bits, one for each switch position: 1 + 2 + 4 + 8 + 16 + 32 = 63.
constexpr int kAllModes = 63;
// Upper PWM bound of switch positions 1 to 5; above the last is position 6.
constexpr int kPositionBounds[] = {1230, 1360, 1490, 1620, 1749};
} // namespace

APMFlightModesComponentController::APMFlightModesComponentController(QObject *parent)
    : FactPanelController(parent)
    , _simpleModeNames{tr("Off"), tr("Simple"), tr("Super-Simple"), tr("Custom")}
{
    // Both parameters must exist. With only one of them both fact pointers stay null, and later
    // writes through _setBit do nothing.
    if (parameterExists(-1, QStringLiteral("SIMPLE")) && parameterExists(-1, QStringLiteral("SUPER_SIMPLE"))) {
        _simpleFact = getParameterFact(-1, QStringLiteral("SIMPLE"));
        _superSimpleFact = getParameterFact(-1, QStringLiteral("SUPER_SIMPLE"));
        _simpleModesSupported = true;
    }
    for (int i = 0; i < kModes; ++i) {
        _simpleModeEnabled << false;
        _superSimpleModeEnabled << false;
    }
    // The presence of MODE1 decides the naming: MODE1 to MODE6 with MODE_CH, otherwise FLTMODE1 to
    // FLTMODE6 with FLTMODE_CH.
    const bool rover = parameterExists(-1, QStringLiteral("MODE1"));
    _modeParamPrefix = rover ? QStringLiteral("MODE") : QStringLiteral("FLTMODE");
    _modeChannelParam = rover ? QStringLiteral("MODE_CH") : QStringLiteral("FLTMODE_CH");

    if (_simpleModesSupported) {
        _setupSimpleModeEnabled();
        const uint8_t simple = uint8_t(_simpleFact->rawValue().toUInt());
        const uint8_t superSimple = uint8_t(_superSimpleFact->rawValue().toUInt());
        // A mask that is empty or full maps to a named choice; anything mixed, such as simple 5
        // with super-simple 0, becomes Custom. The member is assigned directly and the signal
        // connected afterwards, so opening the page writes nothing back to the parameters.
        if (simple == 0 && superSimple == 0) {
            _simpleMode = SimpleModeStandard;
        } else if (simple == 0 && superSimple == kAllModes) {
            _simpleMode = SimpleModeSuperSimple;
        } else if (simple == kAllModes && superSimple == 0) {
            _simpleMode = SimpleModeSimple;
        } else {
            _simpleMode = SimpleModeCustom;
        }
        (void)connect(this, &APMFlightModesComponentController::simpleModeChanged, this,
                      &APMFlightModesComponentController::_updateSimpleParamsFromSimpleMode);
    }

    bool allModes = true;
    for (int i = 1; i <= kModes; ++i) {
        const QString name = _modeParamPrefix + QString::number(i);
        // The loop goes on after a gap so that every missing name is reported. One gap is enough
        // to leave the channel updates unconnected.
        if (!parameterExists(-1, name)) {
            _reportMissingParameter(-1, name);
            allModes = false;
        }
    }
    if (allModes && _vehicle) {
        for (int i = 0; i < kChannelOptions; ++i) {
            _channelOptionEnabled << false;
        }
        (void)connect(_vehicle, &Vehicle::rcChannelsClampedChanged, this, &APMFlightModesComponentController::channelValuesChanged);
    }
}

void APMFlightModesComponentController::channelValuesChanged(const QList<int> &pwmValues)
{
    // Index 4 is channel 5, the fallback when the channel parameter does not exist. The parameter
    // counts from 1, so 8 gives index 7, and 0 gives -1, which keeps the last active mode.
    int channel = 4;
    if (parameterExists(-1, _modeChannelParam)) {
        channel = getParameterFact(-1, _modeChannelParam)->rawValue().toInt() - 1;
    }
    if (channel >= 0 && channel < pwmValues.size()) {
        const int pwm = pwmValues.at(channel);
        // A reading of -1 selects no position and is published as 0. Otherwise the first bound
        // that is not below the reading wins: 1490 passes 1230 and 1360 and stops at the third
        // bound, giving 3, while 1800 passes all five and stays at 6.
        if (pwm == -1) {
            _activeFlightMode = 0;
        } else {
            _activeFlightMode = kModes;
            for (int position = 0; position < kModes - 1; ++position) {
                if (pwm <= kPositionBounds[position]) {
                    _activeFlightMode = position + 1;
                    break;
                }
            }
        }
        emit activeFlightModeChanged(_activeFlightMode);
    }
    for (int i = 0; i < kChannelOptions && i < _channelOptionEnabled.size(); ++i) {
        // The options read indexes 5 to 15, which are channels 6 to 16. A channel beyond the
        // received list counts as off, and so does a reading of exactly 1800.
        const int index = i + 5;
        _channelOptionEnabled[i] = index < pwmValues.size() && pwmValues.at(index) > 1800;
    }
    emit channelOptionEnabledChanged();
}

void APMFlightModesComponentController::_setupSimpleModeEnabled()
{
    if (!_simpleFact || !_superSimpleFact) {
        return;
    }
    const uint simple = _simpleFact->rawValue().toUInt();
    const uint superSimple = _superSimpleFact->rawValue().toUInt();
    for (int i = 0; i < kModes; ++i) {
        // Bit i belongs to switch position i + 1, so a mask of 5 turns on positions 1 and 3.
        _simpleModeEnabled[i] = bool(simple & (1u << i));
        _superSimpleModeEnabled[i] = bool(superSimple & (1u << i));
    }
    emit simpleModeEnabledChanged();
    emit superSimpleModeEnabledChanged();
}

void APMFlightModesComponentController::_updateSimpleParamsFromSimpleMode()
{
    for (int i = 0; i < kModes; ++i) {
        _simpleModeEnabled[i] = false;
        _superSimpleModeEnabled[i] = false;
    }
    emit simpleModeEnabledChanged();
    emit superSimpleModeEnabledChanged();
    if (_simpleFact && _superSimpleFact) {
        // At most one mask is full: Simple writes 63 and 0, Super-Simple 0 and 63, and the other
        // two choices write 0 to both.
        _simpleFact->setRawValue(_simpleMode == SimpleModeSimple ? kAllModes : 0);
        _superSimpleFact->setRawValue(_simpleMode == SimpleModeSuperSimple ? kAllModes : 0);
    }
}

void APMFlightModesComponentController::setSimpleModeValue(int mode)
{
    // An unchanged value stops here, because the signal leads to parameter writes.
    if (mode != _simpleMode) {
        _simpleMode = mode;
        emit simpleModeChanged(mode);
    }
}

void APMFlightModesComponentController::setSimpleModeEnabled(const QVariantList &enabled)
{
    _simpleModeEnabled = enabled;
    emit simpleModeEnabledChanged();
}

void APMFlightModesComponentController::setSuperSimpleModeEnabled(const QVariantList &enabled)
{
    _superSimpleModeEnabled = enabled;
    emit superSimpleModeEnabledChanged();
}

void APMFlightModesComponentController::_setBit(Fact *fact, int index, bool enabled)
{
    if (!fact || index < 0 || index >= kModes) {
        return;
    }
    // Only the low byte is kept, and bits 6 and 7 pass through unchanged. With a mask of 5,
    // enabling index 1 gives 7, and then disabling index 0 gives 6.
    uint8_t bits = uint8_t(fact->rawValue().toInt() & 0xff);
    bits = enabled ? uint8_t(bits | (1u << index)) : uint8_t(bits & ~(1u << index));
    fact->setRawValue(bits);
}

void APMFlightModesComponentController::setSimpleMode(int fltModeIndex, bool enabled)
{
    _setBit(_simpleFact, fltModeIndex, enabled);
}

void APMFlightModesComponentController::setSuperSimpleMode(int fltModeIndex, bool enabled)
{
    _setBit(_superSimpleFact, fltModeIndex, enabled);
}

static void obkRegisterAPMFlightModesComponentControllerQmlType()
{
    qmlRegisterType<APMFlightModesComponentController>("OBK", 1, 0, "APMFlightModesComponentController");
}
// Runs the registration when the application object is created, so the type is known before QML
// that imports it is loaded.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterAPMFlightModesComponentControllerQmlType)
