#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

class Joystick;
class QQuickItem;

// The joystick's stick-calibration controller as the setup page needs it. This is the thin
// form: it holds the joystick and the page's items and reports whether it calibrates; the
// calibration steps themselves come with the radio and joystick calibration work.
class JoystickConfigController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("Joystick/Joystick.h")
    Q_MOC_INCLUDE(<QtQuick/QQuickItem>)

    Q_PROPERTY(Joystick *joystick READ joystick WRITE setJoystick NOTIFY joystickChanged)
    Q_PROPERTY(QQuickItem *statusText MEMBER _statusText NOTIFY itemsChanged)
    Q_PROPERTY(QQuickItem *cancelButton MEMBER _cancelButton NOTIFY itemsChanged)
    Q_PROPERTY(QQuickItem *nextButton MEMBER _nextButton NOTIFY itemsChanged)
    Q_PROPERTY(bool joystickMode MEMBER _joystickMode NOTIFY itemsChanged)
    Q_PROPERTY(bool calibrating READ calibrating NOTIFY calibratingChanged)

public:
    explicit JoystickConfigController(QObject *parent = nullptr);
    ~JoystickConfigController() override;

    Joystick *joystick() const { return _joystick; }
    void setJoystick(Joystick *joystick);
    bool calibrating() const { return _calibrating; }

    Q_INVOKABLE void start();

signals:
    void joystickChanged();
    void itemsChanged();
    void calibratingChanged();
    void calibrationCompleted();

private:
    QPointer<Joystick> _joystick;
    QQuickItem *_statusText = nullptr;
    QQuickItem *_cancelButton = nullptr;
    QQuickItem *_nextButton = nullptr;
    bool _joystickMode = false;
    bool _calibrating = false;
};
