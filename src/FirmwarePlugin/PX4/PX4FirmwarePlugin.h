#pragma once

#include "FirmwarePlugin/FirmwarePlugin.h"

// The plug-in of every PX4 vehicle. For now it carries what the parameter
// metadata needs; the rest of its behaviour is the base's.
class PX4FirmwarePlugin : public FirmwarePlugin
{
    Q_OBJECT

public:
    explicit PX4FirmwarePlugin(QObject *parent = nullptr);
    ~PX4FirmwarePlugin() override;

    QString _internalParameterMetaDataFile(const Vehicle *vehicle) const override;
    int _parameterMetaDataFirmwareType() const override { return MAV_AUTOPILOT_PX4; }
    ParameterMetaData *_createParameterMetaData() override;
};
