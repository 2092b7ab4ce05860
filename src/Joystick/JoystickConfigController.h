#pragma once

#include "Vehicle/VehicleSetup/RemoteControlCalibrationController.h"

#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

class Joystick;

// The stick calibration applied to a joystick: samples are its axis values while it polls for
// configuration, and the result goes into the joystick's own calibration and settings. The
// extensions and additional axes are calibrated when the joystick's settings enable them.
class JoystickConfigController : public RemoteControlCalibrationController
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("Joystick/Joystick.h")

    Q_PROPERTY(Joystick *joystick READ joystick WRITE _setJoystick NOTIFY joystickChanged)

public:
    explicit JoystickConfigController(QObject *parent = nullptr);
    ~JoystickConfigController() override;

    // Out of line: the header keeps Joystick incomplete.
    Joystick *joystick() const;

    Q_INVOKABLE void start() override;

public slots:
    void _setJoystick(Joystick *joystick);

signals:
    void joystickChanged(Joystick *joystick);

protected:
    bool _stickFunctionEnabled(StickFunction function) override;
    void _saveStoredCalibrationValues() override;
    void _readStoredCalibrationValues() override;

private:
    QPointer<Joystick> _joystick;
    // This controller has asked the joystick to poll for configuration (start() was called).
    bool _polling = false;
};
