#pragma once

#include "FirmwarePlugin/FirmwarePlugin.h"

// What the shared ArduPilot plug-in keeps per vehicle; a child of the vehicle.
class APMFirmwarePluginInstanceData : public FirmwarePluginInstanceData
{
    Q_OBJECT

public:
    explicit APMFirmwarePluginInstanceData(QObject *parent = nullptr);

    // When BATTERY_STATUS and HOME_POSITION were last seen, on the program's clock (msecs).
    qint64 batteryStatusSeenAt = 0;
    qint64 homePositionSeenAt = 0;
    // Set at most once each: the vehicle's answer to its first MAV_CMD_DO_REPOSITION.
    bool repositionSupported = false;
    bool repositionUnsupported = false;
    // The last "Frame:" status text named a coaxial frame.
    bool coaxialFrameReported = false;
};
