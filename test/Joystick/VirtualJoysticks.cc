/*
 * Gives tests software joysticks through SDL's virtual device calls, so code that reads SDL sees
 * them as attached devices. Callers hold only the SDL instance id that attach() returns; the other
 * calls turn it back into an open handle from _devices or into SDL's current device index.
 */
#include "VirtualJoysticks.h"

#include <SDL2/SDL.h>

#include <QtCore/QDebug>

namespace {

// Device indices shift as joysticks come and go while instance ids stay, so the index is looked up
// afresh for each use and never stored.
int indexOf(int instanceId)
{
    for (int i = 0; i < SDL_NumJoysticks(); i++) {
        if (SDL_JoystickGetDeviceInstanceID(i) == instanceId) {
            return i;
        }
    }
    return -1;
}

} // namespace

// Construct this before SDL starts its video or audio, because the drivers are chosen from these
// variables at that point.
VirtualJoysticks::VirtualJoysticks()
{
    // No display and no sound in the tests: SDL must not look for them.
    qputenv("SDL_VIDEODRIVER", "dummy");
    qputenv("SDL_AUDIODRIVER", "dummy");
}

VirtualJoysticks::~VirtualJoysticks()
{
    // Ends even if SDL refuses a detach, since unplug() removes the entry either way.
    while (!_devices.isEmpty()) {
        unplug(_devices.first().instanceId);
    }
}

int VirtualJoysticks::attach(const QString &name, int axes, int buttons, int hats, bool gamepad, int type,
                             quint16 vendor, quint16 product)
{
    // desc.name points into this buffer, so it must stay alive through the attach call; a
    // temporary would leave the pointer dangling.
    const QByteArray utf8 = name.toUtf8();
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = gamepad ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : type;
    desc.naxes = axes;
    desc.nbuttons = buttons;
    desc.nhats = hats;
    desc.vendor_id = vendor;
    desc.product_id = product;
    desc.name = utf8.constData();
    if (gamepad) {
        // One low bit for each control present, up to the cap: 10 buttons give 0x3FF and 4 axes
        // give 0xF.
        desc.button_mask = (1u << qMin(buttons, 21)) - 1;
        desc.axis_mask = (1u << qMin(axes, 6)) - 1;
    }
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) {
        qWarning() << "SDL_JoystickAttachVirtualEx failed:" << SDL_GetError();
        return -1;
    }
    const int instanceId = SDL_JoystickGetDeviceInstanceID(index);
    SDL_Joystick *handle = SDL_JoystickOpen(index);
    if (!handle) {
        qWarning() << "SDL_JoystickOpen failed:" << SDL_GetError();
        // Undoes the attach, so a failed open leaves no device behind that _devices does not know.
        SDL_JoystickDetachVirtual(index);
        return -1;
    }
    _devices.append({instanceId, handle, utf8});
    return instanceId;
}

// The pointer is into _devices and is good only until the list next changes.
VirtualJoysticks::Device *VirtualJoysticks::_find(int instanceId)
{
    for (Device &device : _devices) {
        if (device.instanceId == instanceId) {
            return &device;
        }
    }
    return nullptr;
}

bool VirtualJoysticks::unplug(int instanceId)
{
    for (int i = 0; i < _devices.size(); i++) {
        if (_devices[i].instanceId != instanceId) {
            continue;
        }
        const int index = indexOf(instanceId);
        SDL_JoystickClose(_devices[i].handle);
        _devices.removeAt(i);
        // False for a known id means that SDL did not detach it; the handle is closed and the
        // entry gone all the same.
        return index >= 0 && SDL_JoystickDetachVirtual(index) == 0;
    }
    return false;
}

bool VirtualJoysticks::setAxis(int instanceId, int axis, qint16 value)
{
    Device *device = _find(instanceId);
    return device && SDL_JoystickSetVirtualAxis(device->handle, axis, value) == 0;
}

bool VirtualJoysticks::setButton(int instanceId, int button, bool down)
{
    Device *device = _find(instanceId);
    return device && SDL_JoystickSetVirtualButton(device->handle, button, down ? 1 : 0) == 0;
}

bool VirtualJoysticks::setHat(int instanceId, int hat, quint8 value)
{
    Device *device = _find(instanceId);
    return device && SDL_JoystickSetVirtualHat(device->handle, hat, value) == 0;
}

QByteArray VirtualJoysticks::guid(int instanceId)
{
    // 32 hex digits and the terminating null.
    char buffer[33] = {};
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(indexOf(instanceId)), buffer, sizeof(buffer));
    return QByteArray(buffer);
}

// SDL holds the values given to the setters until this runs, so call it before expecting them to
// be read.
void VirtualJoysticks::update()
{
    SDL_JoystickUpdate();
}
