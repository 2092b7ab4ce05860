#include "ArduCopterFirmwarePlugin.h"

ArduCopterFirmwarePlugin::ArduCopterFirmwarePlugin(QObject *parent)
    : APMFirmwarePlugin(parent)
{
}

ArduCopterFirmwarePlugin::~ArduCopterFirmwarePlugin() = default;
