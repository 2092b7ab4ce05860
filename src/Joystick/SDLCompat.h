#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <cstdint>

// The joystick code is written against the SDL 3 calls; Debian ships SDL 2.26. This thin
// adapter offers the SDL 3 calls we use, under their SDL 3 names in the namespace sdl3, mapped
// onto SDL 2. Where SDL 2 has no equivalent the call answers what SDL 3 answers for a device
// without the capability: devices are reached through their index, gamepad buttons stop at
// 20, battery percentages are -1, connection states are "unknown", bindings are read one
// output at a time, and virtual balls, touchpads, sensors, mono and player LEDs and update-
// complete events are not supported. Only this file and its .cc include SDL itself.

struct _SDL_Joystick;
struct _SDL_GameController;
struct _SDL_Haptic;
union SDL_Event;

namespace sdl3 {

using Joystick = _SDL_Joystick;
using Gamepad = _SDL_GameController;
using Haptic = _SDL_Haptic;
using JoystickID = int32_t;

// SDL 3 values the program names.
enum GamepadBindingType { BindTypeNone = 0, BindTypeButton = 1, BindTypeAxis = 2, BindTypeHat = 3 };
enum SensorType { SensorAccel = 1, SensorGyro = 2, SensorAccelL = 3, SensorGyroL = 4, SensorAccelR = 5, SensorGyroR = 6 };
enum PowerState { PowerError = -1, PowerUnknown = 0, PowerOnBattery, PowerNoBattery, PowerCharging, PowerCharged };
enum ButtonLabel { LabelUnknown = 0, LabelA, LabelB, LabelX, LabelY, LabelCross, LabelCircle, LabelSquare, LabelTriangle };
constexpr int kGamepadAxisCount = 6;
constexpr int kGamepadButtonMax = 25;     // last SDL 3 gamepad button
constexpr int kSdl2GamepadButtonCount = 21;

struct GamepadBinding {
    GamepadBindingType input_type = BindTypeNone;
    struct {
        int button = 0;
        struct { int axis = 0; int axis_min = 0; int axis_max = 0; } axis;
        struct { int hat = 0; int hat_mask = 0; } hat;
    } input;
    GamepadBindingType output_type = BindTypeNone;
    struct {
        int button = 0;
        struct { int axis = 0; int axis_min = 0; int axis_max = 0; } axis;
    } output;
};

// Events the joystick code follows, with their fields copied out of SDL's event.
struct DeviceEvent {
    enum Kind { Other, JoystickAdded, JoystickRemoved, BatteryUpdated, UpdateComplete, GamepadAdded,
                GamepadRemoved, GamepadRemapped, TouchpadDown, TouchpadMotion, TouchpadUp, SensorUpdate };
    Kind kind = Other;
    JoystickID which = 0;
    int powerState = PowerUnknown;
    int percent = -1;
    int touchpad = 0;
    int finger = 0;
    float x = 0, y = 0, pressure = 0;
    int sensor = 0;
    float data[3] = {0, 0, 0};
};
using EventWatch = bool (*)(void *userdata, const DeviceEvent &event);

const char *GetError();
bool SetHint(const char *name, const char *value);
bool InitSubSystem();   // joystick and gamepad
void QuitSubSystem();
bool AddEventWatch(EventWatch watch, void *userdata);
void RemoveEventWatch(EventWatch watch, void *userdata);
void PumpEvents();
void UpdateJoysticks();
void UpdateGamepads();
void LockJoysticks();
void UnlockJoysticks();
uint64_t GetTicksNS();

// Device list; false when SDL cannot list the devices.
bool GetJoysticks(QList<JoystickID> &ids);
QByteArray GetJoystickNameForID(JoystickID id);
QByteArray GetGamepadNameForID(JoystickID id);
QByteArray GetJoystickPathForID(JoystickID id);
QByteArray GetJoystickGUIDStringForID(JoystickID id);
uint16_t GetJoystickVendorForID(JoystickID id);
uint16_t GetJoystickProductForID(JoystickID id);
bool IsGamepad(JoystickID id);
bool IsJoystickVirtual(JoystickID id);

Joystick *OpenJoystick(JoystickID id);
void CloseJoystick(Joystick *joystick);
// Frees what SDL keeps for the calling thread (its error text): our polling threads are not
// SDL's, so SDL never frees it for them.
void CleanupTLS();
Gamepad *OpenGamepad(JoystickID id);
void CloseGamepad(Gamepad *gamepad);
Joystick *GetGamepadJoystick(Gamepad *gamepad);
JoystickID GetJoystickID(Joystick *joystick);
bool JoystickConnected(Joystick *joystick);
QByteArray GetJoystickName(Joystick *joystick);
QByteArray GetJoystickSerial(Joystick *joystick);
int GetJoystickType(Joystick *joystick);
int GetNumJoystickAxes(Joystick *joystick);
int GetNumJoystickButtons(Joystick *joystick);
int GetNumJoystickHats(Joystick *joystick);
int GetNumJoystickBalls(Joystick *joystick);
int16_t GetJoystickAxis(Joystick *joystick, int axis);
bool GetJoystickAxisInitialState(Joystick *joystick, int axis, int16_t *state);
bool GetJoystickButton(Joystick *joystick, int button);
uint8_t GetJoystickHat(Joystick *joystick, int hat);
bool GetJoystickBall(Joystick *joystick, int ball, int *dx, int *dy);
int GetJoystickPlayerIndex(Joystick *joystick);
bool SetJoystickPlayerIndex(Joystick *joystick, int index);
PowerState GetJoystickPowerInfo(Joystick *joystick, int *percent);
uint16_t GetJoystickFirmwareVersion(Joystick *joystick);
int GetJoystickConnectionState(Joystick *joystick);
bool RumbleJoystick(Joystick *joystick, uint16_t low, uint16_t high, uint32_t durationMs);
bool SetJoystickLED(Joystick *joystick, uint8_t red, uint8_t green, uint8_t blue);
bool JoystickHasRumble(Joystick *joystick);
bool JoystickHasRumbleTriggers(Joystick *joystick);
bool JoystickHasRGBLED(Joystick *joystick);
bool JoystickHasMonoLED(Joystick *joystick);
bool JoystickHasPlayerLED(Joystick *joystick);
bool SetJoystickVirtualAxis(Joystick *joystick, int axis, int16_t value);
bool SetJoystickVirtualButton(Joystick *joystick, int button, bool down);
bool SetJoystickVirtualHat(Joystick *joystick, int hat, uint8_t value);
bool SetJoystickVirtualBall(Joystick *joystick, int ball, int16_t dx, int16_t dy);
bool SetJoystickVirtualTouchpad(Joystick *joystick, int touchpad, int finger, bool down, float x, float y, float pressure);
bool SendJoystickVirtualSensorData(Joystick *joystick, int sensor, uint64_t timestamp, const float *data, int count);

bool GamepadHasAxis(Gamepad *gamepad, int axis);
bool GamepadHasButton(Gamepad *gamepad, int button);
int16_t GetGamepadAxis(Gamepad *gamepad, int axis);
bool GetGamepadButton(Gamepad *gamepad, int button);
QList<GamepadBinding> GetGamepadBindings(Gamepad *gamepad);
QByteArray GetGamepadStringForAxis(int axis);
QByteArray GetGamepadStringForButton(int button);
QByteArray GetGamepadMapping(Gamepad *gamepad);
QByteArray GetGamepadMappingForGUID(const QByteArray &guid);
int AddGamepadMapping(const QByteArray &mapping);
bool SetGamepadMapping(JoystickID id, const QByteArray &mapping);
int GetGamepadType(Gamepad *gamepad);
int GetRealGamepadType(Gamepad *gamepad);
int GetGamepadButtonLabelForType(int type, int button);
int GetGamepadPlayerIndex(Gamepad *gamepad);
bool SetGamepadPlayerIndex(Gamepad *gamepad, int index);
int GetGamepadConnectionState(Gamepad *gamepad);
bool RumbleGamepad(Gamepad *gamepad, uint16_t low, uint16_t high, uint32_t durationMs);
bool RumbleGamepadTriggers(Gamepad *gamepad, uint16_t left, uint16_t right, uint32_t durationMs);
bool SetGamepadLED(Gamepad *gamepad, uint8_t red, uint8_t green, uint8_t blue);
bool GamepadHasSensor(Gamepad *gamepad, int sensor);
bool SetGamepadSensorEnabled(Gamepad *gamepad, int sensor, bool enabled);
bool GamepadSensorEnabled(Gamepad *gamepad, int sensor);
bool GetGamepadSensorData(Gamepad *gamepad, int sensor, float *data, int count);
float GetGamepadSensorDataRate(Gamepad *gamepad, int sensor);
int GetNumGamepadTouchpads(Gamepad *gamepad);
int GetNumGamepadTouchpadFingers(Gamepad *gamepad, int touchpad);
bool GetGamepadTouchpadFinger(Gamepad *gamepad, int touchpad, int finger, bool *down, float *x, float *y, float *pressure);
bool SendGamepadEffect(Gamepad *gamepad, const QByteArray &data);

bool IsJoystickHaptic(Joystick *joystick);
Haptic *OpenHapticFromJoystick(Joystick *joystick);
void CloseHaptic(Haptic *haptic);
int GetMaxHapticEffects(Haptic *haptic);
bool HapticRumbleSupported(Haptic *haptic);
bool InitHapticRumble(Haptic *haptic);
bool PlayHapticRumble(Haptic *haptic, float strength, uint32_t durationMs);
bool StopHapticRumble(Haptic *haptic);

// Raw HID access. SDL 2 has no report-descriptor call: the descriptor of a hidraw device
// ("/dev/hidrawN") is read from the kernel's sysfs copy instead.
struct HidDevice;
struct HidDeviceInfo {
    QByteArray path;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    QString serialNumber;
    uint16_t usagePage = 0;
    uint16_t usage = 0;
};
constexpr int kHidMaxDescriptorSize = 4096;

// Stands in for SDL's HID layer where there is no HID device (tests): while one is set, every
// HID call below goes to it instead of SDL. Paths are its own.
class HidScript
{
public:
    virtual ~HidScript() = default;
    virtual bool init() = 0;
    virtual void exit() = 0;
    virtual QList<HidDeviceInfo> enumerate(uint16_t vendorId, uint16_t productId) = 0;
    virtual bool open(const QByteArray &path) = 0;
    virtual void close(const QByteArray &path) = 0;
    // As hid_read_timeout: the report's length, 0 when none waits, negative on failure.
    virtual int read(const QByteArray &path, uint8_t *data, size_t length) = 0;
    virtual QByteArray reportDescriptor(const QByteArray &path) = 0;
};
void SetHidScript(HidScript *script);

bool hid_init();
void hid_exit();
// Devices matching the ids (0 matches any).
QList<HidDeviceInfo> hid_enumerate(uint16_t vendorId, uint16_t productId);
HidDevice *hid_open_path(const QByteArray &path);
void hid_close(HidDevice *device);
int hid_read_timeout(HidDevice *device, uint8_t *data, size_t length, int milliseconds);
// At most kHidMaxDescriptorSize bytes; empty when it cannot be read.
QByteArray hid_get_report_descriptor(HidDevice *device);
// The sysfs reading behind hid_get_report_descriptor, under `classRoot` (/sys/class/hidraw).
// Only a path of the form /dev/hidrawN names a node.
QByteArray ReadHidrawReportDescriptor(const QByteArray &devicePath, const QString &classRoot);

} // namespace sdl3
