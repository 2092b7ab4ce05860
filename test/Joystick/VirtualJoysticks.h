#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

struct _SDL_Joystick;

// SDL's virtual joysticks as plugged devices: attach, move, press and unplug them. SDL must be
// started (the joystick manager's init or JoystickSDLUtils::initSubsystem) before attach().
// Every device still attached is unplugged when the fixture goes.
class VirtualJoysticks
{
public:
    VirtualJoysticks();
    ~VirtualJoysticks();
    VirtualJoysticks(const VirtualJoysticks &) = delete;
    VirtualJoysticks &operator=(const VirtualJoysticks &) = delete;

    // The instance id of the new device, -1 when SDL refused it. A gamepad gets SDL's own
    // mapping for its buttons and axes; `type` is an SDL joystick type otherwise.
    int attach(const QString &name, int axes, int buttons, int hats = 0, bool gamepad = false, int type = 0,
               quint16 vendor = 0x1234, quint16 product = 0x5678);
    bool unplug(int instanceId);

    bool setAxis(int instanceId, int axis, qint16 value);
    bool setButton(int instanceId, int button, bool down);
    bool setHat(int instanceId, int hat, quint8 value);

    // The device's GUID as 32 hex digits, for mappings.
    static QByteArray guid(int instanceId);
    // Runs SDL's device updates, so that values set here are what the device reports.
    static void update();

private:
    struct Device {
        int instanceId;
        _SDL_Joystick *handle;
        QByteArray name;
    };
    Device *_find(int instanceId);
    QList<Device> _devices;
};
