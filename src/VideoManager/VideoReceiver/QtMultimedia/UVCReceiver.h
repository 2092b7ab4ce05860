#pragma once

#include <QtCore/QStringList>

// Stand-in until the Qt Multimedia receiver lands: only the lookups of local video
// input devices (USB cameras) that the video settings make. It reads the names
// from Linux's video4linux class, because asking Qt Multimedia would start
// GStreamer (and write its registry cache) while the settings are being built.
class UVCReceiver
{
public:
    // True when at least one local video input device exists.
    static bool enabled();
    // Descriptions of all local video input devices, in the system's order.
    static QStringList getDeviceNameList();
    // Whether a device with exactly this description exists.
    static bool deviceExists(const QString &name);
};
