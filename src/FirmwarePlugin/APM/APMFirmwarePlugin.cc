#include "APMFirmwarePlugin.h"

#include "FirmwarePlugin/APM/APMParameterMetaData.h"

APMFirmwarePlugin::APMFirmwarePlugin(QObject *parent)
    : FirmwarePlugin(parent)
{
}

APMFirmwarePlugin::~APMFirmwarePlugin() = default;

ParameterMetaData *APMFirmwarePlugin::_createParameterMetaData()
{
    return new APMParameterMetaData();
}
