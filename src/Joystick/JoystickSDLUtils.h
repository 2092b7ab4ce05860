#pragma once

#include "SDLCompat.h"

#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <functional>

// SDL start and stop, the gamepad mapping databases and SDL's names for the joystick code.
namespace JoystickSDLUtils {

bool initSubsystem();
void shutdownSubsystem();
void loadGamepadMappings();
bool loadMappingFile(const QString &path, const QString &label);
QString gamepadTypeName(int gamepadType);
QString connectionStateName(int connectionState);
QString joystickNameForId(sdl3::JoystickID id);
void bindingToVariantMap(QVariantMap &map, const sdl3::GamepadBinding &binding);
QVariantMap findGamepadBinding(sdl3::Gamepad *gamepad, const std::function<bool(const sdl3::GamepadBinding &)> &predicate);

} // namespace JoystickSDLUtils
