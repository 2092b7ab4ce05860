#pragma once

#include "Joystick/JoystickAxis.h"
#include "Settings/JoystickSettings.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include "mavlink_enums.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QMutex>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtCore/QThread>
#include <QtCore/QVariantMap>
#include <QtGui/QVector3D>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <atomic>
#include <functional>
#include <mutex>

class AssignedButtonAction;
class AvailableButtonAction;
class MavlinkActionManager;
class QmlObjectListModel;
class Vehicle;

OBK_DECLARE_LOGGING_CATEGORY(JoystickLog)
OBK_DECLARE_LOGGING_CATEGORY(JoystickVerboseLog)

// One game controller and, at once, the thread that polls it. The device itself is reached only
// through the pure operations (_open ... _getHat) a back end implements; the optional capabilities
// answer "not there" here.
//
// The thread runs while it flies a vehicle, while it is being calibrated, or while raw input is
// captured; each reason is counted in _pollingFlags or _rawInputCaptureCount. Output is paced on
// deadlines of the program's clock (OBKClock), so a rate setting is the rate on the wire.
class Joystick : public QThread
{
    Q_OBJECT
    Q_MOC_INCLUDE("QmlControls/QmlObjectListModel.h")
    QML_ELEMENT
    QML_UNCREATABLE("")

    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(JoystickSettings *settings READ settings CONSTANT)
    Q_PROPERTY(int axisCount READ axisCount CONSTANT)
    Q_PROPERTY(int buttonCount READ buttonCount CONSTANT)
    Q_PROPERTY(bool requiresCalibration READ requiresCalibration CONSTANT)
    Q_PROPERTY(bool hasRumble READ hasRumble CONSTANT)
    Q_PROPERTY(bool hasRumbleTriggers READ hasRumbleTriggers CONSTANT)
    Q_PROPERTY(bool hasLED READ hasLED CONSTANT)
    Q_PROPERTY(QString guid READ guid CONSTANT)
    Q_PROPERTY(quint16 vendorId READ vendorId CONSTANT)
    Q_PROPERTY(quint16 productId READ productId CONSTANT)
    Q_PROPERTY(QString serial READ serial CONSTANT)
    Q_PROPERTY(QString deviceType READ deviceType CONSTANT)
    Q_PROPERTY(int playerIndex READ playerIndex WRITE setPlayerIndex NOTIFY playerIndexChanged)
    Q_PROPERTY(int batteryPercent READ batteryPercent NOTIFY batteryStateChanged)
    Q_PROPERTY(QString powerState READ powerState NOTIFY batteryStateChanged)
    Q_PROPERTY(bool isGamepad READ isGamepad CONSTANT)
    Q_PROPERTY(QString gamepadType READ gamepadType CONSTANT)
    Q_PROPERTY(QString path READ path CONSTANT)
    Q_PROPERTY(bool isVirtual READ isVirtual CONSTANT)
    Q_PROPERTY(quint16 firmwareVersion READ firmwareVersion CONSTANT)
    Q_PROPERTY(QString connectionType READ connectionType CONSTANT)
    Q_PROPERTY(int ballCount READ ballCount CONSTANT)
    Q_PROPERTY(const QmlObjectListModel *assignableActions READ assignableActions NOTIFY assignableActionsChanged)
    Q_PROPERTY(QString disabledActionName READ disabledActionName CONSTANT)
    Q_PROPERTY(QStringList assignableActionTitles READ assignableActionTitles NOTIFY assignableActionsChanged)
    Q_PROPERTY(QStringList buttonActions READ buttonActions NOTIFY buttonActionsChanged)
    Q_PROPERTY(QString buttonActionNone READ buttonActionNone CONSTANT)
    Q_PROPERTY(QString linkedGroupId READ linkedGroupId WRITE setLinkedGroupId NOTIFY linkedGroupChanged)
    Q_PROPERTY(QString linkedGroupRole READ linkedGroupRole WRITE setLinkedGroupRole NOTIFY linkedGroupChanged)

public:
    enum HatDirection {
        HatCentered = 0,
        HatUp = 1,
        HatRight = 2,
        HatDown = 4,
        HatLeft = 8,
        HatRightUp = HatRight | HatUp,
        HatRightDown = HatRight | HatDown,
        HatLeftUp = HatLeft | HatUp,
        HatLeftDown = HatLeft | HatDown
    };
    Q_ENUM(HatDirection)

