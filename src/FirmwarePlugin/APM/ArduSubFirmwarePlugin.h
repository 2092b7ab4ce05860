#pragma once

#include "FirmwarePlugin/APM/APMFirmwarePlugin.h"

class ArduSubFirmwarePlugin : public APMFirmwarePlugin
{
    Q_OBJECT

public:
    explicit ArduSubFirmwarePlugin(QObject *parent = nullptr);
    ~ArduSubFirmwarePlugin() override;
};
