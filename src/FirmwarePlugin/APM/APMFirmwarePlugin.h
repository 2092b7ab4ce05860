#pragma once

#include "FirmwarePlugin/FirmwarePlugin.h"

// The common plug-in of the ArduPilot family. For now it carries what the
// parameter metadata needs; the rest of its behaviour is the base's.
class APMFirmwarePlugin : public FirmwarePlugin
{
    Q_OBJECT

public:
    explicit APMFirmwarePlugin(QObject *parent = nullptr);
    ~APMFirmwarePlugin() override;

    int _parameterMetaDataFirmwareType() const override { return MAV_AUTOPILOT_ARDUPILOTMEGA; }
    ParameterMetaData *_createParameterMetaData() override;
    // ArduPilot keeps home as mission item 0 on the vehicle.
    bool sendHomePositionToVehicle() const override { return true; }
};
