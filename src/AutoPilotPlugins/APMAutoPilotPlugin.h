#pragma once

#include "AutoPilotPlugins/AutoPilotPlugin.h"

// Stand-in until the ArduPilot setup pages land: the setup plug-in of ArduPilot vehicles.
class APMAutoPilotPlugin : public AutoPilotPlugin
{
    Q_OBJECT

public:
    APMAutoPilotPlugin(Vehicle *vehicle, QObject *parent = nullptr);

public slots:
    // Runs when the vehicle's parameters become ready; the hardware check comes with the setup pages.
    void _checkForBadCubeBlack(bool parametersReady);
};
