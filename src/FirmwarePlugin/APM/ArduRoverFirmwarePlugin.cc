#include "ArduRoverFirmwarePlugin.h"

ArduRoverFirmwarePlugin::ArduRoverFirmwarePlugin(QObject *parent)
    : APMFirmwarePlugin(parent)
{
}

ArduRoverFirmwarePlugin::~ArduRoverFirmwarePlugin() = default;
