/*
 * Implements a joystick on top of SDL: it finds the devices, reads their axes, buttons and hats,
 * and offers rumble, sensors, touchpads and virtual input. discover() runs for the manager and
 * reuses the objects of the previous scan where it can, so that a joystick keeps its state when it
 * is replugged. Between _open() and _close() an object holds SDL handles, and _handleMutex guards
 * them because the polling thread and other callers both use them. With the device closed, methods
 * that need a handle return a neutral value. SDL's events take a separate way: sdlEventWatcher()
 * queues them to the manager.
 */
#include "JoystickSDL.h"

#include "JoystickManager.h"
#include "JoystickSDLUtils.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QMetaObject>
#include <QtCore/QSet>
#include <QtGui/QVector3D>

#include <cmath>
#include <cstdlib>
#include <iterator>

OBK_LOGGING_CATEGORY(JoystickSDLLog, "Joystick.JoystickSDL")

namespace {

// The previous scan's joysticks by name; they are owned by the joystick manager.
QMap<QString, JoystickSDL *> &discoveryCache()
{
    // The pointers are not owning. Whoever deletes the joysticks outside a scan has to empty the
    // map through clearDiscoveryCache().
    static QMap<QString, JoystickSDL *> cache;
    return cache;
}

// Type 0 and values past the table's ten names give "Unknown": 2 is "Wheel", 10 is "Unknown".
QString joystickTypeName(int type)
{
    static const char *const names[] = {"Unknown", "Gamepad", "Wheel", "Arcade Stick", "Flight Stick",
                                        "Dance Pad", "Guitar", "Drum Kit", "Arcade Pad", "Throttle"};
    return QString::fromLatin1(type > 0 && type < static_cast<int>(std::size(names)) ? names[type] : names[0]);
}

QString powerStateName(int state)
{
    switch (state) {
    case sdl3::PowerError: return QStringLiteral("Error");
    case sdl3::PowerUnknown: return QStringLiteral("Unknown");
    case sdl3::PowerOnBattery: return QStringLiteral("On Battery");
    case sdl3::PowerNoBattery: return QStringLiteral("No Battery");
    case sdl3::PowerCharging: return QStringLiteral("Charging");
    case sdl3::PowerCharged: return QStringLiteral("Charged");
    default: return QString();
    }
}

// Returns an empty string for label 0, whose entry is null, and for labels past the table;
// buttonLabelForType() takes that as the sign to use the ordinary label.
QString faceLabelName(int label)
{
    static const char *const names[] = {nullptr, "A", "B", "X", "Y", "Cross", "Circle", "Square", "Triangle"};
    return label > 0 && label < static_cast<int>(std::size(names)) ? QString::fromLatin1(names[label]) : QString();
}

// The answer of the map-returning queries when there is no data. It has no other keys, so a caller
// checks "valid" first.
QVariantMap invalidMap()
{
    return QVariantMap{{QStringLiteral("valid"), false}};
}

// SDL's joystick lock for the length of a scope.
struct JoystickLock {
    // Unlocking in the destructor covers the early return in discover() too. Copying is ruled out
    // because each copy would unlock once more.
    JoystickLock() { sdl3::LockJoysticks(); }
    ~JoystickLock() { sdl3::UnlockJoysticks(); }
    JoystickLock(const JoystickLock &) = delete;
    JoystickLock &operator=(const JoystickLock &) = delete;
};

} // namespace

// Fixes the axis numbering for this class: the axes SDL maps for a gamepad come first, then the
// raw axes that the mapping leaves over. With gamepad axes 0, 1, 4 and raw axis 7 there are four
// axes; index 2 is gamepad axis 4 and index 3 is raw axis 7.
JoystickSDL::JoystickSDL(const QString &name, const QList<int> &gamepadAxes, const QList<int> &nonGamepadAxes,
                         int buttonCount, int hatCount, int instanceId, QObject *parent)
    : Joystick(name, static_cast<int>(gamepadAxes.size() + nonGamepadAxes.size()), buttonCount, hatCount, parent)
    , _gamepadAxes(gamepadAxes)
    , _nonGamepadAxes(nonGamepadAxes)
    , _instanceId(instanceId)
{
    qCDebug(JoystickSDLLog) << this << name << "instanceId:" << instanceId;
}

JoystickSDL::~JoystickSDL()
{
    // The loop calls this object's device operations: it must end before this part goes (a scan
    // may delete a joystick whose thread still polls).
    stop();
    qCDebug(JoystickSDLLog) << this;
}

