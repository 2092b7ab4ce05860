/*
 * Turns the axes and buttons of one controller into a vector of channel values, by a mapping that
 * is saved per controller. setActiveJoystick attaches a controller, reads it through the HID input
 * or else through the joystick's raw capture, and loads its mapping. Frames from either source
 * meet in _onRawInput, and _recompute derives the vector from the last frame, the mapping and the
 * toggle memory. Detaching or losing the input clears the frame and the toggles, so no channel
 * keeps an old stick position.
 */
#include "SarvoChannelMap.h"

#include "SarvoHidInput.h"
#include "SarvoOperationLog.h"

#include "Joystick/Joystick.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSettings>
#include <QtQml/QQmlEngine>

#include <algorithm>
#include <cmath>

SarvoChannelMap::SarvoChannelMap(QObject *parent)
    : QObject(parent)
    , _hidInput(new SarvoHidInput(this))
    , _channelVector(kChannelCount, kIdleValue)
{
    _resetConfigs();
    (void)connect(_hidInput, &SarvoHidInput::rawInputChanged, this, [this](const QList<float> &axes, const QList<bool> &buttons) {
        // The HID object lives as long as the map, so its frames are ignored while another source
        // is in use.
        if (_usingHid) {
            _onRawInput(axes, buttons);
        }
    });
    (void)connect(_hidInput, &SarvoHidInput::readFailed, this, &SarvoChannelMap::_onHidReadFailed);
}

SarvoChannelMap::~SarvoChannelMap()
{
    // Stops both sources directly rather than through _release, which would emit signals from a
    // map being destroyed.
    _hidInput->close();
    if (_rawCaptureActive && _joystick) {
        _joystick->stopRawInputCapture();
    }
}

QString SarvoChannelMap::settingsGroup(const QString &controllerKey)
{
    // QSettings splits keys at slashes, and HID controller keys contain one. The URL-safe alphabet
    // has none, so the key stays one group name: "ab/hid-v1" becomes "YWIvaGlkLXYx".
    return QStringLiteral("Sarvo/ChannelMaps/%1")
        .arg(QString::fromLatin1(controllerKey.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)));
}

void SarvoChannelMap::setActiveJoystick(Joystick *joystick)
{
    // Setting the same joystick again does nothing while its input works, but after a failure it
    // passes and tries to open the input anew.
    if (joystick == _joystick.data() && (!joystick || _inputAvailable)) {
        return;
    }
    _release();
    if (!joystick) {
        return;
    }
    _joystick = joystick;
    _controllerKey = joystick->guid();
    if (!joystick->isVirtual()) {
        _usingHid = _hidInput->open(joystick->vendorId(), joystick->productId(), joystick->serial(), joystick->path().toUtf8());
    }
    // For this one device the joystick's own axes are not accepted as a substitute. If HID cannot
    // be opened, it stays attached without input and shows the HID error text.
    const bool hidOnly = joystick->vendorId() == kHidOnlyVendorId && joystick->productId() == kHidOnlyProductId;
    _inputAvailable = _usingHid || !hidOnly;
    _inputError = _inputAvailable ? QString() : _hidInput->errorText();
    if (_usingHid) {
        _axisCount = _hidInput->axisCount();
        _buttonCount = _hidInput->buttonCount();
        // HID takes its axis and button counts from another source, so its mapping is stored apart
        // from the one for the same controller read as a joystick.
        _controllerKey += QStringLiteral("/hid-v1");
    } else if (_inputAvailable) {
        _axisCount = joystick->axisCount();
        _buttonCount = joystick->buttonCount();
    }
    // The counts must be known by now, since loading checks saved indexes against them. The reset
    // comes first because loading leaves channels it cannot fill untouched.
    _resetConfigs();
    _loadConfigs();
    if (!_usingHid && _inputAvailable) {
        const QPointer<Joystick> source = joystick;
        // The joystick reports from its polling thread: copies arrive here, and a late frame from
        // a joystick no longer attached is dropped.
        _rawInputConnection = connect(
            joystick, &Joystick::rawInputChanged, this,
            [this, source](const QList<float> &axes, const QList<bool> &buttons) {
                if (!_usingHid && source && source == _joystick) {
                    _onRawInput(axes, buttons);
                }
            },
            Qt::QueuedConnection);
        joystick->startRawInputCapture();
        _rawCaptureActive = true;
    }
    _joystickDestroyedConnection = connect(joystick, &QObject::destroyed, this, &SarvoChannelMap::_release);
    logSarvoOperation({.operation = QStringLiteral("channelMap.attached"), .success = _inputAvailable,
                       .errorType = _usingHid ? QStringLiteral("hid") : QString()});
    // _recompute announces a changed vector by itself; the signal below is sent even when the
    // values stayed the same.
    _recompute();
    emit inputSourceChanged();
    emit channelVectorChanged();
}

