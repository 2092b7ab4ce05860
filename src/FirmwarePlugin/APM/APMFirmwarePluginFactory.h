#pragma once

#include "FirmwarePlugin/FirmwarePluginFactory.h"

class APMFirmwarePlugin;

// Hands out the ArduPilot plug-ins (autopilot 3), one per vehicle kind, each
// created on first need.
class APMFirmwarePluginFactory : public FirmwarePluginFactory
{
    Q_OBJECT

public:
    // The one factory, registered on first use.
    static APMFirmwarePluginFactory *instance();

    FirmwarePlugin *firmwarePluginForAutopilot(int autopilotType, int vehicleType) override;
    QList<int> supportedFirmwareClasses() const override;

private:
    APMFirmwarePluginFactory();

    APMFirmwarePlugin *_copterPlugin = nullptr;
    APMFirmwarePlugin *_planePlugin = nullptr;
    APMFirmwarePlugin *_roverPlugin = nullptr;
    APMFirmwarePlugin *_subPlugin = nullptr;
};