// Matches each attached device against the last scan: first by instance id, then by name, and only
// then is it opened and described as a new joystick. Matched objects move out of the cache, so
// what is left in it at the end belongs to devices that are gone. The result holds reused and new
// objects alike and becomes the manager's map.
QMap<QString, Joystick *> JoystickSDL::discover()
{
    qCDebug(JoystickSDLLog) << "Discovering joysticks";
    // Brings SDL's device list up to date before it is read.
    sdl3::PumpEvents();
    sdl3::UpdateJoysticks();
    // Held to the end of the scan, so that other threads do not change the devices between the
    // listing and the opening.
    JoystickLock lock;

    QMap<QString, JoystickSDL *> &cache = discoveryCache();
    QList<sdl3::JoystickID> ids;
    if (!sdl3::GetJoysticks(ids)) {
        qCWarning(JoystickSDLLog).noquote() << "SDL_GetJoysticks failed:" << sdl3::GetError();
        // The manager releases every joystick of the last scan now: forget them here too.
        cache.clear();
        return {};
    }

    qCDebug(JoystickSDLLog) << "SDL_GetJoysticks returned" << ids.size() << "joysticks";
    for (int i = 0; i < ids.size(); i++) {
        qCDebug(JoystickSDLLog) << "  [" << i << "] ID:" << ids[i] << "Name:" << JoystickSDLUtils::joystickNameForId(ids[i])
                                << "IsGamepad:" << sdl3::IsGamepad(ids[i]);
    }

    QMap<QString, Joystick *> newMap;
    for (const sdl3::JoystickID id : ids) {
        QString baseName = JoystickSDLUtils::joystickNameForId(id);
        if (baseName.isEmpty()) {
            // A device without a name is called by its id, as the name serves as the key.
            baseName = QStringLiteral("Joystick %1").arg(id);
        }

        bool reused = false;
        for (auto it = cache.begin(); it != cache.end(); ++it) {
            // An instance id stands for one connection of a device, so an equal id means it was
            // not unplugged since the last scan.
            if (it.value()->instanceId() != id) {
                continue;
            }
            if (it.value()->name() == baseName) {
                newMap.insert(it.key(), it.value());
                // Taken out of the cache, or the clean-up at the end would delete a joystick that
                // is still in use.
                cache.erase(it);
                reused = true;
            } else {
                // The id now belongs to a device with another name, so the object is not reused.
                // Deletion is deferred because the manager's map still points to it while this
                // scan runs.
                it.value()->deleteLater();
                cache.erase(it);
            }
            // erase() has made the iterator invalid, so the loop must not go on to its next step.
            break;
        }
        if (reused) {
            continue;
        }

        // A replugged device has the same name but a new id, say 7 instead of 3. The old object
        // takes over the new id and goes on. The name must not have been given out in this scan
        // already, as with two devices of one kind.
        if (cache.contains(baseName) && !newMap.contains(baseName)) {
            JoystickSDL *joystick = cache.take(baseName);
            joystick->setInstanceId(id);
            newMap.insert(baseName, joystick);
            continue;
        }

        QString key = baseName;
        // Devices with equal names get numbered keys: after "Pad" come "Pad #2" and "Pad #3".
        // Names still in the cache count as taken, since their joysticks may yet be matched by a
        // later id.
        for (int counter = 2; newMap.contains(key) || cache.contains(key); counter++) {
            key = QStringLiteral("%1 #%2").arg(baseName).arg(counter);
        }

        QList<int> gamepadAxes;
        QSet<int> mappedRawAxes;
        if (sdl3::IsGamepad(id)) {
            sdl3::Gamepad *gamepad = sdl3::OpenGamepad(id);
            if (!gamepad) {
                qCWarning(JoystickSDLLog).noquote() << "Failed to open gamepad" << id << sdl3::GetError();
                // The device is left out of this scan's result; the next scan tries it again.
                continue;
            }
            // Only the axes this gamepad has are listed, so their indexes run without gaps even if
            // SDL's axis numbers do not.
            for (int axis = 0; axis < sdl3::kGamepadAxisCount; axis++) {
                if (sdl3::GamepadHasAxis(gamepad, axis)) {
                    gamepadAxes.append(axis);
                }
            }
            const QList<sdl3::GamepadBinding> bindings = sdl3::GetGamepadBindings(gamepad);
            // Only a warning: the joystick is still created, but no raw axis is known to be mapped
            // then, so all of them are listed in addition to the gamepad axes.
            if (bindings.isEmpty()) {
                qCWarning(JoystickSDLLog).noquote() << "Failed to get bindings for" << key << "error:" << sdl3::GetError();
            }
            for (const sdl3::GamepadBinding &binding : bindings) {
                // A raw axis counts as covered only if it drives a gamepad axis. One that drives a
                // button stays available as an extra axis.
                if (binding.input_type == sdl3::BindTypeAxis && binding.output_type == sdl3::BindTypeAxis) {
                    mappedRawAxes.insert(binding.input.axis.axis);
                }
            }
            sdl3::CloseGamepad(gamepad);
        }

        // Opened just to count axes, buttons and hats; _open() takes its own handle later.
        sdl3::Joystick *probe = sdl3::OpenJoystick(id);
        if (!probe) {
            qCWarning(JoystickSDLLog).noquote() << "Failed to open joystick" << id << sdl3::GetError();
            continue;
        }
        QList<int> nonGamepadAxes;
        const int rawAxes = sdl3::GetNumJoystickAxes(probe);
        for (int axis = 0; axis < rawAxes; axis++) {
            // With seven raw axes, 0 to 6, of which the mapping uses 0 to 5, only axis 6 is added.
            if (!mappedRawAxes.contains(axis)) {
                nonGamepadAxes.append(axis);
            }
        }
        // SDL reports a failed count as -1, which qMax turns into 0. For the axes above, -1 simply
        // means that the loop does not run.
        const int buttons = qMax(0, sdl3::GetNumJoystickButtons(probe));
        const int hats = qMax(0, sdl3::GetNumJoystickHats(probe));
        sdl3::CloseJoystick(probe);

        qCDebug(JoystickSDLLog) << "Creating JoystickSDL for" << key << "jid:" << id;
        // Created without an owner here; the manager takes it over with the returned map and
        // deletes it.
        newMap.insert(key, new JoystickSDL(key, gamepadAxes, nonGamepadAxes, buttons, hats, id));
    }

    qCDebug(JoystickSDLLog) << "Discovered" << newMap.size() << "joysticks:";
    for (auto it = newMap.cbegin(); it != newMap.cend(); ++it) {
        qCDebug(JoystickSDLLog) << "  " << it.key() << "instanceId:" << static_cast<JoystickSDL *>(it.value())->instanceId();
    }

    // These were not matched by any attached device. Their polling thread may still run, and the
    // destructor ends it before the object goes.
    for (JoystickSDL *stale : std::as_const(cache)) {
        stale->deleteLater();
    }
    cache.clear();
    // The next scan compares against exactly what this one returned.
    for (auto it = newMap.cbegin(); it != newMap.cend(); ++it) {
        cache.insert(it.key(), static_cast<JoystickSDL *>(it.value()));
    }
    return newMap;
}

// Only forgets the pointers. The manager calls it after it has deleted the joysticks.
void JoystickSDL::clearDiscoveryCache()
{
    discoveryCache().clear();
}

// Keeps the latest sample from the event queue. The three values are written under the mutex so
// that _sensorData() cannot read a mixture of two samples.
void JoystickSDL::setGyroscopeRecord(float x, float y, float z)
{
    QMutexLocker lock(&_handleMutex);
    _gyroscope[0] = x;
    _gyroscope[1] = y;
    _gyroscope[2] = z;
    _gyroscopeValid = true;
}

void JoystickSDL::setAccelerometerRecord(float x, float y, float z)
{
    QMutexLocker lock(&_handleMutex);
    _accelerometer[0] = x;
    _accelerometer[1] = y;
    _accelerometer[2] = z;
    _accelerometerValid = true;
}

