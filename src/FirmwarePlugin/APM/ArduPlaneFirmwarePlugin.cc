#include "ArduPlaneFirmwarePlugin.h"

ArduPlaneFirmwarePlugin::ArduPlaneFirmwarePlugin(QObject *parent)
    : APMFirmwarePlugin(parent)
{
}

ArduPlaneFirmwarePlugin::~ArduPlaneFirmwarePlugin() = default;
