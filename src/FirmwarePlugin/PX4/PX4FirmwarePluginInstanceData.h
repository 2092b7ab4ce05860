#pragma once

#include "FirmwarePlugin/FirmwarePlugin.h"

// What the PX4 plug-in keeps per vehicle: whether the too-old-firmware notice was shown, and
// the commands it never sends.
class PX4FirmwarePluginInstanceData : public FirmwarePluginInstanceData
{
    Q_OBJECT

public:
    explicit PX4FirmwarePluginInstanceData(QObject *parent = nullptr);

    // PX4 is never sent MAV_CMD_DO_SET_MISSION_CURRENT: it gets MISSION_SET_CURRENT instead.
    CommandSupport commandSupport(MAV_CMD command) const override;

    bool versionNotified = false;
};
