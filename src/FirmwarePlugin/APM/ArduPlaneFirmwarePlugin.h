#pragma once

#include "FirmwarePlugin/APM/APMFirmwarePlugin.h"

class ArduPlaneFirmwarePlugin : public APMFirmwarePlugin
{
    Q_OBJECT

public:
    explicit ArduPlaneFirmwarePlugin(QObject *parent = nullptr);
    ~ArduPlaneFirmwarePlugin() override;
};
