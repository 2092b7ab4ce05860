/*
 * Moves an action's callables into the entry and logs whether it can repeat, which it can only
 * when it was given a repeat callable.
 */
#include "AvailableButtonAction.h"

#include "Joystick.h"

AvailableButtonAction::AvailableButtonAction(const QString &action, Callable press, Callable release,
                                             Callable repeat, QObject *parent)
    : QObject(nullptr)
    , _action(action)
    , _press(std::move(press))
    , _repeat(std::move(repeat))
    , _release(std::move(release))
{
    Q_UNUSED(parent)
    qCDebug(JoystickVerboseLog) << "AvailableButtonAction" << _action << "canRepeat:" << canRepeat();
}