    enum GamepadButton {
        ButtonA = 0,
        ButtonB,
        ButtonX,
        ButtonY,
        ButtonBack,
        ButtonGuide,
        ButtonStart,
        ButtonLeftStick,
        ButtonRightStick,
        ButtonLeftShoulder,
        ButtonRightShoulder,
        ButtonDPadUp,
        ButtonDPadDown,
        ButtonDPadLeft,
        ButtonDPadRight
    };
    Q_ENUM(GamepadButton)

    enum GamepadAxis { AxisLeftX = 0, AxisLeftY, AxisRightX, AxisRightY, AxisTriggerLeft, AxisTriggerRight };
    Q_ENUM(GamepadAxis)

    enum PollingFlags { PollingNone = 0, PollingForVehicle = 1, PollingForConfiguration = 2 };

    // Per-button event state; not published to QML.
    enum ButtonEvent_t { BUTTON_UP_TRANSITION = 0, BUTTON_DOWN_TRANSITION, BUTTON_REPEAT, BUTTON_NONE };

    // What a joystick asks of the joystick manager. The manager installs them at start-up (a lower
    // object cannot call up into its owner); tests install their own. Every function may be empty.
    // activeJoystickEnabledForActiveVehicle is called from polling threads during a cycle: it must
    // be thread-safe and never wait for the main thread (which may be waiting for that cycle).
    // checkForAddedOrRemovedJoysticks is always called on the main thread, through a queued call.
    struct ManagerHooks
    {
        std::function<bool()> activeJoystickEnabledForActiveVehicle;
        std::function<bool(Vehicle *)> joystickEnabledForVehicle;
        std::function<void(bool)> setActiveJoystickEnabledForActiveVehicle;
        std::function<Joystick *()> activeJoystick;
        std::function<void()> checkForAddedOrRemovedJoysticks;
    };
    static void setManagerHooks(const ManagerHooks &hooks);
    // Extra button actions of the program's edition (name, can repeat), listed after the built-in ones.
    using CustomActionsSource = std::function<QList<QPair<QString, bool>>()>;
    static void setCustomActionsSource(CustomActionsSource source);

    Joystick(const QString &name, int axisCount, int buttonCount, int hatCount, QObject *parent = nullptr);
    // Ends the thread too, but by then a back end's part is gone: a back end calls stop() in its
    // own destructor so that the loop never reaches a device operation of a destroyed object.
    ~Joystick() override;

    Q_DISABLE_COPY_MOVE(Joystick)

    QString name() const { return _name; }
    JoystickSettings *settings() { return &_joystickSettings; }
    int axisCount() const { return _axisCount; }
    int buttonCount() const { return _totalButtonCount; }
    const QmlObjectListModel *assignableActions() const { return _availableButtonActions; }
    QmlObjectListModel *availableButtonActions() { return _availableButtonActions; }
    QString disabledActionName() const { return buttonActionNone(); }
    QStringList assignableActionTitles() const { return _availableActionTitles; }
    QStringList buttonActions() const;
    QString buttonActionNone() const;
    QString linkedGroupId() const { return _linkedGroupId; }
    void setLinkedGroupId(const QString &groupId);
    QString linkedGroupRole() const { return _linkedGroupRole; }
    void setLinkedGroupRole(const QString &role);

