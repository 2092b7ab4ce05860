/*
 * Declares the joystick that is backed by SDL handles. Discovery hands out instances keyed by
 * name, and the overrides answer the base class's questions about one device. The polling thread
 * and the interface share three handles, which start out null and are guarded by a single mutex.
 * The instance id sits outside that lock as an atomic. Sensor samples take a path of their own:
 * they are pushed in through the two record setters, and a flag per sensor tells whether a sample
 * is valid.
 */
#pragma once

#include "Joystick.h"
#include "SDLCompat.h"

#include <QtCore/QMap>
#include <QtCore/QMutex>
#include <QtCore/QVariantList>

#include <atomic>

// A joystick or gamepad that SDL reports. Gamepads (SDL has a mapping for them) are read through
// SDL's gamepad calls, so their sticks and buttons have fixed meanings; other devices raw.
class JoystickSDL : public Joystick
{
    Q_OBJECT

public:
    // The two axis lists are stored in const members, so the split between gamepad axes and other
    // axes is fixed for the life of the object.
    JoystickSDL(const QString &name, const QList<int> &gamepadAxes, const QList<int> &nonGamepadAxes,
                int buttonCount, int hatCount, int instanceId, QObject *parent = nullptr);
    ~JoystickSDL() override;

    // Scans SDL's devices; the caller owns the joysticks returned, by unique name.
    static QMap<QString, Joystick *> discover();
    // Forgets the previous scan (its joysticks are gone).
    static void clearDiscoveryCache();

    // Load and store are each atomic, so a reader on another thread sees either the old id or the
    // new one without taking the handle lock. The id may already have been replaced by the time
    // the caller uses it.
    int instanceId() const { return _instanceId.load(); }
    void setInstanceId(int instanceId) { _instanceId.store(instanceId); }

    // Sensor samples delivered by the manager from SDL's events.
    void setGyroscopeRecord(float x, float y, float z);
    void setAccelerometerRecord(float x, float y, float z);

    Q_INVOKABLE QVariantList detectAxisDrift(int threshold) const;
    // Callers that pass no threshold get 8000, about 24 percent of 32767, the highest value of an
    // SDL axis.
    Q_INVOKABLE QVariantList detectAxisDrift() const { return detectAxisDrift(8000); }

    // The const queries can still take the lock, because _handleMutex is mutable.
    bool requiresCalibration() const override;
    bool hasRumble() const override;
    bool hasRumbleTriggers() const override;
    bool hasLED() const override;
    QString guid() const override;
    quint16 vendorId() const override;
    quint16 productId() const override;
    QString serial() const override;
    QString deviceType() const override;
    int playerIndex() const override;
    void setPlayerIndex(int index) override;
    int batteryPercent() const override;
    QString powerState() const override;
    bool isGamepad() const override;
    QString gamepadType() const override;
    QString path() const override;
    bool isVirtual() const override;
    quint16 firmwareVersion() const override;
    QString connectionType() const override;
    int ballCount() const override;
    void rumble(quint16 lowFreq, quint16 highFreq, quint32 durationMs) override;
    void rumbleTriggers(quint16 left, quint16 right, quint32 durationMs) override;
    void setLED(quint8 red, quint8 green, quint8 blue) override;
    QString axisLabel(int axis) const override;
    QString buttonLabel(int button) const override;
    QString getMapping() const override;
    bool addMapping(const QString &mapping) override;
    bool hasGyroscope() const override;
    bool hasAccelerometer() const override;
    bool setGyroscopeEnabled(bool enabled) override;
    bool setAccelerometerEnabled(bool enabled) override;
    QVector3D gyroscopeData() const override;
    QVector3D accelerometerData() const override;
    float gyroscopeDataRate() const override;
    float accelerometerDataRate() const override;
    int touchpadCount() const override;
    int touchpadFingerCount(int touchpad) const override;
    QVariantMap getTouchpadFinger(int touchpad, int finger) const override;
    QVariantMap getBall(int ball) const override;
    bool sendEffect(const QByteArray &data) override;
    QVariantMap getAxisBinding(int axis) const override;
    QVariantMap getButtonBinding(int button) const override;
    bool hasButton(int button) const override;
    bool hasAxis(int axis) const override;
    QString realGamepadType() const override;
    QString buttonLabelForType(int button) const override;
    bool hasHaptic() const override;
    int hapticEffectsCount() const override;
    bool hapticRumbleSupported() const override;
    bool hapticRumbleInit() override;
    bool hapticRumblePlay(float strength, quint32 durationMs) override;
    void hapticRumbleStop() override;
    QString getMappingForGUID(const QString &guid) const override;
    // Values arrive as int, while the sdl3 call takes a 16-bit value, so only -32768 to 32767 can
    // be represented.
    bool setVirtualAxis(int axis, int value) override;
    bool setVirtualButton(int button, bool down) override;
    bool setVirtualHat(int hat, quint8 value) override;
    // The sdl3 functions for virtual balls, touchpads and sensors fail with an SDL error, unlike
    // those for virtual axes, buttons and hats.
    bool setVirtualBall(int ball, int dx, int dy) override;
    bool setVirtualTouchpad(int touchpad, int finger, bool down, float x, float y, float pressure) override;
    bool sendVirtualSensorData(int sensorType, float x, float y, float z) override;
    bool hasMonoLED() const override;
    bool hasRGBLED() const override;
    bool hasPlayerLED() const override;
    QString connectionState() const override;
    QVariantMap getAxisInitialState(int axis) const override;
    bool setMapping(const QString &mapping) override;

private:
    bool _open() override;
    void _close() override;
    bool _update() override;
    bool _getButton(int button) const override;
    int _getAxis(int axis) const override;
    bool _getHat(int hat, int direction) const override;

    bool _checkVirtualJoystick(const char *method) const;
    // QMutex is not recursive: a thread that already holds _handleMutex blocks itself if it calls
    // a method that takes the lock again.
    int _readAxisLocked(int axis) const;
    QVector3D _sensorData(int sensor, const char *what) const;
    bool _setSensorEnabled(int sensor, bool enabled, const char *what);
    // The parameter is a plain function pointer, so an sdl3 query such as JoystickHasRGBLED fits
    // directly, but a lambda with captures does not.
    bool _gamepadCapability(bool (*capability)(sdl3::Joystick *)) const;

    const QList<int> _gamepadAxes;
    const QList<int> _nonGamepadAxes;
    std::atomic<int> _instanceId;

    // The polling thread opens and closes the device while the interface queries it: every
    // use of a handle holds this lock, so no query reads a handle being released.
    mutable QMutex _handleMutex;
    sdl3::Joystick *_sdlJoystick = nullptr;
    sdl3::Gamepad *_sdlGamepad = nullptr;
    // A haptic device opened from a joystick has its own handle and its own close call, which
    // belongs before the joystick is closed.
    sdl3::Haptic *_sdlHaptic = nullptr;

    // These are plain floats, so unlike the flags below they are not protected by being atomic.
    float _gyroscope[3] = {0, 0, 0};
    float _accelerometer[3] = {0, 0, 0};
    // Both flags start false, which lets the zeros of a new object be told apart from a real
    // sample of zero.
    std::atomic<bool> _gyroscopeValid{false};
    std::atomic<bool> _accelerometerValid{false};
};

// SDL's device events, posted to the joystick manager.
bool sdlEventWatcher(void *userdata, const sdl3::DeviceEvent &event);