// Opens the device for polling. isGamepad() asks by instance id and needs no handle, so it can
// decide here which kind of handle to open. On failure SDL's data for the calling thread is
// released, as _close() does it on the normal way out.
bool JoystickSDL::_open()
{
    QMutexLocker lock(&_handleMutex);
    if (isGamepad()) {
        _sdlGamepad = sdl3::OpenGamepad(instanceId());
        if (!_sdlGamepad) {
            qCWarning(JoystickSDLLog).noquote() << "SDL_OpenGamepad failed:" << sdl3::GetError();
            sdl3::CleanupTLS();
            return false;
        }
        // This handle belongs to the gamepad and is not opened separately, so _close() must close
        // only the gamepad.
        _sdlJoystick = sdl3::GetGamepadJoystick(_sdlGamepad);
    } else {
        _sdlJoystick = sdl3::OpenJoystick(instanceId());
    }
    if (!_sdlJoystick) {
        qCWarning(JoystickSDLLog).noquote() << "SDL_JoystickOpen failed:" << sdl3::GetError();
        sdl3::CleanupTLS();
        return false;
    }
    qCDebug(JoystickSDLLog) << "Opened" << sdl3::GetJoystickName(_sdlJoystick) << "joystick at" << _sdlJoystick;
    return true;
}

void JoystickSDL::_close()
{
    QMutexLocker lock(&_handleMutex);
    if (!_sdlJoystick) {
        qCWarning(JoystickSDLLog) << "Attempt to close null joystick!";
        return;
    }
    qCDebug(JoystickSDLLog) << "Closing joystick" << name() << "at" << _sdlJoystick;
    // The haptic device was opened from the joystick, so it is closed while the joystick is still
    // open.
    if (_sdlHaptic) {
        sdl3::CloseHaptic(_sdlHaptic);
        _sdlHaptic = nullptr;
    }
    // Closing one of the two is enough: with a gamepad, the joystick handle goes with it.
    if (_sdlGamepad) {
        sdl3::CloseGamepad(_sdlGamepad);
    } else {
        sdl3::CloseJoystick(_sdlJoystick);
    }
    // Cleared under the mutex, so that later calls from other threads find null and return their
    // neutral value rather than use a closed handle.
    _sdlGamepad = nullptr;
    _sdlJoystick = nullptr;
    // The polling thread ends after this.
    sdl3::CleanupTLS();
}

// Refreshes the values that the button, axis and hat reads return. False means that the device is
// closed or no longer connected.
bool JoystickSDL::_update()
{
    {
        QMutexLocker lock(&_handleMutex);
        if (_sdlJoystick && sdl3::JoystickConnected(_sdlJoystick)) {
            if (_sdlGamepad) {
                sdl3::UpdateGamepads();
            } else {
                sdl3::UpdateJoysticks();
            }
            return true;
        }
    }
    qCWarning(JoystickSDLLog).noquote() << "Joystick disconnected during update:" << name();
    return false;
}

bool JoystickSDL::_getButton(int button) const
{
    QMutexLocker lock(&_handleMutex);
    // On a gamepad, numbers up to kGamepadButtonMax are SDL's mapped buttons. A higher number goes
    // to the test below and is read as the raw button with that same number.
    if (_sdlGamepad && button >= 0 && button <= sdl3::kGamepadButtonMax) {
        return sdl3::GetGamepadButton(_sdlGamepad, button);
    }
    if (_sdlJoystick && button >= 0 && button < sdl3::GetNumJoystickButtons(_sdlJoystick)) {
        return sdl3::GetJoystickButton(_sdlJoystick, button);
    }
    return false;
}

// Turns an index of this class into an SDL axis; the caller holds _handleMutex. With six gamepad
// axes and extra raw axes 8 and 9, index 7 gives 7 - 6 = 1, the second extra axis, raw axis 9. An
// index out of range reads as 0, the same as a centred axis.
int JoystickSDL::_readAxisLocked(int axis) const
{
    if (axis < 0 || !_sdlJoystick) {
        return 0;
    }
    if (_sdlGamepad) {
        const int gamepadCount = static_cast<int>(_gamepadAxes.size());
        if (axis < gamepadCount) {
            return sdl3::GetGamepadAxis(_sdlGamepad, _gamepadAxes[axis]);
        }
        if (axis < gamepadCount + _nonGamepadAxes.size()) {
            return sdl3::GetJoystickAxis(_sdlJoystick, _nonGamepadAxes[axis - gamepadCount]);
        }
        return 0;
    }
    // For a plain joystick no raw axis was left out in discover(), so the index and the raw number
    // are the same.
    return sdl3::GetJoystickAxis(_sdlJoystick, axis);
}

int JoystickSDL::_getAxis(int axis) const
{
    QMutexLocker lock(&_handleMutex);
    return _readAxisLocked(axis);
}

bool JoystickSDL::_getHat(int hat, int direction) const
{
    // One mask per direction, and a hat state can have more than one bit set: state 6 is true for
    // direction 1 (mask 4) and for direction 3 (mask 2), but false for direction 0 (mask 1).
    static const quint8 bits[] = {1, 4, 8, 2};
    if (direction < 0 || direction > 3) {
        return false;
    }
    QMutexLocker lock(&_handleMutex);
    return _sdlJoystick && (sdl3::GetJoystickHat(_sdlJoystick, hat) & bits[direction]) != 0;
}

// Lists the axes that read further from 0 than the threshold, which is meaningful only while
// nobody touches the sticks. With a threshold of 1000, a value of 1000 is not listed and 1001 is.
QVariantList JoystickSDL::detectAxisDrift(int threshold) const
{
    QVariantList drifting;
    const int count = static_cast<int>(_gamepadAxes.size() + _nonGamepadAxes.size());
    for (int axis = 0; axis < count; axis++) {
        int value = 0;
        {
            // Locked for the reading alone, because axisLabel() below takes the same mutex.
            QMutexLocker lock(&_handleMutex);
            value = _readAxisLocked(axis);
        }
        if (std::abs(value) <= threshold) {
            continue;
        }
        // The percentage is rounded to the nearest whole number: 1001 gives 3.05 and so 3, and
        // -32768 gives 100.003 and so 100.
        drifting.append(QVariantMap{
            {QStringLiteral("axis"), axis},
            {QStringLiteral("label"), axisLabel(axis)},
            {QStringLiteral("value"), value},
            {QStringLiteral("percentage"), static_cast<int>(std::floor(std::abs(value) * 100.0 / 32767.0 + 0.5))},
        });
    }
    return drifting;
}