    // Device capabilities: the base answers say the device lacks them.
    virtual bool requiresCalibration() const { return true; }
    virtual bool hasRumble() const { return false; }
    virtual bool hasRumbleTriggers() const { return false; }
    virtual bool hasLED() const { return false; }
    virtual QString guid() const { return {}; }
    virtual quint16 vendorId() const { return 0; }
    virtual quint16 productId() const { return 0; }
    virtual QString serial() const { return {}; }
    virtual QString deviceType() const { return {}; }
    virtual int playerIndex() const { return -1; }
    virtual void setPlayerIndex(int index) { Q_UNUSED(index) }
    virtual int batteryPercent() const { return -1; }
    virtual QString powerState() const { return {}; }
    virtual bool isGamepad() const { return false; }
    virtual QString gamepadType() const { return {}; }
    virtual QString path() const { return {}; }
    virtual bool isVirtual() const { return false; }
    virtual quint16 firmwareVersion() const { return 0; }
    virtual QString connectionType() const { return {}; }
    virtual int ballCount() const { return 0; }

    Q_INVOKABLE void setButtonRepeat(int button, bool repeat);
    Q_INVOKABLE bool getButtonRepeat(int button);
    Q_INVOKABLE void setButtonAction(int button, const QString &action);
    Q_INVOKABLE QString getButtonAction(int button);

    Q_INVOKABLE virtual void rumble(quint16 lowFreq, quint16 highFreq, quint32 durationMs)
    {
        Q_UNUSED(lowFreq) Q_UNUSED(highFreq) Q_UNUSED(durationMs)
    }
    Q_INVOKABLE virtual void rumbleTriggers(quint16 left, quint16 right, quint32 durationMs)
    {
        Q_UNUSED(left) Q_UNUSED(right) Q_UNUSED(durationMs)
    }
    Q_INVOKABLE virtual void setLED(quint8 red, quint8 green, quint8 blue)
    {
        Q_UNUSED(red) Q_UNUSED(green) Q_UNUSED(blue)
    }
    Q_INVOKABLE virtual QString axisLabel(int axis) const { Q_UNUSED(axis) return {}; }
    Q_INVOKABLE virtual QString buttonLabel(int button) const { Q_UNUSED(button) return {}; }
    Q_INVOKABLE virtual QString getMapping() const { return {}; }
    Q_INVOKABLE virtual bool addMapping(const QString &mapping) { Q_UNUSED(mapping) return false; }
    Q_INVOKABLE virtual bool hasGyroscope() const { return false; }
    Q_INVOKABLE virtual bool hasAccelerometer() const { return false; }
    Q_INVOKABLE virtual bool setGyroscopeEnabled(bool enabled) { Q_UNUSED(enabled) return false; }
    Q_INVOKABLE virtual bool setAccelerometerEnabled(bool enabled) { Q_UNUSED(enabled) return false; }
    Q_INVOKABLE virtual QVector3D gyroscopeData() const { return {}; }
    Q_INVOKABLE virtual QVector3D accelerometerData() const { return {}; }
    Q_INVOKABLE virtual float gyroscopeDataRate() const { return 0.0F; }
    Q_INVOKABLE virtual float accelerometerDataRate() const { return 0.0F; }
    Q_INVOKABLE virtual int touchpadCount() const { return 0; }
    Q_INVOKABLE virtual int touchpadFingerCount(int touchpad) const { Q_UNUSED(touchpad) return 0; }
    Q_INVOKABLE virtual QVariantMap getTouchpadFinger(int touchpad, int finger) const
    {
        Q_UNUSED(touchpad) Q_UNUSED(finger) return {};
    }
    Q_INVOKABLE virtual QVariantMap getBall(int ball) const { Q_UNUSED(ball) return {}; }
    Q_INVOKABLE virtual bool sendEffect(const QByteArray &data) { Q_UNUSED(data) return false; }
    Q_INVOKABLE virtual QVariantMap getAxisBinding(int axis) const { Q_UNUSED(axis) return {}; }
    Q_INVOKABLE virtual QVariantMap getButtonBinding(int button) const { Q_UNUSED(button) return {}; }
    Q_INVOKABLE virtual bool hasButton(int button) const { Q_UNUSED(button) return false; }
    Q_INVOKABLE virtual bool hasAxis(int axis) const { Q_UNUSED(axis) return false; }
    Q_INVOKABLE virtual QString realGamepadType() const { return {}; }
    Q_INVOKABLE virtual QString buttonLabelForType(int button) const { Q_UNUSED(button) return {}; }
    Q_INVOKABLE virtual bool hasHaptic() const { return false; }
    Q_INVOKABLE virtual int hapticEffectsCount() const { return 0; }
    Q_INVOKABLE virtual bool hapticRumbleSupported() const { return false; }
    Q_INVOKABLE virtual bool hapticRumbleInit() { return false; }
    Q_INVOKABLE virtual bool hapticRumblePlay(float strength, quint32 durationMs)
    {
        Q_UNUSED(strength) Q_UNUSED(durationMs) return false;
    }
    Q_INVOKABLE virtual void hapticRumbleStop() {}
    Q_INVOKABLE virtual QString getMappingForGUID(const QString &guid) const { Q_UNUSED(guid) return {}; }
    Q_INVOKABLE virtual bool setVirtualAxis(int axis, int value) { Q_UNUSED(axis) Q_UNUSED(value) return false; }
    Q_INVOKABLE virtual bool setVirtualButton(int button, bool down)
    {
        Q_UNUSED(button) Q_UNUSED(down) return false;
    }
    Q_INVOKABLE virtual bool setVirtualHat(int hat, quint8 value) { Q_UNUSED(hat) Q_UNUSED(value) return false; }
    Q_INVOKABLE virtual bool setVirtualBall(int ball, int dx, int dy)
    {
        Q_UNUSED(ball) Q_UNUSED(dx) Q_UNUSED(dy) return false;
    }
    Q_INVOKABLE virtual bool setVirtualTouchpad(int touchpad, int finger, bool down, float x, float y, float pressure)
    {
        Q_UNUSED(touchpad) Q_UNUSED(finger) Q_UNUSED(down) Q_UNUSED(x) Q_UNUSED(y) Q_UNUSED(pressure) return false;
    }
    Q_INVOKABLE virtual bool sendVirtualSensorData(int sensorType, float x, float y, float z)
    {
        Q_UNUSED(sensorType) Q_UNUSED(x) Q_UNUSED(y) Q_UNUSED(z) return false;
    }
    Q_INVOKABLE virtual bool hasMonoLED() const { return false; }
    Q_INVOKABLE virtual bool hasRGBLED() const { return false; }
    Q_INVOKABLE virtual bool hasPlayerLED() const { return false; }
    Q_INVOKABLE virtual QString connectionState() const { return {}; }
    Q_INVOKABLE virtual QVariantMap getAxisInitialState(int axis) const { Q_UNUSED(axis) return {}; }
    Q_INVOKABLE virtual bool setMapping(const QString &mapping) { Q_UNUSED(mapping) return false; }

    Q_INVOKABLE void startConfiguration() { _startPollingForConfiguration(); }
    Q_INVOKABLE void stopConfiguration() { _stopPollingForConfiguration(); }
    Q_INVOKABLE void startRawInputCapture();
    Q_INVOKABLE void stopRawInputCapture();

    // Asks the loop to end and waits for it, whatever the polling flags.
    void stop();

    // Called by the joystick manager.
    void _startPollingForActiveVehicle();
    void _startPollingForVehicle(Vehicle &vehicle);
    void _stopAllPollingForVehicle();
    // Called by the calibration controller (and the two invokables above).
    void _startPollingForConfiguration();
    void _stopPollingForConfiguration();
    // For calibration controllers: two may calibrate at once (a page opening over another starts
    // before the old one is deleted), so they are counted; the first to join starts the polling for
    // configuration and the last to leave stops it.
    void _joinConfiguration();
    void _leaveConfiguration();

    int pollingFlags() const { return _pollingFlags.load(); }
    Vehicle *pollingVehicle() const { return _pollingVehicle.load(); }
    bool pollingThreadRunning() const { return isRunning(); }

