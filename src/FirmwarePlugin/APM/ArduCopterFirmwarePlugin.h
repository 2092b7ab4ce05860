#pragma once

#include "FirmwarePlugin/APM/APMFirmwarePlugin.h"

class ArduCopterFirmwarePlugin : public APMFirmwarePlugin
{
    Q_OBJECT

public:
    explicit ArduCopterFirmwarePlugin(QObject *parent = nullptr);
    ~ArduCopterFirmwarePlugin() override;
};
