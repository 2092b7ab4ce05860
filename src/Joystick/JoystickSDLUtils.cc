/*
 * Starts and stops SDL's joystick support, feeds it gamepad mappings, and turns SDL's numbers and
 * bindings into names and variant maps. At start the hints are set first, then SDL comes up, then
 * the mappings are loaded. At shut-down the event watch is removed before SDL quits. The functions
 * keep no state of their own; what they change lives inside SDL.
 */
#include "JoystickSDLUtils.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QTextStream>

#include <iterator>

OBK_LOGGING_CATEGORY(JoystickSDLUtilsLog, "obk.utilities.sdl.joystick")

// Installed by JoystickSDL; removed again here at shut-down.
bool sdlEventWatcher(void *userdata, const sdl3::DeviceEvent &event);

namespace JoystickSDLUtils {

bool initSubsystem()
{
    qCDebug(JoystickSDLUtilsLog).noquote() << "Initializing SDL joystick subsystem";

    // The names are plain strings, so a hint that the running SDL does not know has no effect and
    // causes no build error. Every entry receives the value "1"; a hint that needs another value
    // cannot go in this list.
    static const char *const hints[] = {
        "SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "SDL_JOYSTICK_HIDAPI_STEAM", "SDL_JOYSTICK_HIDAPI_STEAMDECK",
        "SDL_JOYSTICK_HIDAPI", "SDL_JOYSTICK_HIDAPI_PS4", "SDL_JOYSTICK_HIDAPI_PS5",
        "SDL_JOYSTICK_HIDAPI_PS5_PLAYER_LED", "SDL_JOYSTICK_HIDAPI_XBOX", "SDL_JOYSTICK_HIDAPI_XBOX_360",
        "SDL_JOYSTICK_HIDAPI_XBOX_360_WIRELESS", "SDL_JOYSTICK_HIDAPI_JOY_CONS", "SDL_JOYSTICK_HIDAPI_SWITCH",
        "SDL_JOYSTICK_HIDAPI_SWITCH_HOME_LED", "SDL_JOYSTICK_HIDAPI_WII", "SDL_JOYSTICK_HIDAPI_WII_PLAYER_LED",
        "SDL_JOYSTICK_HIDAPI_GAMECUBE", "SDL_JOYSTICK_HIDAPI_8BITDO", "SDL_JOYSTICK_HIDAPI_FLYDIGI",
        "SDL_JOYSTICK_HIDAPI_LUNA", "SDL_JOYSTICK_HIDAPI_STADIA", "SDL_GAMECONTROLLER_SENSOR_FUSION",
        "SDL_JOYSTICK_RAWINPUT", "SDL_JOYSTICK_THREAD", "SDL_JOYSTICK_ENHANCED_REPORTS",
    };
    // SDL's joystick drivers read many of these hints while they start, so setting them after
    // InitSubSystem() would be too late.
    for (const char *hint : hints) {
        sdl3::SetHint(hint, "1");
    }

    if (!sdl3::InitSubSystem()) {
        qCWarning(JoystickSDLUtilsLog).noquote() << "Failed to initialize SDL:" << sdl3::GetError();
        return false;
    }
    // Mapping trouble does not fail the start: loadGamepadMappings() only logs it, and the
    // joysticks still work without the database.
    loadGamepadMappings();
    qCDebug(JoystickSDLUtilsLog).noquote() << "SDL joystick subsystem initialized successfully";
    return true;
}

void shutdownSubsystem()
{
    // RemoveEventWatch() compares both function and userdata, so this pair has to match the one
    // registered. Removing it first keeps device events raised while SDL quits from reaching the
    // watcher.
    sdl3::RemoveEventWatch(sdlEventWatcher, nullptr);
    qCDebug(JoystickSDLUtilsLog).noquote() << "Shutting down SDL joystick subsystem";
    sdl3::QuitSubSystem();
}

void loadGamepadMappings()
{
    // The bundled file goes first because SDL replaces a mapping when the same GUID is added
    // again. The user's entries, loaded second, therefore win.
    if (!loadMappingFile(QStringLiteral(":/gamecontrollerdb.txt"), QStringLiteral("bundled database"))) {
        qCWarning(JoystickSDLUtilsLog).noquote() << "Couldn't load bundled gamepad mapping database";
    }
    const QString userPath =
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/gamecontrollerdb.txt");
    // The user's file is optional, so its absence is not logged as a warning.
    if (loadMappingFile(userPath, QStringLiteral("user config"))) {
        qCInfo(JoystickSDLUtilsLog).noquote() << "Loaded user gamepad mappings from" << userPath;
    }
}

bool loadMappingFile(const QString &path, const QString &label)
{
    QFile file(path);
    // False means only that the file could not be opened. A file whose lines are all rejected
    // still returns true.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return false;
    }
    qCDebug(JoystickSDLUtilsLog).noquote() << "Loading gamepad mappings from" << label;