// Runs one of SDL's yes-or-no queries on the open joystick under the mutex. A closed device
// answers false, so a capability shows only after _open().
bool JoystickSDL::_gamepadCapability(bool (*capability)(sdl3::Joystick *)) const
{
    QMutexLocker lock(&_handleMutex);
    return _sdlJoystick && capability(_sdlJoystick);
}

bool JoystickSDL::requiresCalibration() const { return !isGamepad(); }
bool JoystickSDL::hasRumble() const { return _gamepadCapability(sdl3::JoystickHasRumble); }
bool JoystickSDL::hasRumbleTriggers() const { return _gamepadCapability(sdl3::JoystickHasRumbleTriggers); }

bool JoystickSDL::hasLED() const
{
    return _gamepadCapability(sdl3::JoystickHasRGBLED) || _gamepadCapability(sdl3::JoystickHasMonoLED);
}

// This and the next two are asked by instance id, so they work without the device being open,
// unlike the serial number below.
QString JoystickSDL::guid() const { return QString::fromLatin1(sdl3::GetJoystickGUIDStringForID(instanceId())); }
quint16 JoystickSDL::vendorId() const { return sdl3::GetJoystickVendorForID(instanceId()); }
quint16 JoystickSDL::productId() const { return sdl3::GetJoystickProductForID(instanceId()); }

QString JoystickSDL::serial() const
{
    QMutexLocker lock(&_handleMutex);
    return _sdlJoystick ? QString::fromUtf8(sdl3::GetJoystickSerial(_sdlJoystick)) : QString();
}

QString JoystickSDL::deviceType() const
{
    QMutexLocker lock(&_handleMutex);
    return _sdlJoystick ? joystickTypeName(sdl3::GetJoystickType(_sdlJoystick)) : QString();
}

int JoystickSDL::playerIndex() const
{
    QMutexLocker lock(&_handleMutex);
    if (_sdlGamepad) {
        return sdl3::GetGamepadPlayerIndex(_sdlGamepad);
    }
    return _sdlJoystick ? sdl3::GetJoystickPlayerIndex(_sdlJoystick) : -1;
}

void JoystickSDL::setPlayerIndex(int index)
{
    bool set = false;
    {
        QMutexLocker lock(&_handleMutex);
        if (_sdlGamepad) {
            set = sdl3::SetGamepadPlayerIndex(_sdlGamepad, index);
        } else if (_sdlJoystick) {
            set = sdl3::SetJoystickPlayerIndex(_sdlJoystick, index);
        }
    }
    // Signalled after the lock has ended, so that a slot can call playerIndex(), which takes the
    // same mutex.
    if (set) {
        emit playerIndexChanged();
    } else {
        qCDebug(JoystickSDLLog) << "Failed to set player index:" << sdl3::GetError();
    }
}

int JoystickSDL::batteryPercent() const
{
    QMutexLocker lock(&_handleMutex);
    // Stays -1, meaning not known, if the device is closed.
    int percent = -1;
    if (_sdlJoystick) {
        sdl3::GetJoystickPowerInfo(_sdlJoystick, &percent);
    }
    return percent;
}

QString JoystickSDL::powerState() const
{
    QMutexLocker lock(&_handleMutex);
    // SDL hands out charge and state in one call; here the charge is dropped.
    int percent = -1;
    return _sdlJoystick ? powerStateName(sdl3::GetJoystickPowerInfo(_sdlJoystick, &percent)) : QString();
}

// Takes neither the mutex nor a handle, so it can be called with _handleMutex held, as _open()
// does.
bool JoystickSDL::isGamepad() const { return sdl3::IsGamepad(instanceId()); }

QString JoystickSDL::gamepadType() const
{
    QMutexLocker lock(&_handleMutex);
    return _sdlGamepad ? JoystickSDLUtils::gamepadTypeName(sdl3::GetGamepadType(_sdlGamepad)) : QString();
}

QString JoystickSDL::path() const { return QString::fromUtf8(sdl3::GetJoystickPathForID(instanceId())); }
bool JoystickSDL::isVirtual() const { return sdl3::IsJoystickVirtual(instanceId()); }

quint16 JoystickSDL::firmwareVersion() const
{
    QMutexLocker lock(&_handleMutex);
    return _sdlJoystick ? sdl3::GetJoystickFirmwareVersion(_sdlJoystick) : 0;
}

QString JoystickSDL::connectionType() const
{
    QMutexLocker lock(&_handleMutex);
    if (_sdlGamepad) {
        return JoystickSDLUtils::connectionStateName(sdl3::GetGamepadConnectionState(_sdlGamepad));
    }
    return _sdlJoystick ? JoystickSDLUtils::connectionStateName(sdl3::GetJoystickConnectionState(_sdlJoystick)) : QString();
}

int JoystickSDL::ballCount() const
{
    QMutexLocker lock(&_handleMutex);
    return _sdlJoystick ? sdl3::GetNumJoystickBalls(_sdlJoystick) : 0;
}

void JoystickSDL::rumble(quint16 lowFreq, quint16 highFreq, quint32 durationMs)
{
    QMutexLocker lock(&_handleMutex);
    if (!_sdlJoystick) {
        return;
    }
    // The gamepad call is preferred where there is a gamepad handle. A failure is only logged,
    // since the method returns nothing.
    const bool done = _sdlGamepad ? sdl3::RumbleGamepad(_sdlGamepad, lowFreq, highFreq, durationMs)
                                  : sdl3::RumbleJoystick(_sdlJoystick, lowFreq, highFreq, durationMs);
    if (!done) {
        qCDebug(JoystickSDLLog) << "Rumble failed:" << sdl3::GetError();
    }
}

void JoystickSDL::rumbleTriggers(quint16 left, quint16 right, quint32 durationMs)
{
    QMutexLocker lock(&_handleMutex);
    // Trigger rumble goes through the gamepad handle only; on a plain joystick the call does
    // nothing.
    if (_sdlGamepad && !sdl3::RumbleGamepadTriggers(_sdlGamepad, left, right, durationMs)) {
        qCDebug(JoystickSDLLog) << "Trigger rumble failed:" << sdl3::GetError();
    }
}

void JoystickSDL::setLED(quint8 red, quint8 green, quint8 blue)
{
    QMutexLocker lock(&_handleMutex);
    if (!_sdlJoystick) {
        return;
    }
    const bool done = _sdlGamepad ? sdl3::SetGamepadLED(_sdlGamepad, red, green, blue)
                                  : sdl3::SetJoystickLED(_sdlJoystick, red, green, blue);
    if (!done) {
        qCDebug(JoystickSDLLog) << "Set LED failed:" << sdl3::GetError();
    }
}

