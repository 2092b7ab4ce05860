#include "ArduSubFirmwarePlugin.h"

ArduSubFirmwarePlugin::ArduSubFirmwarePlugin(QObject *parent)
    : APMFirmwarePlugin(parent)
{
}

ArduSubFirmwarePlugin::~ArduSubFirmwarePlugin() = default;
