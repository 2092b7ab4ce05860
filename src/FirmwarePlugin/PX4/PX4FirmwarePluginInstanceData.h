#pragma once

#include "FirmwarePlugin/FirmwarePlugin.h"

// What the PX4 plug-in keeps per vehicle: whether the too-old-firmware notice was shown.
class PX4FirmwarePluginInstanceData : public FirmwarePluginInstanceData
{
    Q_OBJECT

public:
    explicit PX4FirmwarePluginInstanceData(QObject *parent = nullptr);

    bool versionNotified = false;
};