// Extra axes are labelled with their raw number, not their index: with six gamepad axes and extra
// raw axes 8 and 9, index 7 shows as "Axis 9". A gamepad axis takes SDL's name, or its index while
// the device is closed.
QString JoystickSDL::axisLabel(int axis) const
{
    const int gamepadCount = static_cast<int>(_gamepadAxes.size());
    if (axis >= gamepadCount && axis < gamepadCount + _nonGamepadAxes.size()) {
        return tr("Axis %1").arg(_nonGamepadAxes[axis - gamepadCount]);
    }
    if (axis >= 0 && axis < gamepadCount) {
        QMutexLocker lock(&_handleMutex);
        if (_sdlGamepad) {
            const QByteArray label = sdl3::GetGamepadStringForAxis(_gamepadAxes[axis]);
            if (!label.isEmpty()) {
                return QString::fromUtf8(label);
            }
        }
    }
    return tr("Axis %1").arg(axis);
}

// Falls back to the number if there is no open gamepad, the button is outside SDL's range or SDL
// has no name for it.
QString JoystickSDL::buttonLabel(int button) const
{
    if (button >= 0 && button <= sdl3::kGamepadButtonMax) {
        QMutexLocker lock(&_handleMutex);
        if (_sdlGamepad) {
            const QByteArray label = sdl3::GetGamepadStringForButton(button);
            if (!label.isEmpty()) {
                return QString::fromUtf8(label);
            }
        }
    }
    return tr("Button %1").arg(button);
}

QString JoystickSDL::getMapping() const
{
    QMutexLocker lock(&_handleMutex);
    return _sdlGamepad ? QString::fromUtf8(sdl3::GetGamepadMapping(_sdlGamepad)) : QString();
}

bool JoystickSDL::addMapping(const QString &mapping)
{
    if (mapping.isEmpty()) {
        return false;
    }
    const int result = sdl3::AddGamepadMapping(mapping.toLocal8Bit());
    // SDL returns 1 for a new mapping and 0 for one that replaced an existing mapping, so only -1
    // is a failure.
    if (result == -1) {
        qCWarning(JoystickSDLLog).noquote() << "Failed to add gamepad mapping:" << sdl3::GetError();
        return false;
    }
    qCDebug(JoystickSDLLog) << "Added gamepad mapping, result:" << result;
    return true;
}

bool JoystickSDL::hasGyroscope() const
{
    QMutexLocker lock(&_handleMutex);
    return _sdlGamepad && sdl3::GamepadHasSensor(_sdlGamepad, sdl3::SensorGyro);
}

bool JoystickSDL::hasAccelerometer() const
{
    QMutexLocker lock(&_handleMutex);
    return _sdlGamepad && sdl3::GamepadHasSensor(_sdlGamepad, sdl3::SensorAccel);
}

bool JoystickSDL::_setSensorEnabled(int sensor, bool enabled, const char *what)
{
    QMutexLocker lock(&_handleMutex);
    // A gamepad without this sensor is an ordinary case and returns false without a message; only
    // a refusal by SDL is logged.
    if (!_sdlGamepad || !sdl3::GamepadHasSensor(_sdlGamepad, sensor)) {
        return false;
    }
    if (!sdl3::SetGamepadSensorEnabled(_sdlGamepad, sensor, enabled)) {
        qCWarning(JoystickSDLLog).noquote() << "Failed to" << (enabled ? "enable" : "disable") << what << sdl3::GetError();
        return false;
    }
    return true;
}

bool JoystickSDL::setGyroscopeEnabled(bool enabled) { return _setSensorEnabled(sdl3::SensorGyro, enabled, "gyroscope:"); }
bool JoystickSDL::setAccelerometerEnabled(bool enabled) { return _setSensorEnabled(sdl3::SensorAccel, enabled, "accelerometer:"); }

// Returns the sample last recorded from events if there is one, and otherwise asks SDL directly.
// With no gamepad open and nothing recorded the result is a zero vector, which cannot be told from
// a sensor that reads zero.
QVector3D JoystickSDL::_sensorData(int sensor, const char *what) const
{
    QMutexLocker lock(&_handleMutex);
    const bool gyro = sensor == sdl3::SensorGyro;
    if (gyro ? _gyroscopeValid.load() : _accelerometerValid.load()) {
        const float *record = gyro ? _gyroscope : _accelerometer;
        return QVector3D(record[0], record[1], record[2]);
    }
    float data[3] = {0, 0, 0};
    if (_sdlGamepad && !sdl3::GetGamepadSensorData(_sdlGamepad, sensor, data, 3)) {
        // A sensor that is switched off is expected to have no data, so only the failure of an
        // enabled one is worth a message.
        if (sdl3::GamepadSensorEnabled(_sdlGamepad, sensor)) {
            qCDebug(JoystickSDLLog).noquote() << "Failed to get" << what << sdl3::GetError();
        }
        return QVector3D();
    }
    return QVector3D(data[0], data[1], data[2]);
}

QVector3D JoystickSDL::gyroscopeData() const { return _sensorData(sdl3::SensorGyro, "gyroscope data:"); }
QVector3D JoystickSDL::accelerometerData() const { return _sensorData(sdl3::SensorAccel, "accelerometer data:"); }

float JoystickSDL::gyroscopeDataRate() const
{
    QMutexLocker lock(&_handleMutex);
    return _sdlGamepad ? sdl3::GetGamepadSensorDataRate(_sdlGamepad, sdl3::SensorGyro) : 0;
}

float JoystickSDL::accelerometerDataRate() const
{
    QMutexLocker lock(&_handleMutex);
    return _sdlGamepad ? sdl3::GetGamepadSensorDataRate(_sdlGamepad, sdl3::SensorAccel) : 0;
}

int JoystickSDL::touchpadCount() const
{
    QMutexLocker lock(&_handleMutex);
    return _sdlGamepad ? sdl3::GetNumGamepadTouchpads(_sdlGamepad) : 0;
}

int JoystickSDL::touchpadFingerCount(int touchpad) const
{
    QMutexLocker lock(&_handleMutex);
    return _sdlGamepad ? sdl3::GetNumGamepadTouchpadFingers(_sdlGamepad, touchpad) : 0;
}

