#include "AutoPilotPlugin.h"

AutoPilotPlugin::AutoPilotPlugin(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
{
}

AutoPilotPlugin::~AutoPilotPlugin() = default;
