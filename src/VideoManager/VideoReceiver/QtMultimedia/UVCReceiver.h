#pragma once

#include <QtCore/QStringList>

class QCameraDevice;

// Stand-in until the Qt Multimedia receiver lands: only the lookups of local video
// input devices (USB cameras) that the video settings make.
class UVCReceiver
{
public:
    // True when at least one local video input device exists.
    static bool enabled();
    // Descriptions of all local video input devices, in the system's order.
    static QStringList getDeviceNameList();
    // The first device whose description equals the name exactly; a null device otherwise.
    static QCameraDevice findCameraDevice(const QString &name);
    static bool deviceExists(const QString &name);
};