// The position and pressure come only with "valid" set; a closed gamepad or an unknown touchpad or
// finger gives a map with that key alone, set to false.
QVariantMap JoystickSDL::getTouchpadFinger(int touchpad, int finger) const
{
    QMutexLocker lock(&_handleMutex);
    bool down = false;
    float x = 0, y = 0, pressure = 0;
    if (!_sdlGamepad || !sdl3::GetGamepadTouchpadFinger(_sdlGamepad, touchpad, finger, &down, &x, &y, &pressure)) {
        return invalidMap();
    }
    return QVariantMap{{QStringLiteral("valid"), true}, {QStringLiteral("down"), down}, {QStringLiteral("x"), x},
                       {QStringLiteral("y"), y}, {QStringLiteral("pressure"), pressure}};
}

// SDL reports a ball's motion since the previous reading, so two callers that both poll it each
// get only part of the motion.
QVariantMap JoystickSDL::getBall(int ball) const
{
    QMutexLocker lock(&_handleMutex);
    int dx = 0, dy = 0;
    if (!_sdlJoystick || !sdl3::GetJoystickBall(_sdlJoystick, ball, &dx, &dy)) {
        return invalidMap();
    }
    return QVariantMap{{QStringLiteral("valid"), true}, {QStringLiteral("dx"), dx}, {QStringLiteral("dy"), dy}};
}

bool JoystickSDL::sendEffect(const QByteArray &data)
{
    QMutexLocker lock(&_handleMutex);
    if (!_sdlGamepad || data.isEmpty()) {
        return false;
    }
    if (!sdl3::SendGamepadEffect(_sdlGamepad, data)) {
        qCDebug(JoystickSDLLog) << "sendEffect failed:" << sdl3::GetError();
        return false;
    }
    return true;
}

// A mapped axis is looked up among the gamepad's bindings by the SDL axis it feeds. An extra axis
// has no binding, so one is made up for it: marked "direct", with its raw number and the full
// 16-bit range.
QVariantMap JoystickSDL::getAxisBinding(int axis) const
{
    if (axis < 0) {
        return invalidMap();
    }
    const int gamepadCount = static_cast<int>(_gamepadAxes.size());
    if (axis < gamepadCount) {
        QMutexLocker lock(&_handleMutex);
        // While the gamepad is closed, a mapped axis also fails the range test below and ends as
        // invalid.
        if (_sdlGamepad) {
            const int gamepadAxis = _gamepadAxes[axis];
            return JoystickSDLUtils::findGamepadBinding(_sdlGamepad, [gamepadAxis](const sdl3::GamepadBinding &b) {
                return b.output_type == sdl3::BindTypeAxis && b.output.axis.axis == gamepadAxis;
            });
        }
    }
    if (axis >= gamepadCount && axis < gamepadCount + _nonGamepadAxes.size()) {
        return QVariantMap{{QStringLiteral("valid"), true},
                           {QStringLiteral("inputType"), static_cast<int>(sdl3::BindTypeAxis)},
                           {QStringLiteral("inputAxis"), _nonGamepadAxes[axis - gamepadCount]},
                           {QStringLiteral("inputAxisMin"), -32768},
                           {QStringLiteral("inputAxisMax"), 32767},
                           {QStringLiteral("direct"), true}};
    }
    return invalidMap();
}

QVariantMap JoystickSDL::getButtonBinding(int button) const
{
    QMutexLocker lock(&_handleMutex);
    if (!_sdlGamepad || button < 0 || button > sdl3::kGamepadButtonMax) {
        return invalidMap();
    }
    return JoystickSDLUtils::findGamepadBinding(_sdlGamepad, [button](const sdl3::GamepadBinding &b) {
        return b.output_type == sdl3::BindTypeButton && b.output.button == button;
    });
}

// Splits the numbers as _getButton() does, so a button reported here is read from the same source
// there.
bool JoystickSDL::hasButton(int button) const
{
    QMutexLocker lock(&_handleMutex);
    if (_sdlGamepad && button >= 0 && button <= sdl3::kGamepadButtonMax) {
        return sdl3::GamepadHasButton(_sdlGamepad, button);
    }
    return _sdlJoystick && button >= 0 && button < sdl3::GetNumJoystickButtons(_sdlJoystick);
}

bool JoystickSDL::hasAxis(int axis) const
{
    QMutexLocker lock(&_handleMutex);
    // For the mapped part SDL is asked again; an extra axis needs only to lie within the two lists
    // together.
    if (_sdlGamepad && axis >= 0 && axis < _gamepadAxes.size()) {
        return sdl3::GamepadHasAxis(_sdlGamepad, _gamepadAxes[axis]);
    }
    return _sdlJoystick && axis >= 0 && axis < _gamepadAxes.size() + _nonGamepadAxes.size();
}

QString JoystickSDL::realGamepadType() const
{
    QMutexLocker lock(&_handleMutex);
    // The real type leaves out a type set by the mapping, so it can differ from gamepadType().
    return _sdlGamepad ? JoystickSDLUtils::gamepadTypeName(sdl3::GetRealGamepadType(_sdlGamepad)) : QString();
}

// Gives the text printed on a face button of this kind of pad, such as "Cross" for label 5 in the
// table above, and otherwise the ordinary label.
QString JoystickSDL::buttonLabelForType(int button) const
{
    QString label;
    {
        QMutexLocker lock(&_handleMutex);
        if (_sdlGamepad && button >= 0 && button <= sdl3::kGamepadButtonMax) {
            label = faceLabelName(sdl3::GetGamepadButtonLabelForType(sdl3::GetGamepadType(_sdlGamepad), button));
        }
    }
    // buttonLabel() takes the mutex itself, which is why the block above ends first.
    return label.isEmpty() ? buttonLabel(button) : label;
}

bool JoystickSDL::hasHaptic() const { return _gamepadCapability(sdl3::IsJoystickHaptic); }

// Returns 0 until hapticRumbleInit() has opened the haptic device, whatever the hardware offers.
int JoystickSDL::hapticEffectsCount() const
{
    QMutexLocker lock(&_handleMutex);
    return _sdlHaptic ? sdl3::GetMaxHapticEffects(_sdlHaptic) : 0;
}

bool JoystickSDL::hapticRumbleSupported() const
{
    QMutexLocker lock(&_handleMutex);
    return _sdlHaptic && sdl3::HapticRumbleSupported(_sdlHaptic);
}