    // Axis mapping and calibration, as the calibration controller writes them.
    void _setJoystickAxisForAxisFunction(AxisFunction_t function, int axis);
    int _getJoystickAxisForAxisFunction(AxisFunction_t function) const;
    void _remapAxisFunctionsForTransmitterMode(int fromMode, int toMode);
    AxisCalibration_t _getAxisCalibration(int axis) const;
    void _setAxisCalibration(int axis, const AxisCalibration_t &calibration);

    // Settings storage.
    void _loadFromSettingsIntoCalibrationData();
    void _saveFromCalibrationDataIntoSettings();

    bool _validAxis(int axis) const;
    bool _validButton(int button) const;

    int _findAvailableButtonActionIndex(const QString &action) const;

    // Half the shorter of the axis and button periods: how long the loop sleeps between cycles
    // when only raw input is captured.
    int _pollSleepMsecs();
    // When the cycle after one ending at `nowMsecs` is due, on the program's clock (OBKClock).
    qint64 _nextCycleMsecs(qint64 nowMsecs);

    // The process-wide throttle accumulator of throttle smoothing.
    static float throttleAccumulator();

signals:
    void buttonActionsChanged();
    void assignableActionsChanged();
    void playerIndexChanged();
    void batteryStateChanged();
    void connectionStateChanged(const QString &newState);
    void linkedGroupChanged();
    void axisValues(float roll, float pitch, float yaw, float throttle);

    void startContinuousZoom(int direction);
    void stopContinuousZoom();
    void stepZoom(int direction);
    void startContinuousFocus(int direction);
    void stopContinuousFocus();
    void stepFocus(int direction);
    void stepCamera(int direction);
    void stepStream(int direction);
    void triggerCamera();
    void startVideoRecord();
    void stopVideoRecord();
    void toggleVideoRecord();
    void gimbalPitchStart(int direction);
    void gimbalYawStart(int direction);
    void gimbalPitchStop();
    void gimbalYawStop();
    void centerGimbal();
    void gimbalYawLock(bool lock);
    void setArmed(bool arm);
    void setVtolInFwdFlight(bool set);
    void setFlightMode(const QString &flightMode);
    void emergencyStop();
    void gripperAction(GRIPPER_ACTIONS gripperAction);
    void landingGearDeploy();
    void landingGearRetract();
    void motorInterlock(bool enable);
    void unknownAction(const QString &action);

    void vehicleJoystickData(float roll, float pitch, float yaw, float throttle, quint16 buttonsLow,
                             quint16 buttonsHigh, float gimbalPitch, float gimbalYaw);
    void rawChannelValuesChanged(const QList<int> &channelValues);
    void rawButtonPressedChanged(int index, bool pressed);
    void rawInputChanged(const QList<float> &axes, const QList<bool> &buttons);
    void gyroscopeDataUpdated(const QVector3D &data);
    void accelerometerDataUpdated(const QVector3D &data);
    void touchpadEvent(int touchpad, int finger, bool down, float x, float y, float pressure);
    void mappingRemapped();
    void updateComplete();

protected:
    // The device, implemented by a back end. Called only on the polling thread.
    virtual bool _open() = 0;
    virtual void _close() = 0;
    virtual bool _update() = 0;
    virtual bool _getButton(int button) const = 0;
    virtual int _getAxis(int axis) const = 0;
    virtual bool _getHat(int hat, int direction) const = 0;

    void run() override;

    // One cycle's work, as the loop calls them; protected so a test device can drive them directly.
    void _handleButtons();
    void _handleAxis();
    Vehicle *_flyingVehicle();
    void _executeButtonAction(const QString &action, ButtonEvent_t buttonEvent);
    void _updateButtonEventState(int button, bool pressed, ButtonEvent_t &eventState);
    void _updateButtonEventStates(QList<ButtonEvent_t> &buttonEventStates);
    void _buildAvailableButtonsActionList(Vehicle *vehicle);