    int loaded = 0;
    QTextStream stream(&file);
    while (!stream.atEnd()) {
        const QString line = stream.readLine();
        // Only an empty line or a '#' in the first column is skipped; a line with leading spaces
        // goes to SDL.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        // SDL returns 1 for a new mapping, 0 for an updated one and -1 for an error. One new, one
        // updated and one malformed line thus give a count of 2, and the bad line does not stop
        // the rest.
        if (sdl3::AddGamepadMapping(line.toLocal8Bit()) == -1) {
            qCWarning(JoystickSDLUtilsLog).noquote() << "Couldn't add gamepad mapping:" << sdl3::GetError();
            continue;
        }
        loaded++;
    }
    qCDebug(JoystickSDLUtilsLog).noquote() << "Loaded" << loaded << "mappings from" << label;
    return true;
}

QString gamepadTypeName(int gamepadType)
{
    // The position is the type number that gamepadTypeFromSdl2() in SDLCompat.cc produces, so the
    // order must not change: 5 gives "PlayStation 4".
    static const char *const names[] = {
        "Unknown", "Standard", "Xbox 360", "Xbox One", "PlayStation 3", "PlayStation 4", "PlayStation 5",
        "Nintendo Switch Pro", "Nintendo Joy-Con (L)", "Nintendo Joy-Con (R)", "Nintendo Joy-Con Pair",
    };
    // The table has 11 entries, so 0 to 10 are valid; -1 or 11 reads "Unknown", like type 0.
    if (gamepadType < 0 || gamepadType >= static_cast<int>(std::size(names))) {
        return QStringLiteral("Unknown");
    }
    return QString::fromLatin1(names[gamepadType]);
}

QString connectionStateName(int connectionState)
{
    switch (connectionState) {
    case -1: return QStringLiteral("Invalid");
    case 0: return QStringLiteral("Unknown");
    case 1: return QStringLiteral("Wired");
    case 2: return QStringLiteral("Wireless");
    // A number outside -1 to 2 gives a null string, which differs from the "Unknown" of state 0.
    default: return QString();
    }
}

QString joystickNameForId(sdl3::JoystickID id)
{
    // The gamepad name is empty for a device without a mapping, which leads to the raw joystick
    // name. That too is empty when the id is no longer connected.
    const QByteArray gamepadName = sdl3::GetGamepadNameForID(id);
    if (!gamepadName.isEmpty()) {
        return QString::fromUtf8(gamepadName);
    }
    return QString::fromUtf8(sdl3::GetJoystickNameForID(id));
}

void bindingToVariantMap(QVariantMap &map, const sdl3::GamepadBinding &binding)
{
    // The map is added to, not cleared: this replaces the "valid" = false that
    // findGamepadBinding() puts in. Which other keys exist depends on inputType, so readers must
    // look at that first.
    map[QStringLiteral("valid")] = true;
    map[QStringLiteral("inputType")] = static_cast<int>(binding.input_type);
    switch (binding.input_type) {
    case sdl3::BindTypeAxis:
        map[QStringLiteral("inputAxis")] = binding.input.axis.axis;
        map[QStringLiteral("inputAxisMin")] = binding.input.axis.axis_min;
        map[QStringLiteral("inputAxisMax")] = binding.input.axis.axis_max;
        break;
    case sdl3::BindTypeButton:
        map[QStringLiteral("inputButton")] = binding.input.button;
        break;
    case sdl3::BindTypeHat:
        map[QStringLiteral("inputHat")] = binding.input.hat.hat;
        map[QStringLiteral("inputHatMask")] = binding.input.hat.hat_mask;
        break;
    default:
        break;
    }
}

QVariantMap findGamepadBinding(sdl3::Gamepad *gamepad, const std::function<bool(const sdl3::GamepadBinding &)> &predicate)
{
    // A null gamepad and a search without a match look the same to the caller: a map holding only
    // "valid" = false.
    QVariantMap result{{QStringLiteral("valid"), false}};
    if (!gamepad) {
        return result;
    }
    for (const sdl3::GamepadBinding &binding : sdl3::GetGamepadBindings(gamepad)) {
        if (predicate(binding)) {
            bindingToVariantMap(result, binding);
            // The first match wins. GetGamepadBindings() lists axis outputs before button outputs,
            // so a predicate that accepts both finds the axis.
            break;
        }
    }
    return result;
}

} // namespace JoystickSDLUtils
