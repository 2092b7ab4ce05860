#pragma once

#include "FirmwarePlugin/FirmwarePluginFactory.h"

class PX4FirmwarePlugin;

// Hands out the one PX4 plug-in (autopilot 12) for every vehicle type.
class PX4FirmwarePluginFactory : public FirmwarePluginFactory
{
    Q_OBJECT

public:
    // The one factory, registered on first use.
    static PX4FirmwarePluginFactory *instance();

    FirmwarePlugin *firmwarePluginForAutopilot(int autopilotType, int vehicleType) override;
    QList<int> supportedFirmwareClasses() const override;

private:
    PX4FirmwarePluginFactory();

    PX4FirmwarePlugin *_plugin = nullptr;
};