    void _startPollingThread();
    void _stopPollingThread();
    void _requestExit();

    void _loadAxisSettings(bool calibrated, int transmitterMode);
    void _loadButtonSettings();
    void _saveAxisSettings(int transmitterMode);
    void _saveButtonSettings();
    void _clearAxisSettings();
    void _clearButtonSettings();
    void _resetFunctionToAxisMap();
    void _resetAxisCalibrationData();
    void _resetButtonActionData();

    ButtonEvent_t _buttonEventState(int button) const { return _buttonEventStates.value(button, BUTTON_NONE); }

    QString _name;
    int _axisCount = 0;
    int _buttonCount = 0;
    int _hatCount = 0;
    int _hatButtonCount = 0;
    int _totalButtonCount = 0;

private slots:
    void _flightModesChanged();

private:
    // What the polling cycle reads of the settings, copied whenever one of them changes: a cycle
    // then takes one short lock instead of a fact's lock and a variant copy per setting.
    struct CycleSettings
    {
        double axisFrequencyHz = 25.0;
        double buttonFrequencyHz = 5.0;
        double exponentialPct = 0.0;
        bool calibrated = false;
        bool useDeadband = false;
        bool throttleModeCenterZero = false;
        bool negativeThrust = false;
        bool circleCorrection = false;
        bool throttleSmoothing = false;
        bool rcOverride = false;
        bool pitchExtension = false;
        bool rollExtension = false;
        std::array<bool, 6> additionalAxes{};
    };
    void _refreshCycleSettings();
    CycleSettings _cycleSettings() const;

    static QString _pollingFlagsText(int flags);
    bool _managerAllowsActiveJoystick() const;
    bool _axisStepDue(int periodMsecs);
    void _startRepeatDeadlines();
    void _resetAxisDeadline();
    void _waitForCycle(qint64 dueMsecs);
    void _postButtonAction(const QString &action, ButtonEvent_t buttonEvent);
    void _emitRawInput();
    void _requestRescan();
    void _connectVehicle(Vehicle *vehicle);
    void _disconnectVehicle(Vehicle *vehicle);
    void _writeLinkedGroupKey(const QString &key, const QString &value);
    void _addPlaceholderAction(const QString &action);

    std::atomic<int> _pollingFlags{PollingNone};
    std::atomic<Vehicle *> _pollingVehicle{nullptr};

    QList<AxisCalibration_t> _axisCalibration;
    QList<ButtonEvent_t> _buttonEventStates;
    // Written on the main thread, read by the button pass: both sides hold the lock.
    mutable QMutex _assignmentLock;
    // Held by the polling thread for one cycle's work; taken once after the vehicle pointer is
    // cleared so that no cycle still uses a vehicle the caller is about to release.
    QMutex _cycleLock;
    QList<AssignedButtonAction *> _assignedButtonActions;

    MavlinkActionManager *_mavlinkActionManager = nullptr;
    QmlObjectListModel *_availableButtonActions = nullptr;
    JoystickSettings _joystickSettings;
    std::array<int, maxAxisFunction> _functionToAxisMap{};
    // Clock time (OBKClock) at which the next axis step is due; -1 before the loop starts.
    qint64 _axisNextDueMsecs = -1;
    QStringList _availableActionTitles;

    // Written on whichever thread changes a setting (the main thread, as a rule), read by the loop.
    mutable std::mutex _cycleSettingsMutex;
    CycleSettings _cycleSettingsCopy;

    std::atomic<bool> _exitThread{false};
    // The loop's one wait between cycles is a wait on this word; stop() changes it to cut the
    // wait short.
    std::atomic<uint32_t> _wakeWord{0};
    std::atomic<bool> _runReturned{false};
    std::atomic<int> _rawInputCaptureCount{0};
    // Calibration controllers polling for configuration (main thread only).
    int _configurationControllers = 0;

    QString _linkedGroupId;
    QString _linkedGroupRole;
};
