#include "JoystickConfigController.h"

#include "Joystick.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>

OBK_LOGGING_CATEGORY(JoystickConfigControllerLog, "Joystick.JoystickConfigController")

JoystickConfigController::JoystickConfigController(QObject *parent)
    : QObject(parent)
{
}

JoystickConfigController::~JoystickConfigController() = default;

void JoystickConfigController::setJoystick(Joystick *joystick)
{
    if (_joystick == joystick) {
        return;
    }
    _joystick = joystick;
    emit joystickChanged();
}

void JoystickConfigController::start()
{
    qCDebug(JoystickConfigControllerLog) << "start" << (_joystick ? _joystick->name() : QString());
    if (_calibrating) {
        _calibrating = false;
        emit calibratingChanged();
    }
}

static void obkRegisterJoystickConfigControllerQmlType()
{
    qmlRegisterType<JoystickConfigController>("OBK", 1, 0, "JoystickConfigController");
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterJoystickConfigControllerQmlType)
