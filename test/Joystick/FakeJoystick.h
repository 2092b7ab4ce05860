#pragma once

#include "Joystick/Joystick.h"

#include <QtCore/QSettings>

#include <array>
#include <atomic>

// A device the tests move by hand: up to 8 axes, 32 buttons and 2 hats, read by the polling thread
// through atomics. It also lets a test drive one cycle's handlers itself, without the thread.
class FakeJoystick : public Joystick
{
public:
    FakeJoystick(const QString &name, int axisCount, int buttonCount, int hatCount = 0)
        : Joystick(name, axisCount, buttonCount, hatCount)
    {
    }
    ~FakeJoystick() override { stop(); }

    void setAxis(int axis, int value) { _axes[axis] = value; }
    void setButton(int button, bool down) { _buttons[button] = down; }
    void setHat(int hat, int directionBits) { _hats[hat] = directionBits; }
    // Presses exactly these buttons and releases every other one.
    void pressOnly(const QList<int> &pressed)
    {
        for (int button = 0; button < int(_buttons.size()); ++button) {
            _buttons[button] = pressed.contains(button);
        }
    }

    std::atomic<bool> openSucceeds{true};
    std::atomic<bool> plugged{true};
    std::atomic<int> opens{0};
    std::atomic<int> closes{0};

    using Joystick::_executeButtonAction;
    using Joystick::_handleAxis;
    using Joystick::_handleButtons;
    using Joystick::_buttonEventState;

protected:
    bool _open() override
    {
        ++opens;
        return openSucceeds;
    }
    void _close() override { ++closes; }
    bool _update() override { return plugged; }
    bool _getButton(int button) const override { return _buttons[button]; }
    int _getAxis(int axis) const override { return _axes[axis]; }
    bool _getHat(int hat, int direction) const override
    {
        static constexpr int bits[4] = {HatUp, HatDown, HatLeft, HatRight};
        return (_hats[hat] & bits[direction]) != 0;
    }

private:
    std::array<std::atomic<int>, 8> _axes{};
    std::array<std::atomic<bool>, 32> _buttons{};
    std::array<std::atomic<int>, 2> _hats{};
};

// Stores a calibrated joystick whose axis N drives function N (roll, pitch, yaw, throttle in mode 2).
inline void storeCalibratedSticks(const QString &name)
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("JoystickSettingsV2/") + name);
    settings.setValue(QStringLiteral("calibrated"), true);
    for (int axis = 0; axis < 4; ++axis) {
        settings.setValue(QStringLiteral("JoystickAxisSettingsArray/%1/function").arg(axis), axis);
    }
    settings.sync();
}
