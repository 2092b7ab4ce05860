#pragma once

#include <QtCore/QObject>

// Minimal stand-in for start-up order: the joystick manager's set-up.
class JoystickManager : public QObject
{
    Q_OBJECT

public:
    static JoystickManager *instance();

    void init();

private:
    explicit JoystickManager(QObject *parent);
};
