/*
 * Plays SDL's HID layer from plain public members: a test fills devices and reports, sets the
 * failure switches, and afterwards reads opened, inits and exits to see what was asked. Opening
 * and descriptors go by path through find(), and reads hand out the queued reports in order,
 * whichever path is given.
 */
#pragma once

#include "Joystick/SDLCompat.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QQueue>

#include <cstring>

// X and Y of 0..255, then eight buttons, in a game pad's application collection.
inline const QByteArray kScriptedGamepadDescriptor =
    QByteArray::fromHex("05010905a10109300931150026ff007508950281020509190129082501750195088102c0");

// There is no HID device (nor /dev/uhid) on the test machines: this device stands behind the
// SDL adapter in SDL's place and records what is asked of it.
class ScriptedHidDevices : public sdl3::HidScript
{
public:
    struct Device {
        sdl3::HidDeviceInfo info;
        QByteArray descriptor;
        bool opens = true;
    };

    bool init() override { ++inits; return initOk; }
    void exit() override { ++exits; }
    QList<sdl3::HidDeviceInfo> enumerate(uint16_t vendorId, uint16_t productId) override
    {
        QList<sdl3::HidDeviceInfo> found;
        for (const Device &device : std::as_const(devices)) {
            if (device.info.vendorId == vendorId && device.info.productId == productId) {
                found.append(device.info);
            }
        }
        return found;
    }
    bool open(const QByteArray &path) override
    {
        const Device *device = find(path);
        if (!device || !device->opens) {
            return false;
        }
        opened = path;
        return true;
    }
    void close(const QByteArray &) override { opened.clear(); }
    // A negative result is a failure, 0 means nothing is waiting, and otherwise it is the byte
    // count. failRead is checked first, so reports stay queued while it is set.
    int read(const QByteArray &, uint8_t *data, size_t length) override
    {
        if (failRead) {
            return -1;
        }
        if (reports.isEmpty()) {
            return 0;
        }
        const QByteArray report = reports.dequeue();
        // A report longer than the buffer is cut and its rest is lost: 10 bytes into a buffer of 8
        // gives 8.
        const size_t size = qMin(length, size_t(report.size()));
        std::memcpy(data, report.constData(), size);
        return int(size);
    }
    QByteArray reportDescriptor(const QByteArray &path) override
    {
        const Device *device = find(path);
        return device ? device->descriptor : QByteArray();
    }

    // The pointer leads into devices and holds only until that list changes; with equal paths the
    // first wins.
    const Device *find(const QByteArray &path) const
    {
        for (const Device &device : devices) {
            if (device.info.path == path) {
                return &device;
            }
        }
        return nullptr;
    }

    QList<Device> devices;
    QQueue<QByteArray> reports;
    QByteArray opened;
    bool initOk = true;
    bool failRead = false;
    int inits = 0;
    int exits = 0;
};
