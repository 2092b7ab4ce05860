#pragma once

#include "FirmwarePlugin/APM/APMFirmwarePlugin.h"

class ArduRoverFirmwarePlugin : public APMFirmwarePlugin
{
    Q_OBJECT

public:
    explicit ArduRoverFirmwarePlugin(QObject *parent = nullptr);
    ~ArduRoverFirmwarePlugin() override;
};