SarvoChannelConfig SarvoChannelMap::channelConfig(int channelNumber) const
{
    // Channel numbers start at 1 while the array starts at 0, so channel 1 is _configs[0]. Numbers
    // outside the range get a default configuration.
    if (channelNumber < 1 || channelNumber > kChannelCount) {
        return {};
    }
    return _configs[size_t(channelNumber - 1)];
}

bool SarvoChannelMap::_isValid(const SarvoChannelConfig &config) const
{
    // With no controller attached the counts are unknown, so an index just has to be non-negative.
    const bool attached = !_joystick.isNull();
    switch (config.sourceType) {
    case None:
        return true;
    case Axis:
        return config.sourceIndex >= 0 && (!attached || config.sourceIndex < _axisCount);
    case Button:
        // The cast folds two checks into one: a mode of -1 wraps to a huge unsigned value and is
        // refused, just as 2 is.
        return unsigned(config.buttonMode) <= 1u && config.sourceIndex >= 0 && (!attached || config.sourceIndex < _buttonCount);
    default:
        return false;
    }
}

void SarvoChannelMap::setChannelConfig(int channelNumber, const SarvoChannelConfig &config)
{
    if (channelNumber < 1 || channelNumber > kChannelCount || !_isValid(config)) {
        return;
    }
    // An unmapped channel is reduced to the default, so leftover index or mode values neither
    // count as a change nor get saved.
    const SarvoChannelConfig stored = config.sourceType == None ? SarvoChannelConfig{} : config;
    const size_t channel = size_t(channelNumber - 1);
    if (stored == _configs[channel]) {
        return;
    }
    _configs[channel] = stored;
    _toggleValue[channel] = 0;
    _togglePressed[channel] = false;
    // A button held while the mapping changes must not flip the new toggle.
    if (stored.sourceType == Button && stored.buttonMode == Toggle && stored.sourceIndex < _buttons.size()) {
        _togglePressed[channel] = _buttons.at(stored.sourceIndex);
    }
    // Without a controller there is no group to save to. Such a mapping stays in memory and is
    // replaced when a controller is attached.
    if (!_controllerKey.isEmpty()) {
        _saveConfigs();
    }
    emit channelConfigChanged(channelNumber);
    _recompute();
}

int SarvoChannelMap::channelValue(int channelNumber) const
{
    if (channelNumber < 1 || channelNumber > kChannelCount || channelNumber > _channelVector.size()) {
        return kIdleValue;
    }
    return _channelVector.at(channelNumber - 1);
}

bool SarvoChannelMap::hasActiveJoystick() const
{
    // An attached controller whose input failed to open or stopped answers false here.
    return _joystick && _inputAvailable;
}

bool SarvoChannelMap::hasAnyMappedChannel() const
{
    for (const SarvoChannelConfig &config : _configs) {
        if (config.sourceType != None) {
            return true;
        }
    }
    return false;
}

void SarvoChannelMap::_resetConfigs()
{
    _configs.fill(SarvoChannelConfig{});
    _togglePressed.fill(false);
    _toggleValue.fill(0);
}

void SarvoChannelMap::_loadConfigs()
{
    QSettings settings;
    if (!_controllerKey.isEmpty()) {
        settings.beginGroup(settingsGroup(_controllerKey));
    }
    // _saveConfigs writes a group for unmapped channels too, so a mapping the operator has emptied
    // still counts as known and does not get the defaults back. With 4 axes, the defaults map
    // channels 1 to 4 to axes 0 to 3.
    if (_controllerKey.isEmpty() || settings.childGroups().isEmpty()) {
        // A controller seen for the first time: its axes drive the first channels in order.
        for (int channel = 0; channel < qMin(_axisCount, kChannelCount); ++channel) {
            _configs[size_t(channel)] = {Axis, channel, false, Momentary};
        }
        return;
    }
    for (int channel = 1; channel <= kChannelCount; ++channel) {
        settings.beginGroup(QString::number(channel));
        SarvoChannelConfig config;
        config.sourceType = settings.value(QStringLiteral("sourceType"), 0).toInt();
        config.sourceIndex = settings.value(QStringLiteral("sourceIndex"), -1).toInt();
        config.inverted = settings.value(QStringLiteral("inverted"), false).toBool();
        config.buttonMode = settings.value(QStringLiteral("buttonMode"), 0).toInt();
        settings.endGroup();
        // A saved index may exceed what the controller reports now. Such a channel keeps the
        // default set by _resetConfigs, and the others still load.
        const bool fits = (config.sourceType == Axis && config.sourceIndex >= 0 && config.sourceIndex < _axisCount)
            || (config.sourceType == Button && unsigned(config.buttonMode) <= 1u && config.sourceIndex >= 0
                && config.sourceIndex < _buttonCount);
        if (config.sourceType == None || fits) {
            _configs[size_t(channel - 1)] = config;
        }
    }
}

void SarvoChannelMap::_saveConfigs()
{
    QSettings settings;
    settings.beginGroup(settingsGroup(_controllerKey));
    settings.remove(QString());
    for (int channel = 1; channel <= kChannelCount; ++channel) {
        const SarvoChannelConfig &config = _configs[size_t(channel - 1)];
        settings.beginGroup(QString::number(channel));
        settings.setValue(QStringLiteral("sourceType"), config.sourceType);
        settings.setValue(QStringLiteral("sourceIndex"), config.sourceIndex);
        settings.setValue(QStringLiteral("inverted"), config.inverted);
        settings.setValue(QStringLiteral("buttonMode"), config.buttonMode);
        settings.endGroup();
    }
    settings.endGroup();
    settings.sync();
}

void SarvoChannelMap::_recompute()
{
    // Starts from idle, so an unmapped channel, a missing axis or a reading that is not finite
    // stays at kIdleValue.
    QList<int> vector(kChannelCount, kIdleValue);
    for (size_t channel = 0; channel < size_t(kChannelCount); ++channel) {
        const SarvoChannelConfig &config = _configs[channel];
        const int index = config.sourceIndex;
        if (config.sourceType == Axis) {
            if (index < 0 || index >= _axes.size()) {
                continue;
            }
            const double raw = _axes.at(index);
            if (!std::isfinite(raw)) {
                continue;
            }
            // Maps the signed 16-bit range to 0..100: -32768 gives 0, 0 gives 50, 16384 gives 75
            // and 32767 gives 100. Inverting turns that 75 into 25.
            const int value = int(std::lround((std::clamp(raw, -32768.0, 32767.0) + 32768.0) / 65535.0 * 100.0));
            vector[qsizetype(channel)] = config.inverted ? 100 - value : value;
        } else if (config.sourceType == Button) {
            const bool pressed = index >= 0 && index < _buttons.size() && _buttons.at(index);
            if (config.buttonMode == Toggle) {
                // The value flips on the press, not while the button is held: released, pressed,
                // held, released, pressed gives 0, 100, 100, 100, 0. Since the last button state
                // is remembered, running _recompute again on the same frame flips nothing.
                if (pressed && !_togglePressed[channel]) {
                    _toggleValue[channel] = _toggleValue[channel] == 0 ? 100 : 0;
                }
                _togglePressed[channel] = pressed;
                vector[qsizetype(channel)] = _toggleValue[channel];
            } else {
                vector[qsizetype(channel)] = pressed ? 100 : 0;
            }
        }
    }
    if (vector != _channelVector) {
        _channelVector = vector;
        emit channelVectorChanged();
    }
}

void SarvoChannelMap::_onRawInput(const QList<float> &axes, const QList<bool> &buttons)
{
    // Frames still arriving after a failure must not refill the state that was just cleared.
    if (!_inputAvailable) {
        return;
    }
    _axes = axes;
    _buttons = buttons;
    _recompute();
    emit rawInputChanged(_axes, _buttons);
}

void SarvoChannelMap::_onHidReadFailed()
{
    // The joystick, its key and its mapping stay in place, so the operator can still see them and
    // the same joystick can be set again to retry.
    _inputAvailable = false;
    _inputError = _hidInput->errorText();
    _resetRawState();
    emit inputSourceChanged();
    emit channelVectorChanged();
}

void SarvoChannelMap::_resetRawState()
{
    _axes.clear();
    _buttons.clear();
    _togglePressed.fill(false);
    _toggleValue.fill(0);
    // With no axes or buttons left, mapped axes fall back to kIdleValue, and button channels go to
    // 0, toggles included.
    _recompute();
}

void SarvoChannelMap::_release()
{
    Joystick *joystick = _joystick.data();
    // Cleared first, so a frame already queued from the old joystick fails the comparison in its
    // handler. The local pointer is kept to stop the capture and is null if the joystick is
    // already gone.
    _joystick.clear();
    (void)disconnect(_rawInputConnection);
    (void)disconnect(_joystickDestroyedConnection);
    _controllerKey.clear();
    _hidInput->close();
    if (_rawCaptureActive && joystick) {
        joystick->stopRawInputCapture();
    }
    _inputAvailable = false;
    _rawCaptureActive = false;
    _usingHid = false;
    _axisCount = 0;
    _buttonCount = 0;
    _inputError.clear();
    _resetRawState();
    emit inputSourceChanged();
    emit channelVectorChanged();
}

// QML makes channel maps of its own for tests; the configuration travels as a value.
static void obkRegisterSarvoChannelMapQmlTypes()
{
    qRegisterMetaType<SarvoChannelConfig>();
    qmlRegisterType<SarvoChannelMap>("Orbisk.Sarvo", 1, 0, "SarvoChannelMap");
}
// Runs when the application object is constructed, so the type is registered before QML that
// imports it is loaded.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterSarvoChannelMapQmlTypes)
