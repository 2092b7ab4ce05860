/*
 * Presents an SDL 3 style interface on top of SDL 2: devices are named by instance id, results are
 * bool, and events and bindings use the program's own structs. Calls that take an id look up SDL
 * 2's current index each time, since indexes shift as devices come and go. Device events run from
 * SDL's event watch through one trampoline, which converts them and calls the registered watches
 * under a mutex. The HID calls go either to SDL or to an installed script, and a device's null SDL
 * pointer marks it as opened by the script.
 */
#include "SDLCompat.h"

#include <SDL2/SDL.h>

#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QRegularExpression>

#include <cmath>
#include <list>

namespace sdl3 {

namespace {

// SDL 2 reaches devices by index; SDL 3 by instance id.
int indexForId(JoystickID id)
{
    // The index holds only until the device list changes, so it is looked up per call and not
    // stored. With ids 3 and 5 at indexes 0 and 1, id 5 gives 1 and id 4 gives -1. A negative
    // count from a failed SDL call skips the loop and also gives -1.
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; i++) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id) {
            return i;
        }
    }
    return -1;
}

QByteArray text(const char *value)
{
    // The QByteArray copies the characters, so the result outlives SDL's buffer. A null string
    // becomes an empty array.
    return value ? QByteArray(value) : QByteArray();
}

bool ok(int sdl2Result)
{
    // This fits only SDL 2 functions that return 0 for success. SDL_bool results must be compared
    // with SDL_TRUE instead, because SDL_TRUE is 1 and would read as a failure here.
    return sdl2Result == 0;
}

// SDL 2 controller type -> SDL 3 gamepad type; types SDL 3 does not know read "standard".
int gamepadTypeFromSdl2(SDL_GameControllerType type)
{
    // The numbers are shared with the name table in gamepadTypeName() and the cases in
    // GetGamepadButtonLabelForType(); all three must change together.
    switch (type) {
    case SDL_CONTROLLER_TYPE_UNKNOWN: return 0;
    case SDL_CONTROLLER_TYPE_XBOX360: return 2;
    case SDL_CONTROLLER_TYPE_XBOXONE: return 3;
    case SDL_CONTROLLER_TYPE_PS3: return 4;
    case SDL_CONTROLLER_TYPE_PS4: return 5;
    case SDL_CONTROLLER_TYPE_PS5: return 6;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO: return 7;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT: return 8;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT: return 9;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR: return 10;
    default: return 1;
    }
}

GamepadBinding bindingFromSdl2(const SDL_GameControllerButtonBind &bind)
{
    GamepadBinding binding;
    // The cast relies on both enums giving the same numbers to none, button, axis and hat.
    binding.input_type = static_cast<GamepadBindingType>(bind.bindType);
    switch (bind.bindType) {
    case SDL_CONTROLLER_BINDTYPE_BUTTON:
        binding.input.button = bind.value.button;
        break;
    case SDL_CONTROLLER_BINDTYPE_AXIS:
        // SDL 2 does not report the part of the axis a mapping uses: the whole range.
        binding.input.axis.axis = bind.value.axis;
        binding.input.axis.axis_min = SDL_JOYSTICK_AXIS_MIN;
        binding.input.axis.axis_max = SDL_JOYSTICK_AXIS_MAX;
        break;
    case SDL_CONTROLLER_BINDTYPE_HAT:
        binding.input.hat.hat = bind.value.hat.hat;
        binding.input.hat.hat_mask = bind.value.hat.hat_mask;
        break;
    default:
        break;
    }
    return binding;
}

// Function and userdata together identify a registration, so one function can be registered for
// several objects.
struct WatchRegistration {
    EventWatch watch;
    void *userdata;
};
// Guards the list below, and stays held while the watches are called.
QMutex watchMutex;
std::list<WatchRegistration> watches;

DeviceEvent deviceEventFromSdl2(const SDL_Event &event)
{
    // An event type without a case below returns this value as it was constructed.
    DeviceEvent out;
    switch (event.type) {
    case SDL_JOYDEVICEADDED:
        // SDL 2 gives the device index here, SDL 3 the instance id.
        out.kind = DeviceEvent::JoystickAdded;
        // The index is converted inside the watch call, while it still refers to the device just
        // added; later it could name another one.
        out.which = SDL_JoystickGetDeviceInstanceID(event.jdevice.which);
        break;
    case SDL_JOYDEVICEREMOVED:
        out.kind = DeviceEvent::JoystickRemoved;
        // For a removal SDL 2 already supplies the instance id, so no lookup is needed, and none
        // would succeed once the device has left the list.
        out.which = event.jdevice.which;
        break;
    case SDL_JOYBATTERYUPDATED:
        out.kind = DeviceEvent::BatteryUpdated;
        out.which = event.jbattery.which;
        // Only unknown and wired are told apart; every other level, from empty to full, becomes
        // PowerOnBattery.
        out.powerState = event.jbattery.level == SDL_JOYSTICK_POWER_UNKNOWN ? PowerUnknown
                         : event.jbattery.level == SDL_JOYSTICK_POWER_WIRED ? PowerNoBattery
                                                                             : PowerOnBattery;
        break;
    case SDL_CONTROLLERDEVICEADDED:
        out.kind = DeviceEvent::GamepadAdded;
        // A gamepad raises this event as well as the joystick one, so a watch can hear of the same
        // id twice.
        out.which = SDL_JoystickGetDeviceInstanceID(event.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        out.kind = DeviceEvent::GamepadRemoved;
        out.which = event.cdevice.which;
        break;
    case SDL_CONTROLLERDEVICEREMAPPED:
        out.kind = DeviceEvent::GamepadRemapped;
        out.which = event.cdevice.which;
        break;
    case SDL_CONTROLLERTOUCHPADDOWN:
    case SDL_CONTROLLERTOUCHPADMOTION:
    case SDL_CONTROLLERTOUCHPADUP:
        out.kind = event.type == SDL_CONTROLLERTOUCHPADDOWN     ? DeviceEvent::TouchpadDown
                   : event.type == SDL_CONTROLLERTOUCHPADMOTION ? DeviceEvent::TouchpadMotion
                                                                : DeviceEvent::TouchpadUp;
        out.which = event.ctouchpad.which;
        out.touchpad = event.ctouchpad.touchpad;
        out.finger = event.ctouchpad.finger;
        out.x = event.ctouchpad.x;
        out.y = event.ctouchpad.y;
        out.pressure = event.ctouchpad.pressure;
        break;
    case SDL_CONTROLLERSENSORUPDATE:
        out.kind = DeviceEvent::SensorUpdate;
        out.which = event.csensor.which;
        // SDL 2 and SDL 3 number the accelerometer and gyroscope alike.
        out.sensor = event.csensor.sensor;
        for (int i = 0; i < 3; i++) {
            out.data[i] = event.csensor.data[i];
        }
        break;
    default:
        break;
    }
    return out;
}

// SDL may call this on whichever thread adds the event, so the registered watches must cope with
// being called off the main thread.
int SDLCALL eventTrampoline(void *, SDL_Event *event)
{
    // Conversion can call back into SDL, so it is done before watchMutex is taken.
    const DeviceEvent deviceEvent = deviceEventFromSdl2(*event);
    if (deviceEvent.kind == DeviceEvent::Other) {
        // SDL ignores the return value of an event watch; 1 does not mean that the event was
        // handled.
        return 1;
    }
    // The lock covers the callbacks too, so RemoveEventWatch() cannot return while a watch is
    // still running on another thread. For the same reason a watch must not add or remove watches:
    // the mutex is not recursive, and the thread would block itself.
    QMutexLocker lock(&watchMutex);
    for (const WatchRegistration &registration : watches) {
        registration.watch(registration.userdata, deviceEvent);
    }
    return 1;
}

} // namespace

const char *GetError() { return SDL_GetError(); }
bool SetHint(const char *name, const char *value) { return SDL_SetHint(name, value) == SDL_TRUE; }

bool InitSubSystem()
{
    if (!ok(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER))) {
        return false;
    }
    // Nobody reads SDL's event queue: the device state is read directly, and only device
    // events reach the program, through the event watch. Input events would only fill it.
    for (Uint32 type : {SDL_JOYAXISMOTION, SDL_JOYBALLMOTION, SDL_JOYHATMOTION, SDL_JOYBUTTONDOWN,
                        SDL_JOYBUTTONUP, SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERBUTTONDOWN,
                        SDL_CONTROLLERBUTTONUP}) {
        // An ignored type is dropped before it reaches the queue or the watches. The types that
        // deviceEventFromSdl2() converts are not in this list and must stay out of it.
        SDL_EventState(type, SDL_IGNORE);
    }
    return true;
}

void QuitSubSystem()
{
    // Haptics are included because OpenHapticFromJoystick() may have started them later, outside
    // InitSubSystem().
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC);
}

// SDL calls the trampoline holding its own watch lock, and the trampoline then takes ours:
// SDL's watch list is changed outside our lock, or the two would be taken in both orders.
bool AddEventWatch(EventWatch watch, void *userdata)
{
    // One SDL watch serves all registrations, so only the call that found the list empty installs
    // the trampoline. The answer is taken under the lock and used after it is released. Adding the
    // same pair twice makes it run twice per event.
    bool first = false;
    {
        QMutexLocker lock(&watchMutex);
        first = watches.empty();
        watches.push_back({watch, userdata});
    }
    if (first) {
        SDL_AddEventWatch(eventTrampoline, nullptr);
    }
    return true;
}

void RemoveEventWatch(EventWatch watch, void *userdata)
{
    bool last = false;
    {
        QMutexLocker lock(&watchMutex);
        // All entries with this pair go, so a single removal undoes repeated additions.
        watches.remove_if([&](const WatchRegistration &r) { return r.watch == watch && r.userdata == userdata; });
        last = watches.empty();
    }
    // This also holds when the list was empty to begin with; SDL then finds no such watch and does
    // nothing.
    if (last) {
        SDL_DelEventWatch(eventTrampoline, nullptr);
    }
}

void PumpEvents()
{
    // Pumping runs the event watches before it returns. The flush that follows includes both ends
    // of its range, hence the -1: it clears joystick and controller events but leaves finger
    // events queued.
    SDL_PumpEvents();
    // The watch has seen the device events already; keep the unread queue empty.
    SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_FINGERDOWN - 1);
}

void UpdateJoysticks() { SDL_JoystickUpdate(); }
void UpdateGamepads() { SDL_GameControllerUpdate(); }
// While this lock is held the device list stays as it is, so an index remains correct between
// lookup and use. Each lock needs its own unlock on the same thread.
void LockJoysticks() { SDL_LockJoysticks(); }
void UnlockJoysticks() { SDL_UnlockJoysticks(); }
// Milliseconds are scaled to nanoseconds: 1500 becomes 1500000000. The resolution stays one
// millisecond, so two close calls can return the same value.
uint64_t GetTicksNS() { return SDL_GetTicks64() * 1000000ULL; }

bool GetJoysticks(QList<JoystickID> &ids)
{
    ids.clear();
    const int count = SDL_NumJoysticks();
    // A negative count is an SDL error and returns false. Having no devices is a success with an
    // empty list, so callers must check the result to tell the two apart.
    if (count < 0) {
        return false;
    }
    for (int i = 0; i < count; i++) {
        ids.append(SDL_JoystickGetDeviceInstanceID(i));
    }
    return true;
}

QByteArray GetJoystickNameForID(JoystickID id)
{
    const int index = indexForId(id);
    // An unknown id and a device without a name both give an empty array.
    return index < 0 ? QByteArray() : text(SDL_JoystickNameForIndex(index));
}

QByteArray GetGamepadNameForID(JoystickID id)
{
    const int index = indexForId(id);
    // The controller check makes the result empty for a device without a mapping;
    // joystickNameForId() depends on this to fall back to the joystick name.
    return index < 0 || !SDL_IsGameController(index) ? QByteArray() : text(SDL_GameControllerNameForIndex(index));
}

QByteArray GetJoystickPathForID(JoystickID id)
{
    const int index = indexForId(id);
    return index < 0 ? QByteArray() : text(SDL_JoystickPathForIndex(index));
}

QByteArray GetJoystickGUIDStringForID(JoystickID id)
{
    const int index = indexForId(id);
    // For an unknown id the GUID stays zeroed and comes out as 32 zeros, so isEmpty() on the
    // result does not reveal a missing device.
    SDL_JoystickGUID guid{};
    if (index >= 0) {
        guid = SDL_JoystickGetDeviceGUID(index);
    }
    // A GUID has 16 bytes, written as 32 hex digits, plus one for the terminator.
    char buffer[33] = {};
    SDL_JoystickGetGUIDString(guid, buffer, sizeof(buffer));
    return QByteArray(buffer);
}

uint16_t GetJoystickVendorForID(JoystickID id)
{
    const int index = indexForId(id);
    // 0 stands both for an unknown id and for a device whose vendor SDL cannot tell.
    return index < 0 ? 0 : SDL_JoystickGetDeviceVendor(index);
}

uint16_t GetJoystickProductForID(JoystickID id)
{
    const int index = indexForId(id);
    return index < 0 ? 0 : SDL_JoystickGetDeviceProduct(index);
}

bool IsGamepad(JoystickID id)
{
    const int index = indexForId(id);
    return index >= 0 && SDL_IsGameController(index);
}

bool IsJoystickVirtual(JoystickID id)
{
    const int index = indexForId(id);
    return index >= 0 && SDL_JoystickIsVirtual(index);
}

Joystick *OpenJoystick(JoystickID id)
{
    const int index = indexForId(id);
    if (index < 0) {
        // No SDL call has failed at this point, so the error is set by hand; otherwise GetError()
        // would return an older, unrelated text.
        SDL_SetError("No joystick with instance id %d", static_cast<int>(id));
        return nullptr;
    }
    // SDL counts openings: opening a device again returns the same pointer, and each opening needs
    // its own CloseJoystick().
    return SDL_JoystickOpen(index);
}

void CloseJoystick(Joystick *joystick) { SDL_JoystickClose(joystick); }

// Frees SDL's per-thread data, such as its error text, for the calling thread. It is meant for
// threads that SDL did not create, just before they end.
void CleanupTLS() { SDL_TLSCleanup(); }

Gamepad *OpenGamepad(JoystickID id)
{
    const int index = indexForId(id);
    if (index < 0) {
        SDL_SetError("No joystick with instance id %d", static_cast<int>(id));
        return nullptr;
    }
    // This also returns null for a connected device that has no gamepad mapping.
    return SDL_GameControllerOpen(index);
}

void CloseGamepad(Gamepad *gamepad) { SDL_GameControllerClose(gamepad); }
// The joystick belongs to the gamepad and goes away with it, so it must not be passed to
// CloseJoystick().
Joystick *GetGamepadJoystick(Gamepad *gamepad) { return SDL_GameControllerGetJoystick(gamepad); }
JoystickID GetJoystickID(Joystick *joystick) { return SDL_JoystickInstanceID(joystick); }
bool JoystickConnected(Joystick *joystick) { return SDL_JoystickGetAttached(joystick) == SDL_TRUE; }
QByteArray GetJoystickName(Joystick *joystick) { return text(SDL_JoystickName(joystick)); }
QByteArray GetJoystickSerial(Joystick *joystick) { return text(SDL_JoystickGetSerial(joystick)); }
int GetJoystickType(Joystick *joystick) { return SDL_JoystickGetType(joystick); }
int GetNumJoystickAxes(Joystick *joystick) { return SDL_JoystickNumAxes(joystick); }
int GetNumJoystickButtons(Joystick *joystick) { return SDL_JoystickNumButtons(joystick); }
int GetNumJoystickHats(Joystick *joystick) { return SDL_JoystickNumHats(joystick); }
int GetNumJoystickBalls(Joystick *joystick) { return SDL_JoystickNumBalls(joystick); }
// SDL returns 0 on failure as well, which looks the same as a centred axis.
int16_t GetJoystickAxis(Joystick *joystick, int axis) { return SDL_JoystickGetAxis(joystick, axis); }

bool GetJoystickAxisInitialState(Joystick *joystick, int axis, int16_t *state)
{
    // The local starts at 0, so the caller's variable gets a defined value even when SDL knows no
    // initial state and the result is false.
    Sint16 value = 0;
    const bool has = SDL_JoystickGetAxisInitialState(joystick, axis, &value) == SDL_TRUE;
    *state = value;
    return has;
}

bool GetJoystickButton(Joystick *joystick, int button) { return SDL_JoystickGetButton(joystick, button) != 0; }
uint8_t GetJoystickHat(Joystick *joystick, int hat) { return SDL_JoystickGetHat(joystick, hat); }
// The values are the movement since the previous call, and reading resets them; two readers of one
// ball would each see only part of its motion.
bool GetJoystickBall(Joystick *joystick, int ball, int *dx, int *dy) { return ok(SDL_JoystickGetBall(joystick, ball, dx, dy)); }
int GetJoystickPlayerIndex(Joystick *joystick) { return SDL_JoystickGetPlayerIndex(joystick); }

bool SetJoystickPlayerIndex(Joystick *joystick, int index)
{
    SDL_JoystickSetPlayerIndex(joystick, index);
    // SDL 2's setter reports nothing, so the index is read back to learn whether it was accepted.
    return SDL_JoystickGetPlayerIndex(joystick) == index;
}

// SDL 2 knows coarse battery levels but no percentage, so percent is -1 in all cases and only the
// returned state carries information.
PowerState GetJoystickPowerInfo(Joystick *joystick, int *percent)
{
    *percent = -1;
    switch (SDL_JoystickCurrentPowerLevel(joystick)) {
    case SDL_JOYSTICK_POWER_UNKNOWN: return PowerUnknown;
    case SDL_JOYSTICK_POWER_WIRED: return PowerNoBattery;
    default: return PowerOnBattery;
    }
}

uint16_t GetJoystickFirmwareVersion(Joystick *joystick) { return SDL_JoystickGetFirmwareVersion(joystick); }
// SDL 2 has no such query. The constant 0 is the state that connectionStateName() calls "Unknown".
int GetJoystickConnectionState(Joystick *) { return 0; }
bool RumbleJoystick(Joystick *joystick, uint16_t low, uint16_t high, uint32_t ms) { return ok(SDL_JoystickRumble(joystick, low, high, ms)); }
bool SetJoystickLED(Joystick *joystick, uint8_t r, uint8_t g, uint8_t b) { return ok(SDL_JoystickSetLED(joystick, r, g, b)); }
bool JoystickHasRumble(Joystick *joystick) { return SDL_JoystickHasRumble(joystick) == SDL_TRUE; }
bool JoystickHasRumbleTriggers(Joystick *joystick) { return SDL_JoystickHasRumbleTriggers(joystick) == SDL_TRUE; }
bool JoystickHasRGBLED(Joystick *joystick) { return SDL_JoystickHasLED(joystick) == SDL_TRUE; }
// SDL 2 reports only whether an LED can be set, which JoystickHasRGBLED() returns, so the mono and
// player LED queries answer false.
bool JoystickHasMonoLED(Joystick *) { return false; }
bool JoystickHasPlayerLED(Joystick *) { return false; }
bool SetJoystickVirtualAxis(Joystick *joystick, int axis, int16_t value) { return ok(SDL_JoystickSetVirtualAxis(joystick, axis, value)); }
bool SetJoystickVirtualButton(Joystick *joystick, int button, bool down) { return ok(SDL_JoystickSetVirtualButton(joystick, button, down ? 1 : 0)); }
bool SetJoystickVirtualHat(Joystick *joystick, int hat, uint8_t value) { return ok(SDL_JoystickSetVirtualHat(joystick, hat, value)); }

bool SetJoystickVirtualBall(Joystick *, int, int16_t, int16_t)
{
    // Setting an error gives callers that log GetError() the real reason for the false result. The
    // touchpad and sensor functions below do the same.
    SDL_SetError("Virtual balls are not supported");
    return false;
}

bool SetJoystickVirtualTouchpad(Joystick *, int, int, bool, float, float, float)
{
    SDL_SetError("Virtual touchpads are not supported");
    return false;
}

bool SendJoystickVirtualSensorData(Joystick *, int, uint64_t, const float *, int)
{
    SDL_SetError("Virtual sensors are not supported");
    return false;
}

bool GamepadHasAxis(Gamepad *gamepad, int axis)
{
    // The range is checked before the cast, so an axis number from outside never becomes an enum
    // value SDL 2 does not define: 0 to 5 pass, and 6 returns false.
    return axis >= 0 && axis < SDL_CONTROLLER_AXIS_MAX
           && SDL_GameControllerHasAxis(gamepad, static_cast<SDL_GameControllerAxis>(axis)) == SDL_TRUE;
}

bool GamepadHasButton(Gamepad *gamepad, int button)
{
    return button >= 0 && button < SDL_CONTROLLER_BUTTON_MAX
           && SDL_GameControllerHasButton(gamepad, static_cast<SDL_GameControllerButton>(button)) == SDL_TRUE;
}

int16_t GetGamepadAxis(Gamepad *gamepad, int axis)
{
    return SDL_GameControllerGetAxis(gamepad, static_cast<SDL_GameControllerAxis>(axis));
}

bool GetGamepadButton(Gamepad *gamepad, int button)
{
    // An invalid button reads as not pressed.
    return button >= 0 && button < SDL_CONTROLLER_BUTTON_MAX
           && SDL_GameControllerGetButton(gamepad, static_cast<SDL_GameControllerButton>(button)) != 0;
}

QList<GamepadBinding> GetGamepadBindings(Gamepad *gamepad)
{
    // SDL 2 has no call that lists bindings, so each possible output is queried in turn. That
    // yields at most one binding per output, and outputs without a mapping are left out.
    QList<GamepadBinding> bindings;
    for (int axis = 0; axis < SDL_CONTROLLER_AXIS_MAX; axis++) {
        const SDL_GameControllerButtonBind bind =
            SDL_GameControllerGetBindForAxis(gamepad, static_cast<SDL_GameControllerAxis>(axis));
        if (bind.bindType != SDL_CONTROLLER_BINDTYPE_NONE) {
            GamepadBinding binding = bindingFromSdl2(bind);
            binding.output_type = BindTypeAxis;
            binding.output.axis.axis = axis;
            // The triggers are the last two axes in SDL's enum, which is why >= works. They rest
            // at 0 and cover 0 to 32767, while sticks cover -32768 to 32767.
            binding.output.axis.axis_min = axis >= SDL_CONTROLLER_AXIS_TRIGGERLEFT ? 0 : SDL_JOYSTICK_AXIS_MIN;
            binding.output.axis.axis_max = SDL_JOYSTICK_AXIS_MAX;
            bindings.append(binding);
        }
    }
    for (int button = 0; button < SDL_CONTROLLER_BUTTON_MAX; button++) {
        const SDL_GameControllerButtonBind bind =
            SDL_GameControllerGetBindForButton(gamepad, static_cast<SDL_GameControllerButton>(button));
        if (bind.bindType != SDL_CONTROLLER_BINDTYPE_NONE) {
            GamepadBinding binding = bindingFromSdl2(bind);
            binding.output_type = BindTypeButton;
            binding.output.button = button;
            bindings.append(binding);
        }
    }
    return bindings;
}

QByteArray GetGamepadStringForAxis(int axis)
{
    // An axis out of range gives an empty array, the same as one for which SDL has no name.
    return axis >= 0 && axis < SDL_CONTROLLER_AXIS_MAX
               ? text(SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(axis)))
               : QByteArray();
}

QByteArray GetGamepadStringForButton(int button)
{
    return button >= 0 && button < SDL_CONTROLLER_BUTTON_MAX
               ? text(SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(button)))
               : QByteArray();
}

QByteArray GetGamepadMapping(Gamepad *gamepad)
{
    // SDL allocates this string for the caller, so it is copied and then released with SDL_free().
    // A null result becomes an empty array, and SDL_free() accepts null.
    char *mapping = SDL_GameControllerMapping(gamepad);
    const QByteArray result = text(mapping);
    SDL_free(mapping);
    return result;
}

QByteArray GetGamepadMappingForGUID(const QByteArray &guid)
{
    // The lookup needs only the GUID, so the device does not have to be connected.
    char *mapping = SDL_GameControllerMappingForGUID(SDL_JoystickGetGUIDFromString(guid.constData()));
    const QByteArray result = text(mapping);
    SDL_free(mapping);
    return result;
}

// SDL's own result is passed on: 1 for added, 0 for updated, -1 for an error. Testing it as a bool
// would be wrong.
int AddGamepadMapping(const QByteArray &mapping) { return SDL_GameControllerAddMapping(mapping.constData()); }

// The id is ignored, so the mapping applies to every device with the GUID in the string: two
// identical controllers change together. Added and updated both count as success.
bool SetGamepadMapping(JoystickID, const QByteArray &mapping)
{
    // SDL 2 keys mappings by GUID only: the mapping string names the device.
    return SDL_GameControllerAddMapping(mapping.constData()) >= 0;
}

int GetGamepadType(Gamepad *gamepad) { return gamepadTypeFromSdl2(SDL_GameControllerGetType(gamepad)); }
// Both queries give the same number here, so comparing them tells nothing about the device.
int GetRealGamepadType(Gamepad *gamepad) { return GetGamepadType(gamepad); }

int GetGamepadButtonLabelForType(int type, int button)
{
    // Only the four face buttons have labels; 0 to 3 are bottom, right, left and top.
    if (button < 0 || button > 3) {
        return LabelUnknown;
    }
    switch (type) {
    case 4:
    case 5:
    case 6: {
        // Types 4 to 6 are the PlayStation pads, so button 0, the bottom one, is Cross.
        static const int labels[] = {LabelCross, LabelCircle, LabelSquare, LabelTriangle};
        return labels[button];
    }
    case 7:
    case 10: {
        // Nintendo pads swap the letters within each pair: the bottom button is B here but A in
        // the default table.
        static const int labels[] = {LabelB, LabelA, LabelY, LabelX};
        return labels[button];
    }
    case 8:
    case 9:
        // A single Joy-Con gets no labels, while the pair (type 10) is handled like a Switch Pro.
        return LabelUnknown;
    default: {
        // This also covers types 0 and 1, so an unrecognised gamepad is labelled in the Xbox
        // style.
        static const int labels[] = {LabelA, LabelB, LabelX, LabelY};
        return labels[button];
    }
    }
}

int GetGamepadPlayerIndex(Gamepad *gamepad) { return SDL_GameControllerGetPlayerIndex(gamepad); }

bool SetGamepadPlayerIndex(Gamepad *gamepad, int index)
{
    // As with joysticks, the setter returns nothing, so the index is read back.
    SDL_GameControllerSetPlayerIndex(gamepad, index);
    return SDL_GameControllerGetPlayerIndex(gamepad) == index;
}

int GetGamepadConnectionState(Gamepad *) { return 0; }
bool RumbleGamepad(Gamepad *gamepad, uint16_t low, uint16_t high, uint32_t ms) { return ok(SDL_GameControllerRumble(gamepad, low, high, ms)); }
bool RumbleGamepadTriggers(Gamepad *gamepad, uint16_t l, uint16_t r, uint32_t ms) { return ok(SDL_GameControllerRumbleTriggers(gamepad, l, r, ms)); }
bool SetGamepadLED(Gamepad *gamepad, uint8_t r, uint8_t g, uint8_t b) { return ok(SDL_GameControllerSetLED(gamepad, r, g, b)); }

namespace {
SDL_SensorType sdl2Sensor(int sensor)
{
    switch (sensor) {
    case SensorAccel: return SDL_SENSOR_ACCEL;
    case SensorGyro: return SDL_SENSOR_GYRO;
    // Any other number becomes the invalid sensor, which no gamepad has, so GamepadHasSensor()
    // answers false for it.
    default: return SDL_SENSOR_INVALID;
    }
}
}

bool GamepadHasSensor(Gamepad *gamepad, int sensor) { return SDL_GameControllerHasSensor(gamepad, sdl2Sensor(sensor)) == SDL_TRUE; }
// Sensors are off until enabled here, and SDL delivers neither data nor sensor events before that.
bool SetGamepadSensorEnabled(Gamepad *gamepad, int sensor, bool enabled) { return ok(SDL_GameControllerSetSensorEnabled(gamepad, sdl2Sensor(sensor), enabled ? SDL_TRUE : SDL_FALSE)); }
bool GamepadSensorEnabled(Gamepad *gamepad, int sensor) { return SDL_GameControllerIsSensorEnabled(gamepad, sdl2Sensor(sensor)) == SDL_TRUE; }
// The caller's array must have room for count floats; an accelerometer or gyroscope has three.
bool GetGamepadSensorData(Gamepad *gamepad, int sensor, float *data, int count) { return ok(SDL_GameControllerGetSensorData(gamepad, sdl2Sensor(sensor), data, count)); }
float GetGamepadSensorDataRate(Gamepad *gamepad, int sensor) { return SDL_GameControllerGetSensorDataRate(gamepad, sdl2Sensor(sensor)); }
int GetNumGamepadTouchpads(Gamepad *gamepad) { return SDL_GameControllerGetNumTouchpads(gamepad); }
int GetNumGamepadTouchpadFingers(Gamepad *gamepad, int touchpad) { return SDL_GameControllerGetNumTouchpadFingers(gamepad, touchpad); }

bool GetGamepadTouchpadFinger(Gamepad *gamepad, int touchpad, int finger, bool *down, float *x, float *y, float *pressure)
{
    // SDL 2 reports the touch as a byte, so it goes through a local. If the call fails the local
    // is still 0 and the finger reads as up.
    Uint8 state = 0;
    const bool got = ok(SDL_GameControllerGetTouchpadFinger(gamepad, touchpad, finger, &state, x, y, pressure));
    *down = state != 0;
    return got;
}

bool SendGamepadEffect(Gamepad *gamepad, const QByteArray &data) { return ok(SDL_GameControllerSendEffect(gamepad, data.constData(), static_cast<int>(data.size()))); }

bool IsJoystickHaptic(Joystick *joystick) { return SDL_JoystickIsHaptic(joystick) == SDL_TRUE; }

Haptic *OpenHapticFromJoystick(Joystick *joystick)
{
    // SDL 3 brings haptics up with the joystick; SDL 2 wants its own subsystem first.
    if (!SDL_WasInit(SDL_INIT_HAPTIC) && !ok(SDL_InitSubSystem(SDL_INIT_HAPTIC))) {
        // SDL's error text is left in place for the caller. The check above starts haptics only
        // once, so repeated opens do not raise SDL's count and the one quit in QuitSubSystem() is
        // enough.
        return nullptr;
    }
    return SDL_HapticOpenFromJoystick(joystick);
}

void CloseHaptic(Haptic *haptic) { SDL_HapticClose(haptic); }
int GetMaxHapticEffects(Haptic *haptic) { return SDL_HapticNumEffects(haptic); }
// The query returns a bit mask, and either effect is sufficient for SDL's simple rumble: a device
// with only left/right motors passes.
bool HapticRumbleSupported(Haptic *haptic) { return (SDL_HapticQuery(haptic) & (SDL_HAPTIC_SINE | SDL_HAPTIC_LEFTRIGHT)) != 0; }
bool InitHapticRumble(Haptic *haptic) { return ok(SDL_HapticRumbleInit(haptic)); }
// InitHapticRumble() must have succeeded on this handle first. Strength runs from 0 to 1.
bool PlayHapticRumble(Haptic *haptic, float strength, uint32_t ms) { return ok(SDL_HapticRumblePlay(haptic, strength, ms)); }
bool StopHapticRumble(Haptic *haptic) { return ok(SDL_HapticRumbleStop(haptic)); }

// One open HID device. A null sdl pointer means that the script opened it, and then the path is
// what identifies it in later calls.
struct HidDevice {
    QByteArray path;
    SDL_hid_device *sdl = nullptr;
};

namespace {

// While this is null the calls go to SDL. The script is not owned or deleted here, so it must
// outlive its use.
HidScript *hidScript = nullptr;

QString fromWide(const wchar_t *value)
{
    return value ? QString::fromWCharArray(value) : QString();
}

} // namespace

// A switch affects new opens only: devices that SDL opened stay with SDL. If the script is removed
// while its devices are open, reading them gives -1 and closing them just frees the wrapper.
void SetHidScript(HidScript *script) { hidScript = script; }

bool hid_init() { return hidScript ? hidScript->init() : ok(SDL_hid_init()); }

void hid_exit()
{
    if (hidScript) {
        hidScript->exit();
    } else {
        (void) SDL_hid_exit();
    }
}

QList<HidDeviceInfo> hid_enumerate(uint16_t vendorId, uint16_t productId)
{
    if (hidScript) {
        return hidScript->enumerate(vendorId, productId);
    }
    QList<HidDeviceInfo> devices;
    // In hidapi a vendor or product id of 0 matches any.
    SDL_hid_device_info *list = SDL_hid_enumerate(vendorId, productId);
    for (const SDL_hid_device_info *info = list; info; info = info->next) {
        // text() and fromWide() copy the strings, so the entries stay valid after the SDL list is
        // freed.
        devices.append({text(info->path), info->vendor_id, info->product_id, fromWide(info->serial_number),
                        info->usage_page, info->usage});
    }
    SDL_hid_free_enumeration(list);
    return devices;
}

HidDevice *hid_open_path(const QByteArray &path)
{
    if (hidScript) {
        // Both branches allocate the wrapper only after a successful open; the caller then
        // releases it with hid_close().
        return hidScript->open(path) ? new HidDevice{path, nullptr} : nullptr;
    }
    // The 0 asks for shared access, so other programs can keep the device open.
    SDL_hid_device *device = SDL_hid_open_path(path.constData(), 0);
    return device ? new HidDevice{path, device} : nullptr;
}

void hid_close(HidDevice *device)
{
    if (!device) {
        return;
    }
    if (device->sdl) {
        SDL_hid_close(device->sdl);
    } else if (hidScript) {
        // The script is told only if it is still installed; the wrapper is deleted in either case.
        hidScript->close(device->path);
    }
    delete device;
}

int hid_read_timeout(HidDevice *device, uint8_t *data, size_t length, int milliseconds)
{
    if (device->sdl) {
        // SDL returns the number of bytes read, 0 when the time runs out and -1 on error. A
        // timeout of -1 waits until data arrives.
        return SDL_hid_read_timeout(device->sdl, data, length, milliseconds);
    }
    // The script is not given the timeout, so how long it waits is up to the script.
    return hidScript ? hidScript->read(device->path, data, length) : -1;
}

QByteArray hid_get_report_descriptor(HidDevice *device)
{
    if (!device->sdl) {
        // Cut to the same limit as the file read, so both sources return at most
        // kHidMaxDescriptorSize bytes.
        return hidScript ? hidScript->reportDescriptor(device->path).left(kHidMaxDescriptorSize) : QByteArray();
    }
    // The descriptor comes from Linux's sysfs and not from the open handle, so a device whose path
    // is not a hidraw node gives an empty array.
    return ReadHidrawReportDescriptor(device->path, QStringLiteral("/sys/class/hidraw"));
}

QByteArray ReadHidrawReportDescriptor(const QByteArray &devicePath, const QString &classRoot)
{
    // The node name goes into a path: nothing but "hidraw" and digits.
    static const QRegularExpression hidraw(QStringLiteral("^/dev/(hidraw[0-9]{1,6})$"));
    // "/dev/hidraw3" captures "hidraw3" and leads to <classRoot>/hidraw3/device/report_descriptor.
    // A path with further slashes or other characters does not match and returns empty.
    const QRegularExpressionMatch match = hidraw.match(QString::fromUtf8(devicePath));
    if (!match.hasMatch()) {
        return {};
    }
    QFile file(QStringLiteral("%1/%2/device/report_descriptor").arg(classRoot, match.captured(1)));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // A longer file is cut at the limit, and a failed read gives an empty array, like a file that
    // cannot be opened.
    return file.read(kHidMaxDescriptorSize);
}

} // namespace sdl3
