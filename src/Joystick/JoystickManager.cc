#include "JoystickManager.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>

OBK_LOGGING_CATEGORY(JoystickManagerLog, "Joystick.JoystickManager")

JoystickManager::JoystickManager(QObject *parent)
    : QObject(parent)
{
}

JoystickManager *JoystickManager::instance()
{
    static QPointer<JoystickManager> manager;
    if (!manager) {
        manager = new JoystickManager(QCoreApplication::instance());
    }
    return manager;
}

void JoystickManager::init()
{
}
