#pragma once

#include <QtCore/QStringList>
#include <QtMultimedia/QCameraDevice>

// The lookups of local video input devices (USB cameras). The list reads Linux's video4linux
// class, first node of each device: asking Qt Multimedia for it would start GStreamer on the GUI
// thread while the settings are being built. Finding the device to open asks Qt Multimedia.
class UVCReceiver
{
public:
    // True when at least one local video input device exists.
    static bool enabled();
    // Descriptions of all local video input devices, in the system's order.
    static QStringList getDeviceNameList();
    // Whether a device with exactly this description exists.
    static bool deviceExists(const QString &name);
    // The first video input Qt Multimedia lists with exactly this description; null when none.
    static QCameraDevice findCameraDevice(const QString &name);
    // Asks for camera access while it is undetermined; Qt 6.4 grants it on Linux.
    static void checkPermission();

    // Where the video4linux class lives; tests point it at a tree of their own.
    static void setVideo4LinuxRoot(const QString &root);
};