// Can be called repeatedly: once the haptic handle is set, it returns true without touching the
// device. The handle is therefore kept only if rumble was set up as well.
bool JoystickSDL::hapticRumbleInit()
{
    QMutexLocker lock(&_handleMutex);
    if (_sdlHaptic) {
        return true;
    }
    if (!_sdlJoystick || !sdl3::IsJoystickHaptic(_sdlJoystick)) {
        return false;
    }
    _sdlHaptic = sdl3::OpenHapticFromJoystick(_sdlJoystick);
    if (!_sdlHaptic) {
        qCWarning(JoystickSDLLog).noquote() << "Failed to open haptic device:" << sdl3::GetError();
        return false;
    }
    if (!sdl3::InitHapticRumble(_sdlHaptic)) {
        qCWarning(JoystickSDLLog).noquote() << "Failed to init haptic rumble:" << sdl3::GetError();
        // Closed and cleared, so that the next call starts afresh instead of taking a
        // half-prepared device for a ready one.
        sdl3::CloseHaptic(_sdlHaptic);
        _sdlHaptic = nullptr;
        return false;
    }
    qCDebug(JoystickSDLLog) << "Haptic rumble initialized";
    return true;
}

bool JoystickSDL::hapticRumblePlay(float strength, quint32 durationMs)
{
    // Called before the lock because it takes the mutex itself. In between, _close() may run on
    // another thread, hence the second test of the handle below.
    if (!hapticRumbleInit()) {
        return false;
    }
    QMutexLocker lock(&_handleMutex);
    if (!_sdlHaptic || !sdl3::PlayHapticRumble(_sdlHaptic, strength, durationMs)) {
        qCWarning(JoystickSDLLog).noquote() << "Failed to play haptic rumble:" << sdl3::GetError();
        return false;
    }
    return true;
}

void JoystickSDL::hapticRumbleStop()
{
    QMutexLocker lock(&_handleMutex);
    if (_sdlHaptic) {
        sdl3::StopHapticRumble(_sdlHaptic);
    }
}

QString JoystickSDL::getMappingForGUID(const QString &guid) const
{
    return guid.isEmpty() ? QString() : QString::fromUtf8(sdl3::GetGamepadMappingForGUID(guid.toLatin1()));
}

// The common guard of the virtual input methods: input can be injected only into an open device
// that SDL lists as virtual. isVirtual() asks by instance id and takes no lock, so it can be used
// here.
bool JoystickSDL::_checkVirtualJoystick(const char *method) const
{
    // Called with _handleMutex held.
    if (!_sdlJoystick) {
        qCWarning(JoystickSDLLog).noquote() << method << "called with null joystick";
        return false;
    }
    if (!isVirtual()) {
        qCWarning(JoystickSDLLog).noquote() << method << "called on non-virtual joystick:" << name();
        return false;
    }
    return true;
}

// The value has to fit 16 bits: the cast would turn 40000 into -25536. SDL applies a virtual value
// at its next joystick update, so reading the axis straight after may still give the old one.
bool JoystickSDL::setVirtualAxis(int axis, int value)
{
    QMutexLocker lock(&_handleMutex);
    if (!_checkVirtualJoystick("setVirtualAxis")) {
        return false;
    }
    if (!sdl3::SetJoystickVirtualAxis(_sdlJoystick, axis, static_cast<int16_t>(value))) {
        qCDebug(JoystickSDLLog).noquote() << "Failed to set virtual axis" << axis << ":" << sdl3::GetError();
        return false;
    }
    return true;
}

bool JoystickSDL::setVirtualButton(int button, bool down)
{
    QMutexLocker lock(&_handleMutex);
    if (!_checkVirtualJoystick("setVirtualButton")) {
        return false;
    }
    if (!sdl3::SetJoystickVirtualButton(_sdlJoystick, button, down)) {
        qCDebug(JoystickSDLLog).noquote() << "Failed to set virtual button" << button << ":" << sdl3::GetError();
        return false;
    }
    return true;
}

bool JoystickSDL::setVirtualHat(int hat, quint8 value)
{
    QMutexLocker lock(&_handleMutex);
    if (!_checkVirtualJoystick("setVirtualHat")) {
        return false;
    }
    if (!sdl3::SetJoystickVirtualHat(_sdlJoystick, hat, value)) {
        qCDebug(JoystickSDLLog).noquote() << "Failed to set virtual hat" << hat << ":" << sdl3::GetError();
        return false;
    }
    return true;
}

// dx and dy are motion, not a position, and have to fit 16 bits each.
bool JoystickSDL::setVirtualBall(int ball, int dx, int dy)
{
    QMutexLocker lock(&_handleMutex);
    if (!_checkVirtualJoystick("setVirtualBall")) {
        return false;
    }
    if (!sdl3::SetJoystickVirtualBall(_sdlJoystick, ball, static_cast<int16_t>(dx), static_cast<int16_t>(dy))) {
        qCDebug(JoystickSDLLog).noquote() << "Failed to set virtual ball" << ball << ":" << sdl3::GetError();
        return false;
    }
    return true;
}

bool JoystickSDL::setVirtualTouchpad(int touchpad, int finger, bool down, float x, float y, float pressure)
{
    QMutexLocker lock(&_handleMutex);
    if (!_checkVirtualJoystick("setVirtualTouchpad")) {
        return false;
    }
    // Limits a value to 0 to 1: 1.2 becomes 1 and -0.3 becomes 0. NaN fails both comparisons, so
    // it is tested for by itself and becomes 0.
    const auto clamp = [](float value) {
        value = value > 1.0f ? 1.0f : value;
        return (value < 0.0f || std::isnan(value)) ? 0.0f : value;
    };
    const float cx = clamp(x), cy = clamp(y), cp = clamp(pressure);
    // NaN differs from everything, so a replaced NaN is logged here too.
    if (cx != x || cy != y || cp != pressure) {
        qCDebug(JoystickSDLLog) << "Virtual touchpad coordinates clamped: x" << x << "->" << cx << "y" << y << "->" << cy
                                << "pressure" << pressure << "->" << cp;
    }
    if (!sdl3::SetJoystickVirtualTouchpad(_sdlJoystick, touchpad, finger, down, cx, cy, cp)) {
        qCDebug(JoystickSDLLog).noquote() << "Failed to set virtual touchpad" << touchpad << "finger" << finger << ":"
                                          << sdl3::GetError();
        return false;
    }
    return true;
}

