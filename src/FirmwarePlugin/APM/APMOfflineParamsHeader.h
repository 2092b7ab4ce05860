#pragma once

#include <QtCore/QString>
#include <QtCore/QVersionNumber>

// The comment lines at the top of an offline-editing parameter file.
struct APMOfflineParamsHeader
{
    int firmwareType = 0;  // MAV_AUTOPILOT
    int vehicleType = 0;   // MAV_TYPE
    QVersionNumber version;
    int versionType = 0;   // FIRMWARE_VERSION_TYPE
    QString gitRevision;

    // Reads the header of `path`; defaults when the file cannot be opened.
    static APMOfflineParamsHeader read(const QString &path);
};
