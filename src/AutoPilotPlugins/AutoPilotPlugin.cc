#include "AutoPilotPlugin.h"

AutoPilotPlugin::AutoPilotPlugin(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
{
}

AutoPilotPlugin::~AutoPilotPlugin() = default;

void AutoPilotPlugin::parametersReadyPreChecks()
{
    // No setup pages yet: nothing remains to be configured.
    if (!_setupComplete) {
        _setupComplete = true;
        emit setupCompleteChanged();
    }
}