bool JoystickSDL::sendVirtualSensorData(int sensorType, float x, float y, float z)
{
    QMutexLocker lock(&_handleMutex);
    if (!_checkVirtualJoystick("sendVirtualSensorData")) {
        return false;
    }
    const float data[3] = {x, y, z};
    // The sample is stamped with SDL's own clock in nanoseconds at the moment of sending.
    if (!sdl3::SendJoystickVirtualSensorData(_sdlJoystick, sensorType, sdl3::GetTicksNS(), data, 3)) {
        qCDebug(JoystickSDLLog).noquote() << "Failed to send virtual sensor data:" << sdl3::GetError();
        return false;
    }
    return true;
}

// Unlike hasLED(), this and the next two need a gamepad handle, so a plain joystick with such a
// light answers false here but true there.
bool JoystickSDL::hasMonoLED() const
{
    QMutexLocker lock(&_handleMutex);
    return _sdlGamepad && sdl3::JoystickHasMonoLED(_sdlJoystick);
}

bool JoystickSDL::hasRGBLED() const
{
    QMutexLocker lock(&_handleMutex);
    return _sdlGamepad && sdl3::JoystickHasRGBLED(_sdlJoystick);
}

bool JoystickSDL::hasPlayerLED() const
{
    QMutexLocker lock(&_handleMutex);
    return _sdlGamepad && sdl3::JoystickHasPlayerLED(_sdlJoystick);
}

QString JoystickSDL::connectionState() const { return connectionType(); }

QVariantMap JoystickSDL::getAxisInitialState(int axis) const
{
    // Both keys are present from the start, so "value" can be read as 0 even when the state is not
    // valid.
    QVariantMap result{{QStringLiteral("valid"), false}, {QStringLiteral("value"), 0}};
    QMutexLocker lock(&_handleMutex);
    int16_t state = 0;
    if (_sdlJoystick && axis >= 0 && sdl3::GetJoystickAxisInitialState(_sdlJoystick, axis, &state)) {
        result[QStringLiteral("valid")] = true;
        result[QStringLiteral("value")] = static_cast<int>(state);
    }
    return result;
}

// Changes the mapping of this one device, whereas addMapping() adds to the mappings SDL keeps for
// all gamepads.
bool JoystickSDL::setMapping(const QString &mapping)
{
    QMutexLocker lock(&_handleMutex);
    if (!_sdlGamepad || mapping.isEmpty()) {
        return false;
    }
    if (!sdl3::SetGamepadMapping(sdl3::GetJoystickID(_sdlJoystick), mapping.toLocal8Bit())) {
        qCDebug(JoystickSDLLog).noquote() << "Failed to set gamepad mapping:" << sdl3::GetError();
        return false;
    }
    return true;
}

// SDL calls this on whichever thread raises the event, which can be a joystick's polling thread.
// Nothing is therefore done here directly: each event of interest is queued to a slot of the
// manager and handled in the manager's thread. The slots are found by name at run time, so a
// renamed slot or a changed parameter type still compiles but is no longer called.
bool sdlEventWatcher(void *, const sdl3::DeviceEvent &event)
{
    JoystickManager *manager = JoystickManager::instance();
    // Null while the application closes down; the event is then dropped.
    if (!manager) {
        return true;
    }
    using Kind = sdl3::DeviceEvent::Kind;
    switch (event.kind) {
    case Kind::JoystickAdded:
    case Kind::JoystickRemoved:
        qCInfo(JoystickSDLLog).noquote() << (event.kind == Kind::JoystickAdded ? "SDL event: Joystick added, instance ID:"
                                                                               : "SDL event: Joystick removed, instance ID:")
                                         << event.which;
        // The event only triggers a scan, and the scan looks at all devices. Several events in a
        // row therefore cause extra scans but no wrong result.
        QMetaObject::invokeMethod(manager, "_checkForAddedOrRemovedJoysticks", Qt::QueuedConnection);
        break;
    case Kind::BatteryUpdated:
        qCDebug(JoystickSDLLog) << "Battery updated for joystick" << event.which << "state:" << event.powerState
                                << "percent:" << event.percent;
        QMetaObject::invokeMethod(manager, "_handleBatteryUpdated", Qt::QueuedConnection, Q_ARG(int, event.which));
        break;
    case Kind::UpdateComplete:
        QMetaObject::invokeMethod(manager, "_handleUpdateComplete", Qt::QueuedConnection, Q_ARG(int, event.which));
        break;
    // A gamepad is also announced as a joystick, so acting on this event too would scan twice for
    // one device.
    case Kind::GamepadAdded:
        qCDebug(JoystickSDLLog) << "SDL event: Gamepad added (ignored, handled via joystick event), instance ID:" << event.which;
        break;
    case Kind::GamepadRemoved:
        qCDebug(JoystickSDLLog) << "SDL event: Gamepad removed (ignored, handled via joystick event), instance ID:" << event.which;
        break;
    case Kind::GamepadRemapped:
        qCDebug(JoystickSDLLog) << "Gamepad remapped:" << event.which;
        QMetaObject::invokeMethod(manager, "_handleGamepadRemapped", Qt::QueuedConnection, Q_ARG(int, event.which));
        break;
    case Kind::TouchpadDown:
    case Kind::TouchpadMotion:
    case Kind::TouchpadUp:
        // The three kinds share one slot. Down and motion both arrive with the finger down as
        // true, and only the up event as false.
        QMetaObject::invokeMethod(manager, "_handleTouchpadEvent", Qt::QueuedConnection, Q_ARG(int, event.which),
                                  Q_ARG(int, event.touchpad), Q_ARG(int, event.finger),
                                  Q_ARG(bool, event.kind != Kind::TouchpadUp), Q_ARG(float, event.x),
                                  Q_ARG(float, event.y), Q_ARG(float, event.pressure));
        break;
    case Kind::SensorUpdate:
        // The three values are passed singly and copied into the queued call, as the event itself
        // is gone by the time the slot runs.
        QMetaObject::invokeMethod(manager, "_handleSensorUpdate", Qt::QueuedConnection, Q_ARG(int, event.which),
                                  Q_ARG(int, event.sensor), Q_ARG(float, event.data[0]), Q_ARG(float, event.data[1]),
                                  Q_ARG(float, event.data[2]));
        break;
    default:
        break;
    }
    return true;
}
